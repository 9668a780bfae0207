/*
 * Builds a read-only view laid over an editor with the same frame, wrapping and scroll bar
 * settings, and tells whether a document is already laid out for a given width. Mouse buttons and
 * moves stop here instead of reaching the editor beneath.
 */
#include "stand_in.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

StandIn::StandIn(QPlainTextEdit* over) : QPlainTextEdit(over) {
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFrameStyle(over->frameStyle());
    setLineWidth(over->lineWidth());
    setMidLineWidth(over->midLineWidth());
    setLineWrapMode(over->lineWrapMode());
    setWordWrapMode(over->wordWrapMode());
    setVerticalScrollBarPolicy(over->verticalScrollBarPolicy());
    setHorizontalScrollBarPolicy(over->horizontalScrollBarPolicy());
    setCenterOnScroll(over->centerOnScroll());
    setGeometry(over->rect());
}

bool StandIn::LaidOutFor(const QTextDocument* doc, int width) {
    const auto* layout = qobject_cast<const QPlainTextDocumentLayout*>(doc->documentLayout());
    const QTextBlock first = doc->firstBlock();
    if (layout == nullptr || !first.isValid())
        return false;
    layout->ensureBlockLayout(first);
    const QTextLayout* lines = first.layout();
    return lines != nullptr && lines->lineCount() > 0 &&
           qRound(lines->lineAt(0).width() + 2 * doc->documentMargin()) == width;
}

void StandIn::keyPressEvent(QKeyEvent* e) {
    QPlainTextEdit::keyPressEvent(e);
    // The base class may leave a key ignored; Qt would then pass it to the parent, the editor,
    // which would hand it on again.
    e->accept();
}

bool StandIn::viewportEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        e->accept();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        e->ignore();
        return true;
    case QEvent::Wheel:
        if (static_cast<QWheelEvent*>(e)->modifiers() & Qt::ControlModifier) {
            e->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QPlainTextEdit::viewportEvent(e);
}

/*
 * Sits as an event filter on the application object and turns two key combinations into events Qt
 * already handles. Ctrl+Y on its way to a text field is swallowed and sent again as the platform's
 * redo key; Shift+F10 becomes a keyboard context menu event for the focus widget. PlatformRedo
 * picks the redo key both for that and for the menu text, so the two agree.
 */
#include "desktop_keys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const QKeySequence kCtrlY(Qt::CTRL | Qt::Key_Y);

bool IsTextField(const QObject* o) {
    return qobject_cast<const QPlainTextEdit*>(o) != nullptr || qobject_cast<const QTextEdit*>(o) != nullptr ||
           qobject_cast<const QLineEdit*>(o) != nullptr;
}

// The platform's redo key other than Ctrl+Y, if it has one: one with Ctrl first (Ctrl+Shift+Z
// rather than Alt+Shift+Backspace), as menus show it.
QKeyCombination PlatformRedo() {
    // Starts as Key_unknown, which callers read as no such key; the first binding without Ctrl is
    // kept only as a fallback.
    QKeyCombination found;
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (key.count() != 1 || key == kCtrlY)
            continue;
        if (key[0].keyboardModifiers().testFlag(Qt::ControlModifier))
            return key[0];
        if (found.key() == Qt::Key_unknown)
            found = key[0];
    }
    return found;
}

class DesktopKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // The filter also sees the key on its way through the window object, so only the delivery
        // to the field itself is mapped. Where Ctrl+Y is already a redo key, Qt handles it.
        if (key->key() == Qt::Key_Y && mods == Qt::ControlModifier && IsTextField(watched) &&
            !key->matches(QKeySequence::Redo)) {
            const QKeyCombination redo = PlatformRedo();
            if (redo.key() == Qt::Key_unknown)
                return false;
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept(); // the field takes it, as it takes its own redo key
                return true;
            }
            QKeyEvent mapped(QEvent::KeyPress, redo.key(), redo.keyboardModifiers(), QString(), key->isAutoRepeat());
            // This passes through the filter again, but PlatformRedo skips Ctrl+Y, so it is not
            // mapped twice.
            QCoreApplication::sendEvent(watched, &mapped);
            return true;
        }
        if (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier && e->type() == QEvent::KeyPress) {
            // Where Qt puts a menu the Menu key opens: at the text cursor, or the middle of the control.
            QWidget* target = QApplication::focusWidget();
            if (target == nullptr || !target->isEnabled() || target->contextMenuPolicy() == Qt::NoContextMenu)
                return false;
            QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            // A text cursor scrolled out of view would put the menu outside the control.
            if (!target->rect().contains(at))
                at = target->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), key->modifiers());
            QCoreApplication::sendEvent(target, &menu);
            return true;
        }
        return false;
    }
};

} // namespace

void InstallDesktopKeys() {
    qApp->installEventFilter(new DesktopKeys(qApp));
}

void ShowRedoKeys(QAction* redo) {
    if (redo == nullptr)
        return;
    QString text = redo->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return; // the menu shows no keys at all
    QList<QKeySequence> keys{kCtrlY};
    if (const QKeyCombination platform = PlatformRedo(); platform.key() != Qt::Key_unknown)
        keys << QKeySequence(platform);
    // With "Redo\tCtrl+Shift+Z", tab is 4 and left(5) keeps the tab itself, which gives
    // "Redo\tCtrl+Y; Ctrl+Shift+Z".
    redo->setText(text.left(tab + 1) + QKeySequence::listToString(keys, QKeySequence::NativeText));
}

#include "clickable.h"

#include <QMouseEvent>
#include <QPainter>

void ClickTracker::Press(const QMouseEvent& e) {
    armed_ = e.button() == Qt::LeftButton;
}

bool ClickTracker::Release(const QMouseEvent& e, const QWidget& over) {
    const bool click = armed_ && e.button() == Qt::LeftButton && over.rect().contains(e.position().toPoint());
    if (e.button() == Qt::LeftButton)
        armed_ = false;
    return click;
}

void PaintWhite(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    // The text colour goes with the forced background, or a dark theme writes white on white.
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

Panel::Panel(QWidget* parent, Bevel bevel) : QFrame(parent), bevel_(bevel) {
    setFrameStyle(QFrame::NoFrame);
    if (bevel == Bevel::Raised)
        setContentsMargins(1, 1, 1, 1);
    setFocusPolicy(Qt::NoFocus);
    PaintWhite(this);
}

void Panel::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (bevel_ != Bevel::Raised)
        return;
    // Lit from the top left, whatever the style: a white edge there, a grey one below and right.
    QPainter p(this);
    const QRect r = rect(); // right() and bottom() are the last pixels inside
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

PanelButton::PanelButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // A panel, not a button face: its window colours, not the theme's button colours.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    PaintWhite(this);
}

void PanelButton::setCaption(const QString& text, Qt::Alignment alignment) {
    caption_ = text;
    alignment_ = alignment;
    update();
}

void PanelButton::paintEvent(QPaintEvent*) {
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), static_cast<int>(alignment_ | Qt::AlignVCenter), caption_);
}

// Qt would take the second press of a double click as a new press, and so a second click.
void PanelButton::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

Label::Label(QWidget* parent, const QString& text, QPoint topLeft, const QFont& font, const QColor& color)
    : Label(parent, text, topLeft, color) {
    setFont(font);
    adjustSize();
}

Label::Label(QWidget* parent, const QString& text, QPoint topLeft, const QColor& color) : QLabel(text, parent) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setProperty("autoSize", true);
    setFocusPolicy(Qt::NoFocus);
    adjustSize();
    move(topLeft);
}

void Label::setFixedArea(int width, int height, bool wordWrap) {
    setProperty("autoSize", false);
    setWordWrap(wordWrap);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resize(width, height);
}

void Label::mousePressEvent(QMouseEvent* e) {
    click_.Press(*e);
}

void Label::mouseReleaseEvent(QMouseEvent* e) {
    if (click_.Release(*e, *this))
        emit clicked();
}

void Label::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

void FollowInitial(const QLabel* initial, QLabel* rest, std::initializer_list<QWidget*> then) {
    const int shift = initial->geometry().right() - rest->x();
    if (shift <= 0)
        return;
    rest->move(rest->x() + shift, rest->y());
    for (QWidget* w : then)
        w->move(w->x() + shift, w->y());
}

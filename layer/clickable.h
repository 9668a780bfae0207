#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QList>

#include <initializer_list>
#include <utility>

// A click as users of the old desktop know it: the left button pressed and then released over the
// same control. The second press of a double click starts no click, so a double click runs once.
class ClickTracker {
public:
    void Press(const QMouseEvent& e);
    // True when this release completes a click.
    bool Release(const QMouseEvent& e, const QWidget& over);

private:
    bool armed_ = false;
};

// A panel: a flat or bevelled frame that holds other controls. It is not clicked itself.
class Panel : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Panel)

public:
    enum class Bevel { None, Raised };
    explicit Panel(QWidget* parent, Bevel bevel = Bevel::None);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Bevel bevel_;
};

// A flat white panel that runs a command when clicked, optionally with a caption of its own. It
// never takes the focus and looks the same pressed or not; to assistive technologies it is a push
// button, named by setAccessibleName, whose press action clicks it, and which reports its keys. A
// click is a left press and release over it; a double click clicks once.
class PanelButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelButton)

public:
    explicit PanelButton(QWidget* parent);

    void setCaption(const QString& text, Qt::Alignment alignment = Qt::AlignCenter);
    const QString& caption() const { return caption_; }

    // The keys that click it (access_keys.h gives them their windows), first the main one; what
    // assistive technologies announce for it.
    void setKeys(QList<QKeySequence> keys) { keys_ = std::move(keys); }
    const QList<QKeySequence>& keys() const { return keys_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    QList<QKeySequence> keys_;
};

// A text label that can be clicked. With autoSize it takes the size of its text, also after the
// window is scaled.
class Label : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Label)

public:
    Label(QWidget* parent, const QString& text, QPoint topLeft, const QFont& font,
          const QColor& color = QColor(Qt::black));
    // A label in the font of the window it stands in.
    Label(QWidget* parent, const QString& text, QPoint topLeft, const QColor& color = QColor(Qt::black));
    // A label of fixed size instead, word-wrapped.
    void setFixedArea(int width, int height, bool wordWrap);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    ClickTracker click_;
};

// A word drawn as a large initial and the rest: the rest starts where the initial really ends, as
// wide as the font draws it, and the widgets in `then` move along by as much.
void FollowInitial(const QLabel* initial, QLabel* rest, std::initializer_list<QWidget*> then = {});

// White, the window colour of every Ardivo window, with black text on it whatever the theme.
void PaintWhite(QWidget* w);

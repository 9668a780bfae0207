#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>

#include <initializer_list>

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

// A panel: a flat or bevelled frame, optionally with a caption of its own, that can be clicked.
class Panel : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Panel)

public:
    enum class Bevel { None, Raised };
    explicit Panel(QWidget* parent, Bevel bevel = Bevel::None);

    void setCaption(const QString& text, Qt::Alignment alignment = Qt::AlignCenter);
    const QString& caption() const { return caption_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    Bevel bevel_;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    ClickTracker click_;
};

// A text label that can be clicked. With autoSize it takes the size of its text, also after the
// window is scaled.
class Label : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Label)

public:
    Label(QWidget* parent, const QString& text, int left, int top, const QFont& font,
          const QColor& color = QColor(Qt::black));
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

// White, the window colour of every Ardivo window.
void PaintWhite(QWidget* w);

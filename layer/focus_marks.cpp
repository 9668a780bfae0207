#include "focus_marks.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace {

class FocusMarks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Before the control handles its focus, so that the paint it asks for draws the mark.
        if (e->type() == QEvent::FocusIn && watched->isWidgetType())
            static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        // A default button's frame is drawn as the focus frame is, so it looks the same focused or
        // not: it also gets the style's focus rectangle inside, over its own paint.
        if (e->type() == QEvent::Paint && watched != painting_)
            if (auto* button = qobject_cast<QPushButton*>(watched);
                button && button->isDefault() && button->hasFocus()) {
                painting_ = button;
                QCoreApplication::sendEvent(button, e);
                painting_ = nullptr;
                DrawFocusRect(button);
                return true;
            }
        return false;
    }

private:
    static void DrawFocusRect(QPushButton* button) {
        QStyleOptionButton options;
        options.initFrom(button);
        options.features |= QStyleOptionButton::DefaultButton;
        QStyleOptionFocusRect focus;
        focus.initFrom(button);
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.rect =
            button->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &options, button).adjusted(1, 1, -1, -1);
        focus.backgroundColor = button->palette().color(QPalette::Button);
        QPainter p(button);
        button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, button);
    }

    QObject* painting_ = nullptr;
};

} // namespace

void AlwaysShowFocus() {
    qApp->installEventFilter(new FocusMarks(qApp));
}

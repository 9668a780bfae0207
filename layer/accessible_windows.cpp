#include "accessible_windows.h"

#include "clickable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QWidget>

namespace {

// A PanelButton as a push button, as Qt shows any button, that also reports the keys that click it.
class PanelButtonAccessible : public QAccessibleWidget {
public:
    explicit PanelButtonAccessible(PanelButton* panel) : QAccessibleWidget(panel, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Accelerator && !panel()->keys().isEmpty())
            return panel()->keys().front().toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Queued: a command that opens a modal dialog must not hold the screen reader's call open.
        if (panel()->isEnabled())
            QMetaObject::invokeMethod(panel(), &PanelButton::click, Qt::QueuedConnection);
    }

    // Over AT-SPI, a screen reader reads these joined by ';'.
    QStringList keyBindingsForAction(const QString& action) const override {
        QStringList keys;
        if (action == pressAction())
            for (const QKeySequence& key : panel()->keys())
                keys << key.toString(QKeySequence::NativeText);
        return keys;
    }

private:
    PanelButton* panel() const { return static_cast<PanelButton*>(widget()); }
};

// Asked for every class of an object, most derived first.
QAccessibleInterface* TrueRole(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("Panel"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (className == QLatin1String("PanelButton"))
        return new PanelButtonAccessible(static_cast<PanelButton*>(widget));
    // QWidget itself is asked only of widgets that no factory knew by a more derived class.
    if (className == QLatin1String("QWidget") && widget->isWindow())
        return new QAccessibleWidget(widget,
                                     widget->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    QAccessible::installFactory(TrueRole);
}

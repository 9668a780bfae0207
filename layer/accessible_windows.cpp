#include "accessible_windows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Asked for every class of an object, most derived first.
QAccessibleInterface* TrueRole(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("Panel"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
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

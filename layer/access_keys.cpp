#include "access_keys.h"

#include "clickable.h"

#include <QShortcut>

void ClickOnKeys(PanelButton* panel, QWidget* window) {
    for (const QKeySequence& key : panel->keys()) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false); // a held key is one click, as a held button is
        // click() runs the command before the next key is read, as a mouse click's release does.
        QObject::connect(shortcut, &QShortcut::activated, panel, &PanelButton::click);
    }
}

#pragma once

class PanelButton;
class QWidget;

// While window is the active window, each of the panel's keys clicks it, exactly as the mouse
// does: the same clicked signal, so the same handler runs. A window blocked by a modal box or
// dialog takes no keys. The keys are QShortcuts owned by window.
void ClickOnKeys(PanelButton* panel, QWidget* window);

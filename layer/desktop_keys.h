#pragma once

class QAction;

// Keys that users coming from Windows expect and Qt does not map on Linux: Ctrl+Y redoes in every
// text field, as the platform's own redo key (Ctrl+Shift+Z) does, and Shift+F10 opens the context
// menu of the control with the focus, as the Menu key does. Call once, after the application object
// exists.
void InstallDesktopKeys();

// A text field's context menu action for redo shows Ctrl+Y beside the platform's key.
void ShowRedoKeys(QAction* redo);

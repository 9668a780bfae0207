#pragma once

// Gives assistive technologies the true role of what Qt would misreport: a window made from a
// plain QWidget is a frame, or a dialog for a dialog-type window (Qt reports a bare client area, so
// screen readers would not announce its title); a Panel is a panel (Qt reports a frame, which
// screen readers take for a window); a PanelButton is a push button that also reports its keys.
// Call once, after the application object exists.
void InstallAccessibleRoles();

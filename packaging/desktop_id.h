#pragma once

// The id the desktop knows the program by: its desktop entry, metainfo and theme icon are named after it. Handed to
// QGuiApplication::setDesktopFileName, it lets the desktop match the program's windows to its entry and icon.
const char* DesktopId();

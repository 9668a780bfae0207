#pragma once

#include <QFontMetrics>
#include <QString>

class QWidget;

// The two modal boxes of the program. Both carry the application's name as caption and disable
// every other window of the program while they are up. Each belongs to the window that raised it:
// the window manager keeps it over that window, with no entry of its own in the window list. It
// stays over other programs only while one of the program's own windows that do is shown, so as not
// to open behind it. What a box says is also said to assistive technology. Tests answer them
// through test_hooks.
namespace boxes {

// The window a box or dialog belongs to: the one the user is in (the modal one, or else the active
// one), or else over's window when the program has none in front (a file opened from the command
// line or dropped from another program); none without either.
QWidget* Owner(const QWidget* over);
// Whether a box or dialog belonging to owner must stay on top: owner does, or another window of
// the program that does is shown, which would otherwise cover it.
bool StaysOnTop(const QWidget* owner);

// The error box's text: a full stop is added unless the message is empty or already ends in a
// character that sorts at or below '.' (such as '.', ')', '!', an apostrophe or a space).
QString WithFullStop(const QString& message);

// The text as a box shows it within maxWidth × maxHeight pixels of fm's font, wrapped at spaces: a
// run without a space that is wider than maxWidth, and a text too tall for maxHeight, lose their
// middle to "…". Boxes show a text no wider than about two thirds of the screen; Ctrl+C on a box
// still copies the whole text.
QString FitText(const QString& text, const QFontMetrics& fm, int maxWidth, int maxHeight);

// A stop icon, the message with its full stop, one OK button; over is a control of the window that
// raised it (see Owner).
void ShowError(const QString& message, const QWidget* over = nullptr);
// No icon, one OK button that Enter and Esc both press, centred on the screen.
void ShowMessage(const QString& text, const QWidget* over = nullptr);

} // namespace boxes

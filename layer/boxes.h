#pragma once

#include <QFontMetrics>
#include <QString>

// The two modal boxes of the program. Both carry the application's name as caption and disable
// every other window of the program while they are up. Tests answer them through test_hooks.
namespace boxes {

// The error box's text: a full stop is added unless the message is empty or already ends in a
// character that sorts at or below '.' (such as '.', ')', '!', an apostrophe or a space).
QString WithFullStop(const QString& message);

// The text as a box shows it within maxWidth × maxHeight pixels of fm's font, wrapped at spaces: a
// run without a space that is wider than maxWidth, and a text too tall for maxHeight, lose their
// middle to "…". Boxes show a text no wider than about two thirds of the screen; Ctrl+C on a box
// still copies the whole text.
QString FitText(const QString& text, const QFontMetrics& fm, int maxWidth, int maxHeight);

// A stop icon, the message with its full stop, one OK button.
void ShowError(const QString& message);
// No icon, one OK button that Enter and Esc both press, centred on the screen.
void ShowMessage(const QString& text);

} // namespace boxes

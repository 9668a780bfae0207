#pragma once

#include <QString>

#include <functional>

class Memo;
class QWidget;

// Short texts said to assistive technology, for what the program does without moving the focus: a
// screen reader speaks each at once, whatever has the focus. Qt 6.4 has no announcement of its own,
// and its AT-SPI bridge drops Qt's Alert event: the text is the name of a notification (AT-SPI role
// "notification"), an object with nothing to draw, shown anew for each text, which Orca speaks as
// it shows.
namespace announce {

// Says text in the active window, or else in near's window; nothing when neither is shown.
void Say(const QWidget* near, const QString& text);

// What a typed character the text cannot hold is announced as: the character, or its code where it
// has no face of its own.
QString Refused(char32_t c);

// Runs change, a whole-text change of memo, and says text once the change is complete: at once when
// it was done at once, when its last part is in otherwise (also when it found the text as it was).
// A change that is cancelled says nothing. An error that change throws goes on, with nothing said.
void AfterWholeText(Memo* memo, const QString& text, const std::function<void()>& change);

} // namespace announce

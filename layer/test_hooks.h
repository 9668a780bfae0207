#pragma once

#include <QString>

#include <optional>
#include <vector>

// For tests, the one way to stand in for the user and the event loop: a test sets what the next
// modal box, file dialog or end of the run does before the action, and reads what each answered
// one was asked after it. Answers are used one each, in the order set; with none left, the real
// box, dialog or end happens. Reset() drops every answer and record.
namespace test_hooks {

enum class BoxKind { Error, Message };
struct Box {
    BoxKind kind;
    QString text; // as the box would show it
};

// The next box returns at once, as pressing its one button would.
void AnswerNextBox();
// The next file dialog confirms fileName, or is cancelled when it is nullopt.
void AnswerNextFileDialog(std::optional<QString> fileName);
// The next end of the run is recorded and the event loop goes on (a stopped loop cannot be run
// again in the same process).
void AnswerNextEnd();

// Records each time a whole text is read (from an editor or a file) or an editor's text is
// replaced, and whether the wait cursor showed then, until Reset(). The window notes a file's read;
// an editor's come from its textRead and textReplaced signals, which the test support notes.
void RecordTextWork();
struct TextWork {
    enum Kind { Read, Replaced } kind;
    bool waiting;
};
const std::vector<TextWork>& TextWorks();

// What the answered boxes showed and the answered ends asked for, in order.
const std::vector<Box>& Boxes();
const std::vector<int>& Ends();
// Answers of every kind set and not yet used.
int UnusedAnswers();

void Reset();

// For the layer: true when an answer was waiting, which this uses up, recording what was asked.
bool TakeBoxAnswer(BoxKind kind, const QString& text);
bool TakeFileDialogAnswer(std::optional<QString>& fileName);
bool TakeEndAnswer(int status);
// Records a text work where RecordTextWork asked for it.
void NoteTextWork(TextWork::Kind kind);

} // namespace test_hooks

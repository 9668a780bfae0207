/*
 * Keeps the queued answers and the records of what they were asked in one global State. The Answer
 * functions fill it, the Take functions use it up, and the record readers return references into
 * it, so Reset empties what a caller still holds. There is no locking: calls must come from one
 * thread.
 */
#include "test_hooks.h"

#include <QApplication>
#include <QCursor>

#include <deque>

namespace test_hooks {
namespace {

struct State {
    int boxAnswers = 0;
    std::deque<std::optional<QString>> fileDialogAnswers;
    int endAnswers = 0;
    std::vector<Box> boxes;
    std::vector<int> ends;
    bool recordTextWork = false;
    std::vector<TextWork> textWorks;
};
State g_state;

} // namespace

void AnswerNextBox() {
    ++g_state.boxAnswers;
}
void AnswerNextFileDialog(std::optional<QString> fileName) {
    g_state.fileDialogAnswers.push_back(std::move(fileName));
}
void AnswerNextEnd() {
    ++g_state.endAnswers;
}

void RecordTextWork() {
    g_state.recordTextWork = true;
}
const std::vector<TextWork>& TextWorks() {
    return g_state.textWorks;
}
void NoteTextWork(TextWork::Kind kind) {
    if (!g_state.recordTextWork)
        return;
    // overrideCursor() is null while no override is set, which counts as not waiting.
    const QCursor* cursor = QApplication::overrideCursor();
    g_state.textWorks.push_back({kind, cursor != nullptr && cursor->shape() == Qt::WaitCursor});
}

const std::vector<Box>& Boxes() {
    return g_state.boxes;
}
const std::vector<int>& Ends() {
    return g_state.ends;
}
int UnusedAnswers() {
    return g_state.boxAnswers + static_cast<int>(g_state.fileDialogAnswers.size()) + g_state.endAnswers;
}

void Reset() {
    // Also switches the recording of text work off.
    g_state = {};
}

bool TakeBoxAnswer(BoxKind kind, const QString& text) {
    if (g_state.boxAnswers == 0)
        return false;
    --g_state.boxAnswers;
    g_state.boxes.push_back({kind, text});
    return true;
}

bool TakeFileDialogAnswer(std::optional<QString>& fileName) {
    // False leaves fileName alone; true with nullopt means a cancelled dialog, which the caller
    // must tell apart.
    if (g_state.fileDialogAnswers.empty())
        return false;
    fileName = std::move(g_state.fileDialogAnswers.front());
    g_state.fileDialogAnswers.pop_front();
    return true;
}

bool TakeEndAnswer(int status) {
    if (g_state.endAnswers == 0)
        return false;
    --g_state.endAnswers;
    g_state.ends.push_back(status);
    return true;
}

} // namespace test_hooks

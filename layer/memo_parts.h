#pragma once

// What the editor's units share (memo.cpp: its events; memo_whole_text.cpp: its whole-text changes;
// memo_job.cpp: the job that runs a large one; memo_breaks.cpp: the mending of its
// lines after an edit; memo_selection.cpp: the selection's text handed
// out). Not for use outside the editor.

#include "memo.h"
#include "work_progress.h"

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTimer>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace memo_parts {

// From this size on, a whole-text change goes in a part at a time while the event loop runs; and a
// document this large is destroyed in a thread of its own.
constexpr std::size_t kLargeText = std::size_t{1} << 20;
// How much a source reads at a time (a file, from the page cache, in a few milliseconds); a shift
// maps as much at a time.
constexpr std::size_t kReadStep = std::size_t{4} << 20;

using line_records::ToQString;
using line_records::Utf16;

} // namespace memo_parts

// A selection's text for the X selection, a drag or the clipboard. Qt asks for one on every change
// of the selection, and building it takes as long as the selection is big, so it is built only
// when someone asks for its text, or before the text it was taken from changes.
class Memo::SelectionData : public QMimeData {
public:
    SelectionData(const Memo& memo, const QTextCursor& cursor)
        : memo_(&memo), start_(cursor.selectionStart()), end_(cursor.selectionEnd()), revision_(memo.revision_) {}

    void Settle() {
        if (const Memo* memo = Source())
            setText(Build(*memo));
        memo_ = nullptr;
    }
    // The text it was taken from goes: from now on it gives no text.
    void Forget() { memo_ = nullptr; }
    // Whether it was taken from memo, which still holds that text.
    bool From(const Memo& memo) const { return Source() == &memo; }
    // The selection it was taken from, in the editor that still holds it.
    QTextCursor Selected(QTextDocument* doc) const {
        QTextCursor cursor(doc);
        cursor.setPosition(start_);
        cursor.setPosition(end_, QTextCursor::KeepAnchor);
        return cursor;
    }

    QStringList formats() const override {
        return Source() ? QStringList{QStringLiteral("text/plain")} : QMimeData::formats();
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (const Memo* memo = Source(); memo && mimeType == QLatin1String("text/plain")) {
            // Built once: the requests for each of its names on X come one after another.
            if (!built_)
                built_ = Build(*memo);
            return *built_;
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    // The editor, while it still holds the text this was taken from.
    const Memo* Source() const {
        if (memo_ && memo_->revision_ != revision_)
            memo_ = nullptr; // changed behind our back: no text rather than another one
        return memo_.data();
    }
    QString Build(const Memo& memo) const { return built_ ? *built_ : memo.ClipboardText(Selected(memo.document())); }

    mutable QPointer<const Memo> memo_;
    int start_;
    int end_;
    std::uint64_t revision_;
    mutable std::optional<QString> built_;
};

// One whole-text change, from the command that asks for it to its end: a new text, a shift of the
// text, or an undo or redo of one. It goes through its phases in order, each a step at a time
// between turns of the event loop, under one timer and one progress window:
// 1. the new bytes come in, where they come a part at a time (a file);
// 2. the text shown is read back, where its bytes are needed (for the undo step, the comparison,
//    the shift or the history) and not known;
// 3. a shift maps the text shown to the new bytes;
// 4. decided: equal bytes end it with nothing changed; a small text goes in at once; a large one
//    goes into a fresh document a part at a time, while the document it replaces waits aside,
//    untouched, until the new one is whole (Cancel puts it back).
// Until 4 nothing of the editor has changed, so Cancel before it only drops the job.
struct Memo::Job {
    explicit Job(QObject* owner) : next(new QTimer(owner)) {}
    // The job may end inside the timer's own signal: the timer goes once that has returned.
    ~Job() {
        next->stop();
        next->deleteLater();
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    QString doing;
    Step step = Step::Record;
    // 1. Where the new bytes still come a part at a time, and how many there are to come.
    std::unique_ptr<Source> source;
    std::size_t sourceSize = 0;
    // The new text, once known.
    std::optional<std::string> bytes;
    // 2. The text shown, read back where needed; and its bytes once known.
    std::optional<LineRecords::Reading> reading;
    bool readsBack = false;
    std::optional<std::string> current;
    // 3. A shift, and how much of the text shown it has mapped (into before, until it is whole).
    std::function<std::string(std::string_view)> map;
    std::size_t mapped = 0;
    // What runs once the change is complete (not on Cancel).
    std::vector<std::function<void()>> then;
    // A job that only reads the text shown, for what takes its bytes.
    std::function<void(std::string)> read;

    // 4. For a new text, the text it replaces; the state the replaced document had.
    std::string before;
    QTextDocument* old = nullptr;
    shown_text::View oldView = shown_text::View::Utf8;
    shown_text::LineBreak oldDefault = shown_text::LineBreak::CrLf;
    std::optional<std::size_t> oldMost;
    bool wasReadOnly = false;
    int oldAnchor = 0;
    int oldPosition = 0;
    int oldScroll = 0;

    // Once the documents are swapped.
    std::optional<shown_text::ViewChoice> choice;
    std::optional<shown_text::ShownParts> parts;
    // Once the most common break of the first lines is chosen, what records the breaks.
    std::optional<LineRecords::Writer> writer;
    // Whether the editor's cursor went back to the start after the first part.
    bool atStart = false;
    QTextBlockFormat plain;
    // Where the memory of the bytes in the document given back so far ends.
    std::size_t givenBack = 0;
    // Reused for every part.
    std::u16string text;
    std::vector<shown_text::LineBreak> breaks;

    QTimer* next;
    QPointer<WorkProgress> progress;
    // The progress shown so far, in thousandths: it never goes back, from one phase to the next.
    int shown = 0;
};

#pragma once

#include "fresh_memory.h"
#include "line_records.h"
#include "shown_text.h"
#include "text_history.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTimer;
class WorkProgress;

// Bytes that come a part at a time, such as a file's. Step reads about size more bytes and gives
// true once all are in; Take then gives them. Either may throw an exception whose what() is the
// error to show.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual bool Step(std::size_t size) = 0;
    virtual std::string Take() = 0;
    // How many bytes there are, and how many are read, for the progress shown (0: unknown).
    virtual std::size_t Size() const { return 0; }
    virtual std::size_t Read() const { return 0; }
};

// What a whole-text change is: a new text, whose change becomes an undo step, or an undo or redo of
// one, which the history has taken already (or takes once the text shown is read).
enum class WholeTextStep { Record, Undo, Redo };

// One whole-text change, from the command that asks for it to its end: a new text, a shift of the
// text, or an undo or redo of one. It goes through its phases in order, each a step at a time
// between turns of the event loop, under one timer and one progress window:
// 1. the new bytes come in, where they come a part at a time (a file);
// 2. the text shown is read back, where its bytes are needed (for the undo step, the comparison,
//    the shift or the history) and not known;
// 3. a shift maps the text shown to the new bytes;
// 4. decided: equal bytes end it with nothing changed; a small text goes in at once; a large one
//    goes into a fresh document a part at a time, shown over the document it replaces, which waits
//    behind it, untouched and still the editor's, until the new one is whole (Cancel shows it again).
// Invariant: until 4 nothing of the editor has changed, so Cancel before it only drops the job; from
// then on the job alone changes the document, and the one it replaces waits aside, untouched. The
// job ends through its editor's JobEnded, which destroys it: nothing of it runs after that.
class WholeTextJob {
public:
    enum class End { Done, Unchanged, Cancelled };
    // The editor's state a new document replaces, which Cancel puts back.
    struct Aside {
        QTextDocument* doc = nullptr;
        shown_text::View view = shown_text::View::Utf8;
        shown_text::LineBreak common = shown_text::LineBreak::CrLf;
        std::optional<std::size_t> most;
        int anchor = 0;
        int position = 0;
        int scroll = 0;
    };
    // What the job needs of the editor it changes.
    class Editor {
    public:
        virtual QPlainTextEdit& Widget() = 0;
        // A slice of the job, as a change of the editor's own (not an edit of the user's).
        virtual void RunJob(int budgetMs) = 0;
        virtual void CancelJob() = 0;
        // The job is over (and is destroyed), or a slice of it is done and it goes on.
        virtual void JobEnded(End how) = 0;
        virtual void JobStepped() = 0;
        // The whole text shown is read, for a shift.
        virtual void TextRead() = 0;
        // The bytes of the text shown: whether they can be had without holding up the window; taken
        // (they are not known any more); kept as known where they are small.
        virtual bool BytesAtHand() const = 0;
        virtual std::string TakeHeld() = 0;
        virtual void KeepKnown(std::string bytes) = 0;
        virtual shown_text::View ShownView() const = 0;
        virtual void SetShownView(shown_text::View view) = 0;
        virtual LineRecords& Records() = 0;
        virtual TextHistory& History() = 0;
        // A small text in place of the one shown, at once.
        virtual void PutAtOnce(std::string bytes) = 0;
        // Shows a fresh document, not undoable, over the one shown, which waits behind it untouched;
        // Filling is the view that shows the fresh one meanwhile.
        virtual Aside SetAside() = 0;
        virtual QPlainTextEdit& Filling() = 0;
        // Shows what waited aside as it was; gives the document that was shown over it.
        virtual QTextDocument* PutBack(const Aside& aside) = 0;
        // Makes the filled document the editor's own; gives the one that waited.
        virtual QTextDocument* Adopt() = 0;
        // The new text is whole, of bytes bytes.
        virtual void Whole(std::size_t bytes) = 0;
        // Destroys a document the editor no longer shows.
        virtual void Dispose(QTextDocument* doc) = 0;

    protected:
        ~Editor() = default;
    };
    // How the text goes in: parts of partBytes from largeFrom bytes on, at most partsPerTurn of them
    // in each turn of the event loop (0: as many as take a slice), in pieces of pieceBound units.
    struct Parts {
        std::size_t largeFrom;
        std::size_t partBytes;
        int partsPerTurn;
        std::size_t pieceBound;
    };
    // A slice of the work between two turns of the event loop: short enough that the window answers
    // at once, long enough that the event loop's own work between slices costs little.
    static constexpr int kSliceMs = 20;
    // How much a source reads at a time (a file, from the page cache, in a few milliseconds); a
    // shift maps as much at a time.
    static constexpr std::size_t kReadStep = std::size_t{4} << 20;

    // Makes the editor busy with a job that doing names in its progress window.
    WholeTextJob(Editor& editor, const QString& doing, Parts parts);
    ~WholeTextJob();
    WholeTextJob(const WholeTextJob&) = delete;
    WholeTextJob& operator=(const WholeTextJob&) = delete;

    // What the change is, before the first slice: its step, its new bytes, or where they come from,
    // or the shift that makes them from the text shown, or what takes the text shown as read.
    void SetStep(WholeTextStep step) { step_ = step; }
    void SetBytes(std::string bytes) { bytes_ = std::move(bytes); }
    void SetSource(std::unique_ptr<TextSource> source);
    void SetMap(std::function<std::string(std::string_view)> map) { map_ = std::move(map); }
    void SetRead(std::function<void(std::string)> read) { read_ = std::move(read); }
    void WhenDone(std::function<void()> then) { then_.push_back(std::move(then)); }

    // Runs it on for about budgetMs (to its end with a negative budget).
    void Run(int budgetMs);
    // Stops it and puts back the text, its view and its undo steps as they were.
    void Cancel();
    // Whether the new text is going into a document of its own, and its bytes meanwhile.
    bool Swapped() const { return aside_.doc != nullptr; }
    std::string Incoming() const;

    // For the editor once it has ended.
    bool WasReadOnly() const { return wasReadOnly_; }
    void CloseProgress();
    std::vector<std::function<void()>> TakeThen() { return std::move(then_); }

private:
    // Ends it where nothing is to go in a part at a time (true: it is gone); swaps the documents
    // otherwise.
    bool Decide();
    void Swap();
    // Shows the next part of the new text; false where it held no text.
    bool FillPart();
    void ShowProgress();
    void Complete();

    Editor& editor_;
    const Parts parts_;
    QString doing_;
    WholeTextStep step_ = WholeTextStep::Record;
    // 1. Where the new bytes still come a part at a time, and how many there are to come.
    std::unique_ptr<TextSource> source_;
    std::size_t sourceSize_ = 0;
    // The new text, once known, until it goes into a document of its own (in 4: incoming_).
    std::optional<std::string> bytes_;
    // 2. The text shown, read back where needed; and its bytes once known.
    std::optional<LineRecords::Reading> reading_;
    bool readsBack_ = false;
    std::optional<std::string> current_;
    // 3. A shift, how much of the text shown it has mapped, and the bytes it gave so far.
    std::function<std::string(std::string_view)> map_;
    std::size_t mapped_ = 0;
    std::string shifted_;
    // What runs once the change is complete (not on Cancel).
    std::vector<std::function<void()>> then_;
    // A job that only reads the text shown, for what takes its bytes.
    std::function<void(std::string)> read_;

    // 4. For a new text, the text it replaces; the state the replaced document had.
    std::string before_;
    Aside aside_;
    bool wasReadOnly_ = false;

    // Once the documents are swapped: the new text, handed out to the document front to back. A new
    // text's bytes in the document are not needed again (Cancel drops them, Text() reads them back):
    // their memory goes as they go in, so the text is not held twice over. An undo's or redo's are
    // kept whole, for Cancel to give back to the history.
    std::optional<fresh_memory::FrontToBack> incoming_;
    std::optional<shown_text::ViewChoice> choice_;
    std::optional<shown_text::ShownParts> shownParts_;
    // The view of the new text and its most common break: the editor's own stay those of the
    // document that waits, until the new one is whole.
    shown_text::View view_ = shown_text::View::Utf8;
    LineRecords records_;
    // Once the most common break of the first lines is chosen, what records the breaks.
    std::optional<LineRecords::Writer> writer_;
    // Whether the editor's cursor went back to the start after the first part.
    bool atStart_ = false;
    QTextBlockFormat plain_;
    // Reused for every part.
    std::u16string text_;
    std::vector<shown_text::LineBreak> breaks_;

    QTimer* next_;
    QPointer<WorkProgress> progress_;
    // The progress shown so far, in thousandths: it never goes back, from one phase to the next.
    int shown_ = 0;
};

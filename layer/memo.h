#pragma once

#include "line_mending.h"
#include "line_records.h"
#include "selection_texts.h"
#include "shown_text.h"
#include "text_files.h"
#include "text_history.h"
#include "whole_text_job.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextBlock;
class QTextBlockFormat;
class QTextCursor;

// How an editor works: the real values, or smaller ones for tests.
struct MemoSettings {
    static constexpr std::size_t kLargeText = std::size_t{1} << 20;
    // The most bytes the text holds.
    std::size_t capacity = text_files::kMemoCapacity;
    // How long a piece of a line may grow (at least 2; see shown_text::kPieceBound).
    std::size_t pieceBound = shown_text::kPieceBound;
    // A whole-text change goes in parts of partBytes (at least 1) from largeFrom bytes on, at most
    // partsPerTurn of them in each turn of the event loop (0: as many as take 20 ms). A part of
    // ordinary lines takes Qt a few milliseconds to take in.
    std::size_t largeFrom = kLargeText;
    std::size_t partBytes = std::size_t{64} << 10;
    int partsPerTurn = 0;
};

// A multi-line editor whose text is a byte string. It shows the bytes in the view they call for
// (UTF-8, or one Windows-1252 character per byte; see shown_text.h) and gives every byte back.
// CR LF, lone LF and lone CR each show as a line break and are kept as they were. What the
// editor shows is always what its bytes show when opened afresh. It never holds more than its
// capacity: typing past it beeps, pasting or dropping past it shows an error box. A character the
// text's view cannot hold is refused the same way, never stored as a replacement. Replacing or
// clearing the whole text is one undo step. A large text goes in a part at a time while the event
// loop runs, so that the window keeps answering and its first lines show at once; meanwhile the
// editor is busy: read-only, with a progress window after half a second and Cancel.
class Memo : public QPlainTextEdit, private WholeTextJob::Editor {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Memo)

public:
    using Settings = MemoSettings;
    explicit Memo(QWidget* parent = nullptr, const Settings& settings = {});
    ~Memo() override;

    // The whole text, exactly as held; while busy, once the bytes under way are all in and going
    // into the document, those.
    std::string Text() const;
    // Makes the text exactly bytes, in the view the bytes call for, as one undo step. Returns false,
    // and touches nothing (no undo step, no cursor move), when bytes already equal the text. A
    // change under way is finished first. A large text replaced is read first, busy meanwhile, and
    // compared once read: then true only says that the text may change, and equal bytes still
    // touch nothing.
    bool SetText(std::string_view bytes) { return Take(std::string(bytes)); }
    // The same, taking the bytes over. A large text makes the editor busy until it is all in;
    // doing names the work in the progress window ("Abrindo…").
    bool Take(std::string bytes, const QString& doing = {});
    // Bytes that come a part at a time, such as a file's (see TextSource).
    using Source = TextSource;
    // Takes the bytes source gives as the text, as Take does. Where they do not all come in the first
    // part, the editor is busy from then on, and a later error ends the change with an error box
    // (one in the first part is thrown here).
    void TakeFrom(std::unique_ptr<Source> source, const QString& doing);
    // Makes the text what map gives for each part of it in turn (a map of every byte on its own, such
    // as a shift), as TakeFrom does.
    void Transform(std::function<std::string(std::string_view)> map, const QString& doing);
    // Empties the text, as one undo step. A change under way is finished first; a large text is
    // read first, busy meanwhile.
    void Clear();
    shown_text::View View() const { return view_; }

    // While a large text is read back or goes in: the editor is read-only, and once the new text is
    // going in, Text() gives it.
    bool Busy() const { return job_ != nullptr; }
    // Not busy, and no document it let go is still being destroyed: nothing of a whole-text change
    // is left to run (for measures of an idle program).
    bool Settled() const;
    // Puts the rest of the text under way in at once.
    void Finish();
    // Stops the change under way and puts back the text, its view and its undo steps as they were.
    void Cancel();
    // Runs then once the change under way is complete, with its text in place (at once where none
    // runs); never where it is cancelled.
    void WhenDone(std::function<void()> then);
    // Gives then the whole text's bytes once the change under way is complete (as WhenDone) and the
    // text is read: a large one whose bytes are not known is read back a part at a time, busy
    // meanwhile, as doing names it. Never where either is cancelled.
    void WhenRead(const QString& doing, std::function<void(std::string)> then);

    std::size_t Capacity() const { return capacity_; }

signals:
    void busyChanged(bool busy);
    // A slice of the change under way is done, and it goes on.
    void jobStepped();
    // The whole text was read (Text(), or a shift of it), or replaced: work that takes as long as the
    // text is large, for tests to see when and how often it is done.
    void textRead() const;
    void textReplaced() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class EditScope;

    // Mends the lines an edit that changed [from, to) touched (see LineMending::Mend).
    bool Mend(int from, int to) { return mending_.Mend(document(), from, to, pieceBound_); }
    // Backspace at the start of a piece, or Delete at its end, steps over the soft break first,
    // so that the key takes the character beyond it, as in one long line.
    void StepOverSoftBreak(const QKeyEvent* e);
    // Settles the selection texts handed out, before an edit; releases them where the whole text
    // goes (see SelectionTexts).
    void SettleHandedOut() const { selections_.Settle(); }
    void ReleaseHandedOut() const { selections_.Release(); }
    // Whether inserting at most inserted bytes in place of the selection stays within capacity.
    bool Fits(std::size_t inserted);
    // The bytes the text keeps once the selection is removed.
    std::size_t KeptBytes(const QTextCursor& cursor) const;
    // The whole text's bytes, as Text() gives them, without counting as a read of the document.
    std::string Held() const;
    // The same, read from the document only where the bytes are not known.
    std::string HeldBytes() const { return known_ ? *known_ : Held(); }
    using Step = WholeTextStep;
    // A small text as the document takes it at once.
    struct AtOnce {
        shown_text::View view;
        QString shown;
        std::vector<shown_text::LineBreak> breaks;
    };
    AtOnce ShownAtOnce(const std::string& bytes) const;
    // Replaces the whole text with a small one at once, the bytes of the text shown at hand; false
    // where a new text equals it.
    bool Replace(std::string bytes, Step step);
    void SetAtOnce(std::string bytes, const AtOnce& at);
    // Follows the changes of doc, a document of the editor's.
    void Follow(QTextDocument* doc);
    // A fresh document set up as the editor's, for a whole-text change.
    QTextDocument* FreshDocument();
    // Makes doc the editor's document, following its changes; the one it replaces stays as it is.
    void Show(QTextDocument* doc);
    // The job of a whole-text change (whole_text_job.h): Begin makes the editor busy with one, Start
    // runs its first slice and says whether the text may change.
    void Begin(const QString& doing);
    bool Start();
    // What the job needs of the editor.
    QPlainTextEdit& Widget() override { return *this; }
    void RunJob(int budgetMs) override;
    void CancelJob() override { Cancel(); }
    void JobEnded(WholeTextJob::End how) override;
    void JobStepped() override { emit jobStepped(); }
    void TextRead() override { emit textRead(); }
    // Whether the bytes of the text can be had without holding up the window: known, or few enough
    // to read at once.
    bool BytesAtHand() const override;
    // The whole text's bytes, taking the known bytes: they are not known any more.
    std::string TakeHeld() override;
    // Keeps bytes, the text's, as known where they are small; a large text's bytes are not kept
    // beside its document, which holds them.
    void KeepKnown(std::string bytes) override;
    shown_text::View ShownView() const override { return view_; }
    void SetShownView(shown_text::View view) override { view_ = view; }
    LineRecords& Records() override { return records_; }
    TextHistory& History() override { return history_; }
    void PutAtOnce(std::string bytes) override;
    WholeTextJob::Aside SetAside() override;
    QPlainTextEdit& Filling() override { return *standIn_; }
    QTextDocument* PutBack(const WholeTextJob::Aside& aside) override;
    QTextDocument* Adopt() override;
    // Ends the view of a new text that went over the editor's own.
    void DropStandIn();
    void Whole(std::size_t bytes) override { mostBytes_ = bytes; }
    // Destroys a document the editor no longer shows: a large one once the text in its place shows.
    void Dispose(QTextDocument* doc) override;
    // Undo or redo of a whole-text change, where the editor's own undo has nothing left to do.
    bool WholeTextStepFor(bool undo) const;
    void StepWholeText(bool undo);
    // Refuses a typed, pasted or dropped text holding a character the view cannot hold: a beep for
    // typing, a box naming the character otherwise. True when refused.
    bool Refused(const QString& text, bool keepBreaks, bool box) const;
    // Shows an error box once the edit under way has ended (at once where none is).
    void Complain(const QString& error) const;
    void PressEnter();
    void Insert(const shown_text::Typed& typed);
    // Moves the text dragged within the editor to where it is dropped; false for any other drop.
    bool MoveWithin(QDropEvent* e);

    shown_text::View view_ = shown_text::View::Utf8;
    // The break records of the lines; SetText picks the most common break as their default.
    LineRecords records_;
    LineMending mending_{records_};
    const std::size_t capacity_;
    const std::size_t pieceBound_;
    const std::size_t largeFrom_;
    const std::size_t partBytes_;
    const int partsPerTurn_;
    // At least the count of bytes held, when known; an edit outside an edit scope (undo, redo)
    // forgets it.
    std::optional<std::size_t> mostBytes_ = 0;
    // The edit scope open, and the error its edit met, shown once it has ended.
    mutable MendingScope::Slot edits_;
    // The selection's texts handed out.
    SelectionTexts selections_{*this, records_, view_};
    TextHistory history_;
    // While the whole text is replaced: not an edit of the user's.
    bool replacing_ = false;
    // The bytes of the text while they are known without reading the document: from a whole-text
    // change of a small text until the next edit, and from a read of a large one until the change
    // that needed them.
    std::optional<std::string> known_;
    std::unique_ptr<WholeTextJob> job_;
    // Whether the last job's text differed from the one it replaced.
    bool lastChanged_ = false;
    // Documents replaced, destroyed one at a time once the text in their place shows.
    std::vector<QTextDocument*> disposing_;
    // While a large text goes in: the view that shows it over the editor, whose own document is
    // still the one it replaces (see SetAside).
    QPlainTextEdit* standIn_ = nullptr;
    // The size of the editor's view when the stand-in went over it.
    QSize coveredSize_;
};

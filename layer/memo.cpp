#include "memo.h"
#include "memo_parts.h"

#include "boxes.h"
#include "test_hooks.h"
#include "work_progress.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
#include <utility>

// The editor's events and its whole-text changes. Invariant: what the editor shows is what its
// bytes show when opened afresh (soft breaks aside), and it never holds more than its capacity;
// every edit runs in an EditScope, whose end mends the lines it touched (memo_breaks.cpp).

using memo_parts::kLargeText;
using memo_parts::ToQString;
using memo_parts::Utf16;
using shown_text::LineBreak;

namespace {

bool IsUndoOrRedo(const QKeyEvent* e) {
    return e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo);
}

// Whether a key may change the text: typing, and every key Qt's editor binds to an edit. Keys that
// only move the cursor or the selection leave a handed-out selection text unbuilt.
bool MayEdit(const QKeyEvent* e, bool readOnly) {
    if (readOnly)
        return false;
    const QString text = e->text();
    if (!text.isEmpty() && (text.front() >= u' ' || text.front() == u'\t' || text.front() == u'\r'))
        return true;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator})
        if (e->matches(edit))
            return true;
    return false;
}

} // namespace

// One user edit. While it lives it collects the range Qt reports changed; at its end the lines
// that range touched get their breaks (Mend), as part of the same undo step. Scopes do not nest:
// an inner one (a paste started by a key) leaves the work to the outer one.
class Memo::EditScope {
public:
    // joinPrevious: the edit is part of the one before it, and one undo takes both back.
    EditScope(Memo& memo, bool grouped, bool joinPrevious = false) : memo_(memo), outer_(memo.scope_ == nullptr) {
        if (!outer_)
            return;
        memo_.scope_ = this;
        if (grouped) {
            // A key that may remove a break runs as one edit block, so that the mending joins it
            // and one undo takes both back.
            group_ = QTextCursor(memo_.document());
            if (joinPrevious)
                group_.joinPreviousEditBlock();
            else
                group_.beginEditBlock();
        }
    }
    ~EditScope() {
        if (!outer_)
            return;
        if (!group_.isNull())
            group_.endEditBlock();
        memo_.scope_ = nullptr;
        // Last first: mending one place may join two lines, which moves what follows it.
        std::sort(changed_.begin(), changed_.end(), [](Range a, Range b) { return a.from > b.from; });
        bool mended = false;
        if (mend_)
            for (const Range r : changed_)
                mended = memo_.Mend(r.from, r.to) || mended;
        // Qt would merge the next typed character into this step only when nothing needed
        // mending; clearing the modified mark makes it a step of its own either way.
        if ((!group_.isNull() && !changed_.empty()) || mended)
            memo_.document()->setModified(false);
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

    // Changes that meet make one place to mend. Apart, as when text dragged within the editor is
    // taken out in one place and put in another, each is mended on its own: the lines between them
    // are untouched, and the records they hold are the right ones.
    void Changed(int position, int removed, int added) {
        const auto moved = [&](int at) {
            return at <= position ? at : at >= position + removed ? at - removed + added : position;
        };
        Range here{position, position + added};
        std::vector<Range> apart;
        for (Range r : changed_) {
            r = {moved(r.from), moved(r.to)};
            if (r.to >= here.from && r.from <= here.to)
                here = {std::min(here.from, r.from), std::max(here.to, r.to)};
            else
                apart.push_back(r);
        }
        apart.push_back(here);
        changed_ = std::move(apart);
    }
    // Undo and redo bring back the breaks as they were.
    void SkipMend() { mend_ = false; }

private:
    Memo& memo_;
    bool outer_;
    bool mend_ = true;
    QTextCursor group_;
    struct Range {
        int from, to;
    };
    std::vector<Range> changed_;
};

// A whole-text change under way: the new text goes into a fresh document a part at a time, while
// the document it replaces waits aside until it is complete, or comes back on Cancel.
struct Memo::Work {
    explicit Work(QObject* owner) : next(new QTimer(owner)) {}
    // The work may end inside the timer's own signal: the timer goes once that has returned.
    ~Work() {
        next->stop();
        next->deleteLater();
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    // Where the bytes still come a part at a time.
    std::unique_ptr<Source> source;
    std::string bytes;
    Step step = Step::Record;
    // For a new text, the text it replaces.
    std::string before;
    QTextDocument* old = nullptr;
    shown_text::View oldView = shown_text::View::Utf8;
    LineBreak oldDefault = LineBreak::CrLf;
    std::optional<std::size_t> oldMost;
    bool wasReadOnly = false;
    int oldAnchor = 0;
    int oldPosition = 0;
    int oldScroll = 0;

    // Once the bytes are in and the documents swapped.
    std::optional<shown_text::ViewChoice> choice;
    std::optional<shown_text::ShownParts> parts;
    bool defaultChosen = false;
    // Whether the editor's cursor went back to the start after the first part.
    bool atStart = false;
    // The break that ends the line before the next part's first.
    LineBreak previous = LineBreak::CrLf;
    QTextBlockFormat plain;
    // Reused for every part.
    std::u16string text;
    std::vector<LineBreak> breaks;

    QTimer* next;
    QPointer<WorkProgress> progress;
};

namespace {

// A slice of the work between two turns of the event loop: short enough that the window answers at
// once, long enough that the event loop's own work between slices costs little.
constexpr int kSliceMs = 20;
// How much of the text the view's choice reads at a time, and how much a part shows (a part of
// ordinary lines takes Qt a few milliseconds to take in).
constexpr std::size_t kChoiceStep = std::size_t{4} << 20;
// How much a source reads at a time (a file, from the page cache, in a few milliseconds).
constexpr std::size_t kReadStep = std::size_t{4} << 20;

// The text a map gives for each part of another in turn (Memo::Transform).
class Mapped : public Memo::Source {
public:
    Mapped(std::string_view from, std::function<std::string(std::string_view)> map)
        : from_(from), map_(std::move(map)) {
        out_.reserve(from.size());
    }
    bool Step(std::size_t size) override {
        const std::string_view part = from_.substr(at_, size);
        out_ += map_(part);
        at_ += part.size();
        return at_ == from_.size();
    }
    std::string Take() override { return std::move(out_); }

private:
    std::string_view from_;
    std::function<std::string(std::string_view)> map_;
    std::size_t at_ = 0;
    std::string out_;
};
constexpr std::size_t kPartBytes = std::size_t{64} << 10;

} // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent), largeFrom_(kLargeText), partBytes_(kPartBytes) {
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Soft breaks keep every line short, so wrapping at word boundaries never meets a run long
    // enough to make Qt's search for one slow.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Follow(document());
    // Copy and cut put the selection on the clipboard: its text is built at once, so that what was
    // copied stays, whatever happens to the text later (cut removes it right away).
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            SettleCopied();
    });
}

Memo::~Memo() {
    ReleaseHandedOut();
    if (work_ && work_->progress)
        delete work_->progress;
    for (QThread* thread : disposing_) {
        thread->wait();
        delete thread;
    }
}

void Memo::Follow(QTextDocument* doc) {
    connect(doc, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        ++revision_;
        if (!replacing_) {
            history_.Edited();
            known_.reset();
        }
        if (mending_)
            return; // a soft break holds no bytes, and a mended seam never adds one
        if (scope_)
            scope_->Changed(position, removed, added);
        else if (removed != added)
            mostBytes_.reset(); // undo, redo or anything else we did not see coming
    });
}

std::string Memo::Text() const {
    test_hooks::NoteTextWork(test_hooks::TextWork::Read);
    return work_ && work_->old ? work_->bytes : HeldBytes();
}

std::string Memo::Held() const {
    // toPlainText would turn U+00A0 into a space and lose its bytes.
    const QString shown = document()->toRawText();
    return shown_text::Bytes(view_, Utf16(shown), Breaks());
}

bool Memo::Take(std::string bytes, const QString& doing) {
    return Replace(std::move(bytes), Step::Record, doing);
}

QTextDocument* Memo::FreshDocument() {
    const QTextDocument* now = document();
    auto* doc = new QTextDocument(this);
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
    doc->setDefaultFont(now->defaultFont());
    doc->setDefaultTextOption(now->defaultTextOption());
    doc->setDocumentMargin(now->documentMargin());
    Follow(doc);
    return doc;
}

void Memo::Show(QTextDocument* doc) {
    // Qt destroys the document it replaces where it made that one itself: the editor keeps it.
    document()->setParent(this);
    const QScopedValueRollback whole(replacing_, true);
    setDocument(doc);
}

void Memo::Dispose(QTextDocument* doc) {
    doc->disconnect(this);
    if (static_cast<std::size_t>(doc->characterCount()) <= kLargeText) {
        delete doc;
        return;
    }
    std::erase_if(disposing_, [](QThread* thread) {
        if (!thread->isFinished())
            return false;
        delete thread;
        return true;
    });
    doc->setParent(nullptr);
    QThread* thread = QThread::create([doc] { delete doc; });
    doc->moveToThread(thread);
    thread->start(QThread::LowPriority);
    disposing_.push_back(thread);
}

bool Memo::Replace(std::string bytes, Step step, const QString& doing) {
    if (work_)
        Finish();
    const bool large = bytes.size() >= largeFrom_;
    if (!large) {
        // A large text replaced goes aside at once, and is destroyed where it does not hold up the
        // window.
        const bool wasLarge = static_cast<std::size_t>(document()->characterCount()) > kLargeText;
        const shown_text::View view = shown_text::ChooseView(bytes);
        // Shown straight into the string the document takes, with no copy between.
        QString shown(static_cast<qsizetype>(shown_text::ShownRoom(view, bytes.size(), pieceBound_)),
                      Qt::Uninitialized);
        std::vector<LineBreak> breaks;
        shown.resize(static_cast<qsizetype>(
            shown_text::ShowInto(view, bytes, pieceBound_, reinterpret_cast<char16_t*>(shown.data()), breaks)));
        // Equal bytes change nothing, also when they would be shown in the other view today. Every four
        // UTF-16 units held (a placeholder and a soft break after it) stand for one byte at least, so
        // only a text of a near size can be equal.
        const auto units = static_cast<std::size_t>(document()->characterCount() - 1);
        const bool maybeEqual = bytes.size() >= units / 4 && (!mostBytes_ || bytes.size() <= *mostBytes_);
        if (known_          ? *known_ == bytes && (view != view_ || Holds(shown, breaks))
            : view == view_ ? Holds(shown, breaks)
                            : maybeEqual && bytes == Held())
            return false;

        ReleaseHandedOut();
        if (step == Step::Record)
            history_.Changed(known_ ? std::move(*known_) : Held());
        known_.reset();
        // Qt's own undo steps go with the text they were made on.
        const QScopedValueRollback whole(replacing_, true);
        view_ = view;
        // Only the lines whose break differs from the most common one get a format of their own.
        std::array<std::size_t, 4> counts{};
        for (LineBreak b : breaks)
            ++counts[static_cast<std::size_t>(b)];
        defaultBreak_ = static_cast<LineBreak>(std::max_element(counts.begin(), counts.end()) - counts.begin());

        if (wasLarge) {
            QTextDocument* old = document();
            Show(FreshDocument());
            Dispose(old);
        }
        setPlainText(shown);
        test_hooks::NoteTextWork(test_hooks::TextWork::Replaced);
        mostBytes_ = bytes.size();
        known_ = std::move(bytes);
        if (counts[static_cast<std::size_t>(defaultBreak_)] == breaks.size())
            return true;

        // The breaks are part of the text just set, not an edit the user could undo.
        QTextDocument* doc = document();
        const bool undoable = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        const QTextBlockFormat plain = doc->firstBlock().blockFormat();
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        LineBreak before = defaultBreak_;
        QTextBlock block = doc->firstBlock();
        for (LineBreak after : breaks) {
            if (before != defaultBreak_ || after != defaultBreak_) {
                cursor.setPosition(block.position());
                cursor.setBlockFormat(WithBreaks(plain, before, after));
            }
            before = after;
            block = block.next();
        }
        if (before != defaultBreak_) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(WithBreaks(plain, before, defaultBreak_));
        }
        cursor.endEditBlock();
        doc->setUndoRedoEnabled(undoable);
        doc->setModified(false);
        return true;
    }

    // A large text: the bytes are compared, not the shown text, which is built only a part at a time.
    std::string before;
    if (step == Step::Record) {
        before = known_ ? std::move(*known_) : Held();
        known_.reset();
        if (before == bytes) {
            known_ = std::move(before);
            return false;
        }
    }
    known_.reset();
    Begin(doing);
    work_->bytes = std::move(bytes);
    work_->before = std::move(before);
    work_->step = step;
    Swap();
    // The first lines show with the next paint.
    Continue(kSliceMs);
    return true;
}

void Memo::TakeFrom(std::unique_ptr<Source> source, const QString& doing) {
    if (work_)
        Finish();
    // The first part as any other change: a short text is all in at once, with no busy time.
    if (source->Step(kReadStep)) {
        Replace(source->Take(), Step::Record, doing);
        return;
    }
    Begin(doing);
    work_->source = std::move(source);
    Continue(kSliceMs);
}

void Memo::Transform(std::function<std::string(std::string_view)> map, const QString& doing) {
    if (work_)
        Finish();
    test_hooks::NoteTextWork(test_hooks::TextWork::Read);
    // Mapped from the bytes held, which stay as they are until the change is in: the editor is
    // read-only meanwhile.
    if (!known_)
        known_ = Held();
    TakeFrom(std::make_unique<Mapped>(*known_, std::move(map)), doing);
}

void Memo::Begin(const QString& doing) {
    work_ = std::make_unique<Work>(this);
    Work& w = *work_;
    w.wasReadOnly = isReadOnly();
    setReadOnly(true);
    w.progress = new WorkProgress(window(), doing.isEmpty() ? QStringLiteral("Mostrando o texto…") : doing);
    connect(w.progress, &WorkProgress::cancelled, this, &Memo::Cancel, Qt::QueuedConnection);
    connect(w.next, &QTimer::timeout, this, [this] { Continue(kSliceMs); });
    w.next->start(0);
    emit busyChanged(true);
}

void Memo::Swap() {
    Work& w = *work_;
    ReleaseHandedOut();
    test_hooks::NoteTextWork(test_hooks::TextWork::Replaced);
    w.old = document();
    w.oldView = view_;
    w.oldDefault = defaultBreak_;
    w.oldMost = mostBytes_;
    w.oldAnchor = textCursor().anchor();
    w.oldPosition = textCursor().position();
    w.oldScroll = verticalScrollBar()->value();
    QTextDocument* doc = FreshDocument();
    // Filling it is not an edit the user could undo.
    doc->setUndoRedoEnabled(false);
    w.plain = doc->firstBlock().blockFormat();
    Show(doc);
}

void Memo::Read(std::string bytes) {
    if (bytes.size() < largeFrom_) {
        Stop();
        Replace(std::move(bytes), Step::Record, {});
        return;
    }
    std::string before = known_ ? std::move(*known_) : Held();
    known_.reset();
    if (before == bytes) {
        known_ = std::move(before);
        Stop();
        return;
    }
    work_->bytes = std::move(bytes);
    work_->before = std::move(before);
    Swap();
}

void Memo::Stop() {
    const std::unique_ptr<Work> w = std::move(work_);
    setReadOnly(w->wasReadOnly);
    delete w->progress;
    emit busyChanged(false);
}

void Memo::Continue(int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    const QScopedValueRollback whole(replacing_, true);
    int parts = 0;
    do {
        Work& w = *work_;
        if (w.source) {
            bool in = false;
            try {
                in = w.source->Step(kReadStep);
            } catch (const std::exception& e) {
                // Nothing of it reached the document: the text stays as it was.
                const QString error = QString::fromUtf8(e.what());
                Stop();
                boxes::ShowError(error);
                return;
            }
            if (!in) {
                if (budgetMs >= 0 && ++parts == partsPerTurn_)
                    break;
                continue;
            }
            std::string bytes = w.source->Take();
            w.source.reset();
            Read(std::move(bytes));
            if (!work_)
                return;
            continue;
        }
        if (!w.choice)
            w.choice.emplace(w.bytes);
        if (!w.parts) {
            if (!w.choice->Step(kChoiceStep))
                continue;
            view_ = w.choice->Chosen();
            w.parts.emplace(view_, w.bytes, pieceBound_);
        }
        if (w.parts->Done()) {
            Complete();
            return;
        }
        w.parts->Next(partBytes_, w.text, w.breaks);
        if (w.text.empty())
            continue;
        if (!w.defaultChosen && !w.breaks.empty()) {
            // The most common break of the first lines: only the lines with another get a format.
            std::array<std::size_t, 4> counts{};
            for (LineBreak b : w.breaks)
                ++counts[static_cast<std::size_t>(b)];
            defaultBreak_ = static_cast<LineBreak>(std::max_element(counts.begin(), counts.end()) - counts.begin());
            w.previous = defaultBreak_;
            w.defaultChosen = true;
        }
        // The document shown now: reading the last bytes swaps it in part way through a slice.
        QTextDocument* doc = document();
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        QTextBlock block = cursor.block();
        cursor.insertText(ToQString(w.text));
        if (!w.atStart) {
            // The editor's cursor stood where the first part went in, and moved past it; the text
            // starts with the cursor at its start, as any whole-text change leaves it. Parts after it
            // go in beyond the cursor.
            setTextCursor(QTextCursor(doc));
            w.atStart = true;
        }
        for (const LineBreak after : w.breaks) {
            if (w.previous != defaultBreak_ || after != defaultBreak_)
                QTextCursor(block).setBlockFormat(WithBreaks(w.plain, w.previous, after));
            w.previous = after;
            block = block.next();
        }
        if (budgetMs >= 0 && ++parts == partsPerTurn_)
            break;
    } while (budgetMs < 0 || clock.elapsed() < budgetMs);
    if (const Work& w = *work_; w.progress) {
        const std::size_t total = w.bytes.size() + (w.bytes.size() >> 3); // the view's choice reads an eighth
        const std::size_t done = w.parts    ? w.bytes.size() / 8 + w.parts->Shown()
                                 : w.choice ? w.choice->Checked() / 8
                                            : 0;
        w.progress->SetProgress(static_cast<int>(done >> 10), static_cast<int>(total >> 10));
    }
}

void Memo::Complete() {
    const std::unique_ptr<Work> w = std::move(work_);
    QTextDocument* doc = document();
    if (!w->defaultChosen)
        defaultBreak_ = LineBreak::CrLf;
    else if (w->previous != defaultBreak_)
        QTextCursor(doc->lastBlock()).setBlockFormat(WithBreaks(w->plain, w->previous, defaultBreak_));
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    if (w->step == Step::Record)
        history_.Changed(std::move(w->before));
    mostBytes_ = w->bytes.size();
    known_ = std::move(w->bytes);
    Dispose(w->old);
    setReadOnly(w->wasReadOnly);
    delete w->progress;
    emit busyChanged(false);
}

bool Memo::Settled() const {
    return !work_ && std::ranges::all_of(disposing_, [](const QThread* thread) { return thread->isFinished(); });
}

void Memo::Finish() {
    while (work_)
        Continue(-1);
}

void Memo::Cancel() {
    if (!work_)
        return;
    if (work_->old == nullptr) {
        // Still reading: the text was never touched.
        Stop();
        return;
    }
    const std::unique_ptr<Work> w = std::move(work_);
    QTextDocument* partial = document();
    Show(w->old);
    QTextCursor cursor(w->old);
    cursor.setPosition(w->oldAnchor);
    cursor.setPosition(w->oldPosition, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(w->oldScroll);
    view_ = w->oldView;
    defaultBreak_ = w->oldDefault;
    mostBytes_ = w->oldMost;
    // The history steps back where an undo or redo was under way.
    switch (w->step) {
    case Step::Record:
        known_ = std::move(w->before);
        break;
    case Step::Undo:
        known_ = history_.Redo(std::move(w->bytes));
        break;
    case Step::Redo:
        known_ = history_.Undo(std::move(w->bytes));
        break;
    }
    Dispose(partial);
    setReadOnly(w->wasReadOnly);
    delete w->progress;
    emit busyChanged(false);
}

void Memo::Clear() {
    if (work_)
        Finish();
    ReleaseHandedOut();
    if (!document()->isEmpty())
        history_.Changed(known_ ? std::move(*known_) : Held());
    known_.reset();
    const QScopedValueRollback whole(replacing_, true);
    if (static_cast<std::size_t>(document()->characterCount()) > kLargeText) {
        // An empty document in its place at once; the large one goes where it does not hold up the
        // window.
        QTextDocument* old = document();
        Show(FreshDocument());
        Dispose(old);
    } else {
        clear();
    }
    test_hooks::NoteTextWork(test_hooks::TextWork::Replaced);
    view_ = shown_text::View::Utf8;
    defaultBreak_ = LineBreak::CrLf;
    mostBytes_ = 0;
    known_ = std::string();
}

bool Memo::Fits(std::size_t inserted) {
    const QTextCursor cursor = textCursor();
    // An edge inside a surrogate pair leaves its halves alone, each written longer than the pair.
    const auto partsAPair = [this](int at) { return document()->characterAt(at).isLowSurrogate(); };
    const bool parts = partsAPair(cursor.selectionStart()) || partsAPair(cursor.selectionEnd());
    // Compared without adding, so that nothing wraps around.
    if (!parts && mostBytes_ && inserted <= capacity_ && *mostBytes_ <= capacity_ - inserted) {
        *mostBytes_ += inserted;
        return true;
    }
    // Near the limit, after an undo, or where a pair is parted: count exactly.
    const std::size_t kept = KeptBytes(cursor);
    if (inserted > capacity_ || kept > capacity_ - inserted) {
        // Without a selection what stays is all that is held; with one, the next edit counts again.
        mostBytes_ = cursor.hasSelection() ? std::nullopt : std::optional(kept);
        return false;
    }
    mostBytes_ = kept + inserted;
    return true;
}

std::size_t Memo::KeptBytes(const QTextCursor& cursor) const {
    // Counted on the two parts of the text that stay on either side of what is inserted, not as the
    // whole less the selection: a selection or insertion that parts a surrogate pair leaves its
    // halves alone, each written as U+FFFD, longer than the placeholder's byte they were part of.
    const QString held = document()->toRawText();
    const std::vector<LineBreak> breaks = Breaks();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    const QStringView before = QStringView(held).first(start);
    const auto breaksBefore = before.count(QChar::ParagraphSeparator);
    const auto breaksWithin = QStringView(held).sliced(start, end - start).count(QChar::ParagraphSeparator);
    const auto split = breaks.begin() + breaksBefore;
    return shown_text::Bytes(view_, Utf16(before), {breaks.begin(), split}).size() +
           shown_text::Bytes(view_, Utf16(QStringView(held).sliced(end)), {split + breaksWithin, breaks.end()}).size();
}

bool Memo::WholeTextStepFor(bool undo) const {
    if (isReadOnly())
        return false;
    return undo ? !document()->isUndoAvailable() && history_.CanUndo()
                : !document()->isRedoAvailable() && history_.CanRedo();
}

void Memo::StepWholeText(bool undo) {
    std::string current = known_ ? std::move(*known_) : Held();
    known_.reset();
    std::string bytes = undo ? history_.Undo(std::move(current)) : history_.Redo(std::move(current));
    Replace(std::move(bytes), undo ? Step::Undo : Step::Redo,
            undo ? QStringLiteral("Desfazendo…") : QStringLiteral("Refazendo…"));
}

namespace {

// The message of a refused paste or drop, naming the character.
QString RefusalMessage(shown_text::View view, char32_t c) {
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    const bool printable = QChar::isPrint(c) && !(c >= 0xD800 && c < 0xE000) &&
                           !(c >= shown_text::kReservedFirst && c <= shown_text::kReservedLast);
    const QString named = printable ? QStringLiteral("“%1” (%2)").arg(QString::fromUcs4(&c, 1), code) : code;
    if (view == shown_text::View::Windows1252)
        return QStringLiteral("O texto não foi inserido: o caractere %1 não existe na codificação deste texto "
                              "(Windows-1252), e o arquivo não poderia guardá-lo.")
            .arg(named);
    return QStringLiteral("O texto não foi inserido: o caractere %1 não pode ser guardado no arquivo.").arg(named);
}

} // namespace

bool Memo::Refused(const QString& text, bool keepBreaks, bool box) const {
    const std::optional<char32_t> refused = shown_text::FirstRefused(view_, Utf16(text), keepBreaks);
    if (!refused)
        return false;
    if (box)
        boxes::ShowError(RefusalMessage(view_, *refused));
    else
        QApplication::beep();
    return true;
}

void Memo::PressEnter() {
    QTextCursor cursor = textCursor();
    // Read before the removal, which may leave the joined line carrying another line's records.
    const QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    // The real breaks nearest the selection, past any soft ones.
    std::optional<LineBreak> ending;
    std::optional<LineBreak> above;
    for (QTextBlock b = last.next(); b.isValid() && !ending; b = b.next())
        if (BreakBefore(b) != LineBreak::Soft)
            ending = BreakBefore(b);
    for (QTextBlock b = first; b.previous().isValid() && !above; b = b.previous())
        if (BreakBefore(b) != LineBreak::Soft)
            above = BreakBefore(b);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertLineBreak(cursor, shown_text::EnterBreak(ending, above));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::Insert(const shown_text::Typed& typed) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    const QString text = ToQString(typed.text);
    qsizetype start = 0;
    std::size_t k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n')
            continue;
        if (i > start)
            cursor.insertText(text.sliced(start, i - start));
        InsertLineBreak(cursor, typed.breaks[k++]);
        start = i + 1;
    }
    if (text.size() > start)
        cursor.insertText(text.sliced(start));
    // Split a long pasted line before the edit ends: Qt lays out a changed line at once, and a
    // line of megabytes takes it long.
    Mend(from, cursor.position());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::keyPressEvent(QKeyEvent* e) {
    if (MayEdit(e, isReadOnly()))
        SettleHandedOut();
    if (IsUndoOrRedo(e)) {
        // Past the editor's own steps, the whole-text changes before them.
        if (const bool undo = e->matches(QKeySequence::Undo); WholeTextStepFor(undo)) {
            StepWholeText(undo);
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    const QString text = e->text();
    const QChar first = text.isEmpty() ? QChar() : text.front();
    const bool printable = first == u'\t' || (first >= u' ' && first != QChar(0x7F));
    // Ctrl alone makes a shortcut; Ctrl with Alt is AltGr on many layouts, which types.
    const bool shortcut = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
    const bool typing = printable && !shortcut && !isReadOnly();
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !isReadOnly();
    if (typing && Refused(text, false, false)) {
        e->accept();
        return;
    }
    StepOverSoftBreak(e);
    const shown_text::Typed stored = shown_text::FromTyped(view_, Utf16(text), false);
    // Plain typing stays outside an edit block, where Qt merges typed characters into one step;
    // but a character that makes its piece long enough to be split again is a step of its own,
    // the split part of it (Qt joins no later edit to a typed character's step).
    const QTextCursor at = textCursor();
    const bool splits =
        static_cast<std::size_t>(at.block().length() - 1) + stored.text.size() > shown_text::kRegrowth * pieceBound_;
    EditScope scope(*this, !(typing && !at.hasSelection() && !splits));
    if (enter) {
        // Qt makes Shift+Enter a line separator and Ctrl+Enter a raw CR: every Enter is the same Enter.
        if (Fits(2)) // a break is at most CR LF
            PressEnter();
        else
            QApplication::beep();
        e->accept();
        return;
    }
    if (!typing) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (!Fits(shown_text::Bytes(view_, stored.text, {}).size())) {
        QApplication::beep();
        e->accept();
        return;
    }
    const QString storable = ToQString(stored.text);
    const bool qtTypes = storable.front().isPrint() || storable.front() == u'\t';
    if (!qtTypes) {
        // Qt types only a character it can print: not a placeholder's first half, nor a C1
        // control that stands for a Windows-1252 byte.
        QTextCursor cursor = textCursor();
        cursor.insertText(storable);
        setTextCursor(cursor);
        ensureCursorVisible();
        e->accept();
    } else if (storable != text) {
        QKeyEvent replaced(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), storable, e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&replaced);
        e->setAccepted(replaced.isAccepted());
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
}

void Memo::StepOverSoftBreak(const QKeyEvent* e) {
    QTextCursor cursor = textCursor();
    if (isReadOnly() || cursor.hasSelection())
        return;
    const bool backward = (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) ||
                          e->matches(QKeySequence::DeleteStartOfWord);
    const bool forward = e->matches(QKeySequence::Delete) || e->matches(QKeySequence::DeleteEndOfWord) ||
                         e->matches(QKeySequence::DeleteEndOfLine);
    const QTextBlock block = cursor.block();
    if (backward && cursor.atBlockStart() && block.previous().isValid() && BreakBefore(block) == LineBreak::Soft)
        cursor.setPosition(cursor.position() - 1);
    else if (forward && cursor.atBlockEnd() && block.next().isValid() && BreakAfter(block) == LineBreak::Soft)
        cursor.setPosition(cursor.position() + 1);
    else
        return;
    setTextCursor(cursor);
}

void Memo::inputMethodEvent(QInputMethodEvent* e) {
    SettleHandedOut();
    if (Refused(e->commitString(), false, false)) {
        // The composition ends, and nothing is committed.
        QInputMethodEvent refused(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&refused);
        e->accept();
        return;
    }
    const shown_text::Typed stored = shown_text::FromTyped(view_, Utf16(e->commitString()), false);
    EditScope scope(*this, true);
    if (!stored.text.empty() && !Fits(shown_text::Bytes(view_, stored.text, {}).size())) {
        QApplication::beep();
        e->accept();
        return;
    }
    const QString storable = ToQString(stored.text);
    if (storable != e->commitString()) {
        QInputMethodEvent replaced(e->preeditString(), e->attributes());
        replaced.setCommitString(storable, e->replacementStart(), e->replacementLength());
        QPlainTextEdit::inputMethodEvent(&replaced);
        e->setAccepted(replaced.isAccepted());
    } else {
        QPlainTextEdit::inputMethodEvent(e);
    }
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || isReadOnly())
        return;
    // A middle click pastes the selection it may itself have handed out.
    SettleHandedOut();
    if (!source->hasText())
        return;
    const QString text = source->text();
    if (Refused(text, true, true))
        return;
    const shown_text::Typed stored = shown_text::FromTyped(view_, Utf16(text), true);
    // A pasted break may become CR LF where it meets a lone one, at either end.
    if (!Fits(shown_text::Bytes(view_, stored.text, stored.breaks).size() + 2)) {
        boxes::ShowError(QStringLiteral("Text exceeds memo capacity"));
        return;
    }
    EditScope scope(*this, true);
    Insert(stored);
}

bool Memo::MoveWithin(QDropEvent* e) {
    const auto* dragged = dynamic_cast<const SelectionData*>(e->mimeData());
    if (dragged == nullptr || !dragged->From(*this) || e->dropAction() != Qt::MoveAction || isReadOnly())
        return false;
    e->setDropAction(Qt::MoveAction);
    e->accept();
    // Qt ends its own drag state as if the drag had left.
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);

    QTextCursor selected = dragged->Selected(document());
    QTextCursor at = cursorForPosition(e->position().toPoint());
    if (at.position() >= selected.selectionStart() && at.position() <= selected.selectionEnd())
        return true; // dropped onto itself
    // A moved break may become CR LF where it meets a lone one, at either end.
    if (!(mostBytes_ && *mostBytes_ + 2 <= capacity_) && Text().size() + 2 > capacity_) {
        boxes::ShowError(QStringLiteral("Text exceeds memo capacity"));
        return true;
    }
    SettleHandedOut();
    const shown_text::Typed moved = shown_text::FromTyped(view_, Utf16(dragged->text()), true);
    // Taken out and put in as two edits, each mended on its own: Qt would do both in one, and the
    // lines between the two places would then look edited.
    {
        EditScope scope(*this, true);
        selected.removeSelectedText();
    }
    {
        EditScope scope(*this, true, true);
        setTextCursor(at);
        Insert(moved);
    }
    if (mostBytes_)
        *mostBytes_ += 2;
    return true;
}

void Memo::dropEvent(QDropEvent* e) {
    if (MoveWithin(e))
        return;
    if (const QMimeData* data = e->mimeData();
        data && data->hasText() && !isReadOnly() && shown_text::FirstRefused(view_, Utf16(data->text()), true)) {
        // Refused before Qt takes it, so that a program moving the text keeps its own copy; the box
        // comes once the drop is over, so as not to hold up that program.
        e->ignore();
        QDragLeaveEvent leave;
        QPlainTextEdit::dragLeaveEvent(&leave);
        QTimer::singleShot(0, this, [this, text = data->text()] { Refused(text, true, true); });
        return;
    }
    SettleHandedOut();
    // Moving text by dragging inserts it and then removes it where it was.
    EditScope scope(*this, false);
    QPlainTextEdit::dropEvent(e);
}

void Memo::contextMenuEvent(QContextMenuEvent* e) {
    // Run the menu here, not as a popup, so that what its command changed is mended right after.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos()));
    SettleHandedOut(); // its commands may change the text
    // Qt names its Undo and Redo actions "edit-undo" and "edit-redo" (not documented; pinned by
    // the context menu test). They also reach the whole-text changes past the editor's own steps.
    QAction* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
    QAction* redo = menu->findChild<QAction*>(QStringLiteral("edit-redo"));
    const bool wholeUndo = WholeTextStepFor(true);
    const bool wholeRedo = WholeTextStepFor(false);
    bool undone = false;
    bool redone = false;
    for (const auto& [action, whole, ran] :
         {std::tuple{undo, wholeUndo, &undone}, std::tuple{redo, wholeRedo, &redone}}) {
        if (action == nullptr)
            continue;
        if (whole)
            action->setEnabled(true);
        connect(action, &QAction::triggered, menu.get(), [ran = ran] { *ran = true; });
    }
    EditScope scope(*this, false);
    menu->exec(e->globalPos());
    if (undone || redone) {
        scope.SkipMend();
        mostBytes_.reset();
        if (undone ? wholeUndo : wholeRedo)
            StepWholeText(undone);
    }
}

#include "memo.h"
#include "memo_parts.h"

#include "announce.h"
#include "boxes.h"
#include "fresh_memory.h"
#include "test_hooks.h"
#include "work_progress.h"

#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>

// The editor's whole-text changes: a new text, an undo or redo of one, and clearing. Invariant: a
// large one goes into a fresh document a part at a time between turns of the event loop, while the
// document it replaces waits aside, untouched, until the new one is complete (Cancel puts it back);
// while it runs the editor is busy and read-only. The bytes of a small text are known from its change
// until an edit (Follow in memo.cpp forgets them); a large text's are held by its document alone, and
// a change that needs them reads them first, a run of lines at a time.

using memo_parts::kLargeText;
using memo_parts::ToQString;
using memo_parts::Utf16;
using shown_text::LineBreak;

namespace {

// A slice of the work between two turns of the event loop: short enough that the window answers at
// once, long enough that the event loop's own work between slices costs little.
constexpr int kSliceMs = 20;
// How much of the text the view's choice reads at a time, and how much a part shows (a part of
// ordinary lines takes Qt a few milliseconds to take in).
constexpr std::size_t kChoiceStep = std::size_t{4} << 20;
// How much a source reads at a time (a file, from the page cache, in a few milliseconds).
constexpr std::size_t kReadStep = std::size_t{4} << 20;
// Reading the document back takes far less time than showing it: a reading takes this many times
// a part's size at a time, in UTF-16 units (256 Ki for parts of 64 KiB: small enough that the
// buffers of each step are reused rather than fresh memory).
constexpr std::size_t kReadParts = 4;

// The most common of breaks, CR LF where there are none: only the lines whose break differs from it get
// a format of their own.
LineBreak MostCommon(const std::vector<LineBreak>& breaks) {
    std::array<std::size_t, 4> counts{};
    for (LineBreak b : breaks)
        ++counts[static_cast<std::size_t>(b)];
    return static_cast<LineBreak>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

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
} // namespace

Memo::~Memo() {
    ReleaseHandedOut();
    if (work_ && work_->progress)
        delete work_->progress;
    for (QThread* thread : disposing_) {
        thread->wait();
        delete thread;
    }
}

std::string Memo::Text() const {
    test_hooks::NoteTextWork(test_hooks::TextWork::Read);
    return work_ && work_->old ? Incoming() : HeldBytes();
}

Memo::Reading::Reading(const Memo& memo, std::optional<LineBreak> lastBreak)
    : memo_(memo), cursor_(const_cast<QTextDocument*>(memo.document())), formats_(memo.document()),
      last_(memo.document()->lastBlock()), lastBreak_(lastBreak), end_(memo.document()->characterCount() - 1) {}

bool Memo::Reading::Step(std::size_t units) {
    const QTextDocument* doc = cursor_.document();
    const QTextBlock first = doc->findBlock(from_);
    const int ahead = units >= static_cast<std::size_t>(end_ - from_) ? end_ : from_ + static_cast<int>(units);
    const QTextBlock through = doc->findBlock(ahead);
    const QTextBlock next = through.next();
    // The breaks after each line read, the last one's included where a line follows.
    breaks_.clear();
    if (formats_.Any() || (lastBreak_ && *lastBreak_ != memo_.defaultBreak_)) {
        const auto before = [this](const QTextBlock& b) {
            return lastBreak_ && b == last_ ? *lastBreak_ : formats_.Before(b, memo_.defaultBreak_);
        };
        for (QTextBlock b = first; b != through;) {
            b = b.next();
            breaks_.push_back(before(b));
        }
        if (next.isValid())
            breaks_.push_back(before(next));
    } else {
        breaks_.assign(static_cast<std::size_t>(through.blockNumber() - first.blockNumber() + (next.isValid() ? 1 : 0)),
                       memo_.defaultBreak_);
    }
    const int to = next.isValid() ? next.position() : end_;
    // The raw text: toPlainText would turn U+00A0 into a space and lose its bytes.
    cursor_.setPosition(from_);
    cursor_.setPosition(to, QTextCursor::KeepAnchor);
    std::string bytes = shown_text::Bytes(memo_.view_, Utf16(cursor_.selectedText()), breaks_);
    if (from_ == 0 && !next.isValid()) {
        bytes_ = std::move(bytes); // all at once
    } else {
        if (from_ == 0) {
            // Room for the most bytes the text can hold (three for a UTF-16 unit), so that they never
            // move as they grow: moving tens of MiB at once would hold up the window. What is never
            // written takes no memory.
            bytes_.reserve(3 * static_cast<std::size_t>(end_));
            fresh_memory::FewerPageFaults(bytes_.data(), bytes_.capacity());
        }
        bytes_ += bytes;
    }
    from_ = to;
    return !next.isValid();
}

std::string Memo::Held() const {
    Reading reading(*this);
    reading.Step(std::numeric_limits<std::size_t>::max());
    return reading.Take();
}

std::string Memo::Incoming() const {
    const Work& w = *work_;
    if (!w.parts)
        return w.bytes;
    // The parts given out are in the document, but for the record of the last break; the rest are
    // still bytes.
    Reading reading(*this, w.previous);
    reading.Step(std::numeric_limits<std::size_t>::max());
    std::string bytes = reading.Take();
    bytes.append(w.bytes, w.parts->Given());
    return bytes;
}

std::optional<std::string> Memo::Replaced(const std::string& bytes) {
    std::string before = known_ ? std::move(*known_) : Held();
    known_.reset();
    if (before == bytes) {
        KeepKnown(std::move(before));
        return std::nullopt;
    }
    return before;
}

bool Memo::BytesAtHand() const {
    return known_ || static_cast<std::size_t>(document()->characterCount()) <= largeFrom_;
}

void Memo::KeepKnown(std::string bytes) {
    if (bytes.size() < largeFrom_)
        known_ = std::move(bytes);
    else
        known_.reset();
}

void Memo::WhenRead(const QString& doing, std::function<void()> then) {
    Begin(doing);
    work_->reading.emplace(*this);
    work_->then = std::move(then);
}

bool Memo::Take(std::string bytes, const QString& doing) {
    if (work_)
        Finish();
    if (!BytesAtHand()) {
        auto taken = std::make_shared<std::string>(std::move(bytes));
        WhenRead(doing, [this, taken, doing] { Replace(std::move(*taken), Step::Record, doing); });
        return true;
    }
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
        defaultBreak_ = MostCommon(breaks);

        if (wasLarge) {
            QTextDocument* old = document();
            Show(FreshDocument());
            Dispose(old);
        }
        setPlainText(shown);
        test_hooks::NoteTextWork(test_hooks::TextWork::Replaced);
        mostBytes_ = bytes.size();
        known_ = std::move(bytes);
        if (std::ranges::all_of(breaks, [this](LineBreak b) { return b == defaultBreak_; }))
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
        std::optional<std::string> replaced = Replaced(bytes);
        if (!replaced)
            return false;
        before = std::move(*replaced);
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
        Take(source->Take(), doing);
        return;
    }
    Begin(doing);
    work_->source = std::move(source);
    Continue(kSliceMs);
}

void Memo::Transform(std::function<std::string(std::string_view)> map, const QString& doing) {
    if (work_)
        Finish();
    if (!BytesAtHand()) {
        WhenRead(doing, [this, map = std::move(map), doing] { Transform(map, doing); });
        return;
    }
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
    w.doing = doing;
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
    if (bytes.size() < largeFrom_ || !BytesAtHand()) {
        const QString doing = work_->doing;
        Stop();
        Take(std::move(bytes), doing);
        return;
    }
    std::optional<std::string> before = Replaced(bytes);
    if (!before) {
        Stop();
        return;
    }
    work_->bytes = std::move(bytes);
    work_->before = std::move(*before);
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
        if (w.reading) {
            if (!w.reading->Step(partBytes_ * kReadParts)) {
                if (budgetMs >= 0 && ++parts == partsPerTurn_)
                    break;
                continue;
            }
            known_ = w.reading->Take();
            const std::function<void()> then = std::move(w.then);
            Stop();
            then();
            return;
        }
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
            // The most common break of the first lines.
            defaultBreak_ = MostCommon(w.breaks);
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
        // A new text's bytes in the document are not needed again (Cancel drops them, Text() reads
        // them back): their memory goes as they go in, so the text is not held twice over.
        if (w.step == Step::Record)
            w.givenBack = fresh_memory::GiveBack(w.bytes, w.givenBack, w.parts->Given());
        if (budgetMs >= 0 && ++parts == partsPerTurn_)
            break;
    } while (budgetMs < 0 || clock.elapsed() < budgetMs);
    if (const Work& w = *work_; w.progress && w.reading) {
        w.progress->SetProgress(static_cast<int>(w.reading->Done() >> 10), static_cast<int>(w.reading->Total() >> 10));
    } else if (w.progress) {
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
        KeepKnown(std::move(w->before));
        break;
    case Step::Undo:
        KeepKnown(history_.Redo(std::move(w->bytes)));
        break;
    case Step::Redo:
        KeepKnown(history_.Undo(std::move(w->bytes)));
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
    if (!BytesAtHand()) {
        WhenRead(QStringLiteral("Limpando…"), [this] { Clear(); });
        return;
    }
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

bool Memo::WholeTextStepFor(bool undo) const {
    if (isReadOnly())
        return false;
    return undo ? !document()->isUndoAvailable() && history_.CanUndo()
                : !document()->isRedoAvailable() && history_.CanRedo();
}

void Memo::StepWholeText(bool undo) {
    if (!BytesAtHand()) {
        WhenRead(undo ? QStringLiteral("Desfazendo…") : QStringLiteral("Refazendo…"),
                 [this, undo] { StepWholeText(undo); });
        return;
    }
    std::string current = known_ ? std::move(*known_) : Held();
    known_.reset();
    std::string bytes = undo ? history_.Undo(std::move(current)) : history_.Redo(std::move(current));
    announce::AfterWholeText(
        this, undo ? QStringLiteral("Texto inteiro desfeito") : QStringLiteral("Texto inteiro refeito"), [&] {
            Replace(std::move(bytes), undo ? Step::Undo : Step::Redo,
                    undo ? QStringLiteral("Desfazendo…") : QStringLiteral("Refazendo…"));
        });
}

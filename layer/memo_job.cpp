#include "memo.h"
#include "memo_parts.h"

#include "boxes.h"
#include "fresh_memory.h"
#include "test_hooks.h"
#include "work_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

// The job of a whole-text change (Memo::Job in memo_parts.h gives its phases). Invariant: while a
// job runs the editor is busy and read-only, no edit scope opens, and the job alone changes the
// document; the document it replaces waits aside, untouched, until the new one is whole, and is
// destroyed on this thread, as Qt's text control may still hold cursors on it.

using memo_parts::kLargeText;
using memo_parts::kReadStep;
using memo_parts::ToQString;
using shown_text::LineBreak;

namespace {

// A slice of the work between two turns of the event loop: short enough that the window answers at
// once, long enough that the event loop's own work between slices costs little.
constexpr int kSliceMs = 20;
// How much of the text the view's choice reads at a time, and how much a part shows (a part of
// ordinary lines takes Qt a few milliseconds to take in).
constexpr std::size_t kChoiceStep = std::size_t{4} << 20;
// Reading the document back takes far less time than showing it: a reading takes this many times
// a part's size at a time, in UTF-16 units (256 Ki for parts of 64 KiB: small enough that the
// buffers of each step are reused rather than fresh memory).
constexpr std::size_t kReadParts = 4;
// A replaced document is destroyed once the text in its place has been painted.
constexpr int kDisposeAfterMs = 100;

} // namespace

Memo::~Memo() {
    ReleaseHandedOut();
    if (job_ && job_->progress)
        delete job_->progress;
    for (QTextDocument* doc : disposing_)
        delete doc;
}

void Memo::Begin(const QString& doing) {
    job_ = std::make_unique<Job>(this);
    Job& j = *job_;
    j.doing = doing.isEmpty() ? QStringLiteral("Mostrando o texto…") : doing;
    j.wasReadOnly = isReadOnly();
    setReadOnly(true);
    // Over the window the command came from: the password dialog, which stays on top, or the main one.
    QWidget* over = QApplication::activeWindow();
    if (over == nullptr || !over->isAncestorOf(this) && over->parentWidget() != window())
        over = window();
    j.progress = new WorkProgress(over, j.doing);
    connect(j.progress, &WorkProgress::cancelled, this, &Memo::Cancel, Qt::QueuedConnection);
    connect(j.next, &QTimer::timeout, this, [this] { Continue(kSliceMs); });
    j.next->start(0);
    emit busyChanged(true);
}

bool Memo::Start() {
    lastChanged_ = true;
    // The first slice at once: the first lines show with the next paint.
    Continue(kSliceMs);
    return job_ != nullptr || lastChanged_;
}

void Memo::WhenDone(std::function<void()> then) {
    if (job_)
        job_->then.push_back(std::move(then));
    else
        then();
}

void Memo::WhenRead(const QString& doing, std::function<void(std::string)> then) {
    if (job_) {
        WhenDone([this, doing, then = std::move(then)] { WhenRead(doing, then); });
        return;
    }
    if (BytesAtHand()) {
        then(HeldBytes());
        return;
    }
    Begin(doing);
    job_->read = std::move(then);
    Start();
}

void Memo::End(bool completed) {
    const std::unique_ptr<Job> j = std::move(job_);
    setReadOnly(j->wasReadOnly);
    delete j->progress;
    emit busyChanged(false);
    if (completed)
        for (const std::function<void()>& then : j->then)
            then();
}

void Memo::Continue(int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    const QScopedValueRollback whole(replacing_, true);
    int steps = 0;
    // A step that reads, shifts or shows a part counts towards a turn's parts (SetParts).
    const auto turnIsOver = [&] { return budgetMs >= 0 && ++steps == partsPerTurn_; };
    do {
        Job& j = *job_;
        if (j.source) {
            bool in = false;
            try {
                in = j.source->Step(kReadStep);
            } catch (const std::exception& e) {
                // Nothing of it reached the document: the text stays as it was.
                const QString error = QString::fromUtf8(e.what());
                End(false);
                boxes::ShowError(error);
                return;
            }
            if (in) {
                j.bytes = j.source->Take();
                j.source.reset();
            }
            if (turnIsOver())
                break;
            continue;
        }
        // The text shown, where the change needs its bytes: for the comparison and the undo step of
        // a new text, for a shift, and for the history of an undo or redo.
        if (!j.old && !j.current && (j.step == Step::Record || !j.bytes)) {
            if (BytesAtHand()) {
                j.current = TakeHeld();
                continue;
            }
            if (!j.reading) {
                j.reading.emplace(document(), records_, view_);
                j.readsBack = true;
            }
            if (j.reading->Step(partBytes_ * kReadParts)) {
                j.current = j.reading->Take();
                j.reading.reset();
            }
            if (turnIsOver())
                break;
            continue;
        }
        if (j.map && !j.bytes) {
            if (j.mapped == 0)
                test_hooks::NoteTextWork(test_hooks::TextWork::Read);
            const std::string_view from = std::string_view(*j.current).substr(j.mapped, kReadStep);
            if (j.mapped == 0) {
                j.before.clear();
                j.before.reserve(j.current->size());
            }
            j.before += j.map(from);
            j.mapped += from.size();
            if (j.mapped == j.current->size())
                j.bytes = std::exchange(j.before, std::string());
            if (turnIsOver())
                break;
            continue;
        }
        if (!j.old) {
            Decide();
            if (!job_)
                return;
            continue;
        }
        if (!j.choice)
            j.choice.emplace(*j.bytes);
        if (!j.parts) {
            if (!j.choice->Step(kChoiceStep))
                continue;
            view_ = j.choice->Chosen();
            j.parts.emplace(view_, *j.bytes, pieceBound_);
        }
        if (j.parts->Done()) {
            Complete();
            return;
        }
        if (!FillPart())
            continue;
        if (turnIsOver())
            break;
    } while (budgetMs < 0 || clock.elapsed() < budgetMs);
    ShowProgress();
    emit jobStepped();
}

void Memo::Decide() {
    Job& j = *job_;
    if (j.read) {
        // Read for what takes the bytes; the text stays as it is.
        std::string bytes = std::move(*j.current);
        const std::function<void(std::string)> read = std::move(j.read);
        End(true);
        read(std::move(bytes));
        return;
    }
    if (!j.bytes) {
        // An undo or redo: the history gives the text, taking the one shown.
        std::string current = std::move(*j.current);
        j.current.reset();
        j.bytes = j.step == Step::Undo ? history_.Undo(std::move(current)) : history_.Redo(std::move(current));
    } else if (j.step == Step::Record) {
        if (*j.bytes == *j.current) {
            lastChanged_ = false;
            KeepKnown(std::move(*j.current));
            End(true);
            return;
        }
        j.before = std::move(*j.current);
        j.current.reset();
    }
    if (j.bytes->size() < largeFrom_) {
        if (j.step == Step::Record)
            history_.Changed(std::move(j.before));
        std::string bytes = std::move(*j.bytes);
        const AtOnce shown = ShownAtOnce(bytes);
        SetAtOnce(std::move(bytes), shown);
        End(true);
        return;
    }
    known_.reset();
    Swap();
}

void Memo::Swap() {
    Job& j = *job_;
    ReleaseHandedOut();
    test_hooks::NoteTextWork(test_hooks::TextWork::Replaced);
    j.old = document();
    j.oldView = view_;
    j.oldDefault = records_.Default();
    j.oldMost = mostBytes_;
    j.oldAnchor = textCursor().anchor();
    j.oldPosition = textCursor().position();
    j.oldScroll = verticalScrollBar()->value();
    QTextDocument* doc = FreshDocument();
    // Filling it is not an edit the user could undo.
    doc->setUndoRedoEnabled(false);
    j.plain = doc->firstBlock().blockFormat();
    Show(doc);
}

bool Memo::FillPart() {
    Job& j = *job_;
    j.parts->Next(partBytes_, j.text, j.breaks);
    if (j.text.empty())
        return false;
    if (!j.writer && !j.breaks.empty()) {
        // The most common break of the first lines.
        records_.SetDefault(LineRecords::MostCommon(j.breaks));
        j.writer.emplace(records_, j.plain);
    }
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QTextBlock block = cursor.block();
    cursor.insertText(ToQString(j.text));
    if (!j.atStart) {
        // The editor's cursor stood where the first part went in, and moved past it; the text
        // starts with the cursor at its start, as any whole-text change leaves it. Parts after it
        // go in beyond the cursor.
        setTextCursor(QTextCursor(doc));
        j.atStart = true;
    }
    if (j.writer)
        j.writer->Write(cursor, block, j.breaks);
    // A new text's bytes in the document are not needed again (Cancel drops them, Text() reads
    // them back): their memory goes as they go in, so the text is not held twice over.
    if (j.step == Step::Record)
        j.givenBack = fresh_memory::GiveBack(*j.bytes, j.givenBack, j.parts->Given());
    return true;
}

void Memo::ShowProgress() {
    Job& j = *job_;
    if (!j.progress)
        return;
    // Each phase weighs about what it takes: showing a byte costs most, reading one back half as
    // much, choosing the view an eighth, reading a file or shifting a sixteenth.
    const auto units = static_cast<std::size_t>((j.old ? j.old : document())->characterCount());
    const std::size_t coming = j.bytes ? j.bytes->size() : j.current ? j.current->size() : j.sourceSize;
    std::size_t total = coming + coming / 8;
    std::size_t done = j.parts ? coming / 8 + j.parts->Shown() : j.choice ? j.choice->Checked() / 8 : 0;
    if (j.sourceSize > 0) {
        total += j.sourceSize / 16;
        done += j.source ? j.source->Read() / 16 : j.sourceSize / 16;
    }
    if (j.readsBack) {
        total += units / 2;
        done += j.reading ? j.reading->Done() / 2 : units / 2;
    }
    if (j.map) {
        total += coming / 16;
        done += j.mapped / 16;
    }
    const int now = total > 0 ? static_cast<int>(std::min<std::size_t>(1000, done * 1000 / total)) : 0;
    j.shown = std::max(j.shown, now);
    j.progress->SetProgress(j.shown, 1000);
}

void Memo::Complete() {
    Job& j = *job_;
    QTextDocument* doc = document();
    if (!j.writer) {
        records_.SetDefault(LineBreak::CrLf);
    } else {
        QTextCursor cursor(doc);
        j.writer->Close(cursor);
    }
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    if (j.step == Step::Record)
        history_.Changed(std::move(j.before));
    mostBytes_ = j.bytes->size();
    Dispose(j.old);
    j.old = nullptr;
    End(true);
}

bool Memo::Settled() const {
    return !job_ && disposing_.empty();
}

void Memo::Finish() {
    while (job_)
        Continue(-1);
}

void Memo::Cancel() {
    if (!job_)
        return;
    Job& j = *job_;
    if (j.old == nullptr) {
        // Not yet decided: the text was never touched.
        if (j.current)
            KeepKnown(std::move(*j.current));
        End(false);
        return;
    }
    QTextDocument* partial = document();
    Show(j.old);
    QTextCursor cursor(j.old);
    cursor.setPosition(j.oldAnchor);
    cursor.setPosition(j.oldPosition, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(j.oldScroll);
    view_ = j.oldView;
    records_.SetDefault(j.oldDefault);
    mostBytes_ = j.oldMost;
    // The history steps back where an undo or redo was under way.
    switch (j.step) {
    case Step::Record:
        KeepKnown(std::move(j.before));
        break;
    case Step::Undo:
        KeepKnown(history_.Redo(std::move(*j.bytes)));
        break;
    case Step::Redo:
        KeepKnown(history_.Undo(std::move(*j.bytes)));
        break;
    }
    Dispose(partial);
    End(false);
}

void Memo::Dispose(QTextDocument* doc) {
    doc->disconnect(this);
    if (static_cast<std::size_t>(doc->characterCount()) <= kLargeText) {
        delete doc;
        return;
    }
    // Destroying a large document takes a while: once the text in its place has been painted.
    disposing_.push_back(doc);
    QTimer::singleShot(kDisposeAfterMs, this, [this] {
        if (disposing_.empty())
            return;
        QTextDocument* first = disposing_.front();
        disposing_.erase(disposing_.begin());
        delete first;
    });
}

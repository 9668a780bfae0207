#include "memo.h"
#include "memo_parts.h"

#include "announce.h"
#include "stand_in.h"

#include <QPlainTextDocumentLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

// The editor's whole-text changes as commands: a new text, a shift, clearing, an undo or redo of
// one. Invariant: a small text whose bytes are at hand changes at once; everything else is a job
// (whole_text_job.h), one for each command, which keeps the editor busy and read-only until it ends.
// The bytes of a small text are known from its change until an edit (Follow in memo.cpp forgets
// them); a large text's are held by its document alone, and read back when a change needs them.

using memo_parts::kLargeText;
using shown_text::LineBreak;

namespace {

// A replaced document is destroyed once the text in its place has been painted.
constexpr int kDisposeAfterMs = 100;

} // namespace

std::string Memo::Text() const {
    emit textRead();
    return job_ && job_->Swapped() ? job_->Incoming() : HeldBytes();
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

bool Memo::Take(std::string bytes, const QString& doing) {
    if (job_)
        Finish();
    if (bytes.size() < largeFrom_ && BytesAtHand())
        return Replace(std::move(bytes), Step::Record);
    Begin(doing);
    job_->SetBytes(std::move(bytes));
    return Start();
}

void Memo::TakeFrom(std::unique_ptr<Source> source, const QString& doing) {
    if (job_)
        Finish();
    // The first part as any other change: a short text is all in at once, with no busy time.
    if (source->Step(WholeTextJob::kReadStep)) {
        Take(source->Take(), doing);
        return;
    }
    Begin(doing);
    job_->SetSource(std::move(source));
    Start();
}

void Memo::Transform(std::function<std::string(std::string_view)> map, const QString& doing) {
    if (job_)
        Finish();
    if (BytesAtHand()) {
        emit textRead();
        // Mapped from the bytes held, which stay known for the comparison and the undo step.
        if (!known_)
            known_ = Held();
        std::string bytes = map(*known_);
        Take(std::move(bytes), doing);
        return;
    }
    Begin(doing);
    job_->SetMap(std::move(map));
    Start();
}

void Memo::Clear() {
    if (job_)
        Finish();
    if (!BytesAtHand()) {
        Begin(QStringLiteral("Limpando…"));
        job_->SetBytes(std::string());
        Start();
        return;
    }
    // Even an empty text is set afresh: its view and most common break go back to the start's.
    if (!document()->isEmpty())
        history_.Changed(TakeHeld());
    PutAtOnce(std::string());
}

void Memo::StepWholeText(bool undo) {
    const auto step = [this, undo] {
        const QString doing = undo ? QStringLiteral("Desfazendo…") : QStringLiteral("Refazendo…");
        if (BytesAtHand()) {
            std::string current = TakeHeld();
            std::string bytes = undo ? history_.Undo(std::move(current)) : history_.Redo(std::move(current));
            if (bytes.size() < largeFrom_) {
                Replace(std::move(bytes), undo ? Step::Undo : Step::Redo);
                return;
            }
            Begin(doing);
            job_->SetStep(undo ? Step::Undo : Step::Redo);
            job_->SetBytes(std::move(bytes));
            Start();
            return;
        }
        // The history takes the text shown once it is read.
        Begin(doing);
        job_->SetStep(undo ? Step::Undo : Step::Redo);
        Start();
    };
    announce::AfterWholeText(
        this, undo ? QStringLiteral("Texto inteiro desfeito") : QStringLiteral("Texto inteiro refeito"), step);
}

bool Memo::WholeTextStepFor(bool undo) const {
    if (isReadOnly())
        return false;
    return undo ? !document()->isUndoAvailable() && history_.CanUndo()
                : !document()->isRedoAvailable() && history_.CanRedo();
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

Memo::AtOnce Memo::ShownAtOnce(const std::string& bytes) const {
    AtOnce at{shown_text::ChooseView(bytes), {}, {}};
    // Shown straight into the string the document takes, with no copy between.
    at.shown =
        QString(static_cast<qsizetype>(shown_text::ShownRoom(at.view, bytes.size(), pieceBound_)), Qt::Uninitialized);
    at.shown.resize(static_cast<qsizetype>(
        shown_text::ShowInto(at.view, bytes, pieceBound_, reinterpret_cast<char16_t*>(at.shown.data()), at.breaks)));
    return at;
}

bool Memo::Replace(std::string bytes, Step step) {
    const AtOnce at = ShownAtOnce(bytes);
    const shown_text::View view = at.view;
    const QString& shown = at.shown;
    const std::vector<LineBreak>& breaks = at.breaks;
    if (step == Step::Record) {
        // Equal bytes change nothing, also when they would be shown in the other view today. Every
        // four UTF-16 units held (a placeholder and a soft break after it) stand for one byte at
        // least, so only a text of a near size can be equal.
        const auto units = static_cast<std::size_t>(document()->characterCount() - 1);
        const bool maybeEqual = bytes.size() >= units / 4 && (!mostBytes_ || bytes.size() <= *mostBytes_);
        if (known_          ? *known_ == bytes && (view != view_ || records_.Holds(document(), shown, breaks))
            : view == view_ ? records_.Holds(document(), shown, breaks)
                            : maybeEqual && bytes == Held())
            return false;
        history_.Changed(TakeHeld());
    }
    SetAtOnce(std::move(bytes), at);
    return true;
}

void Memo::SetAtOnce(std::string bytes, const AtOnce& at) {
    const std::vector<LineBreak>& breaks = at.breaks;
    ReleaseHandedOut();
    known_.reset();
    // Qt's own undo steps go with the text they were made on.
    const QScopedValueRollback whole(replacing_, true);
    view_ = at.view;
    records_.SetDefault(LineRecords::MostCommon(breaks));
    if (static_cast<std::size_t>(document()->characterCount()) > kLargeText) {
        // A large text replaced goes aside at once, and is destroyed once the new one shows.
        QTextDocument* old = document();
        Show(FreshDocument());
        Dispose(old);
    }
    setPlainText(at.shown);
    emit textReplaced();
    mostBytes_ = bytes.size();
    known_ = std::move(bytes);
    records_.RecordAll(document(), breaks);
}

std::string Memo::Held() const {
    return LineRecords::Reading::All(document(), records_, view_);
}

std::string Memo::TakeHeld() {
    std::string bytes = known_ ? std::move(*known_) : Held();
    known_.reset();
    return bytes;
}

void Memo::PutAtOnce(std::string bytes) {
    const AtOnce shown = ShownAtOnce(bytes);
    SetAtOnce(std::move(bytes), shown);
}

WholeTextJob::Aside Memo::SetAside() {
    known_.reset();
    ReleaseHandedOut();
    emit textReplaced();
    const WholeTextJob::Aside aside{document(),
                                    view_,
                                    records_.Default(),
                                    mostBytes_,
                                    textCursor().anchor(),
                                    textCursor().position(),
                                    verticalScrollBar()->value()};
    QTextDocument* doc = FreshDocument();
    // Filling it is not an edit the user could undo.
    doc->setUndoRedoEnabled(false);
    coveredSize_ = viewport()->size();
    standIn_ = new StandIn(this);
    {
        const QScopedValueRollback whole(replacing_, true);
        standIn_->setDocument(doc);
    }
    standIn_->setVisible(true);
    return aside;
}

void Memo::DropStandIn() {
    // Not from within an event of its own: it takes no input.
    delete std::exchange(standIn_, nullptr);
}

QTextDocument* Memo::PutBack(const WholeTextJob::Aside& aside) {
    QTextDocument* partial = standIn_->document();
    DropStandIn();
    // The editor's own document never left it. Keys moved its cursor and scrolled it meanwhile,
    // unseen; and where it was resized, it is laid out for its size now, from the same first line.
    QTextCursor cursor(aside.doc);
    cursor.setPosition(aside.anchor);
    cursor.setPosition(aside.position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(aside.scroll);
    if (viewport()->size() != coveredSize_) {
        QResizeEvent resized(viewport()->size(), coveredSize_);
        QPlainTextEdit::resizeEvent(&resized);
    }
    view_ = aside.view;
    records_.SetDefault(aside.common);
    mostBytes_ = aside.most;
    return partial;
}

QTextDocument* Memo::Adopt() {
    QTextDocument* filled = standIn_->document();
    QTextDocument* replaced = document();
    const int scroll = standIn_->verticalScrollBar()->value();
    ReleaseHandedOut();
    // Handed over as laid out where the stand-in wrapped it for this editor's width; otherwise
    // the stand-in goes first, and Qt lays the text out for this editor.
    if (!StandIn::LaidOutFor(filled, viewport()->width()))
        DropStandIn();
    Show(filled);
    DropStandIn();
    verticalScrollBar()->setValue(scroll);
    return replaced;
}

void Memo::resizeEvent(QResizeEvent* e) {
    if (standIn_ == nullptr) {
        QPlainTextEdit::resizeEvent(e);
        return;
    }
    // The document behind the stand-in is laid out again only if it shows again (PutBack).
    standIn_->setGeometry(rect());
}

Memo::~Memo() {
    ReleaseHandedOut();
    job_.reset();
    DropStandIn();
    for (QTextDocument* doc : disposing_)
        delete doc;
}

void Memo::Begin(const QString& doing) {
    job_ = std::make_unique<WholeTextJob>(static_cast<WholeTextJob::Editor&>(*this), doing,
                                          WholeTextJob::Parts{largeFrom_, partBytes_, partsPerTurn_, pieceBound_});
    emit busyChanged(true);
}

bool Memo::Start() {
    lastChanged_ = true;
    // The first slice at once: the first lines show with the next paint.
    RunJob(WholeTextJob::kSliceMs);
    return job_ != nullptr || lastChanged_;
}

void Memo::RunJob(int budgetMs) {
    const QScopedValueRollback whole(replacing_, true);
    job_->Run(budgetMs);
}

void Memo::WhenDone(std::function<void()> then) {
    if (job_)
        job_->WhenDone(std::move(then));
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
    job_->SetRead(std::move(then));
    Start();
}

void Memo::JobEnded(WholeTextJob::End how) {
    const std::unique_ptr<WholeTextJob> j = std::move(job_);
    if (how == WholeTextJob::End::Unchanged)
        lastChanged_ = false;
    setReadOnly(j->WasReadOnly());
    j->CloseProgress();
    emit busyChanged(false);
    if (how != WholeTextJob::End::Cancelled)
        for (const std::function<void()>& then : j->TakeThen())
            then();
}

bool Memo::Settled() const {
    return !job_ && disposing_.empty();
}

void Memo::Finish() {
    while (job_)
        RunJob(-1);
}

void Memo::Cancel() {
    if (job_)
        job_->Cancel();
}

void Memo::Dispose(QTextDocument* doc) {
    // On this thread, as Qt's text control may still hold cursors on it.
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

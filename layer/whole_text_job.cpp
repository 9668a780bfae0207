#include "whole_text_job.h"

#include "boxes.h"
#include "fresh_memory.h"
#include "work_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

using line_records::ToQString;
using shown_text::LineBreak;

namespace {

// How much of the text the view's choice reads at a time.
constexpr std::size_t kChoiceStep = std::size_t{4} << 20;
// Reading the document back takes far less time than showing it: a reading takes this many times
// a part's size at a time, in UTF-16 units (256 Ki for parts of 64 KiB: small enough that the
// buffers of each step are reused rather than fresh memory).
constexpr std::size_t kReadParts = 4;

} // namespace

WholeTextJob::WholeTextJob(Editor& editor, const QString& doing, Parts parts)
    : editor_(editor), parts_(parts), doing_(doing.isEmpty() ? QStringLiteral("Mostrando o texto…") : doing),
      next_(new QTimer(&editor.Widget())) {
    QPlainTextEdit& widget = editor_.Widget();
    wasReadOnly_ = widget.isReadOnly();
    widget.setReadOnly(true);
    // Over the window the command came from: the password dialog, which stays on top, or the main one.
    QWidget* over = QApplication::activeWindow();
    if (over == nullptr || (!over->isAncestorOf(&widget) && over->parentWidget() != widget.window()))
        over = widget.window();
    progress_ = new WorkProgress(over, doing_);
    QObject::connect(
        progress_, &WorkProgress::cancelled, &widget, [&editor] { editor.CancelJob(); }, Qt::QueuedConnection);
    QObject::connect(next_, &QTimer::timeout, &widget, [&editor] { editor.RunJob(kSliceMs); });
    next_->start(0);
}

// The job may end inside the timer's own signal: the timer goes once that has returned.
WholeTextJob::~WholeTextJob() {
    next_->stop();
    next_->deleteLater();
    delete progress_;
}

void WholeTextJob::SetSource(std::unique_ptr<TextSource> source) {
    sourceSize_ = source->Size();
    source_ = std::move(source);
}

void WholeTextJob::CloseProgress() {
    delete progress_;
}

std::string WholeTextJob::Incoming() const {
    if (!shownParts_)
        return std::string(incoming_->Rest());
    // The parts given out are in the document, but for the record of the last break; the rest are
    // still bytes.
    std::string bytes = LineRecords::Reading::All(editor_.Filling().document(), records_, view_,
                                                  writer_ ? writer_->Previous() : LineBreak::CrLf);
    bytes.append(incoming_->Rest());
    return bytes;
}

void WholeTextJob::Run(int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    // A step that reads, shifts or shows a part counts towards a turn's parts.
    const auto turnIsOver = [&] { return budgetMs >= 0 && ++steps == parts_.partsPerTurn; };
    do {
        if (source_) {
            bool in = false;
            try {
                in = source_->Step(kReadStep);
            } catch (const std::exception& e) {
                // Nothing of it reached the document: the text stays as it was.
                const QString error = QString::fromUtf8(e.what());
                editor_.JobEnded(End::Cancelled);
                boxes::ShowError(error);
                return;
            }
            if (in) {
                bytes_ = source_->Take();
                source_.reset();
            }
            if (turnIsOver())
                break;
            continue;
        }
        // The text shown, where the change needs its bytes: for the comparison and the undo step of
        // a new text, for a shift, and for the history of an undo or redo.
        if (!Swapped() && !current_ && (step_ == WholeTextStep::Record || !bytes_)) {
            if (editor_.BytesAtHand()) {
                current_ = editor_.TakeHeld();
                continue;
            }
            if (!reading_) {
                reading_.emplace(editor_.Widget().document(), editor_.Records(), editor_.ShownView());
                readsBack_ = true;
            }
            if (reading_->Step(parts_.partBytes * kReadParts)) {
                current_ = reading_->Take();
                reading_.reset();
            }
            if (turnIsOver())
                break;
            continue;
        }
        if (!Swapped() && map_ && !bytes_) {
            if (mapped_ == 0)
                editor_.TextRead();
            const std::string_view from = std::string_view(*current_).substr(mapped_, kReadStep);
            if (mapped_ == 0)
                shifted_.reserve(current_->size());
            shifted_ += map_(from);
            mapped_ += from.size();
            if (mapped_ == current_->size())
                bytes_ = std::exchange(shifted_, std::string());
            if (turnIsOver())
                break;
            continue;
        }
        if (!Swapped()) {
            if (Decide())
                return; // ended: the job is gone
            continue;
        }
        if (!choice_)
            choice_.emplace(incoming_->Rest());
        if (!shownParts_) {
            if (!choice_->Step(kChoiceStep))
                continue;
            view_ = choice_->Chosen();
            shownParts_.emplace(choice_->Chosen(), incoming_->Rest(), parts_.pieceBound);
        }
        if (shownParts_->Done()) {
            Complete();
            return;
        }
        if (!FillPart())
            continue;
        if (turnIsOver())
            break;
    } while (budgetMs < 0 || clock.elapsed() < budgetMs);
    ShowProgress();
    editor_.JobStepped();
}

bool WholeTextJob::Decide() {
    if (read_) {
        // Read for what takes the bytes; the text stays as it is.
        std::string bytes = std::move(*current_);
        const std::function<void(std::string)> read = std::move(read_);
        editor_.JobEnded(End::Done);
        read(std::move(bytes));
        return true;
    }
    if (!bytes_) {
        // An undo or redo: the history gives the text, taking the one shown.
        std::string current = std::move(*current_);
        current_.reset();
        bytes_ = step_ == WholeTextStep::Undo ? editor_.History().Undo(std::move(current))
                                              : editor_.History().Redo(std::move(current));
    } else if (step_ == WholeTextStep::Record) {
        if (*bytes_ == *current_) {
            editor_.KeepKnown(std::move(*current_));
            editor_.JobEnded(End::Unchanged);
            return true;
        }
        before_ = std::move(*current_);
        current_.reset();
    }
    if (bytes_->size() < parts_.largeFrom) {
        if (step_ == WholeTextStep::Record)
            editor_.History().Changed(std::move(before_));
        editor_.PutAtOnce(std::move(*bytes_));
        editor_.JobEnded(End::Done);
        return true;
    }
    Swap();
    return false;
}

void WholeTextJob::Swap() {
    using fresh_memory::FrontToBack;
    incoming_.emplace(std::move(*bytes_),
                      step_ == WholeTextStep::Record ? FrontToBack::Memory::Spent : FrontToBack::Memory::Kept);
    bytes_.reset();
    aside_ = editor_.SetAside();
    plain_ = editor_.Filling().document()->firstBlock().blockFormat();
}

bool WholeTextJob::FillPart() {
    shownParts_->Next(parts_.partBytes, text_, breaks_);
    // The bytes of what it gives out are not read again.
    incoming_->HandedOut(shownParts_->Given());
    if (text_.empty())
        return false;
    if (!writer_ && !breaks_.empty()) {
        // The most common break of the first lines.
        records_.SetDefault(LineRecords::MostCommon(breaks_));
        writer_.emplace(records_, plain_);
    }
    QPlainTextEdit& widget = editor_.Filling();
    QTextDocument* doc = widget.document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const QTextBlock block = cursor.block();
    cursor.insertText(ToQString(text_));
    if (!atStart_) {
        // The editor's cursor stood where the first part went in, and moved past it; the text
        // starts with the cursor at its start, as any whole-text change leaves it. Parts after it
        // go in beyond the cursor.
        widget.setTextCursor(QTextCursor(doc));
        atStart_ = true;
    }
    if (writer_)
        writer_->Write(cursor, block, breaks_);
    return true;
}

void WholeTextJob::ShowProgress() {
    if (!progress_)
        return;
    // Each phase weighs about what it takes: showing a byte costs most, reading one back half as
    // much, choosing the view an eighth, reading a file or shifting a sixteenth.
    const auto units =
        static_cast<std::size_t>((aside_.doc ? aside_.doc : editor_.Widget().document())->characterCount());
    const std::size_t coming = incoming_  ? incoming_->Size()
                               : bytes_   ? bytes_->size()
                               : current_ ? current_->size()
                                          : sourceSize_;
    std::size_t total = coming + coming / 8;
    std::size_t done = shownParts_ ? coming / 8 + shownParts_->Shown() : choice_ ? choice_->Checked() / 8 : 0;
    if (sourceSize_ > 0) {
        total += sourceSize_ / 16;
        done += source_ ? source_->Read() / 16 : sourceSize_ / 16;
    }
    if (readsBack_) {
        total += units / 2;
        done += reading_ ? reading_->Done() / 2 : units / 2;
    }
    if (map_) {
        total += coming / 16;
        done += mapped_ / 16;
    }
    const int now = total > 0 ? static_cast<int>(std::min<std::size_t>(1000, done * 1000 / total)) : 0;
    shown_ = std::max(shown_, now);
    progress_->SetProgress(shown_, 1000);
}

void WholeTextJob::Complete() {
    QTextDocument* doc = editor_.Filling().document();
    if (!writer_) {
        records_.SetDefault(LineBreak::CrLf);
    } else {
        QTextCursor cursor(doc);
        writer_->Close(cursor);
    }
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    if (step_ == WholeTextStep::Record)
        editor_.History().Changed(std::move(before_));
    editor_.SetShownView(view_);
    editor_.Records().SetDefault(records_.Default());
    QTextDocument* replaced = editor_.Adopt();
    editor_.Whole(incoming_->Size());
    editor_.Dispose(replaced);
    aside_.doc = nullptr;
    editor_.JobEnded(End::Done);
}

void WholeTextJob::Cancel() {
    if (!Swapped()) {
        // Not yet decided: the text was never touched.
        if (current_)
            editor_.KeepKnown(std::move(*current_));
        editor_.JobEnded(End::Cancelled);
        return;
    }
    QTextDocument* partial = editor_.PutBack(aside_);
    // The history steps back where an undo or redo was under way.
    switch (step_) {
    case WholeTextStep::Record:
        editor_.KeepKnown(std::move(before_));
        break;
    case WholeTextStep::Undo:
        editor_.KeepKnown(editor_.History().Redo(incoming_->Take()));
        break;
    case WholeTextStep::Redo:
        editor_.KeepKnown(editor_.History().Undo(incoming_->Take()));
        break;
    }
    editor_.Dispose(partial);
    editor_.JobEnded(End::Cancelled);
}

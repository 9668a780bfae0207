#include "memo.h"
#include "memo_parts.h"

#include "fresh_memory.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

// The editor's document back to bytes. Invariant: this is the only way the document becomes bytes;
// each line's text goes through the view it is shown in, and each break is the one its records give
// (the text's most common one where they give none), so the bytes read are the bytes taken.

using memo_parts::Utf16;
using shown_text::LineBreak;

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
    const Job& j = *job_;
    if (!j.parts)
        return *j.bytes;
    // The parts given out are in the document, but for the record of the last break; the rest are
    // still bytes.
    Reading reading(*this, j.previous);
    reading.Step(std::numeric_limits<std::size_t>::max());
    std::string bytes = reading.Take();
    bytes.append(*j.bytes, j.parts->Given());
    return bytes;
}

std::string Memo::TakeHeld() {
    std::string bytes = known_ ? std::move(*known_) : Held();
    known_.reset();
    return bytes;
}

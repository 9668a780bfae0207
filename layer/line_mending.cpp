#include "line_mending.h"

#include "boxes.h"

#include <algorithm>
#include <utility>
#include <vector>

using line_records::Utf16;
using shown_text::LineBreak;

bool LineMending::Mend(QTextDocument* doc, int from, int to, std::size_t pieceBound) {
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(from, to));
    if (!first.isValid() || !last.isValid())
        return false;
    active_ = true;

    // The touched lines, and the breaks around and between them: breaks[i] comes before
    // lines[i], breaks[i + 1] after it. The line before the edit is untouched, and its record of
    // the break that ends it is right; lines the edit inserted carry the break before them; the
    // line after the edit is untouched too.
    std::vector<QTextBlock> lines;
    std::vector<LineBreak> breaks;
    breaks.push_back(first.previous().isValid() ? records_.After(first.previous()) : records_.Before(first));
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        lines.push_back(b);
        breaks.push_back(b.next().isValid() ? records_.Before(b.next()) : records_.After(b));
        if (b == last)
            break;
    }

    struct Record {
        QTextBlock block;
        LineBreak before, after;
    };
    std::vector<Record> records;
    const auto want = [&](const QTextBlock& b, LineBreak before, LineBreak after) {
        if (b.isValid() && (before != records_.Before(b) || after != records_.After(b)))
            records.push_back({b, before, after});
    };
    if (first.previous().isValid())
        want(first.previous(), records_.Before(first.previous()), breaks.front());
    for (std::size_t i = 0; i < lines.size(); ++i)
        want(lines[i], breaks[i], breaks[i + 1]);
    if (last.next().isValid())
        want(last.next(), breaks.back(), records_.After(last.next()));

    QTextCursor cursor(doc);
    bool changed = false;
    const auto change = [&] {
        // Part of the edit just made, so that undo and redo take it along.
        if (!changed)
            cursor.joinPreviousEditBlock();
        changed = true;
    };
    for (const Record& r : records) {
        change();
        cursor.setPosition(r.block.position());
        cursor.setBlockFormat(records_.WithBreaks(r.block.blockFormat(), r.before, r.after));
    }

    // Empty lines the edit made, lowest first, one at a time: each may remove a line the next
    // would see. Their breaks now stand side by side.
    const auto inserted = [&from, &to](int at) { return at >= from && at < to; };
    const auto removeBreak = [&](int at) {
        RemoveBreak(cursor, at);
        if (at < from)
            --from;
        if (at < to)
            --to;
    };
    for (bool again = true; again;) {
        again = false;
        for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
            const bool hasBefore = b.previous().isValid();
            const bool hasAfter = b.next().isValid();
            if (b.length() != 1 || (!hasBefore && !hasAfter))
                continue;
            const int at = b.position(); // the empty line's own break; the one before ends at at - 1
            const shown_text::Seam seam = shown_text::SeamBetween(
                hasBefore ? std::optional(records_.Before(b)) : std::nullopt, hasBefore && inserted(at - 1),
                hasAfter ? std::optional(records_.After(b)) : std::nullopt, inserted(at));
            if (seam == shown_text::Seam::Keep)
                continue;
            change();
            again = true;
            switch (seam) {
            case shown_text::Seam::Keep:
                break;
            case shown_text::Seam::LaterIsCrLf:
                records_.SetBreakAfter(cursor, b, LineBreak::CrLf);
                break;
            case shown_text::Seam::EarlierIsCrLf:
                records_.SetBreakAfter(cursor, b.previous(), LineBreak::CrLf);
                break;
            case shown_text::Seam::Join:
                // The bytes hold one CR LF where two breaks were shown.
                records_.SetBreakAfter(cursor, b.previous(), LineBreak::CrLf);
                removeBreak(at);
                break;
            case shown_text::Seam::DropEarlier:
                removeBreak(at - 1);
                break;
            case shown_text::Seam::DropLater:
                removeBreak(at);
                break;
            }
            break;
        }
    }

    // A touched line that grew past the regrowth limit, by typing or pasting.
    const auto limit = static_cast<int>(shown_text::kRegrowth * pieceBound);
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        if (b.length() - 1 <= limit)
            continue;
        change();
        const int added = SplitPiece(cursor, b, pieceBound);
        to += added;
        for (int k = 0; k < added; ++k) // on to the last piece
            b = b.next();
    }

    if (changed)
        cursor.endEditBlock();
    active_ = false;
    return changed;
}

void LineMending::RemoveBreak(QTextCursor& cursor, int at) const {
    const QTextBlock earlier = cursor.document()->findBlock(at);
    const LineBreak before = records_.Before(earlier);
    const LineBreak after = records_.After(earlier.next());
    cursor.setPosition(at);
    cursor.deleteChar();
    cursor.setBlockFormat(records_.WithBreaks(cursor.blockFormat(), before, after));
}

int LineMending::SplitPiece(QTextCursor& cursor, const QTextBlock& block, std::size_t pieceBound) const {
    const QString text = block.text();
    std::vector<std::size_t> ends;
    for (std::size_t start = 0; static_cast<std::size_t>(text.size()) - start > pieceBound;) {
        start = shown_text::PieceEnd(Utf16(text), start, pieceBound);
        ends.push_back(start);
    }
    const int at = block.position();
    const LineBreak before = records_.Before(block);
    const LineBreak after = records_.After(block);
    const QTextBlockFormat format = block.blockFormat();
    // Last first, so that the positions before each split hold.
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        cursor.setPosition(at + static_cast<int>(*it));
        cursor.insertBlock(records_.WithBreaks(format, LineBreak::Soft, it == ends.rbegin() ? after : LineBreak::Soft));
    }
    cursor.setPosition(at);
    cursor.setBlockFormat(records_.WithBreaks(format, before, LineBreak::Soft));
    return static_cast<int>(ends.size());
}

void LineMending::InsertLineBreak(QTextCursor& cursor, LineBreak kind) const {
    // The new block is the second half of the line: the break between the halves comes before it,
    // and the line's own break after it.
    cursor.insertBlock(records_.WithBreaks(cursor.blockFormat(), kind, records_.After(cursor.block())));
}

LineBreak LineMending::EnterBreak(const QTextBlock& first, const QTextBlock& last) const {
    std::optional<LineBreak> ending;
    std::optional<LineBreak> above;
    for (QTextBlock b = last.next(); b.isValid() && !ending; b = b.next())
        if (records_.Before(b) != LineBreak::Soft)
            ending = records_.Before(b);
    for (QTextBlock b = first; b.previous().isValid() && !above; b = b.previous())
        if (records_.Before(b) != LineBreak::Soft)
            above = records_.Before(b);
    return shown_text::EnterBreak(ending, above);
}

std::optional<int> LineMending::OverSoftBreak(const QTextCursor& cursor, bool backward) const {
    const QTextBlock block = cursor.block();
    if (backward && cursor.atBlockStart() && block.previous().isValid() && records_.Before(block) == LineBreak::Soft)
        return cursor.position() - 1;
    if (!backward && cursor.atBlockEnd() && block.next().isValid() && records_.After(block) == LineBreak::Soft)
        return cursor.position() + 1;
    return std::nullopt;
}

MendingScope::MendingScope(Slot& slot, bool opens, QPlainTextEdit& editor, LineMending& mending, std::size_t pieceBound,
                           bool grouped, bool joinPrevious)
    : slot_(slot), editor_(editor), mending_(mending), pieceBound_(pieceBound), outer_(slot.open == nullptr && opens) {
    if (!outer_)
        return;
    slot_.open = this;
    if (grouped) {
        // A key that may remove a break runs as one edit block, so that the mending joins it
        // and one undo takes both back.
        group_ = QTextCursor(editor_.document());
        if (joinPrevious)
            group_.joinPreviousEditBlock();
        else
            group_.beginEditBlock();
    }
}

MendingScope::~MendingScope() {
    if (!outer_)
        return;
    if (!group_.isNull())
        group_.endEditBlock();
    slot_.open = nullptr;
    // Last first: mending one place may join two lines, which moves what follows it.
    std::sort(changed_.begin(), changed_.end(), [](Range a, Range b) { return a.from > b.from; });
    bool mended = false;
    if (mend_)
        for (const Range r : changed_)
            mended = mending_.Mend(editor_.document(), r.from, r.to, pieceBound_) || mended;
    // Qt would merge the next typed character into this step only when nothing needed
    // mending; clearing the modified mark makes it a step of its own either way.
    if ((!group_.isNull() && !changed_.empty()) || mended)
        editor_.document()->setModified(false);
    // The edit is over: a box may run its event loop now.
    if (std::optional<QString> error = std::exchange(slot_.error, std::nullopt))
        boxes::ShowError(*error);
}

void MendingScope::Changed(int position, int removed, int added) {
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

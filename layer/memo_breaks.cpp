#include "memo_parts.h"

#include <QTextBlock>

#include <algorithm>
#include <utility>

// The break records of the editor's lines. Invariant: every line but the last carries, in its block
// format, the kind of the break after it, and every line but the first the kind of the break before
// it, both equal; a kind equal to the text's most common one (defaultBreak_) is left out of the
// format. After each edit Mend makes this hold again on the lines the edit touched, applies the
// seam rules where two breaks meet, and splits a piece grown past the regrowth limit.

using memo_parts::kBreakAfter;
using memo_parts::kBreakBefore;
using memo_parts::ToBreak;
using memo_parts::Utf16;
using shown_text::LineBreak;

LineBreak Memo::BreakBefore(const QTextBlock& block) const {
    return ToBreak(block.blockFormat().property(kBreakBefore), defaultBreak_);
}

LineBreak Memo::BreakAfter(const QTextBlock& block) const {
    return ToBreak(block.blockFormat().property(kBreakAfter), defaultBreak_);
}

QTextBlockFormat Memo::WithBreaks(QTextBlockFormat format, LineBreak before, LineBreak after) const {
    for (const auto& [property, kind] : {std::pair{kBreakBefore, before}, std::pair{kBreakAfter, after}}) {
        if (kind == defaultBreak_)
            format.clearProperty(property);
        else
            format.setProperty(property, static_cast<int>(kind));
    }
    return format;
}

bool Memo::Mend(int from, int to) {
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(from, to));
    if (!first.isValid() || !last.isValid())
        return false;
    mending_ = true;

    // The touched lines, and the breaks around and between them: breaks[i] comes before
    // lines[i], breaks[i + 1] after it. The line before the edit is untouched, and its record of
    // the break that ends it is right; lines the edit inserted carry the break before them; the
    // line after the edit is untouched too.
    std::vector<QTextBlock> lines;
    std::vector<LineBreak> breaks;
    breaks.push_back(first.previous().isValid() ? BreakAfter(first.previous()) : BreakBefore(first));
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        lines.push_back(b);
        breaks.push_back(b.next().isValid() ? BreakBefore(b.next()) : BreakAfter(b));
        if (b == last)
            break;
    }

    struct Record {
        QTextBlock block;
        LineBreak before, after;
    };
    std::vector<Record> records;
    const auto want = [&](const QTextBlock& b, LineBreak before, LineBreak after) {
        if (b.isValid() && (before != BreakBefore(b) || after != BreakAfter(b)))
            records.push_back({b, before, after});
    };
    if (first.previous().isValid())
        want(first.previous(), BreakBefore(first.previous()), breaks.front());
    for (std::size_t i = 0; i < lines.size(); ++i)
        want(lines[i], breaks[i], breaks[i + 1]);
    if (last.next().isValid())
        want(last.next(), breaks.back(), BreakAfter(last.next()));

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
        cursor.setBlockFormat(WithBreaks(r.block.blockFormat(), r.before, r.after));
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
                hasBefore ? std::optional(BreakBefore(b)) : std::nullopt, hasBefore && inserted(at - 1),
                hasAfter ? std::optional(BreakAfter(b)) : std::nullopt, inserted(at));
            if (seam == shown_text::Seam::Keep)
                continue;
            change();
            again = true;
            switch (seam) {
            case shown_text::Seam::Keep:
                break;
            case shown_text::Seam::LaterIsCrLf:
                SetBreakAfter(cursor, b, LineBreak::CrLf);
                break;
            case shown_text::Seam::EarlierIsCrLf:
                SetBreakAfter(cursor, b.previous(), LineBreak::CrLf);
                break;
            case shown_text::Seam::Join:
                // The bytes hold one CR LF where two breaks were shown.
                SetBreakAfter(cursor, b.previous(), LineBreak::CrLf);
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
    const auto limit = static_cast<int>(shown_text::kRegrowth * pieceBound_);
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        if (b.length() - 1 <= limit)
            continue;
        change();
        const int added = SplitPiece(cursor, b);
        to += added;
        for (int k = 0; k < added; ++k) // on to the last piece
            b = b.next();
    }

    if (changed)
        cursor.endEditBlock();
    mending_ = false;
    return changed;
}

void Memo::SetBreakAfter(QTextCursor& cursor, const QTextBlock& block, LineBreak kind) const {
    const QTextBlock next = block.next();
    cursor.setPosition(block.position());
    cursor.setBlockFormat(WithBreaks(block.blockFormat(), BreakBefore(block), kind));
    cursor.setPosition(next.position());
    cursor.setBlockFormat(WithBreaks(next.blockFormat(), kind, BreakAfter(next)));
}

void Memo::RemoveBreak(QTextCursor& cursor, int at) const {
    const QTextBlock earlier = document()->findBlock(at);
    const LineBreak before = BreakBefore(earlier);
    const LineBreak after = BreakAfter(earlier.next());
    cursor.setPosition(at);
    cursor.deleteChar();
    cursor.setBlockFormat(WithBreaks(cursor.blockFormat(), before, after));
}

int Memo::SplitPiece(QTextCursor& cursor, const QTextBlock& block) const {
    const QString text = block.text();
    std::vector<std::size_t> ends;
    for (std::size_t start = 0; static_cast<std::size_t>(text.size()) - start > pieceBound_;) {
        start = shown_text::PieceEnd(Utf16(text), start, pieceBound_);
        ends.push_back(start);
    }
    const int at = block.position();
    const LineBreak before = BreakBefore(block);
    const LineBreak after = BreakAfter(block);
    const QTextBlockFormat format = block.blockFormat();
    // Last first, so that the positions before each split hold.
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        cursor.setPosition(at + static_cast<int>(*it));
        cursor.insertBlock(WithBreaks(format, LineBreak::Soft, it == ends.rbegin() ? after : LineBreak::Soft));
    }
    cursor.setPosition(at);
    cursor.setBlockFormat(WithBreaks(format, before, LineBreak::Soft));
    return static_cast<int>(ends.size());
}

memo_parts::BreakFormats::BreakFormats(const QTextDocument* doc) {
    const QList<QTextFormat> formats = doc->allFormats();
    any_ = std::any_of(formats.begin(), formats.end(),
                       [](const QTextFormat& f) { return f.hasProperty(kBreakBefore) || f.hasProperty(kBreakAfter); });
}

LineBreak memo_parts::BreakFormats::Before(const QTextBlock& block, LineBreak otherwise) {
    if (!any_)
        return otherwise;
    const int index = block.blockFormatIndex();
    auto it = std::find_if(known_.begin(), known_.end(), [index](const auto& k) { return k.first == index; });
    if (it == known_.end())
        it = known_.insert(known_.end(), {index, ToBreak(block.blockFormat().property(kBreakBefore), otherwise)});
    return it->second;
}

std::vector<LineBreak> Memo::Breaks() const {
    const QTextDocument* doc = document();
    memo_parts::BreakFormats formats(doc);
    const auto count = static_cast<std::size_t>(doc->blockCount() - 1);
    if (!formats.Any())
        return std::vector<LineBreak>(count, defaultBreak_);
    std::vector<LineBreak> breaks;
    breaks.reserve(count);
    for (QTextBlock b = doc->firstBlock().next(); b.isValid(); b = b.next())
        breaks.push_back(formats.Before(b, defaultBreak_));
    return breaks;
}

bool Memo::Holds(const QString& shown, const std::vector<LineBreak>& breaks) const {
    const QTextDocument* doc = document();
    // The document separates its lines with U+2029 where shown has '\n'. A few characters first,
    // up to the first break in either: a changed text, such as an encoded one, mostly differs at once.
    const int probe = std::min({static_cast<int>(shown.size()), doc->characterCount() - 1, 64});
    for (int i = 0; i < probe; ++i) {
        const QChar held = doc->characterAt(i);
        if (held == QChar::ParagraphSeparator || shown[i] == u'\n')
            break;
        if (held != shown[i])
            return false;
    }
    // Then all of it, soft breaks aside: they may stand elsewhere after edits.
    const QString held = doc->toRawText();
    const std::vector<LineBreak> heldBreaks = Breaks();
    qsizetype i = 0;
    qsizetype j = 0;
    std::size_t hk = 0;
    std::size_t sk = 0;
    const auto soft = [](const std::vector<LineBreak>& kinds, std::size_t k) {
        return k < kinds.size() && kinds[k] == LineBreak::Soft;
    };
    for (;;) {
        for (; i < held.size() && held[i] == QChar::ParagraphSeparator && soft(heldBreaks, hk); ++i)
            ++hk;
        for (; j < shown.size() && shown[j] == u'\n' && soft(breaks, sk); ++j)
            ++sk;
        if (i == held.size() || j == shown.size())
            return i == held.size() && j == shown.size();
        const bool heldBreak = held[i] == QChar::ParagraphSeparator;
        if (heldBreak != (shown[j] == u'\n'))
            return false;
        if (heldBreak ? hk >= heldBreaks.size() || sk >= breaks.size() || heldBreaks[hk++] != breaks[sk++]
                      : held[i] != shown[j])
            return false;
        ++i;
        ++j;
    }
}

void Memo::InsertLineBreak(QTextCursor& cursor, LineBreak kind) const {
    // The new block is the second half of the line: the break between the halves comes before it,
    // and the line's own break after it. Mend gives the first half its new break.
    cursor.insertBlock(WithBreaks(cursor.blockFormat(), kind, BreakAfter(cursor.block())));
}

/*
 * Keeps the kind of each line break as a number in the block formats of the lines on either side,
 * and turns those records back into break kinds and bytes. A missing property means the default at
 * the moment of reading, so the default must be settled before breaks are recorded; changing it
 * later gives every unrecorded break another kind. RecordAll sends a whole list through a Writer,
 * which carries the last break from one call to the next. Reading goes the other way, a run of
 * whole lines per Step, with BreakFormats sparing it the work where no format holds a record.
 */
#include "line_records.h"

#include "fresh_memory.h"

#include <algorithm>
#include <array>
#include <limits>

using line_records::Utf16;
using shown_text::LineBreak;

namespace {

constexpr int kBreakBefore = QTextFormat::UserProperty + 1;
constexpr int kBreakAfter = QTextFormat::UserProperty + 2;

// An invalid QVariant is what Qt returns for a property the format lacks, so it yields otherwise.
// A number that is none of the three named kinds reads as CrLf.
LineBreak ToBreak(const QVariant& kind, LineBreak otherwise) {
    if (!kind.isValid())
        return otherwise;
    switch (kind.toInt()) {
    case static_cast<int>(LineBreak::Lf):
        return LineBreak::Lf;
    case static_cast<int>(LineBreak::Cr):
        return LineBreak::Cr;
    case static_cast<int>(LineBreak::Soft):
        return LineBreak::Soft;
    default:
        return LineBreak::CrLf;
    }
}

} // namespace

// Each kind's value is its index in counts, so the values must stay within 0 to 3. max_element
// returns the first of equal maxima: a tie goes to the kind with the lower value, and an empty
// list to the kind numbered 0.
LineBreak LineRecords::MostCommon(const std::vector<LineBreak>& breaks) {
    std::array<std::size_t, 4> counts{};
    for (LineBreak b : breaks)
        ++counts[static_cast<std::size_t>(b)];
    return static_cast<LineBreak>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

LineBreak LineRecords::Before(const QTextBlock& block) const {
    return ToBreak(block.blockFormat().property(kBreakBefore), default_);
}

LineBreak LineRecords::After(const QTextBlock& block) const {
    return ToBreak(block.blockFormat().property(kBreakAfter), default_);
}

// The default is cleared rather than skipped, since format may still carry an older record that
// would otherwise survive. Its other properties stay as they are.
QTextBlockFormat LineRecords::WithBreaks(QTextBlockFormat format, LineBreak before, LineBreak after) const {
    for (const auto& [property, kind] : {std::pair{kBreakBefore, before}, std::pair{kBreakAfter, after}}) {
        if (kind == default_)
            format.clearProperty(property);
        else
            format.setProperty(property, static_cast<int>(kind));
    }
    return format;
}

// Block must have a line after it. The outer records, before block and after next, are read and
// written back unchanged, so only the shared break changes. The cursor is left at the start of the
// next line.
void LineRecords::SetBreakAfter(QTextCursor& cursor, const QTextBlock& block, LineBreak kind) const {
    const QTextBlock next = block.next();
    cursor.setPosition(block.position());
    cursor.setBlockFormat(WithBreaks(block.blockFormat(), Before(block), kind));
    cursor.setPosition(next.position());
    cursor.setBlockFormat(WithBreaks(next.blockFormat(), kind, After(next)));
}

std::vector<LineBreak> LineRecords::Breaks(const QTextDocument* doc) const {
    line_records::BreakFormats formats(doc);
    const auto count = static_cast<std::size_t>(doc->blockCount() - 1);
    if (!formats.Any())
        return std::vector<LineBreak>(count, default_);
    std::vector<LineBreak> breaks;
    breaks.reserve(count);
    for (QTextBlock b = doc->firstBlock().next(); b.isValid(); b = b.next())
        breaks.push_back(formats.Before(b, default_));
    return breaks;
}

bool LineRecords::Holds(const QTextDocument* doc, const QString& shown, const std::vector<LineBreak>& breaks) const {
    // The document separates its lines with U+2029 where shown has '\n'. A few characters first,
    // up to the first break in either: a changed text, such as an encoded one, mostly differs at once.
    const int probe = std::min({static_cast<int>(shown.size()), doc->characterCount() - 1, 64});
    // Stops at the first break on either side, because a soft break present in only one text
    // shifts all that follows.
    for (int i = 0; i < probe; ++i) {
        const QChar held = doc->characterAt(i);
        if (held == QChar::ParagraphSeparator || shown[i] == u'\n')
            break;
        if (held != shown[i])
            return false;
    }
    // Then all of it, soft breaks aside: they may stand elsewhere after edits.
    const QString held = doc->toRawText();
    const std::vector<LineBreak> heldBreaks = Breaks(doc);
    qsizetype i = 0;
    qsizetype j = 0;
    std::size_t hk = 0;
    std::size_t sk = 0;
    const auto soft = [](const std::vector<LineBreak>& kinds, std::size_t k) {
        return k < kinds.size() && kinds[k] == LineBreak::Soft;
    };
    // Each side skips its own soft breaks before comparing. Held "ab", soft break, "cd" matches
    // shown "abcd": at i = 2 the break is passed, hk becomes 1, and 'c' meets 'c'. Skipping comes
    // before the end check, so a trailing soft break makes no difference.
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
        // hk and sk move once per real break, in step with the separators passed. A separator with
        // no kind left in its list counts as a difference.
        if (heldBreak ? hk >= heldBreaks.size() || sk >= breaks.size() || heldBreaks[hk++] != breaks[sk++]
                      : held[i] != shown[j])
            return false;
        ++i;
        ++j;
    }
}

void LineRecords::RecordAll(QTextDocument* doc, const std::vector<LineBreak>& breaks) const {
    // Also returns for an empty list, leaving undo history and modified flag untouched.
    if (std::ranges::all_of(breaks, [this](LineBreak b) { return b == default_; }))
        return;
    // The breaks are part of the text just set, not an edit the user could undo.
    const bool undoable = doc->isUndoRedoEnabled();
    // Disabling undo also clears the undo stack, so this suits only a freshly filled document.
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    Writer writer(*this, doc->firstBlock().blockFormat());
    writer.Write(cursor, doc->firstBlock(), breaks);
    writer.Close(cursor);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoable);
    doc->setModified(false);
}

// A line is written if the break on either side differs from the default. With CrLf as default and
// breaks CrLf, Lf, CrLf, the first line is skipped, the second gets Lf after it and the third Lf
// before it. As previous_ outlives the call, the next call must start at the line following the
// last one written.
void LineRecords::Writer::Write(QTextCursor& cursor, QTextBlock block, const std::vector<LineBreak>& breaks) {
    const LineBreak common = records_.Default();
    for (const LineBreak after : breaks) {
        if (previous_ != common || after != common) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(records_.WithBreaks(plain_, previous_, after));
        }
        previous_ = after;
        block = block.next();
    }
}

// Write records a line only together with the break after it, which the last line lacks; without
// this its record of the break before it would be missing.
void LineRecords::Writer::Close(QTextCursor& cursor) const {
    if (previous_ == records_.Default())
        return;
    cursor.setPosition(cursor.document()->lastBlock().position());
    cursor.setBlockFormat(records_.WithBreaks(plain_, previous_, records_.Default()));
}

// Looks through the document's formats instead of its lines. The answer is fixed here, so records
// added later go unnoticed by this object.
line_records::BreakFormats::BreakFormats(const QTextDocument* doc) {
    const QList<QTextFormat> formats = doc->allFormats();
    any_ = std::any_of(formats.begin(), formats.end(),
                       [](const QTextFormat& f) { return f.hasProperty(kBreakBefore) || f.hasProperty(kBreakAfter); });
}

LineBreak line_records::BreakFormats::Before(const QTextBlock& block, LineBreak otherwise) {
    if (!any_)
        return otherwise;
    const int index = block.blockFormatIndex();
    auto it = std::find_if(known_.begin(), known_.end(), [index](const auto& k) { return k.first == index; });
    if (it == known_.end())
        it = known_.insert(known_.end(), {index, ToBreak(block.blockFormat().property(kBreakBefore), otherwise)});
    return it->second;
}

LineRecords::Reading::Reading(const QTextDocument* doc, const LineRecords& records, shown_text::View view,
                              std::optional<LineBreak> lastBreak)
    : records_(records), view_(view), cursor_(const_cast<QTextDocument*>(doc)), formats_(doc), last_(doc->lastBlock()),
      lastBreak_(lastBreak), end_(doc->characterCount() - 1) {}

bool LineRecords::Reading::Step(std::size_t units) {
    const QTextDocument* doc = cursor_.document();
    const LineBreak common = records_.Default();
    const QTextBlock first = doc->findBlock(from_);
    // Compared as std::size_t before narrowing, so the largest size cannot overflow int. With
    // from_ 100, end_ 1000 and units 64, ahead is 164, and the step runs to the end of the line
    // holding that position. Whole lines keep a surrogate pair from being cut between steps.
    const int ahead = units >= static_cast<std::size_t>(end_ - from_) ? end_ : from_ + static_cast<int>(units);
    const QTextBlock through = doc->findBlock(ahead);
    const QTextBlock next = through.next();
    // The breaks after each line read, the last one's included where a line follows.
    breaks_.clear();
    // A differing lastBreak_ needs the walk too, even where no format has a record yet.
    if (formats_.Any() || (lastBreak_ && *lastBreak_ != common)) {
        const auto before = [this, common](const QTextBlock& b) {
            return lastBreak_ && b == last_ ? *lastBreak_ : formats_.Before(b, common);
        };
        for (QTextBlock b = first; b != through;) {
            b = b.next();
            breaks_.push_back(before(b));
        }
        if (next.isValid())
            breaks_.push_back(before(next));
    } else {
        breaks_.assign(static_cast<std::size_t>(through.blockNumber() - first.blockNumber() + (next.isValid() ? 1 : 0)),
                       common);
    }
    const int to = next.isValid() ? next.position() : end_;
    // The raw text: toPlainText would turn U+00A0 into a space and lose its bytes.
    cursor_.setPosition(from_);
    // Selecting up to the next line's start takes in the separator that the last entry of breaks_
    // stands for.
    cursor_.setPosition(to, QTextCursor::KeepAnchor);
    std::string bytes = shown_text::Bytes(view_, Utf16(cursor_.selectedText()), breaks_);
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

std::string LineRecords::Reading::All(const QTextDocument* doc, const LineRecords& records, shown_text::View view,
                                      std::optional<LineBreak> lastBreak) {
    Reading reading(doc, records, view, lastBreak);
    reading.Step(std::numeric_limits<std::size_t>::max());
    return reading.Take();
}

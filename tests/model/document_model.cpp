/*
 * Holds a document as shown text plus a list of line breaks, where the nth '\n' of the text has
 * its kind in the nth entry of the list. Whatever adds or removes a '\n' must change both. Replace
 * rebuilds the pair from bytes and Read turns it back into bytes, while Type and Enter work out
 * what to insert and leave the change to Edit. Edit then mends empty lines and splits lines that
 * grew too long.
 */
#include "document_model.h"

#include "text_files.h"

#include <algorithm>

namespace document_model {

using shown_text::LineBreak;

shown_text::Shown Unsplit(const shown_text::Shown& shown) {
    shown_text::Shown out;
    out.view = shown.view;
    out.text.reserve(shown.text.size());
    std::size_t k = 0;
    for (const char16_t c : shown.text) {
        if (c == u'\n') {
            // A '\n' beyond the end of the list counts as CrLf.
            const LineBreak b = k < shown.breaks.size() ? shown.breaks[k] : LineBreak::CrLf;
            // Counted before the skip below, so that k stays in step with the input's breaks when
            // a soft one is left out.
            ++k;
            if (b == LineBreak::Soft)
                continue;
            out.breaks.push_back(b);
        }
        out.text += c;
    }
    return out;
}

std::string Document::Read() const {
    return shown_text::Bytes(shown_.view, shown_.text, shown_.breaks);
}

// Returns false and leaves the shown text and its breaks alone when the bytes are the same.
// Otherwise the view is chosen afresh, which Edit never does.
bool Document::Replace(std::string_view s) {
    if (s == Read())
        return false;
    shown_ = shown_text::Show(s, bound_);
    return true;
}

void Document::Save(const std::string& fileName) const {
    text_files::SaveFile(fileName, Read());
}

// The file is read before Replace runs, so a load that throws leaves the document as it was.
void Document::Load(const std::string& fileName) {
    Replace(text_files::LoadFile(fileName));
}

std::size_t Document::Type(std::size_t from, std::size_t to, std::u16string_view typed, bool keepBreaks) {
    return Edit(from, to, shown_text::FromTyped(shown_.view, typed, keepBreaks));
}

// The count is also the index in the list of the first break at or after at: in "a\nb\nc", 2 gives
// 1, the second break. It scans from the start of the text, and at must not exceed the text's
// size.
std::size_t Document::BreaksBefore(std::size_t at) const {
    const std::u16string& text = shown_.text;
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), u'\n'));
}

std::optional<shown_text::LineBreak> Document::BreakAt(std::size_t at) const {
    if (at >= shown_.text.size() || shown_.text[at] != u'\n')
        return std::nullopt;
    return shown_.breaks[BreaksBefore(at)];
}

// False also where there is no break, since an empty optional equals no kind.
bool Document::SoftAt(std::size_t at) const {
    return BreakAt(at) == shown_text::LineBreak::Soft;
}

std::size_t Document::Enter(std::size_t from, std::size_t to) {
    // The real breaks nearest the selection, past any soft ones.
    const std::vector<shown_text::LineBreak>& breaks = shown_.breaks;
    std::optional<shown_text::LineBreak> ending;
    std::optional<shown_text::LineBreak> above;
    // Starts at the first break at or after the end of the selection, so breaks inside the
    // selection are not considered.
    for (std::size_t k = BreaksBefore(to); k < breaks.size() && !ending; ++k)
        if (breaks[k] != shown_text::LineBreak::Soft)
            ending = breaks[k];
    // The test comes before the decrement, so the first break looked at is the last one before
    // from, and with none before it the body never runs.
    for (std::size_t k = BreaksBefore(from); k-- > 0 && !above;)
        if (breaks[k] != shown_text::LineBreak::Soft)
            above = breaks[k];
    return Edit(from, to, {u"\n", {shown_text::EnterBreak(ending, above)}});
}

// Replaces [from, to) and returns where the inserted text ends once all mending is done. Needs
// from <= to <= the text's size, and one break in inserted for each '\n' of its text.
std::size_t Document::Edit(std::size_t from, std::size_t to, const shown_text::Typed& inserted) {
    using shown_text::LineBreak;
    std::u16string& text = shown_.text;
    std::vector<LineBreak>& breaks = shown_.breaks;
    // Both counts are taken while the old text still stands. For [1, 3) of "a\nb\nc", first is 0
    // and removed is 1.
    const std::size_t first = BreaksBefore(from);
    const std::size_t removed = BreaksBefore(to) - first;
    text.replace(from, to - from, inserted.text);
    breaks.erase(breaks.begin() + static_cast<std::ptrdiff_t>(first),
                 breaks.begin() + static_cast<std::ptrdiff_t>(first + removed));
    breaks.insert(breaks.begin() + static_cast<std::ptrdiff_t>(first), inserted.breaks.begin(), inserted.breaks.end());
    std::size_t end = from + inserted.text.size();
    mended_ = false;

    // Empty lines the edit made, lowest first, one at a time: each may remove a line that the next
    // would see. A line starting at s is empty when breaks (or the text's ends) stand at s - 1 and s.
    const auto removeBreak = [&](std::size_t at) {
        breaks.erase(breaks.begin() + static_cast<std::ptrdiff_t>(BreaksBefore(at)));
        text.erase(at, 1);
        // Where the editor's cursors go when a character before them is removed.
        if (at < from)
            --from;
        // Removing the break just before the edit moves both from and end back by one, so [from,
        // end) still covers what was inserted.
        if (at < end)
            --end;
    };
    for (bool again = true; again;) {
        again = false;
        // Includes end itself, because the line starting right after the insertion may be empty
        // too.
        for (std::size_t s = from; s <= end && s <= text.size(); ++s) {
            const bool startsLine = s == 0 || text[s - 1] == u'\n';
            const bool endsLine = s == text.size() || text[s] == u'\n';
            // A wholly empty text is one empty line with nothing to mend.
            if (!startsLine || !endsLine || text.empty())
                continue;
            const auto isNew = [from, end](std::size_t at) { return at >= from && at < end; };
            const std::optional<LineBreak> earlier = s > 0 ? BreakAt(s - 1) : std::nullopt;
            const std::optional<LineBreak> later = BreakAt(s);
            const shown_text::Seam seam = shown_text::SeamBetween(earlier, s > 0 && isNew(s - 1), later, isNew(s));
            if (seam == shown_text::Seam::Keep)
                continue;
            mended_ = again = true;
            // Index of the break at s; the one at s - 1 is therefore k - 1.
            const std::size_t k = BreaksBefore(s);
            switch (seam) {
            case shown_text::Seam::Keep:
                break;
            case shown_text::Seam::LaterIsCrLf:
                breaks[k] = LineBreak::CrLf;
                break;
            case shown_text::Seam::EarlierIsCrLf:
                breaks[k - 1] = LineBreak::CrLf;
                break;
            case shown_text::Seam::Join:
                // Two breaks become one: the earlier takes the kind CrLf and the later goes.
                breaks[k - 1] = LineBreak::CrLf;
                removeBreak(s);
                break;
            case shown_text::Seam::DropEarlier:
                removeBreak(s - 1);
                break;
            case shown_text::Seam::DropLater:
                removeBreak(s);
                break;
            }
            // Leaves the scan after one mend and starts it over from from, as positions may have
            // moved.
            break;
        }
    }

    // A line the edit touched that grew past the regrowth limit is split again from its start.
    std::size_t start = from;
    // Back to the start of the line holding from, since the part before the edit counts towards
    // its length.
    while (start > 0 && text[start - 1] != u'\n')
        --start;
    while (start <= end) {
        std::size_t stop = std::min(text.find(u'\n', start), text.size());
        // Lines longer than bound_ but within this limit are left whole.
        if (stop - start > shown_text::kRegrowth * bound_) {
            mended_ = true;
            // Each soft break goes in at k, ahead of the breaks further down, and k then steps
            // past it.
            std::size_t k = BreaksBefore(start);
            while (stop - start > bound_) {
                // Cut off at stop so that the piece is sought within this line. The view is made
                // anew each round because the insertion below may move the text's storage.
                const std::size_t at = shown_text::PieceEnd(std::u16string_view(text).substr(0, stop), start, bound_);
                text.insert(at, 1, u'\n');
                breaks.insert(breaks.begin() + static_cast<std::ptrdiff_t>(k++), LineBreak::Soft);
                // The editor's cursor at the split moves past it, as at any insertion.
                if (end >= at)
                    ++end;
                start = at + 1;
                // The new '\n' pushes the line's end along. With bound_ 4 and full pieces, a line
                // of 10 units is cut at 4 and 9, and stop goes from 10 to 12.
                ++stop;
            }
        }
        if (stop == text.size())
            break;
        start = stop + 1;
    }
    return end;
}

} // namespace document_model

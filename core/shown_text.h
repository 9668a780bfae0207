#pragma once

#include "line_break.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The document's bytes as the editor shows them, and back. Two views:
// - UTF-8, when the bytes are strictly well-formed UTF-8 (no overlong forms, no surrogates,
//   nothing above U+10FFFF, no sequence cut short) and hold no code point of the reserved
//   block below;
// - Windows-1252 otherwise: one character per byte (see ansi_text.h).
// In both, CR LF, lone LF and lone CR each show as one line break ('\n' here, a new block in
// the editor) whose kind is kept beside the text, so every byte comes back. A long line also
// shows in pieces, separated by soft breaks that hold no bytes (see kPieceBound).
//
// Qt's text document changes or hides some characters: U+2028 and U+2029 become line or
// paragraph breaks, U+FDD0, U+FDD1 and U+FFFC mark frames and objects, a BOM (U+FEFF), a soft
// hyphen (U+00AD), NUL, the other C0 controls but TAB, DEL and the C1 controls are drawn as nothing. In the UTF-8 view
// each of them shows as a placeholder from the reserved block U+F0000..U+F01FF (plane 15, private use), which Qt draws
// as a box and leaves alone, and is written back as its own bytes. So that no placeholder can stand for two things,
// bytes holding a code point of that block are shown in the Windows-1252 view, and a typed or pasted character from the
// block is stored as U+FFFD. U+00A0 stays itself: Qt shows it as a space and keeps it in the raw text, which is what
// the editor reads.
namespace shown_text {

enum class View : unsigned char { Utf8, Windows1252 };

inline constexpr char32_t kReservedFirst = 0xF0000;
inline constexpr char32_t kReservedLast = 0xF01FF;

// UTF-8 when the bytes are strictly well-formed UTF-8 without a reserved code point; an empty or
// pure-ASCII text is UTF-8.
View ChooseView(std::string_view bytes);

struct Shown {
    View view = View::Utf8;
    std::u16string text;           // one '\n' for each line break
    std::vector<LineBreak> breaks; // breaks[i] ends line i; the last line has none
};

// ---- Long lines ----

// Qt lays out, shapes and keeps per-character arrays for a paragraph as a whole, and redoes much
// of that for a keystroke or a caret blink anywhere in it: a line of megabytes (an encoded text
// has no breaks left) makes every keystroke take seconds. So a line longer than this many UTF-16
// units shows in pieces separated by soft breaks, which hold no bytes. A keystroke and a caret
// blink in a piece cost about in proportion to its length (bench/memo_bench.cpp, BM_Piece*: in
// 8 MiB of encoded text about 1.7 ms and 0.5 ms of CPU at 2048, 2.7 ms and 1 ms at 4096), while
// opening such a text costs more once pieces are shorter than 2048 (121 ms at 1024 against
// 90 ms at 2048 or more; 8 MiB of ordinary lines take 320 ms). So 2048: the shortest pieces that
// still open as fast as long ones.
inline constexpr std::size_t kPieceBound = 2048;
// A piece an edit made longer than this many times the bound is split again.
inline constexpr std::size_t kRegrowth = 2;

// Where the piece of text starting at start ends, for a line that runs on longer than bound
// (text.size() - start > bound; a bound below 2 counts as 2): after the last space or tab within
// the last 256 units up to the bound (a quarter of a shorter bound), so words stay whole; else at
// the bound, moved back one unit rather than part a surrogate pair (and so a placeholder).
std::size_t PieceEnd(std::u16string_view text, std::size_t start, std::size_t bound);

// Room in UTF-16 units that ShowInto needs for size bytes in view, pieces included.
std::size_t ShownRoom(View view, std::size_t size, std::size_t bound = kPieceBound);
// Writes the shown text of bytes into out (room for ShownRoom units), every line longer than bound
// in pieces, and appends each break's kind. For the UTF-8 view the bytes must be such that
// ChooseView gives UTF-8. Returns the count of UTF-16 units written. For a caller that holds the
// text in a buffer of its own, such as the editor's; Show is the same into a Shown.
std::size_t ShowInto(View view, std::string_view bytes, std::size_t bound, char16_t* out,
                     std::vector<LineBreak>& breaks);
Shown Show(std::string_view bytes, std::size_t bound = kPieceBound);
Shown Show(View view, std::string_view bytes, std::size_t bound = kPieceBound);

// ---- A large text a part at a time ----

// ChooseView a part at a time, for a caller that lets other work run between the parts: each part
// ends before a byte that starts a character, so the parts together give the whole text's view.
class ViewChoice {
public:
    explicit ViewChoice(std::string_view bytes) : bytes_(bytes) {}
    // Checks about size more bytes; true once the view is known.
    bool Step(std::size_t size);
    View Chosen() const { return view_; }
    std::size_t Checked() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    View view_ = View::Utf8;
};

// Show a part at a time, so that nothing as large as the whole shown text has to exist at once.
// Every part but the last ends with a break: the last whole line break before the size asked for,
// or, in a line that runs on past it, a soft break where Show puts one. So the parts one after
// another are exactly Show(view, bytes, bound): the same text and the same breaks. The bytes must
// outlive this, and for the UTF-8 view be such that ChooseView gives UTF-8.
class ShownParts {
public:
    ShownParts(View view, std::string_view bytes, std::size_t bound = kPieceBound)
        : view_(view), bytes_(bytes), bound_(std::max<std::size_t>(bound, 2)) {}
    bool Done() const { return at_ == bytes_.size(); }
    // The bytes shown so far.
    std::size_t Shown() const { return at_; }
    // The bytes whose shown text has been given out: those shown, less the start of a piece held
    // back until its line goes on (at most one piece).
    std::size_t Given() const { return at_ - carryBytes_; }
    // Makes text and breaks the next part, from about size more bytes (at least one character). A
    // part may hold no text when a long line's next piece needs more bytes than size.
    void Next(std::size_t size, std::u16string& text, std::vector<LineBreak>& breaks);

private:
    View view_;
    std::string_view bytes_;
    std::size_t bound_;
    std::size_t at_ = 0;
    // The start of a piece shown and not yet given out: its line goes on in the bytes not yet shown.
    std::u16string carry_;
    std::size_t carryBytes_ = 0;
};

// The bytes of a shown text: '\n' or U+2029 (Qt's paragraph separator) is the next break in
// breaks (CR LF once they run out); in the UTF-8 view a placeholder is its character's bytes and
// a lone surrogate U+FFFD's.
std::string Bytes(View view, std::u16string_view text, std::span<const LineBreak> breaks);

// A typed, pasted or dropped text as the editor stores it in view: with keepBreaks each CR LF, CR
// and LF is a break ('\n' in text, its kind in breaks), without it stored as the view's
// replacement ('?' or U+FFFD) like every other character the view cannot hold.
struct Typed {
    std::u16string text;
    std::vector<LineBreak> breaks;
};
Typed FromTyped(View view, std::u16string_view typed, bool keepBreaks);
// The first character of a typed, pasted or dropped text that view cannot hold, which the editor
// refuses rather than store a replacement: in the Windows-1252 view any character outside
// Windows-1252, in the UTF-8 view one from the reserved block or a lone surrogate (given as its
// own value); without keepBreaks also CR and LF. Nothing when every character can be held.
std::optional<char32_t> FirstRefused(View view, std::u16string_view typed, bool keepBreaks);

// ---- Line-break rules ----

// The break Enter inserts: the one ending the line it splits, on the last line the one above it,
// CR LF in a text of one line. Soft breaks do not count: give the nearest real ones.
LineBreak EnterBreak(std::optional<LineBreak> endingTheLine, std::optional<LineBreak> aboveTheLine);

// Two breaks with nothing between them, after an edit. Their bytes stand next to each other, so a
// lone CR followed by a lone LF would read back as one CR LF. What the edit must do about it:
enum class Seam : unsigned char {
    Keep,          // they read back as the two breaks shown
    LaterIsCrLf,   // the later break was inserted: write it as CR LF
    EarlierIsCrLf, // the earlier break was inserted: write it as CR LF
    Join,          // a deletion brought them together: show the one CR LF the bytes hold
    DropEarlier,   // an empty piece: remove it with the soft break before it
    DropLater,     // an empty piece: remove it with the soft break after it
};
// An empty line with a soft break on either side is an empty piece, which the bytes do not hold;
// so is one at the start of the text with a soft break after it (no earlier break) or at its end
// with one before it (no later break).
Seam SeamBetween(std::optional<LineBreak> earlier, bool earlierInserted, std::optional<LineBreak> later,
                 bool laterInserted);

} // namespace shown_text

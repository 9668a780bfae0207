#include "shown_text.h"

#include "ansi_text.h"
#include "fresh_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace shown_text {
namespace {

constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char32_t kReplacement = 0xFFFD;

// The characters above the controls that get a placeholder, at kReservedFirst + 0x100 + index.
constexpr std::array<char32_t, 7> kQtSpecial = {0x2028, 0x2029, 0xFDD0, 0xFDD1, 0xFFFC, 0xFEFF, 0x00AD};

using fresh_memory::FewerPageFaults;

// The code point the sequence at p starts, and its length. The bytes were validated before.
char32_t Decode(const unsigned char* p, std::size_t& length) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        length = 1;
        return b;
    }
    if (b < 0xE0) {
        length = 2;
        return (char32_t{b & 0x1Fu} << 6) | (p[1] & 0x3Fu);
    }
    if (b < 0xF0) {
        length = 3;
        return (char32_t{b & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    }
    length = 4;
    return (char32_t{b & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) | (char32_t{p[2] & 0x3Fu} << 6) |
           (p[3] & 0x3Fu);
}

char* Encode(char32_t c, char* w) {
    if (c < 0x80) {
        *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (c >> 18));
        *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return w;
}

char16_t* Put(char32_t c, char16_t* w) {
    if (c < 0x10000) {
        *w++ = static_cast<char16_t>(c);
    } else {
        *w++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
        *w++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
    return w;
}

void Append(std::u16string& s, char32_t c) {
    char16_t units[2];
    s.append(units, static_cast<std::size_t>(Put(c, units) - units));
}

// The character a placeholder stands for.
char32_t FromPlaceholder(char32_t c) {
    const char32_t i = c - kReservedFirst;
    return i < 0x100 ? i : kQtSpecial[i - 0x100];
}

// The placeholder a character shows as in the UTF-8 view, or nothing when it shows as itself.
std::optional<char32_t> PlaceholderFor(char32_t c) {
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c < 0xA0))
        return kReservedFirst + c;
    for (std::size_t i = 0; i < kQtSpecial.size(); ++i)
        if (kQtSpecial[i] == c)
            return kReservedFirst + 0x100 + static_cast<char32_t>(i);
    return std::nullopt;
}

bool IsReserved(char32_t c) {
    return c >= kReservedFirst && c <= kReservedLast;
}

bool IsPlaceholder(char32_t c) {
    if (!IsReserved(c))
        return false;
    const char32_t i = c - kReservedFirst;
    return i < 0x100 ? PlaceholderFor(i) == c : i - 0x100 < kQtSpecial.size();
}

// Strict UTF-8 (the well-formed byte sequences of the Unicode standard, table 3-7). With
// noReserved, a code point of the reserved block also fails.
bool Valid(std::string_view bytes, bool noReserved) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Most text is ASCII: sixteen bytes at a time while no byte has its high bit set, else byte
    // by byte to the end of those sixteen. Without SSE2 (no platform we package), byte by byte.
    [[maybe_unused]] std::size_t stop = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (i >= stop) {
            if (i + 16 <= n && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0) {
                i += 16;
                continue;
            }
            stop = i + 16;
        }
#endif
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return i + k < n && p[i + k] >= lo && p[i + k] <= hi;
        };
        if (b >= 0xC2 && b <= 0xDF) {
            if (!cont(1))
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80; // no overlong form
            const unsigned char hi = b == 0xED ? 0x9F : 0xBF; // no surrogate
            if (!cont(1, lo, hi) || !cont(2))
                return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            const unsigned char lo = b == 0xF0 ? 0x90 : 0x80; // no overlong form
            const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
            if (!cont(1, lo, hi) || !cont(2) || !cont(3))
                return false;
            // U+F0000..U+F01FF is F3 B0 80..87 xx.
            if (noReserved && b == 0xF3 && p[i + 1] == 0xB0 && p[i + 2] <= 0x87)
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::size_t ShowUtf8(std::string_view bytes, char16_t* out, std::vector<LineBreak>& breaks) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    char16_t* w = out;
    std::size_t i = 0;
    [[maybe_unused]] std::size_t stop = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (i >= stop) {
            // Sixteen printable ASCII bytes at a time, each its own character; else byte by byte
            // to the end of those sixteen.
            if (i + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                // Signed compares: bytes from 0x80 are negative, so they fail "above 0x1F".
                const __m128i printable =
                    _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
                if (_mm_movemask_epi8(printable) == 0xFFFF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
                    w += 16;
                    i += 16;
                    continue;
                }
            }
            stop = i + 16;
        }
#endif
        const unsigned char b = p[i];
        if (b >= 0x20 && b < 0x7F) {
            *w++ = b;
            ++i;
        } else if (b == '\r') {
            if (i + 1 < n && p[i + 1] == '\n') {
                breaks.push_back(LineBreak::CrLf);
                ++i;
            } else {
                breaks.push_back(LineBreak::Cr);
            }
            *w++ = u'\n';
            ++i;
        } else if (b == '\n') {
            breaks.push_back(LineBreak::Lf);
            *w++ = u'\n';
            ++i;
        } else {
            std::size_t length = 1;
            const char32_t c = Decode(p + i, length);
            i += length;
            // Only controls, U+00AD and characters from U+2028 on can need a placeholder.
            if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || c >= 0x2028)
                w = Put(PlaceholderFor(c).value_or(c), w);
            else
                *w++ = static_cast<char16_t>(c);
        }
    }
    return static_cast<std::size_t>(w - out);
}

// Writes the bytes of text at w (room for three bytes a unit is enough) and returns their count.
std::size_t EncodeUtf8(std::u16string_view text, std::span<const LineBreak> breaks, char* const start) {
    char* w = start;
    std::size_t k = 0;
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Reading the whole text is mostly this: eight ASCII characters at a time, none a break.
        if (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i ascii =
                _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
            const __m128i lf = _mm_cmpeq_epi16(v, _mm_set1_epi16('\n'));
            if (_mm_movemask_epi8(_mm_andnot_si128(lf, ascii)) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(v, v));
                w += 8;
                i += 8;
                continue;
            }
        }
#endif
        // Else up to eight characters one by one, the common ones first.
        const std::size_t stop = std::min(n, i + 8);
        while (i < stop) {
            const char16_t c = p[i++];
            if (c < 0x80 && c != u'\n') {
                *w++ = static_cast<char>(c);
            } else if (c >= 0x80 && c < 0x800) {
                *w++ = static_cast<char>(0xC0 | (c >> 6));
                *w++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c == u'\n' || c == kParagraphSeparator) {
                const std::string_view b = BreakBytes(k < breaks.size() ? breaks[k] : LineBreak::CrLf);
                ++k;
                w = std::copy(b.begin(), b.end(), w);
            } else if (c >= 0xD800 && c < 0xDC00 && i < n && p[i] >= 0xDC00 && p[i] < 0xE000) {
                const char32_t cp = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (p[i++] - 0xDC00u);
                w = Encode(IsPlaceholder(cp) ? FromPlaceholder(cp) : cp, w);
            } else if (c >= 0xD800 && c < 0xE000) {
                w = Encode(kReplacement, w);
            } else {
                w = Encode(c, w);
            }
        }
    }
    return static_cast<std::size_t>(w - start);
}

std::string BytesUtf8(std::u16string_view text, std::span<const LineBreak> breaks) {
    // Room for the worst case, written once: the pages past what is written are never touched.
    std::string out;
    out.resize_and_overwrite(text.size() * 3, [&](char* buf, std::size_t room) {
        FewerPageFaults(buf, room);
        return EncodeUtf8(text, breaks, buf);
    });
    return out;
}

std::size_t SpaceWindow(std::size_t bound) {
    return std::min<std::size_t>(256, bound / 4);
}

std::size_t UnsplitRoom(View view, std::size_t size) {
    // A one-byte control becomes a two-unit placeholder.
    return view == View::Utf8 ? 2 * size : size;
}

std::size_t SplitRoom(std::size_t size, std::size_t bound) {
    bound = std::max<std::size_t>(bound, 2);
    // Every piece but a line's last is at least this long.
    const std::size_t shortest = std::max<std::size_t>(1, std::min(bound - SpaceWindow(bound), bound - 1));
    return size / shortest + 1;
}

// Splits every line of text longer than bound into pieces. With lastGoesOn the last line goes on past
// text: its unsplit end, shorter than bound, may still be split once more text follows, and tail
// gets its length (it ends the result). Returns the size of the result.
std::size_t SplitLongLines(char16_t* text, std::size_t size, std::vector<LineBreak>& breaks, std::size_t bound,
                           bool lastGoesOn, std::size_t& tail) {
    bound = std::max<std::size_t>(bound, 2); // a piece of one unit could not hold a surrogate pair
    const std::u16string_view all(text, size);
    std::vector<std::size_t> splits;
    std::vector<LineBreak> merged;
    std::size_t k = 0;
    for (std::size_t start = 0;;) {
        const std::size_t stop = std::min(all.find(u'\n', start), size);
        while (stop - start > bound) {
            start = PieceEnd(all.substr(0, stop), start, bound);
            splits.push_back(start);
            merged.push_back(LineBreak::Soft);
        }
        if (stop == size) {
            tail = lastGoesOn ? stop - start : 0;
            break;
        }
        merged.push_back(k < breaks.size() ? breaks[k] : LineBreak::CrLf);
        ++k;
        start = stop + 1;
    }
    if (splits.empty())
        return size;
    merged.insert(merged.end(), breaks.begin() + static_cast<std::ptrdiff_t>(std::min(k, breaks.size())), breaks.end());
    breaks = std::move(merged);
    // Last piece first, each moved once to where it ends up.
    std::size_t read = size;
    std::size_t write = size + splits.size();
    for (auto it = splits.rbegin(); it != splits.rend(); ++it) {
        const std::size_t length = read - *it;
        write -= length;
        std::memmove(text + write, text + *it, length * sizeof(char16_t));
        text[--write] = u'\n';
        read = *it;
    }
    return size + splits.size();
}

// One character of a typed text: a surrogate pair is one, a lone surrogate stands for itself.
struct Character {
    char32_t code;
    bool pair;
};
// The character at typed[i]; i ends on its last unit.
Character NextCharacter(std::u16string_view typed, std::size_t& i) {
    const char16_t c = typed[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < typed.size() && typed[i + 1] >= 0xDC00 && typed[i + 1] < 0xE000)
        return {0x10000 + ((char32_t{c} - 0xD800) << 10) + (typed[++i] - 0xDC00u), true};
    return {c, false};
}
// Whether a view can hold the character: Windows-1252 those of its 256, UTF-8 all but the reserved
// block and lone surrogates.
bool Holds(View view, Character ch) {
    if (view == View::Windows1252)
        return !ch.pair && ansi::IsMappable(static_cast<char16_t>(ch.code));
    return !IsReserved(ch.code) && !(ch.code >= 0xD800 && ch.code < 0xE000);
}

} // namespace

View ChooseView(std::string_view bytes) {
    return Valid(bytes, true) ? View::Utf8 : View::Windows1252;
}

std::size_t ShownRoom(View view, std::size_t size, std::size_t bound) {
    const std::size_t room = UnsplitRoom(view, size);
    return room + SplitRoom(room, bound);
}

std::size_t ShowInto(View view, std::string_view bytes, std::size_t bound, char16_t* out,
                     std::vector<LineBreak>& breaks) {
    FewerPageFaults(reinterpret_cast<char*>(out), UnsplitRoom(view, bytes.size()) * sizeof(char16_t));
    const std::size_t size = view == View::Utf8 ? ShowUtf8(bytes, out, breaks) : ansi::ToDisplay(bytes, out, breaks);
    std::size_t tail = 0;
    return SplitLongLines(out, size, breaks, bound, false, tail);
}

Shown Show(View view, std::string_view bytes, std::size_t bound) {
    Shown s;
    s.view = view;
    s.text.resize(ShownRoom(view, bytes.size(), bound));
    s.text.resize(ShowInto(view, bytes, bound, s.text.data(), s.breaks));
    return s;
}

Shown Show(std::string_view bytes, std::size_t bound) {
    return Show(ChooseView(bytes), bytes, bound);
}

bool ViewChoice::Step(std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data());
    const std::size_t n = bytes_.size();
    std::size_t end = std::min(n, at_ + std::max<std::size_t>(size, 1));
    // Up to the next byte that starts a character: strict UTF-8 holds whole characters on either side.
    while (end < n && (p[end] & 0xC0) == 0x80)
        ++end;
    if (!Valid(bytes_.substr(at_, end - at_), true)) {
        view_ = View::Windows1252;
        at_ = n;
        return true;
    }
    at_ = end;
    return at_ == n;
}

void ShownParts::Next(std::size_t size, std::u16string& text, std::vector<LineBreak>& breaks) {
    text.clear();
    breaks.clear();
    const char* p = bytes_.data();
    const std::size_t n = bytes_.size();
    if (at_ == n)
        return;
    std::size_t end = std::min(n, at_ + std::max<std::size_t>(size, 1));
    if (end < n) {
        // Back to the end of the last line break within, CR LF whole.
        std::size_t k = end;
        while (k > at_ && p[k - 1] != '\n' && p[k - 1] != '\r')
            --k;
        if (k > at_) {
            end = k + (p[k - 1] == '\r' && k < n && p[k] == '\n' ? 1 : 0);
        } else if (view_ == View::Utf8) {
            // A line that runs on: at the start of a character (one UTF-16 unit or a pair, never
            // half of one), at least one character on.
            while (end > at_ && (static_cast<unsigned char>(p[end]) & 0xC0) == 0x80)
                --end;
            if (end == at_)
                do
                    ++end;
                while (end < n && (static_cast<unsigned char>(p[end]) & 0xC0) == 0x80);
        }
    }
    const std::string_view part = bytes_.substr(at_, end - at_);
    const std::size_t unsplit = carry_.size() + UnsplitRoom(view_, part.size());
    const bool goesOn = end < n;
    std::size_t tail = 0;
    text.resize_and_overwrite(unsplit + SplitRoom(unsplit, bound_), [&](char16_t* out, std::size_t) {
        std::copy(carry_.begin(), carry_.end(), out);
        char16_t* w = out + carry_.size();
        const std::size_t shown =
            carry_.size() + (view_ == View::Utf8 ? ShowUtf8(part, w, breaks) : ansi::ToDisplay(part, w, breaks));
        return SplitLongLines(out, shown, breaks, bound_, goesOn, tail);
    });
    carry_.assign(text, text.size() - tail, tail);
    text.resize(text.size() - tail);
    at_ = end;
    carryBytes_ = carry_.empty() ? 0 : Bytes(view_, carry_, {}).size();
}

std::size_t PieceEnd(std::u16string_view text, std::size_t start, std::size_t bound) {
    bound = std::max<std::size_t>(bound, 2);
    const std::size_t limit = start + bound;
    for (std::size_t i = limit; i > limit - SpaceWindow(bound); --i)
        if (text[i - 1] == u' ' || text[i - 1] == u'\t')
            return i;
    const bool inPair =
        text[limit] >= 0xDC00 && text[limit] < 0xE000 && text[limit - 1] >= 0xD800 && text[limit - 1] < 0xDC00;
    return inPair ? limit - 1 : limit;
}

std::string Bytes(View view, std::u16string_view text, std::span<const LineBreak> breaks) {
    return view == View::Utf8 ? BytesUtf8(text, breaks) : ansi::FromDisplay(text, breaks);
}

Typed FromTyped(View view, std::u16string_view typed, bool keepBreaks) {
    Typed t;
    t.text.reserve(typed.size());
    const char16_t replacement = view == View::Utf8 ? u'\uFFFD' : u'?';
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char16_t c = typed[i];
        if (c == u'\r' || c == u'\n') {
            if (!keepBreaks) {
                t.text += replacement;
            } else if (c == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n') {
                t.text += u'\n';
                t.breaks.push_back(LineBreak::CrLf);
                ++i;
            } else {
                t.text += u'\n';
                t.breaks.push_back(c == u'\r' ? LineBreak::Cr : LineBreak::Lf);
            }
            continue;
        }
        const Character ch = NextCharacter(typed, i);
        if (!Holds(view, ch))
            t.text += replacement;
        else if (view == View::Windows1252)
            t.text += static_cast<char16_t>(ch.code);
        else
            Append(t.text, PlaceholderFor(ch.code).value_or(ch.code));
    }
    return t;
}

std::optional<char32_t> FirstRefused(View view, std::u16string_view typed, bool keepBreaks) {
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char16_t c = typed[i];
        if (c == u'\r' || c == u'\n') {
            if (!keepBreaks)
                return c;
            continue;
        }
        if (const Character ch = NextCharacter(typed, i); !Holds(view, ch))
            return ch.code;
    }
    return std::nullopt;
}

LineBreak EnterBreak(std::optional<LineBreak> endingTheLine, std::optional<LineBreak> aboveTheLine) {
    return endingTheLine.value_or(aboveTheLine.value_or(LineBreak::CrLf));
}

Seam SeamBetween(std::optional<LineBreak> earlier, bool earlierInserted, std::optional<LineBreak> later,
                 bool laterInserted) {
    if (later == LineBreak::Soft)
        return Seam::DropLater;
    if (earlier == LineBreak::Soft)
        return Seam::DropEarlier;
    if (earlier != LineBreak::Cr || later != LineBreak::Lf)
        return Seam::Keep;
    if (laterInserted)
        return Seam::LaterIsCrLf;
    if (earlierInserted)
        return Seam::EarlierIsCrLf;
    return Seam::Join;
}

} // namespace shown_text

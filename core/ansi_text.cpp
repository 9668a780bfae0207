#include "ansi_text.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ansi {
namespace {

constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t kParagraphSeparator = 0x2029;

constexpr std::array<char16_t, 256> MakeForward() {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
    return t;
}
constexpr auto kForward = MakeForward();

// Reverse lookup for the characters above U+00FF; below it a character is its own byte, except
// U+0080..U+009F, of which only the five undefined bytes' characters map back.
int HighToByte(char16_t c) {
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

int ToByte(char16_t c) {
    if (c < 0x80 || c >= 0xA0) {
        if (c <= 0xFF)
            return c;
        return HighToByte(c);
    }
    return HighToByte(c); // only the five C1 characters that stand for themselves
}

} // namespace

char16_t ToUnicode(unsigned char byte) {
    return kForward[byte];
}

bool IsMappable(char16_t c) {
    return ToByte(c) >= 0;
}

char FromUnicode(char16_t c) {
    const int b = ToByte(c);
    return static_cast<char>(b >= 0 ? b : '?');
}

std::size_t ToDisplay(std::string_view bytes, char16_t* out, std::vector<LineBreak>& breaks) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b == '\r') {
            if (i + 1 < n && p[i + 1] == '\n') {
                breaks.push_back(LineBreak::CrLf);
                ++i;
            } else {
                breaks.push_back(LineBreak::Cr);
            }
            out[w++] = u'\n';
        } else if (b == '\n') {
            breaks.push_back(LineBreak::Lf);
            out[w++] = u'\n';
        } else {
            out[w++] = kForward[b];
        }
    }
    return w;
}

std::string FromDisplay(std::u16string_view text, std::span<const LineBreak> breaks) {
    // Sized for a separator per break, each at most two bytes; one past the breaks grows it.
    std::string out(text.size() + breaks.size(), '\0');
    char* w = out.data();
    std::size_t k = 0;
    const auto convert = [&out, &w, &k, breaks](char16_t c) {
        if (c < 0x80 ? c != u'\n' : (c >= 0xA0 && c <= 0xFF)) {
            *w++ = static_cast<char>(c);
        } else if (c == u'\n' || c == kParagraphSeparator) {
            const std::string_view b = shown_text::BreakBytes(k < breaks.size() ? breaks[k] : LineBreak::CrLf);
            if (++k > breaks.size()) {
                const auto at = static_cast<std::size_t>(w - out.data());
                out.resize(out.size() + 1);
                w = out.data() + at;
            }
            w = std::copy(b.begin(), b.end(), w);
        } else {
            *w++ = FromUnicode(c);
        }
    };
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Reading the whole editor text is mostly this loop: sixteen characters at a time while each is
    // its own byte, that is below U+0100, not '\n' and not U+0080..U+009F.
    const __m128i highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i c1Mask = _mm_set1_epi16(static_cast<short>(0xFFE0));
    const __m128i c1 = _mm_set1_epi16(0x80);
    const __m128i lf = _mm_set1_epi16('\n');
    const auto special = [&](__m128i v) {
        const __m128i wide =
            _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, highByte), _mm_setzero_si128()), _mm_set1_epi16(-1));
        return _mm_or_si128(_mm_or_si128(wide, _mm_cmpeq_epi16(_mm_and_si128(v, c1Mask), c1)), _mm_cmpeq_epi16(v, lf));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        if (_mm_movemask_epi8(_mm_or_si128(special(lo), special(hi))) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(lo, hi));
            w += 16;
        } else {
            for (std::size_t t = 0; t < 16; ++t)
                convert(p[i + t]);
        }
    }
#endif
    for (; i < n; ++i)
        convert(p[i]);
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

} // namespace ansi

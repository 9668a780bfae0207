#include "ansi_text.h"

#include <algorithm>
#include <array>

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

char16_t ToUnicode(unsigned char byte) { return kForward[byte]; }

bool IsMappable(char16_t c) { return ToByte(c) >= 0; }

char FromUnicode(char16_t c) {
    const int b = ToByte(c);
    return static_cast<char>(b >= 0 ? b : '?');
}

std::string_view BreakBytes(LineBreak b) {
    switch (b) {
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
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

DisplayText ToDisplay(std::string_view bytes) {
    DisplayText d;
    d.text.resize(bytes.size());
    d.text.resize(ToDisplay(bytes, d.text.data(), d.breaks));
    return d;
}

std::string FromDisplay(std::u16string_view text, std::span<const LineBreak> breaks) {
    // Sized for a separator per break, each at most two bytes; one past the breaks grows it.
    std::string out(text.size() + breaks.size(), '\0');
    char* w = out.data();
    std::size_t k = 0;
    for (char16_t c : text) {
        if ((c < 0x80 && c != u'\n') || (c >= 0xA0 && c <= 0xFF)) {
            *w++ = static_cast<char>(c);
        } else if (c == u'\n' || c == kParagraphSeparator) {
            const std::string_view b = BreakBytes(k < breaks.size() ? breaks[k] : LineBreak::CrLf);
            if (++k > breaks.size()) {
                const auto at = static_cast<std::size_t>(w - out.data());
                out.resize(out.size() + 1);
                w = out.data() + at;
            }
            w = std::copy(b.begin(), b.end(), w);
        } else {
            *w++ = FromUnicode(c);
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

} // namespace ansi

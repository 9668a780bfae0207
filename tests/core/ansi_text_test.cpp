/*
 * Checks the conversion between Windows-1252 bytes and the UTF-16 text an editor shows, in both
 * directions. The first tests go a character at a time, against a table written out here rather
 * than taken from the code under test. The later ones convert whole texts: ToDisplay turns each
 * line break into one newline and records its kind in a separate list, and FromDisplay needs that
 * list, in the same order, to write the original bytes again. The tests share no state, so they
 * can run in any order.
 */
#include "ansi_text.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace std::string_literals;
using ansi::LineBreak;

namespace {

// Windows-1252 0x80..0x9F; the five bytes it leaves undefined stand for the C1 control of the same value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

TEST(AnsiText, everyByte_mapsToItsWindows1252Character) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // Only 0x80 to 0x9F go through the table: 0x80 reads entry 0, U+20AC, while 0x7F and 0xA0
        // stand for themselves.
        const char16_t expected = (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : static_cast<char16_t>(b);
        EXPECT_EQ(static_cast<unsigned>(ansi::ToUnicode(static_cast<unsigned char>(b))), unsigned{expected});
    }
}

TEST(AnsiText, allBytes_mapToDistinctCharactersThatMapBack) {
    std::set<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char16_t c = ansi::ToUnicode(static_cast<unsigned char>(b));
        seen.insert(c);
        EXPECT_TRUE(ansi::IsMappable(c));
        // Plain char may be signed, and 0x80 would then compare as -128; the cast brings it back
        // to 128.
        EXPECT_EQ(static_cast<unsigned char>(ansi::FromUnicode(c)), b);
    }
    // The set drops duplicates, so two bytes sharing a character would leave fewer than 256.
    EXPECT_EQ(seen.size(), 256u);
}

TEST(AnsiText, undefinedBytes_mapToTheirC1Controls) {
    for (const unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        SCOPED_TRACE(int{b});
        EXPECT_EQ(static_cast<unsigned>(ansi::ToUnicode(b)), unsigned{b});
        EXPECT_EQ(static_cast<unsigned char>(ansi::FromUnicode(static_cast<char16_t>(b))), b);
    }
}

TEST(AnsiText, unmappableCharacters_becomeQuestionMark) {
    // U+0080 and U+009F are C1 controls whose bytes Windows-1252 gives to other characters.
    for (const char16_t c : {u'\u0100', u'\u4E2D', u'\u2028', u'\u2029', char16_t{0x0080}, char16_t{0x0085},
                             char16_t{0x009F}, u'\uFFFD', u'\uFFFF', char16_t{0xD83D}, char16_t{0xDE00}}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_FALSE(ansi::IsMappable(c));
        EXPECT_EQ(ansi::FromUnicode(c), '?');
    }
    // A real question mark is mappable, so a '?' from FromUnicode does not tell by itself that a
    // character was lost; IsMappable does.
    EXPECT_TRUE(ansi::IsMappable(u'?'));
}

TEST(AnsiText, toDisplay_makesEveryBreakOneNewlineAndRecordsItsKind) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
        std::vector<LineBreak> breaks;
    };
    // A CR pairs only with an LF right after it: in "\r\r\n" the first CR stands alone and the
    // second makes a CrLf. The s suffix keeps the bytes from the NUL on, which a plain literal
    // would lose.
    const std::vector<Case> cases = {
        {"empty", "", u"", {}},
        {"crLf", "a\r\nb", u"a\nb", {LineBreak::CrLf}},
        {"loneCr", "a\rb", u"a\nb", {LineBreak::Cr}},
        {"loneLf", "a\nb", u"a\nb", {LineBreak::Lf}},
        {"lfCr", "a\n\rb", u"a\n\nb", {LineBreak::Lf, LineBreak::Cr}},
        {"crCrLf", "a\r\r\nb", u"a\n\nb", {LineBreak::Cr, LineBreak::CrLf}},
        {"trailingCr", "a\r", u"a\n", {LineBreak::Cr}},
        {"onlyBreaks", "\r\n\n\r", u"\n\n\n", {LineBreak::CrLf, LineBreak::Lf, LineBreak::Cr}},
        {"accentsAndNul", "a\xE7\xE3o\0\x80"s, u"a\u00E7\u00E3o\0\u20AC"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text(c.bytes.size(), u'\0');
        std::vector<LineBreak> breaks;
        // One unit per byte is room enough, as a CR LF pair shrinks to one newline: "a\r\nb" fills
        // 3 of 4 units, and the resize cuts the rest.
        text.resize(ansi::ToDisplay(c.bytes, text.data(), breaks));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(breaks, c.breaks);
    }
}

TEST(AnsiText, toDisplayIntoBuffer_fitsInByteCountAndAppendsBreaks) {
    const std::string bytes = "x\r\ny\rz\n";
    std::vector<char16_t> out(bytes.size()); // exactly the promised room; the sanitizers see any overrun
    // Starts with one entry, to show that the call adds after what the list holds instead of
    // clearing it.
    std::vector<LineBreak> breaks = {LineBreak::Lf};
    const std::size_t n = ansi::ToDisplay(bytes, out.data(), breaks);
    EXPECT_EQ(std::u16string(out.data(), n), u"x\ny\nz\n");
    EXPECT_EQ(breaks, (std::vector<LineBreak>{LineBreak::Lf, LineBreak::CrLf, LineBreak::Cr, LineBreak::Lf}));
}

TEST(AnsiText, displayRoundTrip_givesBackEveryByte) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"crLf", "um\r\ndois\r\ntr\xEAs"},
        {"loneCr", "um\rdois\r"},
        {"loneLf", "um\ndois\n"},
        {"lfCr", "um\n\rdois"},
        {"crCrLf", "um\r\r\ndois"},
        {"nul", "a\0b\0"s},
        {"allBytes", core_test::AllBytes()},
        {"allBytesReversed",
         [] {
             std::string s = core_test::AllBytes();
             std::ranges::reverse(s);
             return s;
         }()},
        {"trailingCrLf", "fim\r\n"},
        {"noTrailingBreak", "fim"},
        {"mixed", "\r\n\n\r\r\r\n\n\n\r"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::u16string text(bytes.size(), u'\0');
        std::vector<LineBreak> breaks;
        text.resize(ansi::ToDisplay(bytes, text.data(), breaks));
        // FromDisplay matches the nth newline to the nth record, so the counts must agree: "mixed"
        // has 10 bytes and 8 breaks.
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(text, u'\n')), breaks.size());
        EXPECT_EQ(std::ranges::count(text, u'\r'), 0);
        EXPECT_EQ(ansi::FromDisplay(text, breaks), bytes);

        // The editor may hand back its paragraph separator in place of '\n'.
        std::u16string paragraphs = text;
        // As a lone character U+2029 is unmappable, but in a text it must count as a break and not
        // become '?'.
        std::ranges::replace(paragraphs, u'\n', u'\u2029');
        EXPECT_EQ(ansi::FromDisplay(paragraphs, breaks), bytes);
    }
}

TEST(AnsiText, fromDisplay_writesCrLfForBreaksBeyondTheRecordedOnes) {
    // Lines the user added have no recorded kind.
    const std::vector<LineBreak> breaks = {LineBreak::Lf};
    // The one record goes to the first break; the second, a U+2029, and the third find none left
    // and become CR LF.
    EXPECT_EQ(ansi::FromDisplay(u"a\nb\u2029c\nd", breaks), "a\nb\r\nc\r\nd");
    EXPECT_EQ(ansi::FromDisplay(u"a\nb", {}), "a\r\nb");
}

TEST(AnsiText, fromDisplay_encodesTypedCharactersAsWindows1252) {
    EXPECT_EQ(ansi::FromDisplay(u"a\u00E7\u00E3o voc\u00EA \u20AC\u2122\u0178", {}), "a\xE7\xE3o voc\xEA \x80\x99\x9F");
    // What has no byte is lost for good, one '?' for each of these characters.
    EXPECT_EQ(ansi::FromDisplay(u"\u4E2D\u0100x", {}), "??x");
}

} // namespace

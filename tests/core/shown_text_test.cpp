#include "document_model.h"
#include "shown_text.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;
using namespace std::string_view_literals;
using shown_text::LineBreak;
using shown_text::View;

namespace {

constexpr LineBreak CrLf = LineBreak::CrLf;
constexpr LineBreak Lf = LineBreak::Lf;
constexpr LineBreak Cr = LineBreak::Cr;
constexpr LineBreak Soft = LineBreak::Soft;

// A short list in a table row: the rows stay literal data, which compiles far faster than rows of
// vectors and strings built at start-up.
template <typename T> struct Few {
    constexpr Few(std::initializer_list<T> items) : size(items.size()) { std::ranges::copy(items, at); }
    std::vector<T> All() const { return {at, at + size}; }
    T at[6]{};
    std::size_t size;
};

// ---- Which view the bytes get ----

struct ViewCase {
    const char* name;
    std::string_view bytes;
    View view;
};

class ChooseViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ChooseViewTest, followsTheBytes) {
    EXPECT_EQ(shown_text::ChooseView(GetParam().bytes), GetParam().view);
}

const ViewCase kViewCases[] = {
    {"empty", "", View::Utf8},
    {"ascii", "um texto\r\ncomum\tfim", View::Utf8},
    {"utf8Portuguese", "a\xC3\xA7\xC3\xA3o, cora\xC3\xA7\xC3\xA3o, voc\xC3\xAA \xE2\x80\x9Cok\xE2\x80\x9D", View::Utf8},
    {"windows1252Portuguese", "a\xE7\xE3o, cora\xE7\xE3o, voc\xEA", View::Windows1252},
    {"cutAtTheEnd", "a\xC3\xA7\xC3", View::Windows1252},
    {"cutFourByteAtTheEnd", "ok \xF0\x9F\x98", View::Windows1252},
    {"overlongNul", "a\xC0\x80z", View::Windows1252},
    {"overlongThreeByte", "\xE0\x80\xAF", View::Windows1252},
    {"surrogate", "\xED\xA0\x80", View::Windows1252},
    {"lastBeforeSurrogates", "\xED\x9F\xBF", View::Utf8},
    {"aboveU10FFFF", "\xF4\x90\x80\x80", View::Windows1252},
    {"u10FFFF", "\xF4\x8F\xBF\xBF", View::Utf8},
    {"f5Lead", "\xF5\x80\x80\x80", View::Windows1252},
    {"loneContinuation", "abc\x80", View::Windows1252},
    {"bom", "\xEF\xBB\xBFtexto", View::Utf8},
    {"nul", "a\0b"sv, View::Utf8},
    {"lineSeparator", "a\xE2\x80\xA8z", View::Utf8},
    {"nbsp", "a\xC2\xA0z", View::Utf8},
    {"emoji", "\xF0\x9F\x98\x80", View::Utf8},
    {"reservedBlockStart", "x\xF3\xB0\x80\x80", View::Windows1252},
    {"reservedBlockEnd", "x\xF3\xB0\x87\xBF", View::Windows1252},
    {"justPastReservedBlock", "x\xF3\xB0\x88\x80", View::Utf8},
    // "ação" encoded with 100: the lead byte C5 is followed by a quote, not a continuation.
    {"encodedUtf8Text", "\xC5\x27\x0B\x27\x07\xD3", View::Windows1252},
    // A long ASCII run before and after the fault, so the eight-byte steps pass over it.
    {"faultAfterLongAscii",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3" // 37 a, 20 b
     "bbbbbbbbbbbbbbbbbbbb",
     View::Windows1252},
    {"utf8AfterLongAscii",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA7" // 37 a, 20 b
     "bbbbbbbbbbbbbbbbbbbb",
     View::Utf8}};

INSTANTIATE_TEST_SUITE_P(Table, ChooseViewTest, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bytes to what the editor shows, and back ----

struct ShowCase {
    const char* name;
    std::string_view bytes;
    View view;
    std::u16string_view text;
    Few<LineBreak> breaks;
};

class ShowTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowTest, showsAndGivesBackEveryByte) {
    const ShowCase& c = GetParam();
    const shown_text::Shown s = shown_text::Show(c.bytes);
    EXPECT_EQ(s.view, c.view);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.breaks, c.breaks.All());
    EXPECT_EQ(shown_text::Bytes(s.view, s.text, s.breaks), c.bytes);
    // The editor hands back its paragraph separator in place of '\n'.
    std::u16string paragraphs = s.text;
    std::ranges::replace(paragraphs, u'\n', u'\u2029');
    EXPECT_EQ(shown_text::Bytes(s.view, paragraphs, s.breaks), c.bytes);
}

const ShowCase kShowCases[] = {
    {"empty", "", View::Utf8, u"", {}},
    {"utf8Lines",
     "a\xC3\xA7\xC3\xA3o\r\nvoc\xC3\xAA\nfim\r",
     View::Utf8,
     u"a\u00E7\u00E3o\nvoc\u00EA\nfim\n",
     {CrLf, Lf, Cr}},
    {"windows1252Lines",
     "a\xE7\xE3o\r\nvoc\xEA\rx\x80",
     View::Windows1252,
     u"a\u00E7\u00E3o\nvoc\u00EA\nx\u20AC",
     {CrLf, Cr}},
    {"lfCrIsTwoBreaks", "a\n\rb", View::Utf8, u"a\n\nb", {Lf, Cr}},
    {"crCrLfIsTwoBreaks", "a\r\r\nb", View::Utf8, u"a\n\nb", {Cr, CrLf}},
    {"emojiIsASurrogatePair", "\xF0\x9F\x98\x80!", View::Utf8, u"\U0001F600!", {}},
    {"tabStaysATab", "a\tb", View::Utf8, u"a\tb", {}},
    // Qt's special characters show as placeholders from the reserved block.
    {"nulAndControls", "\0\x01\x1F\x7F"sv, View::Utf8, u"\U000F0000\U000F0001\U000F001F\U000F007F", {}},
    {"c1Controls", "\xC2\x80\xC2\x85\xC2\x9F", View::Utf8, u"\U000F0080\U000F0085\U000F009F", {}},
    {"separators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"
     "c",
     View::Utf8,
     u"a\U000F0100b\U000F0101c",
     {}},
    {"frameAndObjectMarks", "\xEF\xB7\x90\xEF\xB7\x91\xEF\xBF\xBC", View::Utf8, u"\U000F0102\U000F0103\U000F0104", {}},
    {"bomAnywhere", "\xEF\xBB\xBFx\xEF\xBB\xBF", View::Utf8, u"\U000F0105x\U000F0105", {}},
    {"nbspStaysSoftHyphenHasAPlaceholder", "\xC2\xA0\xC2\xAD", View::Utf8, u"\u00A0\U000F0106", {}},
    // In the Windows-1252 view every byte is its own character, as before.
    {"windows1252KeepsControls", "\0\x01\x7F\x81\xA0\xFF"sv, View::Windows1252, u"\0\x01\x7F\x81\xA0\xFF"sv, {}}};

INSTANTIATE_TEST_SUITE_P(Table, ShowTest, ::testing::ValuesIn(kShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowRoundTrip, everyByteComesBackInBothViews) {
    std::string all = core_test::AllBytes();
    std::string reversed = all;
    std::ranges::reverse(reversed);
    std::string utf8;
    // Every code point class: ASCII, two, three and four bytes, the specials and the edges.
    for (const char32_t c :
         {U'a',          U'\u00E7',     U'\u00A0', U'\u0080', U'\u07FF', U'\u0800', U'\u2028',     U'\u2029',
          U'\uFDD0',     U'\uFDD1',     U'\uFFFC', U'\uFEFF', U'\uFFFD', U'\uFFFF', U'\U00010000', U'\U000EFFFF',
          U'\U000F0200', U'\U0010FFFF', U'\0',     U'\x1B',   U'\r',     U'\n'}) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const std::vector<std::pair<std::string, View>> cases = {
        {all, View::Windows1252}, {reversed, View::Windows1252}, {utf8, View::Utf8}, {utf8 + utf8, View::Utf8}};
    for (const auto& [bytes, view] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const shown_text::Shown s = shown_text::Show(bytes);
        ASSERT_EQ(s.view, view);
        EXPECT_LE(s.text.size(), shown_text::ShownRoom(view, bytes.size()));
        EXPECT_EQ(shown_text::Bytes(s.view, s.text, s.breaks), bytes);
        // Nothing that Qt would take for a break, a frame or an object, nor a character it hides.
        for (const char16_t c : s.text) {
            EXPECT_NE(c, u'\r');
            EXPECT_NE(c, u'\u2028');
            EXPECT_NE(c, u'\u2029');
            EXPECT_NE(c, u'\uFDD0');
            EXPECT_NE(c, u'\uFFFC');
            if (view == View::Utf8) {
                EXPECT_TRUE(c == u'\n' || c == u'\t' || c >= 0x20) << static_cast<unsigned>(c);
            }
        }
    }
}

TEST(ShowRoundTrip, bytesWritesCrLfForBreaksBeyondTheRecordedOnes) {
    for (const View view : {View::Utf8, View::Windows1252}) {
        EXPECT_EQ(shown_text::Bytes(view, u"a\nb\u2029c", std::vector<LineBreak>{Lf}), "a\nb\r\nc");
        EXPECT_EQ(shown_text::Bytes(view, u"a\nb", {}), "a\r\nb");
    }
}

TEST(ShowRoundTrip, loneSurrogateInTheUtf8View_isWrittenAsReplacementCharacter) {
    EXPECT_EQ(shown_text::Bytes(View::Utf8, u"a\xD800z", {}), "a\xEF\xBF\xBDz");
    EXPECT_EQ(shown_text::Bytes(View::Utf8, u"a\xDC00", {}), "a\xEF\xBF\xBD");
}

// ---- What typed or pasted text is stored as ----

struct TypedCase {
    const char* name;
    View view;
    std::u16string_view typed;
    bool keepBreaks;
    std::u16string_view text;
    Few<LineBreak> breaks;
    std::string_view bytes;
};

class FromTypedTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(FromTypedTest, storesWhatTheViewHolds) {
    const TypedCase& c = GetParam();
    const shown_text::Typed t = shown_text::FromTyped(c.view, c.typed, c.keepBreaks);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.breaks, c.breaks.All());
    const std::string bytes = shown_text::Bytes(c.view, t.text, t.breaks);
    EXPECT_EQ(bytes, c.bytes);
    // At most three bytes a unit in UTF-8 (a lone surrogate's U+FFFD), two in Windows-1252 (CR LF).
    EXPECT_LE(bytes.size(), (c.view == View::Utf8 ? 3 : 2) * t.text.size());
    // Shown afresh, the bytes show as what was stored, and typing never leaves the UTF-8 view.
    const shown_text::Shown again = shown_text::Show(c.view, bytes);
    EXPECT_EQ(again.text, t.text);
    if (c.view == View::Utf8) {
        EXPECT_EQ(shown_text::ChooseView(bytes), View::Utf8);
    }
}

const TypedCase kTypedCases[] = {
    {"utf8Accents",
     View::Utf8,
     u"ação €“”",
     false,
     u"ação €“”",
     {},
     "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D"},
    {"utf8Emoji", View::Utf8, u"\U0001F600", false, u"\U0001F600", {}, "\xF0\x9F\x98\x80"},
    {"utf8SpecialsGetPlaceholders",
     View::Utf8,
     u"\u2028\u2029\uFEFF\0"sv,
     false,
     u"\U000F0100\U000F0101\U000F0105\U000F0000",
     {},
     "\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF\0"sv},
    {"utf8ReservedBecomesReplacement",
     View::Utf8,
     u"\U000F0041\U000F0100",
     false,
     u"\uFFFD\uFFFD",
     {},
     "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"utf8LoneSurrogate", View::Utf8, u"a\xD83Dz", false, u"a\uFFFDz", {}, "a\xEF\xBF\xBDz"},
    {"utf8TypedBreakCharacter",
     View::Utf8,
     u"a\rb\n",
     false,
     u"a\uFFFDb\uFFFD",
     {},
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"},
    {"utf8PastedBreaks",
     View::Utf8,
     u"1\r\n2\n3\r4\n\r",
     true,
     u"1\n2\n3\n4\n\n",
     {CrLf, Lf, Cr, Lf, Cr},
     "1\r\n2\n3\r4\n\r"},
    {"windows1252Accents", View::Windows1252, u"ação €", false, u"ação €", {}, "a\xE7\xE3o \x80"},
    {"windows1252Foreign", View::Windows1252, u"\u0142\U0001F600\u2028", false, u"???", {}, "???"},
    {"windows1252PastedBreaks", View::Windows1252, u"x\ry\r\n", true, u"x\ny\n", {Cr, CrLf}, "x\ry\r\n"}};

INSTANTIATE_TEST_SUITE_P(Table, FromTypedTest, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the editor refuses to store: the first character the view cannot hold, as its code point.
struct RefusedCase {
    const char* name;
    View view;
    std::u16string_view typed;
    bool keepBreaks;
    std::optional<char32_t> refused;
};

class FirstRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FirstRefusedTest, namesTheFirstCharacterTheViewCannotHold) {
    const RefusedCase& c = GetParam();
    EXPECT_EQ(shown_text::FirstRefused(c.view, c.typed, c.keepBreaks), c.refused);
}

const RefusedCase kRefusedCases[] = {
    {"utf8EverythingElse", View::Utf8, u"ação €\U0001F600\u2028\uFEFF\0\t"sv, false, std::nullopt},
    {"utf8ReservedFirst", View::Utf8, u"ok\U000F0000", false, U'\U000F0000'},
    {"utf8ReservedLast", View::Utf8, u"\U000F01FF", false, U'\U000F01FF'},
    {"utf8JustPastTheReserved", View::Utf8, u"\U000F0200\U000EFFFF", false, std::nullopt},
    {"utf8LoneHighSurrogate", View::Utf8, u"a\xD83Dz", false, char32_t{0xD83D}},
    {"utf8LoneLowSurrogate", View::Utf8, u"\xDE00", false, char32_t{0xDE00}},
    {"utf8TypedBreak", View::Utf8, u"a\r", false, U'\r'},
    {"utf8PastedBreaks", View::Utf8, u"a\r\nb\nc\r", true, std::nullopt},
    {"windows1252Held", View::Windows1252, u"ação €“”\u0081\u008D\u00FF", false, std::nullopt},
    {"windows1252LWithStroke", View::Windows1252, u"ab\u0142", false, U'\u0142'},
    {"windows1252EmojiIsOneCharacter", View::Windows1252, u"\U0001F600", false, U'\U0001F600'},
    {"windows1252FirstOfMany", View::Windows1252, u"\u4E2D\u0142", false, U'\u4E2D'},
    {"windows1252LineSeparator", View::Windows1252, u"\u2028", false, U'\u2028'},
    {"windows1252C1WithoutAByte", View::Windows1252, u"\u0085", false, U'\u0085'},
    {"windows1252PastedBreaks", View::Windows1252, u"x\ry\r\n", true, std::nullopt}};

INSTANTIATE_TEST_SUITE_P(Table, FirstRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Line-break rules ----

TEST(BreakRules, enterTakesTheBreakOfTheLineItSplits) {
    struct Case {
        const char* name;
        std::optional<LineBreak> ending, above;
        LineBreak expected;
    };
    const std::vector<Case> cases = {
        {"lfLine", Lf, CrLf, Lf},
        {"crLine", Cr, std::nullopt, Cr},
        {"lastLineAfterCr", std::nullopt, Cr, Cr},
        {"onlyLine", std::nullopt, std::nullopt, CrLf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_text::EnterBreak(c.ending, c.above), c.expected);
    }
}

TEST(BreakRules, seamBetweenLoneCrAndLoneLf) {
    using shown_text::Seam;
    struct Case {
        const char* name;
        std::optional<LineBreak> earlier;
        bool earlierNew;
        std::optional<LineBreak> later;
        bool laterNew;
        Seam expected;
    };
    const std::vector<Case> cases = {
        {"insertedLfAfterLoneCr", Cr, false, Lf, true, Seam::LaterIsCrLf},
        {"insertedCrBeforeLoneLf", Cr, true, Lf, false, Seam::EarlierIsCrLf},
        {"deletionBringsThemTogether", Cr, false, Lf, false, Seam::Join},
        {"lfThenCrStaysTwo", Lf, false, Cr, false, Seam::Keep},
        {"crThenCr", Cr, false, Cr, true, Seam::Keep},
        {"crLfThenLf", CrLf, false, Lf, true, Seam::Keep},
        {"crThenCrLf", Cr, true, CrLf, false, Seam::Keep},
        // An empty piece goes with a soft break beside it, never with a real one.
        {"emptyPieceBeforeSoft", Lf, true, Soft, false, Seam::DropLater},
        {"emptyPieceAfterSoft", Soft, false, Cr, true, Seam::DropEarlier},
        {"emptyPieceBetweenSofts", Soft, false, Soft, false, Seam::DropLater},
        {"crThenSoftThenNothingElse", Cr, false, Soft, false, Seam::DropLater},
        {"firstLineBeforeSoft", std::nullopt, false, Soft, false, Seam::DropLater},
        {"lastLineAfterSoft", Soft, false, std::nullopt, false, Seam::DropEarlier},
        {"emptyFirstLineBeforeLf", std::nullopt, false, Lf, true, Seam::Keep},
        {"emptyLastLineAfterCr", Cr, true, std::nullopt, false, Seam::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_text::SeamBetween(c.earlier, c.earlierNew, c.later, c.laterNew), c.expected);
    }
}

// ---- The document's edits: bytes after each, and what the editor shows ----

enum class Op { Type, Paste, Erase, Enter };

struct EditCase {
    const char* name;
    std::string_view before;
    Op op;
    std::size_t from, to;
    std::u16string_view typed;
    std::string_view after;
    Few<std::u16string_view> lines; // what the editor shows after the edit
};

class DocumentEditTest : public ::testing::TestWithParam<EditCase> {};

std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (const char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

TEST_P(DocumentEditTest, bytesAreWhatReopeningShows) {
    const EditCase& c = GetParam();
    document_model::Document doc;
    doc.Replace(c.before);
    const document_model::Document before = doc;
    switch (c.op) {
    case Op::Type:
        doc.Type(c.from, c.to, c.typed, false);
        break;
    case Op::Paste:
        doc.Type(c.from, c.to, c.typed, true);
        break;
    case Op::Erase:
        doc.Erase(c.from, c.to);
        break;
    case Op::Enter:
        doc.Enter(c.from, c.to);
        break;
    }
    EXPECT_EQ(doc.Read(), c.after);
    const std::vector<std::u16string_view> lines = c.lines.All();
    EXPECT_EQ(Lines(doc.Shown().text), std::vector<std::u16string>(lines.begin(), lines.end()));
    // Opening the saved bytes shows exactly what the editor showed.
    const shown_text::Shown reopened = shown_text::Show(doc.View(), doc.Read());
    EXPECT_EQ(reopened.text, doc.Shown().text);
    EXPECT_EQ(reopened.breaks, doc.Shown().breaks);
    // The edit changed the text (undo, which brings back the text before it, is Qt's and is checked
    // on the editor in memo_test's breakSeam_showsWhatTheBytesHold).
    EXPECT_FALSE(doc == before);
}

const EditCase kEditCases[] = {
    // Deleting X between a lone CR and a lone LF leaves CR LF: one break, no empty line.
    {"deleteBetweenCrAndLf", "a\rX\nb", Op::Erase, 2, 3, u"", "a\r\nb", {u"a", u"b"}},
    {"deleteAcrossToCrAndLf", "a\rX\r\nY\nb", Op::Erase, 2, 5, u"", "a\r\nb", {u"a", u"b"}},
    {"deleteBetweenLfAndCrKeepsBoth", "a\nX\rb", Op::Erase, 2, 3, u"", "a\n\rb", {u"a", u"", u"b"}},
    // Enter at the start of a line after a lone CR writes its LF as CR LF.
    {"enterAfterLoneCr", "a\rb\nc", Op::Enter, 2, 2, u"", "a\r\r\nb\nc", {u"a", u"", u"b", u"c"}},
    {"enterInLfLine", "ab\ncd", Op::Enter, 1, 1, u"", "a\nb\ncd", {u"a", u"b", u"cd"}},
    {"enterOnLastLine", "ab\rcd", Op::Enter, 4, 4, u"", "ab\rc\rd", {u"ab", u"c", u"d"}},
    {"enterOverSelection", "abc\ndef\rghi", Op::Enter, 1, 6, u"", "a\rf\rghi", {u"a", u"f", u"ghi"}},
    {"pasteLfAfterLoneCr", "a\rb", Op::Paste, 2, 2, u"\nx", "a\r\r\nxb", {u"a", u"", u"xb"}},
    {"pasteCrBeforeLoneLf", "a\nb", Op::Paste, 1, 1, u"x\r", "ax\r\n\nb", {u"ax", u"", u"b"}},
    {"pasteLoneBreakBetweenCrAndLf", "a\r\nb", Op::Paste, 1, 1, u"\r", "a\r\r\nb", {u"a", u"", u"b"}},
    {"pasteReplacingTheLineBetween", "a\rX\nb", Op::Paste, 2, 3, u"\n", "a\r\r\n\nb", {u"a", u"", u"", u"b"}},
    {"typeIntoTheLineBetween", "a\rX\nb", Op::Type, 2, 3, u"Y", "a\rY\nb", {u"a", u"Y", u"b"}},
    {"typeUtf8", "a\r\nb", Op::Type, 3, 3, u"ção", "a\r\nb\xC3\xA7\xC3\xA3o", {u"a", u"bção"}},
    {"typeWindows1252", "caf\xE9", Op::Type, 4, 4, u"ç", "caf\xE9\xE7", {u"café\u00E7"}}};

INSTANTIATE_TEST_SUITE_P(Table, DocumentEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentTest, typingKeepsTheView) {
    document_model::Document doc;
    doc.Replace("caf\xC3");
    ASSERT_EQ(doc.View(), View::Windows1252);
    // The bytes become well-formed UTF-8, but the view the user types in stays.
    doc.Type(4, 4, u"\u00A9", false);
    EXPECT_EQ(doc.Read(), "caf\xC3\xA9");
    EXPECT_EQ(doc.View(), View::Windows1252);
    EXPECT_EQ(doc.Shown().text, u"caf\u00C3\u00A9");
}

// ---- Long lines shown in pieces ----

// The shown text with each soft break as '|' and each real one as '\n'.
std::u16string Pieces(const shown_text::Shown& s) {
    std::u16string out = s.text;
    std::size_t k = 0;
    for (char16_t& c : out)
        if (c == u'\n' && s.breaks[k++] == Soft)
            c = u'|';
    return out;
}

// What every split text keeps: the bytes, no piece past the bound, no empty piece, no surrogate
// pair parted, and without its soft breaks it is the text shown unsplit.
void CheckPieces(const shown_text::Shown& s, std::string_view bytes, std::size_t bound) {
    EXPECT_EQ(shown_text::Bytes(s.view, s.text, s.breaks), bytes);
    ASSERT_EQ(static_cast<std::size_t>(std::count(s.text.begin(), s.text.end(), u'\n')), s.breaks.size());
    std::size_t start = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i <= s.text.size(); ++i) {
        if (i < s.text.size() && s.text[i] != u'\n')
            continue;
        const bool softBefore = k > 0 && s.breaks[k - 1] == Soft;
        const bool softAfter = i < s.text.size() && s.breaks[k] == Soft;
        if (softBefore || softAfter) {
            EXPECT_GT(i, start) << "an empty piece at " << start;
            EXPECT_LE(i - start, bound) << "a piece longer than the bound at " << start;
        }
        if (softAfter) {
            EXPECT_FALSE(s.text[i - 1] >= 0xD800 && s.text[i - 1] < 0xDC00) << "a pair parted at " << i;
        }
        start = i + 1;
        ++k;
    }
    const shown_text::Shown whole = shown_text::Show(s.view, bytes, std::size_t{1} << 30);
    const shown_text::Shown unsplit = document_model::Unsplit(s);
    EXPECT_EQ(unsplit.text, whole.text);
    EXPECT_EQ(unsplit.breaks, whole.breaks);
}

struct SplitCase {
    const char* name;
    std::string_view bytes;
    std::size_t bound;
    std::u16string_view pieces; // soft breaks as '|'
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

void CheckSplit(const SplitCase& c) {
    const shown_text::Shown s = shown_text::Show(c.bytes, c.bound);
    EXPECT_EQ(Pieces(s), c.pieces);
    CheckPieces(s, c.bytes, std::max<std::size_t>(2, c.bound));
    // Splitting in place needs no more room than promised: exactly that room, on the heap, where
    // the sanitizers see a write past it.
    std::vector<LineBreak> breaks;
    const shown_text::View view = shown_text::ChooseView(c.bytes);
    const std::size_t room = shown_text::ShownRoom(view, c.bytes.size(), c.bound);
    const auto buffer = std::make_unique<char16_t[]>(room);
    const std::size_t shown = shown_text::ShowInto(view, c.bytes, c.bound, buffer.get(), breaks);
    ASSERT_LE(shown, room);
    EXPECT_EQ(std::u16string_view(buffer.get(), shown), s.text);
    EXPECT_EQ(breaks, s.breaks);
}

TEST_P(SplitTest, longLinesShowInPieces) {
    CheckSplit(GetParam());
}

TEST(SplitRoundTrip, wordsAtTheRealBound) {
    const std::string bytes = std::string(shown_text::kPieceBound - 100, 'a') + " " + std::string(200, 'b');
    const std::u16string pieces =
        std::u16string(shown_text::kPieceBound - 100, u'a') + u" |" + std::u16string(200, u'b');
    CheckSplit({"wordsAtRealBound", bytes, shown_text::kPieceBound, pieces});
}

const SplitCase kSplitCases[] = {
    {"atTheBoundStaysWhole", "abcdefgh", 8, u"abcdefgh"},
    {"emptyText", "", 4, u""},
    {"boundOfOneActsAsTwo", "abcde", 1, u"ab|cd|e"},
    {"boundOfZeroActsAsTwo", "abc", 0, u"ab|c"},
    {"runSplitAtTheBound", "abcdefghij", 4, u"abcd|efgh|ij"},
    {"oneOverTheBound", "abcde", 4, u"abcd|e"},
    // Bound 16 looks back 4 units for a space or tab and splits after it.
    {"afterSpaceNearTheBound", "aaaaaaaaaaaa bbbbbbbbb", 16, u"aaaaaaaaaaaa |bbbbbbbbb"},
    {"afterTheLastSpaceNearTheBound", "aaaaaaaaaaa b ccccccccc", 16, u"aaaaaaaaaaa b |ccccccccc"},
    {"afterTabNearTheBound", "aaaaaaaaaaaaaa\tbbbb", 16, u"aaaaaaaaaaaaaa\t|bbbb"},
    {"spaceRightBeforeTheBound", "aaaaaaaaaaaaaaa bbbb", 16, u"aaaaaaaaaaaaaaa |bbbb"},
    {"spaceTooFarBackIsIgnored", "aaaa bbbbbbbbbbbbbbbbbbbb", 16, u"aaaa bbbbbbbbbbb|bbbbbbbbb"},
    {"spaceJustPastTheBoundIsIgnored", "aaaaaaaaaaaaaaaa bbbb", 16, u"aaaaaaaaaaaaaaaa| bbbb"},
    // A surrogate pair (here an emoji, then a placeholder for a control) is never parted.
    {"pairAcrossTheBound",
     "abc\xF0\x9F\x98\x80"
     "d",
     4, u"abc|\U0001F600d"},
    {"placeholderAcrossTheBound",
     "abc\x01"
     "d",
     4, u"abc|\U000F0001d"},
    {"pairEndingAtTheBound",
     "ab\xF0\x9F\x98\x80"
     "cd",
     4, u"ab\U0001F600|cd"},
    // A break is never inside a piece, CR LF included, and short lines stay as they are.
    {"crLfAtTheBound", "abcd\r\nefgh", 4, u"abcd\nefgh"},
    {"crLfInWindows1252",
     "ab\xE9"
     "d\r\nefghi",
     4, u"ab\u00E9d\nefgh|i"},
    {"eachLineOnItsOwn", "aaaaaaaaaa\nbb\rcccccc", 4, u"aaaa|aaaa|aa\nbb\ncccc|cc"},
    {"emptyLinesStay", "\r\n\r\nabcdef\r\n", 4, u"\n\nabcd|ef\n"}};

INSTANTIATE_TEST_SUITE_P(Table, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplitRoundTrip, openThenSaveKeepsEveryByte) {
    // Long texts at the real bound: an encoded text has no breaks left and any byte at all.
    std::string encoded;
    std::uint32_t x = 12345;
    for (int i = 0; i < 50000; ++i) {
        x = x * 1103515245u + 12345u;
        encoded += static_cast<char>(x >> 23);
    }
    std::string emoji;
    while (emoji.size() < 30000)
        emoji += "a\xF0\x9F\x98\x80";
    std::string words;
    while (words.size() < 30000)
        words += "uma palavra\tcomum ";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"encoded", encoded},
        {"emojiAcrossEveryBound", emoji},
        {"words", words},
        {"crLfAroundTheBound", std::string(shown_text::kPieceBound - 1, 'x') + "\r\n" +
                                   std::string(shown_text::kPieceBound + 1, 'y') + "\r" + std::string(5000, 'z')},
        {"controlsAsPlaceholders", std::string(5000, '\x01') + std::string(5000, '\x7F')},
        {"oneLineOfTheBound", std::string(shown_text::kPieceBound, 'q')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const shown_text::Shown s = shown_text::Show(bytes);
        CheckPieces(s, bytes, shown_text::kPieceBound);
        CheckPieces(shown_text::Show(View::Windows1252, bytes), bytes, shown_text::kPieceBound);
    }
}

// Edits on a document shown in pieces of 4 units: what it shows after ('|' a soft break), its
// bytes, and where the cursor ends.
struct PieceEditCase {
    const char* name;
    std::string_view before;
    Op op;
    std::size_t from, to;
    std::u16string_view typed;
    std::u16string_view pieces;
    std::string_view after;
    std::size_t cursor;
};

class DocumentPieceTest : public ::testing::TestWithParam<PieceEditCase> {};

TEST_P(DocumentPieceTest, editsAcrossPiecesKeepTheBytesAndNoEmptyPiece) {
    const PieceEditCase& c = GetParam();
    document_model::Document doc(4);
    doc.Replace(c.before);
    std::size_t cursor = 0;
    switch (c.op) {
    case Op::Type:
        cursor = doc.Type(c.from, c.to, c.typed, false);
        break;
    case Op::Paste:
        cursor = doc.Type(c.from, c.to, c.typed, true);
        break;
    case Op::Erase:
        cursor = doc.Erase(c.from, c.to);
        break;
    case Op::Enter:
        cursor = doc.Enter(c.from, c.to);
        break;
    }
    EXPECT_EQ(Pieces(doc.Shown()), c.pieces);
    EXPECT_EQ(doc.Read(), c.after);
    EXPECT_EQ(cursor, c.cursor);
    // No piece is ever empty, and none longer than twice the bound survives an edit.
    CheckPieces(doc.Shown(), c.after, 2 * 4);
}

const PieceEditCase kPieceEditCases[] = {
    {"erasingTheLastPiece", "abcdefgh", Op::Erase, 5, 9, u"", u"abcd", "abcd", 4},
    {"erasingTheFirstPiece", "abcdefgh", Op::Erase, 0, 4, u"", u"efgh", "efgh", 0},
    {"erasingAMiddlePiece", "abcdefghijkl", Op::Erase, 5, 9, u"", u"abcd|ijkl", "abcdijkl", 5},
    {"erasingAPieceBeforeABreak", "abcdef\r\nxy", Op::Erase, 5, 7, u"", u"abcd\nxy", "abcd\r\nxy", 4},
    {"erasingAcrossASoftBreak", "abcdefgh", Op::Erase, 3, 6, u"", u"abcfgh", "abcfgh", 3},
    {"enterAtAPieceStart", "abcdefgh\nxy", Op::Enter, 5, 5, u"", u"abcd\nefgh\nxy", "abcd\nefgh\nxy", 5},
    {"enterAtAPieceEnd", "abcdefgh\nxy", Op::Enter, 4, 4, u"", u"abcd\nefgh\nxy", "abcd\nefgh\nxy", 5},
    // Enter takes the first real break after it, past the soft ones, and on the last line
    // the first real one above it.
    {"enterTakesTheBreakPastThePieces", "abcdefghij\r", Op::Enter, 1, 1, u"", u"a\nbcd|efgh|ij\n", "a\rbcdefghij\r", 2},
    {"enterOnTheLastLineTakesTheBreakAbove", "x\nabcdefghij", Op::Enter, 13, 13, u"", u"x\nabcd|efgh|i\nj",
     "x\nabcdefghi\nj", 14},
    {"enterAtTheStartOfTheLastPiece", "x\nabcdefghij", Op::Enter, 12, 12, u"", u"x\nabcd|efgh\nij", "x\nabcdefgh\nij",
     12},
    {"enterInTextOfOneLine", "abcdefgh", Op::Enter, 2, 2, u"", u"ab\ncd|efgh", "ab\r\ncdefgh", 3},
    // A piece grown past twice the bound is split again from its start; the cursor moves
    // past each split before it.
    {"typingPastTwiceTheBound", "abcdefg", Op::Type, 2, 2, u"12345", u"ab12|345c|d|efg", "ab12345cdefg", 8},
    {"typingUpToTwiceTheBound", "abcdefg", Op::Type, 0, 0, u"1234", u"1234abcd|efg", "1234abcdefg", 4},
    {"pastingALongLine", "ab", Op::Paste, 2, 2, u"cdefghijk", u"abcd|efgh|ijk", "abcdefghijk", 13},
    {"pastingLinesSplitsOnlyTheLongOnes", "ab", Op::Paste, 1, 1, u"123456789\nx\r0123456789",
     u"a123|4567|89\nx\n0123|4567|89b", "a123456789\nx\r0123456789b", 27},
    // Replacing a piece with a break: the empty pieces either side go with their soft breaks.
    {"pastingABreakOverAMiddlePiece", "abcdefghijkl", Op::Paste, 5, 9, u"\n", u"abcd\nijkl", "abcd\nijkl", 5}};

INSTANTIATE_TEST_SUITE_P(Table, DocumentPieceTest, ::testing::ValuesIn(kPieceEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A large text a part at a time ----

// The parts of bytes in view, each part's text with its breaks' kinds written after it in brackets.
std::vector<std::u16string> Parts(shown_text::View view, std::string_view bytes, std::size_t bound, std::size_t size) {
    shown_text::ShownParts parts(view, bytes, bound);
    std::vector<std::u16string> out;
    std::u16string text;
    std::vector<LineBreak> breaks;
    while (!parts.Done()) {
        parts.Next(size, text, breaks);
        std::u16string part = text + u"[";
        for (const LineBreak b : breaks)
            part += b == Soft ? u's' : b == Lf ? u'l' : b == Cr ? u'r' : u'c';
        out.push_back(part + u"]");
    }
    return out;
}

struct PartsCase {
    const char* name;
    std::string_view bytes;
    std::size_t bound;
    std::size_t size;
    Few<std::u16string_view> parts;
};

class ShownPartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(ShownPartsTest, partsEndOnABreak) {
    const PartsCase& c = GetParam();
    const std::vector<std::u16string_view> expected = c.parts.All();
    EXPECT_EQ(Parts(shown_text::ChooseView(c.bytes), c.bytes, c.bound, c.size),
              std::vector<std::u16string>(expected.begin(), expected.end()));
}

const PartsCase kPartsCases[] = {
    {"emptyTextHasNoPart", "", 4, 8, {}},
    {"backToTheLastBreak", "ab\ncd\nef", 100, 5, {u"ab\n[l]", u"cd\nef[l]"}},
    // A CR at the part's end takes its LF along.
    {"crLfStaysWhole", "abc\r\ndef", 100, 4, {u"abc\n[c]", u"def[]"}},
    {"loneCrAtThePartsEnd", "abc\rdef", 100, 4, {u"abc\n[r]", u"def[]"}},
    // A line that runs on ends its part at the last piece that is sure; the rest waits.
    {"longLineEndsOnASoftBreak", "abcdefghij", 4, 6, {u"abcd\n[s]", u"efgh\nij[s]"}},
    {"partShorterThanAPieceHoldsNoText", "abcdefghij", 4, 3, {u"[]", u"abcd\n[s]", u"efgh\n[s]", u"ij[]"}},
    // Never half a character, whatever the size asked: a pair stays whole in its piece too.
    {"characterIsNeverParted",
     "a\xC3\xA9"
     "b\xF0\x9F\x98\x80",
     2,
     2,
     {u"[]", u"[]", u"a\u00E9\n[s]", u"b\n\U0001F600[s]"}},
    {"windows1252TakesAnyByte", "\xE9\xFF\xE9", 2, 2, {u"[]", u"\u00E9\u00FF\n\u00E9[s]"}}};

INSTANTIATE_TEST_SUITE_P(Table, ShownPartsTest, ::testing::ValuesIn(kPartsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random texts from the pieces that matter at a part's end: every break, characters of each length,
// controls and characters that show as placeholders, spaces where pieces end, and for the other
// view bytes that are not UTF-8.
std::string RandomText(std::uint32_t& x, std::size_t pieces, bool utf8) {
    static const std::vector<std::string> kUtf8 = {"a",
                                                   "bcd",
                                                   " ",
                                                   "\t",
                                                   "\r",
                                                   "\n",
                                                   "\r\n",
                                                   "\xC3\xA9",
                                                   "\xE2\x82\xAC",
                                                   "\xF0\x9F\x98\x80",
                                                   "\x01",
                                                   "\xC2\x85",
                                                   "\xE2\x80\xA8",
                                                   "wxyzwxyzwxyz"};
    static const std::vector<std::string> kOther = {"\xFF", "\x80", "\xC3", "\x81", "\xF3\xB0\x80\x80"};
    std::string s;
    // The other view's texts hold one such byte at least.
    const std::size_t forced = x % pieces;
    for (std::size_t i = 0; i < pieces; ++i) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = x >> 8;
        if (!utf8 && (r % 7 == 0 || i == forced))
            s += kOther[r / 7 % kOther.size()];
        else
            s += kUtf8[r % kUtf8.size()];
    }
    return s;
}

TEST(ShownPartsRoundTrip, partsTogetherAreTheWholeText) {
    std::uint32_t x = 2024;
    for (const bool utf8 : {true, false}) {
        for (int round = 0; round < 150; ++round) {
            const std::string bytes = RandomText(x, 1 + x % 300, utf8);
            const shown_text::View view = shown_text::ChooseView(bytes);
            ASSERT_EQ(view == shown_text::View::Utf8, utf8) << round;
            for (const std::size_t bound : {std::size_t{2}, std::size_t{5}, std::size_t{16}}) {
                for (const std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{40}}) {
                    shown_text::ShownParts parts(view, bytes, bound);
                    std::u16string text;
                    std::vector<LineBreak> breaks;
                    std::u16string part;
                    std::vector<LineBreak> partBreaks;
                    while (!parts.Done()) {
                        const std::size_t before = parts.Shown();
                        const std::size_t givenBefore = parts.Given();
                        parts.Next(size, part, partBreaks);
                        ASSERT_GT(parts.Shown(), before);
                        // Every part but the last ends with its last break.
                        if (!parts.Done()) {
                            ASSERT_EQ(std::count(part.begin(), part.end(), u'\n'),
                                      static_cast<std::ptrdiff_t>(partBreaks.size()));
                            ASSERT_TRUE(part.empty() || part.back() == u'\n');
                        }
                        // Each part is the shown text of exactly the bytes it gives out, those after the
                        // previous part's: only a piece held back is shown and not given.
                        ASSERT_LE(parts.Given(), parts.Shown());
                        ASSERT_GE(parts.Given(), givenBefore);
                        ASSERT_EQ(shown_text::Bytes(view, part, partBreaks),
                                  bytes.substr(givenBefore, parts.Given() - givenBefore))
                            << round << " bound " << bound << " size " << size << " part at " << givenBefore;
                        text += part;
                        breaks.insert(breaks.end(), partBreaks.begin(), partBreaks.end());
                    }
                    ASSERT_EQ(parts.Given(), bytes.size());
                    const shown_text::Shown whole = shown_text::Show(view, bytes, bound);
                    ASSERT_EQ(text, whole.text) << round << " bound " << bound << " size " << size;
                    ASSERT_EQ(breaks, whole.breaks) << round << " bound " << bound << " size " << size;
                    // And the bytes come back, as an independent check of the whole.
                    ASSERT_EQ(shown_text::Bytes(view, text, breaks), bytes);
                }
            }
        }
    }
}

TEST(ViewChoiceTest, choosesAsTheWholeTextWould) {
    struct Case {
        const char* name;
        std::string bytes;
        View view;
    };
    const Case cases[] = {
        {"empty", "", View::Utf8},
        {"ascii", "abc\r\ndef", View::Utf8},
        // A character across a step's end is read whole.
        {"characterAcrossSteps",
         "a\xF0\x9F\x98\x80"
         "b\xC3\xA9",
         View::Utf8},
        {"cutShortAtTheEnd", "abc\xE2\x82", View::Windows1252},
        {"strayContinuationByte",
         "ab\x80"
         "cd",
         View::Windows1252},
        {"reservedCodePoint", "ab\xF3\xB0\x80\x80", View::Windows1252},
        {"overlong", "ab\xC0\xAF", View::Windows1252},
    };
    for (const Case& c : cases) {
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{100}}) {
            shown_text::ViewChoice choice(c.bytes);
            int steps = 0;
            while (!choice.Step(size))
                ASSERT_LT(++steps, 100) << c.name;
            EXPECT_EQ(choice.Chosen(), c.view) << c.name << " size " << size;
        }
    }
    std::uint32_t x = 77;
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomText(x, 1 + x % 100, round % 2 == 0);
        shown_text::ViewChoice choice(bytes);
        while (!choice.Step(1 + round % 5)) {
        }
        EXPECT_EQ(choice.Chosen(), round % 2 == 0 ? View::Utf8 : View::Windows1252) << round;
    }
}

} // namespace

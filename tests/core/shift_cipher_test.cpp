/*
 * Checks the cipher that shifts bytes by a password, and the parsing of the password's text,
 * against results worked out here by plain modular arithmetic. Residue reduces a password to
 * 0..255 and ShiftedBy applies it byte by byte, so a wrong shift amount shows even when encoding
 * and decoding still undo each other. One parameterised suite crosses a list of passwords with a
 * list of texts; the single tests after it cover equal residues, sums, wrapping, buffer alignment
 * and number texts. The tests share only constant tables, so they can run in any order.
 */
#include "shift_cipher.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using namespace std::string_literals;

namespace {

// N mod 256 the long way (0..255), independent of how the cipher gets it.
unsigned Residue(std::int64_t n) {
    // The % operator keeps the sign of its left side, so a negative n needs the added 256 and a
    // second reduction: -257 % 256 is -1, and -1 + 256 gives 255.
    return static_cast<unsigned>(((n % 256) + 256) % 256);
}

// Every byte moved up by `up`, wrapping: what an encode must give.
std::string ShiftedBy(const std::string& text, unsigned up) {
    std::string out = text;
    // `up` may be 256, not just 0..255, because the decode checks pass 256 minus a residue that
    // can be 0. The reduction turns that into no shift, and wraps 0xFF + 1 = 256 to 0x00.
    for (char& c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + up) % 256);
    return out;
}

// The name becomes part of a GoogleTest test name, so it must be unique in the list and hold only
// letters, digits and underscores.
struct NamedText {
    const char* name;
    std::string bytes;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<NamedText>& Texts() {
    static const std::vector<NamedText> texts = {
        {"empty", ""},
        {"allBytes", core_test::AllBytes()},
        {"crLfLines", "primeira linha\r\nsegunda linha\r\n\r\nfim"},
    };
    return texts;
}

// Both sides of 0 and of the multiples of 256, plus the ends of the range StrToInt accepts.
// -2147483648 is not among them: StrToInt refuses it.
const std::vector<std::int32_t> kPasswords = {-2147483647, -257, -256, -1, 0, 1, 3, 255, 256, 257, 2147483647};

// Each parameter is one password with one text, so every TEST_P below runs 11 x 3 = 33 times.
class ShiftTable : public ::testing::TestWithParam<std::tuple<std::int32_t, NamedText>> {};

std::string ShiftTableName(const ::testing::TestParamInfo<ShiftTable::ParamType>& info) {
    // Test names cannot hold a minus sign, so it is spelled out: -257 with crLfLines gives
    // "minus257_crLfLines". Widening to 64 bits before negating keeps even the lowest 32-bit value
    // from overflowing.
    const std::int32_t n = std::get<0>(info.param);
    return (n < 0 ? "minus" + std::to_string(-static_cast<std::int64_t>(n)) : std::to_string(n)) + "_" +
           std::get<1>(info.param).name;
}

TEST_P(ShiftTable, encode_movesEveryByteUpByResidueAndKeepsInput) {
    const auto& [n, text] = GetParam();
    const std::string input = text.bytes;
    const std::string out = CodificarTexto(input, n);
    EXPECT_EQ(out.size(), input.size());
    EXPECT_EQ(out, ShiftedBy(input, Residue(n)));
    EXPECT_EQ(input, text.bytes);
}

TEST_P(ShiftTable, decode_movesEveryByteDownByResidueAndKeepsInput) {
    const auto& [n, text] = GetParam();
    const std::string input = text.bytes;
    const std::string out = DecodificarTexto(input, n);
    EXPECT_EQ(out.size(), input.size());
    // Moving down by r is the same as moving up by 256 - r, which keeps the arithmetic unsigned.
    // For password 3 this is 253, and 0x00 becomes 0xFD.
    EXPECT_EQ(out, ShiftedBy(input, 256 - Residue(n)));
    EXPECT_EQ(input, text.bytes);
}

TEST_P(ShiftTable, inPlace_givesWhatTheCopyGives) {
    const auto& [n, text] = GetParam();
    std::string encoded = text.bytes;
    CodificarNoLugar(encoded, n);
    EXPECT_EQ(encoded, ShiftedBy(text.bytes, Residue(n)));
    std::string decoded = text.bytes;
    DecodificarNoLugar(decoded, n);
    EXPECT_EQ(decoded, ShiftedBy(text.bytes, 256 - Residue(n)));
    // `encoded` still holds the encoded bytes from above, so this is the round trip on a single
    // buffer.
    DecodificarNoLugar(encoded, n);
    EXPECT_EQ(encoded, text.bytes);
}

TEST_P(ShiftTable, decodeUndoesEncode_andEncodeUndoesDecode) {
    const auto& [n, text] = GetParam();
    // This alone would pass if both directions used the same wrong amount; the tests above pin the
    // amount.
    EXPECT_EQ(DecodificarTexto(CodificarTexto(text.bytes, n), n), text.bytes);
    EXPECT_EQ(CodificarTexto(DecodificarTexto(text.bytes, n), n), text.bytes);
}

INSTANTIATE_TEST_SUITE_P(PasswordsAndTexts, ShiftTable,
                         ::testing::Combine(::testing::ValuesIn(kPasswords), ::testing::ValuesIn(Texts())),
                         ShiftTableName);

TEST(ShiftCipher, multipleOf256_leavesTextUnchanged) {
    const std::string all = core_test::AllBytes();
    // 2147483392 is 2^31 - 256, the largest multiple of 256 that fits in 32 signed bits.
    for (const std::int32_t n : {0, 256, -256, 512, 2147483392, -2147483392}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CodificarTexto(all, n), all);
        EXPECT_EQ(DecodificarTexto(all, n), all);
    }
}

TEST(ShiftCipher, passwordsDifferingBy256_giveTheSameResult) {
    // The largest password acts like 255, the smallest like 1, and a negative one shifts down.
    const std::string all = core_test::AllBytes();
    // The second number is the residue of the first: -257 + 512 = 255, and 2147483647 = 2147483392
    // + 255.
    const std::vector<std::pair<std::int32_t, std::int32_t>> pairs = {
        {2147483647, 255}, {-2147483647, 1}, {-1, 255}, {-255, 1}, {257, 1}, {-257, 255}, {-256, 0}, {259, 3}};
    for (const auto& [big, small] : pairs) {
        SCOPED_TRACE(::testing::Message() << big << " vs " << small);
        EXPECT_EQ(CodificarTexto(all, big), CodificarTexto(all, small));
        EXPECT_EQ(DecodificarTexto(all, big), DecodificarTexto(all, small));
    }
}

TEST(ShiftCipher, encodeTwice_equalsOneShiftBySum) {
    const std::string all = core_test::AllBytes();
    const std::vector<std::pair<std::int32_t, std::int32_t>> pairs = {
        {1, 1}, {3, 255}, {255, 255}, {100, 156}, {2147483647, 2147483647}, {-1, 1}, {-2147483647, -300}, {0, 7}};
    for (const auto& [n1, n2] : pairs) {
        SCOPED_TRACE(::testing::Message() << n1 << " then " << n2);
        // Widened before adding, since 2147483647 + 2147483647 overflows 32 bits. The sum
        // 4294967294 leaves 254, as does 255 + 255 = 510.
        const unsigned sum = Residue(std::int64_t{n1} + n2);
        EXPECT_EQ(CodificarTexto(CodificarTexto(all, n1), n2), ShiftedBy(all, sum));
        EXPECT_EQ(CodificarTexto(CodificarTexto(all, n1), n2), CodificarTexto(all, static_cast<std::int32_t>(sum)));
    }
}

TEST(ShiftCipher, residueOne_wrapsFFToZeroAndZeroBackToFF) {
    for (const std::int32_t n : {1, 257, -255, 2147483393, -2147483647}) {
        SCOPED_TRACE(n);
        // The s suffix keeps the zero byte: "\0"s has length 1, while a plain "\0" would convert
        // to an empty string.
        EXPECT_EQ(CodificarTexto("\xFF"s, n), "\0"s);
        EXPECT_EQ(DecodificarTexto("\0"s, n), "\xFF"s);
    }
}

TEST(ShiftCipher, residueThree_turnsCrLfInto10AndCr) {
    for (const std::int32_t n : {3, 259, -253}) {
        SCOPED_TRACE(n);
        // 0x0D + 3 = 0x10 and 0x0A + 3 = 0x0D, so a coded text can hold a CR that is no line end.
        EXPECT_EQ(CodificarTexto("\r\n", n), "\x10\r"s);
        EXPECT_EQ(DecodificarTexto("\x10\r"s, n), "\r\n");
    }
}

TEST(ShiftCipher, everyLengthAndAlignment_shiftsEveryByte) {
    // Lengths and start offsets around any block size the loop may work in, and a long text.
    std::string source(4096 + 300, '\0');
    // A fixed seed gives the same bytes on each run. The top byte of x is taken because the low
    // bits of such a generator repeat after short cycles.
    std::uint32_t x = 12345;
    for (char& c : source) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    for (const std::int32_t n : {1, 128, 200, 255}) {
        SCOPED_TRACE(n);
        for (std::size_t offset = 0; offset < 17; ++offset) {
            for (std::size_t length = 0; length < 80; ++length) {
                // `text` is a copy for the expected result, while `view` points into `source`, so
                // the offset changes the address the cipher reads from. Offsets 0 to 16 cover each
                // alignment within 16 bytes.
                const std::string text = source.substr(offset, length);
                const std::string_view view = std::string_view(source).substr(offset, length);
                ASSERT_EQ(CodificarTexto(view, n), ShiftedBy(text, Residue(n))) << offset << "+" << length;
                ASSERT_EQ(DecodificarTexto(view, n), ShiftedBy(text, 256 - Residue(n))) << offset << "+" << length;
                std::string inPlace = text;
                CodificarNoLugar(inPlace, n);
                ASSERT_EQ(inPlace, ShiftedBy(text, Residue(n))) << offset << "+" << length;
                DecodificarNoLugar(inPlace, n);
                ASSERT_EQ(inPlace, text) << offset << "+" << length;
            }
        }
        // 4393 bytes from an odd offset, far longer than the lengths tried above.
        const std::string_view tail = std::string_view(source).substr(3);
        EXPECT_EQ(CodificarTexto(tail, n), ShiftedBy(std::string(tail), Residue(n)));
    }
}

TEST(EhNumero, acceptsNumberLikeTexts) {
    // No digit is required and size does not matter, so acceptance does not promise a conversion:
    // "", "-." and "2147483648" pass here, yet StrToInt refuses them.
    const std::vector<std::string> accepted = {
        "",   "-",   ".",   "0",   "7",  "0123456789",           "007",        "-12",        "-0", "1.",
        ".5", "1.5", "-.5", "-1.", "-.", "99999999999999999999", "2147483648", "-2147483648"};
    for (const std::string& text : accepted) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_TRUE(EhNumero(text));
    }
}

TEST(EhNumero, rejectsEverythingElse) {
    // The literal with the zero byte is split so that \0 and 2 are not read as one octal escape;
    // it holds three bytes. Bytes from 0x80 up are refused too, also after a minus.
    const std::vector<std::string> rejected = {"1..2",
                                               "..",
                                               "1.2.3",
                                               "1-2",
                                               "5-",
                                               "--5",
                                               "-5-",
                                               " 5",
                                               "5 ",
                                               "+5",
                                               "1,5",
                                               "1e5",
                                               "abc",
                                               "0x10",
                                               "\t5",
                                               "5\n",
                                               "1\0"
                                               "2"s,
                                               "\xD9\xA1",
                                               "\xB9",
                                               "-\xB9",
                                               "\xFF"};
    for (const std::string& text : rejected) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_FALSE(EhNumero(text));
    }
}

TEST(StrToInt, convertsDecimalTextsInRange) {
    // Leading zeros do not count against the range: it is the value that must fit, not the length
    // of the text.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"-0", 0},
        {"-12", -12},
        {"255", 255},
        {"256", 256},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"00000000000000002147483647", 2147483647},
        {"-0000000000000002147483647", -2147483647},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(StrToInt(text), value);
    }
}

TEST(StrToInt, refusesWithTheTextInTheMessage) {
    // Includes values that wrap to small numbers in 32 or 64 bits.
    const std::vector<std::string> refused = {"",
                                              "-",
                                              ".",
                                              "1.5",
                                              "1.",
                                              ".5",
                                              "-.5",
                                              "2147483648",
                                              "-2147483648",
                                              "99999999999999999999",
                                              "4294967297",
                                              "18446744073709551617",
                                              "--5",
                                              "+5",
                                              " 5",
                                              "abc"};
    for (const std::string& text : refused) {
        SCOPED_TRACE("'" + text + "'");
        // Caught by hand because the message is checked as well as the type. Reaching ADD_FAILURE
        // means nothing was thrown, and it reports the value that came back.
        try {
            const std::int32_t value = StrToInt(text);
            ADD_FAILURE() << "converted to " << value;
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), ("'" + text + "' is not a valid integer value").c_str());
        }
    }
}

} // namespace

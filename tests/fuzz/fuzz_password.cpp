// The password checks against models of their own: EhNumero's character rule, and StrToInt's range
// decided by comparing digit strings, so no model arithmetic can overflow the way the code might.
#include "fuzz_check.h"
#include "shift_cipher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kDigits = "0123456789";

bool ExpectedNumberLike(std::string_view text) {
    const std::string_view body = text.starts_with('-') ? text.substr(1) : text;
    return body.find_first_not_of("0123456789.") == std::string_view::npos && std::ranges::count(body, '.') <= 1;
}

// The value StrToInt must return, written as std::to_string writes it; nullopt where it must throw.
std::optional<std::string> ExpectedInteger(std::string_view text) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of(kDigits) != std::string_view::npos)
        return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return "0"; // "-0" and "000" alike
    const std::string_view significant = digits.substr(first);
    constexpr std::string_view kMax = "2147483647";
    if (significant.size() > kMax.size() || (significant.size() == kMax.size() && significant > kMax))
        return std::nullopt; // -2147483648 too
    return (negative ? "-" : "") + std::string(significant);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const bool numberLike = EhNumero(text);
    FUZZ_CHECK(numberLike == ExpectedNumberLike(text));

    const std::optional<std::string> expected = ExpectedInteger(text);
    try {
        const std::int32_t value = StrToInt(text);
        FUZZ_CHECK(expected.has_value());
        FUZZ_CHECK(std::to_string(value) == *expected);
        FUZZ_CHECK(numberLike); // every text the conversion takes passes the check first
    } catch (const ConversionError& e) {
        FUZZ_CHECK(!expected.has_value());
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        // what() is a C string, so a NUL in the text ends the message there.
        FUZZ_CHECK(std::string_view(e.what()) == std::string_view(message.c_str()));
    }
    return 0;
}

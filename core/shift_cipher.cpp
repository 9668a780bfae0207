#include "shift_cipher.h"

#include <algorithm>

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

namespace {

// One add per byte and no branch, so the loop vectorises and the time never depends on the password.
std::string Shift(std::string_view text, std::uint8_t amount) {
    std::string out;
    // The text's size, not the count handed to the lambda: GCC 12's library may hand a larger one.
    const std::size_t n = text.size();
    out.resize_and_overwrite(n, [&](char* dst, std::size_t) {
        const auto* src = reinterpret_cast<const unsigned char*>(text.data());
        auto* out_bytes = reinterpret_cast<unsigned char*>(dst);
        for (std::size_t i = 0; i < n; ++i)
            out_bytes[i] = static_cast<unsigned char>(src[i] + amount);
        return n;
    });
    return out;
}

std::uint8_t Residue(std::int32_t senha) {
    // Two's complement makes the low byte the mathematical residue mod 256, negatives included.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(senha) & 0xFFu);
}

} // namespace

std::string CodificarTexto(std::string_view text, std::int32_t senha) { return Shift(text, Residue(senha)); }

std::string DecodificarTexto(std::string_view text, std::int32_t senha) {
    return Shift(text, static_cast<std::uint8_t>(256u - Residue(senha)));
}

bool EhNumero(std::string_view text) {
    bool bad = false;
    int dots = 0;
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.')
            ++dots;
        else if (!(c == '-' && p == 0))
            bad = true;
    }
    return !bad && dots <= 1;
}

std::int32_t StrToInt(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        throw ConversionError(text);

    constexpr std::int64_t kLimit = 2147483647; // -2147483648 is refused too
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > kLimit)
            throw ConversionError(text);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

#include "shift_cipher.h"

#include <algorithm>
#include <cstring>

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

namespace {

// Adds the amount to each of 8 bytes at once: the low 7 bits of each byte are added apart, so no
// carry crosses into the next byte, and the top bit is their carry xor both top bits.
std::uint64_t AddToEachByte(std::uint64_t bytes, std::uint64_t amounts) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ((bytes & kLow7) + (amounts & kLow7)) ^ ((bytes ^ amounts) & ~kLow7);
}

// One add per byte and no branch on the data or the password, so the time never depends on either;
// 32 bytes a step keeps it near the speed of a plain copy at -O2, where GCC does not vectorise the
// byte loop. dst may be src: each step reads its bytes before it writes them.
void ShiftInto(const char* src, char* dst, std::size_t n, std::uint8_t amount) {
    const std::uint64_t amounts = amount * 0x0101010101010101ull;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, src + i, sizeof w);
        for (std::uint64_t& x : w)
            x = AddToEachByte(x, amounts);
        std::memcpy(dst + i, w, sizeof w);
    }
    for (; i < n; ++i)
        dst[i] = static_cast<char>(static_cast<unsigned char>(src[i]) + amount);
}

std::string Shift(std::string_view text, std::uint8_t amount) {
    std::string out;
    // The text's size, not the count handed to the lambda: GCC 12's library may hand a larger one.
    const std::size_t n = text.size();
    out.resize_and_overwrite(n, [&](char* dst, std::size_t) {
        ShiftInto(text.data(), dst, n, amount);
        return n;
    });
    return out;
}

std::uint8_t Residue(std::int32_t senha) {
    // Two's complement makes the low byte the mathematical residue mod 256, negatives included.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(senha) & 0xFFu);
}

} // namespace

std::string CodificarTexto(std::string_view text, std::int32_t senha) {
    return Shift(text, Residue(senha));
}

std::string DecodificarTexto(std::string_view text, std::int32_t senha) {
    return Shift(text, static_cast<std::uint8_t>(256u - Residue(senha)));
}

void CodificarNoLugar(std::string& text, std::int32_t senha) {
    ShiftInto(text.data(), text.data(), text.size(), Residue(senha));
}

void DecodificarNoLugar(std::string& text, std::int32_t senha) {
    ShiftInto(text.data(), text.data(), text.size(), static_cast<std::uint8_t>(256u - Residue(senha)));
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

#include "shift_cipher.h"

#include <algorithm>
#include <cstring>

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

namespace {

// Bytes as one value: the compiler adds them in one instruction (paddb, vpaddb), which wraps each
// byte modulo 256 on its own; elsewhere it splits the add as the target allows. They are copied in
// and out with memcpy, which becomes one unaligned load or store: the text may start anywhere.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

// One add per byte and no branch on the data or the password, so the time never depends on either;
// four vectors a step keeps it at the speed of a plain copy at -O2, where GCC does not vectorise the
// byte loop. dst may be src: each step reads its bytes before it writes them.
template <typename V> inline void ShiftVectors(const char* src, char* dst, std::size_t n, std::uint8_t amount) {
    static_assert(sizeof(V) == 16 || sizeof(V) == 32, "a vector of bytes");
    const V amounts = V{} + amount;
    std::size_t i = 0;
    constexpr std::size_t k = sizeof(V);
    for (; i + 4 * k <= n; i += 4 * k) {
        V a, b, c, d;
        std::memcpy(&a, src + i, k);
        std::memcpy(&b, src + i + k, k);
        std::memcpy(&c, src + i + 2 * k, k);
        std::memcpy(&d, src + i + 3 * k, k);
        a += amounts;
        b += amounts;
        c += amounts;
        d += amounts;
        std::memcpy(dst + i, &a, k);
        std::memcpy(dst + i + k, &b, k);
        std::memcpy(dst + i + 2 * k, &c, k);
        std::memcpy(dst + i + 3 * k, &d, k);
    }
    for (; i < n; ++i)
        dst[i] = static_cast<char>(static_cast<unsigned char>(src[i]) + amount);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Twice the bytes an instruction where the processor has AVX2; every x86-64 has SSE2.
__attribute__((target("avx2"))) void ShiftAvx2(const char* src, char* dst, std::size_t n, std::uint8_t amount) {
    ShiftVectors<Bytes32>(src, dst, n, amount);
}

void ShiftInto(const char* src, char* dst, std::size_t n, std::uint8_t amount) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        ShiftAvx2(src, dst, n, amount);
    else
        ShiftVectors<Bytes16>(src, dst, n, amount);
}
#else
void ShiftInto(const char* src, char* dst, std::size_t n, std::uint8_t amount) {
    ShiftVectors<Bytes16>(src, dst, n, amount);
}
#endif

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
    CodificarNoLugar(text.data(), text.size(), senha);
}

void DecodificarNoLugar(std::string& text, std::int32_t senha) {
    DecodificarNoLugar(text.data(), text.size(), senha);
}

void CodificarNoLugar(char* bytes, std::size_t n, std::int32_t senha) {
    ShiftInto(bytes, bytes, n, Residue(senha));
}

void DecodificarNoLugar(char* bytes, std::size_t n, std::int32_t senha) {
    ShiftInto(bytes, bytes, n, static_cast<std::uint8_t>(256u - Residue(senha)));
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

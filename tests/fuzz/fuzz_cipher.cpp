// The shift transforms on arbitrary bytes; the first 4 input bytes are the password.
#include "fuzz_check.h"
#include "shift_cipher.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    std::uint32_t raw = 0;
    std::memcpy(&raw, data, 4);
    const auto senha = std::bit_cast<std::int32_t>(raw);
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    // The shift in 0..255, by mathematical modulo.
    const int shift = static_cast<int>((std::int64_t{senha} % 256 + 256) % 256);

    const std::string encoded = CodificarTexto(text, senha);
    const std::string decoded = DecodificarTexto(text, senha);
    FUZZ_CHECK(encoded.size() == text.size());
    FUZZ_CHECK(decoded.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int in = static_cast<unsigned char>(text[i]);
        FUZZ_CHECK(static_cast<unsigned char>(encoded[i]) == (in + shift) % 256);
        FUZZ_CHECK(static_cast<unsigned char>(decoded[i]) == (in + 256 - shift) % 256);
    }

    FUZZ_CHECK(DecodificarTexto(encoded, senha) == text);
    FUZZ_CHECK(CodificarTexto(decoded, senha) == text);

    // Passwords with the same residue: one step of 256 towards zero, and the C remainder; neither overflows.
    const std::int32_t nearer = senha >= 0 ? senha - 256 : senha + 256;
    FUZZ_CHECK(CodificarTexto(text, nearer) == encoded);
    FUZZ_CHECK(CodificarTexto(text, senha % 256) == encoded);
    FUZZ_CHECK(DecodificarTexto(text, nearer) == decoded);

    // Decoding moves the other way: encoding with the opposite password (which INT32_MIN lacks).
    if (senha != std::numeric_limits<std::int32_t>::min())
        FUZZ_CHECK(CodificarTexto(text, -senha) == decoded);
    return 0;
}

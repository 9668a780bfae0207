// Encodes or decodes standard input with a password, for the end-to-end checks of saved files:
// ardivo_cipher_tool encode|decode N < in > out
#include "shift_cipher.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
        std::fprintf(stderr, "usage: %s encode|decode N < in > out\n", argv[0]);
        return 2;
    }
    try {
        const std::int32_t n = StrToInt(argv[2]);
        std::ios::sync_with_stdio(false);
        const std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        const std::string out = std::strcmp(argv[1], "encode") == 0 ? CodificarTexto(in, n) : DecodificarTexto(in, n);
        std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
        return std::cout.flush() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

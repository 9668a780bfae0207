// Loads argv[1] as the editor would and writes what it got to argv[2]; prints "loaded" or the
// error's message. Run by the tests with a preloaded library that makes reads fail.
#include "text_files.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    try {
        const std::string bytes = text_files::LoadFile(argv[1]);
        std::ofstream(argv[2], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::fputs("loaded", stdout);
    } catch (const text_files::FileError& e) {
        std::fputs(e.what(), stdout);
    }
    return 0;
}

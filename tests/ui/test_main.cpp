#include "test_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Built on first use: the files' statics register in an order of the linker's.
std::map<std::string, widget_tests::Main>& Programs() {
    static std::map<std::string, widget_tests::Main> programs;
    return programs;
}

int Usage(const char* self) {
    std::fprintf(stderr, "usage: %s PROGRAM [QtTest arguments]\nprograms:", self);
    for (const auto& [name, main] : Programs())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

bool widget_tests::Register(const char* name, Main main) {
    if (!Programs().emplace(name, main).second) {
        std::fprintf(stderr, "two test programs named %s\n", name);
        std::abort();
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage(argv[0]);
    const auto program = Programs().find(argv[1]);
    if (program == Programs().end()) {
        std::fprintf(stderr, "%s: no test program %s\n", argv[0], argv[1]);
        return Usage(argv[0]);
    }
    // The program's own arguments, as its main had them: its path first, then the rest.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    return program->second(static_cast<int>(args.size()) - 1, args.data());
}

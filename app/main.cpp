// `ardivo`: the command line first, without Qt, so that the filter, --help and --version load none of
// its libraries (which alone take 15 ms and 15 MiB to load); then the windows, a program of their own
// started in this same process.
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Beside this program in the build folder; under libexec once installed.
std::string WindowProgram() {
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const std::string beside = folder + "ardivo-janela";
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return folder + ARDIVO_WINDOW_INSTALLED;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (const std::optional<int> status = command_line::RunWithoutWindow(command_line::Parse(args)))
        return *status;
    const std::string program = WindowProgram();
    char name[] = "ardivo";
    char* noArguments[] = {name, nullptr};
    ::execv(program.c_str(), argc > 0 ? argv : noArguments);
    const int error = errno;
    std::fprintf(stderr, "ardivo: não foi possível abrir a janela (%s): %s\n", program.c_str(),
                 shift_filter::Reason(error).c_str());
    return 127;
}

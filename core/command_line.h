#pragma once

#include "shift_filter.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's command line: `ardivo [OPÇÃO] [ARQUIVO]`, read before any window exists so that
// --help and --version also work where there is no display.
namespace command_line {

enum class Action { Run, Help, Version, Filter, Error };

struct Parsed {
    Action action = Action::Run;
    // Run: the file to open once the main window is shown, in the file system's own bytes.
    std::optional<std::string> file;
    // Run: the positions in args of Qt's own options and their values, handed on to Qt.
    std::vector<std::size_t> qtArguments;
    // Filter: the bytes to shift, with the password already checked and converted.
    shift_filter::Request filter;
    // Error: what the user is told on the error stream, in Portuguese, ending in a line break.
    std::string message;
};

// args are the arguments after the program's name.
Parsed Parse(const std::vector<std::string>& args);

// The texts printed for --help and --version, each ending in a line break.
std::string HelpText();
std::string VersionText();

// Does what needs no window: --help, --version, the explanation of a refused command line, the
// filter. Returns the exit status, or nothing when the windows are to run.
std::optional<int> RunWithoutWindow(const Parsed& parsed);

// Writes text to out and closes out, as --help and --version end. When any of it could not be
// written (a full disk, a closed stream), says why on err and returns 1, as the core utilities do;
// otherwise returns 0.
int Answer(std::FILE* out, std::FILE* err, std::string_view text);

// The exit status of a command line that was refused.
inline constexpr int kUsageError = 2;

} // namespace command_line

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The cipher as a filter: `ardivo --codificar SENHA [ARQUIVO]`. Bytes stream through a buffer of
// fixed size, so any size takes the same memory, and nothing of Qt is used.
namespace shift_filter {

struct Request {
    bool encode = true;
    std::int32_t senha = 0;
    // The file to read; none, or "-", reads the input stream.
    std::optional<std::string> input;
    // The file to write, through the editor's own safe save; none writes the output stream.
    std::optional<std::string> output;
    // Encoded bytes go to a terminal too.
    bool force = false;
};

// The block read, shifted in place and written at a time.
inline constexpr std::size_t kBlock = std::size_t{256} << 10;

// Runs the request on the given descriptors (the standard ones in the program). Says what went
// wrong on err, in Portuguese, one line each. Returns the exit status: 0, or 1 after a read or
// write error or a refusal to write encoded bytes to a terminal. A closed pipe downstream ends the
// program by SIGPIPE, as it ends cat, unless the signal is ignored: then one line and status 1.
int Run(const Request& request, int in, int out, int err);

// What an errno means, in Portuguese, for the filter's messages.
std::string Reason(int error);

} // namespace shift_filter

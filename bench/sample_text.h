#pragma once

// The texts the benchmarks measure with.

#include <cstddef>
#include <string>

namespace sample_text {

enum class Breaks { CrLf, Cr, Mixed };

// Portuguese-like Windows-1252 lines of 60 to 80 bytes, some letters accented, each ended by the
// breaks asked for (Mixed: CR LF, LF or lone CR at random): exactly size bytes, the first ones the
// same for every size.
std::string Lines(std::size_t size, Breaks breaks = Breaks::CrLf);

} // namespace sample_text

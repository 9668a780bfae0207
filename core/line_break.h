#pragma once

#include <string_view>

namespace shown_text {

// How a line of the shown text ends. CR LF, LF and CR are the bytes the document holds; Soft is a
// split the editor makes in a long line to keep each of its pieces short: it holds no bytes, and
// the text reads the same with or without it.
enum class LineBreak : unsigned char { CrLf, Lf, Cr, Soft };

// The bytes a break stands for: none for a soft one.
constexpr std::string_view BreakBytes(LineBreak b) {
    switch (b) {
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::Soft:
        return {};
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

} // namespace shown_text

#pragma once

#include "line_break.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The document is bytes; the editor shows each byte as one Windows-1252 character. The five bytes
// Windows-1252 leaves undefined show as the C1 control of the same value, so all 256 stay distinct
// and every byte comes back.
namespace ansi {

using shown_text::LineBreak;

char16_t ToUnicode(unsigned char byte);
bool IsMappable(char16_t c);
// '?' for a character Windows-1252 cannot hold.
char FromUnicode(char16_t c);

// Writes the display characters of bytes into out (room for bytes.size() is enough, since a
// CR LF pair becomes one '\n') and appends each line's break to breaks. Returns the count written.
std::size_t ToDisplay(std::string_view bytes, char16_t* out, std::vector<LineBreak>& breaks);

// The inverse: text separates lines with '\n' or U+2029 (Qt's paragraph separator), the k-th
// separator is written as breaks[k] (CR LF where breaks runs short), and any other character goes
// through FromUnicode.
std::string FromDisplay(std::u16string_view text, std::span<const LineBreak> breaks);

} // namespace ansi

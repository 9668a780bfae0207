#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The password conversion's failure; what() is the text the error box shows.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
};

// Every byte moves up by senha mod 256 (mathematical modulo, so 0 keeps the text and a negative
// password moves down). The result always has the input's length.
std::string CodificarTexto(std::string_view text, std::int32_t senha);
// Undoes CodificarTexto with the same password, for every password.
std::string DecodificarTexto(std::string_view text, std::int32_t senha);
// The same shifts done on text itself, which needs no second buffer of its size.
void CodificarNoLugar(std::string& text, std::int32_t senha);
void DecodificarNoLugar(std::string& text, std::int32_t senha);
// The same on n bytes at bytes: a stream is shifted a block at a time, in its own buffer.
void CodificarNoLugar(char* bytes, std::size_t n, std::int32_t senha);
void DecodificarNoLugar(char* bytes, std::size_t n, std::int32_t senha);

// Digits, at most one '.', and an optional '-' in first place. Accepts texts StrToInt then refuses
// ("", "-", ".", "1.5"): it only tells a number-like password from one with letters in it.
bool EhNumero(std::string_view text);

// Decimal text, optional leading '-', value in -2147483647 ... 2147483647. Throws ConversionError.
std::int32_t StrToInt(std::string_view text);

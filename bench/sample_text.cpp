/*
 * Builds repeatable filler text by drawing words from a fixed list with a small seeded generator,
 * ending each line with the chosen break, then trimming to the exact size.
 */
#include "sample_text.h"

#include "line_break.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sample_text {

std::string Lines(std::size_t size, Breaks breaks) {
    constexpr std::string_view kVocabulary =
        "de que n\xE3o para uma com mais texto a o voc\xEA tamb\xE9m informa\xE7\xE3o "
        "j\xE1 senha arquivo est\xE1 \xE9 p\xE1gina codificar cora\xE7\xE3o os em linha";
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < kVocabulary.size();) {
        // The last word has no space after it: find gives npos, which min turns into the list's
        // end.
        const std::size_t end = std::min(kVocabulary.find(' ', at), kVocabulary.size());
        words.push_back(kVocabulary.substr(at, end - at));
        at = end + 1;
    }
    std::string text;
    text.reserve(size + 100);
    std::uint32_t x = 7;
    const auto next = [&x] {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the high half is used.
        return x >> 16;
    };
    while (text.size() < size) {
        const std::size_t lineStart = text.size();
        const std::size_t length = 60 + next() % 21;
        while (text.size() - lineStart < length) {
            if (text.size() > lineStart)
                text += ' ';
            text += words[next() % words.size()];
        }
        switch (breaks) {
        case Breaks::CrLf:
            text += "\r\n";
            break;
        case Breaks::Cr:
            text += '\r';
            break;
        case Breaks::Mixed:
            // Only Mixed draws here, so its words part from the other texts' after the first line.
            text += shown_text::BreakBytes(static_cast<shown_text::LineBreak>(next() % 3));
            break;
        }
    }
    // May cut a word or split a CR LF.
    text.resize(size);
    return text;
}

} // namespace sample_text

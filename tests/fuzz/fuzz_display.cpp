// The editor's view of the bytes: one character per byte, one '\n' per line break, and back again.
#include "ansi_text.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Exactly the room the header promises is enough, on the heap so ASan sees a write past it.
    const auto out = std::make_unique<char16_t[]>(size);
    std::vector<ansi::LineBreak> breaks;
    const std::size_t written = ansi::ToDisplay(bytes, out.get(), breaks);
    FUZZ_CHECK(written <= size);
    const std::u16string_view text(out.get(), written);

    const ansi::DisplayText whole = ansi::ToDisplay(bytes);
    FUZZ_CHECK(whole.text == text);
    FUZZ_CHECK(whole.breaks == breaks);

    // Qt would take any of these as a line break of its own and lose which bytes made it.
    FUZZ_CHECK(text.find_first_of(u"\r\u2028\u2029") == std::u16string_view::npos);
    FUZZ_CHECK(static_cast<std::size_t>(std::ranges::count(text, u'\n')) == breaks.size());
    // Only a CR LF pair shares one character.
    FUZZ_CHECK(written + static_cast<std::size_t>(std::ranges::count(breaks, ansi::LineBreak::CrLf)) == size);

    FUZZ_CHECK(ansi::FromDisplay(text, breaks) == bytes);
    return 0;
}

// The editor's view of the bytes, in both views, whole and a part at a time, and edits made to it,
// also with long lines shown in short pieces. Input: one byte that splits the rest into the document's bytes and a
// script of edits, each an operation, a place and (for typing and pasting) UTF-16 text.
#include "document_model.h"
#include "fuzz_check.h"
#include "shown_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using shown_text::View;

// Strict UTF-8, one code point at a time: the slow reference for the validator's fast paths.
bool ReferenceUtf8(std::string_view s, bool& reserved) {
    reserved = false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = p[i];
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > s.size())
            return false;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        const char32_t least = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;
        reserved = reserved || (c >= shown_text::kReservedFirst && c <= shown_text::kReservedLast);
        i += length;
    }
    return true;
}

void CheckShown(const shown_text::Shown& s, std::string_view bytes) {
    FUZZ_CHECK(s.text.size() <= shown_text::ShownRoom(s.view, bytes.size()));
    FUZZ_CHECK(static_cast<std::size_t>(std::ranges::count(s.text, u'\n')) == s.breaks.size());
    // Nothing Qt would take for a break, a frame or an object; in the UTF-8 view nothing it hides.
    for (const char16_t c : s.text) {
        FUZZ_CHECK(c != u'\r' && c != u'\u2028' && c != u'\u2029' && c != u'\uFDD0' && c != u'\uFDD1' &&
                   c != u'\uFFFC');
        if (s.view == View::Utf8)
            FUZZ_CHECK(c == u'\n' || c == u'\t' || (c >= 0x20 && (c < 0x7F || c >= 0xA0) && c != u'\uFEFF'));
    }
    FUZZ_CHECK(shown_text::Bytes(s.view, s.text, s.breaks) == bytes);
}

// A text in pieces: without its soft breaks it is the bytes shown unsplit in its view; no piece is
// empty or longer than longest, and none ends inside a surrogate pair.
void CheckPieces(const shown_text::Shown& s, std::string_view bytes, std::size_t longest) {
    const shown_text::Shown unsplit = document_model::Unsplit(s);
    const shown_text::Shown whole = shown_text::Show(s.view, bytes, std::size_t{1} << 30);
    FUZZ_CHECK(unsplit.text == whole.text);
    FUZZ_CHECK(unsplit.breaks == whole.breaks);
    std::size_t start = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i <= s.text.size(); ++i) {
        if (i < s.text.size() && s.text[i] != u'\n')
            continue;
        const bool softBefore = k > 0 && s.breaks[k - 1] == shown_text::LineBreak::Soft;
        const bool softAfter = i < s.text.size() && s.breaks[k] == shown_text::LineBreak::Soft;
        if (softBefore || softAfter)
            FUZZ_CHECK(i > start && i - start <= longest);
        if (softAfter)
            FUZZ_CHECK(!(s.text[i - 1] >= 0xD800 && s.text[i - 1] < 0xDC00));
        start = i + 1;
        ++k;
    }
}

// Applies the script of edits to doc, checking after each that the document holds what its bytes
// show afresh (soft breaks aside where the pieces are short).
void Edit(document_model::Document& doc, const std::uint8_t* script, std::size_t scriptSize, std::size_t bound) {
    const View view = doc.View();
    for (std::size_t i = 0; i + 3 <= scriptSize;) {
        const std::uint8_t op = script[i] % 4;
        const std::size_t length = doc.Shown().text.size();
        std::size_t from = script[i + 1] % (length + 1);
        std::size_t to = std::min(length, from + script[i + 2] % 4);
        i += 3;
        // Not inside a surrogate pair, where no cursor stands.
        const auto settle = [&doc](std::size_t& at) {
            const std::u16string& t = doc.Shown().text;
            if (at > 0 && at < t.size() && t[at] >= 0xDC00 && t[at] < 0xE000)
                --at;
        };
        settle(from);
        settle(to);
        if (op == 3) {
            doc.Enter(from, to);
        } else if (op == 2) {
            doc.Erase(from, to);
        } else {
            const std::size_t units = std::min<std::size_t>((scriptSize - i) / 2, script[i - 1] % 8);
            std::u16string typed;
            for (std::size_t k = 0; k < units; ++k, i += 2)
                typed += static_cast<char16_t>(script[i] | (script[i + 1] << 8));
            doc.Type(from, to, typed, op == 1);
        }
        FUZZ_CHECK(doc.View() == view);
        const std::string held = doc.Read();
        if (bound == shown_text::kPieceBound) {
            const shown_text::Shown fresh = shown_text::Show(view, held);
            FUZZ_CHECK(fresh.text == doc.Shown().text);
            FUZZ_CHECK(fresh.breaks == doc.Shown().breaks);
        } else {
            CheckPieces(doc.Shown(), held, shown_text::kRegrowth * bound);
        }
        if (view == View::Utf8)
            FUZZ_CHECK(shown_text::ChooseView(held) == View::Utf8);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), split);
    const std::uint8_t* script = data + 1 + split;
    const std::size_t scriptSize = size - 1 - split;

    // The view choice against the slow reference.
    bool reserved = false;
    const bool utf8 = ReferenceUtf8(bytes, reserved);
    FUZZ_CHECK((shown_text::ChooseView(bytes) == View::Utf8) == (utf8 && !reserved));

    // Every byte comes back from the view chosen, and from the Windows-1252 view always.
    const shown_text::Shown shown = shown_text::Show(bytes);
    CheckShown(shown, bytes);
    CheckShown(shown_text::Show(View::Windows1252, bytes), bytes);
    // Exactly the room promised is enough, on the heap so ASan sees a write past it.
    const auto out = std::make_unique<char16_t[]>(shown_text::ShownRoom(shown.view, bytes.size()));
    std::vector<shown_text::LineBreak> breaks;
    const std::size_t written = shown_text::ShowInto(shown.view, bytes, shown_text::kPieceBound, out.get(), breaks);
    FUZZ_CHECK(std::u16string_view(out.get(), written) == shown.text);

    // Short pieces: every byte comes back, in pieces of at most the bound.
    const std::size_t bound = 2 + split % 7;
    const shown_text::Shown pieces = shown_text::Show(bytes, bound);
    FUZZ_CHECK(shown_text::Bytes(pieces.view, pieces.text, pieces.breaks) == bytes);
    CheckPieces(pieces, bytes, bound);

    // A part at a time, as the editor takes a large text: the view chosen a step at a time is the
    // view, and the parts one after another are the whole, whatever the part's size.
    const std::size_t step = 1 + scriptSize % 13;
    shown_text::ViewChoice choice(bytes);
    while (!choice.Step(step)) {
    }
    FUZZ_CHECK(choice.Chosen() == pieces.view);
    shown_text::ShownParts parts(pieces.view, bytes, bound);
    std::u16string inParts;
    std::vector<shown_text::LineBreak> partBreaks;
    std::u16string part;
    std::vector<shown_text::LineBreak> partBreak;
    while (!parts.Done()) {
        const std::size_t before = parts.Shown();
        parts.Next(step, part, partBreak);
        FUZZ_CHECK(parts.Shown() > before);
        FUZZ_CHECK(parts.Done() || part.empty() || part.back() == u'\n');
        inParts += part;
        partBreaks.insert(partBreaks.end(), partBreak.begin(), partBreak.end());
    }
    FUZZ_CHECK(inParts == pieces.text);
    FUZZ_CHECK(partBreaks == pieces.breaks);

    // Edits: after each, the bytes shown afresh in the document's view are what it shows, and a
    // UTF-8 text stays UTF-8; the same edits on pieces never leave one empty or too long.
    document_model::Document doc;
    doc.Replace(bytes);
    Edit(doc, script, scriptSize, shown_text::kPieceBound);
    document_model::Document inPieces(bound);
    inPieces.Replace(bytes);
    Edit(inPieces, script, scriptSize, bound);
    return 0;
}

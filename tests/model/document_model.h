#pragma once

#include "shown_text.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The tests' independent model of the editor: the document without a window, with its own copy of
// the editor's rules, so that a test comparing the two fails when either gets a rule wrong.
namespace document_model {

// The shown text without its soft breaks.
shown_text::Shown Unsplit(const shown_text::Shown& shown);

// The document without a window: the editor text, its five operations, and the edits a user
// makes to it, at the positions the editor counts (UTF-16 units of the shown text, one per line
// break). It follows the same rules as the editor, so tests can check the editor against it.
class Document {
public:
    // Lines longer than pieceBound show in pieces (see shown_text::kPieceBound).
    explicit Document(std::size_t pieceBound = shown_text::kPieceBound)
        : bound_(std::max<std::size_t>(2, pieceBound)) {}

    std::string Read() const;
    // False when s equals the text, which is then left alone. Otherwise the view follows the bytes.
    bool Replace(std::string_view s);
    void Clear() { Replace({}); }
    // On failure the text is left as it was.
    void Load(const std::string& fileName);
    void Save(const std::string& fileName) const;

    const shown_text::Shown& Shown() const { return shown_; }
    shown_text::View View() const { return shown_.view; }

    // Replace [from, to) of the shown text with what was typed, pasted or dropped (keepBreaks:
    // its CR LF, CR and LF are line breaks), or with nothing. Each returns where the cursor ends.
    std::size_t Type(std::size_t from, std::size_t to, std::u16string_view typed, bool keepBreaks);
    std::size_t Erase(std::size_t from, std::size_t to) { return Type(from, to, {}, false); }
    // Enter over [from, to).
    std::size_t Enter(std::size_t from, std::size_t to);
    // Whether the '\n' at shown position at is a soft break.
    bool SoftAt(std::size_t at) const;
    // Whether the last edit removed an empty piece, split a long one or mended a seam.
    bool Mended() const { return mended_; }

    friend bool operator==(const Document& a, const Document& b) {
        return a.shown_.view == b.shown_.view && a.shown_.text == b.shown_.text && a.shown_.breaks == b.shown_.breaks;
    }

private:
    std::size_t Edit(std::size_t from, std::size_t to, const shown_text::Typed& inserted);
    std::size_t BreaksBefore(std::size_t at) const;
    // The break of the '\n' at, or nothing where at is outside the text.
    std::optional<shown_text::LineBreak> BreakAt(std::size_t at) const;

    std::size_t bound_;
    shown_text::Shown shown_;
    bool mended_ = false;
};

} // namespace document_model

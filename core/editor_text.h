#pragma once

#include "shown_text.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The document's files. Bytes go in and out exactly as they are: no line-break conversion, NUL
// bytes kept, nothing added.
namespace editor_text {

// The largest text the editor holds; a larger file is refused before it is read.
inline constexpr std::size_t kMemoCapacity = std::size_t{64} << 20;

// A failed load or save; what() is the text the error box shows.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FileError "Cannot open file <name>" (missing, unreadable, not a regular file, or a read
// error part way) or "Text exceeds memo capacity". A file that shrinks while it is read is taken
// as it ends.
std::string LoadFile(const std::string& fileName);

// Makes bytes the named file's whole content. Throws FileError "Cannot create file <name>" (no
// folder, a file we may not write, a FIFO, device or folder) or "Stream write error". What holds:
// - A symbolic link stays; the file it names gets the bytes.
// - Usually the bytes go to a new file beside the target, synced to disk and then renamed over
//   it, with the old file's mode bits and, where we may set them, its owner and group (setgid
//   stays where the group does). After any failure the old file is as it was and no temporary file is left (a killed
//   program may leave one, named after the file with a leading dot).
// - A file with other hard links, or one we may write but not replace (a folder where we may not
//   create a file, a sticky folder not ours), is written in place, so it stays the same file with
//   the same owner and group; its set-id bits, which the kernel drops on a write, come back where
//   the file is ours. The new size is reserved first (fallocate); where the file system cannot
//   reserve, its free space must cover the growth. If that fails, or the size passes the process's
//   file size limit, the old file is left byte for byte as it was. Once the write has begun, an
//   I/O error can still stop it, and so can a full disk where nothing could be reserved or where
//   overwriting takes new space (copy-on-write file systems such as btrfs); the file then holds
//   the new bytes up to that point and the old ones after them, and the save says so.
void SaveFile(const std::string& fileName, std::string_view bytes);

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
    void Save(const std::string& fileName) const { SaveFile(fileName, Read()); }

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

} // namespace editor_text

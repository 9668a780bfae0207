#pragma once

#include <cstddef>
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

// Throws FileError "Cannot open file <name>" (missing, unreadable, not a regular file) or
// "Text exceeds memo capacity".
std::string LoadFile(const std::string& fileName);

// Writes to a temporary file beside the target and puts it in place only once all of it is on
// disk, so a failed save leaves the old file as it was. Throws FileError "Cannot create file
// <name>" or "Stream write error".
void SaveFile(const std::string& fileName, std::string_view bytes);

// The document without a window: what the editor holds, and its five operations.
class Document {
public:
    const std::string& Read() const { return text_; }
    // False when s equals the text, which is then left alone.
    bool Replace(std::string_view s);
    void Clear() { text_.clear(); }
    // On failure the text is left as it was.
    void Load(const std::string& fileName);
    void Save(const std::string& fileName) const { SaveFile(fileName, text_); }

private:
    std::string text_;
};

} // namespace editor_text

#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The document's files. Bytes go in and out exactly as they are: no line-break conversion, NUL
// bytes kept, nothing added.
namespace text_files {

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

// LoadFile a part at a time, for a caller that lets other work run between the parts. The
// constructor opens the file and checks it, Step reads on; both throw as LoadFile does.
class FileReader {
public:
    explicit FileReader(const std::string& fileName);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads about size more bytes; true once the whole file is in.
    bool Step(std::size_t size);
    std::size_t Read() const { return bytes_.size(); }
    // The size the file had when opened.
    std::size_t Expected() const { return want_ - 1; }
    // The bytes, once Step gave true.
    std::string Take() { return std::move(bytes_); }

private:
    std::string name_;
    int fd_ = -1;
    std::string bytes_;
    std::size_t want_ = 0;
    bool done_ = false;
};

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

} // namespace text_files

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The document's files. Bytes go in and out exactly as they are: no line-break conversion, NUL
// bytes kept, nothing added.
namespace text_files {

// The largest text the editor holds; a larger file is refused before it is read.
inline constexpr std::size_t kMemoCapacity = std::size_t{64} << 20;

// What a failed load or save could not do.
enum class Failure {
    Open,     // "Cannot open file <name>", also a read error part way
    TooLarge, // "Text exceeds memo capacity"
    Create,   // "Cannot create file <name>"
    Write,    // "Stream write error": fewer bytes reached the disk than the text holds
    // Refused before a byte was written: the file must be written in place, and its room can be
    // neither reserved nor measured, or the size of what comes is not known. The text says so.
    InPlaceUnsafe,
};

// A failed load or save; what() is the text the error box shows. error() is the system's errno
// for the call that failed, 0 where none did (a file of the wrong kind, a full disk foreseen).
class FileError : public std::runtime_error {
public:
    FileError(Failure failure, const std::string& message, int error = 0)
        : std::runtime_error(message), failure_(failure), error_(error) {}
    Failure failure() const { return failure_; }
    int error() const { return error_; }

private:
    Failure failure_;
    int error_;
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

// Makes new bytes, handed over a piece at a time, the named file's whole content. Throws FileError
// "Cannot create file <name>" (no folder, a file we may not write, a FIFO, device or folder) or
// "Stream write error". What holds:
// - A symbolic link stays; the file it names gets the bytes.
// - Usually the bytes go to a new file beside the target, synced to disk and then renamed over
//   it, with the old file's mode bits and, where we may set them, its owner and group (setgid
//   stays where the group does). After any failure, or when the writer is dropped unfinished, the
//   old file is as it was and no temporary file is left (a killed program may leave one, named
//   after the file with a leading dot). A file system that can neither reserve room nor report it
//   (ramfs, some FUSE file systems) takes the bytes unreserved: the old file is kept until the new
//   one is whole anyway.
// - A file with other hard links, or one we may write but not replace (a folder where we may not
//   create a file, a sticky folder not ours), is written in place, so it stays the same file with
//   the same owner and group; its set-id bits, which the kernel drops on a write, come back where
//   the file is ours (Finish says when they could not). The new size is reserved first
//   (fallocate); where the file system cannot reserve, its free space must cover the growth, and
//   where it reports none, or the size is not known in advance, the save is refused
//   (Failure::InPlaceUnsafe). If the room is missing, or the size passes the process's file size
//   limit, the old file is left byte for byte as it was. Once the write has begun, an I/O error
//   can still stop it, and so can a full disk where nothing could be reserved or where
//   overwriting takes new space (copy-on-write file systems such as btrfs); the file then holds
//   the new bytes up to that point and the old ones after them, and the save says so.
// - Where the new file cannot carry what the old one had (owner, group, ACLs, attributes), it is
//   copied into the old file in place once whole, as above.
class FileWriter {
public:
    // size: the whole new content's size, where it is known before the first piece.
    FileWriter(const std::string& fileName, std::optional<std::size_t> size);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void Write(std::string_view piece);
    // Puts the new content in place. Returns what the user should still be told although the save
    // worked, in Portuguese (set-id bits the system dropped and we may not restore), or "".
    std::string Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A FileWriter given all the bytes at once; returns what Finish returns.
std::string SaveFile(const std::string& fileName, std::string_view bytes);

} // namespace text_files

#include "text_files.h"

#include "fresh_memory.h"

#include <acl/libacl.h>
#include <attr/libattr.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace text_files {
namespace {

[[noreturn]] void CannotOpen(const std::string& fileName, int error = errno) {
    throw FileError(Failure::Open, "Cannot open file " + fileName, error);
}
[[noreturn]] void TooLarge() {
    throw FileError(Failure::TooLarge, "Text exceeds memo capacity");
}
[[noreturn]] void CannotCreate(const std::string& fileName, int error = errno) {
    throw FileError(Failure::Create, "Cannot create file " + fileName, error);
}
[[noreturn]] void StreamError(int error = errno) {
    throw FileError(Failure::Write, "Stream write error", error);
}
// For calls whose failure leaves nothing better to do.
void Unchecked(int) {}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // What close said: a network file system may report a failed write only here.
    int Close() {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save writes: a symbolic link is followed to the file it names, so the link itself stays.
std::string FollowLinks(const std::string& fileName) {
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) { // the kernel's own limit; a longer chain fails in stat
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0)
            break; // not a link, or not there: the name itself
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return path;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

int Fallocate(int fd, int mode, std::size_t size) {
    int result;
    while ((result = ::fallocate(fd, mode, 0, static_cast<off_t>(size))) != 0 && errno == EINTR) {
    }
    return result;
}

enum class Room {
    Reserved,   // the bytes fit: reserved, or the free space reported covers them
    Missing,    // they may not fit (errno says why where a call said so, else ENOSPC or EFBIG)
    Unmeasured, // the file system can neither reserve room nor say how much it has
};

// Makes sure size bytes fit in fd's file before any of them is written. allocated is what the file
// already holds on disk. The file's bytes are never touched.
Room Reserve(int fd, std::size_t size, std::size_t allocated) {
    // Checked here rather than met in a write: the kernel would also stop the program with SIGXFSZ.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        errno = EFBIG;
        return Room::Missing;
    }
    if (size == 0)
        return Room::Reserved;
    if (Fallocate(fd, 0, size) == 0)
        return Room::Reserved;
    if (errno != EOPNOTSUPP)
        return Room::Missing;
    // FAT reserves only without growing the file.
    if (Fallocate(fd, FALLOC_FL_KEEP_SIZE, size) == 0)
        return Room::Reserved;
    if (errno != EOPNOTSUPP)
        return Room::Missing;
    // No reservation on this file system: the free space it reports must cover the growth. A check,
    // not a reservation: another program may take that space before the write does. ramfs, and
    // FUSE file systems without their own statfs, report no blocks at all: nothing to check against.
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || fs.f_blocks == 0)
        return Room::Unmeasured;
    const unsigned long long block = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    const unsigned long long needed = (size + block - 1) / block * block;
    if (needed <= allocated || needed - allocated <= static_cast<unsigned long long>(fs.f_bavail) * block)
        return Room::Reserved;
    errno = ENOSPC;
    return Room::Missing;
}

// Gives fd's file the old file's owner, group and mode bits, as far as we may set them. After the
// write, which clears setgid for an unprivileged writer; owner first, since chown clears it too.
void KeepIdentity(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return;
    // Someone else's owner or group: only root may give the file away, only a member may set the group.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        Unchecked(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
    // Refused on another user's file written in place; setgid is dropped where the group is not ours.
    Unchecked(::fchmod(fd, old.st_mode & 07777));
}

// Gives the new file at fd (named newName) all that says who may use the old one at path: owner,
// group, mode bits, POSIX ACLs and every extended attribute we may copy (user.*, security.* where
// the system lets us). False when any of it could not be carried, so that the save writes the old
// file in place instead and keeps all of it.
bool CarryOver(const std::string& path, const struct stat& old, int fd, const std::string& newName) {
    // The attributes are read through a descriptor of the old file; one we may not read keeps them.
    Fd source(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    struct stat now {};
    if (source.get() < 0 || ::fstat(source.get(), &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return false;
    // Owner first: chown clears the set-id bits, and setting an ACL rewrites the mode's group bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // The ACL (or, on a file system without ACLs, the mode bits); then every other attribute but
    // the ACLs and those /etc/xattr.conf says not to copy.
    if (::perm_copy_fd(path.c_str(), source.get(), newName.c_str(), fd, nullptr) != 0 ||
        ::attr_copy_fd(path.c_str(), source.get(), newName.c_str(), fd, nullptr, nullptr) != 0)
        return false;
    // The set-id and sticky bits, which an ACL does not hold; with an ACL, the group bits are its mask.
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0)
        return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// A new file beside the target, removed again unless it is renamed over the target.
class TemporaryFile {
public:
    // replacing: the target exists and its mode is set later, so the file starts private; a new
    // file gets the usual 0666 less the umask. Opened to read too: a save that must end in place
    // copies the new bytes from it. fd() < 0 when the folder does not allow one.
    TemporaryFile(const std::string& path, bool replacing) : fd_(-1) {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        const std::size_t slash = path.rfind('/');
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        // Short enough for the longest name the folder takes.
        const std::string stem = FolderOf(path) + "/." + base.substr(0, 200) + ".";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = stem;
            for (int i = 0; i < 8; ++i)
                name += kLetters[random() % (sizeof kLetters - 1)];
            const int fd =
                ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, replacing ? 0600 : 0666);
            if (fd >= 0) {
                fd_.Reset(fd);
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~TemporaryFile() {
        fd_.Close();
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    int Close() { return fd_.Close(); }
    // Puts the file in place of path; false, with errno set, when the folder refuses.
    bool RenameTo(const std::string& path) {
        if (::rename(name_.c_str(), path.c_str()) != 0)
            return false;
        name_.clear();
        return true;
    }

private:
    Fd fd_;
    std::string name_;
};

} // namespace

FileReader::FileReader(const std::string& fileName) : name_(fileName) {
    // O_NONBLOCK so that a FIFO cannot hang the open; its type is refused right after, and the reads
    // block again.
    Fd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        CannotOpen(fileName);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd.get(), F_SETFL, 0) != 0)
        CannotOpen(fileName);
    if (static_cast<std::size_t>(st.st_size) > kMemoCapacity)
        TooLarge();
    // One piece, sized from fstat; a file that grows meanwhile is read on, up to the limit.
    want_ = static_cast<std::size_t>(st.st_size) + 1;
    bytes_.reserve(want_);
    fresh_memory::FewerPageFaults(bytes_.data(), bytes_.capacity());
    fd_ = fd.release();
}

FileReader::~FileReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileReader::Step(std::size_t size) {
    if (done_)
        return true;
    std::size_t have = bytes_.size();
    const std::size_t target = std::min(want_, have + std::max<std::size_t>(size, 1));
    bool failed = false;
    bool ended = false;
    // Up to target, not the count handed to the lambda: GCC 12's library may hand a larger one. The
    // room was reserved, so the bytes read before stay where they are.
    bytes_.resize_and_overwrite(target, [&](char* buf, std::size_t) {
        while (have < target) {
            const ssize_t got = ::read(fd_, buf + have, target - have);
            if (got < 0 && errno == EINTR)
                continue;
            // Only the end of the file ends the read: a file that shrank meanwhile is taken as it is
            // now, but a read error would hand over part of the file as if it were all of it.
            failed = got < 0;
            if (got <= 0) {
                ended = true;
                break;
            }
            have += static_cast<std::size_t>(got);
        }
        return have;
    });
    if (failed)
        CannotOpen(name_);
    if (ended) {
        done_ = true;
        ::close(fd_);
        fd_ = -1;
        return true;
    }
    if (have == want_) {
        // The file grew past the size it had.
        if (have > kMemoCapacity)
            TooLarge();
        want_ = std::min(kMemoCapacity + 1, want_ * 2);
        bytes_.reserve(want_);
    }
    return false;
}

std::string LoadFile(const std::string& fileName) {
    FileReader reader(fileName);
    while (!reader.Step(kMemoCapacity + 1)) {
    }
    return reader.Take();
}

namespace {

const char* const kInPlaceUnmeasured =
    "Este sistema de arquivos não reserva espaço nem informa quanto há livre, e este arquivo precisa ser "
    "gravado no lugar, por cima do antigo: se o espaço acabasse no meio, ele ficaria pela metade. Nada foi "
    "gravado; o arquivo continua como estava";
const char* const kInPlaceSizeUnknown =
    "Este arquivo precisa ser gravado no lugar, por cima do antigo, e o tamanho do texto novo não é conhecido "
    "antes: não há como reservar o espaço. Nada foi gravado; o arquivo continua como estava";

// The set-id bits that a write in place dropped and we may not put back, said as the user is told.
std::string LostSetIdNotice(mode_t before, mode_t after) {
    const mode_t lost = before & ~after & (S_ISUID | S_ISGID);
    if (lost == 0)
        return "";
    const char* bits = lost == (S_ISUID | S_ISGID) ? "os bits setuid e setgid"
                       : lost == S_ISUID           ? "o bit setuid"
                                                   : "o bit setgid";
    return std::string("O arquivo foi salvo, mas perdeu ") + bits +
           ": o sistema apaga os bits setuid e setgid quando alguém que não é o dono grava no arquivo, e só o "
           "dono (ou o "
           "administrador) pode devolvê-los";
}

} // namespace

struct FileWriter::State {
    std::string fileName; // as named, for the messages
    std::string path;     // the file that gets the bytes, links followed
    bool exists = false;
    struct stat old {};
    std::optional<std::size_t> size;
    std::size_t written = 0;
    bool finished = false;
    // The usual path: a new file beside the target, renamed over it.
    std::unique_ptr<TemporaryFile> temp;
    // In place: the target itself, opened to write.
    Fd inPlace{-1};

    // Opens the target to be written in place and reserves size bytes in it.
    void OpenInPlace(std::size_t newSize) {
        // O_NONBLOCK: a FIFO put here meanwhile must not hang the open; its type is refused right after.
        inPlace.Reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat now {};
        // Blocking writes from here on.
        if (inPlace.get() < 0 || ::fstat(inPlace.get(), &now) != 0 || !S_ISREG(now.st_mode) ||
            ::fcntl(inPlace.get(), F_SETFL, 0) != 0)
            CannotCreate(fileName);
        old = now;
        const Room room = Reserve(inPlace.get(), newSize, static_cast<std::size_t>(old.st_blocks) * 512);
        if (room == Room::Reserved)
            return;
        const int why = errno;
        // A reservation that failed part way may have grown the file; the old bytes were never touched.
        struct stat after {};
        if (::fstat(inPlace.get(), &after) == 0 && after.st_size != old.st_size)
            Unchecked(::ftruncate(inPlace.get(), old.st_size));
        if (room == Room::Unmeasured)
            throw FileError(Failure::InPlaceUnsafe, kInPlaceUnmeasured);
        StreamError(why);
    }

    // Ends a save in place: the file cut to its new size, its identity put back, synced.
    std::string FinishInPlace() {
        if (::ftruncate(inPlace.get(), static_cast<off_t>(written)) != 0)
            StreamError();
        KeepIdentity(inPlace.get(), old);
        struct stat now {};
        const std::string notice = ::fstat(inPlace.get(), &now) == 0 ? LostSetIdNotice(old.st_mode, now.st_mode) : "";
        if (::fsync(inPlace.get()) != 0 || inPlace.Close() != 0)
            StreamError();
        return notice;
    }

    // The new bytes are whole in the temporary file, but it cannot take the old file's place: they
    // are copied into the old file in place instead. from reads the temporary file.
    std::string CopyInPlace(int from) {
        OpenInPlace(written);
        std::string buffer(std::min<std::size_t>(written, std::size_t{1} << 20), '\0');
        for (std::size_t done = 0; done < written;) {
            const ssize_t got =
                ::pread(from, buffer.data(), std::min(buffer.size(), written - done), static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || !WriteAll(inPlace.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got))))
                StreamError(got == 0 ? EIO : errno);
            done += static_cast<std::size_t>(got);
        }
        return FinishInPlace();
    }
};

FileWriter::FileWriter(const std::string& fileName, std::optional<std::size_t> size)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.fileName = fileName;
    s.path = FollowLinks(fileName);
    s.size = size;
    s.exists = ::stat(s.path.c_str(), &s.old) == 0;
    if (!s.exists && errno != ENOENT)
        CannotCreate(fileName);
    // A FIFO, device or folder is refused, never replaced by a regular file; so is a file we may not
    // write, even where the folder would let us replace it.
    if (s.exists && !S_ISREG(s.old.st_mode))
        CannotCreate(fileName, 0);
    if (s.exists && ::faccessat(AT_FDCWD, s.path.c_str(), W_OK, AT_EACCESS) != 0)
        CannotCreate(fileName);
    // Every name of a hard-linked file must see the new text.
    if (!s.exists || s.old.st_nlink == 1) {
        auto temp = std::make_unique<TemporaryFile>(s.path, s.exists);
        if (temp->fd() >= 0) {
            // Unmeasured room is no reason to refuse here: the old file stays until the new one is whole.
            if (size && Reserve(temp->fd(), *size, 0) == Room::Missing)
                StreamError();
            s.temp = std::move(temp);
            return;
        }
        if (!s.exists)
            CannotCreate(fileName);
    }
    if (!size)
        throw FileError(Failure::InPlaceUnsafe, kInPlaceSizeUnknown);
    s.OpenInPlace(*size);
}

FileWriter::~FileWriter() = default;

void FileWriter::Write(std::string_view piece) {
    State& s = *state_;
    if (!WriteAll(s.temp ? s.temp->fd() : s.inPlace.get(), piece))
        StreamError();
    s.written += piece.size();
}

std::string FileWriter::Finish() {
    State& s = *state_;
    if (s.finished)
        return "";
    s.finished = true;
    if (!s.temp)
        return s.FinishInPlace();
    TemporaryFile& temp = *s.temp;
    // After the write, which clears the set-id bits and file capabilities.
    if (s.exists && !CarryOver(s.path, s.old, temp.fd(), temp.name()))
        return s.CopyInPlace(temp.fd());
    // A disk that cannot keep the bytes must not replace the old file. The copy keeps the bytes
    // open for a save that must still end in place.
    if (::fsync(temp.fd()) != 0)
        StreamError();
    const Fd bytes(::dup(temp.fd()));
    if (temp.Close() != 0)
        StreamError();
    if (!temp.RenameTo(s.path)) {
        // A sticky folder lets only the owner replace a file that we may still write.
        if (s.exists && (errno == EPERM || errno == EACCES) && bytes.get() >= 0)
            return s.CopyInPlace(bytes.get());
        StreamError();
    }
    // Hastens the rename to disk. The new file's bytes are already there, so a failure here is not
    // reported.
    Fd folder(::open(FolderOf(s.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        Unchecked(::fsync(folder.get()));
    return "";
}

std::string SaveFile(const std::string& fileName, std::string_view bytes) {
    FileWriter writer(fileName, bytes.size());
    writer.Write(bytes);
    return writer.Finish();
}

} // namespace text_files

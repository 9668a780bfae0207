// Preloaded into a program (LD_PRELOAD), makes read() on one file stop after a number of bytes:
//   ARDIVO_FAIL_READ_PATH   the file, as /proc/self/fd names it
//   ARDIVO_FAIL_READ_AFTER  how many bytes from its start read normally
//   ARDIVO_FAIL_READ_HOW    "eio": then read fails with EIO; "eof": then it reads as the end
// Every other read passes through.
#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);

bool IsTheFile(int fd, const char* path) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 && static_cast<size_t>(n) == std::strlen(path) &&
           std::memcmp(target, path, static_cast<size_t>(n)) == 0;
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
    static const auto real = reinterpret_cast<ReadFn>(::dlsym(RTLD_NEXT, "read"));
    const char* path = std::getenv("ARDIVO_FAIL_READ_PATH");
    const char* after = std::getenv("ARDIVO_FAIL_READ_AFTER");
    const char* how = std::getenv("ARDIVO_FAIL_READ_HOW");
    if (path == nullptr || after == nullptr || how == nullptr || !IsTheFile(fd, path))
        return real(fd, buf, count);
    const off_t limit = std::strtoll(after, nullptr, 10);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= limit) {
        if (std::strcmp(how, "eof") == 0)
            return 0;
        errno = EIO;
        return -1;
    }
    if (static_cast<off_t>(count) > limit - at)
        count = static_cast<size_t>(limit - at);
    return real(fd, buf, count);
}

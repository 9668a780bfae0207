// fallocate and fstatvfs for the whole test program: they pass through unless a
// ScopedFallocateFailure, ScopedFallocatePretends or ScopedSizelessFileSystem is alive. No
// <fcntl.h> here: it may rename fallocate to fallocate64, and both names are taken.
#include "core_test_support.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int g_failWith = 0;
bool g_growFirst = false;
int g_failed = 0;
bool g_pretend = false;
bool g_sizeless = false;

int Fallocate(int fd, int mode, long offset, long len) {
    if (g_pretend)
        return 0;
    if (g_sizeless) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (g_failWith == 0)
        return static_cast<int>(::syscall(SYS_fallocate, fd, mode, offset, len));
    ++g_failed;
    // As a file system that ran out part way may leave it: longer, the new end full of zeros.
    if (g_growFirst && ::ftruncate(fd, offset + len / 2) != 0)
        return -1;
    errno = g_failWith;
    return -1;
}

} // namespace

extern "C" int fallocate(int fd, int mode, long offset, long len) {
    return Fallocate(fd, mode, offset, len);
}
extern "C" int fallocate64(int fd, int mode, long offset, long len) {
    return Fallocate(fd, mode, offset, len);
}

// As ramfs answers: a block size, and no blocks, free or used.
extern "C" int fstatvfs(int fd, struct statvfs* buf) noexcept {
    if (g_sizeless) {
        std::memset(buf, 0, sizeof *buf);
        buf->f_bsize = 4096;
        buf->f_namemax = 255;
        return 0;
    }
    using Real = int (*)(int, struct statvfs*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fstatvfs"));
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, buf);
}

namespace core_test {

ScopedFallocateFailure::ScopedFallocateFailure(int err, bool growFirst) {
    g_failWith = err;
    g_growFirst = growFirst;
    g_failed = 0;
}

ScopedFallocateFailure::~ScopedFallocateFailure() {
    g_failWith = 0;
    g_growFirst = false;
}

int ScopedFallocateFailure::failed() const {
    return g_failed;
}

ScopedFallocatePretends::ScopedFallocatePretends() {
    g_pretend = true;
}

ScopedFallocatePretends::~ScopedFallocatePretends() {
    g_pretend = false;
}

} // namespace core_test

namespace core_test {

ScopedSizelessFileSystem::ScopedSizelessFileSystem() {
    g_sizeless = true;
}

ScopedSizelessFileSystem::~ScopedSizelessFileSystem() {
    g_sizeless = false;
}

} // namespace core_test

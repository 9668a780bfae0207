// fsync and fdatasync for the whole test program: they pass through to the kernel unless a
// ScopedSyncFailure is alive. Defined in the executable, they also take the calls made from inside
// QtCore, which is how a failing final flush is shown.
#include "core_test_support.h"

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int g_failWith = 0;
int g_failed = 0;

int Sync(long call, int fd) {
    if (g_failWith != 0) {
        ++g_failed;
        errno = g_failWith;
        return -1;
    }
    return static_cast<int>(::syscall(call, fd));
}

} // namespace

extern "C" int fsync(int fd) {
    return Sync(SYS_fsync, fd);
}
extern "C" int fdatasync(int fd) {
    return Sync(SYS_fdatasync, fd);
}

namespace core_test {

ScopedSyncFailure::ScopedSyncFailure(int err) {
    g_failWith = err;
    g_failed = 0;
}

ScopedSyncFailure::~ScopedSyncFailure() {
    g_failWith = 0;
}

int ScopedSyncFailure::failed() const {
    return g_failed;
}

} // namespace core_test

#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Byte strings and files for the core tests, made and read without the code under test.
namespace core_test {

inline std::string AllBytes() {
    std::string s(256, '\0');
    for (int b = 0; b < 256; ++b)
        s[static_cast<std::size_t>(b)] = static_cast<char>(b);
    return s;
}

// n copies of c, for a large text held in a static. Not constexpr on purpose: GCC tries to build such
// a static's value while compiling, and took seconds over a few hundred kilobytes.
inline std::string Repeated(std::size_t n, char c) {
    return std::string(n, c);
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder of its own in the temporary folder ($TMPDIR or /tmp), removed with all it holds.
class TempDir {
public:
    TempDir() {
        std::error_code ec;
        std::string name = (std::filesystem::temp_directory_path(ec) / "ardivo-test-XXXXXX").string();
        if (!ec && ::mkdtemp(name.data()) != nullptr)
            path_ = name;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool valid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The ACL as text with numeric ids, entries separated by commas; "" where it cannot be read.
inline std::string AclOf(const std::string& path) {
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr)
        return "";
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
    std::string result = text != nullptr ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

// The value of one extended attribute, or nothing where the file has none of that name.
inline std::optional<std::string> AttributeOf(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// The names in a folder, sorted: shows a temporary file left behind.
inline std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Runs body in a child process, so that a hang, a resource limit or dropped privileges cannot reach
// the test process. Returns what body returned, or how the child ended when it did not return.
inline std::string RunInChild(const std::function<std::string()>& body, unsigned timeoutSeconds = 10) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(timeoutSeconds); // a hang ends in SIGALRM
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("uncaught exception: ") + e.what();
        }
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0); // no gtest or sanitizer teardown in the child
    }
    ::close(fds[1]);
    std::string result;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::ostringstream why;
        why << "child killed by signal " << WTERMSIG(status) << (WTERMSIG(status) == SIGALRM ? " (hung)" : "");
        return why.str();
    }
    return result;
}

// While one is alive, fsync and fdatasync fail with err: a disk that cannot keep what was written.
class ScopedSyncFailure {
public:
    explicit ScopedSyncFailure(int err);
    ~ScopedSyncFailure();
    ScopedSyncFailure(const ScopedSyncFailure&) = delete;
    ScopedSyncFailure& operator=(const ScopedSyncFailure&) = delete;
    // How many syncs failed meanwhile.
    int failed() const;
};

// While one is alive, fallocate fails with err: EOPNOTSUPP for a file system that cannot reserve
// space, ENOSPC for a full disk (growFirst: after growing the file part way, as ext4 may).
class ScopedFallocateFailure {
public:
    explicit ScopedFallocateFailure(int err, bool growFirst = false);
    ~ScopedFallocateFailure();
    ScopedFallocateFailure(const ScopedFallocateFailure&) = delete;
    ScopedFallocateFailure& operator=(const ScopedFallocateFailure&) = delete;
    // How many reservations failed meanwhile.
    int failed() const;
};

// While one is alive, fallocate says it reserved the space but does nothing: the write then meets
// the full disk that a reservation would have found first.
class ScopedFallocatePretends {
public:
    ScopedFallocatePretends();
    ~ScopedFallocatePretends();
    ScopedFallocatePretends(const ScopedFallocatePretends&) = delete;
    ScopedFallocatePretends& operator=(const ScopedFallocatePretends&) = delete;
};

// While one is alive, the file system can neither reserve space (fallocate: EOPNOTSUPP) nor say
// how much it has (fstatvfs: no blocks), as ramfs and FUSE file systems without statfs answer.
class ScopedSizelessFileSystem {
public:
    ScopedSizelessFileSystem();
    ~ScopedSizelessFileSystem();
    ScopedSizelessFileSystem(const ScopedSizelessFileSystem&) = delete;
    ScopedSizelessFileSystem& operator=(const ScopedSizelessFileSystem&) = delete;
};

} // namespace core_test

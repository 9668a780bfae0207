// Loading and saving the document against the plain system calls that do the same work:
// LoadFile against open + read, SaveFile (temporary file, sync, rename; or in place for a
// hard-linked file) against open + write + fsync, and LoadFile refusing a FIFO against open + fstat.
#include "text_files.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFileSize = std::size_t{64} << 20;

// One folder for the run, removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ardivo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
        text_.resize(kFileSize);
        std::uint32_t x = 7;
        for (char& c : text_) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        text_files::SaveFile(Path("read.txt"), text_);
        text_files::SaveFile(Path("linked.txt"), text_);
        if (::link(Path("linked.txt").c_str(), Path("other name.txt").c_str()) != 0 ||
            ::mkfifo(Path("fifo").c_str(), 0644) != 0)
            std::abort();
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string Path(const char* name) const { return path_ + "/" + name; }
    const std::string& Text() const { return text_; }

private:
    std::string path_;
    std::string text_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

std::string PlainRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
}

void PlainWrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<std::size_t>(wrote);
    }
    ::fsync(fd);
    ::close(fd);
}

void BM_PlainRead(benchmark::State& state) {
    const std::string path = Folder().Path("read.txt");
    for (auto _ : state) {
        std::string bytes = PlainRead(path);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_LoadFile(benchmark::State& state) {
    const std::string path = Folder().Path("read.txt");
    for (auto _ : state) {
        std::string bytes = text_files::LoadFile(path);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_PlainWriteFsync(benchmark::State& state) {
    const std::string path = Folder().Path("plain.txt");
    for (auto _ : state)
        PlainWrite(path, Folder().Text());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_SaveFile(benchmark::State& state) {
    const std::string path = Folder().Path("saved.txt");
    for (auto _ : state)
        text_files::SaveFile(path, Folder().Text());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// Written in place, space reserved first: every name of the file sees the new text.
void BM_SaveFileHardLinked(benchmark::State& state) {
    const std::string path = Folder().Path("linked.txt");
    for (auto _ : state)
        text_files::SaveFile(path, Folder().Text());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// What a load must at least do to see that a FIFO is no file: open without waiting for a writer,
// then fstat.
void BM_PlainOpenFifo(benchmark::State& state) {
    const std::string path = Folder().Path("fifo");
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        benchmark::DoNotOptimize(::fstat(fd, &st));
        ::close(fd);
    }
}

// A FIFO with no writer must be refused at once, not waited on.
void BM_LoadFileRefusesFifo(benchmark::State& state) {
    const std::string path = Folder().Path("fifo");
    for (auto _ : state) {
        try {
            text_files::LoadFile(path);
            state.SkipWithError("a FIFO was loaded");
        } catch (const text_files::FileError&) {
        }
    }
}

} // namespace

// Wall time: the sync waits for the disk, which CPU time would not show.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFileHardLinked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainOpenFifo)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadFileRefusesFifo)->Unit(benchmark::kMicrosecond)->UseRealTime();

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace fresh_memory {

// A large fresh buffer costs one page fault per 4 KiB written, which on a virtual machine can take
// longer than writing the text; ask for huge pages before the first write.
inline void FewerPageFaults(char* buf, std::size_t size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (size < 4 * kHuge)
        return;
    const auto from = (reinterpret_cast<std::uintptr_t>(buf) + kHuge - 1) & ~(kHuge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(buf) + size) & ~(kHuge - 1);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Lets the system take back the pages of bytes [from, upTo), which the caller will never read again:
// from now on they read as zeros. For a large text that goes into another form a part at a time, so
// that the two need not both be whole at once. Only whole pages go, huge pages in a large buffer (so
// that none is split); returns where the pages given back end, the from of the next call. The
// string stays valid: its size, its end and the bytes outside those pages are untouched.
inline std::size_t GiveBack(std::string& bytes, std::size_t from, std::size_t upTo) {
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const std::uintptr_t unit = bytes.capacity() >= 4 * kHuge ? kHuge : kPage;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const auto first = (start + from + unit - 1) & ~(unit - 1);
    const auto last = (start + std::min(upTo, bytes.size())) & ~(unit - 1);
    if (last <= first)
        return from;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return last - start;
}

// Bytes handed out front to back, as they go into another form a part at a time. Invariant: Rest()
// is every byte from the mark on, as taken; the mark never goes back; and where the bytes are spent,
// the memory of whole pages before the mark goes back to the system, so nothing before it can be
// read. Kept bytes stay whole: their memory goes nowhere, and Take gives them all back.
class FrontToBack {
public:
    enum class Memory { Spent, Kept };
    FrontToBack(std::string bytes, Memory memory) : bytes_(std::move(bytes)), memory_(memory) {}

    std::size_t Size() const { return bytes_.size(); }
    std::size_t Mark() const { return mark_; }
    // The bytes from the mark on: those not handed out yet.
    std::string_view Rest() const { return std::string_view(bytes_).substr(mark_); }
    // The bytes before at are handed out: the mark moves on to it (never back, never past the end).
    void HandedOut(std::size_t at) {
        mark_ = std::min(std::max(mark_, at), bytes_.size());
        if (memory_ == Memory::Spent)
            givenBack_ = GiveBack(bytes_, givenBack_, mark_);
    }
    // Where the memory given back ends (0 for kept bytes).
    std::size_t GivenBack() const { return givenBack_; }
    // Kept bytes, all of them; spent ones, from the mark on.
    std::string Take() { return memory_ == Memory::Kept ? std::exchange(bytes_, std::string()) : std::string(Rest()); }

private:
    std::string bytes_;
    Memory memory_;
    std::size_t mark_ = 0;
    std::size_t givenBack_ = 0;
};

} // namespace fresh_memory

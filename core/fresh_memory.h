#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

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

} // namespace fresh_memory

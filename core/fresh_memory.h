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

// Lets the system take back the whole pages of bytes before upTo, which the caller will never read
// again: from now on they read as zeros. For a large text that goes into another form a part at a
// time, so that the two need not both be whole at once. The string stays valid: its size, its end
// and the rest of its bytes are untouched.
inline void GiveBack(std::string& bytes, std::size_t upTo) {
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const auto from = (start + kPage - 1) & ~(kPage - 1);
    const auto to = (start + std::min(upTo, bytes.size())) & ~(kPage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace fresh_memory

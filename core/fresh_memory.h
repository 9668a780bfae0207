#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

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

} // namespace fresh_memory

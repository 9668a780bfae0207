#include "fresh_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// The pages wholly within [from, to) of bytes, and how many of them are resident.
struct Pages {
    std::size_t whole = 0;
    std::size_t resident = 0;
};
Pages PagesWithin(const std::string& bytes, std::size_t from, std::size_t to) {
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (start + from + kPage - 1) / kPage * kPage;
    const std::uintptr_t last = (start + to) / kPage * kPage;
    Pages pages;
    if (last <= first)
        return pages;
    std::vector<unsigned char> resident((last - first) / kPage);
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(first), last - first, resident.data()), 0);
    pages.whole = resident.size();
    pages.resident = static_cast<std::size_t>(
        std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
    return pages;
}

// The whole pages before each mark go back to the system, in calls one after another; the string
// keeps its size, its end and every byte from the mark on, and the pages after the mark's stay. A
// large buffer gives back whole huge pages only (2 MiB), so that none has to be split.
TEST(GiveBackTest, pagesBeforeTheMarkGoAndTheRestStays) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t unit;
        std::vector<std::size_t> marks;
    };
    const std::size_t kHuge = std::size_t{2} << 20;
    const Case cases[] = {
        {"partWay", 64 * kPage, kPage, {20 * kPage + kPage / 2}},
        {"inSteps", 64 * kPage, kPage, {kPage / 2, 3 * kPage, 3 * kPage + 1, 40 * kPage - 1, 64 * kPage}},
        {"pastTheEnd", 64 * kPage, kPage, {100 * kPage}},
        {"nothing", 64 * kPage, kPage, {0}},
        {"lessThanAPage", 64 * kPage, kPage, {kPage - 1}},
        {"hugePagesInSteps", 16 * kHuge, kHuge, {kHuge / 2, 3 * kHuge + 5, 3 * kHuge + kPage, 11 * kHuge, 16 * kHuge}},
    };
    for (const Case& c : cases) {
        std::string bytes(c.size, 'x');
        const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::size_t first = ((start + c.unit - 1) & ~(c.unit - 1)) - start; // the first unit's start
        std::size_t from = 0;
        for (const std::size_t mark : c.marks) {
            const std::size_t upTo = std::min(mark, c.size);
            const std::uintptr_t endAt = (start + upTo) & ~(c.unit - 1);
            const std::size_t end = endAt > start ? endAt - start : 0; // where the whole units end
            const std::size_t before = from;
            from = fresh_memory::GiveBack(bytes, from, mark);
            EXPECT_EQ(from, end > first ? end : before) << c.name << " mark " << mark;
            if (end > first) {
                EXPECT_EQ(PagesWithin(bytes, first, end).resident, 0u) << c.name << " mark " << mark;
            }
            const Pages kept = PagesWithin(bytes, std::max(end, first), c.size);
            EXPECT_EQ(kept.resident, kept.whole) << c.name << " mark " << mark;
            EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(upTo), bytes.end(), [](char b) {
                return b == 'x';
            })) << c.name;
        }
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        EXPECT_EQ(bytes.c_str()[c.size], '\0') << c.name;
    }
}

} // namespace

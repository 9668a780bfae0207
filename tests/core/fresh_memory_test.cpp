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
    pages.resident = static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
    return pages;
}

// The pages wholly before the mark go back to the system; the string keeps its size, its end and
// every byte from the mark on, and the pages after the mark's stay.
TEST(GiveBackTest, pagesBeforeTheMarkGoAndTheRestStays) {
    struct Case {
        const char* name;
        std::size_t upTo;
    };
    const std::size_t size = 64 * kPage;
    const Case cases[] = {
        {"partWay", 20 * kPage + kPage / 2},
        {"toTheEnd", size},
        {"pastTheEnd", 100 * kPage},
        {"nothing", 0},
        {"lessThanAPage", kPage - 1},
    };
    for (const Case& c : cases) {
        std::string bytes(size, 'x');
        const Pages all = PagesWithin(bytes, 0, size);
        ASSERT_GE(all.whole, 63u) << c.name;
        ASSERT_EQ(all.resident, all.whole) << c.name; // every page written
        const std::size_t upTo = std::min(c.upTo, size);
        const Pages keptBefore = PagesWithin(bytes, upTo, size);
        fresh_memory::GiveBack(bytes, c.upTo);
        EXPECT_EQ(PagesWithin(bytes, 0, upTo).resident, 0u) << c.name;
        const Pages kept = PagesWithin(bytes, upTo, size);
        EXPECT_EQ(kept.resident, keptBefore.whole) << c.name;
        EXPECT_EQ(bytes.size(), size) << c.name;
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(upTo), bytes.end(),
                                [](char b) { return b == 'x'; }))
            << c.name;
        EXPECT_EQ(bytes.c_str()[size], '\0') << c.name;
    }
}

} // namespace

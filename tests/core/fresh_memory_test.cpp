#include "fresh_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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

// Whether bytes [from, to) all equal b. With memcmp, a chunk at a time: a byte loop over 32 MiB took
// seconds in the sanitizer build.
bool AllAre(const std::string& bytes, std::size_t from, std::size_t to, char b) {
    const std::string chunk(std::size_t{1} << 16, b);
    for (std::size_t at = from; at < to; at += chunk.size()) {
        const std::size_t n = std::min(chunk.size(), to - at);
        if (std::memcmp(bytes.data() + at, chunk.data(), n) != 0)
            return false;
    }
    return true;
}

// Checked by what must hold after each call, whatever the alignment the buffer got: the pages given back
// are whole units between the previous end and the mark, as many as fit, and read as zeros; every byte
// from the returned end on is as it was and stays resident; the string keeps its size and its end. A
// large buffer gives back whole huge pages only (2 MiB), so that none has to be split.
TEST(GiveBackTest, onlyWholeUnitsBeforeTheMarkGoAndTheRestStays) {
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
        std::size_t end = 0;
        for (const std::size_t mark : c.marks) {
            SCOPED_TRACE(std::string(c.name) + " mark " + std::to_string(mark));
            const std::size_t upTo = std::min(mark, c.size);
            const std::size_t before = end;
            // The first byte at or after the previous end that starts a unit in memory.
            const std::size_t unitStart = before + (c.unit - (start + before) % c.unit) % c.unit;
            end = fresh_memory::GiveBack(bytes, before, mark);
            ASSERT_GE(end, before);
            ASSERT_LE(end, upTo); // never past the mark, nor the end of the text
            if (end == before) {
                EXPECT_GT(unitStart + c.unit, upTo) << "a whole unit before the mark was kept";
            } else {
                EXPECT_EQ((start + end) % c.unit, 0u) << "the end is not a unit's end";
                EXPECT_GE(end, unitStart + c.unit);
                EXPECT_LT(upTo - end, c.unit) << "a whole unit before the mark was kept";
                const Pages gone = PagesWithin(bytes, unitStart, end);
                EXPECT_GT(gone.whole, 0u);
                EXPECT_EQ(gone.resident, 0u);
                EXPECT_TRUE(AllAre(bytes, unitStart, end, '\0'));
            }
            // Part of a unit at the previous end is not given back, and nothing from the new end on.
            EXPECT_TRUE(AllAre(bytes, before, std::min(unitStart, end), 'x'));
            EXPECT_TRUE(AllAre(bytes, end, c.size, 'x'));
            const Pages kept = PagesWithin(bytes, end, c.size);
            EXPECT_EQ(kept.resident, kept.whole);
        }
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        EXPECT_EQ(bytes.c_str()[c.size], '\0') << c.name;
    }
}

// Bytes handed out front to back: whatever the marks, Rest() is the bytes from the mark on as they
// were taken, the mark never goes back or past the end, spent bytes give back only whole pages and
// never past the mark, and kept ones give back nothing and come back whole.
TEST(FrontToBackTest, restIsIntactAndOnlyWholePagesBeforeTheMarkGo) {
    using fresh_memory::FrontToBack;
    struct Case {
        const char* name;
        std::size_t size;
        FrontToBack::Memory memory;
        std::vector<std::size_t> handedOut;
    };
    const std::size_t kHuge = std::size_t{2} << 20;
    const Case cases[] = {
        {"spentInSteps", 64 * kPage, FrontToBack::Memory::Spent, {1, kPage / 2, 5 * kPage + 3, 40 * kPage, 64 * kPage}},
        {"spentMarkBackIgnored", 64 * kPage, FrontToBack::Memory::Spent, {30 * kPage + 7, 2 * kPage, 31 * kPage}},
        {"spentPastTheEnd", 64 * kPage, FrontToBack::Memory::Spent, {10 * kPage, 1000 * kPage}},
        {"spentHuge", 12 * kHuge, FrontToBack::Memory::Spent, {kHuge - 1, 3 * kHuge + kPage, 12 * kHuge}},
        {"keptInSteps", 64 * kPage, FrontToBack::Memory::Kept, {3 * kPage, 50 * kPage, 64 * kPage}},
        {"small", 100, FrontToBack::Memory::Spent, {10, 99}},
    };
    for (const Case& c : cases) {
        std::string original(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i)
            original[i] = static_cast<char>('a' + i * 7 % 26);
        FrontToBack bytes(original, c.memory);
        std::size_t expectedMark = 0;
        for (const std::size_t at : c.handedOut) {
            SCOPED_TRACE(std::string(c.name) + " handed out to " + std::to_string(at));
            bytes.HandedOut(at);
            expectedMark = std::min(std::max(expectedMark, at), c.size);
            EXPECT_EQ(bytes.Mark(), expectedMark);
            EXPECT_EQ(bytes.Size(), c.size);
            EXPECT_TRUE(bytes.Rest() == std::string_view(original).substr(expectedMark));
            EXPECT_LE(bytes.GivenBack(), bytes.Mark());
            const auto start = reinterpret_cast<std::uintptr_t>(bytes.Rest().data()) - bytes.Mark();
            if (bytes.GivenBack() > 0) {
                EXPECT_EQ((start + bytes.GivenBack()) % kPage, 0u); // whole pages only
            }
            if (c.memory == FrontToBack::Memory::Kept) {
                EXPECT_EQ(bytes.GivenBack(), 0u);
            }
        }
        if (c.memory == FrontToBack::Memory::Kept) {
            EXPECT_EQ(bytes.Take(), original) << c.name;
        } else {
            const std::string rest(bytes.Rest());
            EXPECT_EQ(bytes.Take(), rest) << c.name;
        }
    }
}

// Spent bytes give the pages before the mark back to the system, as far as whole pages go.
TEST(FrontToBackTest, spentPagesBeforeTheMarkAreNotResident) {
    using fresh_memory::FrontToBack;
    std::string original(64 * kPage, 'x');
    FrontToBack bytes(std::move(original), FrontToBack::Memory::Spent);
    const std::string_view all = bytes.Rest();
    const auto start = reinterpret_cast<std::uintptr_t>(all.data());
    bytes.HandedOut(20 * kPage + kPage / 2);
    const std::size_t firstWhole = ((start + kPage - 1) / kPage * kPage) - start;
    const std::size_t end = ((start + 20 * kPage + kPage / 2) / kPage * kPage) - start;
    EXPECT_EQ(bytes.GivenBack(), end);
    std::vector<unsigned char> resident((end - firstWhole) / kPage);
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(start + firstWhole), end - firstWhole, resident.data()), 0);
    EXPECT_TRUE(std::none_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
    EXPECT_TRUE(std::all_of(bytes.Rest().begin(), bytes.Rest().end(), [](char b) { return b == 'x'; }));
}

} // namespace

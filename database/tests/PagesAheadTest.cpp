#include "database/DbPagesAhead.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Fresh anonymous memory of `pages` pages in small pages, none resident yet.
struct Region {
    explicit Region(size_t pages) : bytes(pages * kPage) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        base = static_cast<uint8_t*>(mapped);
        madvise(base, bytes, MADV_NOHUGEPAGE);
    }
    ~Region() { release(); }
    void release() {
        if (base) munmap(base, bytes);
        base = nullptr;
    }
    // Whether each page is resident.
    std::vector<bool> resident() const {
        std::vector<unsigned char> pages(bytes / kPage);
        EXPECT_EQ(mincore(base, bytes, pages.data()), 0);
        std::vector<bool> answer;
        for (unsigned char page : pages) answer.push_back((page & 1) != 0);
        return answer;
    }
    size_t bytes;
    uint8_t* base = nullptr;
};

// Whether the pages can be made resident here at all: a second processor to
// do it on, and a kernel that takes the request.
bool populatingRuns() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return false;
    Region probe(1);
    return probe.base && madvise(probe.base, kPage, MADV_POPULATE_WRITE) == 0;
}

TEST(DbPagesAheadTest, WholePagesOfTheRangesBecomeResidentAndKeepWhatTheyHold) {
    constexpr size_t kPages = 192;  // 768 KiB a region in 4 KiB pages
    Region first(kPages);
    Region second(kPages);
    ASSERT_NE(first.base, nullptr);
    ASSERT_NE(second.base, nullptr);
    // What the owner wrote before stays: a page at the start and one further on.
    first.base[10] = 0x5a;
    first.base[40 * kPage + 7] = 0xa5;

    DbPagesAhead pages;
    // The ranges begin and end inside a page: those pages are shared with
    // memory before and after the range, and are left alone.
    pages.add(first.base + 100, first.bytes - 200);
    pages.add(second.base + 100, second.bytes - 200);
    pages.start();
    pages.finish();

    const bool runs = populatingRuns();
    for (const Region* region : {&first, &second}) {
        SCOPED_TRACE(region == &first ? "first" : "second");
        const std::vector<bool> resident = region->resident();
        for (size_t i = 1; i + 1 < kPages; ++i) EXPECT_EQ(resident[i], runs || (region == &first && i == 40)) << i;
        EXPECT_FALSE(resident[kPages - 1]);
    }
    EXPECT_TRUE(first.resident()[0]);
    EXPECT_FALSE(second.resident()[0]);
    size_t nonZero = 0;
    for (size_t i = 0; i < first.bytes; ++i) nonZero += first.base[i] != 0;
    for (size_t i = 0; i < second.bytes; ++i) nonZero += second.base[i] != 0;
    EXPECT_EQ(nonZero, 2u);
    EXPECT_EQ(first.base[10], 0x5a);
    EXPECT_EQ(first.base[40 * kPage + 7], 0xa5);
}

TEST(DbPagesAheadTest, SmallRangesAndRangesWithoutAWholePageAreLeftToTheWriter) {
    Region region(64);
    ASSERT_NE(region.base, nullptr);
    struct Case {
        const char* name;
        size_t offset;
        size_t bytes;
    };
    const Case cases[] = {
        {"a few pages in all", 0, 16 * kPage},
        {"inside one page", 20 * kPage + 8, kPage - 16},
        {"empty", 30 * kPage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbPagesAhead pages;
        pages.add(region.base + c.offset, c.bytes);
        pages.start();
        pages.finish();
    }
    DbPagesAhead nothing;
    nothing.add(nullptr, 1u << 20);
    nothing.start();
    for (bool resident : region.resident()) EXPECT_FALSE(resident);
}

TEST(DbPagesAheadTest, RangesGivenBackWhileTheThreadRunsEndItSafely) {
    // The owner may give its memory back at any time: the thread then only
    // hears that the pages are not there.
    for (int round = 0; round < 20; ++round) {
        Region region(1024);
        ASSERT_NE(region.base, nullptr);
        DbPagesAhead pages;
        pages.add(region.base, region.bytes);
        pages.start();
        region.release();
        pages.finish();
    }
}

TEST(DbPagesAheadTest, RangesAddedAfterTheStartAreNotTaken) {
    Region early(256);
    Region late(256);
    ASSERT_NE(early.base, nullptr);
    ASSERT_NE(late.base, nullptr);
    DbPagesAhead pages;
    pages.add(early.base, early.bytes);
    pages.start();
    pages.add(late.base, late.bytes);
    pages.start();
    pages.finish();
    for (bool resident : late.resident()) EXPECT_FALSE(resident);
    const bool runs = populatingRuns();
    for (bool resident : early.resident()) EXPECT_EQ(resident, runs);
}

}  // namespace

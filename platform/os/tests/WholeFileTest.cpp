#include "platform/os/WholeFile.h"

#include "platform/os/LargeBuffer.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

TEST(WholeFile, HoldsExactlyTheFileBytes) {
    TestFolder folder;
    // Small, empty, and some megabytes (with a length that is no multiple
    // of any page size).
    std::string large(5 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 4093);
    for (const std::string& bytes : {std::string("  0\r\nEOF\r\n\0tail", 15), std::string(), large}) {
        writeTestFile(folder / "f.bin", bytes);
        auto whole = platform::WholeFile::read(folder / "f.bin");
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->bytes().size(), bytes.size());
        EXPECT_TRUE(whole->bytes() == bytes);
    }
}

TEST(WholeFile, RefusesWhatIsNoReadableRegularFileOrTooLarge) {
    TestFolder folder;
    writeTestFile(folder / "f.bin", "12345");
    EXPECT_FALSE(platform::WholeFile::read(folder / "missing.bin"));
    EXPECT_FALSE(platform::WholeFile::read(folder.path()));
    EXPECT_FALSE(platform::WholeFile::read(folder / "f.bin", 4));
    EXPECT_TRUE(platform::WholeFile::read(folder / "f.bin", 5));
}

TEST(LargeBuffer, WholeAlignedPagesOrNothing) {
    // A length that is no multiple of the page: the memory starts on a page
    // and every byte up to the rounded length can be written.
    const std::size_t page = platform::systemPageSize();
    const std::size_t bytes = page + 1;
    auto* memory = static_cast<unsigned char*>(platform::allocateLargeBuffer(bytes));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % page, 0u);
    for (std::size_t i = 0; i < 2 * page; ++i) memory[i] = 1;
    platform::freeLargeBuffer(memory);

    EXPECT_EQ(platform::allocateLargeBuffer(0), nullptr);
    EXPECT_EQ(platform::allocateLargeBuffer(SIZE_MAX), nullptr);
    platform::freeLargeBuffer(nullptr);
}

TEST(LargeBuffer, ReleasedTailReadsZerosAndTheRestIsKept) {
    const std::size_t page = platform::systemPageSize();
    const std::size_t bytes = 3 * page;
    auto* memory = static_cast<unsigned char*>(platform::allocateLargeBuffer(bytes));
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 7, bytes);
    // Keeping, or asking for, no less than the whole buffer, or no buffer at
    // all, releases nothing.
    platform::releaseLargeBufferTail(memory, bytes, bytes);
    platform::releaseLargeBufferTail(memory, bytes + 1, bytes);
    platform::releaseLargeBufferTail(nullptr, 0, bytes);
    EXPECT_EQ(memory[bytes - 1], 7);
    // One byte into the second page keeps the first two whole; the third
    // reads as zeros and can be written again.
    platform::releaseLargeBufferTail(memory, page + 1, bytes);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < 2 * page; ++i) kept += memory[i] == 7;
    EXPECT_EQ(kept, 2 * page);
    std::size_t zeros = 0;
    for (std::size_t i = 2 * page; i < bytes; ++i) zeros += memory[i] == 0;
    EXPECT_EQ(zeros, page);
    memory[bytes - 1] = 9;
    EXPECT_EQ(memory[bytes - 1], 9);
    platform::freeLargeBuffer(memory);
}

namespace {

// The process's resident memory in bytes, or 0 when it cannot be read.
std::size_t residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%lu %lu", &size, &resident) == 2;
    std::fclose(file);
    return read ? std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

// A model's many small records freed between some that stay (as a closed
// document leaves them among the program's own): the heap holds their pages
// until it is asked to give them back, and then they leave the process.
TEST(FreedHeap, PagesAmongBlocksStillInUseGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#else
    constexpr std::size_t kBlock = 4000;
    constexpr std::size_t kBlocks = 16384;  // 64 MB
    constexpr std::size_t kStayingEvery = 16;
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        void* block = std::malloc(kBlock);
        ASSERT_NE(block, nullptr);
        std::memset(block, int(i), kBlock);
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < kBlocks; ++i) {
        if (i % kStayingEvery != 0) std::free(blocks[i]);
    }
    const std::size_t held = residentBytes();
    ASSERT_GT(held, 0u);
    EXPECT_TRUE(platform::releaseFreedHeap());
    const std::size_t after = residentBytes();
    EXPECT_LT(after + 40 * 1024 * 1024, held) << held << " bytes before, " << after << " after";
    // The blocks that stayed keep their bytes, and the heap serves as before.
    for (std::size_t i = 0; i < kBlocks; i += kStayingEvery) {
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[kBlock - 1], static_cast<unsigned char>(i));
        std::free(blocks[i]);
    }
    void* again = std::malloc(kBlock);
    ASSERT_NE(again, nullptr);
    std::memset(again, 1, kBlock);
    std::free(again);
#endif
}

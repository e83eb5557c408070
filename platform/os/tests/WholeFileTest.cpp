#include "platform/os/WholeFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(WholeFile, HoldsExactlyTheFileBytes) {
    TestFolder folder;
    // Small, empty, and large enough for huge pages (with a length that is
    // no multiple of any page size).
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

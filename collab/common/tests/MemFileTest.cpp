/*
 * Exercises CRkMemFile as a growable file held in memory, where Seek, Read and Write share one
 * position that may lie beyond the length. The tests follow position and length through successive
 * calls, so the order of the steps matters.
 */
#include "collab/common/CRkMemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(RkMemFile, SeekOriginsAndBadSeeks) {
    CRkMemFile file(16);
    file.Write("0123456789", 10);
    // Origin 0 counts from the start, 1 from the current position and 2 from the end: 2, then 2 +
    // 3 = 5, then 10 - 4 = 6.
    EXPECT_EQ(file.Seek(2, 0), 2u);
    EXPECT_EQ(file.Seek(3, 1), 5u);
    EXPECT_EQ(file.Seek(-4, 2), 6u);
    EXPECT_EQ(file.Seek(0, 3), 0xFFFFFFFFu);
    EXPECT_EQ(file.GetPosition(), 6u) << "an unknown origin changes nothing";
    try {
        file.Seek(-1, 0);
        FAIL() << "a seek before the start must raise";
    } catch (const CRkFileException& e) {
        EXPECT_EQ(e.GetCause(), CRkFileException::badSeek);
    }
    // From position 6 this would land on -1; the failed seek must leave the position at 6.
    EXPECT_THROW(file.Seek(-7, 1), CRkFileException);
    EXPECT_EQ(file.GetPosition(), 6u);
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.SeekToEnd(), 10u);
}

TEST(RkMemFile, ReadWriteAndLength) {
    CRkMemFile file(0);  // grow-by 0 means 1024
    file.Write("hello", 5);
    file.Write("", 0);
    EXPECT_EQ(file.GetLength(), 5u);
    char out[16] = {};
    EXPECT_EQ(file.Read(out, 4), 0u) << "at the end nothing is read";
    file.SeekToBegin();
    EXPECT_EQ(file.Read(out, 16), 5u);
    EXPECT_EQ(std::string(out, 5), "hello");

    // Writing past the end leaves a zero gap.
    file.Seek(8, 0);
    // Length is 5 and position 8, so bytes 5 to 7 become zeros and the length 9.
    file.Write("!", 1);
    EXPECT_EQ(file.GetLength(), 9u);
    file.SeekToBegin();
    char all[9];
    EXPECT_EQ(file.Read(all, 9), 9u);
    // The explicit count is needed because a plain literal would end at its first zero byte.
    EXPECT_EQ(std::string(all, 9), std::string("hello\0\0\0!", 9));

    // Shrinking pulls the position back; growing again gives zero bytes.
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    // The old "lo" must not reappear when the length grows again.
    file.SetLength(6);
    file.SeekToBegin();
    char grown[6];
    EXPECT_EQ(file.Read(grown, 6), 6u);
    EXPECT_EQ(std::string(grown, 6), std::string("hel\0\0\0", 6));

    // The read left the position at 6, the end, so two bytes make 8.
    file.WriteBlock("xy", 2);
    EXPECT_EQ(file.GetLength(), 8u);
    file.Close();
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetBufferData(), nullptr);
    file.Write("again", 5);  // usable after closing
    EXPECT_EQ(file.GetLength(), 5u);
}

TEST(RkMemFile, RefusesToPassFourGibibytesWithoutAllocating) {
    CRkMemFile file(4096);
    // Seeking this far succeeds by itself and leaves the length at 0.
    file.Seek(0xFFFFFFF0, 0);
    char data[32] = {};
    // 0xFFFFFFF0 + 32 is 0x100000010, which no longer fits in 32 bits.
    EXPECT_THROW(file.Write(data, 32), CRkFileException);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_THROW(file.Seek(0x20, 1), CRkFileException);
    // 0xFFFFFFF0 + 4 still fits, so this case is about the null source with a nonzero count.
    EXPECT_THROW(file.Write(nullptr, 4), CRkFileException);
}

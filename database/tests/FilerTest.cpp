/*
 * Checks that database values and object records survive writing and reading through the memory,
 * text stream and file filers, and that damaged input fails in a defined way. One pair of helpers
 * writes a fixed run of primitives and reads it back, for the memory and the text form alike. The
 * file filer tests share a fixture that puts a temporary file under the filer and can swap its
 * content. They cover compressed records, made as a length, a version word and a zlib stream, and
 * buffered reading, which runs between beginRead and endRead.
 */
#include "MurovantexTestSupport.h"

#include "database/KtLogger.h"
#include "database/RkGeDriverPathPoint.h"
#include "database/filer/HvDbModelFile.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "database/filer/RkDbStreamFiler.h"
#include "database/filer/RkMemFile.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Writes one of every primitive.
void writeEveryPrimitive(RkDbFiler& filer) {
    // The order here must stay that of expectEveryPrimitive, as the values carry no tags. A
    // primitive added to one has to be added to the other at the same place, and to the byte total
    // the memory filer test expects.
    filer.writeObjectId(DbObjectId(-42));
    filer.writeChar(L'中');
    filer.writeString(L"层_0");
    // The numbers are picked to show a wrong width or sign: -70000 does not fit 16 bits,
    // 4000000000 does not fit a signed 32-bit integer, and the eight bytes of the 64-bit value all
    // differ, so a swapped order shows.
    filer.writeInt32(-70000);
    filer.writeInt16(-2);
    filer.writeUInt32(4000000000u);
    filer.writeUInt64(0x0102030405060708ull);
    filer.writeUInt16(65535);
    filer.writeUInt8(200);
    filer.writeBoolean(1);
    filer.writeBool(true);
    filer.writeDouble(-1.25e-300);
    filer.writePoint3d(RkGePoint(1.5, -2.5, 3.5));
    filer.writeDriverPathPoint(RkGeDriverPathPoint(1, 2, 3, 4, 5, 6, 7, 8));
}

// Reads them back and checks each.
void expectEveryPrimitive(RkDbFiler& filer, bool binary) {
    DbObjectId id;
    filer.readObjectId(&id);
    EXPECT_EQ(id.asIntId(), -42);
    wchar_t ch = 0;
    filer.readChar(&ch);
    // The character is read in both forms to keep the position right, but its value is compared
    // for the binary form alone. The same goes for the double below.
    if (binary) {
        EXPECT_EQ(ch, L'中');
    }
    std::wstring text;
    filer.readString(text, 127);
    EXPECT_EQ(text, L"层_0");
    int32_t i32 = 0;
    filer.readInt32(&i32);
    EXPECT_EQ(i32, -70000);
    int16_t i16 = 0;
    filer.readInt16(&i16);
    EXPECT_EQ(i16, -2);
    uint32_t u32 = 0;
    filer.readUInt32(&u32);
    EXPECT_EQ(u32, 4000000000u);
    uint64_t u64 = 0;
    filer.readUInt64(&u64);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    uint16_t u16 = 0;
    filer.readUInt16(&u16);
    EXPECT_EQ(u16, 65535);
    uint8_t u8 = 0;
    filer.readUInt8(&u8);
    EXPECT_EQ(u8, 200);
    int32_t boolean = 0;
    filer.readBoolean(&boolean);
    EXPECT_EQ(boolean, 1);
    bool flag = false;
    filer.readBool(&flag);
    EXPECT_TRUE(flag);
    double d = 0;
    filer.readDouble(&d);
    if (binary) {
        EXPECT_EQ(d, -1.25e-300);
    }
    RkGePoint point;
    filer.readPoint3d(&point);
    EXPECT_EQ(point.x, 1.5);
    EXPECT_EQ(point.y, -2.5);
    EXPECT_EQ(point.z, 3.5);
    RkGeDriverPathPoint path;
    filer.readDriverPathPoint(&path);
    // The eight values were written as 1 to 8, so value i is i + 1 and an exchanged pair would be
    // noticed.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(path.value(i), i + 1);
    // One status check at the end covers the whole run of reads.
    EXPECT_EQ(filer.filerStatus(), Vand::eOk);
}

}  // namespace

TEST(RkDbFileMemFilerTest, EveryPrimitiveRoundTrips) {
    RkDbFileMemFiler filer;
    writeEveryPrimitive(filer);
    // 4 id + 2 char + (8 + 4 * 2) string + 4 + 2 + 4 + 8 + 2 + 1 + 4 + 1 + 8 + 24 + 64
    EXPECT_EQ(filer.tell(), 144);
    filer.seek(0, 0);
    EXPECT_EQ(filer.tell(), 144) << "tell answers the content length, not the position";
    expectEveryPrimitive(filer, true);
    EXPECT_EQ(filer.remainingBytes(), 0);
}

TEST(RkDbFileMemFilerTest, StringsAreCountedUtf16Units) {
    RkDbFileMemFiler empty;
    empty.writeString(L"");
    // The count is a 64-bit number that includes the terminator, so an empty string has count 1
    // and one zero unit, ten bytes in all.
    EXPECT_EQ(contentOf(empty), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    RkDbFileMemFiler long127;
    long127.writeString(std::wstring(127, L'x').c_str());
    // 127 characters and the terminator make 128 units, 256 bytes after the 8-byte count. Byte 254
    // is the low byte of the 124th character (8 + 2 * 123), and byte 262 that of the terminator (8
    // + 2 * 127).
    std::vector<uint8_t> bytes = contentOf(long127);
    ASSERT_EQ(bytes.size(), 8u + 256u);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[254], 'x');
    EXPECT_EQ(bytes[262], 0);

    // A character outside the basic plane takes two units.
    RkDbFileMemFiler wide;
    wide.writeString(L"a\U0001F600");
    bytes = contentOf(wide);
    // The count is 4: the letter, the two surrogates of U+1F600 and the terminator. 0x1F600 less
    // 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give
    // 0xDE00.
    EXPECT_EQ(bytes, ByteBuilder().u64(4).u16('a').u16(0xD83D).u16(0xDE00).u16(0).bytes());
    wide.seek(0, 0);
    std::wstring back;
    wide.readString(back, 10);
    EXPECT_EQ(back, L"a\U0001F600");
}

TEST(RkDbFileMemFilerTest, VectorsHandlesAndAddressesTransferNothing) {
    RkDbFileMemFiler filer;
    filer.writeVector3d(RkGeVector(1, 2, 3));
    filer.writeDbHandle(DbHandle{5});
    int value = 0;
    filer.writeAddress(&value);
    // The length is still zero, so none of the three calls above put a byte into the content. A
    // reader must not expect any for them either.
    EXPECT_EQ(filer.tell(), 0);
    KtDb::KtDbFileVersion version = KtDb::kDHL_CURRENT;
    KtDb::MaintenanceReleaseVersion release = KtDb::kMReleaseCurrent;
    EXPECT_EQ(filer.dwgVersion(version, release), Vand::eOk);
    EXPECT_EQ(version, KtDb::kDHL_CURRENT);
}

TEST(RkDbFileMemFilerTest, OverlongStringIsConsumedAndCut) {
    RkDbFileMemFiler filer;
    filer.writeString(L"abcdefghij");
    filer.writeInt16(77);
    filer.seek(0, 0);
    // Five places hold four characters and the terminator, so the ten-character string is cut to
    // "abcd". The rest of it must still be consumed, or the number read next would come from the
    // middle of the text instead of being 77.
    wchar_t buffer[5];
    filer.readString(buffer, 5);
    EXPECT_EQ(std::wstring(buffer), L"abcd");
    int16_t after = 0;
    filer.readInt16(&after);
    EXPECT_EQ(after, 77);
    EXPECT_EQ(filer.filerStatus(), Vand::eOk);
}

TEST(RkDbFileMemFilerTest, BadDataFailsTheFilerAndLeavesTargets) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first case claims 1000 units and holds one. The second has a count that would overflow
    // when turned into a byte size. The third ends after three of the count's eight bytes.
    const Case cases[] = {
        {"count beyond the data", ByteBuilder().u64(1000).u16('a').bytes()},
        {"huge count", ByteBuilder().u64(0xFFFFFFFFFFFFFFFFull).bytes()},
        {"truncated count", std::vector<uint8_t>{3, 0, 0}},
    };
    for (const Case& c : cases) {
        RkDbFileMemFiler filer;
        filer.loadMemFile(c.bytes.data(), c.bytes.size());
        // The buffer starts with a known text, so a read that fails but still writes to its target
        // is caught.
        wchar_t buffer[8] = L"keep";
        filer.readString(buffer, 8);
        EXPECT_EQ(std::wstring(buffer), L"keep") << c.what;
        EXPECT_EQ(filer.filerStatus(), Vand::eInvalidInput) << c.what;
    }

    RkDbFileMemFiler shortFiler;
    const uint8_t two[2] = {1, 2};
    shortFiler.loadMemFile(two, 2);
    int32_t value = 99;
    shortFiler.readInt32(&value);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(shortFiler.filerStatus(), Vand::eInvalidInput);
    // The failed four-byte read consumed nothing, so once the status is reset the same two bytes
    // can be read as an int16. The low byte comes first: 1, 2 gives 0x0201.
    shortFiler.resetFilerStatus();
    int16_t small = 0;
    shortFiler.readInt16(&small);
    EXPECT_EQ(small, 0x0201);
    EXPECT_EQ(shortFiler.filerStatus(), Vand::eOk);
}

// Reserved words are read as that many readInt16 calls read them: a filer
// that holds them all moves past them, one that runs out among them fails
// and stops where the word-by-word read stops.
TEST(RkDbFileMemFilerTest, ReservedWordsAreReadAsThatManyWords) {
    for (int words : {1, 5, 8, 16}) {
        // The lengths run from nothing to three bytes past the words, odd ones included, so data
        // can also end in the middle of a word.
        for (size_t held = 0; held <= 2 * static_cast<size_t>(words) + 3; ++held) {
            SCOPED_TRACE("words " + std::to_string(words) + ", bytes held " + std::to_string(held));
            const std::vector<uint8_t> bytes(held, 0x5A);
            RkDbFileMemFiler reserved;
            RkDbFileMemFiler oneByOne;
            reserved.loadMemFile(bytes.data(), bytes.size());
            oneByOne.loadMemFile(bytes.data(), bytes.size());
            reserved.readReservedWords(words);
            int16_t ignored = 0;
            for (int i = 0; i < words; ++i) oneByOne.readInt16(&ignored);
            EXPECT_EQ(reserved.filerStatus(), oneByOne.filerStatus());
            EXPECT_EQ(reserved.filerStatus() == Vand::eOk, held >= 2 * static_cast<size_t>(words));
            // With 5 words asked for and 9 bytes held, four words are consumed, the fifth fails
            // and one byte is left over in both filers.
            EXPECT_EQ(reserved.remainingBytes(), oneByOne.remainingBytes());
        }
    }
}

namespace {

// A group of fields is read whole only from a sound filer that holds all of
// its bytes: then they are the next bytes and the filer stays sound;
// otherwise nothing is consumed and the filer's status is as it was.
// `filer` holds `bytes` from its read position.
void expectWholeRead(RkDbFiler& filer, const std::vector<uint8_t>& bytes, uint32_t count, bool failedBefore) {
    // The failure is set by hand before reading, so a refusal can come from the status alone, even
    // when there are enough bytes.
    if (failedBefore) filer.setFilerStatus(Vand::eInvalidInput);
    // 0xEE marks target bytes that were not written. The short runs countingBytes gives these
    // tests do not contain that value.
    std::vector<uint8_t> target(count, 0xEE);
    const bool whole = filer.readWhole(target.data(), count);
    const bool expected = !failedBefore && bytes.size() >= count;
    EXPECT_EQ(whole, expected);
    EXPECT_EQ(filer.filerStatus(), failedBefore ? Vand::eInvalidInput : Vand::eOk);
    EXPECT_EQ(filer.remainingBytes(), static_cast<int64_t>(bytes.size()) - (expected ? count : 0));
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(target[i], expected ? bytes[i] : 0xEE) << "byte " << i;
}

// The bytes run 1, 8, 15 and so on. The step 7 is odd, so the first 256 values all differ and a
// read from a shifted position gives a wrong byte.
std::vector<uint8_t> countingBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

}  // namespace

TEST(RkDbFileMemFilerTest, FieldsAreReadWholeOnlyWhenAllTheirBytesAreThere) {
    // Count 0 is the edge case: a sound filer answers true for it even when it holds nothing,
    // while a failed one still answers false.
    for (uint32_t count : {0u, 1u, 11u, 14u}) {
        for (size_t held = 0; held <= count + 3; ++held) {
            for (bool failedBefore : {false, true}) {
                SCOPED_TRACE("count " + std::to_string(count) + ", bytes held " + std::to_string(held) +
                             (failedBefore ? ", failed before" : ""));
                const std::vector<uint8_t> bytes = countingBytes(held);
                RkDbFileMemFiler filer;
                filer.loadMemFile(bytes.data(), bytes.size());
                expectWholeRead(filer, bytes, count, failedBefore);
            }
        }
    }
}

// A memory file prepared with room holds the content asked for and the room
// past it; writing into the room changes nothing of what is read, and the
// content written after it is laid out as without room.
TEST(RkMemFileTest, PreparedContentHasTheRoomAskedForPastIt) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{100}, size_t{5000}}) {
        for (size_t room : {size_t{0}, size_t{258}}) {
            SCOPED_TRACE("count " + std::to_string(count) + ", room " + std::to_string(room));
            RkMemFile file(16);
            uint8_t* target = file.prepare(count, room);
            // Even for no content and no room the pointer must not be null, because null is the
            // answer for a size that is refused.
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(file.length(), count);
            EXPECT_EQ(file.position(), 0u);
            EXPECT_GE(file.capacity(), count + room);
            // Content and room are both filled, which the caller may do through the returned
            // pointer up to count + room bytes.
            for (size_t i = 0; i < count + room; ++i) target[i] = static_cast<uint8_t>(i);
            // The target is larger than content and room together, so the read has to stop at the
            // content's length by itself. The byte after it then keeps 0xEE, while a byte leaking
            // from the room would be the low byte of count: 0, 1, 100 or 136.
            std::vector<uint8_t> read(count + room + 1, 0xEE);
            EXPECT_EQ(file.read(read.data(), read.size()), count);
            for (size_t i = 0; i < count; ++i) ASSERT_EQ(read[i], static_cast<uint8_t>(i));
            EXPECT_EQ(read[count], 0xEE);
            // Moves to the end of the content, not of the room, so the tail lands at index count
            // and overwrites the room's first bytes.
            file.seek(0, 2);
            const uint8_t tail[3] = {7, 8, 9};
            file.write(tail, sizeof tail);
            EXPECT_EQ(file.length(), count + 3);
            EXPECT_EQ(file.data()[count], 7);
        }
    }
    RkMemFile file;
    // SIZE_MAX + 2 wraps around to 1, so a plain sum would ask for a tiny buffer while promising a
    // huge one.
    EXPECT_EQ(file.prepare(SIZE_MAX, 2), nullptr) << "a size that does not fit is refused";
    EXPECT_EQ(file.length(), 0u);
}

TEST(RkDbStreamFilerTest, ValuesRoundTripAsText) {
    std::wstringstream stream;
    RkDbStreamFiler filer;
    // The filer uses the stream through a pointer to it. The stream is declared first and so is
    // destroyed after the filer.
    filer.controller()->mStream = &stream;
    writeEveryPrimitive(filer);
    // The text form puts each of these values on its own line. The string takes two, its count and
    // its characters; the count 4 includes the terminator for the three characters.
    EXPECT_NE(stream.str().find(L"4\n层_0\n-70000\n"), std::wstring::npos);
    EXPECT_NE(stream.str().find(L"\n200\n1\n1\n"), std::wstring::npos);
    stream.seekg(0);
    // The text form is read without comparing the character and the double.
    expectEveryPrimitive(filer, false);
}

// ---- Object records of the file filer --------------------------------------

namespace {

// Each test gets a fresh temporary file that the fixture opens and closes; the filer is only
// handed the pointer. Tests that compare raw bytes go through fileBytes, and tests that need
// chosen input go through setFileBytes.
class HvbFilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFile = std::tmpfile();
        ASSERT_NE(mFile, nullptr);
        mFiler.controller()->mFile = mFile;
    }
    void TearDown() override {
        if (mFile) std::fclose(mFile);
    }
    // The whole file.
    std::vector<uint8_t> fileBytes() {
        // The flush brings the filer's pending output into the file before its size is taken.
        // Afterwards the position is back at the start, and tests rely on that to read what they
        // have just written without a seek of their own.
        std::fflush(mFile);
        long end = (std::fseek(mFile, 0, SEEK_END), std::ftell(mFile));
        std::vector<uint8_t> bytes(static_cast<size_t>(end));
        std::fseek(mFile, 0, SEEK_SET);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), mFile), bytes.size());
        std::fseek(mFile, 0, SEEK_SET);
        return bytes;
    }
    // Replaces the file's content.
    void setFileBytes(const std::vector<uint8_t>& bytes) {
        std::fclose(mFile);
        mFile = std::tmpfile();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), mFile);
        std::fseek(mFile, 0, SEEK_SET);
        // The old FILE is closed by now, so the filer must be given the new one before its next
        // use. The status is reset too, or a failure provoked by the previous content would carry
        // over.
        mFiler.controller()->mFile = mFile;
        mFiler.resetFilerStatus();
    }

    FILE* mFile = nullptr;
    RkDbHvbFiler mFiler;
};

}  // namespace

TEST_F(HvbFilerTest, RecordInflatesToExactlyTheWrittenLength) {
    TestDbObject source(123456);
    source.setXData(-5);
    // The length goes out before the data, in the order in which the reader needs them: the read
    // below passes the length it got on to readObjectDataByVersion.
    EXPECT_EQ(mFiler.writeObjectDataLength(&source), Vand::eOk);
    EXPECT_EQ(mFiler.writeObjectData(&source), Vand::eOk);
    std::vector<uint8_t> bytes = fileBytes();

    // int32 L, int16 2, int32 C, C bytes of zlib.
    ASSERT_GE(bytes.size(), 10u);
    int32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    // The sum is 40 bytes, the size before compression. A change to the fields that TestDbObject
    // writes changes it.
    EXPECT_EQ(length, 2 + 4 * 3 + 2 + 2 + 16 + 2 + 4);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[5], 0);
    int32_t compressed = bytes[6] | bytes[7] << 8 | bytes[8] << 16 | bytes[9] << 24;
    ASSERT_EQ(bytes.size(), 10u + static_cast<size_t>(compressed));
    std::vector<uint8_t> inflated(static_cast<size_t>(length));
    // zlib takes the room in the target through this variable and returns the size it produced, so
    // comparing it afterwards catches a stream that inflates to less than the stated length.
    uLongf inflatedLength = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &inflatedLength, bytes.data() + 10, compressed), Z_OK);
    EXPECT_EQ(inflatedLength, static_cast<uLongf>(length));
    EXPECT_EQ(inflated[0], 2);

    int32_t readLength = 0;
    // Reading starts at the length again because fileBytes left the file at its start.
    mFiler.readObjectDataLength(&readLength);
    EXPECT_EQ(readLength, length);
    TestDbObject target;
    EXPECT_EQ(mFiler.readObjectDataByVersion(&target, readLength), Vand::eOk);
    EXPECT_EQ(target.mValue, 123456);
    EXPECT_EQ(target.xData(), -5);
}

// Values read buffered are the values written, wherever they lie against the
// blocks the filer reads the file in (the file spans several, and the lead
// bytes move every value across a block's end in turn); a value the file
// ends inside fails the filer and consumes nothing. The same for the small
// blocks a reader of a file's header asks for, and for blocks smaller than a
// value, read by the same filer after its buffer grew for the usual blocks.
TEST_F(HvbFilerTest, BufferedReadsTakeEveryValueAcrossTheReadBlocks) {
    // The order of the cases matters, as the small blocks are to be read after the filer has used
    // the usual ones. A block of 3 bytes is shorter than an int32, so that value needs more than
    // one block; fewer pairs are enough there.
    const struct {
        size_t block;
        int32_t pairs;
    } cases[] = {{RkDbHvbFiler::kReadBlockBytes, 120000}, {HvDbModelFile::kHeaderBlockBytes, 120000}, {3, 3000}};
    for (const auto& test : cases) {
        for (int lead = 0; lead < 4; ++lead) {
            SCOPED_TRACE("block " + std::to_string(test.block) + ", lead bytes " + std::to_string(lead));
            const int32_t pairs = test.pairs;
            ByteBuilder file;
            for (int i = 0; i < lead; ++i) file.u8(static_cast<uint8_t>(i));
            // A pair takes 6 bytes. The int16 wraps on purpose: i = 17589 gives 32767 and i =
            // 17590 gives 32770, stored as -32766. The check below uses the same cast, so both
            // sides wrap alike.
            for (int32_t i = 0; i < pairs; ++i) file.i16(static_cast<int16_t>(i * 3 - 20000)).i32(-7 * i + 123);
            std::vector<uint8_t> bytes = file.bytes();
            // The file ends two bytes into its last int32.
            bytes.resize(bytes.size() - 2);
            setFileBytes(bytes);
            ASSERT_TRUE(mFiler.beginRead(test.block));
            uint8_t leadByte = 0;
            for (int i = 0; i < lead; ++i) mFiler.readUInt8(&leadByte);
            bool same = true;
            // Stops before the last pair, whose int32 is incomplete, and at the first mismatch, so
            // a shifted read gives one failure instead of thousands.
            for (int32_t i = 0; i + 1 < pairs && same; ++i) {
                int16_t small = 0;
                int32_t large = 0;
                mFiler.readInt16(&small);
                mFiler.readInt32(&large);
                same = small == static_cast<int16_t>(i * 3 - 20000) && large == -7 * i + 123;
            }
            EXPECT_TRUE(same);
            EXPECT_EQ(mFiler.filerStatus(), Vand::eOk);
            int16_t small = 0;
            // The last int16 is still whole and must be read properly; only the int32 after it is
            // cut.
            mFiler.readInt16(&small);
            EXPECT_EQ(small, static_cast<int16_t>((pairs - 1) * 3 - 20000));
            const int32_t before = mFiler.tell();
            int32_t large = 99;
            mFiler.readInt32(&large);
            EXPECT_EQ(large, 99);
            EXPECT_EQ(mFiler.filerStatus(), Vand::eInvalidInput);
            // Two bytes of the value are there, but the position must stay in front of them and
            // the target must keep its 99.
            EXPECT_EQ(mFiler.tell(), before);
            // Reading is ended before the next round, where setFileBytes closes the file that the
            // filer reads from.
            mFiler.endRead();
        }
    }
}

// A file cut short while it is read buffered (another program writing it):
// the values it still holds are read, the first one past its new end fails
// the filer and consumes nothing, and nothing is taken from past that end,
// though the file's size was told as larger when reading began.
TEST_F(HvbFilerTest, AFileCutShortWhileReadGivesOnlyWhatItStillHolds) {
    constexpr int32_t kValues = 400000;
    // Past the first block read, and two bytes into a value.
    constexpr int32_t kKept = 300000;
    ByteBuilder file;
    for (int32_t i = 0; i < kValues; ++i) file.i32(i * 5 + 1);
    setFileBytes(file.bytes());
    ASSERT_TRUE(mFiler.beginRead());
    int32_t value = 0;
    // One value is read before the file shrinks, so the filer has already begun on the longer file
    // when it is cut.
    mFiler.readInt32(&value);
    EXPECT_EQ(value, 1);
    // The file goes from 1600000 bytes to 1200002: 300000 whole values and two bytes of the next.
    ASSERT_EQ(::ftruncate(::fileno(mFile), static_cast<off_t>(kKept) * 4 + 2), 0);
    bool same = true;
    // Starts at 1 because value 0 has been read. The status is looked at in every round, so a
    // failure that comes too early ends the loop as well.
    for (int32_t i = 1; i < kKept && same; ++i) {
        mFiler.readInt32(&value);
        same = mFiler.filerStatus() == Vand::eOk && value == i * 5 + 1;
    }
    EXPECT_TRUE(same);
    const int32_t before = mFiler.tell();
    value = -1;
    mFiler.readInt32(&value);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(mFiler.filerStatus(), Vand::eInvalidInput);
    // The position stays at the end of the last whole value, and the two bytes left over are not
    // consumed.
    EXPECT_EQ(mFiler.tell(), before);
    mFiler.endRead();
}

// The file filer reads whole fields and reserved words as the memory filer
// does, from the file it reads buffered.
TEST_F(HvbFilerTest, FieldsAndReservedWordsAreReadAsTheMemoryFilerReadsThem) {
    // Runs to 17 bytes, three more than the group of 14 fields' bytes and well past the 10 bytes
    // of five reserved words, so both limits are met from below and from above.
    for (size_t held = 0; held <= 17; ++held) {
        SCOPED_TRACE("bytes held " + std::to_string(held));
        const std::vector<uint8_t> bytes = countingBytes(held);
        for (bool failedBefore : {false, true}) {
            setFileBytes(bytes);
            ASSERT_TRUE(mFiler.beginRead());
            expectWholeRead(mFiler, bytes, 14, failedBefore);
            mFiler.endRead();
        }
        // The file is set up again because the rounds before consumed bytes or left a failed
        // status, while the memory filer beside it starts new.
        setFileBytes(bytes);
        ASSERT_TRUE(mFiler.beginRead());
        RkDbFileMemFiler memory;
        memory.loadMemFile(bytes.data(), bytes.size());
        mFiler.readReservedWords(5);
        memory.readReservedWords(5);
        EXPECT_EQ(mFiler.filerStatus(), memory.filerStatus());
        EXPECT_EQ(mFiler.filerStatus() == Vand::eOk, held >= 10);
        EXPECT_EQ(mFiler.remainingBytes(), memory.remainingBytes());
        mFiler.endRead();
    }
}

TEST_F(HvbFilerTest, EveryRecordLogsItsTwoLengths) {
    KtLogger* log = KtLogger::getSysLogger();
    ASSERT_NE(log, nullptr);
    TestDbObject source(-123456);
    // The uncompressed length is taken from the filer itself, so the expected log text does not
    // depend on the object's field layout.
    const int32_t length = mFiler.GetObjectDataLength(&source);
    mFiler.writeObjectDataLength(&source);
    mFiler.writeObjectData(&source);
    std::vector<uint8_t> bytes = fileBytes();
    // The compressed length stands at bytes 6 to 9, low byte first, after the four bytes of the
    // record's length and the two of its version.
    const int32_t compressed = bytes[6] | bytes[7] << 8 | bytes[8] << 16 | bytes[9] << 24;
    EXPECT_EQ(log->wideText(), L"compress压缩之前的长度 = " + std::to_wstring(length) + L"，压缩之后的长度是 = " +
                                   std::to_wstring(compressed));

    int32_t readLength = 0;
    mFiler.readObjectDataLength(&readLength);
    TestDbObject target;
    EXPECT_EQ(mFiler.readObjectDataByVersion(&target, readLength), Vand::eOk);
    EXPECT_EQ(log->wideText(), L"uncompress解压之前的长度 = " + std::to_wstring(compressed) +
                                   L"，解压之后的长度是 = " + std::to_wstring(length));

    // A record that does not inflate to its length logs 0 as the second length.
    setFileBytes(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
    EXPECT_EQ(mFiler.readObjectDataByVersion(&target, length + 1), Vand::eInvalidInput);
    EXPECT_EQ(log->wideText(),
              L"uncompress解压之前的长度 = " + std::to_wstring(compressed) + L"，解压之后的长度是 = 0");
}

TEST_F(HvbFilerTest, EmptyObjectDataHasLengthZero) {
    class SilentObject : public TestDbObject {
    public:
        // Writes no field at all, not even those of the base class, which is how an object with no
        // data is made.
        Vand::ErrorStatus fileOutFields(RkDbFiler*) const override { return Vand::eOk; }
    } silent;
    EXPECT_EQ(mFiler.GetObjectDataLength(&silent), 0);
    mFiler.writeObjectDataLength(&silent);
    // Only the length, an int32 of zero, is in the file.
    EXPECT_EQ(fileBytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A null object answers -1, which keeps it apart from the valid length 0 of an object without
    // data.
    EXPECT_EQ(mFiler.GetObjectDataLength(nullptr), -1);
    EXPECT_EQ(mFiler.writeObjectData(nullptr), Vand::eInvalidInput);
}

TEST_F(HvbFilerTest, UnknownRecordVersionsAnswer301) {
    // The values lie on both sides of the versions 1 and 2, which the other tests read, and
    // include a negative one.
    for (int16_t version : {0, 3, -1}) {
        setFileBytes(ByteBuilder().i16(version).i32(0).bytes());
        TestDbObject target;
        EXPECT_EQ(mFiler.readObjectDataByVersion(&target, 10), Vand::eNewerVersion) << version;
        EXPECT_EQ(mFiler.tell(), 2) << "only the version word is read";
    }
}

TEST_F(HvbFilerTest, RecordsThatDoNotInflateToTheirLengthAreDropped) {
    TestDbObject source(77);
    mFiler.writeObjectDataLength(&source);
    mFiler.writeObjectData(&source);
    std::vector<uint8_t> good = fileBytes();
    // Two bytes are enough for the length, since this object's data is far shorter than 65536
    // bytes.
    const int32_t length = good[0] | good[1] << 8;
    std::vector<uint8_t> record(good.begin() + 4, good.end());

    struct Case {
        const char* what;
        std::vector<uint8_t> recordBytes;
        int32_t length;
    };
    std::vector<uint8_t> corrupt = record;
    // The zlib stream starts at index 6, after the version and the compressed length, so index 10
    // lies inside it. The last byte belongs to the stream's checksum, so damage there is noticed
    // even if the rest still inflates.
    corrupt[10] ^= 0xFF;
    corrupt[corrupt.size() - 1] ^= 0xFF;
    // The compressed length still tells the old size, so the stream ends three bytes before it
    // should.
    std::vector<uint8_t> truncated(record.begin(), record.end() - 3);
    std::vector<uint8_t> hugeC = record;
    // Bytes 2 to 5 are the compressed length. They become 0x7FFFFFFF, the largest int32, to check
    // that it is held against what the file has left.
    hugeC[2] = 0xFF;
    hugeC[3] = 0xFF;
    hugeC[4] = 0xFF;
    hugeC[5] = 0x7F;
    const Case cases[] = {
        {"corrupt stream", corrupt, length},
        {"length too long", record, length + 1},
        {"length too short", record, length - 1},
        {"negative length", record, -1},
        {"truncated record", truncated, length},
        {"compressed length beyond the file", hugeC, length},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.recordBytes;
        bytes.push_back(0xAB);  // a byte after the record
        // The added byte is taken off again for the two cases whose compressed length reaches past
        // the record. It would otherwise count as part of their stream.
        if (std::string(c.what).find("beyond") != std::string::npos || std::string(c.what) == "truncated record")
            bytes.pop_back();
        setFileBytes(bytes);
        // The object starts with the value 5 and a null id, and both must survive: a record that
        // fails may not be applied in part.
        TestDbObject target(5);
        EXPECT_EQ(mFiler.readObjectDataByVersion(&target, c.length), Vand::eInvalidInput) << c.what;
        EXPECT_EQ(target.mValue, 5) << c.what;
        EXPECT_TRUE(target.objectId().isNull()) << c.what;
        // The position must be right behind the record, so a caller can go on with the next one.
        // Where the extra byte was kept it stays unread; in the other two cases the record ends
        // with the file.
        EXPECT_EQ(mFiler.tell(), static_cast<int32_t>(std::min(c.recordBytes.size(), bytes.size())))
            << c.what << ": the record's bytes are consumed";
    }
}

TEST_F(HvbFilerTest, RawRecordsAndTheOlderCompressedForm) {
    TestDbObject source(31);
    int32_t length = mFiler.GetObjectDataLength(&source);
    // GetObjectDataLength leaves the object's uncompressed bytes in the filer's memory filer. They
    // are copied from there to write a record without version or compression.
    std::vector<uint8_t> raw(mFiler.memFiler()->MemFile()->data(),
                             mFiler.memFiler()->MemFile()->data() + mFiler.memFiler()->MemFile()->length());
    mFiler.writeBytes(raw.data(), static_cast<uint32_t>(raw.size()));
    mFiler.GetObjectDataLength(&source);
    // The older form is version word 1 followed by the compressed data. No length is written in
    // front, so the reads below pass the one computed above.
    mFiler.writeInt16(1);
    mFiler.writeCompressData(&source);
    std::fseek(mFile, 0, SEEK_SET);

    TestDbObject fromRaw;
    EXPECT_EQ(mFiler.readObjectData(&fromRaw, length), Vand::eOk);
    EXPECT_EQ(fromRaw.mValue, 31);
    TestDbObject fromOld;
    EXPECT_EQ(mFiler.readObjectDataByVersion(&fromOld, length), Vand::eOk);
    EXPECT_EQ(fromOld.mValue, 31);
    // Both records were consumed to the byte, with the raw one ending exactly where the older form
    // begins.
    EXPECT_EQ(mFiler.remainingBytes(), 0);

    TestDbObject beyond;
    // The file is used up here, so a raw record of 1000 bytes cannot be read and must fail.
    EXPECT_EQ(mFiler.readObjectData(&beyond, 1000), Vand::eInvalidInput);
    EXPECT_GT(mFiler.GetObjectDataCompressLength(&source), 0);
}

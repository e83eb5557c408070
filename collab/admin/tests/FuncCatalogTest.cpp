// The function catalogue: reading the file, the granted flags and the
// rights masks built from them.

#include "AdminFileWriters.h"

#include "collab/admin/FuncCatalog.h"
#include "collab/admin/RightsMask.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using admintest::CatalogFile;
using admintest::FuncData;
using admintest::Int32Bytes;

// Each test gets its own folder and catalogue object. Load writes the bytes and reads them back
// through the same object, so a second Load in one test also shows what becomes of the records
// from the first.
class FuncCatalogTest : public ::testing::Test {
protected:
    int Load(const std::string& bytes) {
        writeTestFile(m_folder / "RkFuncReg.dat", bytes);
        return m_catalog.Load(m_folder / "RkFuncReg.dat");
    }

    // fA, fB, fC of subsystem 1 (fB with two sub-functions), fD of subsystem 2.
    static std::vector<FuncData> FourFunctions() {
        // fB's sub-functions are numbered 1 and 3 on purpose: the gap makes a number differ from
        // its position in the list, so a mask built from positions would give 0x3 where the tests
        // expect 0x5.
        return {{"fA", 1, 1, {}}, {"fB", 1, 2, {{1, "sub1"}, {3, "sub3"}}}, {"fC", 1, 3, {}}, {"fD", 2, 1, {}}};
    }

    TestFolder m_folder;
    FuncCatalog m_catalog;
};

TEST(RightsMask, NumberNIsBitNMinus1) {
    // The bit index is the number minus 1, wrapped into 0..31. So 33 gives index 32, which wraps
    // to bit 0 (0x1), and 0 gives index -1, which wraps to bit 31.
    const std::pair<int32_t, uint32_t> cases[] = {{1, 0x1}, {3, 0x4}, {32, 0x80000000u}, {33, 0x1}, {0, 0x80000000u}};
    for (const auto& [number, bit] : cases) {
        EXPECT_EQ(RightBit(number), bit) << number;
        EXPECT_TRUE(IsRightBitSet(bit, number)) << number;
    }
    // 0x5 holds the bits of numbers 1 and 3; number 2 would need 0x2.
    EXPECT_FALSE(IsRightBitSet(0x5, 2));
}

TEST_F(FuncCatalogTest, RecordsAreReadInFileOrder) {
    ASSERT_EQ(Load(CatalogFile(FourFunctions())), 1);
    ASSERT_EQ(m_catalog.Records().size(), 4u);
    const FuncRegRecord& fB = m_catalog.Records()[1];
    EXPECT_EQ(fB.m_strText1, "t1");
    EXPECT_EQ(fB.m_strName, "fB");
    EXPECT_EQ(fB.m_strText3, "t3");
    EXPECT_EQ(fB.m_strDescrip, "fB说明");
    EXPECT_EQ(fB.m_nSubsystemId, 1);
    EXPECT_EQ(fB.m_nFuncNo, 2);
    EXPECT_EQ(fB.m_nInt7, 7);
    // An ASSERT, because the lines below index the second sub-function.
    ASSERT_EQ(fB.m_nSubCount, 2);
    EXPECT_EQ(fB.m_subItems[1].m_nSubNo, 3);
    EXPECT_EQ(fB.m_subItems[1].m_strName, "sub3");
    EXPECT_EQ(fB.m_bGranted, 0);
    // Find hands out the address of the stored record, not a copy. The other tests rely on this
    // when they set flags through the pointer and then read them back as a mask.
    EXPECT_EQ(m_catalog.Find(1, 2), &m_catalog.Records()[1]);
    // Both keys must match: function number 2 exists, but only in subsystem 1.
    EXPECT_EQ(m_catalog.Find(2, 2), nullptr);
}

TEST_F(FuncCatalogTest, MasksAndNamesOfGrantedFunctions) {
    ASSERT_EQ(Load(CatalogFile(FourFunctions())), 1);
    m_catalog.Find(1, 1)->SetGranted(1);
    m_catalog.Find(1, 3)->SetGranted(1);
    m_catalog.Find(2, 1)->SetGranted(1);
    // Functions 1 and 3 give 0x1 | 0x4 = 0x5. fD also has number 1, but each subsystem has a mask
    // of its own, so it shows up only in the mask of subsystem 2.
    EXPECT_EQ(m_catalog.GrantedMask(1), 0x5u);
    EXPECT_EQ(m_catalog.GrantedMask(2), 0x1u);
    // Every name is followed by a comma, the last one too. The names depend on the mask alone and
    // not on the granted flags: the next line names fB, which was never granted.
    EXPECT_EQ(m_catalog.NamesByMask(1, 0x5), "fA,fC,");
    EXPECT_EQ(m_catalog.NamesByMask(1, 0x2), "fB,");
    EXPECT_EQ(m_catalog.NamesByMask(1, 0), "");
    // No record belongs to subsystem 3, so even a full mask yields no name.
    EXPECT_EQ(m_catalog.NamesByMask(3, 0xFFFFFFFF), "");

    m_catalog.SetAllGranted(0);
    EXPECT_EQ(m_catalog.GrantedMask(1), 0u);
    m_catalog.Find(1, 1)->SetGranted(1);
    // 0x6 stands for functions 2 and 3. Granting by mask only adds, so function 1 keeps its flag
    // and the result is 0x1 | 0x6 = 0x7.
    m_catalog.GrantByMask(1, 0x6);
    EXPECT_EQ(m_catalog.GrantedMask(1), 0x7u) << "granted flags stay set";
    EXPECT_EQ(m_catalog.GrantedMask(2), 0u);
}

TEST_F(FuncCatalogTest, SubFunctionMasks) {
    ASSERT_EQ(Load(CatalogFile(FourFunctions())), 1);
    FuncRegRecord& fB = *m_catalog.Find(1, 2);
    EXPECT_EQ(fB.SubMask(), 0u);
    // 0x4 is the bit of sub-function number 3, which is stored at index 1: the mask goes by
    // number.
    fB.GrantSubByMask(0x4);
    EXPECT_EQ(fB.SubMask(), 0x4u);
    fB.GrantSubByMask(0x1);
    EXPECT_EQ(fB.SubMask(), 0x5u);
    // Withdrawing the function also clears the flags of its sub-functions, and SetAllGranted(1)
    // below sets them all again.
    fB.SetGranted(0);
    EXPECT_EQ(fB.SubMask(), 0u);
    m_catalog.SetAllGranted(1);
    EXPECT_EQ(fB.SubMask(), 0x5u);
    EXPECT_EQ(m_catalog.Find(1, 1)->SubMask(), 0u) << "no sub-functions, no bits";
}

TEST_F(FuncCatalogTest, SubFunctionsPast32AreSkippedWithoutLosingTheNextRecord) {
    FuncData many{"many", 1, 33, {}};
    // Eight more sub-functions than a record keeps.
    for (int32_t n = 1; n <= 40; ++n) many.subItems.push_back({n, "s" + std::to_string(n)});
    ASSERT_EQ(Load(CatalogFile({many, {"next", 1, 2, {}}})), 1);
    ASSERT_EQ(m_catalog.Records().size(), 2u);
    const FuncRegRecord& first = m_catalog.Records()[0];
    // The count is that of the sub-functions kept, not the 40 stated in the file.
    EXPECT_EQ(first.m_nSubCount, 32);
    EXPECT_EQ(first.m_subItems[31].m_strName, "s32");
    // The eight surplus entries must still be read past; otherwise the second record would start
    // in the middle of them.
    EXPECT_EQ(m_catalog.Records()[1].m_strName, "next");
    m_catalog.SetAllGranted(1);
    EXPECT_EQ(m_catalog.GrantedMask(1), 0x3u) << "function 33 stands for bit 0";
}

TEST_F(FuncCatalogTest, ABadFileLeavesTheCatalogueEmpty) {
    // A good load comes first, so the checks below show that a failed one drops the earlier
    // records and does not just leave an empty catalogue empty.
    ASSERT_EQ(Load(CatalogFile(FourFunctions())), 1);
    EXPECT_EQ(m_catalog.Load(m_folder / "missing.dat"), 0);
    EXPECT_TRUE(m_catalog.Records().empty());

    std::string wrongTag = CatalogFile(FourFunctions());
    // Index 10 is the last character of the tag "RkFuncReg11", which here becomes "RkFuncReg12".
    wrongTag[10] = '2';
    EXPECT_EQ(Load(wrongTag), 0);
    EXPECT_TRUE(m_catalog.Records().empty());

    const std::string whole = CatalogFile(FourFunctions());
    // Tries every cut, from an empty file to one that lacks only its last byte, so no field may be
    // read short.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(Load(whole.substr(0, size)), 0) << size;
        EXPECT_TRUE(m_catalog.Records().empty()) << size;
    }
    std::string header = "RkFuncReg11";
    header.resize(16, '\0');
    std::string withoutSubCount = admintest::FuncRecordBytes({"f", 1, 1, {}});
    // With no sub-functions the record ends in its four-byte sub-function count; it is cut off so
    // that a huge one can take its place.
    withoutSubCount.resize(withoutSubCount.size() - 4);
    // The largest int32 stands in turn as the record count, the first field of a record and the
    // sub-function count, each with no data behind it.
    const std::string oversized[] = {
        header + Int32Bytes(0x7FFFFFFF),
        header + Int32Bytes(1) + Int32Bytes(0x7FFFFFFF),
        header + Int32Bytes(1) + withoutSubCount + Int32Bytes(0x7FFFFFFF),
    };
    for (const std::string& file : oversized) {
        EXPECT_EQ(Load(file), 0);
        EXPECT_TRUE(m_catalog.Records().empty());
    }
}

// A catalogue of more records than any rights mask has bits for is refused
// before its records are held (each takes some 2.5 KB in memory for its 32
// bytes in the file); the most it may count still reads.
TEST_F(FuncCatalogTest, ACatalogueOfMoreRecordsThanAnyPlatformHasIsRefusedWhole) {
    std::string header = "RkFuncReg11";
    header.resize(16, '\0');
    const std::string emptyRecord(32, '\0');  // four empty texts, three numbers, no sub-functions
    const struct {
        int32_t count;
        int expected;
    } cases[] = {{8192, 1}, {8193, 0}, {0x7FFFFFFF, 0}};
    // The file for 8193 is complete, so its refusal comes from the count and not from missing
    // data. For 0x7FFFFFFF only 8193 records are written, as a full file would be far too large.
    for (const auto& c : cases) {
        std::string file = header + Int32Bytes(c.count);
        for (int32_t i = 0; i < std::min<int32_t>(c.count, 8193); ++i) file += emptyRecord;
        EXPECT_EQ(Load(file), c.expected) << c.count;
        EXPECT_EQ(m_catalog.Records().size(), c.expected == 1 ? size_t(c.count) : 0u) << c.count;
    }
}

}  // namespace

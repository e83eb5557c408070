// The settings-file reader in its text, plain binary and encoded binary
// forms, and its handling of damaged binary files.

#include "AdminFileWriters.h"

#include "collab/admin/CIniStore.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using admintest::BinaryIniFile;
using admintest::Int32Bytes;
using admintest::IniSectionData;

// All loads of a test go through the same file and the same store, so a test that loads repeatedly
// also checks that nothing of the previous content is left.
class CIniStoreTest : public ::testing::Test {
protected:
    // Returns what Load reports: which of the forms the file was recognised as, or kNotRead.
    int LoadBytes(const std::string& bytes) {
        writeTestFile(m_folder / "RkSysReg.ini", bytes);
        return m_store.Load(m_folder / "RkSysReg.ini");
    }

    TestFolder m_folder;
    CIniStore m_store;
};

TEST_F(CIniStoreTest, TextFormSectionsItemsAndComments) {
    const std::string text =
        "NumSys=9\r\n"                // before any section: ignored
        "; a comment\n"
        "[ System ]\n"                // the spaces belong to the name
        "NumSys=7\n"
        "[system]\r\n"
        "// NumSys=8\n"
        "  numsys = 3  \n"
        "no equals sign here\n"
        "ab\n"                        // shorter than three characters
        "Sys1 = 系统 // the first\n"
        "Sys2=\n"
        "[Other]\n"
        "Sys3=elsewhere\n"
        "[system]\n"
        "Sys3=in the second section of the name\n"
        "[Last]\n"
        "key=last line without a line end";
    ASSERT_EQ(LoadBytes(text), CIniStore::kText);
    // The five are " System ", "system", "Other", the second "system" and "Last": sections of the
    // same name are kept apart, not merged.
    ASSERT_EQ(m_store.Sections().size(), 5u);
    EXPECT_EQ(m_store.Sections()[0].m_strName, " System ");
    // Names are compared without regard to case but with their spaces, so " System " is no match
    // and the first "[system]" answers. Its "// NumSys=8" is a comment, which leaves the 3.
    EXPECT_EQ(m_store.GetValue("SYSTEM", "NUMSYS", "0"), "3") << "the first section of the name answers";
    EXPECT_EQ(m_store.GetValue("System", "Sys1", "---"), "系统");
    EXPECT_EQ(m_store.GetValue("System", "Sys2", "---"), "");
    EXPECT_EQ(m_store.GetValue("System", "Sys3", "---"), "---") << "later sections of the name are not asked";
    EXPECT_EQ(m_store.GetValue(" System ", "NumSys", "0"), "7");
    EXPECT_EQ(m_store.GetValue("Last", "key", ""), "last line without a line end");
    // The default is treated like a value from the file: the note after // is cut off and the
    // spaces around it are trimmed.
    EXPECT_EQ(m_store.GetValue("Missing", "key", "  default // note "), "default");
}

// A text file saved with a UTF-8 byte-order mark reads as the same file
// without it: its first line still opens the first section.
TEST_F(CIniStoreTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
    const std::string text = "[System]\r\nNumSys=2\r\nSys1=甲\r\n[Other]\r\nkey=v\r\n";
    // The first round, without the mark, sets the standard that the second has to meet.
    for (const std::string& lead : {std::string(), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(lead.size());
        ASSERT_EQ(LoadBytes(lead + text), CIniStore::kText);
        ASSERT_EQ(m_store.Sections().size(), 2u);
        EXPECT_EQ(m_store.Sections()[0].m_strName, "System");
        EXPECT_EQ(m_store.GetValue("System", "NumSys", "0"), "2");
        EXPECT_EQ(m_store.GetValue("System", "Sys1", "---"), "甲");
        EXPECT_EQ(m_store.GetValue("Other", "key", ""), "v");
    }
    // A mark before a file of nothing else reads nothing.
    EXPECT_EQ(LoadBytes("\xEF\xBB\xBF"), CIniStore::kNotRead);
}

TEST_F(CIniStoreTest, ALongLineIsReadInPiecesOf511Bytes) {
    // "Note=" and 506 x make exactly 511 bytes, so the first piece ends just before "NumSys=4",
    // which is then read as an item although no line end precedes it.
    const std::string text = "[System]\nNote=" + std::string(511 - 5, 'x') + "NumSys=4\n";
    ASSERT_EQ(LoadBytes(text), CIniStore::kText);
    EXPECT_EQ(m_store.GetValue("System", "NumSys", "0"), "4") << "the rest of the line is a line of its own";
    EXPECT_EQ(m_store.GetValue("System", "Note", "").size(), 506u);
}

TEST_F(CIniStoreTest, TheThreeFormsOfOneTableReadAlike) {
    const std::vector<IniSectionData> sections = {
        {"System", {{"NumSys", "2"}, {"Sys1", "系统管理"}, {"Sys2", "打印 // note"}}},
        {"Empty", {}},
    };
    const std::string text = "[System]\nNumSys=2\nSys1=系统管理\nSys2=打印 // note\n[Empty]\n";
    struct Form {
        std::string bytes;
        int expected;
    };
    // The same table as text, plain binary and encoded binary. The section without items has to
    // survive in each.
    for (const Form& form : {Form{text, CIniStore::kText}, Form{BinaryIniFile(sections, false), CIniStore::kPlainBinary},
                             Form{BinaryIniFile(sections, true), CIniStore::kEncodedBinary}}) {
        ASSERT_EQ(LoadBytes(form.bytes), form.expected);
        ASSERT_EQ(m_store.Sections().size(), 2u) << form.expected;
        EXPECT_EQ(m_store.Sections()[1].m_strName, "Empty");
        EXPECT_EQ(m_store.GetValue("system", "numsys", "0"), "2");
        EXPECT_EQ(m_store.GetValue("System", "Sys1", "---"), "系统管理");
        // The note is cut off in the binary forms too, although the whole value is stored there.
        EXPECT_EQ(m_store.GetValue("System", "Sys2", "---"), "打印");
    }
}

TEST_F(CIniStoreTest, BinaryTextsKeep1023BytesUpToAZeroByte) {
    const std::string longValue(1500, 'v');
    for (const bool encoded : {false, true}) {
        // The length of 5 is passed explicitly, as the string would otherwise end at its zero
        // byte. The reader must step over the stored length and not over what it keeps: 477 bytes
        // of "long" and the rest of "cut" have to be skipped for "next" to be found.
        ASSERT_NE(LoadBytes(BinaryIniFile({{"S", {{"long", longValue}, {"cut", std::string("ab\0cd", 5)}, {"next", "1"}}}},
                                          encoded)),
                  CIniStore::kNotRead);
        const std::vector<CIniItem>& items = m_store.Sections().at(0).m_items;
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].m_strValue, std::string(1023, 'v'));
        EXPECT_EQ(items[1].m_strValue, "ab");
        EXPECT_EQ(items[2].m_strValue, "1") << "the surplus bytes were passed over";
    }
}

TEST_F(CIniStoreTest, ANegativeOrZeroLengthIsAnEmptyText) {
    std::string file = "RKINIBIN10";
    file.resize(32, '\0');
    // After the 32-byte header come one section with a name length of -5, one item with a key
    // length of 0, and a value of one byte. A length of zero or less takes up no bytes, so the
    // next number follows at once.
    file += Int32Bytes(1) + Int32Bytes(-5) + Int32Bytes(1) + Int32Bytes(0) + Int32Bytes(1) + "v";
    ASSERT_EQ(LoadBytes(file), CIniStore::kPlainBinary);
    EXPECT_EQ(m_store.Sections().at(0).m_strName, "");
    EXPECT_EQ(m_store.Sections().at(0).m_items.at(0).m_strValue, "v");
}

TEST_F(CIniStoreTest, DamagedBinaryFilesAreNotReadAtAll) {
    for (const bool encoded : {false, true}) {
        const std::string whole = BinaryIniFile({{"System", {{"NumSys", "2"}, {"Sys1", "系统管理"}}}}, encoded);
        // Cuts the file at every size from the bare header to one byte short. Even when whole
        // items precede the cut, none of them may be kept.
        for (std::size_t size = 32; size < whole.size(); ++size) {
            EXPECT_EQ(LoadBytes(whole.substr(0, size)), CIniStore::kNotRead) << size;
            EXPECT_TRUE(m_store.Sections().empty()) << size;
        }
    }
    std::string header = "RKINIBIN10";
    header.resize(32, '\0');
    // Each claims 2147483647 entries or bytes with next to nothing behind the number, so a count
    // has to be checked against the bytes left before it is used.
    const std::string oversized[] = {
        header + Int32Bytes(0x7FFFFFFF),                                          // sections
        header + Int32Bytes(1) + Int32Bytes(0x7FFFFFFF) + "abc",                   // a name's length
        header + Int32Bytes(1) + Int32Bytes(1) + "S" + Int32Bytes(0x7FFFFFFF),    // items
    };
    for (const std::string& file : oversized) {
        EXPECT_EQ(LoadBytes(file), CIniStore::kNotRead);
        EXPECT_TRUE(m_store.Sections().empty());
    }
}

TEST_F(CIniStoreTest, NothingReadable) {
    EXPECT_EQ(m_store.Load(m_folder / "missing.ini"), CIniStore::kNotRead);
    EXPECT_EQ(LoadBytes(""), CIniStore::kNotRead);
    // An item ahead of any section is ignored, so this file yields no section and counts as not
    // read, just like a missing one.
    EXPECT_EQ(LoadBytes("key=value\n; no section\n"), CIniStore::kNotRead);
    // After a failed load the store can still be asked and gives the default.
    EXPECT_EQ(m_store.GetValue("System", "NumSys", "0"), "0");
}

}  // namespace

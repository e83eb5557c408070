// The table of subsystems: its built-in entries and what a registry file
// changes of it.

#include "collab/admin/SysRegTable.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// The table is the same object throughout a test, so repeated loads show what a new registry
// replaces.
class SysRegTableTest : public ::testing::Test {
protected:
    int Load(const std::string& text) {
        writeTestFile(m_folder / "RkSysReg.ini", text);
        return m_table.Load(m_folder / "RkSysReg.ini");
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Ids start at 1 and run up to and including Count().
        for (int32_t id = 1; id <= m_table.Count(); ++id) names.push_back(m_table.Entry(id).m_strName);
        return names;
    }

    TestFolder m_folder;
    SysRegTable m_table;
};

TEST_F(SysRegTableTest, WithoutARegistryTheFiveBuiltInSubsystemsStand) {
    // Nothing has been written to the folder yet, so this loads a file that does not exist.
    EXPECT_EQ(m_table.Load(m_folder / "RkSysReg.ini"), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"系统管理", "设计资源管理", "打印管理", "协同管理", "查询统计"}));
    // Every slot carries its id, also those past the five in use.
    for (int32_t id = 1; id <= SysRegTable::kMaxSystems; ++id) EXPECT_EQ(m_table.Entry(id).m_nId, id);
    EXPECT_EQ(Load("no section here\n"), 0) << "a file that yields no section changes nothing";
    EXPECT_EQ(m_table.Count(), 5);
}

TEST_F(SysRegTableTest, TheRegistryGivesTheCountAndTheNames) {
    std::string text = "[System]\nNumSys=40\n";
    for (int i = 1; i <= 33; ++i) text += "Sys" + std::to_string(i) + "=S" + std::to_string(i) + "\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(m_table.Count(), 32) << "at most 32";
    EXPECT_EQ(m_table.Entry(32).m_strName, "S32");

    // The number ends at the first character that is no digit, so "3 subsystems" counts as 3. S2
    // and S3 from the load before do not survive.
    ASSERT_EQ(Load("[System]\nNumSys=3 subsystems\nSys1=图库\n"), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"图库", "---", "---"})) << "missing names are \"---\"";

    // The load still succeeds: Sys1 is present, but without a count it is not registered.
    ASSERT_EQ(Load("[System]\nSys1=图库\n"), 1);
    EXPECT_EQ(m_table.Count(), 0) << "no NumSys: no subsystem registered";
}

TEST_F(SysRegTableTest, NameOfARightType) {
    ASSERT_EQ(Load("[System]\nNumSys=2\nSys1=系统\nSys2=图库\n"), 1);
    // Right types count from 0 and ids from 1, so type 1 is the entry with id 2. With two
    // subsystems, type 2 is the first without an entry, and such a type is returned as its number
    // in text.
    const std::pair<int32_t, std::string> cases[] = {{0, "系统"}, {1, "图库"}, {2, "2"}, {40, "40"}, {-1, "-1"}};
    for (const auto& [rightType, name] : cases) EXPECT_EQ(m_table.NameOf(rightType), name) << rightType;
}

}  // namespace

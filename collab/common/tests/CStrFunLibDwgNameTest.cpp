/*
 * Checks the drawing-name rules of CheckDwgNameWithConfig against configuration files that each
 * test writes itself. The fixture creates a folder per test, writeConfig fills the file, check
 * runs one name against it, and TearDown deletes the folder. A test may call writeConfig
 * repeatedly, and each call replaces the earlier content. The last test looks at the default
 * location of the configuration file instead.
 */
#include "collab/common/strings/CStrFunLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class CStrFunLibDwgName : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("collab-dwg-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        // Just the path is set here. The file does not exist until writeConfig runs, which the
        // missing-file test relies on.
        m_file = m_folder / "rkcofun_cfg.dat";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Binary mode keeps "\\r\\n" and "\\n" as given. The temporary stream closes at the end of the
    // statement, so the content is on disk before check reads it.
    void writeConfig(const std::string& content) { std::ofstream(m_file, std::ios::binary) << content; }

    int check(const std::string& name) { return CStrFunLib::CheckDwgNameWithConfig(name, m_file); }

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

// After the header comes the record count. A record's second field tells how many detail lines
// follow it, and its third holds the letter that the rule applies to, here A and S.
const char* const kTwoRecords =
    "RkCoDataFile Ver1.1\n"
    "2\n"
    "1,0,A,x\n"
    "2,2,S,y\n"
    "detail one\n"
    "detail two\n";

TEST_F(CStrFunLibDwgName, RulesOfThePrefixLettersAndOfXNames) {
    writeConfig(kTwoRecords);
    struct Case {
        const char* name;
        int expected;
    };
    // Listed letters allow one hyphen, so "A-Plan.dwg" passes and "A-Plan-1.dwg" fails, while the
    // unlisted Q may have two. Names with X allow two hyphens and fail at three. In the last row
    // 0x2D is a trail byte and no hyphen.
    const Case cases[] = {
        {"A-Plan.dwg", 1},     {"A-Plan-1.dwg", 0},   {"S-1.dwg", 1},        {"S-1-2.dwg", 0},
        {"Q-1-2.dwg", 1},      {"X-Plan-A.dwg", 1},   {"X-Plan-A-B.dwg", 0}, {"x-Plan-A-B.dwg", 0},
        {"X--A.dwg", 1},       {"plan.DWG", 0},       {"plan.dxf", 0},       {".dwg", 1},
        {"-Sx-y.dwg", 0},      {"-Qx-y.dwg", 1},      {"\x81\x2D-1-2.dwg", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.name), c.expected) << c.name;
}

TEST_F(CStrFunLibDwgName, MissingFileOrHeaderGivesZero) {
    EXPECT_EQ(check("A-Plan.dwg"), 0);
    writeConfig("Some other file\n0\n");
    EXPECT_EQ(check("plan.dwg"), 0);
    writeConfig("");
    EXPECT_EQ(check("plan.dwg"), 0);
}

TEST_F(CStrFunLibDwgName, ZeroCountLeavesOnlyTheXRule) {
    // The header text is found inside a longer line, and Windows line ends are accepted. With a
    // count of 0 the A record is not read, so "A-1-2.dwg" passes.
    writeConfig("header RkCoDataFile Ver1.1 (Windows)\r\n0\r\n1,0,A,x\r\n");
    EXPECT_EQ(check("A-1-2.dwg"), 1);
    EXPECT_EQ(check("X-1-2-3.dwg"), 0);
}

TEST_F(CStrFunLibDwgName, DetailCountsAreCappedAtOneHundred) {
    // Record B claims 150 detail lines: only 100 are skipped, so the 101st
    // detail line, "3,0,C,z", is read as the second record.
    std::string content = "RkCoDataFile Ver1.1\n2\n1,150,B,x\n";
    for (int i = 0; i < 100; ++i) content += "detail\n";
    content += "3,0,C,z\n";
    for (int i = 0; i < 49; ++i) content += "detail\n";
    writeConfig(content);
    EXPECT_EQ(check("B-1-2.dwg"), 0);
    // The 0 proves that the C line was read as a record. Had all 150 lines been skipped, C would
    // be unlisted and the name would give 1.
    EXPECT_EQ(check("C-1-2.dwg"), 0);
}

TEST_F(CStrFunLibDwgName, CountsAndLinesBeyondTheFileEndWell) {
    // A count far beyond the records present, a negative detail count, a line
    // that is no record and an over-long line.
    writeConfig("RkCoDataFile Ver1.1\n2147483647\n1,-5,A,x\n\n" + std::string(1000, 'z') + "\n9,0,codeM,w\n");
    EXPECT_EQ(check("A-1-2.dwg"), 0);
    // The record after the blank and the over-long line still counts, and its field "codeM"
    // applies to names with M.
    EXPECT_EQ(check("M-1-2.dwg"), 0);
    EXPECT_EQ(check("Q-1-2.dwg"), 1);
}

TEST_F(CStrFunLibDwgName, ConfigurationFileLiesInJoinbaseBesideTheLibrary) {
    const std::filesystem::path file = CStrFunLib::FunctionConfigFile();
    EXPECT_EQ(file.filename(), "rkcofun_cfg.dat");
    EXPECT_EQ(file.parent_path().filename(), "Joinbase");
    // equivalent compares the folders themselves and not their spelling, so links or different
    // path forms do not matter. The expected folder is that of the running test program.
    EXPECT_TRUE(std::filesystem::equivalent(file.parent_path().parent_path(),
                                            std::filesystem::canonical("/proc/self/exe").parent_path()));
}

}  // namespace

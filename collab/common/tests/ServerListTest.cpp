/*
 * Checks how server entries are read from an ini-style settings file and appended to a list. Each
 * test writes its own temporary file through the fixture, calls ReadServerList and compares the
 * address and port pairs it finds. The count key decides between success and failure and limits
 * the entry numbers; single incomplete entries are passed over without an error.
 */
#include "collab/common/SelectServerInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ServerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and tests from overwriting each
        // other's file.
        m_file = fs::temp_directory_path() / ("collab-serverlist-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                              "-RkLogIn.ini");
    }
    void TearDown() override {
        // With an error code, a file that cannot be removed does not throw out of the clean-up.
        std::error_code ec;
        fs::remove(m_file, ec);
    }

    // Replaces the whole file, so one test can write many cases in turn. The stream closes on
    // return, which puts the text on disk before the reader opens it.
    const fs::path& Write(const std::string& text) {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out << text;
        return m_file;
    }

    // Reduces the list to comparable pairs and checks on the way that the two remaining texts of
    // every entry are empty.
    static std::vector<std::pair<std::string, std::string>> Entries(const std::vector<S_SelectServerInfo>& list) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& info : list) {
            EXPECT_EQ(info.szText3[0], 0);
            EXPECT_EQ(info.szText4[0], 0);
            entries.emplace_back(info.szAddress, info.szPort);
        }
        return entries;
    }

    fs::path m_file;
};

using Entry = std::pair<std::string, std::string>;

}  // namespace

TEST_F(ServerListTest, CountRulesDecideWhichEntriesAreRead) {
    struct Case {
        const char* what;
        std::string section;
        int result;
        std::vector<Entry> entries;
    };
    // A missing or empty count gives -1, while a count that is present but has no digits counts as
    // 0 and succeeds. "1x" counts as 1.
    const Case cases[] = {
        {"a gap is skipped", "count=3\nip1=10.0.0.1\nport1=8000\nip3=host3\nport3=9000\n", 0,
         {{"10.0.0.1", "8000"}, {"host3", "9000"}}},
        {"count 0", "count=0\nip1=a\nport1=1\n", 0, {}},
        {"count without digits", "count=abc\nip1=a\nport1=1\n", 0, {}},
        {"negative count", "count=-2\nip1=a\nport1=1\n", 0, {}},
        {"an empty port skips its entry", "count=2\nip1=a\nport1=1\nip2=b\nport2=\n", 0, {{"a", "1"}}},
        {"entries past count are not read", "count = 1x\nip1=a\nport1=1\nip2=b\nport2=2\n", 0, {{"a", "1"}}},
        {"no count", "ip1=a\nport1=1\n", -1, {}},
        {"empty count", "count=\nip1=a\nport1=1\n", -1, {}},
        {"keys in any case and order, quotes dropped", "PORT2=\"2\"\nCount=2\nIP2=b\nip1=a\nPort1=1\n", 0,
         {{"a", "1"}, {"b", "2"}}},
        {"the first key of a name wins", "count=1\nip1=first\nip1=second\nport1=1\n", 0, {{"first", "1"}}},
        {"numbers are written without leading zeros", "count=2\nip01=x\nport01=1\nip2=b\nport2=2\n", 0,
         {{"b", "2"}}},
        {"a huge count reads what is there", "count=2147483647\nip7=g\nport7=7\n", 0, {{"g", "7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sections around the tested one hold a count and an ip1 of their own. They must not
        // leak in: the "no count" case would succeed if the 9 were picked up.
        const fs::path& file = Write("[Other]\ncount=9\n[SelectServerInfo]\n" + c.section + "[After]\nip1=z\n");
        std::vector<S_SelectServerInfo> list;
        EXPECT_EQ(ReadServerList(list, file), c.result);
        EXPECT_EQ(Entries(list), c.entries);
    }
}

TEST_F(ServerListTest, AppendsToTheListAndCutsLongTexts) {
    const fs::path& file = Write("[SelectServerInfo]\ncount=1\nip1=" + std::string(150, 'h') + "\nport1=" +
                                 std::string(120, '1') + "\n");
    std::vector<S_SelectServerInfo> list;
    ASSERT_EQ(ReadServerList(list, file), 0);
    ASSERT_EQ(ReadServerList(list, file), 0);
    ASSERT_EQ(list.size(), 2u) << "reading twice lists every server twice";
    // Each text keeps at most 99 characters, so the 150 and 120 written here are both cut.
    EXPECT_EQ(std::string(list[1].szAddress), std::string(99, 'h'));
    EXPECT_EQ(std::string(list[1].szPort), std::string(99, '1'));
}

TEST_F(ServerListTest, MissingOrOversizedFilesLeaveTheListAlone) {
    // Starting with one entry tells an untouched list from one that was cleared.
    std::vector<S_SelectServerInfo> list(1);
    EXPECT_EQ(ReadServerList(list, m_file), -1);
    std::string big = "[SelectServerInfo]\ncount=1\nip1=a\nport1=1\n;" + std::string(1024 * 1024, 'x') + "\n";
    EXPECT_EQ(ReadServerList(list, Write(big)), -1);
    EXPECT_EQ(ReadServerList(list, fs::temp_directory_path()), -1) << "a folder is no settings file";
    EXPECT_EQ(list.size(), 1u);
}

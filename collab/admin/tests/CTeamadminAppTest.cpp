// The library's start and end: the program and working folders and the
// settings store.

#include "collab/admin/CTeamadminApp.h"
#include "collab/admin/TeamadminContext.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Drives InitInstance and ExitInstance of one app object and compares three places: the return
// value, the shared teamadmin::Folders() and the CurWorkPath entry of the settings store. SetUp
// points XDG_CONFIG_HOME into a temporary folder before a test starts the app, so the working
// folder is read from and written back to the test's own store. The start reads that entry and the
// end writes it.
class CTeamadminAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_savedConfig = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    }

    void TearDown() override {
        // Ends the app while XDG_CONFIG_HOME still names the test folder; if the variable were
        // restored first, the write-back would land in the user's own settings.
        m_app.ExitInstance();
        if (m_savedConfig) {
            ::setenv("XDG_CONFIG_HOME", m_savedConfig->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    static std::optional<std::wstring> StoredWorkFolder() {
        return platform::SettingsStore::user().getString(L"CurWorkSeting", L"CurWorkPath");
    }

    TestFolder m_folder;
    std::optional<std::string> m_savedConfig;
    CTeamadminApp m_app;
};

TEST_F(CTeamadminAppTest, WithoutAStoredWorkingFolderItIsWorkInTheProgramFolder) {
    ASSERT_EQ(m_app.InitInstance(), 1);
    const CTeamadminFolders& folders = teamadmin::Folders();
    EXPECT_EQ(folders.m_programFolder, platform::programFolder());
    // The empty last part gives the path a closing separator, and path comparison counts it:
    // .../Work/ differs from .../Work.
    EXPECT_EQ(folders.m_workFolder, platform::programFolder() / "Work" / "");
    EXPECT_EQ(m_app.ExitInstance(), 0);
    EXPECT_EQ(StoredWorkFolder(), (platform::programFolder() / "Work" / "").wstring()) << "written back at the end";
    EXPECT_TRUE(teamadmin::Folders().m_workFolder.empty()) << "the library is as before its start";
}

TEST_F(CTeamadminAppTest, TheStoredWorkingFolderIsTakenAndKept) {
    ASSERT_TRUE(platform::SettingsStore::user().setString(L"CurWorkSeting", L"CurWorkPath", L"/data/工作/"));
    m_app.InitInstance();
    EXPECT_EQ(teamadmin::Folders().m_workFolder, std::filesystem::path(u8"/data/工作/"));
    // Changed in memory only: a start that read the store again would bring back /data/工作/, and
    // the end below must store this value.
    teamadmin::Folders().m_workFolder = u8"/data/新/";
    EXPECT_EQ(m_app.InitInstance(), 1) << "a second start does nothing";
    EXPECT_EQ(teamadmin::Folders().m_workFolder, std::filesystem::path(u8"/data/新/"));
    m_app.ExitInstance();
    EXPECT_EQ(StoredWorkFolder(), std::wstring(L"/data/新/"));
    EXPECT_EQ(m_app.ExitInstance(), 0) << "a second end does nothing";
}

TEST_F(CTeamadminAppTest, AStoredPathWithBackslashesIsTakenAsThisSystemsPath) {
    ASSERT_TRUE(platform::SettingsStore::user().setString(L"CurWorkSeting", L"CurWorkPath", L"work\\models\\"));
    m_app.InitInstance();
    EXPECT_EQ(teamadmin::Folders().m_workFolder, std::filesystem::path("work/models/"));
}

}  // namespace

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) setenv(m_name, m_old->c_str(), 1); else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(Folders, ProgramPathIsThisTestBinary) {
    EXPECT_EQ(platform::programPath().filename(), "PlatformOsTests");
    EXPECT_TRUE(std::filesystem::is_directory(platform::programFolder()));
    // An address inside the program belongs to the program itself.
    EXPECT_EQ(platform::moduleFolderOf(reinterpret_cast<const void*>(&platform::programFolder)),
              platform::programFolder());
    EXPECT_TRUE(platform::modulePathOf(nullptr).empty());
}

TEST(Folders, UserFoldersFollowXdgAndFallBackToHome) {
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
        ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(platform::userDataFolder(), "/xdg/data");
        EXPECT_EQ(platform::userConfigFolder(), "/xdg/config");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(platform::userDataFolder(), "/home/tester/.local/share");
        EXPECT_EQ(platform::userConfigFolder(), "/home/tester/.config");
    }
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/x");
        EXPECT_EQ(platform::tempFolder(), "/var/tmp/x");
    }
    ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ(platform::tempFolder(), "/tmp");
}

TEST(Folders, CreateFolderPathMakesEveryLevel) {
    TestFolder root;
    auto deep = root / "a" / "b" / "c";
    EXPECT_TRUE(platform::createFolderPath(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(platform::createFolderPath(deep));  // already there
    EXPECT_FALSE(platform::createFolderPath(""));
    // A file in the way is not a folder.
    std::FILE* f = std::fopen((root / "file").c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(platform::createFolderPath(root / "file" / "sub"));
}

TEST(Folders, PathFromTextAcceptsBackslashes) {
    EXPECT_EQ(platform::pathFromText("Context\\Materials\\a.json"), "Context/Materials/a.json");
    EXPECT_EQ(platform::pathFromText("a/b\\c"), "a/b/c");
}

TEST(Folders, PathFromGbkKeepsTrailBytesThatLookLikeSeparators) {
    // "\xD5\x5C" is one character whose trail byte is a backslash.
    EXPECT_EQ(platform::pathFromGbk("a\\\xD5\x5C.txt"),
              std::filesystem::path("a/" + platform::gbkToUtf8("\xD5\x5C") + ".txt"));
    EXPECT_EQ(platform::pathFromGbk("\xB9\xA4\xB3\xCC\\b"),
              std::filesystem::path(platform::gbkToUtf8("\xB9\xA4\xB3\xCC") + "/b"));
}

TEST(Folders, TestsSeeTheBuildsVariables) {
    // Every test binary is started with these, whatever folder it runs in.
    for (const char* name : {"STRATA_SOURCE_DIR", "STRATA_TEST_DATA", "STRATA_BIN_DIR"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(std::filesystem::is_directory(value) || std::string(name) == "STRATA_TEST_DATA") << name;
    }
    EXPECT_EQ(std::filesystem::path(std::getenv("STRATA_BIN_DIR")), platform::programFolder());
}

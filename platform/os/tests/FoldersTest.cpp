#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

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

TEST(Folders, DriveLettersLeadIntoTheirMappedFoldersOrNowhere) {
    TestFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").c_str());
    const std::filesystem::path data = folder / "d-drive";
    ASSERT_TRUE(platform::createFolderPath(data / "data"));
    writeTestFile(data / "data" / "a.hvp", "model");
    ASSERT_TRUE(platform::SettingsStore::user().setString(platform::kDriveLettersKey, L"D", data.wstring()));
    // A bare value written into the file by hand, and one that is no absolute folder.
    std::ofstream(platform::SettingsStore::user().file(), std::ios::app) << "e=/srv/e-drive\nR=relative/folder\n";

    const struct {
        const char* text;
        std::filesystem::path path;
    } mapped[] = {
        {"D:\\data\\a.hvp", data / "data" / "a.hvp"},
        {"d:/data/a.hvp", data / "data" / "a.hvp"},
        {"D:\\", data},
        {"D:", data},
        {"E:\\x\\y.txt", "/srv/e-drive/x/y.txt"},
        {"Dx:\\a", "Dx:/a"},   // no drive letter
        {"D:a.hvp", "D:a.hvp"},  // relative to a drive's current folder: not taken for a drive path
    };
    for (const auto& c : mapped) {
        EXPECT_EQ(platform::pathFromText(c.text), c.path) << c.text;
        EXPECT_EQ(platform::unmappedDriveLetter(c.text), 0) << c.text;
        EXPECT_TRUE(platform::unmappedDriveMessage(c.text).empty()) << c.text;
    }
    EXPECT_EQ(readTestFile(platform::pathFromGbk("D:\\data\\a.hvp")), "model");

    for (const char* unmapped : {"Q:\\data\\a.hvp", "R:\\x"}) {
        const std::filesystem::path path = platform::pathFromText(unmapped);
        EXPECT_TRUE(path.is_absolute()) << unmapped;
        EXPECT_EQ(path.string().rfind("/dev/null/", 0), 0u) << unmapped;
        EXPECT_FALSE(platform::createFolderPath(path.parent_path())) << unmapped;
        EXPECT_FALSE(std::ofstream(path).is_open()) << unmapped;
        const char letter = unmapped[0];
        EXPECT_EQ(platform::unmappedDriveLetter(unmapped), letter);
        const std::wstring message = platform::unmappedDriveMessage(unmapped);
        EXPECT_NE(message.find(std::wstring(1, wchar_t(letter)) + L":"), std::wstring::npos) << unmapped;
        EXPECT_NE(message.find(std::wstring(platform::kDriveLettersKey)), std::wstring::npos) << unmapped;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "Q:"));
}

// Paths written on Windows name files in other letter cases than the disk
// holds them: each part is found whatever its ASCII case, and the parts past
// the last one found are kept as given (a file about to be made).
TEST(Folders, ExistingPathIgnoringCaseFindsEachPartAsWindowsWould) {
    TestFolder folder;
    const std::string models = "\xE6\xA8\xA1\xE5\x9E\x8B";  // 模型
    ASSERT_TRUE(platform::createFolderPath(folder / models / "Pit"));
    writeTestFile(folder / models / "Pit" / "plan.dxf", "drawing");
    writeTestFile(folder / "exact.DXF", "upper");
    writeTestFile(folder / "exact.dxf", "lower");
    const struct {
        std::filesystem::path asked;
        std::filesystem::path found;
    } cases[] = {
        {folder / models / "Pit" / "plan.dxf", folder / models / "Pit" / "plan.dxf"},
        {folder / models / "PIT" / "PLAN.DXF", folder / models / "Pit" / "plan.dxf"},
        {folder / models / "pit" / "Plan.Dxf", folder / models / "Pit" / "plan.dxf"},
        {folder / "exact.DXF", folder / "exact.DXF"},        // the exact name wins
        {folder / "EXACT.dxf", folder / "exact.DXF"},        // else the first in name order
        {folder / models / "PIT" / "new.dxf", folder / models / "Pit" / "new.dxf"},
        {folder / "NoSuch" / "PIT" / "plan.dxf", folder / "NoSuch" / "PIT" / "plan.dxf"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::existingPathIgnoringCase(c.asked), c.found) << c.asked;
    EXPECT_EQ(readTestFile(platform::existingPathIgnoringCase(platform::pathFromText(
                  (folder / models).string() + "\\PIT\\PLAN.DXF"))),
              "drawing");
}

// Models made on Windows name their files by short (8.3) names, which are
// not on this disk: a part of the "STEM~N.EXT" form that no entry matches
// finds the entry whose short alias it is, N counting the entries of the
// same six characters and extension in name order.
TEST(Folders, ExistingPathIgnoringCaseFindsFilesByTheirShortNames) {
    TestFolder folder;
    ASSERT_TRUE(platform::createFolderPath(folder / "Site Maps"));
    for (const char* name : {"texture image.jpg", "texture image 2.jpg", "Texture.jpg", "texture image.jpeg",
                             "grass textures.JPG", "a b.c.txt", "plan[1]+old.dxf", "README FILE", "TEXTUR~3.JPG"})
        writeTestFile(folder / name, name);
    writeTestFile(folder / "Site Maps" / "ground cover.png", "ground");
    for (int i = 0; i < 11; ++i) writeTestFile(folder / ("numbered picture " + std::to_string(100 + i) + ".png"), "n");
    const struct {
        std::string asked;
        std::filesystem::path found;
    } cases[] = {
        // "texture image 2.jpg" sorts before "texture image.jpg".
        {"TEXTUR~1.JPG", "texture image 2.jpg"},
        {"TEXTUR~2.JPG", "texture image.jpg"},
        {"textur~2.jpg", "texture image.jpg"},
        // The exact name wins over an alias.
        {"TEXTUR~3.JPG", "TEXTUR~3.JPG"},
        // "texture image.jpeg" is the only one of its extension "JPE".
        {"TEXTUR~1.JPE", "texture image.jpeg"},
        {"GRASST~1.JPG", "grass textures.JPG"},
        {"ABC~1.TXT", "a b.c.txt"},
        {"PLAN_1~1.DXF", "plan[1]+old.dxf"},
        {"README~1", "README FILE"},
        {"SITEMA~1\\GROUND~1.PNG", std::filesystem::path("Site Maps") / "ground cover.png"},
        // The tenth of a stem keeps five of its characters.
        {"NUMBER~9.PNG", "numbered picture 108.png"},
        {"NUMBE~10.PNG", "numbered picture 109.png"},
        {"NUMBE~11.PNG", "numbered picture 110.png"},
        // No such alias: "Texture.jpg" is a short name itself, and there are
        // two "TEXTUR" files of "JPG" besides.
        {"TEXTUR~4.JPG", "TEXTUR~4.JPG"},
        {"NUMBER~10.PNG", "NUMBER~10.PNG"},
        {"TEXTUR~0.JPG", "TEXTUR~0.JPG"},
        {"~1.JPG", "~1.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::filesystem::path asked = platform::pathFromText((folder.path() / "").string() + c.asked);
        EXPECT_EQ(platform::existingPathIgnoringCase(asked), folder / c.found);
    }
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

TEST(Folders, TestsRunWithUserFoldersOfTheirOwn) {
    // Every run of a test binary gets per-user folders of its own, in one
    // folder below the build tree's test folders, and no session bus: no test
    // reads or changes the settings, logs, data or keyring of the user who
    // runs the suite, and runs side by side share none of them.
    const char* root = std::getenv("STRATA_TEST_FOLDERS");
    ASSERT_NE(root, nullptr) << "tests are started through scripts/test-folders.sh";
    const std::filesystem::path run = platform::userConfigFolder().parent_path();
    EXPECT_EQ(run.parent_path(), std::filesystem::path(root));
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"XDG_CONFIG_HOME", platform::userConfigFolder()},
        {"XDG_DATA_HOME", platform::userDataFolder()},
        {"TMPDIR", platform::tempFolder()},
        {"XDG_CACHE_HOME", std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : ""},
        {"XDG_RUNTIME_DIR", std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : ""},
    };
    for (const auto& [name, folder] : folders) {
        EXPECT_EQ(folder.parent_path(), run) << name;
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << name;
    }
    EXPECT_EQ(platform::SettingsStore::user().file().parent_path().parent_path(), platform::userConfigFolder());
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

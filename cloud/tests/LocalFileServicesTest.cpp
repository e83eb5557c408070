/*
 * Checks the local file helpers against real files in a test folder, and the path helpers against
 * plain strings. Tables pair an input with the exact result code and output, so they also record
 * what the codes mean: 0 to 2 for the file id, 1 to 4 for the comparison. Outputs start with a
 * marker text where a call has to leave them alone on failure. The file dialog test takes its
 * answers from a queue instead of a user.
 */
#include "cloud/session/LocalFileServices.h"

#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class LocalFileServicesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    TestFolder m_folder;
};

TEST_F(LocalFileServicesTest, FileIdIsTheCrc32OfTheBytes) {
    // "123456789" is the standard check input of CRC-32. Its expected id cbf43926 fixes lower-case
    // digits, and 00000000 for the empty file shows that leading zeros are kept.
    writeTestFile(m_folder / "check.txt", "123456789");
    writeTestFile(m_folder / "empty.txt", "");
    std::filesystem::create_directory(m_folder / "dir");
    struct Case {
        const char* name;
        std::string path;
        int32_t result;
        const char* id;
    } cases[] = {
        {"check value", Path("check.txt"), 0, "cbf43926"},
        {"empty file", Path("empty.txt"), 0, "00000000"},
        {"empty path", "", 1, "unchanged"},
        {"missing file", Path("missing.txt"), 2, ""},
        {"folder", Path("dir"), 2, ""},
    };
    for (const Case& c : cases) {
        // The marker separates an untouched output from a cleared one: an empty path returns 1 and
        // leaves it, while a missing file or a folder returns 2 and empties it.
        std::string id = "unchanged";
        EXPECT_EQ(MakeFileID(c.path, id), c.result) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
}

TEST_F(LocalFileServicesTest, StatusAndComparisonAllowTwoSecondsOfClockDifference) {
    writeTestFile(m_folder / "a.dat", "12345");
    SetLocalFileTime(Path("a.dat"), 1700000000);
    LocalFileStatus status;
    ASSERT_EQ(GetLocalFileStatus(Path("a.dat"), &status), 1);
    EXPECT_EQ(status.nFileLen, 5u);
    EXPECT_EQ(status.nModTime, 1700000000);
    EXPECT_EQ(status.bIsDir, 0);
    ASSERT_EQ(GetLocalFileStatus(m_folder.path().string(), &status), 1);
    EXPECT_EQ(status.bIsDir, 1);
    EXPECT_EQ(GetLocalFileStatus(Path("none"), nullptr), 0);

    // Result 4 means equal, 2 that the file on disk is newer, 3 that it differs otherwise. With
    // the file at 1700000000, a reference one second off either way still gives 4, but 1699999998
    // gives 2 and 1700000002 gives 3. Length 6 against 5 at equal times gives 3, unless
    // ignoreLength is set.
    struct Case {
        uint32_t length;
        int32_t time;
        int32_t ignoreLength;
        int32_t result;
    } cases[] = {
        {5, 1700000000, 0, 4}, {5, 1699999999, 0, 4}, {5, 1700000001, 0, 4}, {5, 1699999998, 0, 2},
        {5, 1700000002, 0, 3}, {6, 1700000000, 0, 3}, {6, 1699999000, 0, 2}, {6, 1700000001, 1, 4},
    };
    for (const Case& c : cases) {
        const LocalFileStatus reference{c.length, c.time, 0};
        EXPECT_EQ(CompareLocalFile(Path("a.dat"), &reference, c.ignoreLength), c.result)
            << c.length << " " << c.time;
    }
    const LocalFileStatus any{5, 0, 0};
    EXPECT_EQ(CompareLocalFile(Path("none"), &any, 0), 1);
}

TEST_F(LocalFileServicesTest, ReadOnlyTakesTheWritePermissionAwayAndGivesItBack) {
    writeTestFile(m_folder / "r.dat", "x");
    struct stat info {};
    EXPECT_EQ(SetLocalFileReadOnly(Path("r.dat"), 1), 1);
    ASSERT_EQ(::stat(Path("r.dat").c_str(), &info), 0);
    // 0222 covers the write bits of owner, group and others, so read-only has to clear all three.
    // Giving it back is checked for the owner alone.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_EQ(SetLocalFileReadOnly(Path("r.dat"), 0), 1);
    ASSERT_EQ(::stat(Path("r.dat").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    // Both setters answer 1 for a file that does not exist, so a 1 is no proof that something was
    // changed.
    EXPECT_EQ(SetLocalFileReadOnly(Path("none"), 1), 1);
    EXPECT_EQ(SetLocalFileTime(Path("none"), 5), 1);
}

// The folder keeps its separator, so folder plus name gives the whole path again. The extension is
// the lower-case text after the last dot; without a dot the whole path comes back.
TEST(PathPiecesTest, SplitAtTheLastSeparatorOutsideCharacters) {
    // "\x95\x5C" is one GBK character whose trail byte looks like "\".
    struct Case {
        std::string path;
        std::string folder;
        std::string name;
        std::string extLower;
    } cases[] = {
        {"a", "", "a", "a"},
        {"abc", "", "abc", "abc"},
        {"X.IVE", "", "X.IVE", "ive"},
        {"d:\\m\\Main.HVP", "d:\\m\\", "Main.HVP", "hvp"},
        {"/tmp/m/a.B.Bmp", "/tmp/m/", "a.B.Bmp", "bmp"},
        {"/tmp/\x95\x5C.pdf", "/tmp/", "\x95\x5C.pdf", "pdf"},
        {"dir\\", "dir\\", "", "dir\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileExtLower(c.path), c.extLower) << c.path;
    }
    EXPECT_EQ(GetServerProjectFolder("P1"), "QSN\\PRJ\\P1\\");
    EXPECT_EQ(GetServerProjectSubFolder("P1", "Doc"), "QSN\\PRJ\\P1\\Doc\\");
}

TEST(ChooseFileDialogTest, AsksWithTheFilterAndStartsAtTheInitialPath) {
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);
    responder->queueFileName(std::wstring(L"/pkg/发布/pubinfo.ini"));
    responder->queueFileName(std::nullopt);
    const std::string filter = "TarnelBIM模型发布文件(pubinfo.ini)|*.ini|";
    // The last argument picks the dialog: 1 opens, 0 saves. The queued nullopt stands for a
    // cancelled dialog and comes back as an empty string.
    EXPECT_EQ(ChooseFileDialog(nullptr, "/old/pubinfo.ini", filter, 1), "/pkg/发布/pubinfo.ini");
    EXPECT_EQ(ChooseFileDialog(nullptr, "", filter, 0), "");
    const auto asked = responder->fileDialogs();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].folder, L"/old/");
    EXPECT_EQ(asked[0].fileName, L"pubinfo.ini");
    EXPECT_EQ(asked[0].filter, L"TarnelBIM模型发布文件(pubinfo.ini)|*.ini|");
    EXPECT_TRUE(asked[1].save);
}

}  // namespace

// Either separator is accepted and becomes a forward slash. Empty, "." and ".." parts, a leading
// or trailing separator, a drive prefix and an embedded zero byte are refused.
TEST(JoinServerNameTest, OnlyPlainRelativeNamesBecomeLocalPaths) {
    // "\x95\x5c" is one GBK character whose trail byte is "\".
    const std::string trailBackslash = "\x95\x5c";
    struct Case {
        std::string name;
        bool joined;
        std::string path;
    } cases[] = {
        {"main.hvp", true, "f/main.hvp"},
        {"main.hvps\\d1\\s1.hvbx", true, "f/main.hvps/d1/s1.hvbx"},
        {"main.hvps/d1/s1.hvbx", true, "f/main.hvps/d1/s1.hvbx"},
        {"模型" + trailBackslash + ".hvp", true, "f/模型" + trailBackslash + ".hvp"},
        {"..\\..\\evil", false, ""},
        {"a\\..", false, ""},
        {".\\a", false, ""},
        {"\\a", false, ""},
        {"/etc/passwd", false, ""},
        {"a\\\\b", false, ""},
        {"a\\", false, ""},
        {"C:\\a", false, ""},
        {std::string("a\0b", 3), false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // A refused name must leave the output as it was.
        std::string path = "untouched";
        EXPECT_EQ(JoinServerName("f/", c.name, path), c.joined) << c.name;
        EXPECT_EQ(path, c.joined ? c.path : "untouched") << c.name;
    }
}

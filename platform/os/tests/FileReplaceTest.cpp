#include "platform/os/FileReplace.h"
#include "platform/os/IniFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

using namespace platform;

namespace {

namespace fs = std::filesystem;

// The names in `folder`, to show that a refused write leaves nothing beside
// the file.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::perms permissionsOf(const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; }

// The bytes of a file whatever its mode, for a test that also runs as a
// user whom a mode without read bits keeps out; the mode is put back.
std::string bytesOf(const fs::path& file) {
    const fs::perms mode = permissionsOf(file);
    fs::permissions(file, fs::perms(0600));
    std::string bytes = readTestFile(file);
    fs::permissions(file, mode);
    return bytes;
}

}  // namespace

// A file that no one may write is the user's to keep: a replacing write
// refuses it with EACCES (even for root, whom access() lets write anything),
// and the file keeps its bytes and mode with nothing left beside it. A file
// that someone may write is replaced, its mode kept.
TEST(FileReplace, AReadOnlyTargetIsRefusedAndKeptAWritableOneReplaced) {
    const struct {
        fs::perms mode;
        bool readOnly;
    } cases[] = {
        {fs::perms(0444), true},  {fs::perms(0400), true},  {fs::perms(0555), true},  {fs::perms(0000), true},
        {fs::perms(0644), false}, {fs::perms(0200), false}, {fs::perms(0464), false}, {fs::perms(0446), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << unsigned(c.mode));
        TestFolder folder;
        const fs::path file = folder / "project.hvp";
        writeTestFile(file, "the user's bytes");
        fs::permissions(file, c.mode);
        EXPECT_EQ(isReadOnlyFile(file), c.readOnly);

        clearFileReplaceError();
        EXPECT_EQ(writeFileReplacing(file, "new bytes"), !c.readOnly);
        EXPECT_EQ(lastFileReplaceError(), c.readOnly ? EACCES : 0);
        EXPECT_EQ(permissionsOf(file), c.mode);
        EXPECT_EQ(bytesOf(file), c.readOnly ? "the user's bytes" : "new bytes");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"project.hvp"});

        // The rename step on its own refuses alike and keeps both files.
        const fs::path temporary = folder / "project.hvp.saving";
        writeTestFile(temporary, "renamed bytes");
        const std::string before = bytesOf(file);
        errno = 0;
        EXPECT_EQ(replaceFile(temporary, file), !c.readOnly);
        if (c.readOnly) {
            EXPECT_EQ(errno, EACCES);
            EXPECT_EQ(bytesOf(file), before);
            EXPECT_EQ(readTestFile(temporary), "renamed bytes");
        } else {
            EXPECT_EQ(bytesOf(file), "renamed bytes");
            EXPECT_FALSE(fs::exists(temporary));
        }
    }
}

// What is not a read-only file is not refused as one: a missing file is
// made, a folder is no file, and a link answers for the file it names.
TEST(FileReplace, OnlyAnExistingFileWithoutWriteBitsCountsAsReadOnly) {
    TestFolder folder;
    EXPECT_FALSE(isReadOnlyFile(folder / "missing"));
    fs::create_directory(folder / "locked");
    fs::permissions(folder / "locked", fs::perms(0555));
    EXPECT_FALSE(isReadOnlyFile(folder / "locked"));
    writeTestFile(folder / "kept", "x");
    fs::permissions(folder / "kept", fs::perms(0444));
    fs::create_symlink(folder / "kept", folder / "link");
    EXPECT_TRUE(isReadOnlyFile(folder / "link"));
    EXPECT_FALSE(writeFileReplacing(folder / "link", "y"));
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(readTestFile(folder / "kept"), "x");

    ASSERT_TRUE(writeFileReplacing(folder / "new.ini", "made"));
    EXPECT_EQ(readTestFile(folder / "new.ini"), "made");
    fs::permissions(folder / "locked", fs::perms(0755));
}

// A program that must renew a file whatever its mode says so, and the file
// is replaced with its mode kept.
TEST(FileReplace, AReplaceThatIsToldToRenewAReadOnlyFileDoes) {
    TestFolder folder;
    const fs::path file = folder / "updater";
    writeTestFile(file, "old program");
    fs::permissions(file, fs::perms(0555));
    ASSERT_TRUE(writeFileReplacing(file, "new program", ReadOnlyTarget::Replace));
    EXPECT_EQ(readTestFile(file), "new program");
    EXPECT_EQ(permissionsOf(file), fs::perms(0555));
}


#include "platform/os/FileReplace.h"
#include "platform/os/IniFile.h"

#include "FileModeChecks.h"
#include "FileSizeLimit.h"
#include "TestFolder.h"

#include <fcntl.h>
#include <unistd.h>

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


namespace {

// A temporary file as a save makes one: open(0666) under the umask.
fs::path makeTemporary(const fs::path& folder, const std::string& bytes) {
    const fs::path temporary = folder / "project.hvp.saving";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    return temporary;
}

// The modes a user gives a file to keep it private, to share it with a
// group to read, and to share it with a group to write.
constexpr mode_t kKeptModes[] = {0600, 0640, 0664, 0700, 02770};

}  // namespace

// A save keeps the security of the file it replaces: the replacement takes
// its permission bits and its group, whichever way the save was written
// (renamed from a finished file, written through the ini writer, or given
// the mode on its open descriptor before the first byte).
TEST(FileReplace, AReplacedFileKeepsItsModeAndGroup) {
    const UmaskScope mask(022);
    const std::optional<gid_t> group = otherGivableGroup();
    for (const mode_t mode : kKeptModes) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        TestFolder folder;
        const fs::path file = folder / "project.hvp";
        const auto keptFile = [&] {
            writeTestFile(file, "the user's bytes");
            ASSERT_TRUE(setFileModeAndGroup(file, mode, group));
        };
        const auto expectKept = [&](const char* bytes) {
            EXPECT_EQ(fileModeOf(file), mode);
            if (group) {
                EXPECT_EQ(fileGroupOf(file), *group);
            }
            EXPECT_EQ(bytesOf(file), bytes);
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"project.hvp"});
        };

        keptFile();
        const fs::path temporary = makeTemporary(folder.path(), "renamed bytes");
        ASSERT_EQ(fileModeOf(temporary), 0644u);
        ASSERT_TRUE(replaceFile(temporary, file));
        expectKept("renamed bytes");

        keptFile();
        ASSERT_TRUE(writeFileReplacing(file, "ini bytes"));
        expectKept("ini bytes");

        keptFile();
        const fs::path written = makeTemporary(folder.path(), "");
        const int fd = ::open(written.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(matchReplacedFile(fd, file));
        ::close(fd);
        EXPECT_EQ(fileModeOf(written), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(written), *group);
        }
        fs::remove(written);
    }
}

// A file that was not there gets the mode the umask leaves of 0666, as any
// new file; a replacement that holds a secret stays its owner's alone.
TEST(FileReplace, ANewFileGetsTheUmasksModeAndASecretOneStaysPrivate) {
    const struct {
        mode_t umask;
        mode_t made;
    } cases[] = {{022, 0644}, {002, 0664}, {027, 0640}, {077, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask);
        const UmaskScope mask(c.umask);
        EXPECT_EQ(newFileMode(), c.made);
        TestFolder folder;

        const fs::path renamed = folder / "renamed.hvp";
        ASSERT_TRUE(replaceFile(makeTemporary(folder.path(), "x"), renamed));
        EXPECT_EQ(fileModeOf(renamed), c.made);

        const fs::path ini = folder / "new.ini";
        ASSERT_TRUE(writeFileReplacing(ini, "[a]\r\n"));
        EXPECT_EQ(fileModeOf(ini), c.made);

        // A descriptor made private (as mkstemp makes it) for a file that
        // is not there yet.
        const fs::path written = folder / "written";
        const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(matchReplacedFile(fd, folder / "missing.xls"));
        EXPECT_EQ(fileModeOf(written), c.made);
        ASSERT_EQ(::fchmod(fd, 0644), 0);
        EXPECT_TRUE(matchReplacedFile(fd, folder / "missing.record", NewFile::Private));
        EXPECT_EQ(fileModeOf(written), 0600u);
        ::close(fd);
    }
}

// A save that fails leaves the replaced file's bytes, mode and group as they
// were, and no temporary file beside it.
TEST(FileReplace, AFailedSaveLeavesTheFileAsItWasAndNoTemporary) {
    const std::optional<gid_t> group = otherGivableGroup();
    TestFolder folder;
    const fs::path file = folder / "project.hvp";
    writeTestFile(file, "the user's bytes");
    ASSERT_TRUE(setFileModeAndGroup(file, 0640, group));
    {
        const FileSizeLimit limit(4);
        ASSERT_TRUE(limit.set());
        clearFileReplaceError();
        EXPECT_FALSE(writeFileReplacing(file, "bytes past the limit"));
        EXPECT_EQ(lastFileReplaceError(), EFBIG);
    }
    // The rename step refuses what is not a finished regular file.
    fs::create_symlink(file, folder / "link.saving");
    errno = 0;
    EXPECT_FALSE(replaceFile(folder / "link.saving", file));
    EXPECT_EQ(errno, EINVAL);
    fs::remove(folder / "link.saving");

    EXPECT_EQ(readTestFile(file), "the user's bytes");
    EXPECT_EQ(fileModeOf(file), 0640u);
    if (group) {
        EXPECT_EQ(fileGroupOf(file), *group);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"project.hvp"});
}

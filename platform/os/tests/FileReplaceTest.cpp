#include "platform/os/FileReplace.h"
#include "platform/os/IniFile.h"

#include "FileModeChecks.h"
#include "FileSizeLimit.h"
#include "TestFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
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

namespace {

// A project file kept in a shared folder and linked from the user's folder,
// the way the link is written: absolute, relative, or through a second link.
enum class LinkKind { Absolute, Relative, Chain };

struct LinkedFile {
    fs::path shared;  // the file the links end at
    fs::path link;    // what the user opens
};

LinkedFile linkSharedFile(const TestFolder& folder, LinkKind kind) {
    fs::create_directories(folder / "shared");
    fs::create_directories(folder / "home");
    LinkedFile linked{folder / "shared" / "project.hvp", folder / "home" / "project.hvp"};
    switch (kind) {
    case LinkKind::Absolute: fs::create_symlink(linked.shared, linked.link); break;
    case LinkKind::Relative: fs::create_symlink("../shared/project.hvp", linked.link); break;
    case LinkKind::Chain:
        fs::create_symlink("../shared/project.hvp", folder / "home" / "middle.hvp");
        fs::create_symlink("middle.hvp", linked.link);
        break;
    }
    return linked;
}

// The names in the two folders of a linked file, to show that a save left
// nothing beside either.
std::vector<std::string> namesBesideLinks(const TestFolder& folder) {
    std::vector<std::string> names;
    for (const char* sub : {"home", "shared"}) {
        for (const std::string& name : namesIn(folder / sub)) names.push_back(std::string(sub) + "/" + name);
    }
    return names;
}

}  // namespace

// A save through a link writes the linked file and keeps the link: the rename
// step and the ini writer both replace the file at the end of the chain, in
// its own folder, with the linked file's mode, and the user's folder still
// holds the link as it was.
TEST(FileReplace, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink) {
    const UmaskScope mask(022);
    for (const LinkKind kind : {LinkKind::Absolute, LinkKind::Relative, LinkKind::Chain}) {
        for (const bool ini : {false, true}) {
            SCOPED_TRACE(testing::Message() << "link kind " << int(kind) << (ini ? " ini writer" : " rename step"));
            TestFolder folder;
            const LinkedFile linked = linkSharedFile(folder, kind);
            writeTestFile(linked.shared, "the shared bytes");
            ASSERT_EQ(::chmod(linked.shared.c_str(), 0640), 0);
            const fs::path linkText = fs::read_symlink(linked.link);
            const std::vector<std::string> before = namesBesideLinks(folder);

            if (ini) {
                ASSERT_TRUE(writeFileReplacing(linked.link, "saved bytes")) << lastFileReplaceError();
            } else {
                std::filesystem::path temporary;
                const int fd = createReplacement(linked.link, temporary);
                ASSERT_GE(fd, 0) << errno;
                EXPECT_TRUE(fs::equivalent(temporary.parent_path(), linked.shared.parent_path())) << temporary;
                ASSERT_EQ(::write(fd, "saved bytes", 11), 11);
                ::close(fd);
                ASSERT_TRUE(replaceFile(temporary, linked.link)) << errno;
            }
            EXPECT_TRUE(fs::is_symlink(linked.link));
            EXPECT_EQ(fs::read_symlink(linked.link), linkText);
            EXPECT_FALSE(fs::is_symlink(linked.shared));
            EXPECT_EQ(bytesOf(linked.shared), "saved bytes");
            EXPECT_EQ(fileModeOf(linked.shared), 0640u);
            EXPECT_EQ(namesBesideLinks(folder), before);
        }
    }
}

// A dangling link names the file a save makes, when that file's folder is
// there; when it is not, the save fails with ENOENT and makes nothing. A loop
// of links fails with ELOOP, the links kept as they are.
TEST(FileReplace, ADanglingLinkMakesItsFileAndALoopIsAClearFailure) {
    const UmaskScope mask(022);
    TestFolder folder;
    fs::create_directories(folder / "shared");
    fs::create_directories(folder / "home");
    const fs::path dangling = folder / "home" / "Config.ini";
    fs::create_symlink("../shared/Config.ini", dangling);
    ASSERT_TRUE(writeFileReplacing(dangling, "[View]\r\n")) << lastFileReplaceError();
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(readTestFile(folder / "shared" / "Config.ini"), "[View]\r\n");
    EXPECT_EQ(fileModeOf(folder / "shared" / "Config.ini"), 0644u);

    const struct {
        const char* name;
        void (*make)(const TestFolder&, const fs::path&);
        int error;
    } failures[] = {
        {"missing folder",
         [](const TestFolder&, const fs::path& link) { fs::create_symlink("../gone/project.hvp", link); }, ENOENT},
        {"loop of two",
         [](const TestFolder& f, const fs::path& link) {
             fs::create_symlink("other.hvp", link);
             fs::create_symlink("project.hvp", f / "home" / "other.hvp");
         },
         ELOOP},
        {"link to itself", [](const TestFolder&, const fs::path& link) { fs::create_symlink("project.hvp", link); },
         ELOOP},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        TestFolder each;
        fs::create_directories(each / "home");
        const fs::path link = each / "home" / "project.hvp";
        c.make(each, link);
        const std::vector<std::string> before = namesIn(each / "home");
        const fs::path linkText = fs::read_symlink(link);

        clearFileReplaceError();
        EXPECT_FALSE(writeFileReplacing(link, "saved bytes"));
        EXPECT_EQ(lastFileReplaceError(), c.error);

        const fs::path temporary = each / "project.hvp.saving";
        writeTestFile(temporary, "renamed bytes");
        errno = 0;
        EXPECT_FALSE(replaceFile(temporary, link));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(readTestFile(temporary), "renamed bytes");
        fs::remove(temporary);

        fs::path made;
        errno = 0;
        EXPECT_LT(createReplacement(link, made), 0);
        EXPECT_EQ(errno, c.error);

        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), linkText);
        EXPECT_EQ(namesIn(each / "home"), before);
    }
}

// The file a save is written to has the mode it keeps from the moment it is
// made, before its first byte: a private file's new bytes are never readable
// by others while they are written, whatever the umask, and a new secret is
// private from the start.
TEST(FileReplace, AReplacementHasItsKeptModeBeforeItsFirstByte) {
    const UmaskScope mask(0);
    const std::optional<gid_t> group = otherGivableGroup();
    const struct {
        const char* name;
        std::optional<mode_t> existing;
        NewFile newFile;
        mode_t during;
    } cases[] = {
        {"private file", 0600, NewFile::Umask, 0600},
        {"group-read file", 0640, NewFile::Umask, 0640},
        {"new file", std::nullopt, NewFile::Umask, 0666},
        {"new secret", std::nullopt, NewFile::Private, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path file = folder / "project.hvp";
        if (c.existing) {
            writeTestFile(file, "the user's bytes");
            ASSERT_TRUE(setFileModeAndGroup(file, *c.existing, group));
        }
        fs::path temporary;
        const int fd = createReplacement(file, temporary, c.newFile, ".saving");
        ASSERT_GE(fd, 0) << errno;
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(status.st_mode & 07777, c.during);
        if (c.existing && group) {
            EXPECT_EQ(status.st_gid, *group);
        }
        EXPECT_EQ(temporary.parent_path(), folder.path());
        EXPECT_EQ(temporary.filename().string().rfind("project.hvp.tmp", 0), 0u) << temporary;
        EXPECT_EQ(temporary.extension(), ".saving");
        ::close(fd);
        fs::remove(temporary);
    }
}

// The ini writer's temporary file is made exclusively under a name of its
// own: a file or a link planted under the name it once used (<file>.tmp<pid>)
// is neither followed nor reused, and what the link names keeps its bytes.
TEST(FileReplace, APlantedTemporaryNameIsNotFollowed) {
    TestFolder folder;
    const fs::path file = folder / "Config.ini";
    writeTestFile(file, "[Old]\r\n");
    const fs::path victim = folder / "victim.txt";
    writeTestFile(victim, "not to be touched");
    fs::path planted = file;
    planted += ".tmp" + std::to_string(::getpid());
    fs::create_symlink(victim, planted);

    ASSERT_TRUE(writeFileReplacing(file, "[New]\r\n")) << lastFileReplaceError();
    EXPECT_EQ(readTestFile(file), "[New]\r\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(readTestFile(victim), "not to be touched");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"Config.ini", planted.filename().string(), "victim.txt"}));
}

// A file whose name is near the longest a folder takes is saved too: the
// temporary file's name is shortened, not made too long to create.
TEST(FileReplace, AFileOfALongNameIsSaved) {
    TestFolder folder;
    const fs::path file = folder / (std::string(250, 'n') + ".ini");
    writeTestFile(file, "[Old]\r\n");
    ASSERT_TRUE(writeFileReplacing(file, "[New]\r\n")) << lastFileReplaceError();
    EXPECT_EQ(readTestFile(file), "[New]\r\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{file.filename().string()});
}

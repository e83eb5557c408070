/*
 * Checks how privateTempFolder picks, creates and refuses the per-user folder "strata-<uid>". The
 * tests steer it through TMPDIR, which is process-wide state, so ScopedTmpDir swaps it and puts it
 * back. Results are judged by the returned path, empty on refusal, and by the mode bits on disk.
 */
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/Folders.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Points TMPDIR at a test folder for one test and restores it afterwards.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::filesystem::path& folder) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (m_old) setenv("TMPDIR", m_old->c_str(), 1); else unsetenv("TMPDIR");
    }

private:
    // Empty when TMPDIR was unset, so the destructor unsets it instead of leaving an empty value.
    std::optional<std::string> m_old;
};

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info{};
    // lstat does not follow a link; if it fails, the zeroed info gives mode 0, which no 0700 check
    // accepts.
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

TEST(PrivateTempFolder, IsCreatedPrivateAndReused) {
    TestFolder base;
    ScopedTmpDir tmp(base.path());
    const auto folder = platform::privateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, base / ("strata-" + std::to_string(getuid())));
    EXPECT_EQ(modeOf(folder), 0700u);
    // An existing folder with wider rights is narrowed and used again.
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(platform::privateTempFolder(), folder);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(PrivateTempFolder, RefusesALinkOrAFileInItsPlace) {
    TestFolder base;
    ScopedTmpDir tmp(base.path());
    const auto name = base / ("strata-" + std::to_string(getuid()));
    std::filesystem::create_directory(base / "elsewhere");
    // The link leads to a real directory, so a check that followed links would accept it.
    std::filesystem::create_directory_symlink(base / "elsewhere", name);
    EXPECT_TRUE(platform::privateTempFolder().empty());
    std::filesystem::remove(name);
    { FILE* f = fopen(name.c_str(), "w"); fclose(f); }
    EXPECT_TRUE(platform::privateTempFolder().empty());
}

TEST(PrivateTempFolder, TheSystemsFolderServesWhenTmpdirNamesNoneThatCanBeMade) {
    TestFolder base;
    { FILE* f = fopen((base / "file").c_str(), "w"); fclose(f); }
    // A regular file as parent makes creating "tmp" fail even for root.
    ScopedTmpDir tmp(base / "file" / "tmp");
    const auto folder = platform::privateTempFolder();
    EXPECT_EQ(folder, platform::systemTempFolder() / ("strata-" + std::to_string(getuid())));
    EXPECT_EQ(modeOf(folder), 0700u);
}

// The start-up clean-up of leftover package work folders.
#include "viewer/MFQ/WorkFolderCleanup.h"

#include "viewer/common/FileUtilities.h"

#include "MfqTestSupport.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

// Gathers the names into a set because directory_iterator gives no promised order. It looks one
// level deep and lists a link under its own name, whether or not the link is followed.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The three names differ only in the digit after the "$": 0, 1 and F. Their order by name is
// therefore kFirst, kSecond, kLast, which the expectations below rely on.
const std::string kFirst = "$0123ABCD-4567-89EF-0123-456789ABCDEF";
const std::string kSecond = "$1123ABCD-4567-89EF-0123-456789ABCDEF";
const std::string kLast = "$F123ABCD-4567-89EF-0123-456789ABCDEF";

TEST(WorkFolderCleanup, OnlyTheLastOfTheWorkFoldersStays) {
    TestFolder folder;
    // Made in another order than their names'.
    for (const std::string& name : {kLast, kFirst, kSecond}) WriteFileMakingFolders(folder / name / "Data" / "x", "x");
    // Each name misses the pattern in one way: too short, lower-case hex digits, a "+" in place of
    // a hyphen, and no "$". The last one ends in an extra 0, so it still has the 37 characters of
    // a real work folder name.
    const std::set<std::string> others = {"$short", "$0123abcd-4567-89ef-0123-456789abcdef",
                                          "$0123ABCD+4567-89EF-0123-456789ABCDEF", "0123ABCD-4567-89EF-0123-456789ABCDEF0"};
    for (const std::string& name : others) fs::create_directory(folder / name);
    // The name fits the pattern, so only the check for a folder can keep this file.
    writeTestFile(folder / "$2123ABCD-4567-89EF-0123-456789ABCDEF", "a file named like a work folder");
    CleanWorkFolders(TextOfPath(folder.path()));
    std::set<std::string> expected = others;
    expected.insert(kLast);
    expected.insert("$2123ABCD-4567-89EF-0123-456789ABCDEF");
    EXPECT_EQ(namesIn(folder.path()), expected);
}

TEST(WorkFolderCleanup, LinksAreNeitherCountedNorFollowed) {
    TestFolder folder;
    WriteFileMakingFolders(folder / "outside" / "keep.txt", "keep");
    fs::create_directories(folder / "exports" / kFirst);
    WriteFileMakingFolders(folder / "exports" / kSecond / "link-parent" / "x", "x");
    // This link lies in the folder that stays; a link inside a folder that is removed gets its own
    // round below.
    fs::create_directory_symlink(folder / "outside", folder / "exports" / kSecond / "link");
    // If the link counted as a work folder, it would be the last one and kSecond would be removed.
    fs::create_directory_symlink(folder / "outside", folder / "exports" / kLast);
    CleanWorkFolders(TextOfPath(folder / "exports"));
    // kLast is a link: kSecond is the last real work folder and stays; kFirst goes.
    EXPECT_EQ(namesIn(folder / "exports"), (std::set<std::string>{kSecond, kLast}));
    EXPECT_EQ(readTestFile(folder / "outside" / "keep.txt"), "keep");

    // Here the folder to be removed holds the link. The removal has to delete the link itself and
    // leave its target's contents alone.
    fs::create_directories(folder / "exports2" / kFirst);
    fs::create_directories(folder / "exports2" / kLast);
    fs::create_directory_symlink(folder / "outside", folder / "exports2" / kFirst / "inner-link");
    CleanWorkFolders(TextOfPath(folder / "exports2"));
    EXPECT_EQ(namesIn(folder / "exports2"), (std::set<std::string>{kLast}));
    EXPECT_EQ(readTestFile(folder / "outside" / "keep.txt"), "keep");
}

TEST(WorkFolderCleanup, TheSettingsNameTheFolders) {
    TestFolder folder;
    for (const char* sub : {"export", "import", "other"})
        for (const std::string& name : {kFirst, kLast}) fs::create_directories(folder / sub / name);
    // EXPORT is written without a closing separator and IMPORT with a backslash after it; both
    // forms have to lead to the folder.
    writeTestFile(folder / "Config.ini", "[AppFilePath]\r\nEXPORT=" + (folder / "export").string() + "\r\nIMPORT=" +
                                             (folder / "import").string() + "\\\r\n");
    // Nothing here calls CleanWorkFolders directly: reading the settings has to start the clean-up
    // of both folders.
    ReadAppFilePaths(folder / "Config.ini");
    EXPECT_EQ(namesIn(folder / "export"), (std::set<std::string>{kLast}));
    EXPECT_EQ(namesIn(folder / "import"), (std::set<std::string>{kLast}));
    EXPECT_EQ(namesIn(folder / "other").size(), 2u);

    // The key EXPORT counts only in the section AppFilePath, so under another section it must
    // leave the folder as it is.
    writeTestFile(folder / "Empty.ini", "[Other]\r\nEXPORT=" + (folder / "other").string() + "\r\n");
    ReadAppFilePaths(folder / "Empty.ini");
    // A missing settings file, an empty path and a missing folder must all pass without an
    // exception, which would fail the test.
    ReadAppFilePaths(folder / "missing.ini");
    CleanWorkFolders(L"");
    CleanWorkFolders(TextOfPath(folder / "no-such-folder"));
    EXPECT_EQ(namesIn(folder / "other").size(), 2u);
}

}  // namespace

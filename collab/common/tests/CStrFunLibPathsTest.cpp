/*
 * Checks how paths are split into folder, name, extension and title, how two paths are compared
 * from their ends, how .arx names get a version number, and what is reported about the running
 * program. The path tests walk tables of cases and most stream the input into the expectation, so
 * a failure names its row. Texts are GBK bytes, in which the second byte of a character can equal
 * a backslash; such a byte must not count as a separator.
 */
#include "collab/common/strings/CStrFunLib.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A folder name whose second character has the trail byte 0x5C.
const std::string kFolderWithTrailBackslash = "d\x81\x5C";

// The folder keeps its last separator, so folder plus file name gives the path back. An extension
// counts only up to eight characters: "f.12345678" splits into "f" and "12345678", while with nine
// digits the extension is empty and the title is the whole name.
TEST(CStrFunLibPaths, PartsOfPaths) {
    struct Case {
        std::string path;
        std::string fileName;
        std::string folder;
        std::string extension;
        std::string title;
    };
    const Case cases[] = {
        {"abc", "abc", "", "", "abc"},
        {"C:\\dir\\", "", "C:\\dir\\", "", ""},
        {"C:\\dir\\f", "f", "C:\\dir\\", "", "f"},
        {"C:\\x\\a.tar.gz", "a.tar.gz", "C:\\x\\", "gz", "a.tar"},
        {".profile", ".profile", "", "profile", ""},
        {"name.", "name.", "", "", "name."},
        {"data.verylongext", "data.verylongext", "", "", "data.verylongext"},
        {"C:\\d.x\\file", "file", "C:\\d.x\\", "", "file"},
        {"f.12345678", "f.12345678", "", "12345678", "f"},
        {"f.123456789", "f.123456789", "", "", "f.123456789"},
        {"/home/u/plan.dwg", "plan.dwg", "/home/u/", "dwg", "plan"},
        {"C:\\" + kFolderWithTrailBackslash + "\\f.txt", "f.txt", "C:\\" + kFolderWithTrailBackslash + "\\", "txt",
         "f"},
        {"C:\\a\\" + kFolderWithTrailBackslash, kFolderWithTrailBackslash, "C:\\a\\", "", kFolderWithTrailBackslash},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStrFunLib::GetFileNameOfPath(c.path), c.fileName) << c.path;
        EXPECT_EQ(CStrFunLib::GetFolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(CStrFunLib::GetExtensionOfPath(c.path), c.extension) << c.path;
        EXPECT_EQ(CStrFunLib::GetTitleOfPath(c.path), c.title) << c.path;
    }
}

// The expected number is the count of equal trailing components less one, ignoring case, the kind
// of separator and doubled separators. "C:\a\b" and "c:\A\B" share three components and give 2;
// when only the last name agrees the answer is -1, not 0.
TEST(CStrFunLibPaths, MatchPathTail) {
    struct Case {
        std::string first;
        std::string second;
        int expected;
    };
    const Case cases[] = {
        {"C:\\a\\b\\f.txt", "D:\\x\\B\\F.TXT", 1},
        {"C:\\a\\f.txt", "D:\\b\\f.txt", -1},
        {"C:\\a\\b", "c:\\A\\B", 2},
        {"a", "a", -1},
        {"x\\a", "y\\x\\a", 1},
        {"", "a\\b", -1},
        {"a\\\\b", "a\\b", 1},
        {"/srv/x/a", "C:\\x\\a", 1},
        {kFolderWithTrailBackslash + "\\f", "x\\" + kFolderWithTrailBackslash + "\\f", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CStrFunLib::MatchPathTail(c.first, c.second), c.expected) << c.first;
}

TEST(CStrFunLibPaths, FindPathInArray) {
    // The first entry shares just the name q.txt, which is not enough; the second also shares the
    // folder p, so its index 1 is returned.
    EXPECT_EQ(CStrFunLib::FindPathInArray("D:\\p\\q.txt", {"C:\\q.txt", "E:\\r\\p\\q.txt"}), 1);
    EXPECT_EQ(CStrFunLib::FindPathInArray("D:\\p\\q.txt", {"C:\\q.txt"}), -1);
    EXPECT_EQ(CStrFunLib::FindPathInArray("D:\\p\\q.txt", {}), -1);
    EXPECT_EQ(CStrFunLib::FindPathInArray("", {"p\\q.txt"}), -1);
}

// Only names ending in k.arx, in either case, are changed. Version 14 drops the k, 15 gives a bare
// K, and higher versions append a number that the later flag raises, as from 4 to 6 for version
// 16.
TEST(CStrFunLibPaths, MakeVersionedArxName) {
    struct Case {
        std::string name;
        int version;
        bool later;
        std::string expected;
    };
    const Case cases[] = {
        {"toolk.arx", 17, false, "toolK7.arx"}, {"toolk.arx", 20, false, "toolK15.arx"},
        {"toolk.arx", 14, false, "tool.arx"},   {"tool.arx", 17, false, "tool.arx"},
        {"toolk.dll", 17, false, "toolk.dll"},  {"TOOLK.ARX", 16, true, "TOOLK6.arx"},
        {"k.arx", 15, false, "K.arx"},          {"toolk.arx", 16, false, "toolK4.arx"},
        {"toolk.arx", 17, true, "toolK8.arx"},  {"toolk.arx", 18, true, "toolK10.arx"},
        {"toolk.arx", 19, false, "toolK13.arx"}, {"arx", 15, false, "arx"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        CStrFunLib::MakeVersionedArxName(name, c.version, c.later);
        EXPECT_EQ(name, c.expected) << c.name << " " << c.version;
    }
}

TEST(CStrFunLibPaths, ProgramFolderAndWow64) {
    std::string folder = CStrFunLib::GetProgramFolder();
    // Stops the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(platform::gbkToUtf8(folder), platform::programFolder().string() + "/");
    EXPECT_EQ(CStrFunLib::IsWow64(), 0);
}

}  // namespace

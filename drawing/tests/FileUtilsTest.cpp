/*
 * Checks the drawing library's file helpers against real files: name patterns, path splitting,
 * making folders, comparing, copying, removing, choosing and listing files. Tests that touch the
 * disk build their input in a TestFolder, call the helper with a narrow path text, then look at
 * the result through std::filesystem or ReadBytes, so the helper does not confirm its own work.
 * Dialogs and message boxes are answered by scripted responders held in scoped objects. The work
 * folder and the temporary file name are state kept between calls, so the tests that change them
 * set them again before they end.
 */
#include "drawing/DlgPrompt.h"
#include "drawing/FileLister.h"
#include "drawing/FileUtils.h"
#include "drawing/FolderSearch.h"

#include "TestFiles.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace drawing;
namespace fs = std::filesystem;

// The pattern has to cover the whole name without regard to case: "x.gz.bak" fails "*.gz" because
// ".bak" is left over. A final ".*" also accepts a name with no dot, so "data" fits "data.*". "?"
// takes one character, not one byte, and an empty pattern does not match "a".
TEST(FileNamePattern, MatchesAsWindowsDoes) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.txt", "*.*", true},      {"README", "*.*", true},      {"README", "*", true},
        {"a.txt", "*.TXT", true},    {"a.txt", "*.dat", false},    {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},  {"汉.txt", "?.txt", true},   {"data", "data.*", true},
        {"data.1", "data.*", true},  {"x.tar.gz", "*.gz", true},   {"x.gz.bak", "*.gz", false},
        {"Model01", "model*", true}, {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFileNamePattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(FileNamePattern, TrailBytesAreNotSeparators) {
    EXPECT_TRUE(EndsWithPathSeparator("a\\"));
    EXPECT_TRUE(EndsWithPathSeparator("a/"));
    EXPECT_FALSE(EndsWithPathSeparator("a"));
    EXPECT_FALSE(EndsWithPathSeparator(""));
    EXPECT_FALSE(EndsWithPathSeparator("\x95\x5c"));  // a character whose second byte is 0x5C
    std::string folder, pattern;
    // Bytes 0x95 0x5C form one character, so the separators here are the backslashes at byte
    // offsets 1 and 4. The split falls after the last one, and the folder part keeps it.
    SplitSearchText("d\\\x95\x5c\\*.txt", folder, pattern);
    EXPECT_EQ(folder, "d\\\x95\x5c\\");
    EXPECT_EQ(pattern, "*.txt");
}

// The result tells whether the whole path is there afterwards, not whether something was created.
// "c\d" gives 0 although c was made, while "a\b" gives 1 without making anything.
TEST(FileUtils, CreateDirTreeCreatesUpToTheLastSeparator) {
    TestFolder folder;
    // Names are appended directly to this text, so it must end with a separator.
    std::string base = folder.text();
    EXPECT_EQ(CreateDirTree((base + "a\\b\\").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(folder.path() / "a" / "b"));
    EXPECT_EQ(CreateDirTree((base + "c\\d").c_str()), 0);  // d is not made
    EXPECT_TRUE(fs::is_directory(folder.path() / "c"));
    EXPECT_FALSE(fs::exists(folder.path() / "c" / "d"));
    EXPECT_EQ(CreateDirTree((base + "a\\b").c_str()), 1);  // exists already
    EXPECT_EQ(CreateDirTree((base + "目录/子目录/").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(folder.path() / fs::path(u8"目录") / fs::path(u8"子目录")));
}

// Unlike CreateDirTree, success does not depend on a trailing separator here. An existing file
// blocks the path both as its last part and as a parent, and a bare drive counts as success.
TEST(FileUtils, MakeFolderPathMakesParentsAndRefusesFiles) {
    TestFolder folder;
    std::string base = folder.text();
    EXPECT_NE(MakeFolderPath(base + "x\\y\\z\\"), 0);
    EXPECT_TRUE(fs::is_directory(folder.path() / "x" / "y" / "z"));
    EXPECT_NE(MakeFolderPath(base + "x\\y"), 0);
    WriteBytes(folder.path() / "file", "1");
    EXPECT_EQ(MakeFolderPath(base + "file"), 0);
    EXPECT_EQ(MakeFolderPath(base + "file\\sub"), 0);
    EXPECT_NE(MakeFolderPath("c:"), 0);
}

TEST(FileUtils, ChangeFileExtWorksInCapitals) {
    EXPECT_EQ(ChangeFileExt("d:\\x\\a.dxf", "bmp"), "D:\\X\\A.BMP");
    // The dot in "x.y" belongs to a folder, so ".bmp" is added to "a" instead of replacing
    // anything. The new extension may come with or without its dot; the result has one either way.
    EXPECT_EQ(ChangeFileExt("d:\\x.y\\a", ".bmp"), "D:\\X.Y\\A.BMP");
    // Just the text after the last dot is replaced, so "a.b" stays as the stem.
    EXPECT_EQ(ChangeFileExt("a.b.c", "d"), "A.B.D");
    EXPECT_EQ(ChangeFileExt("图纸\\a.dxf", "bak"), "图纸\\A.BAK");
}

TEST(FileUtils, CompareFilesTable) {
    TestFolder folder;
    WriteBytes(folder.path() / "e1", "");
    WriteBytes(folder.path() / "e2", "");
    WriteBytes(folder.path() / "a", "abc");
    WriteBytes(folder.path() / "b", "abd");
    WriteBytes(folder.path() / "c", "abc");
    WriteBytes(folder.path() / "d", "abcd");
    std::string big(100000, 'q');
    WriteBytes(folder.path() / "big1", big);
    // Equal lengths and a difference in the final byte alone mean that a comparison stopping at
    // the size or at an early block would wrongly report a match.
    big[99999] = 'r';
    WriteBytes(folder.path() / "big2", big);
    std::string base = folder.text();
    // Two missing files count as equal, but a missing file never equals an existing one, whichever
    // side it is on.
    struct Case {
        const char* first;
        const char* second;
        int result;
    } cases[] = {
        {"missing1", "missing2", 1}, {"a", "missing", 0}, {"missing", "a", 0}, {"e1", "e2", 1},
        {"a", "c", 1},               {"a", "b", 0},       {"a", "d", 0},       {"big1", "big2", 0},
        {"big1", "big1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareFiles((base + c.first).c_str(), (base + c.second).c_str()), c.result)
            << c.first << " " << c.second;
}

TEST(FileUtils, RemoveFilesRemovesExactlyTheMatchingFiles) {
    TestFolder folder;
    for (const char* name : {"a.txt", "b.TXT", "noext", "c.dat"}) WriteBytes(folder.path() / name, "x");
    // A folder whose own name fits "*.txt" shows that folders are neither removed nor searched.
    fs::create_directory(folder.path() / "sub.txt");
    WriteBytes(folder.path() / "sub.txt" / "d.txt", "x");
    std::string base = folder.text();
    EXPECT_EQ(RemoveFiles(base, "*.bin"), 0);
    // Two files go, yet the result is 1: it is a flag, not a count.
    EXPECT_EQ(RemoveFiles(base, "*.txt"), 1);
    EXPECT_FALSE(fs::exists(folder.path() / "a.txt"));
    EXPECT_FALSE(fs::exists(folder.path() / "b.TXT"));
    EXPECT_TRUE(fs::exists(folder.path() / "noext"));
    EXPECT_TRUE(fs::exists(folder.path() / "sub.txt" / "d.txt"));
    EXPECT_EQ(RemoveFiles(base, "*.*"), 1);  // files without a dot too
    EXPECT_FALSE(fs::exists(folder.path() / "noext"));
    EXPECT_FALSE(fs::exists(folder.path() / "c.dat"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "sub.txt"));
    EXPECT_EQ(RemoveFiles(base + "missing\\", "*.*"), 0);
}

TEST(FileUtils, CopyFilesNeverOverwrites) {
    TestFolder source, target;
    WriteBytes(source.path() / "a.dxf", "new a");
    WriteBytes(source.path() / "b.dxf", "new b");
    WriteBytes(source.path() / "c.txt", "new c");
    WriteBytes(target.path() / "a.dxf", "old a");
    CopyFiles(source.text(), target.text(), "*.dxf");
    EXPECT_EQ(ReadBytes(target.path() / "a.dxf"), "old a");
    EXPECT_EQ(ReadBytes(target.path() / "b.dxf"), "new b");
    EXPECT_FALSE(fs::exists(target.path() / "c.txt"));
    // Counting the entries catches leftovers under unexpected names, which the checks by name
    // above would miss.
    std::size_t count = std::distance(fs::directory_iterator(target.path()), fs::directory_iterator());
    EXPECT_EQ(count, 2u);  // no temporary files left behind
}

// An empty file exists, whereas a folder or a null name gives 0.
TEST(FileUtils, FileExistsOnlyForReadableFiles) {
    TestFolder folder;
    WriteBytes(folder.path() / "f", "");
    EXPECT_EQ(FileExists((folder.text() + "f").c_str()), 1);
    EXPECT_EQ(FileExists((folder.text() + "g").c_str()), 0);
    EXPECT_EQ(FileExists(folder.text().c_str()), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
}

TEST(FileUtils, ExtractResourceWritesTheRegisteredBytesOnly) {
    TestFolder folder;
    // The explicit length is needed because the first byte is zero; without it the string would be
    // built empty.
    RegisterModuleResource("BIN", "Template", std::string("\0\1\2", 3));
    std::string path = folder.text() + "out.bin";
    EXPECT_EQ(ExtractResourceToFile("bin", "TEMPLATE", path), 1);
    EXPECT_EQ(ReadBytes(folder.path() / "out.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ExtractResourceToFile("BIN", "missing", folder.text() + "none.bin"), 0);
    EXPECT_FALSE(fs::exists(folder.path() / "none.bin"));
    EXPECT_EQ(ExtractResourceToFile("BIN", "Template", folder.text() + "no\\such\\x.bin"), 0);
}

TEST(FileUtils, WorkFilesOpenInTheWorkFolderAndReportFailures) {
    TestFolder folder;
    auto boxes = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(boxes);
    ShowPrompt(-8888, "TRUE");
    WriteBytes(folder.path() / "in.dat", "data");
    SetWorkFolder(folder.text());
    FILE* file = OpenWorkFile("in.dat", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(OpenWorkFile("x.dat", "rb"), nullptr);
    // ASSERT ends the test on a mismatch, so the index below cannot reach into an empty list.
    ASSERT_EQ(boxes->messageBoxes().size(), 1u);
    EXPECT_EQ(boxes->messageBoxes()[0].text, L"打不开文件: x.dat");
    EXPECT_EQ(boxes->messageBoxes()[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(OpenWorkFileQuiet("x.dat", "rb"), nullptr);
    // Still one box: the quiet variant returned null without adding a second.
    EXPECT_EQ(boxes->messageBoxes().size(), 1u);
    SetWorkFolder("");
    ShowPrompt(-8899, "");
}

TEST(FileUtils, BrowseForFolderAddsTheSeparator) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    TestFolder folder;
    auto responder = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder scoped(responder);
    // Answers are used up in the order queued, one for each BrowseForFolder call below. An answer
    // without a name yields an empty text, and "/" gets no second separator.
    responder->queueFileName(folder.path().wstring());
    responder->queueFileName(std::nullopt);
    responder->queueFileName(L"/");
    EXPECT_EQ(BrowseForFolder(nullptr, "选择文件夹"), platform::utf8ToGbk(folder.path().string()) + "\\");
    EXPECT_EQ(BrowseForFolder(nullptr, "选择文件夹"), "");
    EXPECT_EQ(BrowseForFolder(nullptr, "root"), "/");
    EXPECT_EQ(responder->shown().front().caption, L"选择文件夹");
}

// Each call returns the name it replaces. The first expectation needs the starting name still in
// place, and the second call puts it back.
TEST(FileUtils, TempFileNameIsExchanged) {
    EXPECT_EQ(SetTempFileName("mine.txt"), "rk_temp.txt");
    EXPECT_EQ(SetTempFileName("rk_temp.txt"), "mine.txt");
}

TEST(FileLister, ListsFilesDepthFirstWithBackslashes) {
    TestFolder folder;
    WriteBytes(folder.path() / "b.txt", "");
    WriteBytes(folder.path() / "a.txt", "");
    WriteBytes(folder.path() / "noext", "");
    fs::create_directories(folder.path() / "sub" / "deeper");
    WriteBytes(folder.path() / "sub" / "b.txt", "");
    WriteBytes(folder.path() / "sub" / "c.dat", "");
    WriteBytes(folder.path() / "sub" / "deeper" / "d.txt", "");
    fs::create_directory(folder.path() / "empty");
    // This link points back at its own parent; following it would list the same files again under
    // "loop".
    fs::create_directory_symlink(folder.path(), folder.path() / "loop");

    // The entry already present must survive, since results are appended.
    std::vector<std::string> all{"kept"};
    EXPECT_TRUE(ListAllFiles(folder.text().c_str(), &all));
    EXPECT_EQ(all, (std::vector<std::string>{"kept", "a.txt", "b.txt", "noext", "sub\\b.txt", "sub\\c.dat",
                                             "sub\\deeper\\d.txt"}));

    std::vector<std::string> texts;
    // The pattern filters files but not the folders walked: "sub" and "deeper" do not fit "*.txt",
    // yet their files are found.
    EXPECT_TRUE(ListFiles(folder.text().c_str(), &texts, "*.txt"));
    EXPECT_EQ(texts, (std::vector<std::string>{"a.txt", "b.txt", "sub\\b.txt", "sub\\deeper\\d.txt"}));

    std::vector<std::string> none;
    // A missing folder gives true and no entries, just like an empty one, so the result cannot
    // tell them apart.
    EXPECT_TRUE(ListAllFiles((folder.text() + "missing\\").c_str(), &none));
    EXPECT_TRUE(ListAllFiles((folder.text() + "empty\\").c_str(), &none));
    EXPECT_TRUE(none.empty());
}

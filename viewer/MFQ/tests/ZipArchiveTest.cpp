// The ZIP container of packages: packing a folder, the entry names and
// folder entries, the archive type, unpacking and the entries it refuses.
#include "viewer/MFQ/CRkZipArchive.h"

#include "MfqTestSupport.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Bit 11 of a ZIP entry's general purpose flag: when set, the entry's name is UTF-8.
constexpr unsigned kUtf8Flag = 0x800;

// A folder with files at the top and in two subfolders, one nested.
void makeSourceFolder(const fs::path& root) {
    // The file b.json is made before a.txt, so an archive in creation order would differ from one
    // in name order.
    WriteFileMakingFolders(root / "b.json", "b");
    WriteFileMakingFolders(root / "a.txt", "a");
    // 70000 bytes are more than 16 bits can count (65535), so the content has to survive sizes
    // beyond that.
    WriteFileMakingFolders(root / "Sub" / "x.bin", std::string(70000, 'x'));
    WriteFileMakingFolders(root / "Sub" / "y.bin", "y");
    // The folder Two holds no file of its own, only Deep. The archive is expected to have the
    // entry "Two/Deep/" but none for "Two/".
    WriteFileMakingFolders(root / "Two" / "Deep" / "z", "z");
}

TEST(ZipArchive, EachFolderEntryIsWrittenOnceBeforeTheFilesOfItsSubfolder) {
    TestFolder folder;
    makeSourceFolder(folder / "src");
    ASSERT_TRUE(CompressToArchive(folder / "out.zip", folder / "src", L"ZIP"));
    // Name order, byte by byte: upper-case folders before the lower-case files.
    const std::vector<std::string> expected = {"Sub/", "Sub/x.bin", "Sub/y.bin", "Two/Deep/", "Two/Deep/z",
                                               "a.txt", "b.json"};
    EXPECT_EQ(ZipEntryNames(folder / "out.zip"), expected);
    const std::vector<ZipEntryInfo> entries = ListZipEntries(folder / "out.zip");
    // By the order checked above, entry 1 is Sub/x.bin and entry 0 is the folder entry "Sub/",
    // which carries no data.
    EXPECT_EQ(entries[1].data, std::string(70000, 'x'));
    EXPECT_EQ(entries[0].size, 0u);
    // Only the source and the finished archive may remain, so a temporary file left by the packing
    // fails here.
    for (const fs::path& leftover : fs::directory_iterator(folder.path()))
        EXPECT_TRUE(leftover.filename() == "src" || leftover.filename() == "out.zip") << leftover;
}

TEST(ZipArchive, NamesAreGbkWithoutTheFlagUnlessGbkCannotHoldThem) {
    TestFolder folder;
    WriteFileMakingFolders(folder / "src" / "视点" / "默认视点.json", "{}");
    WriteFileMakingFolders(folder / "src" / "Camera" / "\xF0\x9F\x99\x82.json", "{}");  // an emoji
    ASSERT_TRUE(CompressToArchive(folder / "out.zip", folder / "src", L"ZIP"));
    const std::vector<ZipEntryInfo> entries = ListZipEntries(folder / "out.zip");
    // Two folder entries and two files. "Camera/" comes first because its first byte is ASCII,
    // below the lead bytes of the Chinese name in GBK or UTF-8.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Camera/");
    EXPECT_EQ(entries[1].name, "Camera/\xF0\x9F\x99\x82.json");
    EXPECT_EQ(entries[1].flag & kUtf8Flag, kUtf8Flag);
    // The name is compared as GBK bytes, and the clear flag tells a reader not to take them for
    // UTF-8.
    EXPECT_EQ(entries[3].name, platform::wideToGbk(L"视点/默认视点.json"));
    EXPECT_EQ(entries[3].flag & kUtf8Flag, 0u);

    // One archive now mixes both encodings, so unpacking has to decode each name by its own
    // entry's flag.
    ASSERT_TRUE(ExtractArchive(folder / "out.zip", folder / "dst", L"ZIP"));
    EXPECT_EQ(readTestFile(folder / "dst" / "视点" / "默认视点.json"), "{}");
    EXPECT_TRUE(fs::exists(folder / "dst" / "Camera" / "\xF0\x9F\x99\x82.json"));
}

TEST(ZipArchive, OnlyTheTypeZipPacksAndUnpacks) {
    TestFolder folder;
    makeSourceFolder(folder / "src");
    // The type is compared exactly: another case, a trailing blank or an empty text is refused,
    // and no archive is created.
    for (const wchar_t* type : {L"zip", L"7Z", L"", L"ZIP "}) {
        EXPECT_FALSE(CompressToArchive(folder / "out.zip", folder / "src", type));
        EXPECT_FALSE(fs::exists(folder / "out.zip"));
    }
    ASSERT_TRUE(CompressToArchive(folder / "out.zip", folder / "src", L"ZIP"));
    // The archive itself is sound, so the refusal comes from the type alone. It has to come before
    // the destination folder is made.
    EXPECT_FALSE(ExtractArchive(folder / "out.zip", folder / "dst", L"zip"));
    EXPECT_FALSE(fs::exists(folder / "dst"));
}

TEST(ZipArchive, ExtractionRecreatesTheFolderTree) {
    TestFolder folder;
    makeSourceFolder(folder / "src");
    ASSERT_TRUE(CompressToArchive(folder / "out.zip", folder / "src", L"ZIP"));
    ASSERT_TRUE(ExtractArchive(folder / "out.zip", folder / "dst", L"ZIP"));
    for (const char* file : {"a.txt", "b.json", "Sub/x.bin", "Sub/y.bin", "Two/Deep/z"})
        EXPECT_EQ(readTestFile(folder / "dst" / file), readTestFile(folder / "src" / file)) << file;
    // Entries written by other kits: backslashes and a folder entry alone.
    WriteRawZip(folder / "other.zip", {{"Empty/", ""}, {"Win\\path.txt", "w"}});
    // On POSIX systems a backslash is an ordinary file name character. Without a conversion to
    // "/", the second entry would become one file called "Win\path.txt" instead of path.txt in the
    // folder Win.
    ASSERT_TRUE(ExtractArchive(folder / "other.zip", folder / "dst2", L"ZIP"));
    EXPECT_TRUE(fs::is_directory(folder / "dst2" / "Empty"));
    EXPECT_EQ(readTestFile(folder / "dst2" / "Win" / "path.txt"), "w");
}

TEST(ZipArchive, AFileAndAFolderArePackedAsTheyAre) {
    TestFolder folder;
    WriteFileMakingFolders(folder / "deep" / "single.txt", "1");
    const std::unique_ptr<CRkZipArchive> zip = CRkZipArchive::Create(folder / "one.zip");
    ASSERT_TRUE(zip);
    // A single file is stored under its bare name, so "deep/" does not appear in the list below.
    EXPECT_TRUE(zip->AddPath(folder / "deep" / "single.txt"));
    // A path that does not exist fails on its own: the entry added before it stays and the archive
    // can still be closed.
    EXPECT_FALSE(zip->AddPath(folder / "missing"));
    EXPECT_TRUE(zip->Close());
    // An archive closes once; a second Close reports failure and leaves the written file readable.
    EXPECT_FALSE(zip->Close());
    EXPECT_EQ(ZipEntryNames(folder / "one.zip"), std::vector<std::string>{"single.txt"});
}

TEST(ZipArchive, AFailedPackKeepsTheOldArchive) {
    TestFolder folder;
    writeTestFile(folder / "out.zip", "old");
    EXPECT_FALSE(CompressToArchive(folder / "out.zip", folder / "missing", L"ZIP"));
    EXPECT_EQ(readTestFile(folder / "out.zip"), "old");
    // The destination's folder does not exist. It must not be made, so out.zip stays the only item
    // in the test folder.
    EXPECT_FALSE(CompressToArchive(folder / "no-folder" / "out.zip", folder / "out.zip", L"ZIP"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    // An archive the user made read-only is kept, whoever runs the program.
    makeSourceFolder(folder / "src");
    // On POSIX, renaming a file over another needs write access to the folder, not to the file
    // replaced. The archive's own mode therefore has to be respected separately.
    fs::permissions(folder / "out.zip", fs::perms(0444));
    EXPECT_FALSE(CompressToArchive(folder / "out.zip", folder / "src", L"ZIP"));
    EXPECT_EQ(readTestFile(folder / "out.zip"), "old");
    // The two items are out.zip and src; a third would be a leftover of the failed packing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
    fs::permissions(folder / "out.zip", fs::perms(0644));
}

TEST(ZipArchive, UnsafeOrOversizedEntriesEndTheExtraction) {
    struct Case {
        const char* what;
        std::vector<RawZipEntry> entries;
        ZipExtractLimits limits;
    };
    // The high byte of the ZIP field "version made by" names the host system, and 3 means Unix.
    // The upper 16 bits of the external attributes then hold the file mode, where 0120777 marks a
    // symbolic link.
    constexpr unsigned long kUnixHost = 3ul << 8;
    // Empty limits keep the defaults. The last two cases each pass one limit only: 5000 bytes
    // against 4096 with a single entry, and three entries against 2 with three bytes in all.
    const Case kCases[] = {
        {"climbing out", {{"ok.txt", "1"}, {"../escaped.txt", "x"}}, {}},
        {"climbing out through a folder", {{"a/../../escaped.txt", "x"}}, {}},
        {"climbing out with backslashes", {{"a\\..\\..\\escaped.txt", "x"}}, {}},
        {"absolute", {{"/tmp/escaped.txt", "x"}}, {}},
        {"drive letter", {{"C:/escaped.txt", "x"}}, {}},
        {"symbolic link", {{"link", "/etc/passwd", 0, kUnixHost, 0120777ul << 16}}, {}},
        {"more bytes than allowed", {{"big.bin", std::string(5000, 'b')}}, {4096, 100}},
        {"more entries than allowed", {{"1", "1"}, {"2", "2"}, {"3", "3"}}, {1 << 20, 2}},
    };
    for (const Case& c : kCases) {
        TestFolder folder;
        WriteRawZip(folder / "bad.zip", c.entries);
        // Made anew for each case and after the archive is written, so the lines it holds come
        // from this extraction.
        MfqLogRecorder log;
        // The destination lies two levels down. A name that climbs one level, such as
        // "a/../../escaped.txt", would land in dst, and one that climbs two in the test folder;
        // both places are checked below.
        EXPECT_FALSE(ExtractArchive(folder / "bad.zip", folder / "dst" / "inner", L"ZIP", c.limits)) << c.what;
        EXPECT_FALSE(log.lines.empty()) << c.what;
        EXPECT_FALSE(fs::exists(folder / "escaped.txt")) << c.what;
        EXPECT_FALSE(fs::exists(folder / "dst" / "escaped.txt")) << c.what;
        EXPECT_FALSE(fs::exists(folder / "dst" / "inner" / "link")) << c.what;
    }
}

// Damaged archives are refused as such; a destination that cannot be
// written refuses a sound one, and says that writing failed.
TEST(ZipArchive, DamagedArchivesAreRefused) {
    TestFolder folder;
    WriteFileMakingFolders(folder / "src" / "data.bin", std::string(20000, 'd'));
    ASSERT_TRUE(CompressToArchive(folder / "good.zip", folder / "src", L"ZIP"));
    std::string bytes = readTestFile(folder / "good.zip");
    // A ZIP's directory and end record stand at its end, so the first half alone has lost them.
    writeTestFile(folder / "cut.zip", bytes.substr(0, bytes.size() / 2));
    // Starts as true, so the false expected below shows that the call itself set it: damage is not
    // a write failure.
    bool writeFailed = true;
    EXPECT_FALSE(ExtractArchive(folder / "cut.zip", folder / "d1", L"ZIP", {}, &writeFailed));
    EXPECT_FALSE(writeFailed);
    // A flipped byte inside the compressed data: a checksum or inflate error.
    bytes[60] = static_cast<char>(bytes[60] ^ 0x55);
    writeTestFile(folder / "flipped.zip", bytes);
    // Set again because the call before left it false.
    writeFailed = true;
    EXPECT_FALSE(ExtractArchive(folder / "flipped.zip", folder / "d2", L"ZIP", {}, &writeFailed));
    EXPECT_FALSE(writeFailed);
    // These 14 bytes are fewer than the 22 a ZIP end record needs. The last argument is left out
    // here, as a caller may do.
    writeTestFile(folder / "text.zip", "not an archive");
    EXPECT_FALSE(ExtractArchive(folder / "text.zip", folder / "d3", L"ZIP"));
    EXPECT_FALSE(ExtractArchive(folder / "missing.zip", folder / "d4", L"ZIP"));

    // The entry's file is taken by a folder: it cannot be written.
    fs::create_directories(folder / "d5" / "data.bin");
    // The flag is false from the checks above, so true can only come from this call. The archive
    // is the sound one, which leaves the destination as the cause.
    EXPECT_FALSE(ExtractArchive(folder / "good.zip", folder / "d5", L"ZIP", {}, &writeFailed));
    EXPECT_TRUE(writeFailed);
}

}  // namespace

// Identifiers, folders, path pieces, text conversion and folder trees.
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/StretchImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

// Checks the file and text helpers: GUID texts, path pieces, decoding and splitting of text,
// folders and their trees, and image scaling. Pure text functions run through tables of input and
// expected output, and a fuzz test adds damaged bytes for the decoder. Tests that touch the disk
// work inside a TestFolder, hand its paths over as wide text through TextOfPath, and then look at
// the file system itself to confirm what a helper reported.
void writeTestFile(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    // Binary mode keeps CR and LF as given, which the line-end cases rely on. The temporary stream
    // closes at the end of the statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv runs, since the pointer from getenv may no longer
        // be valid after the variable changes.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_had) ::setenv(m_name, m_old.c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::string m_old;
    // Tells a variable that was set to an empty text from one that was not set at all. The
    // destructor removes the variable in the second case.
    bool m_had = false;
};

TEST(FileUtilities, NewGuidTextIsUpperCaseHexWithoutBraces) {
    std::set<std::wstring> seen;
    // A repeated GUID would leave the set with fewer than 50 entries.
    for (int i = 0; i < 50; ++i) {
        std::wstring guid = NewGuidText();
        EXPECT_TRUE(IsGuidText(guid)) << platform::wideToUtf8(guid);
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(FileUtilities, IsGuidTextTable) {
    struct Case {
        std::wstring text;
        bool upperOnly, anyCase;
    };
    // The row with the path is also 36 characters long, so checking the length alone would accept
    // it. The other refused rows have braces, a missing digit, a plus sign in place of a hyphen, a
    // letter that is not a hex digit, or no text at all.
    const Case kCases[] = {
        {L"0123ABCD-4567-89EF-0123-456789ABCDEF", true, true},
        {L"0123abcd-4567-89ef-0123-456789abcdef", false, true},
        {L"{0123ABCD-4567-89EF-0123-456789ABCDEF}", false, false},
        {L"0123ABCD-4567-89EF-0123-456789ABCDE", false, false},
        {L"0123ABCD+4567-89EF-0123-456789ABCDEF", false, false},
        {L"0123ABCG-4567-89EF-0123-456789ABCDEF", false, false},
        {L"../../../../etc/passwd-0123456789ABC", false, false},
        {L"", false, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsGuidText(c.text), c.upperOnly) << platform::wideToUtf8(c.text);
        // The second argument admits lower-case digits; without it only upper case counts.
        EXPECT_EQ(IsGuidText(c.text, true), c.anyCase) << platform::wideToUtf8(c.text);
    }
}

TEST(FileUtilities, PathPartsTable) {
    struct Case {
        std::wstring path, name, folder, extension, title;
    };
    // Both kinds of slash separate folders, and the folder keeps its last separator. An extension
    // has at most eight characters: abcdefgh is one, the nine of abcdefghi are not. A dot in a
    // folder name does not count either. Without an extension the title is the whole path, folder
    // included.
    const Case kCases[] = {
        {L"model.hvp", L"model.hvp", L"", L"hvp", L"model"},
        {L"C:\\data\\model.hvp", L"model.hvp", L"C:\\data\\", L"hvp", L"model"},
        {L"/data/sub/model.hvp", L"model.hvp", L"/data/sub/", L"hvp", L"model"},
        {L"/data\\mixed/a.b.jpg", L"a.b.jpg", L"/data\\mixed/", L"jpg", L"a.b"},
        {L"/data/model.abcdefghi", L"model.abcdefghi", L"/data/", L"", L"/data/model.abcdefghi"},
        {L"/data/model.abcdefgh", L"model.abcdefgh", L"/data/", L"abcdefgh", L"model"},
        {L"/data.dir/readme", L"readme", L"/data.dir/", L"", L"/data.dir/readme"},
        {L"/data/", L"", L"/data/", L"", L"/data/"},
        {L"图纸\\模型.3ds", L"模型.3ds", L"图纸\\", L"3ds", L"模型"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(platform::wideToUtf8(c.path));
        EXPECT_EQ(GetFileNamePart(c.path), c.name);
        EXPECT_EQ(GetFolderPart(c.path), c.folder);
        EXPECT_EQ(GetFileExtensionPart(c.path), c.extension);
        EXPECT_EQ(GetFileTitlePart(c.path), c.title);
    }
}

TEST(FileUtilities, ReadGbkTextLinesTable) {
    TestFolder folder;
    // CR LF, LF and a lone CR each end one line, and a line end at the very end of the text opens
    // no further line. A byte order mark selects UTF-8 or UTF-16 and does not appear in the text.
    // The big-endian row gives its length of 6, because its zero byte would otherwise end the
    // literal early.
    const struct {
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        {platform::wideToGbk(L"第一行\r\nsecond\n\r\nlast"), {L"第一行", L"second", L"", L"last"}},
        {"ends with a line end\n", {L"ends with a line end"}},
        {"", {}},
        {"old\rmac\r\rends\r", {L"old", L"mac", L"", L"ends"}},
        {"mixed\r\nends\rhere\n", {L"mixed", L"ends", L"here"}},
        {"\xEF\xBB\xBF" + platform::wideToUtf8(L"第一行\r\n二"), {L"第一行", L"二"}},
        {"\xFF\xFE" + platform::wideToUtf16leBytes(L"第一行\n二"), {L"第一行", L"二"}},
        {"\xFE\xFF" + std::string("\x7b\x2c\x00\x0a\x4e\x8c", 6), {L"第", L"二"}},
        {"\xEF\xBB\xBF", {}},
        // Without a mark the bytes are GBK, even where they would be UTF-8.
        {platform::wideToUtf8(L"二"), {platform::gbkToWide(platform::wideToUtf8(L"二"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeTestFile(folder / "lines.txt", c.bytes);
        std::vector<std::wstring> lines;
        EXPECT_TRUE(ReadGbkTextLines(folder / "lines.txt", lines, 1024));
        EXPECT_EQ(lines, c.lines);
    }
    std::vector<std::wstring> lines{L"kept"};
    // 2048 bytes are over the limit of 1024 passed below, so the file is refused as a whole and
    // not cut.
    writeTestFile(folder / "big.txt", std::string(2048, 'x'));
    EXPECT_FALSE(ReadGbkTextLines(folder / "big.txt", lines, 1024));
    EXPECT_FALSE(ReadGbkTextLines(folder / "missing.txt", lines, 1024));
    EXPECT_FALSE(ReadGbkTextLines(folder.path(), lines, 1024));
    // The oversized file, the missing file and the folder all leave the caller's lines as they
    // were.
    EXPECT_EQ(lines, std::vector<std::wstring>{L"kept"});
}

// Damaged text exports (each form with its byte order mark or none, bytes
// flipped, put in, taken out or cut, a mark half there, an odd UTF-16 tail,
// lone surrogates, GBK lead bytes without their trail) are decoded without a
// fault into no more characters than there are bytes, the same bytes always
// give the same text, and the lines hold no line end and join back into the
// text with its CR LF and lone CR ends made LF.
TEST(FileUtilitiesFuzz, DamagedTextExportsDecodeIntoBoundedLines) {
    // There is one seed for each form the decoder tells apart. The character U+20BB7 lies outside
    // the 16-bit range, so in the UTF-16 seeds it is a surrogate pair (D8 42 DF B7 in the last
    // one) that the damage can tear apart.
    const std::string seeds[] = {
        platform::wideToGbk(L"编号,名称\r\n1,钻孔\n2,土层\r3,end"),
        "\xEF\xBB\xBF" + platform::wideToUtf8(L"编号\t名称\r\n\U00020BB7,\u00e9\n"),
        "\xFF\xFE" + platform::wideToUtf16leBytes(L"第一行\r\n\U00020BB7二\r"),
        "\xFE\xFF" + std::string("\x7b\x2c\x00\x0d\x00\x0a\xd8\x42\xdf\xb7\x4e\x8c", 12),
    };
    // All choices come from this one generator, so the bytes of a round depend on the seed and on
    // every round before it. A failing round cannot be repeated alone.
    std::mt19937 random(fuzzSeed(140));
    const int rounds = fuzzRounds(3000);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = seeds[random() % std::size(seeds)];
        const int damages = 1 + int(random() % 4);
        // The loop stops once the bytes are used up, because the default case takes a remainder by
        // their size.
        for (int d = 0; d < damages && !bytes.empty(); ++d) {
            switch (random() % 5) {
            case 0: bytes.insert(random() % (bytes.size() + 1), random() % 2 ? "\r" : "\n"); break;
            // Puts in a byte from D8 to DF, the high byte of a UTF-16 surrogate and also a GBK
            // lead byte.
            case 1: bytes.insert(random() % (bytes.size() + 1), std::string(1, char(0xD8 + random() % 8))); break;
            default: damageBytesAt(bytes, random() % bytes.size(), random() % 7, random); break;
            }
        }
        const std::wstring text = DecodeGbkTextFile(bytes);
        ASSERT_LE(text.size(), bytes.size());
        EXPECT_EQ(DecodeGbkTextFile(bytes), text);
        const std::vector<std::wstring> lines = SplitTextLines(text);
        std::wstring joined, expected;
        for (const std::wstring& line : lines) {
            ASSERT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos);
            joined += line + L"\n";
        }
        for (size_t i = 0; i < text.size(); ++i) {
            // Skips the CR of a CR LF, so the pair becomes the one LF that follows; a lone CR is
            // turned into LF below.
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
            expected += text[i] == L'\r' ? L'\n' : text[i];
        }
        // The joined text has an LF after every line, so a text without a final line end needs one
        // added: "a\r\nb" becomes "a\nb\n". An empty text has no lines and stays empty.
        if (!expected.empty() && expected.back() != L'\n') expected += L'\n';
        EXPECT_EQ(joined, expected);
    }
}

TEST(FileUtilities, RemoveSubstringRemovesEveryOccurrence) {
    // The four hyphens are two occurrences side by side, and both go.
    EXPECT_EQ(RemoveSubstring(L"a--b----c", L"--"), L"abc");
    EXPECT_EQ(RemoveSubstring(L"abc", L"x"), L"abc");
    // An empty pattern matches at every position, so it has to leave the text alone.
    EXPECT_EQ(RemoveSubstring(L"abc", L""), L"abc");
    EXPECT_EQ(RemoveSubstring(L"长度(mm)", L"(mm)"), L"长度");
}

TEST(FileUtilities, SplitCommaListTrimsAndSkipsEmptyPieces) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> pieces;
    };
    // Pieces are dropped when empty before trimming and not after: the blank between the commas in
    // "a, ,b" stays as an empty piece, while ",," gives none.
    const Case kCases[] = {
        {L" a, ,b,,c ", {L"a", L"", L"b", L"c"}},
        {L"", {}},
        {L",,", {}},
        {L"\t墙体 ,\n板\r", {L"墙体", L"板"}},
        {L"one", {L"one"}},
    };
    for (const Case& c : kCases) {
        // The stale entry shows that the list is replaced and not appended to.
        std::vector<std::wstring> pieces{L"stale"};
        SplitCommaList(c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << platform::wideToUtf8(c.text);
    }
}

TEST(FileUtilities, TruncateTextBytesCutsAtWholeCharactersWithinFiftyBytes) {
    struct Case {
        std::wstring text, expected;
    };
    const std::wstring chinese30(30, L'中');
    const std::wstring ascii49(49, L'a');
    // The limit of 50 counts GBK bytes, not characters. One letter and 24 Chinese characters make
    // 49 bytes; a further character would end at 51, so it is dropped whole.
    const Case kCases[] = {
        {chinese30, std::wstring(25, L'中')},                       // 60 bytes -> 50
        {ascii49 + L'中', ascii49},                                 // 51 bytes, the last character would be split
        {std::wstring(24, L'x'), std::wstring(24, L'x')},           // short texts stay
        {std::wstring(15, L'中'), std::wstring(15, L'中')},         // 30 bytes ending in a double-byte character
        {L'a' + std::wstring(25, L'中'), L'a' + std::wstring(24, L'中')},  // 51 bytes -> 49
        {std::wstring(50, L'b') + L"cd", std::wstring(50, L'b')},
        {std::wstring(50, L'\u00e9') + L"x", std::wstring(25, L'\u00e9')},  // é is 2 bytes in GBK
        {std::wstring(49, L'\U0001F600') + L"中", std::wstring(49, L'\U0001F600')},  // kept, counted as "?"
    };
    for (const Case& c : kCases) {
        std::wstring text = c.text;
        TruncateTextBytes(text);
        EXPECT_EQ(text, c.expected) << platform::wideToUtf8(c.text);
    }
}

TEST(FileUtilities, AnsiConversionsUseGbk) {
    const std::string gbk = "\xD6\xD0\xCE\xC4\xC4\xA3\xD0\xCD";  // 中文模型
    EXPECT_EQ(AnsiToWideString(gbk), L"中文模型");
    EXPECT_EQ(WideToAnsiString(L"中文模型"), gbk);
    // The length of 5 keeps the zero character inside the wide string, and the conversion stops
    // there.
    EXPECT_EQ(WideToAnsiString(std::wstring(L"ab\0cd", 5)), "ab");
    // The emoji has no GBK form and becomes a single question mark.
    EXPECT_EQ(WideToAnsiString(L"a\U0001F600"), "a?");
}

TEST(FileUtilities, CreateFolderPath) {
    TestFolder root;
    // Three missing levels.
    const fs::path deep = root / "a" / "b" / "c";
    EXPECT_TRUE(CreateFolderPath(TextOfPath(deep)));
    EXPECT_TRUE(fs::is_directory(deep));
    // Trailing separator, either kind.
    EXPECT_TRUE(CreateFolderPath(TextOfPath(root / "d") + L"\\"));
    EXPECT_TRUE(fs::is_directory(root / "d"));
    // An existing file counts as existing and stays a file.
    writeTestFile(root / "file");
    EXPECT_TRUE(CreateFolderPath(TextOfPath(root / "file")));
    EXPECT_TRUE(fs::is_regular_file(root / "file"));
    // Below a file nothing can be made.
    EXPECT_FALSE(CreateFolderPath(TextOfPath(root / "file" / "sub")));
    EXPECT_FALSE(CreateFolderPath(L""));
    EXPECT_TRUE(CreateFolderPath(L"/"));

    // Takes the path as GBK bytes and makes only the folder in front of the file name.
    EXPECT_TRUE(CreateFolderOfFile(platform::utf8ToGbk((root / "模型" / "x.hvp").string())));
    EXPECT_TRUE(fs::is_directory(root / "模型"));
    // A bare file name has no folder part, so there is nothing to make and the answer is false.
    EXPECT_FALSE(CreateFolderOfFile("x.hvp"));
}

TEST(FileUtilities, EnvironmentFoldersAreMadeBelowTheUsersFolders) {
    TestFolder root;
    // Both guards are declared after root and are therefore destroyed before it, so the variables
    // are put back while the folder still exists.
    ScopedEnvironment data("XDG_DATA_HOME", (root / "data").string());
    ScopedEnvironment temp("TMPDIR", (root / "tmp").string());
    const std::wstring sub = L"Tarnel\\RkStratahub\\Strataview\\Data";
    EXPECT_EQ(GetAppDataSubFolder(sub), TextOfPath(root / "data/Tarnel/RkStratahub/Strataview/Data"));
    EXPECT_TRUE(fs::is_directory(root / "data/Tarnel/RkStratahub/Strataview/Data"));
    // Leading and trailing separators of the sub-path are dropped, and the answer ends without
    // one.
    EXPECT_EQ(GetCommonFilesSubFolder(L"Tarnel\\Materials\\"), TextOfPath(root / "data/Tarnel/Materials"));
    EXPECT_EQ(GetTempSubFolder(L"\\Roam"), TextOfPath(root / "tmp/Roam"));
    // A sub-path never climbs out of the folder it is given below.
    EXPECT_EQ(GetTempSubFolder(L"/etc"), TextOfPath(root / "tmp/etc"));

    // A file stands where a folder is needed, so nothing can be made below it and the answer is
    // empty.
    writeTestFile(root / "data" / "blocked");
    EXPECT_EQ(GetAppDataSubFolder(L"blocked\\inner"), L"");
}

TEST(FileUtilities, ModuleFolderEndsWithASeparator) {
    std::wstring folder = GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'/');
    // The variable has to be set by whoever runs the test; without it the test fails here.
    const char* bin = std::getenv("STRATA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // Appending an empty path adds the final separator that GetModuleFolder also gives.
    EXPECT_EQ(fs::path(platform::wideToUtf8(folder)), fs::weakly_canonical(bin) / "");
    // Given the address of a function, the helper finds the module that contains it, here in the
    // same folder.
    EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&NewGuidText)), folder);
}

TEST(FileUtilities, DeleteFolderTreeRemovesLinksButNeverTheirTargets) {
    TestFolder root;
    const fs::path outside = root / "outside";
    writeTestFile(outside / "keep.txt");
    const fs::path tree = root / "tree";
    writeTestFile(tree / "a.txt");
    writeTestFile(tree / "sub" / "deeper" / "b.txt");
    fs::create_directories(tree / "empty");
    // Both links point out of the tree, so following either one while deleting would remove
    // keep.txt.
    fs::create_directory_symlink(outside, tree / "sub" / "link-to-folder");
    fs::create_symlink(outside / "keep.txt", tree / "link-to-file");

    EXPECT_TRUE(DeleteFolderTree(TextOfPath(tree)));
    // symlink_status looks at the entry itself. A link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    // A link given as the folder goes itself.
    fs::create_directory_symlink(outside, root / "folder-link");
    EXPECT_TRUE(DeleteFolderTree(TextOfPath(root / "folder-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "folder-link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    EXPECT_FALSE(DeleteFolderTree(TextOfPath(root / "missing")));
    EXPECT_FALSE(DeleteFolderTree(TextOfPath(outside / "keep.txt")));
    EXPECT_TRUE(DeleteFolderTreeA(platform::utf8ToGbk(outside.string())));
    EXPECT_FALSE(fs::exists(outside));
}

TEST(FileUtilities, DeleteFolderTreeGoesOnPastWhatItCannotDelete) {
    // The superuser may delete from a folder without write permission, so the locked folder would
    // not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TestFolder root;
    const fs::path tree = root / "tree";
    writeTestFile(tree / "locked" / "inside.txt");
    writeTestFile(tree / "free.txt");
    // Without write permission the folder can be listed, but nothing can be removed from it.
    fs::permissions(tree / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // The answer is false because something remained, yet free.txt is gone: one failure does not
    // stop the rest.
    EXPECT_FALSE(DeleteFolderTree(TextOfPath(tree)));
    EXPECT_FALSE(fs::exists(tree / "free.txt"));
    EXPECT_TRUE(fs::exists(tree / "locked" / "inside.txt"));
    // The permission is given back so that the test folder can be cleared away afterwards.
    fs::permissions(tree / "locked", fs::perms::owner_all);
}

TEST(FileUtilities, ListFilesRecursiveAppendsFilesDepthFirst) {
    TestFolder root;
    writeTestFile(root / "b.txt");
    writeTestFile(root / "a" / "x.txt");
    writeTestFile(root / "a" / "y" / "z.txt");
    writeTestFile(root / "c" / "w.txt");
    // The link leads back to folder a. If links were followed, the files of a would be listed a
    // second time below c/loop.
    fs::create_directory_symlink(root / "a", root / "c" / "loop");
    std::vector<std::wstring> files{L"earlier"};
    // The answer is the length of the whole list: one earlier entry and four files give 5.
    EXPECT_EQ(ListFilesRecursive(files, TextOfPath(root.path())), 5);
    // Entries come in order of name on each level, and a folder is listed where its name falls, so
    // the files of a stand before b.txt.
    const std::vector<std::wstring> expected{L"earlier", TextOfPath(root / "a/x.txt"), TextOfPath(root / "a/y/z.txt"),
                                             TextOfPath(root / "b.txt"), TextOfPath(root / "c/w.txt")};
    EXPECT_EQ(files, expected);
    EXPECT_EQ(ListFilesRecursive(files, TextOfPath(root / "missing")), 5);
}

TEST(FileUtilities, DeleteFileNoConfirmDeletesOneFile) {
    TestFolder root;
    writeTestFile(root / "a.txt");
    fs::create_directories(root / "folder");
    EXPECT_TRUE(DeleteFileNoConfirm(TextOfPath(root / "a.txt")));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_FALSE(DeleteFileNoConfirm(TextOfPath(root / "a.txt")));
    // A folder is refused even when it is empty.
    EXPECT_FALSE(DeleteFileNoConfirm(TextOfPath(root / "folder")));
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    // No length limit.
    fs::path longName = root / std::string(200, 'n') / std::string(200, 'm');
    writeTestFile(longName);
    EXPECT_TRUE(DeleteFileNoConfirm(TextOfPath(longName)));
}

TEST(FileUtilities, StretchImageScalesIntoTheGivenSize) {
    QImage source(4, 2, QImage::Format_RGB32);
    source.fill(QColor(10, 200, 30));
    QImage destination;
    // The height comes before the width: 6 and 8 give an image 8 wide and 6 high.
    ASSERT_TRUE(StretchImage(source, destination, 6, 8));
    EXPECT_EQ(destination.width(), 8);
    EXPECT_EQ(destination.height(), 6);
    EXPECT_EQ(destination.format(), QImage::Format_RGB32);
    // (7, 5) is the last pixel at the bottom right, so the whole area was filled. The source has
    // one colour, so scaling cannot change it.
    EXPECT_EQ(destination.pixelColor(7, 5), QColor(10, 200, 30));

    // An empty source or a size of zero is refused, and the destination keeps its single pixel.
    QImage untouched(1, 1, QImage::Format_RGB32);
    EXPECT_FALSE(StretchImage(QImage(), untouched, 6, 8));
    EXPECT_FALSE(StretchImage(source, untouched, 0, 8));
    EXPECT_EQ(untouched.size(), QSize(1, 1));
}

}  // namespace

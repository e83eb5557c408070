/*
 * Tests the import of a folder of text exports, in which NodeInfo lines name the element,
 * Attribute lines open a group and P: lines add a property. Each test writes files into its own
 * temporary folder, imports the whole folder and compares keys, summaries or the exact XML. The
 * cases cover encodings and line ends, the choice and order of files, lines that do not fit the
 * pattern, and properties or lines that are skipped with a log entry.
 */
#include "viewer/Plugin/PropertyImport/CRkBimPropertyTxt.h"

#include "PropertyImportTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// An export as the other program writes it: CR LF line ends, indented lines.
const std::wstring kWallExport =
    L"NodeInfo  Name=Wall  Id=1234  Type=5\r\n"
    L"  P: Name 名称 墙体\r\n"
    L"Attribute  Name=Elem  DisplayName=元素 属性  Internal=LcOaNode\r\n"
    L"  P: revit_Color 颜色 255,0,0\r\n"
    L"  P: revit_Glow 自发光 0\r\n"
    L"  P: Mark 桩号 K1+200\r\n"
    L"  P: LcOaMaterialDiffuse0 漫反射 0.5\r\n"
    L"  P: Width 宽度(mm)/外 300\r\n"
    L"\tP: Tabbed 缩进 1\r\n"
    L"  P: Short 显示\r\n"
    L"  P: Both revit_Glow revit_Color\r\n"
    L"Attribute  Name=OnlyTwo  DisplayName=x\r\n"
    L"  P: Height 高度 3.5 m\r\n"
    L"  P: Note 备注 see revit_Color\r\n";

std::vector<std::wstring> keysOf(const std::vector<PropertyXmlEntry>& entries) {
    std::vector<std::wstring> keys;
    for (const PropertyXmlEntry& entry : entries) keys.push_back(entry.elementKey);
    return keys;
}

class TxtPropertyImport : public ::testing::Test {
protected:
    // Each call reads the folder as it is at that moment with a new importer, so a test can
    // rewrite its file and import again.
    std::vector<PropertyXmlEntry> Import() {
        CRkBimPropertyTxt importer(WidePath(m_folder.path()));
        importer.Import();
        return importer.m_entries;
    }

    TestFolder m_folder;
};

}  // namespace

// Nothing of the LcOaMaterialDiffuse0 line, the line indented by a tab or the line without a value
// reaches the result. The Attribute line with only two pairs opens no group, so 高度 lands in the
// group opened before it.
TEST_F(TxtPropertyImport, ReadsElementGroupAndPropertyLines) {
    WriteGbkFile(m_folder / "wall.txt", kWallExport);
    std::vector<PropertyXmlEntry> entries = Import();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].elementKey, L"1234");
    // Color, Glow and BH on the root come from the lines with revit_Color, revit_Glow and Mark,
    // not from Param elements. Color ends as the value of the last line, whose text merely
    // mentions revit_Color; it replaces 255,0,0. Properties before the first Attribute line go to
    // the group Project. The group 元素 属性 keeps one trailing space, because two spaces separate the
    // pairs, and 宽度(mm)/外 loses its brackets and slash.
    EXPECT_EQ(entries[0].xmlText,
              L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
              L"<NodeInfo Number=\"1234\" Color=\"see revit_Color\" Glow=\"0\" BH=\"K1+200\">"
              L"<Attribute CUN=\"Project\"><Param 名称=\"墙体\"/></Attribute>"
              L"<Attribute CUN=\"元素 属性 \"><Param 宽度mm外=\"300\"/><Param 高度=\"3.5 m\"/></Attribute>"
              L"</NodeInfo>");
}

// The same export as GBK with each kind of line end, and as UTF-8 and UTF-16
// files that carry their byte order mark (as editors save them), gives the
// same entry.
TEST_F(TxtPropertyImport, ExportsInOtherEncodingsAndLineEndsGiveTheSameEntry) {
    WriteGbkFile(m_folder / "wall.txt", kWallExport);
    const std::vector<PropertyXmlEntry> expected = Import();
    // Without this, an import that finds nothing would match the cases below just as well.
    ASSERT_EQ(expected.size(), 1u);
    std::filesystem::remove(m_folder / "wall.txt");
    // Drops each CR and writes `end` for each LF, so the text has one kind of line end throughout.
    auto withEnds = [](const std::wstring& end) {
        std::wstring text;
        for (wchar_t c : kWallExport) {
            if (c == L'\r') continue;
            if (c == L'\n')
                text += end;
            else
                text.push_back(c);
        }
        return text;
    };
    auto utf16 = [](const std::wstring& text, bool bigEndian) {
        std::string bytes = platform::wideToUtf16leBytes(text);
        // The codec gives the low byte first; swapping each pair gives big-endian order. The mark
        // is added after the swap, already in its final byte order.
        if (bigEndian)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
        return (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + bytes;
    };
    // The third case cuts the last two characters, the closing CR LF, so the last property must be
    // read without a line end after it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"GBK, LF", platform::wideToGbk(withEnds(L"\n"))},
        {"GBK, CR", platform::wideToGbk(withEnds(L"\r"))},
        {"GBK, CR LF, no end on the last line", platform::wideToGbk(kWallExport.substr(0, kWallExport.size() - 2))},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + platform::wideToUtf8(kWallExport)},
        {"UTF-16LE with its mark", utf16(kWallExport, false)},
        {"UTF-16BE with its mark, LF", utf16(withEnds(L"\n"), true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeTestFile(m_folder / "wall.txt", c.bytes);
        EXPECT_EQ(Import(), expected);
    }
}

// Two files with the same id stay two entries, sorted by file name. The extension matches in
// either case (a.TXT), while d.txt.bak, the directory e.txt and c.txt, which has no element line,
// give nothing.
TEST_F(TxtPropertyImport, FilesOfOneElementGiveEntriesInNameOrder) {
    // Written in reverse order so that the listing's own order does not help.
    WriteGbkFile(m_folder / "b.txt", L"NodeInfo Id=77 b=2\nP: A 甲 2\n");
    WriteGbkFile(m_folder / "a.TXT", L"NodeInfo Id=77 b=2\nP: A 甲 1\n");
    WriteGbkFile(m_folder / "c.txt", L"Attribute a=1 b=组 c=3\nP: A 甲 no element line\n");
    WriteGbkFile(m_folder / "d.txt.bak", L"NodeInfo Id=99 b=2\n");
    std::filesystem::create_directory(m_folder / "e.txt");
    std::vector<EntrySummary> entries = Summarise(Import());
    EXPECT_EQ(entries, (std::vector<EntrySummary>{
                           {L"77", {{L"Number", L"77"}}, {{L"Project", {{L"甲", L"1"}}}}},
                           {L"77", {{L"Number", L"77"}}, {{L"Project", {{L"甲", L"2"}}}}},
                       }));
}

// One file gives one entry. The second NodeInfo line changes key and Number from 5 to 6 but keeps
// 甲, and it opens a second group Project instead of going on with the first.
TEST_F(TxtPropertyImport, SecondElementLineRenamesTheElementAndAddsAGroup) {
    WriteGbkFile(m_folder / "x.txt",
                 L"NodeInfo Id=5 b=2\nP: A 甲 1\nNodeInfo Id=6 b=2\nP: B 乙 2\n");
    EXPECT_EQ(Summarise(Import()), (std::vector<EntrySummary>{{L"6", {{L"Number", L"6"}},
                                                              {{L"Project", {{L"甲", L"1"}}},
                                                               {L"Project", {{L"乙", L"2"}}}}}}));
}

// The id is the value of the last token but one, whatever that token is called: in a=b=12 T=3x the
// text after the last equals sign is 12. It must consist of digits, and the final token needs a
// value but not a number.
TEST_F(TxtPropertyImport, LinesThatMatchNoPatternAreIgnored) {
    struct Case {
        std::wstring line;
        std::wstring key;  // the element key after the line, "" for none
    } cases[] = {
        {L"NodeInfo Name=Wall Id=12 Type=3", L"12"},
        {L"NodeInfo Id=12 Type=3", L"12"},
        {L"NodeInfo Id=12", L""},             // two pairs are needed
        {L"NodeInfo x Id=12a Type=3", L""},   // not digits
        {L"NodeInfo x Id=12 Type=", L""},     // nothing after the last equals sign
        {L"nodeInfo x Id=12 Type=3", L""},    // kinds compare with case
        {L"NodeInfo x a=b=12 T=3x", L"12"},   // the last equals sign of the token
        {L"   NodeInfo x Id=12 T=3   ", L"12"},
    };
    for (const Case& c : cases) {
        WriteGbkFile(m_folder / "x.txt", c.line);
        std::vector<std::wstring> keys = keysOf(Import());
        // The lines are plain ASCII, so narrowing them character by character gives a readable
        // failure message.
        EXPECT_EQ(keys, c.key.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.key})
            << std::string(c.line.begin(), c.line.end());
    }
}

// 先前 comes before any element line and has nowhere to go. 1号 and () give no usable name; unlike in
// the SQLite import, a leading digit is not dropped here but makes the name fail. 好, between the
// two, is still stored.
TEST_F(TxtPropertyImport, PropertiesThatCannotBeStoredAreLoggedAndSkipped) {
    LogRecorder log;
    WriteGbkFile(m_folder / "x.txt",
                 L"P: Early 先前 1\nNodeInfo Id=5 b=2\nP: Num 1号 2\nP: Ok 好 3\nP: Paren () 4\n");
    EXPECT_EQ(Summarise(Import()), (std::vector<EntrySummary>{
                                       {L"5", {{L"Number", L"5"}}, {{L"Project", {{L"好", L"3"}}}}}}));
    // Of the first of the three lines only the presence is checked, not the text.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1], (LogLine{kLogError, L"属性写入失败 存在非法字符"}));
    EXPECT_EQ(log.lines[2], (LogLine{kLogError, L"属性写入失败 存在非法字符"}));
}

TEST_F(TxtPropertyImport, OverlongLinesAreSkippedAndLongOnesRead) {
    LogRecorder log;
    // The text before the value, "P: Long 长 ", has 10 characters, so this line is 10 short of the
    // limit. The line for 超 has the same 10 plus a full limit of x and is 10 over. The property
    // after it must still be read.
    const std::wstring longValue(CRkBimPropertyTxt::kMaxLineCharacters - 20, L'值');
    WriteGbkFile(m_folder / "x.txt", L"NodeInfo Id=5 b=2\nP: Long 长 " + longValue + L"\nP: Over 超 " +
                                         std::wstring(CRkBimPropertyTxt::kMaxLineCharacters, L'x') +
                                         L"\nP: After 后 1\n");
    std::vector<EntrySummary> entries = Summarise(Import());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].groups,
              (std::vector<NodeInfoGroup>{{L"Project", {{L"长", longValue}, {L"后", L"1"}}}}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, kLogWarning);
}

TEST_F(TxtPropertyImport, EmptyOrMissingFolderGivesNoEntries) {
    EXPECT_TRUE(Import().empty());
    CRkBimPropertyTxt missing(WidePath(m_folder / "absent"));
    // As with a missing database, the leftover entry has to go although there is nothing to read.
    missing.m_entries.push_back({L"old", L"old"});
    missing.Import();
    EXPECT_TRUE(missing.m_entries.empty());
}

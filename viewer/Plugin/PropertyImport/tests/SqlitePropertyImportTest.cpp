/*
 * Tests the import of property rows from an SQLite database into one XML document per run of rows
 * with the same element id. Most tests write a small table through the fixture, import it and
 * compare the entries either as exact XML or as summaries. The later ones work on the file itself:
 * without write permission, missing, not a database, or with damaged pages. Message boxes go to a
 * scripted responder, so a test can check whether a failure was reported or passed silently.
 */
#include "viewer/Plugin/PropertyImport/CRkBimPropertySqlite.h"

#include "PropertyImportTestSupport.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The two ids differ only in their last character, so they are told apart only by a comparison of
// the full text.
const std::wstring A = L"0A1B-guid-a";
const std::wstring B = L"0A1B-guid-b";
const std::wstring kMarker = L"-1";

PropertyRow row(const std::wstring& id, const std::wstring& group, const std::wstring& name, const std::wstring& value) {
    return {id, group, name, value};
}
// The end marker: id -1 and "0" in the other three columns. It adds no entry after the rows of an
// element, but a table that starts with it gives an entry with the key -1.
PropertyRow marker() { return row(kMarker, L"0", L"0", L"0"); }

// GoogleTest builds a new fixture for each test, so folder, database path and collected message
// boxes start fresh. The member order matters: m_file is derived from m_folder, and m_sink takes
// m_prompts.
class SqlitePropertyImport : public ::testing::Test {
protected:
    // Imports `rows` from a fresh database and answers the entries.
    std::vector<PropertyXmlEntry> Import(const std::vector<PropertyRow>& rows) {
        WritePropertyDatabase(m_file, rows);
        CRkBimPropertySqlite importer(WidePath(m_file));
        importer.Import();
        return importer.m_entries;
    }

    TestFolder m_folder;
    std::filesystem::path m_file = m_folder / "ElementProperty.db";
    std::shared_ptr<platform::ScriptedPromptResponder> m_prompts = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink m_sink{m_prompts};
};

}  // namespace

TEST_F(SqlitePropertyImport, BuildsOneDocumentPerElementWithItsGroupsInOrder) {
    std::vector<PropertyXmlEntry> entries = Import({row(A, L"尺寸", L"长度", L"5")});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].elementKey, A);
    EXPECT_EQ(entries[0].xmlText, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo Number=\"" + A +
                                      L"\"><Attribute CUN=\"尺寸\"><Param 长度=\"5\"/></Attribute></NodeInfo>");
    EXPECT_TRUE(m_prompts->messageBoxes().empty());
}

// A change of id ends an entry, and a later return to the same id starts another: the ids A A A B
// A give the entries A, B, A. Inside a run, groups are joined by name: g1, g2, g1 gives two
// groups, with c placed after a in the first.
TEST_F(SqlitePropertyImport, InterleavedRowsGiveOneEntryPerRunAndRepeatedGroupsOneGroup) {
    std::vector<EntrySummary> entries = Summarise(Import({
        row(A, L"g1", L"a", L"1"),
        row(A, L"g2", L"b", L"2"),
        row(A, L"g1", L"c", L"3"),
        row(B, L"g1", L"x", L"4"),
        row(A, L"g3", L"d", L"5"),
    }));
    EXPECT_EQ(entries, (std::vector<EntrySummary>{
                           {A, {{L"Number", A}}, {{L"g1", {{L"a", L"1"}, {L"c", L"3"}}}, {L"g2", {{L"b", L"2"}}}}},
                           {B, {{L"Number", B}}, {{L"g1", {{L"x", L"4"}}}}},
                           {A, {{L"Number", A}}, {{L"g3", {{L"d", L"5"}}}}},
                       }));
}

// A property name becomes the attribute name of its Param element, so only characters that fit
// there are kept. Digits go wherever they stand (2层 gives 层), letters of other scripts stay, and
// the result ends at 99 characters, as the name of 120 shows. A name without a letter or
// underscore cleans to an empty text.
TEST_F(SqlitePropertyImport, CleansPropertyNamesToLettersAndUnderscores) {
    struct Case {
        std::wstring name;
        std::wstring cleaned;
    } cases[] = {
        {L"长度(mm)", L"长度mm"}, {L"2层", L"层"},          {L"a b_c", L"ab_c"},
        {L"123", L""},            {L"x-y.z/w:v", L"xyzwv"}, {L"Ωmega ß", L"Ωmegaß"},
        {L"\t$^*+()[{]}?|<=>,;'!@#%&`~\"", L""},
        {std::wstring(120, L'名'), std::wstring(99, L'名')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRkBimPropertySqlite::CleanPropertyName(c.name), c.cleaned);
    }
}

// Each unusable name costs one error line and its own property, while the rest of the element is
// kept. Group h loses its only property and does not appear in the summary.
TEST_F(SqlitePropertyImport, NameThatCleansToNothingIsLoggedAndSkipped) {
    LogRecorder log;
    std::vector<EntrySummary> entries = Summarise(Import({
        row(A, L"g", L"123", L"lost"),
        row(A, L"g", L"长度(mm)", L"5"),
        row(A, L"h", L"(1)", L"lost"),
    }));
    EXPECT_EQ(entries, (std::vector<EntrySummary>{{A, {{L"Number", A}}, {{L"g", {{L"长度mm", L"5"}}}}}}));
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{kLogError, L"属性写入失败 存在非法字符"},
                                               {kLogError, L"属性写入失败 存在非法字符"}}));
}

// A NULL group or value still gives an Attribute or Param element, with an empty text. A NULL id
// reads as the empty key, which differs from A and so begins a second entry.
TEST_F(SqlitePropertyImport, NullColumnsReadAsEmptyTexts) {
    std::vector<PropertyXmlEntry> entries = Import({{A, std::nullopt, L"名称", std::nullopt}, {std::nullopt, L"g", L"n", L"v"}});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].xmlText, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo Number=\"" + A +
                                      L"\"><Attribute CUN=\"\"><Param 名称=\"\"/></Attribute></NodeInfo>");
    EXPECT_EQ(entries[1].elementKey, L"");
}

// Both kinds of quote occur in the id and in the group name. A lookup that pasted them into a
// quoted expression would break, and the second row would not find the group of the first.
TEST_F(SqlitePropertyImport, KeysAndGroupsWithQuotesCompareAsPlainText) {
    const std::wstring id = L"it's \"x\"";
    std::vector<EntrySummary> entries = Summarise(Import({
        row(id, L"a'\"b", L"p", L"1"),
        row(id, L"a'\"b", L"q", L"2"),
    }));
    EXPECT_EQ(entries, (std::vector<EntrySummary>{{id, {{L"Number", id}}, {{L"a'\"b", {{L"p", L"1"}, {L"q", L"2"}}}}}}));
}

// One or several markers at the end are dropped, whether one or two elements precede them. With
// the marker as the only row, it counts as an element of its own; an empty table gives nothing.
TEST_F(SqlitePropertyImport, EndMarkerRowsOfEarlierImportsAddNoEntry) {
    struct Case {
        std::vector<PropertyRow> rows;
        std::vector<std::wstring> keys;
    } cases[] = {
        {{row(A, L"g", L"a", L"1"), marker()}, {A}},
        {{row(A, L"g", L"a", L"1"), marker(), marker()}, {A}},
        {{row(A, L"g", L"a", L"1"), row(B, L"g", L"b", L"1"), marker()}, {A, B}},
        {{marker()}, {kMarker}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Import creates the table anew, which throws if the file of the previous case is still
        // there.
        std::filesystem::remove(m_file);
        std::vector<std::wstring> keys;
        for (const PropertyXmlEntry& entry : Import(c.rows)) keys.push_back(entry.elementKey);
        EXPECT_EQ(keys, c.keys) << c.rows.size();
    }
    // The marker's own document names it and holds no group.
    std::filesystem::remove(m_file);
    EXPECT_EQ(Summarise(Import({marker()})), (std::vector<EntrySummary>{{kMarker, {{L"Number", kMarker}}, {}}}));
}

TEST_F(SqlitePropertyImport, ReadOnlyDatabaseYieldsEveryElementAndStaysUnchanged) {
    WritePropertyDatabase(m_file, {row(A, L"g", L"a", L"1"), row(B, L"g", L"b", L"2")});
    // Takes write permission from everyone. Mode bits do not stop root, so the comparison of the
    // bytes before and after is what shows under each user that nothing was written.
    ASSERT_EQ(chmod(m_file.c_str(), 0444), 0);
    std::string before;
    ASSERT_TRUE(platform::readFileBytes(m_file, before));

    CRkBimPropertySqlite importer(WidePath(m_file));
    importer.Import();
    std::vector<std::wstring> keys;
    for (const PropertyXmlEntry& entry : importer.m_entries) keys.push_back(entry.elementKey);
    EXPECT_EQ(keys, (std::vector<std::wstring>{A, B}));

    std::string after;
    ASSERT_TRUE(platform::readFileBytes(m_file, after));
    EXPECT_EQ(after, before);
    importer.Import();  // a second import reads the same
    // Two entries and not four: Import replaces the entries of the previous run instead of adding
    // to them.
    EXPECT_EQ(importer.m_entries.size(), 2u);
}

TEST_F(SqlitePropertyImport, UnreadableSourcesGiveNoEntries) {
    CRkBimPropertySqlite missing(WidePath(m_folder / "缺少.db"));
    // A leftover entry shows that Import empties the list even when it fails.
    missing.m_entries.push_back({L"old", L"old"});
    missing.Import();
    EXPECT_TRUE(missing.m_entries.empty());
    ASSERT_EQ(m_prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(m_prompts->messageBoxes()[0].text, L"读取QMF数据库失败");
    EXPECT_EQ(m_prompts->messageBoxes()[0].flags, platform::MB_OK);
    // sqlite3_open creates a file that is missing, so the importer has to avoid that and leave the
    // folder as it was.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "缺少.db"));

    // A file that is no database, or a database without the table: nothing, silently.
    m_prompts->clear();
    ASSERT_TRUE(platform::writeFileReplacing(m_file, "not a database at all, just text"));
    CRkBimPropertySqlite notDatabase(WidePath(m_file));
    notDatabase.Import();
    EXPECT_TRUE(notDatabase.m_entries.empty());
    EXPECT_TRUE(m_prompts->messageBoxes().empty());
}

// A database whose table pages are damaged past its first rows (a package
// database cut or overwritten on disk): the rows before the damage are not
// imported as if they were all the database held. The import gives no entries
// and says that the database could not be read; the file stays as it was.
TEST_F(SqlitePropertyImport, DatabaseWithDamagedPagesGivesNoEntries) {
    // 20 elements with 30 properties make 600 rows. Each value has over 300 characters, so the
    // table takes more than 180000 bytes, which is over 40 pages of 4096 and leaves many leaf
    // pages to damage.
    std::vector<PropertyRow> rows;
    for (int element = 0; element < 20; ++element)
        for (int property = 0; property < 30; ++property)
            rows.push_back(row(L"guid-" + std::to_wstring(element), L"组" + std::to_wstring(property % 4),
                               L"属性" + std::wstring(1, wchar_t(L'a' + property % 26)),
                               std::wstring(300, wchar_t(L'a' + element)) + std::to_wstring(property)));
    WritePropertyDatabase(m_file, rows);
    std::string sound;
    ASSERT_TRUE(platform::readFileBytes(m_file, sound));
    constexpr std::size_t kPage = 4096;  // the page size SQLite gives a new database
    ASSERT_EQ(sound.size() % kPage, 0u);
    const std::size_t pages = sound.size() / kPage;
    ASSERT_GT(pages, 20u);

    // In an SQLite b-tree page, byte 0 is the kind and bytes 3 and 4 are the cell count, hence the
    // offsets. A count of 0xFFFF is 65535 cells, far more than a page of 4096 bytes can hold.
    const struct {
        const char* what;
        std::size_t page;  // from 0
        std::size_t offset;
        std::string bytes;
    } damages[] = {
        {"a leaf page's kind byte", pages - 2, 0, std::string(1, '\x00')},
        {"a leaf page's cell count", pages - 3, 3, std::string("\xFF\xFF", 2)},
        {"a leaf page overwritten", pages / 2, 0, std::string(kPage, '\xA5')},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::string bytes = sound;
        // Starts from the sound bytes in each case, so damages do not add up, and replaces as many
        // bytes as it inserts, so the file keeps its size. Page 10 with offset 3 would begin at
        // byte 40963.
        bytes.replace(damage.page * kPage + damage.offset, damage.bytes.size(), damage.bytes);
        ASSERT_TRUE(platform::writeFileReplacing(m_file, bytes));
        m_prompts->clear();
        CRkBimPropertySqlite importer(WidePath(m_file));
        importer.m_entries.push_back({L"old", L"old"});
        importer.Import();
        EXPECT_TRUE(importer.m_entries.empty());
        ASSERT_EQ(m_prompts->messageBoxes().size(), 1u);
        EXPECT_EQ(m_prompts->messageBoxes()[0].text, L"读取QMF数据库失败");
        std::string after;
        ASSERT_TRUE(platform::readFileBytes(m_file, after));
        // Compared with the damaged bytes, not the sound ones: the import must not repair the file
        // either.
        EXPECT_EQ(after, bytes);
    }
}

// A text column that holds a NUL character (a writer that stored its buffer's
// length, or a damaged record) counts up to that character, as a text handed
// on as a NUL-ended string does: the entry's key is its document's Number,
// and an element id that differs only after the NUL is the same element.
TEST_F(SqlitePropertyImport, TextsEndAtANulTheyHold) {
    using namespace std::string_literals;
    // The s suffix keeps the characters after the NUL, which a plain literal would lose. The
    // second row's id reads as A and its group as 组, so 乙 joins 甲 in one group. The third id
    // begins with the NUL, reads as empty and gives an entry of its own. The marker at the end
    // adds none.
    const std::vector<EntrySummary> entries = Summarise(Import({
        row(A, L"组", L"甲", L"1"),
        row(A + L"\0tail"s, L"组\0x"s, L"乙\0丙"s, L"2\0三"s),
        row(L"\0"s + B, L"组", L"丁", L"4"),
        marker(),
    }));
    EXPECT_EQ(entries, (std::vector<EntrySummary>{
                           {A, {{L"Number", A}}, {{L"组", {{L"甲", L"1"}, {L"乙", L"2"}}}}},
                           {L"", {{L"Number", L""}}, {{L"组", {{L"丁", L"4"}}}}},
                       }));
}

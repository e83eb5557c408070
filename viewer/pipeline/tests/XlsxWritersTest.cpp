// The .xlsx reader on workbooks as other programs and libraries write them:
// what the format allows beyond what our own writer uses (strings with runs,
// escapes and phonetic hints, cells and rows without references, parts
// named by relationships in other places and cases, namespace prefixes,
// date styles, stored entries and entries with data descriptors).
#include "PipelineWorkbooks.h"

#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include "platform/os/TextCodec.h"
#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <map>
#include <random>

namespace {

using Cells = std::vector<std::wstring>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Appends the low 16 bits, low byte first, as zip fields are laid out: 0x0014 becomes the bytes 14
// 00. Higher bits are dropped, so name lengths and entry counts must stay below 65536.
void put16(std::string& out, uint32_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}
// Low half first, so the whole value is little-endian: 0x04034b50 becomes 50 4B 03 04, the "PK"
// mark that opens a local header.
void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The raw deflate stream of `bytes`, as zip entries carry it.
std::string deflated(const std::string& bytes) {
    // The zeroed stream leaves the allocator hooks null, which tells zlib to use its own
    // allocator. They have to be set before deflateInit2 reads them.
    z_stream stream{};
    // Negative window bits give a raw stream with a 32 KB window and no zlib header or checksum
    // trailer. Zip entries carry exactly that, and a positive 15 would add bytes that an inflater
    // for zip data rejects.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the parameters just set, so it is asked for after the init. A buffer of
    // this size lets one Z_FINISH call take in all the input, with no loop.
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case. Without the cut, the padding zeros would count as
    // compressed data and the sizes in the headers would be wrong.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// How storedZip writes its entries.
enum class ZipForm { Stored, StoredWithDescriptors, DeflatedWithDescriptors };

// A zip of the entries, stored (not compressed) or deflated. With data
// descriptors each local header leaves its checksum and sizes zero and a
// data descriptor after the data carries them, as streaming writers do.
std::string zipOf(const Entries& entries, ZipForm form) {
    const bool dataDescriptors = form != ZipForm::Stored;
    std::string zip, directory;
    for (const auto& [name, bytes] : entries) {
        // The checksum covers the uncompressed bytes in every form, so it is taken from `bytes`
        // and not from `data`.
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        // Taken before the local header is appended, so it is the position of that header, which
        // the directory entry must point to. The first entry has offset 0.
        const uint32_t offset = uint32_t(zip.size());
        // Bit 3 announces that the checksum and sizes follow the data. The bit for UTF-8 names is
        // not set, even for the entry name with 第 in it, so that part has to be matched without
        // the hint.
        const uint16_t flags = dataDescriptors ? 0x0008 : 0;
        const uint16_t method = form == ZipForm::DeflatedWithDescriptors ? 8 : 0;
        const std::string data = method == 8 ? deflated(bytes) : bytes;
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, flags);
        put16(zip, method);
        put32(zip, 0);  // time and date
        put32(zip, dataDescriptors ? 0 : crc);
        // The compressed size comes first, then the uncompressed size. They are equal for stored
        // data and differ for deflated data, so swapping the two lines would go unnoticed with
        // ZipForm::Stored.
        put32(zip, dataDescriptors ? 0 : uint32_t(data.size()));
        put32(zip, dataDescriptors ? 0 : uint32_t(bytes.size()));
        put16(zip, uint32_t(name.size()));
        // No extra field, so the data starts right after the name.
        put16(zip, 0);
        zip += name + data;
        if (dataDescriptors) {
            // The mark before a descriptor is optional in the format; it is written here, which
            // makes the descriptor 16 bytes long. Stored data has no end mark of its own, so in
            // that form its length is known only from here or from the directory.
            put32(zip, 0x08074b50);
            put32(zip, crc);
            put32(zip, uint32_t(data.size()));
            put32(zip, uint32_t(bytes.size()));
        }
        // The directory entry holds the real checksum and sizes in every form, also where the
        // local header has zeros. The entries are gathered in their own string because the
        // directory has to follow all the data.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, uint32_t(data.size()));
        put32(directory, uint32_t(bytes.size()));
        put16(directory, uint32_t(name.size()));
        put32(directory, 0);  // extra and comment lengths
        put32(directory, 0);  // disk, internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += name;
    }
    // Read before the directory is appended, since the end record stores where the directory
    // begins.
    const uint32_t directoryAt = uint32_t(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    // Two 16-bit disk numbers, both zero for an archive in one piece. The entry count then appears
    // twice, for this disk and for the whole archive.
    put32(zip, 0);
    put16(zip, uint32_t(entries.size()));
    put16(zip, uint32_t(entries.size()));
    put32(zip, uint32_t(directory.size()));
    put32(zip, directoryAt);
    put16(zip, 0);
    return zip;
}

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Ends in a slash because relationships() appends the short type: "worksheet" gives the full type
// of a sheet relationship.
constexpr const char* kRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Each item is id, short type and target. They go into the attributes unescaped, so they must not
// hold quotes, ampersands or angle brackets; percent escapes in a target pass through as they
// stand.
std::string relationships(const std::vector<std::array<std::string, 3>>& items) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const auto& [id, type, target] : items)
        xml += "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + type + "\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// The prefix is applied to the wrapping elements only, so `rows` must already carry the same one:
// with "x" the rows are written as <x:row>. The dimension says A1 whatever the rows hold, so tests
// with wider or longer sheets also check that cells outside the stated dimension are read.
std::string worksheet(const std::string& rows, const std::string& prefix = "") {
    const std::string p = prefix.empty() ? "" : prefix + ":";
    const std::string ns = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    return "<" + p + "worksheet " + ns + "=\"" + kMain + "\"><" + p + "dimension ref=\"A1\"/><" + p + "sheetData>" +
           rows + "</" + p + "sheetData></" + p + "worksheet>";
}

// `properties` goes in ahead of the sheets, where the format expects workbookPr. The r prefix is
// declared here for the r:id attributes in `sheets`.
std::string workbook(const std::string& sheets, const std::string& properties = "") {
    return std::string("<workbook xmlns=\"") + kMain +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + properties +
           "<sheets>" + sheets + "</sheets></workbook>";
}

// The package of one sheet "S" at xl/worksheets/sheet1.xml, with `strings`
// and `styles` parts when given.
Entries oneSheet(const std::string& rows, const std::string& strings = "", const std::string& styles = "",
                 const std::string& properties = "") {
    // The fuzz test replaces the relationship parts by position, 0 for the package and 2 for the
    // workbook, so this order must hold. The workbook relationships name strings and styles even
    // when those parts are not added, so many tests also rely on a named but absent part being
    // tolerated.
    Entries entries{
        {"_rels/.rels", relationships({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)", properties)},
        {"xl/_rels/workbook.xml.rels",
         relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                        {"rId2", "sharedStrings", "sharedStrings.xml"},
                        {"rId3", "styles", "styles.xml"}})},
        {"xl/worksheets/sheet1.xml", worksheet(rows)}};
    // Only the root element is added around the fragment. A broken fragment therefore makes the
    // whole part malformed, which the refusal tests use.
    if (!strings.empty()) entries.emplace_back("xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMain + "\">" + strings + "</sst>");
    if (!styles.empty()) entries.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMain + "\">" + styles + "</styleSheet>");
    return entries;
}

// Every non-empty row of every sheet by row index.
using SheetRows = std::map<int32_t, Cells>;
// Reads through the public interface alone. A book that does not open is recorded as a failure
// with its message, and the empty result then fails the caller's comparison too, without touching
// a null book.
std::vector<std::pair<std::wstring, SheetRows>> readBook(const std::filesystem::path& path) {
    std::wstring error;
    auto book = SpreadsheetWorkbook::Open(path, error);
    EXPECT_NE(book, nullptr) << platform::wideToUtf8(error);
    std::vector<std::pair<std::wstring, SheetRows>> sheets;
    if (!book) return sheets;
    for (const std::wstring& name : book->SheetNames()) {
        SheetRows rows;
        // RowCount and RowCells are asked about the selected sheet, so the selection has to come
        // first for each name.
        EXPECT_TRUE(book->SelectSheet(name, error)) << platform::wideToUtf8(error);
        for (int32_t row = 0; row < book->RowCount(); ++row)
            if (!book->RowCells(row).empty()) rows[row] = book->RowCells(row);
        sheets.emplace_back(name, rows);
    }
    return sheets;
}

// The expected result for packages from oneSheet(), whose single sheet is named "S".
std::vector<std::pair<std::wstring, SheetRows>> sheetS(const SheetRows& rows) { return {{L"S", rows}}; }

TEST(XlsxWriters, CellValuesAsOtherWritersStoreThem) {
    // Cells refer to these items by position, from 0. The empty <si/> is item 3 and has to take up
    // its place, or D1 would show "P&1". In item 2, _x005F_ is an escaped underscore, so the
    // x0041_ after it stays text; _xD83D__xDE00_ join into one character, while _x0000_ and the
    // lone _xD83D_ stay as written.
    const std::string strings =
        // rich text runs, with a phonetic run and its properties left out
        R"(<si><r><rPr><b/></rPr><t>雨水</t></r><r><t xml:space="preserve"> 管线</t></r>)"
        R"(<rPh sb="0" eb="2"><t>うすい</t></rPh><phoneticPr fontId="1"/></si>)"
        // a blank kept by xml:space, escapes of characters XML cannot carry
        R"(<si><t xml:space="preserve"> </t></si><si><t>a_x000D_b_x005F_x0041__xD83D__xDE00__x0000__xD83D_z</t></si><si/><si><t>P&amp;1</t></si>)";
    // Formula cells show the stored result. H2 has a formula without a result and I2 only a style;
    // both end the row and are left out, so row 2 has seven values, while the empty D1 stays when
    // E1 follows it. Numbers are shown in plain short form: 1.5E+3 as 1500 and 1.1000000000000001
    // as 1.1.
    const std::string rows =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
        R"(<c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><r><t>W</t></r><r><t>1</t></r></is></c>)"
        R"(<c r="B2" t="str"><f>A1&amp;""</f><v>污水 1</v></c><c r="C2" t="b"><v>1</v></c><c r="D2" t="e"><v>#DIV/0!</v></c>)"
        R"(<c r="E2"><v>1.5E+3</v></c><c r="F2"><v>2.5e-3</v></c><c r="G2" t="n"><v>1.1000000000000001</v></c>)"
        R"(<c r="H2"><f>1/0</f></c><c r="I2" s="0"/></row>)";
    TestFolder folder;
    writeTestFile(folder / "values.xlsx", zipOf(oneSheet(rows, strings), ZipForm::Stored));
    EXPECT_EQ(readBook(folder / "values.xlsx"),
              sheetS({{0, {L"雨水 管线", L" ", L"a\rb_x0041_\U0001F600_x0000__xD83D_z", L"", L"P&1"}},
                      {1, {L"W1", L"污水 1", L"1", L"#DIV/0!", L"1500", L"0.0025", L"1.1"}}}));
}

TEST(XlsxWriters, PositionsFollowTheCellsBeforeThemWhenNotGiven) {
    // A given reference moves the position, and what follows counts on from there: after E3 the
    // next cell is F3, and after row 5 comes row 6. A row without a number takes it from its
    // cells, so one holding A7 is row 7 and the next is row 8. Expected keys count from 0, so row
    // 9 is key 8, and skipped columns read as empty text.
    const struct Case {
        const char* what;
        std::string rows;
        SheetRows expected;
    } cases[] = {
        {"cells without references", R"(<row r="3"><c><v>1</v></c><c><v>2</v></c><c r="E3"><v>5</v></c><c><v>6</v></c></row>)",
         {{2, {L"1", L"2", L"", L"", L"5", L"6"}}}},
        {"rows without numbers", R"(<row><c><v>1</v></c></row><row><c><v>2</v></c></row><row r="5"><c><v>5</v></c></row><row><c><v>6</v></c></row>)",
         {{0, {L"1"}}, {1, {L"2"}}, {4, {L"5"}}, {5, {L"6"}}}},
        {"rows without numbers whose cells name them",
         R"(<row><c r="B2"><v>2</v></c></row><row><c r="A7"><v>7</v></c></row><row><c><v>8</v></c></row>)",
         {{1, {L"", L"2"}}, {6, {L"7"}}, {7, {L"8"}}}},
        {"empty rows and rows of empty cells", R"(<row r="1"/><row r="2"><c r="A2" s="3"/></row><row r="9"><c r="C9"><v>3</v></c></row>)",
         {{8, {L"", L"", L"3"}}}},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTestFile(folder / "rows.xlsx", zipOf(oneSheet(c.rows), ZipForm::Stored));
        EXPECT_EQ(readBook(folder / "rows.xlsx"), sheetS(c.expected));
    }
}

TEST(XlsxWriters, PartsAreFoundThroughTheirRelationships) {
    const std::string one = worksheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)");
    const std::string two = worksheet(R"(<row r="1"><c r="A1"><v>2</v></c></row>)");
    const std::string strings = std::string("<sst xmlns=\"") + kMain + "\"><si><t>一</t></si></sst>";
    // The first sheet points to rIdB and the second to rIdA, so neither the order of ids nor that
    // of files gives the right sheets. In every case below rIdB leads to `one`, whose cell is a
    // shared string, so reading 一 also proves that the strings part was found.
    const std::string sheets = R"(<sheet name="第一" sheetId="1" r:id="rIdB"/><sheet name="第二" sheetId="2" r:id="rIdA"/>)";
    const auto expected = std::vector<std::pair<std::wstring, SheetRows>>{{L"第一", {{0, {L"一"}}}},
                                                                         {L"第二", {{0, {L"2"}}}}};
    // Relative targets start from the folder of the workbook: from book/, "../book/tabs/one.xml"
    // is book/tabs/one.xml, and %E7%AC%AC is 第 in UTF-8. An entry may also bear the escaped name
    // itself: decoding one%25.xml gives one%.xml, which that package does not have. Cases without
    // _rels/.rels rely on the workbook being found at xl/workbook.xml, in whatever case it is
    // written.
    const struct Case {
        const char* what;
        Entries entries;
    } cases[] = {
        {"sheets listed in another order than their files, absolute targets",
         {{"xl/workbook.xml", workbook(sheets)},
          {"xl/_rels/workbook.xml.rels",
           relationships({{"rIdA", "worksheet", "/xl/worksheets/sheet1.xml"},
                          {"rIdB", "worksheet", "/xl/worksheets/sheet2.xml"},
                          {"rIdS", "sharedStrings", "/xl/sharedStrings.xml"}})},
          {"xl/worksheets/sheet2.xml", one}, {"xl/worksheets/sheet1.xml", two}, {"xl/sharedStrings.xml", strings}}},
        {"workbook elsewhere, targets relative with dot segments and escapes",
         {{"_rels/.rels", relationships({{"rId1", "officeDocument", "/book/main.xml"}})},
          {"book/main.xml", workbook(sheets)},
          {"book/_rels/main.xml.rels",
           relationships({{"rIdA", "worksheet", "./tabs/%E7%AC%AC2.xml"},
                          {"rIdB", "worksheet", "../book/tabs/one.xml"},
                          {"rIdS", "sharedStrings", "text.xml"}})},
          {"book/tabs/第2.xml", two}, {"book/tabs/one.xml", one}, {"book/text.xml", strings}}},
        {"entries named by the escaped target as it stands",
         {{"xl/workbook.xml", workbook(sheets)},
          {"xl/_rels/workbook.xml.rels",
           relationships({{"rIdA", "worksheet", "worksheets/%E7%AC%AC%202.xml"},
                          {"rIdB", "worksheet", "worksheets/one%25.xml"},
                          {"rIdS", "sharedStrings", "sharedStrings.xml"}})},
          {"xl/worksheets/%E7%AC%AC%202.xml", two}, {"xl/worksheets/one%25.xml", one},
          {"xl/sharedStrings.xml", strings}}},
        {"part names in other cases and with backslashes",
         {{"[Content_Types].xml", "<Types/>"},
          {"XL/Workbook.xml", workbook(sheets)},
          {"xl\\_rels\\workbook.xml.rels",
           relationships({{"rIdA", "worksheet", "worksheets/Sheet1.xml"},
                          {"rIdB", "worksheet", "worksheets/Sheet2.xml"},
                          {"rIdS", "sharedStrings", "sharedStrings.xml"}})},
          {"xl/worksheets/sheet1.xml", two}, {"xl/worksheets/sheet2.xml", one}, {"xl/SharedStrings.xml", strings}}},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout of parts and the way entries are stored are independent, so each package is
        // tried in each form. Only the first form has usable sizes in the local headers.
        for (const ZipForm form : {ZipForm::Stored, ZipForm::StoredWithDescriptors, ZipForm::DeflatedWithDescriptors}) {
            writeTestFile(folder / "parts.xlsx", zipOf(c.entries, form));
            EXPECT_EQ(readBook(folder / "parts.xlsx"), expected);
        }
    }
}

TEST(XlsxWriters, NamespacePrefixesAsSomeLibrariesWriteThem) {
    const std::string x = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Three different prefixes, with rel:id in place of the usual r:id, so matching on literal
    // names would find nothing. The relationships name only the sheet; the strings part has to be
    // found at its usual place for A1 to read 甲.
    const Entries entries{
        {"xl/workbook.xml",
         "<x:workbook xmlns:x=\"" + x +
             "\" xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<x:sheets><x:sheet name=\"S\" sheetId=\"1\" rel:id=\"R1\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<pr:Relationships xmlns:pr=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<pr:Relationship Id=\"R1\" Type=\"" + std::string(kRelationshipType) + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "</pr:Relationships>"},
        {"xl/worksheets/sheet1.xml",
         worksheet(R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1"><x:v>3</x:v></x:c></x:row>)", "x")},
        {"xl/sharedStrings.xml", "<x:sst xmlns:x=\"" + x + "\"><x:si><x:r><x:t>甲</x:t></x:r></x:si></x:sst>"}};
    TestFolder folder;
    writeTestFile(folder / "prefixed.xlsx", zipOf(entries, ZipForm::DeflatedWithDescriptors));
    EXPECT_EQ(readBook(folder / "prefixed.xlsx"), sheetS({{0, {L"甲", L"3"}}}));
}

// Numbers in date and time styles read as the binary reader gives dates:
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS"; other styles keep the number.
TEST(XlsxWriters, DateStylesShowDates) {
    // A cell's s attribute is a position in cellXfs, not a format number: s="3" leads to format
    // 164. Letters decide what is a date only outside quotes and brackets, so "day" in quotes
    // before a 0 leaves a number, as does the E of 0.00E+00. Formats 14, 22 and 31 are built in
    // and have no numFmt entry.
    const std::string styles =
        R"(<numFmts count="5"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)"
        R"(<numFmt numFmtId="165" formatCode="h:mm AM/PM"/><numFmt numFmtId="166" formatCode="0.00E+00"/>)"
        R"(<numFmt numFmtId="167" formatCode="[$-804]yyyy/m/d\ h:mm;@"/><numFmt numFmtId="168" formatCode="&quot;day&quot;0"/></numFmts>)"
        R"(<cellXfs count="9"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/><xf numFmtId="164"/>)"
        R"(<xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="31"/><xf numFmtId="168"/></cellXfs>)";
    // The edges are in the last cells: serial 60 is the 29 February 1900 that this date system
    // counts though it never existed, and 61 is 1 March. A negative number, a style position past
    // the table (99) and a shared string in a date style all keep their plain text.
    const std::string rows =
        R"(<row r="1"><c s="1"><v>45292</v></c><c s="2"><v>45292.75</v></c><c s="3"><v>1</v></c><c s="4"><v>0.5</v></c>)"
        R"(<c s="5"><v>45292</v></c><c s="6"><v>61.0000001</v></c><c s="7"><v>60</v></c><c s="8"><v>7</v></c>)"
        R"(<c s="0"><v>45292</v></c><c s="1"><v>-1</v></c><c s="99"><v>4</v></c><c s="1" t="s"><v>0</v></c></row>)";
    TestFolder folder;
    writeTestFile(folder / "dates.xlsx", zipOf(oneSheet(rows, "<si><t>45292</t></si>", styles), ZipForm::Stored));
    EXPECT_EQ(readBook(folder / "dates.xlsx"),
              sheetS({{0, {L"2024-01-01", L"2024-01-01 18:00:00", L"1900-01-01", L"12:00:00", L"45292",
                           L"1900-03-01 00:00:00", L"1900-02-29", L"7", L"45292", L"-1", L"4", L"45292"}}}));

    // The 1904 date system counts from 1 January 1904.
    writeTestFile(folder / "dates1904.xlsx",
                  zipOf(oneSheet(R"(<row r="1"><c s="1"><v>0</v></c><c s="1"><v>43830</v></c></row>)", "", styles,
                                     R"(<workbookPr date1904="1"/>)"),
                            ZipForm::Stored));
    // The two systems lie 1462 days apart: 43830 + 1462 = 45292, the serial that gives the same
    // 2024-01-01 above. Serial 0 is a real date here.
    EXPECT_EQ(readBook(folder / "dates1904.xlsx"), sheetS({{0, {L"1904-01-01", L"2024-01-01"}}}));
}

// Date cells (t="d", an ISO 8601 date, time or both, as some libraries and
// the strict form of the format store dates) read as the binary reader gives
// dates: as their style shows them, or as the date, time or both they hold
// under a number style; in either date system. Text that is no such date
// stands as it is.
TEST(XlsxWriters, IsoDateCellsShowTheirDates) {
    // Position 0 is a number style, 1 shows a date alone and 2 a date with time, so the same kind
    // of value can be checked under each.
    const std::string styles =
        R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy/m/d"/></numFmts>)"
        R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="22"/></cellXfs>)";
    // Zone marks are dropped without shifting the clock, so 06:00 at +08:00 stays 06:00. Style 1
    // cuts the time off and style 2 adds 00:00:00 to a bare date. 1900-01-01 and 1900-03-01 lie on
    // both sides of the extra day at serial 60, so a conversion that ignores it would be a day off
    // on one of them.
    const std::string rows =
        R"(<row r="1"><c t="d"><v>2024-01-02</v></c><c t="d"><v>2024-01-02T18:30:15Z</v></c>)"
        R"(<c t="d"><v>2024-01-02T06:00:00.000+08:00</v></c><c t="d"><v>T12:30:00</v></c><c t="d"><v>12:30</v></c>)"
        R"(<c t="d" s="1"><v>2024-01-02T18:30:00</v></c><c t="d" s="2"><v>2024-01-02</v></c>)"
        R"(<c t="d"><v>1900-01-01</v></c><c t="d"><v>1900-03-01</v></c><c t="d"><v>2024-02-30</v></c>)"
        R"(<c t="d"><v>soon</v></c><c t="d"><v>1800-01-01</v></c></row>)";
    TestFolder folder;
    writeTestFile(folder / "isodates.xlsx", zipOf(oneSheet(rows, "", styles), ZipForm::Stored));
    EXPECT_EQ(readBook(folder / "isodates.xlsx"),
              sheetS({{0, {L"2024-01-02", L"2024-01-02 18:30:15", L"2024-01-02 06:00:00", L"12:30:00", L"12:30:00",
                           L"2024-01-02", L"2024-01-02 00:00:00", L"1900-01-01", L"1900-03-01", L"2024-02-30", L"soon",
                           L"1800-01-01"}}}));
    writeTestFile(folder / "isodates1904.xlsx",
                  zipOf(oneSheet(R"(<row r="1"><c t="d"><v>1904-01-01</v></c><c t="d"><v>2024-01-01</v></c></row>)", "",
                                 styles, R"(<workbookPr date1904="1"/>)"),
                        ZipForm::Stored));
    // 1904-01-01 is serial 0 in this system, so a zero must still come out as a date and not as an
    // empty or plain value.
    EXPECT_EQ(readBook(folder / "isodates1904.xlsx"), sheetS({{0, {L"1904-01-01", L"2024-01-01"}}}));
}

TEST(XlsxWriters, DamagedPartsOfForeignPackagesAreRefused) {
    TestFolder folder;
    // Where the package names xl/book.xml, a workbook does stand at the usual place, and it must
    // not be opened instead. The text document is well-formed XML and is refused for what it
    // holds. The last two fragments are cut off inside an element, so the closing root tag added
    // by oneSheet() does not match.
    const struct Case {
        const char* what;
        Entries entries;
    } cases[] = {
        {"package relationships not XML", {{"_rels/.rels", "<Relationships"}, {"xl/workbook.xml", workbook("")}}},
        {"workbook named by the package but missing",
         {{"_rels/.rels", relationships({{"rId1", "officeDocument", "xl/book.xml"}})}, {"xl/workbook.xml", workbook("")}}},
        {"workbook relationships not XML", {{"xl/workbook.xml", workbook("")}, {"xl/_rels/workbook.xml.rels", "<a"}}},
        {"a text document in the same packaging",
         {{"_rels/.rels", relationships({{"rId1", "officeDocument", "word/document.xml"}})},
          {"word/document.xml", R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"}}},
        {"styles not XML", oneSheet("", "", "<cellXfs><xf")},
        {"shared strings not XML", oneSheet("", "<si><t>a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTestFile(folder / "bad.xlsx", zipOf(c.entries, ZipForm::Stored));
        // Declared anew for each case, so a message left by an earlier refusal cannot satisfy the
        // check below.
        std::wstring error;
        EXPECT_EQ(SpreadsheetWorkbook::Open(folder / "bad.xlsx", error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// Packages laid out as other writers lay them out, their relationship, style
// and sheet parts damaged: each opens and reads, or is refused with a message.
TEST(XlsxWritersFuzz, DamagedForeignPackagesOpenAndReadOrAreRefused) {
    const std::string styles =
        R"(<numFmts><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot; h:mm AM/PM"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>)";
    const std::string rows =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c s="1"><v>45292</v></c><c s="2"><v>45292.5</v></c></row>)"
        R"(<row><c t="inlineStr"><is><r><t>a_x000D_</t></r></is></c><c r="C2" t="str"><v>x</v></c></row>)";
    Entries relocated = oneSheet(rows, R"(<si><r><t>甲</t></r><rPh><t>k</t></rPh></si>)", styles);
    // The parts stay where oneSheet() puts them; only the targets are written in roundabout ways,
    // with dot segments and absolute paths. Undamaged, they still lead to the same parts.
    relocated[0].second = relationships({{"rId1", "officeDocument", "/xl/./workbook.xml"}});
    relocated[2].second = relationships({{"rId1", "worksheet", "../xl/worksheets/sheet1.xml"},
                                         {"rId2", "sharedStrings", "/xl/sharedStrings.xml"},
                                         {"rId3", "styles", "styles.xml"}});
    // Replacement values for the attributes and texts the reader interprets: serials and style
    // positions, targets, escapes and format codes, with the empty text among them.
    static const char* const kValues[] = {"0", "-1", "60", "2958466", "1e308", "nan", "../..", "/", "%zz", "_x",
                                          "_xD800_", "yyyy", "[h]:mm", "\"", ""};
    static const char* const kMarkup[] = {"<row>", "<c t=\"s\"><v>9</v></c>", "<xf numFmtId=\"22\"/>",
                                          "<Relationship Id=\"rId1\" Target=\"/\"/>", "<numFmt numFmtId=\"1\"/>",
                                          "_x000", "<", "\""};
    // One generator picks the part, the damage and the zip form. An added or moved call to it
    // changes what every later round tests for the same seed.
    std::mt19937 random(fuzzSeed(20261220u));
    TestFolder folder;
    int opened = 0, refused = 0;
    const int rounds = fuzzRounds(300);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // A fresh copy for each round, so damage does not pile up and a failing round depends on
        // one damaged part, whose name is passed to the check.
        Entries entries = relocated;
        auto& [name, text] = entries[random() % entries.size()];
        text = damagedMarkup(text, kValues, kMarkup, "\">", "\"<", 8, random);
        // The cast needs the enumerators to run from 0 to 2. A new ZipForm is reached here only
        // when the 3 is raised as well.
        writeTestFile(folder / "damaged.xlsx", zipOf(entries, ZipForm(random() % 3)));
        ++(expectDamagedWorkbookRefusedOrBounded(folder / "damaged.xlsx", name) ? refused : opened);
    }
    // Keeps the test meaningful: with 300 rounds more than 30 must open and at least one must be
    // refused. Damage so heavy that nothing opens, or so light that nothing is refused, would
    // leave one of the two paths untested.
    EXPECT_GT(opened, rounds / 10);
    EXPECT_GT(refused, 0);
}

}  // namespace

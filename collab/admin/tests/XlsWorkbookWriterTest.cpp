// The workbook writer, read back by the library's reader (FreeXL) and by
// xlrd: texts of every kind, the shared-string table across several records,
// the sheet's row limit and a file large enough to need extra FAT-list
// sectors.

#include "XlsTestSupport.h"

#include "collab/admin/xls/XlsSheetReader.h"
#include "collab/admin/xls/XlsWorkbookWriter.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using admintest::ReadSheet;
using admintest::ReadSheetWithXlrd;
using admintest::SheetRows;
using admintest::Utf8;

class XlsWorkbookWriterTest : public ::testing::Test {
protected:
    // Saves the workbook and checks that both readers see `expected`.
    void ExpectReadBack(const XlsWorkbookWriter& writer, const SheetRows& expected) {
        const std::filesystem::path file = m_folder / "book.xls";
        std::string error;
        ASSERT_TRUE(writer.Save(file, &error)) << error;
        const std::optional<SheetRows> ours = ReadSheet(file, "Sheet1");
        ASSERT_TRUE(ours);
        EXPECT_EQ(*ours, expected);
        EXPECT_EQ(ReadSheetWithXlrd(file, "Sheet1"), expected);
    }

    TestFolder m_folder;
};

TEST_F(XlsWorkbookWriterTest, TextsReadBackAsWritten) {
    XlsWorkbookWriter writer(u"Sheet1");
    ASSERT_TRUE(writer.AppendRow({u"用户名", u"登录名称", u"", u"Café"}));
    ASSERT_TRUE(writer.AppendRow({u"张三", u"o'neil", u"a,b", std::u16string(300, u'x')}));
    ASSERT_TRUE(writer.AppendRow({}));
    ASSERT_TRUE(writer.AppendRow({u"张三"}));
    ExpectReadBack(writer, {{Utf8(u8"用户名"), Utf8(u8"登录名称"), "", Utf8(u8"Café")},
                            {Utf8(u8"张三"), "o'neil", "a,b", std::string(255, 'x')},
                            {},
                            {Utf8(u8"张三")}});
}

TEST_F(XlsWorkbookWriterTest, ManySharedStringsSpanSeveralRecords) {
    XlsWorkbookWriter writer(u"Sheet1");
    SheetRows expected;
    for (int r = 0; r < 3000; ++r) {
        const std::string name = Utf8(u8"用户") + std::to_string(r);
        std::u16string wide = u"用户";
        for (char c : std::to_string(r)) wide += static_cast<char16_t>(c);
        ASSERT_TRUE(writer.AppendRow({wide, u"部门"}));
        expected.push_back({name, Utf8(u8"部门")});
    }
    ASSERT_GT(writer.WorkbookStream().size(), 3 * 8224u);
    ExpectReadBack(writer, expected);
}

TEST_F(XlsWorkbookWriterTest, ALargeWorkbookListsItsFatSectorsBeyondTheHeader) {
    XlsWorkbookWriter writer(u"Sheet1");
    SheetRows expected;
    for (int r = 0; r < 30000; ++r) {
        const std::string tail = std::to_string(r);
        std::u16string wide(240, u'y');
        for (char c : tail) wide += static_cast<char16_t>(c);
        ASSERT_TRUE(writer.AppendRow({wide}));
        expected.push_back({std::string(240, 'y') + tail});
    }
    ASSERT_GT(writer.FileBytes().size(), 109u * 128u * 512u) << "more FAT sectors than the header lists";
    ExpectReadBack(writer, expected);
}

TEST_F(XlsWorkbookWriterTest, FurtherSheetsKeepTheirPlaceAndTheirCellsKinds) {
    XlsWorkbookWriter writer(u"Sheet1");
    ASSERT_TRUE(writer.AppendRow({u"用户名"}));
    const std::size_t after = writer.AddSheet(u"后记", false);
    const std::size_t before = writer.AddSheet(u"Data", true);
    const std::size_t second = writer.AddSheet(u"Data2", true);
    ASSERT_EQ(writer.SheetCount(), 4u);
    using Kind = XlsCell::Kind;
    const std::string longLatin(10000, 'q');
    std::string longChinese;
    for (int i = 0; i < 6000; ++i) longChinese += Utf8(u8"长");
    const std::vector<std::pair<XlsCell, std::string>> cells = {
        {{Kind::Number, "", 42}, "42"},
        {{Kind::Number, "", -1.25}, "-1.25"},
        {{Kind::Date, "2024-03-05", 0}, "2024-03-05"},
        {{Kind::Date, "1900-01-01", 0}, "1900-01-01"},
        {{Kind::Date, "1900-03-01", 0}, "1900-03-01"},
        {{Kind::DateTime, "2023-12-31 23:59:58", 0}, "2023-12-31 23:59:58"},
        {{Kind::Time, "07:30:00", 0}, "07:30:00"},
        {{Kind::Date, "not a date", 0}, "not a date"},
        {{Kind::Text, longLatin, 0}, longLatin},
        {{Kind::Text, longChinese, 0}, longChinese},
    };
    for (std::size_t c = 0; c < cells.size(); ++c)
        ASSERT_TRUE(writer.SetCell(before, 2, static_cast<uint16_t>(c), cells[c].first));
    EXPECT_FALSE(writer.SetCell(before, 1, 0, {Kind::Text, "x", 0})) << "cells go row by row";
    EXPECT_FALSE(writer.SetCell(before, 2, 3, {Kind::Text, "x", 0})) << "and left to right";
    EXPECT_FALSE(writer.SetCell(9, 0, 0, {Kind::Text, "x", 0})) << "no such sheet";
    EXPECT_FALSE(writer.SetCell(after, XlsWorkbookWriter::kMaxRows, 0, {Kind::Text, "x", 0}));
    ASSERT_TRUE(writer.SetCell(after, 0, 255, {Kind::Text, Utf8(u8"尾"), 0}));
    ASSERT_TRUE(writer.SetCell(second, 0, 0, {Kind::Blank, "", 0}));

    const std::filesystem::path file = m_folder / "book.xls";
    std::string error;
    ASSERT_TRUE(writer.Save(file, &error)) << error;
    EXPECT_EQ(XlsSheetReader::SheetNames(file),
              (std::vector<std::string>{"Data", "Data2", "Sheet1", Utf8(u8"后记")}));
    const auto data = XlsSheetReader::Open(file, "Data");
    ASSERT_TRUE(data);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const XlsCell read = data->Cell(2, static_cast<uint16_t>(c));
        const Kind expected = cells[c].first.kind == Kind::Date && c == 7 ? Kind::Text : cells[c].first.kind;
        EXPECT_EQ(read.kind, expected) << c;
        EXPECT_EQ(read.kind == Kind::Number ? data->CellText(2, static_cast<uint16_t>(c)) : read.text, cells[c].second)
            << c;
    }
    EXPECT_EQ(data->Cell(0, 0).kind, Kind::Blank);
    EXPECT_EQ(ReadSheet(file, "Sheet1"), (SheetRows{{Utf8(u8"用户名")}}));
    const auto tail = XlsSheetReader::Open(file, Utf8(u8"后记"));
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->CellText(0, 255), Utf8(u8"尾"));
    const SheetRows outside = ReadSheetWithXlrd(file, "Data");
    ASSERT_EQ(outside.size(), 3u);
    EXPECT_EQ(outside[2][8], longLatin) << "xlrd joins a text across records too";
    EXPECT_EQ(outside[2][9], longChinese);
}

TEST_F(XlsWorkbookWriterTest, TheSheetHoldsAtMost65536Rows) {
    XlsWorkbookWriter writer(u"Sheet1");
    for (std::size_t r = 0; r < XlsWorkbookWriter::kMaxRows; ++r) ASSERT_TRUE(writer.AppendRow({}));
    EXPECT_FALSE(writer.AppendRow({}));
    EXPECT_EQ(writer.RowCount(), XlsWorkbookWriter::kMaxRows);
    EXPECT_FALSE(XlsWorkbookWriter(u"Sheet1").AppendRow(std::vector<std::u16string>(257)));
}

TEST_F(XlsWorkbookWriterTest, SheetNames) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"Sheet1", true}, {u"用户", true}, {u"", false}, {u"a[1]", false}, {u"a:b", false},
        {std::u16string(31, u'x'), true}, {std::u16string(32, u'x'), false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(XlsWorkbookWriter::IsValidSheetName(name), valid);
}

TEST_F(XlsWorkbookWriterTest, AFailedSaveKeepsTheOldFile) {
    const std::filesystem::path file = m_folder / "book.xls";
    writeTestFile(file, "old");
    XlsWorkbookWriter writer(u"Sheet1");
    writer.AppendRow({u"x"});
    std::string error;
    EXPECT_FALSE(writer.Save(m_folder / "missing" / "book.xls", &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::create_directory(m_folder / "folder.xls");
    EXPECT_FALSE(writer.Save(m_folder / "folder.xls", &error)) << "a folder is not replaced";
    EXPECT_EQ(readTestFile(file), "old");
    ASSERT_TRUE(writer.Save(file, &error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), 2) << "no temporary file stays";
}

// A workbook saved over one the user keeps takes that file's mode and group;
// a new workbook is an ordinary document with the mode the umask leaves, and
// a read-only one is kept.
TEST_F(XlsWorkbookWriterTest, ASavedWorkbookKeepsTheModeAndGroupOfTheFileItReplaces) {
    const std::filesystem::path file = m_folder / "book.xls";
    XlsWorkbookWriter writer(u"Sheet1");
    writer.AppendRow({u"x"});
    std::string error;
    {
        const UmaskScope mask(027);
        ASSERT_TRUE(writer.Save(file, &error)) << error;
        EXPECT_EQ(fileModeOf(file), 0640u);
    }
    const std::optional<gid_t> group = otherGivableGroup();
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        ASSERT_TRUE(setFileModeAndGroup(file, mode, group));
        ASSERT_TRUE(writer.Save(file, &error)) << error;
        EXPECT_EQ(fileModeOf(file), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(file), *group);
        }
    }
    writeTestFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(writer.Save(file, &error));
    EXPECT_EQ(readTestFile(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), 1) << "no temporary file stays";
}

// A cell a workbook test expects: its kind and its text.
struct ExpectedCell {
    uint32_t row;
    uint16_t column;
    XlsCell::Kind kind;
    std::string text;
};

template <size_t N>
void expectCells(const XlsSheetReader& sheet, const ExpectedCell (&cases)[N]) {
    for (const ExpectedCell& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(sheet.Cell(c.row, c.column).kind, c.kind);
        EXPECT_EQ(sheet.CellText(c.row, c.column), c.text);
    }
}

// A workbook as other programs write it (a copy of the pipeline tests'
// biff8_texts.xls): 8-bit and UTF-16 texts, formatting runs, shared strings
// split across CONTINUE records, RK and NUMBER values, dates and times.
TEST(XlsSheetReader, CellsAsOtherProgramsWriteThem) {
    const std::filesystem::path file = std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "biff8_texts.xls";
    const auto sheet = XlsSheetReader::Open(file, Utf8(u8"文本"));
    ASSERT_TRUE(sheet);
    using Kind = XlsCell::Kind;
    const ExpectedCell cases[] = {
        {0, 0, Kind::Text, Utf8(u8"Latin é")},
        {0, 1, Kind::Text, Utf8(u8"雨水管线")},
        {0, 2, Kind::Text, Utf8(u8"雨水 P1")},
        {0, 3, Kind::Text, "  blanks kept  "},
        {1, 1, Kind::Text, std::string(3000, 'B')},
        {1, 2, Kind::Text, std::string(3000, 'C')},
        {3, 0, Kind::Number, "1200"},
        {3, 1, Kind::Number, "12.34"},
        {3, 2, Kind::Number, "-3"},
        {3, 3, Kind::Number, "1e-07"},
        {3, 4, Kind::Number, "2147483648"},
        {4, 0, Kind::Date, "2024-01-01"},
        {4, 1, Kind::DateTime, "2024-01-01 18:00:00"},
        {4, 2, Kind::Time, "12:30:15"},
        {4, 3, Kind::Date, "2026-12-20"},
    };
    expectCells(*sheet, cases);
    std::string chinese;
    for (int i = 0; i < 2500; ++i) chinese += Utf8(u8"甲");
    EXPECT_EQ(sheet->CellText(2, 0), chinese);
}

// Formula cells as Excel saves them (a copy of the pipeline tests'
// formula_results.xls) read as the results the workbook keeps for them (an
// error as Excel shows it); an empty text reads blank, and a sheet takes only
// its own formulas' results.
TEST(XlsSheetReader, FormulaCellsReadAsTheirStoredResults) {
    const std::filesystem::path file = std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "formula_results.xls";
    const auto sheet = XlsSheetReader::Open(file, Utf8(u8"管线"));
    ASSERT_TRUE(sheet);
    using Kind = XlsCell::Kind;
    const ExpectedCell cases[] = {
        {1, 2, Kind::Number, "10.25"},        {1, 3, Kind::Number, "2.25"}, {1, 4, Kind::Text, Utf8(u8"雨水P1")},
        {1, 5, Kind::Text, "pipe P1"},        {1, 6, Kind::Number, "1"},    {1, 7, Kind::Text, "#DIV/0!"},
        {1, 8, Kind::Blank, ""},              {2, 3, Kind::Number, "2250000"}, {2, 4, Kind::Blank, ""},
    };
    expectCells(*sheet, cases);
    EXPECT_EQ(sheet->Cell(1, 3).number, 2.25);
    const auto other = XlsSheetReader::Open(file, "other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->CellText(0, 1), "6");
    EXPECT_EQ(other->Cell(0, 1).kind, Kind::Number);
}

// A workbook laid out as other writers than Excel lay it out (a copy of the
// pipeline tests' biff8_other_writer.xls): formula results that their cell's
// style shows as a date read as dates, as date cells do, and an error cell
// reads as the error Excel shows, as a formula's error result does.
TEST(XlsSheetReader, DatesAndErrorsOfFormulaAndErrorCells) {
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "biff8_other_writer.xls";
    const auto sheet = XlsSheetReader::Open(file, Utf8(u8"管线数据"));
    ASSERT_TRUE(sheet);
    using Kind = XlsCell::Kind;
    const ExpectedCell cases[] = {
        {1, 4, Kind::Date, "2024-01-01"},  {3, 4, Kind::DateTime, "2024-01-31 18:00:00"},
        {4, 4, Kind::Time, "18:00:00"},    {7, 1, Kind::Date, "2024-01-02"},
        {7, 0, Kind::Number, "13"},        {3, 6, Kind::Text, "#N/A"},
        {1, 6, Kind::Number, "1"},         {7, 4, Kind::Text, "#DIV/0!"},
    };
    expectCells(*sheet, cases);
}

TEST(XlsSheetReader, RefusesWhatIsNotAWorkbookOrLacksTheSheet) {
    TestFolder folder;
    writeTestFile(folder / "text.xls", "not a workbook");
    std::string error;
    EXPECT_FALSE(XlsSheetReader::Open(folder / "text.xls", "Sheet1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(XlsSheetReader::Open(folder / "missing.xls", "Sheet1"));
    // Damage that made FreeXL read past its buffer (a directory, a workbook
    // stream where FreeXL does not look for it) or free past a sheet's cells
    // (a second dimension record) is refused before FreeXL is given the file;
    // a cell below the rows its sheet declares makes FreeXL give the workbook
    // up.
    const std::filesystem::path data = std::getenv("STRATA_TEST_DATA");
    const std::pair<const char*, const char*> damaged[] = {
        {"xls_freexl_iconv_overread.xls", "(compound file directory chain damaged)"},
        {"xls_freexl_bad_free.xls", "(sheet with more than one dimension record)"},
        {"xls_freexl_mini_stream_overread.xls", "(workbook stream not at the start of the mini stream)"},
        {"xls_freexl_cut_off_overread.xls", "(workbook stream chain damaged)"},
        {"xls_freexl_mini_stream_end_overread.xls", "(label text past its record)"},
        {"xls_freexl_gives_up.xls", "(a record FreeXL cannot read)"},
    };
    for (const auto& [file, cause] : damaged) {
        SCOPED_TRACE(file);
        error.clear();
        EXPECT_FALSE(XlsSheetReader::SheetNames(data / file, &error));
        EXPECT_NE(error.find(std::string("not a workbook that can be read ") + cause), std::string::npos) << error;
        EXPECT_FALSE(XlsSheetReader::Open(data / file, Utf8(u8"雨水")));
    }
    const std::filesystem::path fixture = std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "users_reordered.xls";
    EXPECT_FALSE(XlsSheetReader::Open(fixture, "Sheet9"));
    const auto notes = XlsSheetReader::Open(fixture, "notes");
    ASSERT_TRUE(notes) << "sheet names compare without regard to case";
    EXPECT_EQ(notes->CellText(0, 0), Utf8(u8"这一页不是用户表"));
    EXPECT_EQ(notes->CellText(5, 5), "");
}

}  // namespace

// The workbook readers: sheet names in order, rows and cells as texts from
// .xlsx (shared and inline strings) and .xls, and malformed files refused
// with an error.
#include "PipelineWorkbooks.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include "platform/os/TextCodec.h"
#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>

#include <random>

namespace {

using Cells = std::vector<std::wstring>;

// Writes a zip of the named entries (deflated).
void writeZipFile(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

const std::string kWorkbookXml =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";

std::string sheetXml(const std::string& rows) {
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
           "</sheetData></worksheet>";
}

// Every row of every sheet, for comparing two readings of one workbook.
std::vector<std::pair<std::wstring, std::vector<Cells>>> readWhole(SpreadsheetWorkbook& book) {
    std::vector<std::pair<std::wstring, std::vector<Cells>>> sheets;
    for (const std::wstring& name : book.SheetNames()) {
        std::wstring error;
        EXPECT_TRUE(book.SelectSheet(name, error)) << platform::wideToUtf8(error);
        std::vector<Cells> rows;
        for (int32_t row = 0; row < book.RowCount(); ++row) rows.push_back(book.RowCells(row));
        sheets.emplace_back(name, rows);
    }
    return sheets;
}

TEST(SpreadsheetWorkbook, XlsxAndXlsGiveTheSameTexts) {
    TestFolder folder;
    std::wstring error;
    ASSERT_TRUE(writeXlsxWorkbook(folder / "shared.xlsx", twinWorkbook(), false));
    ASSERT_TRUE(writeXlsxWorkbook(folder / "inline.xlsx", twinWorkbook(), true));
    auto shared = SpreadsheetWorkbook::Open(folder / "shared.xlsx", error);
    ASSERT_NE(shared, nullptr) << platform::wideToUtf8(error);
    EXPECT_EQ(shared->SheetNames(), (Cells{L"雨水", L"污水"}));
    ASSERT_TRUE(shared->SelectSheet(L"雨水", error));
    EXPECT_EQ(shared->RowCount(), 9);
    EXPECT_EQ(shared->RowCells(4),
              (Cells{L"P1", L"", L"P2", L"", L"", L"600", L"", L"", L"200", L"100", L"10.5", L"", L"", L"2"}));
    EXPECT_EQ(shared->RowCells(6)[5], L"1200×600");
    EXPECT_EQ(shared->RowCells(7), (Cells{L"", L"", L"", L"", L"", L"300"}));  // up to the last non-empty cell
    EXPECT_TRUE(shared->RowCells(1).empty());
    EXPECT_TRUE(shared->RowCells(99).empty());
    EXPECT_FALSE(shared->SelectSheet(L"没有", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(shared->RowCount(), 0);

    const auto expected = readWhole(*shared);
    for (const std::filesystem::path& other : {folder / "inline.xlsx", storedTwinXls()}) {
        SCOPED_TRACE(other.string());
        auto book = SpreadsheetWorkbook::Open(other, error);
        ASSERT_NE(book, nullptr) << platform::wideToUtf8(error);
        EXPECT_EQ(readWhole(*book), expected);
    }
}

TEST(SpreadsheetWorkbook, NumbersReadAsTheirShortestText) {
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {{1200, L"1200"}, {0.5, L"0.5"}, {-3.25, L"-3.25"}, {12.3, L"12.3"}, {1e20, L"1e+20"}};
    for (const auto& c : cases) EXPECT_EQ(NumberCellText(c.value), c.text);
}

// A binary workbook as other programs write it (tests/data/make_biff8_texts_xls.py):
// 8-bit and UTF-16 texts, formatting runs, shared strings split across
// CONTINUE records, RK and NUMBER values, dates and times.
TEST(SpreadsheetWorkbook, BinaryWorkbookTexts) {
    std::wstring error;
    auto book = SpreadsheetWorkbook::Open(storedTwinXls().parent_path() / "biff8_texts.xls", error);
    ASSERT_NE(book, nullptr) << platform::wideToUtf8(error);
    EXPECT_EQ(book->SheetNames(), (Cells{L"文本", L"Second"}));
    ASSERT_TRUE(book->SelectSheet(L"文本", error)) << platform::wideToUtf8(error);
    EXPECT_EQ(book->RowCount(), 5);
    EXPECT_EQ(book->RowCells(0), (Cells{L"Latin é", L"雨水管线", L"雨水 P1", L"  blanks kept  "}));
    Cells latin, chinese;
    for (wchar_t i = 0; i < 4; ++i) {
        latin.push_back(std::wstring(3000, wchar_t(L'A' + i)));
        chinese.push_back(std::wstring(2500, wchar_t(0x7532 + i)));
    }
    EXPECT_EQ(book->RowCells(1), latin);
    EXPECT_EQ(book->RowCells(2), chinese);
    EXPECT_EQ(book->RowCells(3), (Cells{L"1200", L"12.34", L"-3", L"1e-07", L"2147483648", L"0.5", L"1"}));
    EXPECT_EQ(book->RowCells(4), (Cells{L"2024-01-01", L"2024-01-01 18:00:00", L"12:30:15", L"2026-12-20"}));
    ASSERT_TRUE(book->SelectSheet(L"Second", error));
    EXPECT_EQ(book->RowCells(0), Cells{L"ok"});
}

// A binary workbook laid out as other writers than Excel lay it out
// (tests/data/make_biff8_other_writer_xls.py, written record by record from
// the format): shared strings going on in CONTINUE records inside their
// characters, formatting runs and phonetic block; LABEL records of both text
// forms; RK and MULRK values of the four RK forms, BLANK and MULBLANK cells,
// truths and errors, dates and times of built-in and own formats, rows left
// empty; formula cells of own and shared formulas with their stored results,
// a text result going on in a CONTINUE record, and a date result shown as
// its cell's format shows it.
TEST(SpreadsheetWorkbook, BinaryWorkbookOfAnotherWriter) {
    std::wstring error;
    auto book = SpreadsheetWorkbook::Open(storedTwinXls().parent_path() / "biff8_other_writer.xls", error);
    ASSERT_NE(book, nullptr) << platform::wideToUtf8(error);
    EXPECT_EQ(book->SheetNames(), (Cells{L"管线数据", L"Second"}));
    ASSERT_TRUE(book->SelectSheet(L"管线数据", error)) << platform::wideToUtf8(error);
    EXPECT_EQ(book->RowCount(), 10);
    const std::vector<Cells> rows = {
        {L"编号", L"起点高程", L"终点高程", L"管径", L"日期", L"备注"},
        {L"P1", L"12", L"10.25", L"0.3", L"2024-01-01", L"雨水 P1 富文本", L"1"},
        {},
        {L"P2", L"", L"", L"1.5", L"2024-01-31 18:00:00", L"東京", L"#N/A"},
        {L"-123456", L"-0.05", L"1e-07", L"1099511627776", L"18:00:00", std::wstring(6000, L'C')},
        {L"label cell", L"标签", L"", L"", L"", std::wstring(4200, L'管')},
        {},
        {L"13", L"2024-01-02", L"文本结果", L"1", L"#DIV/0!"},
        {L"2.5", std::wstring(6000, L'D')},
        {L"-1", L"共享"},
    };
    for (size_t row = 0; row < rows.size(); ++row) {
        const Cells got = book->RowCells(static_cast<int32_t>(row));
        EXPECT_EQ(got, rows[row]) << "row " << row << ": " << [&] {
            std::string text;
            for (const std::wstring& cell : got) text += "[" + platform::wideToUtf8(cell.substr(0, 40)) + "]";
            return text;
        }();
    }
    ASSERT_TRUE(book->SelectSheet(L"Second", error)) << platform::wideToUtf8(error);
    EXPECT_EQ(book->RowCells(0), (Cells{L"ok", L"7"}));
}

// Formula cells as Excel saves them (tests/data/make_formula_results_xls.py)
// read as the results the workbook keeps for them: numbers, texts of both
// forms, a truth value as 1, an error as Excel shows it; an empty text leaves
// the cell empty.
// A sheet takes only its own formulas' results.
TEST(SpreadsheetWorkbook, FormulaCellsReadAsTheirStoredResults) {
    std::wstring error;
    auto book = SpreadsheetWorkbook::Open(storedTwinXls().parent_path() / "formula_results.xls", error);
    ASSERT_NE(book, nullptr) << platform::wideToUtf8(error);
    EXPECT_EQ(book->SheetNames(), (Cells{L"Other", L"管线"}));
    ASSERT_TRUE(book->SelectSheet(L"管线", error)) << platform::wideToUtf8(error);
    EXPECT_EQ(book->RowCount(), 3);
    EXPECT_EQ(book->RowCells(1), (Cells{L"P1", L"12.5", L"10.25", L"2.25", L"雨水P1", L"pipe P1", L"1",
                                      L"#DIV/0!"}));
    EXPECT_EQ(book->RowCells(2), (Cells{L"P2", L"", L"", L"2250000"}));
    ASSERT_TRUE(book->SelectSheet(L"Other", error)) << platform::wideToUtf8(error);
    EXPECT_EQ(book->RowCount(), 1);
    EXPECT_EQ(book->RowCells(0), (Cells{L"5", L"6"}));
}

// Workbooks of Excel 5/95 (tests/data/make_biff5_codepages_xls.py) keep their
// texts in the code page their CODEPAGE record names: sheet names, text cells
// and the text results of formulas read in that code page (Western,
// Traditional Chinese, Japanese and Simplified Chinese), not as Latin-1.
TEST(SpreadsheetWorkbook, Biff5TextsAreReadInTheirWorkbooksCodePage) {
    const struct {
        const char* file;
        const wchar_t* sheet;
        Cells titles;
        const wchar_t* formulaText;
    } cases[] = {
        {"biff5_cp1252.xls", L"Données", {L"Größe", L"naïve"}, L"Straße €"},
        {"biff5_cp950.xls", L"管線", {L"編號", L"雨水"}, L"雨水管線"},
        {"biff5_cp932.xls", L"配管", {L"番号", L"ｶﾀｶﾅ"}, L"雨水配管"},
        {"biff5_cp936.xls", L"管线", {L"编号", L"雨水"}, L"雨水管线"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::wstring error;
        auto book = SpreadsheetWorkbook::Open(storedTwinXls().parent_path() / c.file, error);
        ASSERT_NE(book, nullptr) << platform::wideToUtf8(error);
        EXPECT_EQ(book->SheetNames(), Cells{c.sheet});
        ASSERT_TRUE(book->SelectSheet(c.sheet, error)) << platform::wideToUtf8(error);
        EXPECT_EQ(book->RowCells(0), c.titles);
        EXPECT_EQ(book->RowCells(1), Cells{c.formulaText});
    }
}

TEST(SpreadsheetWorkbook, MalformedWorkbooksAreRefused) {
    TestFolder folder;
    ASSERT_TRUE(writeXlsxWorkbook(folder / "good.xlsx", twinWorkbook()));
    const std::string good = readTestFile(folder / "good.xlsx");
    std::string sparse;
    for (int row = 1; row <= 300; ++row) sparse += "<row><c r=\"XFD" + std::to_string(row) + "\"><v>1</v></c></row>";
    const std::string rels =
        R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
    auto withSheet = [&](const std::string& rows, const std::string& strings = "") {
        std::vector<std::pair<std::string, std::string>> entries{
            {"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", rels},
            {"xl/worksheets/sheet1.xml", sheetXml(rows)}};
        if (!strings.empty()) entries.emplace_back("xl/sharedStrings.xml", strings);
        return entries;
    };
    const struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> zip;  // empty: `bytes` as they stand
        std::string bytes;
        bool opens;
    } cases[] = {
        {"not a workbook", {}, "just some text", false},
        {"truncated", {}, good.substr(0, good.size() / 2), false},
        {"no workbook part", {{"xl/other.xml", "<a/>"}}, "", false},
        {"workbook part not XML", {{"xl/workbook.xml", "<workbook><sheets>"}}, "", false},
        {"bad cell reference", withSheet(R"(<row r="1"><c r="1A"><v>1</v></c></row>)"), "", true},
        {"row number out of range", withSheet(R"(<row r="0"><c><v>1</v></c></row>)"), "", true},
        {"shared string past the table", withSheet(R"(<row><c t="s"><v>5</v></c></row>)", "<sst><si><t>a</t></si></sst>"),
         "", true},
        {"sparse cells past the cap", withSheet(sparse), "", true},
        {"sheet part missing", {{"xl/workbook.xml", kWorkbookXml}}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = folder / "bad.xlsx";
        std::filesystem::remove(path);
        if (c.zip.empty())
            writeTestFile(path, c.bytes);
        else
            writeZipFile(path, c.zip);
        std::wstring error;
        auto book = SpreadsheetWorkbook::Open(path, error);
        ASSERT_EQ(book != nullptr, c.opens) << platform::wideToUtf8(error);
        if (!book) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_EQ(book->SheetNames(), Cells{L"S"});
        EXPECT_FALSE(book->SelectSheet(L"S", error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(book->RowCount(), 0);
    }
    std::wstring error;
    EXPECT_EQ(SpreadsheetWorkbook::Open(folder / "missing.xlsx", error), nullptr);
    EXPECT_EQ(SpreadsheetWorkbook::Open(folder.path(), error), nullptr);
}

TEST(SpreadsheetWorkbook, OversizedPartsAreRefusedBeforeTheyAreRead) {
    TestFolder folder;
    std::string huge(size_t(SpreadsheetWorkbook::kMaxPartBytes) + 1, ' ');
    huge.replace(0, kWorkbookXml.size(), kWorkbookXml);
    writeZipFile(folder / "huge.xlsx", {{"xl/workbook.xml", huge}});
    std::wstring error;
    EXPECT_EQ(SpreadsheetWorkbook::Open(folder / "huge.xlsx", error), nullptr);
    EXPECT_FALSE(error.empty());
}

// The entries of a zip file, in order.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::filesystem::path& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) return entries;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[256] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string bytes(info.uncompressed_size, '\0');
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        const int got = unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        if (got != int(bytes.size())) break;
        entries.emplace_back(name, bytes);
    }
    unzClose(zip);
    return entries;
}

// Damaged XML text: numbers and cell references made edge values, bits
// flipped, markup put in, bytes taken out, the text cut short.
std::string damagedXml(std::string text, std::mt19937& random) {
    static const char* const kValues[] = {"0", "-1", "1048577", "4294967296", "99999999999", "XFD1048576", "XFE1",
                                          "A0", "1e308", "nan", ""};
    static const char* const kMarkup[] = {"<row>", "</row>", "<c t=\"s\"><v>7</v></c>", "<c r=\"ZZZZ9\">", "<![CDATA[",
                                          "&#0;", "&bogus;", "<si>", "<", "\""};
    return damagedMarkup(std::move(text), kValues, kMarkup, "\">", "\"<", 8, random);
}

TEST(XlsxFuzz, DamagedWorkbookPartsOpenAndReadOrAreRefused) {
    TestFolder folder;
    std::vector<std::vector<std::pair<std::string, std::string>>> seeds;
    for (const bool inlineStrings : {false, true}) {
        const std::filesystem::path path = folder / "seed.xlsx";
        ASSERT_TRUE(writeXlsxWorkbook(path, twinWorkbook(), inlineStrings));
        seeds.push_back(zipEntries(path));
        ASSERT_GE(seeds.back().size(), 3u);
    }
    std::mt19937 random(fuzzSeed(20261226u));
    int opened = 0, refused = 0;
    const int rounds = fuzzRounds(400);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::pair<std::string, std::string>> entries = seeds[static_cast<size_t>(round) % seeds.size()];
        auto& [name, text] = entries[random() % entries.size()];
        text = damagedXml(text, random);
        const std::filesystem::path path = folder / "damaged.xlsx";
        std::filesystem::remove(path);
        writeZipFile(path, entries);
        ++(expectDamagedWorkbookRefusedOrBounded(path, name) ? refused : opened);
    }
    EXPECT_GT(opened, rounds / 10);
    EXPECT_GT(refused, 0);
}

}  // namespace

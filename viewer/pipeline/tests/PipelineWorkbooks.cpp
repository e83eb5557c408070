/*
 * Builds and judges the workbooks of the pipeline tests. The sheets from twinWorkbook can go
 * through writeXlsxWorkbook to become an .xlsx file. For .xls, storedXlsRecord finds a record in
 * the file's bytes and rewriteXlsRecord changes it in place, with xlsDimensionRecord supplying a
 * payload. The last function opens a damaged file through SpreadsheetWorkbook and reports failures
 * to the running gtest test.
 */
#include "PipelineWorkbooks.h"

#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <stdexcept>

bool writeXlsxWorkbook(const std::filesystem::path& path, const std::vector<WorkbookSheet>& sheets,
                       bool inlineStrings) {
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes strings into the cells and flushes each row as
    // the next begins, so the rows of a sheet must then come in ascending order.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const std::string tmp = path.parent_path().string();
    // The options keep only a pointer, so `tmp` has to outlive the workbook's use of it.
    options.tmpdir = const_cast<char*>(tmp.c_str());
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book) return false;
    for (const WorkbookSheet& sheet : sheets) {
        lxw_worksheet* page = workbook_add_worksheet(book, sheet.name.c_str());
        // Leaves the loop rather than the function, so that workbook_close still releases the
        // book.
        if (!page) break;
        for (const WorkbookRow& row : sheet.rows) {
            for (size_t column = 0; column < row.cells.size(); ++column) {
                const WorkbookCell& cell = row.cells[column];
                if (const double* number = std::get_if<double>(&cell))
                    worksheet_write_number(page, lxw_row_t(row.row), lxw_col_t(column), *number, nullptr);
                else if (const std::string* text = std::get_if<std::string>(&cell))
                    worksheet_write_string(page, lxw_row_t(row.row), lxw_col_t(column), text->c_str(), nullptr);
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

std::vector<WorkbookSheet> twinWorkbook() {
    // An empty cell writes nothing but holds its column: in row 4 it puts 600 in column 5.
    const WorkbookCell _;
    using T = std::string;
    return {
        {"雨水",
         {{0, {T("雨水管线")}},
          {2, {T("X1"), _, T("X2"), _, _, 600.0, _, _, 1.0, 2.0, 3.0, _, _, 1.0}},
          {3, {T("点号"), _, T("连接点"), _, _, T("管径")}},
          {4, {T("P1"), _, T("P2"), _, _, 600.0, _, _, 200.0, 100.0, 10.5, _, _, 2.0}},
          {5, {T("P2"), _, T("P1"), _, _, _, _, _, 210.0, 110.0, 10.0, _, _, 1.5}},
          {6, {_, _, T("P3"), _, _, T("1200×600"), _, _, 220.0, 120.0, 9.8, _, _, 1.2}},
          {7, {_, _, _, _, _, T("300")}},
          {8, {T("P2"), _, T("P3"), _, _, 400.0, _, _, 1.0, 1.0, 1.0, _, _, 1.0}}}},
        {"污水",
         {{4, {T("W1"), _, T("W2"), _, _, T("800×600"), _, _, 300.0, 400.0, 12.0, _, _, 3.0}},
          {5, {T("W2"), _, T("W1"), _, _, T("800×600"), _, _, 310.0, 410.0, 12.25, _, _, 3.0}}}},
    };
}

namespace {

// Little-endian: bytes 09 08 give 0x0809. The uint8_t casts stop sign extension; the caller
// ensures that `at + 1` is inside the book.
uint16_t storedU16(const std::string& book, size_t at) {
    return uint16_t(uint8_t(book[at]) | (uint8_t(book[at + 1]) << 8));
}

}  // namespace

size_t storedXlsRecord(const std::string& book, int substream, uint16_t type) {
    constexpr size_t kStreamStart = 512;
    constexpr uint16_t kBof = 0x0809;
    int bofs = 0;
    for (size_t at = kStreamStart; at + 4 <= book.size();) {
        const uint16_t recordType = storedU16(book, at);
        const uint16_t length = storedU16(book, at + 2);
        if (recordType == 0 && length == 0) break;
        // Counted before the comparison, so a search for the BOF type finds the substream's own
        // BOF; substream 1 matches while `bofs` is 2.
        if (recordType == kBof) ++bofs;
        if (recordType == type && bofs == substream + 1) return at;
        at += 4 + length;
    }
    return std::string::npos;
}

void rewriteXlsRecord(std::string& book, size_t at, uint16_t type, const std::string& data) {
    // npos is tested first because npos + 4 wraps round to 3 and would pass the size test.
    if (at == std::string::npos || at + 4 > book.size() || data.size() > storedU16(book, at + 2))
        throw std::out_of_range("no such record, or the data does not fit it");
    book[at] = char(type & 0xFF);
    book[at + 1] = char(type >> 8);
    // Replaces equally many bytes, so later records keep their offsets; payload bytes past `data`
    // keep their old values.
    book.replace(at + 4, data.size(), data);
}

std::string xlsDimensionRecord(uint32_t rows, uint16_t columns) {
    // The first row (bytes 0 to 3) and first column (8 and 9) stay zero. For 0x01000000 rows and
    // 0x100 columns, only bytes 7 and 11 become 1.
    std::string data(14, '\0');
    for (int i = 0; i < 4; ++i) data[4 + i] = char((rows >> (8 * i)) & 0xFF);
    data[10] = char(columns & 0xFF);
    data[11] = char(columns >> 8);
    return data;
}

bool expectDamagedWorkbookRefusedOrBounded(const std::filesystem::path& path, const std::string& name) {
    std::wstring error;
    auto book = SpreadsheetWorkbook::Open(path, error);
    if (!book) {
        EXPECT_FALSE(error.empty()) << name;
        return true;
    }
    for (const std::wstring& sheet : book->SheetNames()) {
        if (!book->SelectSheet(sheet, error)) {
            EXPECT_FALSE(error.empty()) << name;
            EXPECT_EQ(book->RowCount(), 0);
            continue;
        }
        EXPECT_LE(book->RowCount(), SpreadsheetWorkbook::kMaxRows);
        // EXPECT_LE does not stop the test, so this avoids walking an excessive row count.
        if (book->RowCount() > SpreadsheetWorkbook::kMaxRows) continue;
        uint64_t cells = 0;
        // Stops once the total passes the cap, overshooting by at most one row's cells.
        for (int32_t row = 0; row < book->RowCount() && cells <= SpreadsheetWorkbook::kMaxCells; ++row)
            cells += book->RowCells(row).size();
        EXPECT_LE(cells, SpreadsheetWorkbook::kMaxCells);
    }
    return false;
}

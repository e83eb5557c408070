#pragma once

#include "collab/admin/xls/XlsCell.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes a workbook of the older Excel format (BIFF8 in a compound file)
// the way Excel stores one: texts in the shared-string table, each text
// cell a reference into it; numbers as number cells; dates and times as
// numbers of days since 1899-12-30 in the built-in date, date-and-time and
// time formats.
//
// The workbook has the rows sheet, named at construction, which AppendRow
// fills with text rows (cells cut to 255 characters; empty texts leave the
// cell blank); further sheets (AddSheet) are placed before or after it and
// filled cell by cell (SetCell; texts up to the format's 32767 characters).
class XlsWorkbookWriter {
public:
    // The rows a worksheet of the format holds, and its columns.
    static constexpr std::size_t kMaxRows = 65536;
    static constexpr std::size_t kMaxColumns = 256;
    static constexpr std::size_t kMaxCellChars = 255;
    static constexpr std::size_t kMaxTextChars = 32767;
    // The sheets a workbook of the format may hold.
    static constexpr std::size_t kMaxSheets = 4096;
    // The index of the rows sheet.
    static constexpr std::size_t kRowsSheet = 0;

    // A workbook whose rows sheet is named `sheetName` (see IsValidSheetName).
    explicit XlsWorkbookWriter(std::u16string sheetName);

    // True for a name Excel accepts for a sheet: 1 to 31 characters, none of
    // them : \ / ? * [ ] or a control character.
    static bool IsValidSheetName(const std::u16string& name);

    // Adds an empty sheet named `name` (cut to 31 characters), placed before
    // the rows sheet (and after the sheets placed before it so far) or after
    // every sheet so far. Answers its index for SetCell; the rows sheet's is
    // kRowsSheet.
    std::size_t AddSheet(std::u16string name, bool beforeRowsSheet);
    std::size_t SheetCount() const { return m_sheets.size(); }

    // Appends a row of text cells to the rows sheet (at most kMaxColumns);
    // false, with nothing added, when the sheet is full or the row too wide.
    bool AppendRow(const std::vector<std::u16string>& cells);
    // Sets one cell of sheet `sheet`; cells of a sheet are set row by row,
    // left to right. False, with nothing set, outside the sheet's bounds,
    // for an unknown sheet or out of that order.
    bool SetCell(std::size_t sheet, uint32_t row, uint16_t column, const XlsCell& cell);

    // The rows of the rows sheet.
    std::size_t RowCount() const { return m_sheets[kRowsSheet].rows; }

    // The workbook stream (the BIFF8 records).
    std::string WorkbookStream() const;
    // The whole file: the workbook stream in a compound file.
    std::string FileBytes() const;

    // Writes the file through a temporary file beside `path`, renamed over it
    // once complete (an existing file's access rights are kept); false (with
    // `error` set and any old file kept) when it cannot be written.
    bool Save(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    struct PlacedCell {
        uint32_t row;
        uint16_t column;
        XlsCell::Kind kind;
        std::u16string text;
        double number;
    };
    struct Sheet {
        std::u16string name;
        std::vector<PlacedCell> cells;  // row by row, left to right
        std::size_t rows = 0;           // rows spanned (the last row with a cell, plus 1)
        std::size_t columns = 0;
    };

    void Place(Sheet& sheet, uint32_t row, uint16_t column, XlsCell::Kind kind, std::u16string text, double number);

    std::vector<Sheet> m_sheets;
    std::vector<std::size_t> m_order;  // the sheets' indices in the workbook's order
};

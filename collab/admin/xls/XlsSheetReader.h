#pragma once

#include "collab/admin/xls/XlsCell.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One worksheet of a workbook of the older Excel format (.xls), read through
// FreeXL. Texts are UTF-8; a number reads as its shortest decimal text
// (123 as "123", 1.5 as "1.5"); a blank cell reads as "". A formula cell
// reads as the result the workbook keeps for it (a number, a text, or a truth
// value as 1 or 0, an error as Excel shows it: "#DIV/0!"). Sheet names compare without regard
// to the case of Latin letters (SameSheetName).
class XlsSheetReader {
public:
    // Opens the sheet named `sheetName` (Latin letters in any case); null with
    // `error` set when the file is not such a workbook or has no such sheet.
    static std::unique_ptr<XlsSheetReader> Open(const std::filesystem::path& path, const std::string& sheetName,
                                                std::string* error = nullptr);
    // Opens the sheet at `index` (0 first) of the workbook; null with `error`
    // set when the file is not such a workbook or has no such sheet.
    static std::unique_ptr<XlsSheetReader> OpenIndex(const std::filesystem::path& path, uint16_t index,
                                                     std::string* error = nullptr);
    // The names of the workbook's worksheets in their order (UTF-8); nullopt
    // with `error` set when the file is not a workbook that can be read.
    static std::optional<std::vector<std::string>> SheetNames(const std::filesystem::path& path,
                                                              std::string* error = nullptr);
    ~XlsSheetReader();
    XlsSheetReader(const XlsSheetReader&) = delete;
    XlsSheetReader& operator=(const XlsSheetReader&) = delete;

    uint32_t RowCount() const { return m_nRows; }
    uint16_t ColumnCount() const { return m_nColumns; }

    // The text of a cell; "" outside the sheet.
    std::string CellText(uint32_t row, uint16_t column) const;
    // The value of a cell with its kind; blank outside the sheet. A formula
    // cell reads as its stored result (a text or a number), not its formula.
    XlsCell Cell(uint32_t row, uint16_t column) const;

private:
    XlsSheetReader(const void* handle, uint32_t rows, uint16_t columns);
    // The stored result of the formula cell at `row`, `column`; null when it is no such cell.
    const XlsCell* FormulaResult(uint32_t row, uint16_t column) const;

    const void* m_handle;
    uint32_t m_nRows;
    uint16_t m_nColumns;
    // The sheet's formula cells with their results, by row and column.
    std::map<std::pair<uint32_t, uint16_t>, XlsCell> m_formulaResults;
};

// True when two sheet names (UTF-8) are the same but for the case of Latin letters.
bool SameSheetName(std::string_view a, std::string_view b);

#pragma once

// A spreadsheet workbook read for the pipeline import: the worksheet names in
// sheet order, and for one worksheet at a time its row count and the cells of
// a row as texts in column order. Office Open XML workbooks (.xlsx) are read
// with minizip and pugixml, the older binary workbooks (.xls) with FreeXL; the
// kind is told by the file's first bytes, not by its name. Numbers read as
// their shortest decimal text (1200 as "1200", 0.5 as "0.5"), so both kinds
// of one workbook give the same texts. Nothing is written.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SpreadsheetWorkbook {
public:
    // Caps on what one workbook may hold; more is refused as malformed.
    static constexpr uint64_t kMaxPartBytes = 64u << 20;
    static constexpr int32_t kMaxRows = 1048576;
    static constexpr int32_t kMaxColumns = 16384;
    static constexpr uint64_t kMaxCells = 4u << 20;

    // The workbook at `path`; null with `error` set when the file is missing,
    // unreadable or not a workbook of either kind.
    static std::unique_ptr<SpreadsheetWorkbook> Open(const std::filesystem::path& path, std::wstring& error);
    virtual ~SpreadsheetWorkbook() = default;

    // The worksheet names in sheet order.
    const std::vector<std::wstring>& SheetNames() const { return m_sheetNames; }
    // Makes the worksheet `name` current and reads it; false with `error`
    // set (and no current sheet) when it is absent or malformed.
    bool SelectSheet(const std::wstring& name, std::wstring& error);
    // The current sheet's row count: its highest used row index plus one.
    int32_t RowCount() const { return m_rows.empty() ? 0 : m_rows.rbegin()->first + 1; }
    // The cells of row `row` (from 0) up to its last non-empty one; empty
    // for an empty row or a row outside the sheet.
    std::vector<std::wstring> RowCells(int32_t row) const;

protected:
    using Rows = std::map<int32_t, std::vector<std::wstring>>;
    // Reads worksheet `index` into `rows`; false with `error` set.
    virtual bool LoadSheet(size_t index, Rows& rows, std::wstring& error) = 0;
    // Stores a non-empty cell, growing its row; `cellCount` counts the
    // cells stored so far, empty ones before it included. False past the caps.
    static bool PutCell(Rows& rows, int32_t row, int32_t column, std::wstring text, uint64_t& cellCount);

    std::vector<std::wstring> m_sheetNames;

private:
    Rows m_rows;
};

// The shortest decimal text of a number, in the C locale.
std::wstring NumberCellText(double value);

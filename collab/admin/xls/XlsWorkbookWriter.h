#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes a workbook of the older Excel format (BIFF8 in a compound file)
// with one worksheet of text cells, the way Excel stores them: the texts in
// the shared-string table, each cell a reference into it. Cells hold at most
// 255 characters (longer texts are cut); empty texts leave the cell blank.
class XlsWorkbookWriter {
public:
    // The rows a worksheet of the format holds, and its columns.
    static constexpr std::size_t kMaxRows = 65536;
    static constexpr std::size_t kMaxColumns = 256;
    static constexpr std::size_t kMaxCellChars = 255;

    // A workbook whose one sheet is named `sheetName` (see IsValidSheetName).
    explicit XlsWorkbookWriter(std::u16string sheetName);

    // True for a name Excel accepts for a sheet: 1 to 31 characters, none of
    // them : \ / ? * [ ] or a control character.
    static bool IsValidSheetName(const std::u16string& name);

    // Appends a row of cells (at most kMaxColumns); false, with nothing
    // added, when the sheet is full or the row too wide.
    bool AppendRow(const std::vector<std::u16string>& cells);

    std::size_t RowCount() const { return m_rows.size(); }

    // The workbook stream (the BIFF8 records).
    std::string WorkbookStream() const;
    // The whole file: the workbook stream in a compound file.
    std::string FileBytes() const;

    // Writes the file through a temporary file beside `path`, renamed over it
    // once complete; false (with `error` set and any old file kept) when it
    // cannot be written.
    bool Save(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    std::u16string m_sheetName;
    std::vector<std::vector<std::u16string>> m_rows;
};

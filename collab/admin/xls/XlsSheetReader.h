#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// One worksheet of a workbook of the older Excel format (.xls), read through
// FreeXL. Texts are UTF-8; a number reads as its shortest decimal text
// (123 as "123", 1.5 as "1.5"); a blank cell reads as "".
class XlsSheetReader {
public:
    // Opens the sheet named `sheetName` (Latin letters in any case); null with
    // `error` set when the file is not such a workbook or has no such sheet.
    static std::unique_ptr<XlsSheetReader> Open(const std::filesystem::path& path, const std::string& sheetName,
                                                std::string* error = nullptr);
    ~XlsSheetReader();
    XlsSheetReader(const XlsSheetReader&) = delete;
    XlsSheetReader& operator=(const XlsSheetReader&) = delete;

    uint32_t RowCount() const { return m_nRows; }
    uint16_t ColumnCount() const { return m_nColumns; }

    // The text of a cell; "" outside the sheet.
    std::string CellText(uint32_t row, uint16_t column) const;

private:
    XlsSheetReader(const void* handle, uint32_t rows, uint16_t columns);

    const void* m_handle;
    uint32_t m_nRows;
    uint16_t m_nColumns;
};

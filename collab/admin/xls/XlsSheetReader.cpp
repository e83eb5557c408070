#include "collab/admin/xls/XlsSheetReader.h"

#include <freexl.h>

#include <charconv>
#include <string_view>

namespace {

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// Sheet names compare without regard to the case of Latin letters.
bool SameSheetName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool SetReaderError(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

XlsSheetReader::XlsSheetReader(const void* handle, uint32_t rows, uint16_t columns)
    : m_handle(handle), m_nRows(rows), m_nColumns(columns) {}

XlsSheetReader::~XlsSheetReader() { freexl_close(m_handle); }

std::unique_ptr<XlsSheetReader> XlsSheetReader::Open(const std::filesystem::path& path, const std::string& sheetName,
                                                     std::string* error) {
    const void* handle = nullptr;
    const int opened = freexl_open(path.c_str(), &handle);
    if (opened != FREEXL_OK) {
        if (handle) freexl_close(handle);
        SetReaderError(error, path.string() + " is not a workbook that can be read (FreeXL " +
                                  std::to_string(opened) + ")");
        return nullptr;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) sheets = 0;
    for (unsigned int i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name) continue;
        if (!SameSheetName(name, sheetName)) continue;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
            break;
        }
        return std::unique_ptr<XlsSheetReader>(new XlsSheetReader(handle, rows, columns));
    }
    freexl_close(handle);
    SetReaderError(error, path.string() + " has no sheet \"" + sheetName + "\"");
    return nullptr;
}

std::string XlsSheetReader::CellText(uint32_t row, uint16_t column) const {
    if (row >= m_nRows || column >= m_nColumns) return {};
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(m_handle, row, column, &cell) != FREEXL_OK) return {};
    switch (cell.type) {
        case FREEXL_CELL_INT: return std::to_string(cell.value.int_value);
        case FREEXL_CELL_DOUBLE: return NumberText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return cell.value.text_value ? std::string(cell.value.text_value) : std::string();
        default: return {};
    }
}

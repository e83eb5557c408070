/*
 * Reads worksheets through FreeXL and merges in formula results taken from a second pass over the
 * file. Opening by name lists the sheet names with one handle, closes it, and opens the file anew
 * by index. A handle is either closed on the spot or owned by a reader, which closes it when
 * destroyed. Cell lookups test the range first, then the stored formula results, and ask FreeXL
 * last. Failures to open give null or nullopt and put the cause in the caller's optional error
 * string.
 */
#include "collab/admin/xls/XlsSheetReader.h"

#include "platform/os/XlsWorkbookCheck.h"

#include <freexl.h>

#include <charconv>
#include <string_view>

namespace {

// Without a format argument to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 12.34 gives "12.34", 1200.0 gives "1200" and 0.0000001 gives "1e-07".
std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// `error` may be null when the caller wants no cause. It is written on failure only, so a text
// from an earlier call survives a success.
bool SetReaderError(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Opens the workbook; null with `error` set when its structure does not pass
// the check that FreeXL needs, or FreeXL cannot read it.
const void* OpenWorkbook(const std::filesystem::path& path, std::string* error, unsigned int& sheets) {
    std::string damage;
    if (!platform::checkXlsWorkbookFile(path, &damage)) {
        SetReaderError(error, path.string() + " is not a workbook that can be read (" + damage + ")");
        return nullptr;
    }
    // FreeXL answers FREEXL_OK with no handle when a record of the workbook
    // fails to read (a cell outside its sheet's size): that is a refusal too.
    const void* handle = nullptr;
    const int opened = freexl_open(path.c_str(), &handle);
    if (opened != FREEXL_OK || !handle) {
        // The caller gets only null, so a handle that came with an error code has to be closed
        // here or it leaks.
        if (handle) freexl_close(handle);
        const std::string cause = opened == FREEXL_OK ? "a record FreeXL cannot read" : "FreeXL " + std::to_string(opened);
        SetReaderError(error, path.string() + " is not a workbook that can be read (" + cause + ")");
        return nullptr;
    }
    // An unreadable count becomes 0: the workbook still opens, but SheetNames gives an empty list
    // and OpenIndex refuses whatever index it is asked for.
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) sheets = 0;
    return handle;
}

}  // namespace

// Folds ASCII letters only, so "NOTES" equals "notes" but "É" differs from "é". The bytes of a
// multi-byte UTF-8 character lie outside A-Z and are compared as they are.
bool SameSheetName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Takes over the handle, whose worksheet must already be selected: the later cell reads pass a row
// and a column but no sheet.
XlsSheetReader::XlsSheetReader(const void* handle, uint32_t rows, uint16_t columns)
    : m_handle(handle), m_nRows(rows), m_nColumns(columns) {}

XlsSheetReader::~XlsSheetReader() { freexl_close(m_handle); }

std::unique_ptr<XlsSheetReader> XlsSheetReader::Open(const std::filesystem::path& path, const std::string& sheetName,
                                                     std::string* error) {
    const std::optional<std::vector<std::string>> names = SheetNames(path, error);
    if (!names) return nullptr;
    // A position in this list is also FreeXL's sheet index, because SheetNames gives up rather
    // than skip a name it cannot read. The first match wins.
    for (std::size_t i = 0; i < names->size(); ++i) {
        if (SameSheetName((*names)[i], sheetName)) return OpenIndex(path, static_cast<uint16_t>(i), error);
    }
    SetReaderError(error, path.string() + " has no sheet \"" + sheetName + "\"");
    return nullptr;
}

std::unique_ptr<XlsSheetReader> XlsSheetReader::OpenIndex(const std::filesystem::path& path, uint16_t index,
                                                          std::string* error) {
    unsigned int sheets = 0;
    const void* handle = OpenWorkbook(path, error, sheets);
    if (!handle) return nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    const char* name = nullptr;
    // The order matters: the dimensions are those of the active worksheet, so the selection has to
    // come first.
    if (index < sheets && freexl_select_active_worksheet(handle, index) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK &&
        freexl_get_worksheet_name(handle, index, &name) == FREEXL_OK && name) {
        // From here the reader owns the handle, so the early return below must not close it; the
        // reader's destructor does.
        std::unique_ptr<XlsSheetReader> reader(new XlsSheetReader(handle, rows, columns));
        // FreeXL reads no formula records: the results the workbook keeps
        // for its formula cells are taken from the file itself.
        std::optional<std::vector<platform::XlsFormulaResult>> results = platform::xlsFormulaResultsFile(path, name);
        // An empty list is fine and means no formula results; nullopt refuses the whole sheet, so
        // that its formula cells do not silently read as blank.
        if (!results) {
            SetReaderError(error, path.string() + ": sheet " + std::to_string(index) + " holds too many formulas");
            return nullptr;
        }
        for (platform::XlsFormulaResult& result : *results) {
            // Both lookups refuse positions outside the dimensions, so such a result could never
            // be read. With 10 rows, row 9 is the last one kept.
            if (result.row >= rows || result.column >= columns) continue;
            XlsCell cell;
            if (result.kind == platform::XlsFormulaResult::Kind::Text) {
                cell.kind = XlsCell::Kind::Text;
                cell.text = std::move(result.text);
            } else if (result.shown != platform::NumberShown::Number) {
                // A number its cell's style shows as a date or time is one, as a date cell is.
                cell.kind = result.shown == platform::NumberShown::Date       ? XlsCell::Kind::Date
                            : result.shown == platform::NumberShown::DateTime ? XlsCell::Kind::DateTime
                                                                              : XlsCell::Kind::Time;
                // Only the finished text is kept; `number` stays 0, just as Cell leaves it for
                // FreeXL's own date cells.
                cell.text = std::move(result.shownText);
            } else {
                cell.kind = XlsCell::Kind::Number;
                cell.number = result.number;
            }
            reader->m_formulaResults[{result.row, result.column}] = std::move(cell);
        }
        return reader;
    }
    // Reached when the index is out of range or one of the FreeXL calls above failed. No reader
    // has taken the handle, so it is closed here.
    freexl_close(handle);
    SetReaderError(error, path.string() + " has no sheet " + std::to_string(index));
    return nullptr;
}

std::optional<std::vector<std::string>> XlsSheetReader::SheetNames(const std::filesystem::path& path,
                                                                   std::string* error) {
    unsigned int sheets = 0;
    const void* handle = OpenWorkbook(path, error, sheets);
    if (!handle) return std::nullopt;
    std::vector<std::string> names;
    for (unsigned int i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        // One unreadable name fails the whole list, since leaving it out would shift the index of
        // each sheet after it.
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name) {
            freexl_close(handle);
            SetReaderError(error, path.string() + ": the name of sheet " + std::to_string(i) + " cannot be read");
            return std::nullopt;
        }
        // Copied at once, because the name's memory belongs to the handle that is closed below.
        names.emplace_back(name);
    }
    freexl_close(handle);
    return names;
}

// The pointer leads into the reader's own map, so it must not outlive the reader. Null sends the
// caller on to FreeXL.
const XlsCell* XlsSheetReader::FormulaResult(uint32_t row, uint16_t column) const {
    const auto found = m_formulaResults.find({row, column});
    return found == m_formulaResults.end() ? nullptr : &found->second;
}

// Blank cells, positions out of range and failed reads all give an empty text, so the caller
// cannot tell them apart.
std::string XlsSheetReader::CellText(uint32_t row, uint16_t column) const {
    if (row >= m_nRows || column >= m_nColumns) return {};
    if (const XlsCell* result = FormulaResult(row, column))
        return result->kind == XlsCell::Kind::Number ? NumberText(result->number) : result->text;
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(m_handle, row, column, &cell) != FREEXL_OK) return {};
    switch (cell.type) {
        case FREEXL_CELL_INT: return std::to_string(cell.value.int_value);
        case FREEXL_CELL_DOUBLE: return NumberText(cell.value.double_value);
        // FreeXL hands dates and times over as finished text, in the same field as strings, so
        // these cases can share one answer.
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return cell.value.text_value ? std::string(cell.value.text_value) : std::string();
        default: return {};
    }
}

// Looks up in the same order as CellText but keeps the kind. A Number has only `number` filled in,
// not `text`; whoever needs its text calls CellText. Positions out of range and failed reads come
// back as Blank.
XlsCell XlsSheetReader::Cell(uint32_t row, uint16_t column) const {
    XlsCell value;
    if (row >= m_nRows || column >= m_nColumns) return value;
    if (const XlsCell* result = FormulaResult(row, column)) return *result;
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(m_handle, row, column, &cell) != FREEXL_OK) return value;
    const auto text = [&cell] { return cell.value.text_value ? std::string(cell.value.text_value) : std::string(); };
    switch (cell.type) {
        // Integer and floating-point cells both become Number; a 32-bit integer fits a double
        // without loss.
        case FREEXL_CELL_INT:
            value.kind = XlsCell::Kind::Number;
            value.number = cell.value.int_value;
            break;
        case FREEXL_CELL_DOUBLE:
            value.kind = XlsCell::Kind::Number;
            value.number = cell.value.double_value;
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            value.kind = XlsCell::Kind::Text;
            value.text = text();
            break;
        case FREEXL_CELL_DATE:
            value.kind = XlsCell::Kind::Date;
            value.text = text();
            break;
        case FREEXL_CELL_DATETIME:
            value.kind = XlsCell::Kind::DateTime;
            value.text = text();
            break;
        case FREEXL_CELL_TIME:
            value.kind = XlsCell::Kind::Time;
            value.text = text();
            break;
        // Null cells and types not listed above stay Blank, the default of XlsCell.
        default: break;
    }
    return value;
}

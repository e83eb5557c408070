#pragma once

// The structure of an Excel 5.0-2003 workbook (.xls) checked before an
// outside reader (FreeXL) is given the file: such readers trust the lengths
// the file states and read past their buffers when those lengths lie.

#include "platform/os/NumberFormats.h"
#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest workbook file checked (and so read).
constexpr std::uintmax_t kMaxXlsWorkbookBytes = std::uintmax_t{256} << 20;

// True when `bytes` are a compound file whose "Workbook" (or "Book") stream
// holds BIFF8 or BIFF5 records, checked as a reader walks them: the file
// header, the allocation tables and every chain a reader follows (inside the
// file, ending, without loops), the directory entries up to the workbook
// stream (their name lengths inside their fields), the workbook stream where
// the reader takes it (from the mini stream's start when it lies there), the
// record lengths inside the stream, the code page one the reader knows, one
// dimension record a sheet with its fields inside it (and none missing from a
// sheet other than the last one read), and every text of the sheet, label,
// format and shared-string records (their characters, runs and extension
// blocks inside their records and continuations). Otherwise false, with what
// failed in `reason` (English, for the log).
PLATFORM_OS_API bool checkXlsWorkbook(std::string_view bytes, std::string* reason = nullptr);

// The same for a file: false also when it cannot be read or is larger than
// kMaxXlsWorkbookBytes.
PLATFORM_OS_API bool checkXlsWorkbookFile(const std::filesystem::path& path, std::string* reason = nullptr);

// The result a formula cell of a workbook keeps beside its formula, as
// Excel stores it when it saves (FreeXL reads no formula records, so such a
// cell reads blank there), or the error an error cell holds (FreeXL reads
// such a cell as the truth value 1).
struct XlsFormulaResult {
    enum class Kind { Number, Text, Boolean };
    uint32_t row = 0;
    uint16_t column = 0;
    Kind kind = Kind::Number;
    double number = 0;  // a number; a truth value as 1 or 0
    std::string text;   // a text, UTF-8; an error as Excel shows it ("#DIV/0!")
    // For a number that its cell's style shows as a date or time (by the
    // style's number format and the workbook's date system): how, and the
    // text of that date or time as the readers give a date cell's
    // ("2024-01-02"); Number and empty otherwise.
    NumberShown shown = NumberShown::Number;
    std::string shownText;
};

// The most formula results one sheet may hold (a sheet of 4 096 by 1 024
// formula cells); more is taken for damage.
inline constexpr size_t kMaxXlsFormulaResults = size_t{1} << 22;

// The stored results of the formula cells, and the errors of the error
// cells, of the worksheet named `sheet` (UTF-8, as FreeXL names it) of a
// workbook that passes checkXlsWorkbook, in the order of their records;
// empty texts (and texts whose records do not hold them) are left out. Empty for a workbook without such a sheet or for
// bytes that fail the check; nullopt when the sheet holds more than
// kMaxXlsFormulaResults of them.
PLATFORM_OS_API std::optional<std::vector<XlsFormulaResult>> xlsFormulaResults(std::string_view bytes,
                                                                              std::string_view sheet);

// The same for a file (empty when it cannot be read or is larger than
// kMaxXlsWorkbookBytes).
PLATFORM_OS_API std::optional<std::vector<XlsFormulaResult>> xlsFormulaResultsFile(const std::filesystem::path& path,
                                                                                  std::string_view sheet);

}  // namespace platform

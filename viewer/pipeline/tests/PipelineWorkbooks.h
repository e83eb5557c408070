#pragma once

// Workbooks for the pipeline tests: sheets of cells written as .xlsx with
// libxlsxwriter, and the stored .xls twin of the import workbook.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

// A cell: empty, a number or a text (UTF-8).
using WorkbookCell = std::variant<std::monostate, double, std::string>;
struct WorkbookRow {
    int row = 0;
    std::vector<WorkbookCell> cells;
};
struct WorkbookSheet {
    std::string name;
    std::vector<WorkbookRow> rows;
};

// Writes the sheets as an .xlsx workbook; `inlineStrings` writes texts in
// the cells instead of the shared-string table. False when writing failed.
bool writeXlsxWorkbook(const std::filesystem::path& path, const std::vector<WorkbookSheet>& sheets,
                       bool inlineStrings = false);

// Opens a damaged workbook as the import does and judges it: refused with a
// reason (answers true), or opened with each sheet either refused with a
// reason and empty or within the reader's row and cell caps (false).
// `name` names the damaged part in a failure.
bool expectDamagedWorkbookRefusedOrBounded(const std::filesystem::path& path, const std::string& name);

// The import workbook that tests/data/make_pipeline_xls.py also writes as pipeline.xls.
std::vector<WorkbookSheet> twinWorkbook();
// The stored pipeline.xls.
inline std::filesystem::path storedTwinXls() {
    const char* folder = std::getenv("STRATA_PIPELINE_TEST_DATA");
    return std::filesystem::path(folder ? folder : "data") / "pipeline.xls";
}

// Where the first record of `type` in the `substream`-th substream of the
// stored pipeline.xls's bytes starts in the file (substreams counted by their
// BOF records: 0 the workbook globals, 1 the first sheet), or std::string::npos.
// Its workbook stream lies in the file's sectors from byte 512 on, in order.
size_t storedXlsRecord(const std::string& book, int substream, uint16_t type);
// Turns the record at `at` into one of `type`, its first bytes `data` (which
// must fit the record's length); its length stays.
void rewriteXlsRecord(std::string& book, size_t at, uint16_t type, const std::string& data = {});
// The bytes of a BIFF8 dimension record: rows and columns from 0 up to
// before `rows` and `columns`.
std::string xlsDimensionRecord(uint32_t rows, uint16_t columns);

#pragma once

// Workbooks for the pipeline tests: sheets of cells written as .xlsx with
// libxlsxwriter, and the stored .xls twin of the import workbook.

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

// The import workbook that tests/data/make_pipeline_xls.py also writes as pipeline.xls.
std::vector<WorkbookSheet> twinWorkbook();
// The stored pipeline.xls.
inline std::filesystem::path storedTwinXls() {
    const char* folder = std::getenv("STRATA_PIPELINE_TEST_DATA");
    return std::filesystem::path(folder ? folder : "data") / "pipeline.xls";
}

/*
 * Turns a worksheet into rows of cell texts in two independent ways, so that a test can hold both
 * against one expected table. One way asks XlsSheetReader cell by cell; the other runs a Python
 * script in a child process and parses the text dump it leaves in a temporary folder. Both trim
 * their rows alike, so padding at a row's end makes no difference.
 */
#include "XlsTestSupport.h"

#include "collab/admin/xls/XlsSheetReader.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace admintest {

namespace {

// Works from the end only: {"a", "", "b", ""} becomes {"a", "", "b"}, and a row of blanks stays as
// an empty row.
void DropTrailingBlanks(std::vector<std::string>& row) {
    while (!row.empty() && row.back().empty()) row.pop_back();
}

// Gives one cell more than there are tabs: "a\t\tb" yields "a", "", "b", and an empty line yields
// one empty cell.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

}  // namespace

std::optional<SheetRows> ReadSheet(const std::filesystem::path& file, const std::string& sheet) {
    const auto reader = XlsSheetReader::Open(file, sheet);
    if (!reader) return std::nullopt;
    SheetRows rows;
    for (uint32_t r = 0; r < reader->RowCount(); ++r) {
        std::vector<std::string> row;
        for (uint16_t c = 0; c < reader->ColumnCount(); ++c) row.push_back(reader->CellText(r, c));
        DropTrailingBlanks(row);
        rows.push_back(row);
    }
    return rows;
}

SheetRows ReadSheetWithXlrd(const std::filesystem::path& file, const std::string& sheet) {
    TestFolder folder;
    const std::filesystem::path dump = folder / "cells.txt";
    const std::string script = std::string(std::getenv("STRATA_TEST_DATA")) + "/dump_xls.py";
    std::string error;
    const auto child = platform::ChildProcess::start("/usr/bin/python3", {script, file.string(), dump.string()}, &error);
    // ASSERT_ macros need a void function, so a failed start is recorded here and left by hand.
    EXPECT_TRUE(child) << error;
    if (!child) return {};
    EXPECT_TRUE(child->wait(120000));
    EXPECT_EQ(child->exitCode(), 0) << "xlrd could not read " << file << " (77: xlrd is not installed)";
    std::istringstream lines(readTestFile(dump));
    SheetRows rows;
    bool inSheet = false;
    for (std::string line; std::getline(lines, line);) {
        // A "# name" line opens a sheet's section; the name must equal `sheet` exactly, case
        // included.
        if (line.rfind("# ", 0) == 0) {
            inSheet = line.substr(2) == sheet;
            continue;
        }
        if (!inSheet) continue;
        std::vector<std::string> row = SplitTabs(line);
        DropTrailingBlanks(row);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace admintest

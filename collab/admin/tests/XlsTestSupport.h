#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading back the workbooks the tests write: every row of a sheet as its
// cell texts (UTF-8), trailing blank cells left out.
namespace admintest {

using SheetRows = std::vector<std::vector<std::string>>;

// A UTF-8 literal as the narrow text the readers give (the tests' own narrow
// literals are GBK).
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// Through the library's own reader; nullopt when the sheet cannot be opened.
std::optional<SheetRows> ReadSheet(const std::filesystem::path& file, const std::string& sheet);

// Through xlrd (Debian's python3-xlrd, which scripts/setup.sh installs), as
// an outside check; a test fails when xlrd cannot read the file.
SheetRows ReadSheetWithXlrd(const std::filesystem::path& file, const std::string& sheet);

}  // namespace admintest

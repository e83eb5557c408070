// Drawing file-name rules and the function configuration file.
//
// The file "Joinbase/rkcofun_cfg.dat" beside the library: a header line that
// contains "RkCoDataFile Ver1.1", a record count N, then N records, each a line
// "number,detail count,code,text" followed by that many detail lines. The last
// byte of each code is a prefix letter; names that start with "<letter>-" may
// hold no further '-'.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "RkCoDataFile Ver1.1";
constexpr std::size_t kFirstLineLimit = 289;
constexpr std::size_t kLineLimit = 399;
constexpr int kMaxDetailLines = 100;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads one line of at most `limit` bytes (its line feed included); a longer
// line is read as several. A carriage return before the line feed is dropped.
// Nothing when the file has ended.
std::optional<std::string> readLine(std::FILE* file, std::size_t limit) {
    std::string line;
    int c = 0;
    while (line.size() < limit && (c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (line.empty()) return std::nullopt;
    if (line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return line;
}

// One record line: the prefix letter it adds (0 for none) and its detail count.
struct RecordLine {
    char prefixLetter = 0;
    int detailLines = 0;
};

RecordLine parseRecordLine(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    RecordLine record;
    if (fields.size() < 4) return record;  // not a record line: adds nothing
    int details = platform::readDecimalInt(fields[1]);
    record.detailLines = details < 0 ? 0 : (details > kMaxDetailLines ? kMaxDetailLines : details);
    const std::string code = gbktext::trim(fields[2]);
    if (!code.empty()) {
        const char last = code.back();
        if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')) record.prefixLetter = last;
    }
    return record;
}

// The prefix list of the configuration file ("A-S-"), or nothing when the
// file cannot be read or lacks the header.
std::optional<std::string> readPrefixList(const std::filesystem::path& configFile) {
    FileHandle file(std::fopen(configFile.c_str(), "r"));
    if (!file) return std::nullopt;
    std::optional<std::string> header = readLine(file.get(), kFirstLineLimit);
    if (!header || header->find(kHeader) == std::string::npos) return std::nullopt;
    std::optional<std::string> countLine = readLine(file.get(), kLineLimit);
    const int count = countLine ? platform::readDecimalInt(*countLine) : 0;
    std::string prefixes;
    // Every record needs a line of the file, so the count never outruns the file.
    for (int i = 0; i < count; ++i) {
        std::optional<std::string> line = readLine(file.get(), kLineLimit);
        if (!line) break;
        RecordLine record = parseRecordLine(*line);
        if (record.prefixLetter != 0) {
            prefixes.push_back(record.prefixLetter);
            prefixes.push_back('-');
        }
        for (int d = 0; d < record.detailLines; ++d) {
            if (!readLine(file.get(), kLineLimit)) break;
        }
    }
    return prefixes;
}

bool endsWithDwg(std::string_view name) {
    constexpr std::string_view kExtension = ".dwg";
    return name.size() >= kExtension.size() && name.substr(name.size() - kExtension.size()) == kExtension;
}

}  // namespace

int CStrFunLib::CheckDwgName(std::string name) { return CheckDwgNameWithConfig(name, FunctionConfigFile()); }

int CStrFunLib::CheckDwgNameWithConfig(const std::string& name, const std::filesystem::path& configFile) {
    if (!endsWithDwg(name)) return 0;
    std::optional<std::string> prefixes = readPrefixList(configFile);
    if (!prefixes) return 0;
    int result = 1;
    // "X-" names: at most one further '-' from byte 3 on.
    if (name.compare(0, 2, "X-") == 0 || name.compare(0, 2, "x-") == 0) {
        std::size_t first = gbktext::findChar(name, '-', 3);
        if (first != gbktext::npos && gbktext::findChar(name, '-', first + 1) != gbktext::npos) result = 0;
    }
    // Names that begin with a prefix of the list: no '-' from byte 3 on.
    if (gbktext::find(*prefixes, name.substr(0, 2), 0) != gbktext::npos &&
        gbktext::findChar(name, '-', 3) != gbktext::npos) {
        result = 0;
    }
    return result;
}

std::filesystem::path CStrFunLib::FunctionConfigFile() {
    static const int anchor = 0;
    return platform::moduleFolderOf(&anchor) / "Joinbase" / "rkcofun_cfg.dat";
}

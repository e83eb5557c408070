#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include "platform/os/TextCodec.h"
#include "platform/os/NumberFormats.h"
#include "platform/os/XlsWorkbookCheck.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// ---------------------------------------------------------------- .xlsx

// The most zip entries a workbook may hold.
constexpr uint64_t kMaxZipEntries = 65536;

// A part name as the package compares it: without a leading "/", with "\"
// read as "/" (some writers store such names) and Latin letters lowered,
// because part names are equal whatever the case of their letters.
std::string partKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        key.push_back(c);
    }
    while (!key.empty() && key.front() == '/') key.erase(key.begin());
    return key;
}

// The folder of a part name, with its trailing "/" ("" at the top).
std::string partFolder(std::string_view part) {
    const size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// The part a relationship target names: percent escapes undone when
// `decode`, an absolute target taken from the package's top, a relative one
// from `folder`, "." and ".." segments resolved. Empty when the target
// climbs above the top.
std::string resolveTarget(const std::string& folder, std::string_view target, bool decode) {
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
        const auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        if (decode && target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
            decoded.push_back(char(hex(target[i + 1]) * 16 + hex(target[i + 2])));
            i += 2;
        } else {
            decoded.push_back(target[i] == '\\' ? '/' : target[i]);
        }
    }
    const std::string path = !decoded.empty() && decoded.front() == '/' ? decoded : folder + decoded;
    std::vector<std::string> segments;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(begin, end - begin);
        if (segment == "..") {
            if (segments.empty()) return {};
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        begin = end + 1;
    }
    std::string part;
    for (const std::string& segment : segments) part += (part.empty() ? "" : "/") + segment;
    return part;
}

// The relationships part of `part`: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
std::string relationshipsPart(const std::string& part) {
    const std::string folder = partFolder(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

bool parseXmlPart(const std::string& bytes, pugi::xml_document& document, const std::string& name,
                  std::wstring& error) {
    if (document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) return true;
    error = L"工作簿的 " + platform::utf8ToWide(name) + L" 不是有效的 XML";
    return false;
}

// The local name of an element, without its namespace prefix.
std::string_view localName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node firstChild(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node child : node.children())
        if (localName(child) == name) return child;
    return {};
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A text as the workbook stores it with its "_xHHHH_" escapes undone: the
// writers escape characters XML cannot carry (a carriage return is
// "_x000D_") that way, and a literal "_x" as "_x005F_x".
std::wstring unescapeText(std::string_view utf8) {
    std::wstring text = platform::utf8ToWide(utf8);
    if (text.find(L"_x") == std::wstring::npos) return text;
    // The code of the escape at `at`, or -1 when none starts there.
    const auto escapeAt = [&text](size_t at) {
        if (at + 6 >= text.size() || text[at] != L'_' || text[at + 1] != L'x' || text[at + 6] != L'_') return -1L;
        long code = 0;
        for (size_t k = at + 2; k < at + 6; ++k) {
            const wchar_t c = text[k];
            const int digit = c >= L'0' && c <= L'9' ? c - L'0'
                              : c >= L'a' && c <= L'f' ? c - L'a' + 10
                              : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                       : -1;
            if (digit < 0) return -1L;
            code = code * 16 + digit;
        }
        return code;
    };
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const long code = escapeAt(i);
        const long low = code >= 0xD800 && code < 0xDC00 ? escapeAt(i + 7) : -1;
        if (low >= 0xDC00 && low < 0xE000) {
            // A character beyond the first plane, escaped as its two UTF-16 units.
            out.push_back(wchar_t(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)));
            i += 13;
        } else if (code > 0 && (code < 0xD800 || code >= 0xE000)) {
            out.push_back(wchar_t(code));
            i += 6;
        } else {
            // No escape, or one of a character no text holds (NUL, half a pair): kept as written.
            out.push_back(text[i]);
        }
    }
    return out;
}

// The text of a string item (`si` or `is`): its own `t`, or the `t` of each
// run `r` in order; phonetic runs are left out.
std::wstring stringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (localName(child) == "t") {
            text += child.text().get();
        } else if (localName(child) == "r") {
            if (pugi::xml_node t = firstChild(child, "t")) text += t.text().get();
        }
    }
    return unescapeText(text);
}

// Splits a cell reference "BC12" into column (0-based) and row (0-based).
bool parseCellReference(std::string_view reference, int32_t& row, int32_t& column) {
    size_t i = 0;
    int64_t col = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
        col = col * 26 + (reference[i] - 'A' + 1);
        if (col > SpreadsheetWorkbook::kMaxColumns) return false;
    }
    int64_t number = 0;
    const auto result = std::from_chars(reference.data() + i, reference.data() + reference.size(), number);
    if (i == 0 || result.ec != std::errc() || result.ptr != reference.data() + reference.size() || number < 1 ||
        number > SpreadsheetWorkbook::kMaxRows) {
        return false;
    }
    row = int32_t(number - 1);
    column = int32_t(col - 1);
    return true;
}

bool parseNumber(std::string_view value, double& number) {
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    return !value.empty() && result.ec == std::errc() && result.ptr == value.data() + value.size();
}

using platform::NumberShown;

// An ISO 8601 date and time of a date cell: "YYYY-MM-DD", "YYYY-MM-DDThh:mm[:ss[.fff]]"
// or "hh:mm[:ss[.fff]]" (with or without its "T"), a zone ("Z", "+08:00") passed over.
struct IsoDate {
    bool hasDate = false, hasTime = false;
    int year = 0, month = 0, day = 0;
    double seconds = 0;  // into the day
};

std::optional<IsoDate> parseIsoDate(std::string_view text) {
    IsoDate date;
    size_t at = 0;
    const auto digits = [&](size_t count, int& out) {
        if (text.size() - at < count) return false;
        out = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    };
    const auto expect = [&](char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    if (text.size() >= 10 && text[4] == '-') {
        if (!digits(4, date.year) || !expect('-') || !digits(2, date.month) || !expect('-') || !digits(2, date.day))
            return std::nullopt;
        static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > kMonthDays[date.month - 1])
            return std::nullopt;
        const bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
        if (date.month == 2 && date.day == 29 && !leap) return std::nullopt;
        date.hasDate = true;
        if (at == text.size()) return date;
        if (!expect('T')) return std::nullopt;
    } else if (!text.empty() && text[0] == 'T') {
        ++at;
    }
    int hours = 0, minutes = 0, seconds = 0;
    if (!digits(2, hours) || !expect(':') || !digits(2, minutes)) return std::nullopt;
    double fraction = 0;
    if (expect(':')) {
        if (!digits(2, seconds)) return std::nullopt;
        if (expect('.')) {
            double scale = 0.1;
            size_t figures = 0;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                fraction += (text[at++] - '0') * scale;
                scale /= 10;
                ++figures;
            }
            if (figures == 0) return std::nullopt;
        }
    }
    if (hours > 24 || minutes > 59 || seconds > 59 || (hours == 24 && (minutes || seconds || fraction > 0)))
        return std::nullopt;
    // A zone: "Z" or an offset, passed over as the workbook's readers show local times.
    if (at < text.size()) {
        int zoneHours = 0, zoneMinutes = 0;
        if (!(expect('Z') || ((expect('+') || expect('-')) && digits(2, zoneHours) && expect(':') && digits(2, zoneMinutes))) ||
            at != text.size())
            return std::nullopt;
    }
    date.hasTime = true;
    date.seconds = hours * 3600.0 + minutes * 60.0 + seconds + fraction;
    return date;
}

// Days since 1 January 1970 of a civil date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A date serial number as the text the binary reader gives for it (wide).
std::wstring dateSerialWideText(double serial, NumberShown shown, bool date1904) {
    return platform::utf8ToWide(platform::dateSerialText(serial, shown, date1904));
}

class XlsxWorkbook : public SpreadsheetWorkbook {
public:
    static std::unique_ptr<SpreadsheetWorkbook> Open(const std::filesystem::path& path, std::wstring& error) {
        unzFile zip = unzOpen64(path.c_str());
        if (!zip) {
            error = L"不是可读的工作簿";
            return nullptr;
        }
        std::unique_ptr<XlsxWorkbook> book(new XlsxWorkbook(zip));
        return book->ListEntries(error) && book->ReadWorkbook(error) ? std::move(book) : nullptr;
    }
    ~XlsxWorkbook() override { unzClose(m_zip); }

protected:
    bool LoadSheet(size_t index, Rows& rows, std::wstring& error) override {
        std::string bytes;
        pugi::xml_document document;
        const std::string& part = m_sheetParts[index];
        if (!ReadPart(part, bytes, error) || !parseXmlPart(bytes, document, part, error)) return false;
        const pugi::xml_node data = firstChild(firstChild(document, "worksheet"), "sheetData");
        uint64_t cellCount = 0;
        int32_t nextRow = 0;
        for (pugi::xml_node rowNode : data.children()) {
            if (localName(rowNode) != "row") continue;
            int32_t row = nextRow;
            if (pugi::xml_attribute r = rowNode.attribute("r")) {
                const int64_t number = r.as_llong(0);
                if (number < 1 || number > kMaxRows) return badSheet(error);
                row = int32_t(number - 1);
            }
            // A row without its number follows the one before, unless its
            // cells name their row.
            int32_t lastRow = row;
            int32_t nextColumn = 0;
            for (pugi::xml_node cell : rowNode.children()) {
                if (localName(cell) != "c") continue;
                int32_t cellRow = row;
                int32_t column = nextColumn;
                if (pugi::xml_attribute r = cell.attribute("r"); r && !parseCellReference(r.value(), cellRow, column))
                    return badSheet(error);
                nextColumn = column + 1;
                lastRow = cellRow;
                std::wstring text;
                if (!CellText(cell, text)) return badSheet(error);
                if (!text.empty() && !PutCell(rows, cellRow, column, std::move(text), cellCount))
                    return badSheet(error);
            }
            nextRow = lastRow + 1;
        }
        return true;
    }

private:
    explicit XlsxWorkbook(unzFile zip) : m_zip(zip) {}

    static bool badSheet(std::wstring& error) {
        error = L"工作表的单元格无效或过多";
        return false;
    }

    // Notes where each entry of the zip lies, by its part name.
    bool ListEntries(std::wstring& error) {
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK || global.number_entry > kMaxZipEntries) {
            error = L"不是可读的工作簿";
            return false;
        }
        for (int status = unzGoToFirstFile(m_zip); status == UNZ_OK; status = unzGoToNextFile(m_zip)) {
            char name[1024];
            unz_file_info64 info{};
            unz64_file_pos position{};
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
                unzGetFilePos64(m_zip, &position) != UNZ_OK) {
                error = L"不是可读的工作簿";
                return false;
            }
            // The first of two entries of one name counts.
            m_entries.emplace(partKey(std::string_view(name, std::min<size_t>(info.size_filename, sizeof name))),
                              position);
        }
        return true;
    }

    bool HasPart(const std::string& part) const { return m_entries.count(partKey(part)) != 0; }

    // Reads the part `part` whole; false with `error` set when it is missing,
    // larger than the cap (declared or actual) or fails its checksum.
    bool ReadPart(const std::string& part, std::string& bytes, std::wstring& error) {
        const auto found = m_entries.find(partKey(part));
        if (found == m_entries.end() || unzGoToFilePos64(m_zip, &found->second) != UNZ_OK) {
            error = L"工作簿缺少 " + platform::utf8ToWide(part);
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.uncompressed_size > SpreadsheetWorkbook::kMaxPartBytes || unzOpenCurrentFile(m_zip) != UNZ_OK) {
            error = L"工作簿的 " + platform::utf8ToWide(part) + L" 无法读取或过大";
            return false;
        }
        bytes.clear();
        char buffer[65536];
        int got = 0;
        bool tooLarge = false;
        while ((got = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            if (bytes.size() + size_t(got) > SpreadsheetWorkbook::kMaxPartBytes) {
                tooLarge = true;
                break;
            }
            bytes.append(buffer, size_t(got));
        }
        const int closed = unzCloseCurrentFile(m_zip);
        if (got < 0 || tooLarge || closed != UNZ_OK) {
            error = L"工作簿的 " + platform::utf8ToWide(part) + L" 已损坏或过大";
            return false;
        }
        return true;
    }

    // The relationships of `part` as (id, type, target part); none when the
    // part has no relationships part. False with `error` set when it is not XML.
    struct Relationship {
        std::string id, type, target;
    };
    bool ReadRelationships(const std::string& part, std::vector<Relationship>& relationships, std::wstring& error) {
        const std::string name = relationshipsPart(part);
        if (!HasPart(name)) return true;
        std::string bytes;
        pugi::xml_document document;
        if (!ReadPart(name, bytes, error) || !parseXmlPart(bytes, document, name, error)) return false;
        for (pugi::xml_node relation : firstChild(document, "Relationships").children()) {
            if (localName(relation) != "Relationship") continue;
            if (std::string_view(relation.attribute("TargetMode").value()) == "External") continue;
            // A target is a URI, its part's entry named by it as it stands or,
            // as some writers store it, with its escapes undone.
            const char* written = relation.attribute("Target").value();
            std::string target = resolveTarget(partFolder(part), written, false);
            if (!HasPart(target)) {
                std::string decoded = resolveTarget(partFolder(part), written, true);
                if (HasPart(decoded)) target = std::move(decoded);
            }
            if (!target.empty())
                relationships.push_back({relation.attribute("Id").value(), relation.attribute("Type").value(), target});
        }
        return true;
    }

    // The target of the first relationship whose type ends in "/" + `kind`, or `fallback`.
    static std::string TargetOfType(const std::vector<Relationship>& relationships, const std::string& kind,
                                    const std::string& fallback) {
        for (const Relationship& relation : relationships)
            if (endsWith(relation.type, "/" + kind)) return relation.target;
        return fallback;
    }

    bool CellText(const pugi::xml_node& cell, std::wstring& text) const {
        const std::string_view type = cell.attribute("t").value();
        const char* value = firstChild(cell, "v").text().get();
        if (type == "s") {
            const unsigned long long index = firstChild(cell, "v").text().as_ullong(~0ull);
            if (index >= m_sharedStrings.size()) return false;
            text = m_sharedStrings[index];
        } else if (type == "inlineStr") {
            text = stringItemText(firstChild(cell, "is"));
        } else if (type == "str") {
            text = unescapeText(value);
        } else if (type == "e" || type == "b") {
            text = platform::utf8ToWide(value);
        } else if (type == "d") {
            text = IsoDateCellText(value, cell.attribute("s").as_uint(0));
        } else {
            text = NumericCellText(value, cell.attribute("s").as_uint(0));
        }
        return true;
    }

    // A date cell (an ISO 8601 date, time or both, as some libraries and the
    // strict form of the format store dates) as the binary reader gives a
    // date: shown as its style shows dates and times, or as the date, time
    // or both it holds when its style shows numbers. Text that is no such
    // date, or a date the workbook cannot hold, stands as it is.
    std::wstring IsoDateCellText(std::string_view value, unsigned style) const {
        const std::optional<IsoDate> date = parseIsoDate(value);
        if (!date) return platform::utf8ToWide(value);
        double serial = date->seconds / 86400.0;
        if (date->hasDate) {
            // Days from the 1900 system's day 0 (30 December 1899, so that the
            // 1 March 1900 is day 61 past the 29 February the format keeps),
            // or from the 1 January 1904 of the 1904 system.
            const int64_t days = daysFromCivil(date->year, date->month, date->day);
            const int64_t serialDays = m_date1904 ? days - daysFromCivil(1904, 1, 1)
                                                  : days - daysFromCivil(1899, 12, 30) - (days < daysFromCivil(1900, 3, 1) ? 1 : 0);
            serial += double(serialDays);
        }
        NumberShown shown = style < m_styleShown.size() ? m_styleShown[style] : NumberShown::Number;
        if (shown == NumberShown::Number)
            shown = !date->hasTime ? NumberShown::Date : date->hasDate ? NumberShown::DateTime : NumberShown::Time;
        const std::wstring text = dateSerialWideText(serial, shown, m_date1904);
        return text.empty() ? platform::utf8ToWide(value) : text;
    }

    // A number as its shortest text, or as a date when its style shows a
    // date; other values as they stand.
    std::wstring NumericCellText(std::string_view value, unsigned style) const {
        double number = 0;
        if (!parseNumber(value, number)) return platform::utf8ToWide(value);
        const NumberShown shown = style < m_styleShown.size() ? m_styleShown[style] : NumberShown::Number;
        if (shown != NumberShown::Number) {
            std::wstring date = dateSerialWideText(number, shown, m_date1904);
            if (!date.empty()) return date;
        }
        return NumberCellText(number);
    }

    // Notes what each cell style shows a number as.
    bool ReadStyles(const std::string& part, std::wstring& error) {
        if (!HasPart(part)) return true;
        std::string bytes;
        pugi::xml_document document;
        if (!ReadPart(part, bytes, error) || !parseXmlPart(bytes, document, part, error)) return false;
        const pugi::xml_node styleSheet = firstChild(document, "styleSheet");
        std::map<unsigned, NumberShown> custom;
        for (pugi::xml_node format : firstChild(styleSheet, "numFmts").children()) {
            if (localName(format) == "numFmt")
                custom[format.attribute("numFmtId").as_uint()] = platform::numberFormatCodeShown(format.attribute("formatCode").value());
        }
        for (pugi::xml_node xf : firstChild(styleSheet, "cellXfs").children()) {
            if (localName(xf) != "xf") continue;
            if (m_styleShown.size() >= size_t(kMaxColumns) * 4) break;
            const unsigned id = xf.attribute("numFmtId").as_uint(0);
            const auto found = custom.find(id);
            m_styleShown.push_back(found != custom.end() ? found->second : platform::builtInNumberFormatShown(id));
        }
        return true;
    }

    bool ReadWorkbook(std::wstring& error) {
        // The workbook part is named by the package's relationships; without
        // them it is taken by its customary name.
        std::vector<Relationship> package;
        if (!ReadRelationships("", package, error)) return false;
        const std::string workbookPart = TargetOfType(package, "officeDocument", "xl/workbook.xml");
        std::string bytes;
        pugi::xml_document workbook;
        if (!ReadPart(workbookPart, bytes, error) || !parseXmlPart(bytes, workbook, workbookPart, error)) return false;
        // Sheet parts by relationship id; without the relationships the
        // parts are taken by their customary names.
        std::vector<Relationship> relationships;
        if (!ReadRelationships(workbookPart, relationships, error)) return false;
        std::map<std::string, std::string> targets;
        for (const Relationship& relation : relationships) targets.emplace(relation.id, relation.target);
        const std::string folder = partFolder(workbookPart);
        const pugi::xml_node root = firstChild(workbook, "workbook");
        if (!root) {
            // Another kind of document in the same packaging (a text document, a presentation).
            error = L"不是可读的工作簿";
            return false;
        }
        const std::string_view date1904 = firstChild(root, "workbookPr").attribute("date1904").value();
        m_date1904 = date1904 == "1" || date1904 == "true";
        for (pugi::xml_node sheet : firstChild(root, "sheets").children()) {
            if (localName(sheet) != "sheet") continue;
            std::string part;
            for (pugi::xml_attribute attribute : sheet.attributes()) {
                if (endsWith(attribute.name(), ":id")) {
                    const auto found = targets.find(attribute.value());
                    if (found != targets.end()) part = found->second;
                }
            }
            if (part.empty()) part = folder + "worksheets/sheet" + std::to_string(m_sheetParts.size() + 1) + ".xml";
            m_sheetNames.push_back(unescapeText(sheet.attribute("name").value()));
            m_sheetParts.push_back(part);
        }
        if (!ReadStyles(TargetOfType(relationships, "styles", folder + "styles.xml"), error)) return false;
        const std::string stringsPart = TargetOfType(relationships, "sharedStrings", folder + "sharedStrings.xml");
        if (!HasPart(stringsPart)) return true;
        pugi::xml_document strings;
        if (!ReadPart(stringsPart, bytes, error) || !parseXmlPart(bytes, strings, stringsPart, error)) return false;
        for (pugi::xml_node item : firstChild(strings, "sst").children()) {
            if (localName(item) == "si") m_sharedStrings.push_back(stringItemText(item));
        }
        return true;
    }

    unzFile m_zip;
    std::map<std::string, unz64_file_pos> m_entries;
    std::vector<std::string> m_sheetParts;
    std::vector<std::wstring> m_sharedStrings;
    std::vector<NumberShown> m_styleShown;  // by cell style index
    bool m_date1904 = false;
};

// ---------------------------------------------------------------- .xls

class XlsWorkbook : public SpreadsheetWorkbook {
public:
    static std::unique_ptr<SpreadsheetWorkbook> Open(const std::filesystem::path& path, std::wstring& error) {
        // FreeXL trusts the lengths the file states: only a workbook whose
        // structure passed the check is given to it.
        if (!platform::checkXlsWorkbookFile(path)) {
            error = L"不是可读的工作簿";
            return nullptr;
        }
        // FreeXL answers FREEXL_OK with no handle when a record of the
        // workbook fails to read (a cell outside its sheet's size): that is
        // a refusal too.
        const void* handle = nullptr;
        if (freexl_open(path.c_str(), &handle) != FREEXL_OK || !handle) {
            if (handle) freexl_close(handle);
            error = L"不是可读的工作簿";
            return nullptr;
        }
        std::unique_ptr<XlsWorkbook> book(new XlsWorkbook(handle, path));
        unsigned int count = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
        for (unsigned int i = 0; i < count && i < 65536; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) name = nullptr;
            book->m_sheetNames.push_back(platform::utf8ToWide(name ? name : ""));
        }
        return book;
    }
    ~XlsWorkbook() override { freexl_close(m_handle); }

protected:
    bool LoadSheet(size_t index, Rows& rows, std::wstring& error) override {
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK ||
            rowCount > unsigned(kMaxRows) || uint64_t(rowCount) * columnCount > kMaxCells * 4) {
            error = L"工作表无法读取或过大";
            return false;
        }
        uint64_t cellCount = 0;
        for (unsigned int row = 0; row < rowCount; ++row) {
            for (unsigned short column = 0; column < columnCount; ++column) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(m_handle, row, column, &cell) != FREEXL_OK) continue;
                std::wstring text;
                switch (cell.type) {
                case FREEXL_CELL_INT: text = std::to_wstring(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = NumberCellText(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value) text = platform::utf8ToWide(cell.value.text_value);
                    break;
                default: break;
                }
                if (!text.empty() && !PutCell(rows, int32_t(row), column, std::move(text), cellCount)) {
                    error = L"工作表的单元格过多";
                    return false;
                }
            }
        }
        // FreeXL reads no formula records: the results the workbook keeps
        // for its formula cells are taken from the file itself.
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(index), &name) != FREEXL_OK) name = nullptr;
        const std::optional<std::vector<platform::XlsFormulaResult>> results =
            name ? platform::xlsFormulaResultsFile(m_path, name) : std::vector<platform::XlsFormulaResult>{};
        if (!results) {
            error = L"工作表的单元格过多";
            return false;
        }
        for (const platform::XlsFormulaResult& result : *results) {
            if (result.row >= rowCount || result.column >= columnCount) continue;
            // A number shown as a date by its cell's style reads as the date, as a number cell does.
            std::wstring text = result.kind == platform::XlsFormulaResult::Kind::Text ? platform::utf8ToWide(result.text)
                                : result.shown != NumberShown::Number ? platform::utf8ToWide(result.shownText)
                                                                      : NumberCellText(result.number);
            if (!text.empty() && !PutCell(rows, int32_t(result.row), result.column, std::move(text), cellCount)) {
                error = L"工作表的单元格过多";
                return false;
            }
        }
        return true;
    }

private:
    XlsWorkbook(const void* handle, std::filesystem::path path) : m_handle(handle), m_path(std::move(path)) {}
    const void* m_handle;
    std::filesystem::path m_path;
};

// True when the file starts with the zip signature "PK\3\4".
bool startsAsZip(const std::filesystem::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char head[4] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return got == 4 && std::memcmp(head, "PK\3\4", 4) == 0;
}

}  // namespace

std::wstring NumberCellText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return result.ec == std::errc() ? std::wstring(buffer, result.ptr) : std::wstring();
}

std::unique_ptr<SpreadsheetWorkbook> SpreadsheetWorkbook::Open(const std::filesystem::path& path, std::wstring& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = L"文件不存在";
        return nullptr;
    }
    return startsAsZip(path) ? XlsxWorkbook::Open(path, error) : XlsWorkbook::Open(path, error);
}

bool SpreadsheetWorkbook::SelectSheet(const std::wstring& name, std::wstring& error) {
    m_rows.clear();
    for (size_t i = 0; i < m_sheetNames.size(); ++i) {
        if (m_sheetNames[i] != name) continue;
        Rows rows;
        if (!LoadSheet(i, rows, error)) return false;
        m_rows = std::move(rows);
        return true;
    }
    error = L"工作簿没有工作表 " + name;
    return false;
}

std::vector<std::wstring> SpreadsheetWorkbook::RowCells(int32_t row) const {
    const auto found = m_rows.find(row);
    return found == m_rows.end() ? std::vector<std::wstring>{} : found->second;
}

bool SpreadsheetWorkbook::PutCell(Rows& rows, int32_t row, int32_t column, std::wstring text, uint64_t& cellCount) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return false;
    std::vector<std::wstring>& cells = rows[row];
    if (cells.size() <= size_t(column)) {
        // Every slot up to the cell counts, so that sparse rows cannot grow without bound.
        cellCount += size_t(column) + 1 - cells.size();
        if (cellCount > kMaxCells) return false;
        cells.resize(size_t(column) + 1);
    }
    cells[size_t(column)] = std::move(text);
    return true;
}

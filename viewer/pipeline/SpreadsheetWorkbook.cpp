#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include "platform/os/TextCodec.h"
#include "platform/os/XlsWorkbookCheck.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <unzip.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// ---------------------------------------------------------------- .xlsx

// Reads the zip entry `name` whole; false with `error` set when it is missing,
// larger than the cap (declared or actual) or fails its checksum.
bool readZipEntry(unzFile zip, const std::string& name, std::string& bytes, std::wstring& error) {
    if (unzLocateFile(zip, name.c_str(), 0) != UNZ_OK) {
        error = L"工作簿缺少 " + platform::utf8ToWide(name);
        return false;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > SpreadsheetWorkbook::kMaxPartBytes || unzOpenCurrentFile(zip) != UNZ_OK) {
        error = L"工作簿的 " + platform::utf8ToWide(name) + L" 无法读取或过大";
        return false;
    }
    bytes.clear();
    char buffer[65536];
    int got = 0;
    bool tooLarge = false;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        if (bytes.size() + size_t(got) > SpreadsheetWorkbook::kMaxPartBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(buffer, size_t(got));
    }
    const int closed = unzCloseCurrentFile(zip);
    if (got < 0 || tooLarge || (!tooLarge && closed != UNZ_OK)) {
        error = L"工作簿的 " + platform::utf8ToWide(name) + L" 已损坏或过大";
        return false;
    }
    return true;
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

// The text of a string item (`si` or `is`): its own `t`, or the `t` of each
// run `r` in order; phonetic runs are left out.
std::string stringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (localName(child) == "t") {
            text += child.text().get();
        } else if (localName(child) == "r") {
            if (pugi::xml_node t = firstChild(child, "t")) text += t.text().get();
        }
    }
    return text;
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

// A number as the shortest text; other values as they stand.
std::wstring numericValueText(std::string_view value) {
    double number = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (result.ec == std::errc() && result.ptr == value.data() + value.size()) return NumberCellText(number);
    return platform::utf8ToWide(value);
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
        return book->ReadWorkbook(error) ? std::move(book) : nullptr;
    }
    ~XlsxWorkbook() override { unzClose(m_zip); }

protected:
    bool LoadSheet(size_t index, Rows& rows, std::wstring& error) override {
        std::string bytes;
        pugi::xml_document document;
        const std::string& part = m_sheetParts[index];
        if (!readZipEntry(m_zip, part, bytes, error) || !parseXmlPart(bytes, document, part, error)) return false;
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
            nextRow = row + 1;
            int32_t nextColumn = 0;
            for (pugi::xml_node cell : rowNode.children()) {
                if (localName(cell) != "c") continue;
                int32_t cellRow = row;
                int32_t column = nextColumn;
                if (pugi::xml_attribute r = cell.attribute("r"); r && !parseCellReference(r.value(), cellRow, column))
                    return badSheet(error);
                nextColumn = column + 1;
                std::wstring text;
                if (!CellText(cell, text)) return badSheet(error);
                if (!text.empty() && !PutCell(rows, row, column, std::move(text), cellCount)) return badSheet(error);
            }
        }
        return true;
    }

private:
    explicit XlsxWorkbook(unzFile zip) : m_zip(zip) {}

    static bool badSheet(std::wstring& error) {
        error = L"工作表的单元格无效或过多";
        return false;
    }

    bool CellText(const pugi::xml_node& cell, std::wstring& text) const {
        const std::string_view type = cell.attribute("t").value();
        const char* value = firstChild(cell, "v").text().get();
        if (type == "s") {
            const unsigned long long index = firstChild(cell, "v").text().as_ullong(~0ull);
            if (index >= m_sharedStrings.size()) return false;
            text = m_sharedStrings[index];
        } else if (type == "inlineStr") {
            text = platform::utf8ToWide(stringItemText(firstChild(cell, "is")));
        } else if (type == "str" || type == "e" || type == "b") {
            text = platform::utf8ToWide(value);
        } else {
            text = numericValueText(value);
        }
        return true;
    }

    bool ReadWorkbook(std::wstring& error) {
        std::string bytes;
        pugi::xml_document workbook;
        if (!readZipEntry(m_zip, "xl/workbook.xml", bytes, error) ||
            !parseXmlPart(bytes, workbook, "xl/workbook.xml", error)) {
            return false;
        }
        // Sheet parts by relationship id; without the relationships the
        // parts are taken by their customary names.
        std::map<std::string, std::string> targets;
        pugi::xml_document relations;
        std::wstring ignored;
        if (readZipEntry(m_zip, "xl/_rels/workbook.xml.rels", bytes, ignored) &&
            parseXmlPart(bytes, relations, "xl/_rels/workbook.xml.rels", ignored)) {
            for (pugi::xml_node relation : firstChild(relations, "Relationships").children()) {
                std::string target = relation.attribute("Target").value();
                target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
                targets[relation.attribute("Id").value()] = target;
            }
        }
        for (pugi::xml_node sheet : firstChild(firstChild(workbook, "workbook"), "sheets").children()) {
            if (localName(sheet) != "sheet") continue;
            std::string part;
            for (pugi::xml_attribute attribute : sheet.attributes()) {
                const std::string_view name = attribute.name();
                if (name.size() > 3 && name.substr(name.size() - 3) == ":id") part = targets[attribute.value()];
            }
            if (part.empty()) part = "xl/worksheets/sheet" + std::to_string(m_sheetParts.size() + 1) + ".xml";
            m_sheetNames.push_back(platform::utf8ToWide(sheet.attribute("name").value()));
            m_sheetParts.push_back(part);
        }
        if (unzLocateFile(m_zip, "xl/sharedStrings.xml", 0) != UNZ_OK) return true;
        pugi::xml_document strings;
        if (!readZipEntry(m_zip, "xl/sharedStrings.xml", bytes, error) ||
            !parseXmlPart(bytes, strings, "xl/sharedStrings.xml", error)) {
            return false;
        }
        for (pugi::xml_node item : firstChild(strings, "sst").children()) {
            if (localName(item) == "si") m_sharedStrings.push_back(platform::utf8ToWide(stringItemText(item)));
        }
        return true;
    }

    unzFile m_zip;
    std::vector<std::string> m_sheetParts;
    std::vector<std::wstring> m_sharedStrings;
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
        std::unique_ptr<XlsWorkbook> book(new XlsWorkbook(handle));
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
        return true;
    }

private:
    explicit XlsWorkbook(const void* handle) : m_handle(handle) {}
    const void* m_handle;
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

/*
 * Turns worksheet cells into segments, all or nothing. ReadSheets walks the worksheets, ReadSheet
 * builds one node and hands its rows to ReadRow, which stores segments through m_pCurrentNode. The
 * first failure ends the walk through FailRead, which drops the nodes read so far. Open must
 * succeed first, and since ReadSheets releases the workbook, another read needs another Open.
 */
#include "viewer/pipeline/PipelineExcelReader.h"

#include "platform/os/Prompt.h"
#include "viewer/pipeline/SpreadsheetWorkbook.h"

#include <charconv>

namespace {

constexpr size_t kPointCell = 0;
constexpr size_t kPartnerCell = 2;
constexpr size_t kSizeCell = 5;
constexpr size_t kYCell = 8;
constexpr size_t kXCell = 9;
constexpr size_t kElevationCell = 10;
constexpr size_t kDepthCell = 13;
constexpr wchar_t kSizeSeparator = L'\u00D7';

// The size tokens of a size text split at every "×", empty tokens dropped.
std::vector<std::wstring> sizeTokens(const std::wstring& text) {
    std::vector<std::wstring> tokens;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(kSizeSeparator, start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

}  // namespace

bool ReadLeadingNumber(const std::wstring& text, double& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    std::string narrow;
    // Stops at the first non-ASCII character. Text after the number is not checked: "300mm" gives
    // 300.
    for (; i < text.size() && text[i] < 0x80; ++i) narrow += char(text[i]);
    const char* begin = narrow.data();
    // std::from_chars accepts a minus sign but no plus.
    if (!narrow.empty() && narrow[0] == '+') ++begin;
    const auto result = std::from_chars(begin, narrow.data() + narrow.size(), value);
    return result.ec == std::errc() && result.ptr != begin;
}

PipelineExcelReader::PipelineExcelReader() = default;
// Defined here, where SpreadsheetWorkbook is complete: the reader's header only declares it, and
// unique_ptr needs the full type to delete it.
PipelineExcelReader::~PipelineExcelReader() = default;

bool PipelineExcelReader::Open(const std::wstring& path) {
    std::wstring error;
    m_pOffice = SpreadsheetWorkbook::Open(std::filesystem::path(path), error);
    if (!m_pOffice) {
        platform::messageBox(kOpenFailedText, L"", platform::MB_OK);
        return false;
    }
    m_path = path;
    return true;
}

void PipelineExcelReader::FailRead(const std::wstring& text) {
    m_nodes.DeleteAll();
    // By now these may point at a node ReadSheet still owns and a segment ReadRow has already
    // freed.
    m_pCurrentNode = nullptr;
    m_pCurrentSegment = nullptr;
    m_pOffice.reset();
    platform::messageBox(text, L"", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

bool PipelineExcelReader::ReadSheets() {
    if (!m_pOffice) return false;
    const std::vector<std::wstring> names = m_pOffice->SheetNames();
    for (const std::wstring& name : names) {
        if (!ReadSheet(name)) return false;
    }
    m_pCurrentSegment = nullptr;
    m_pOffice.reset();
    return true;
}

bool PipelineExcelReader::ReadSheet(const std::wstring& name) {
    auto node = std::make_unique<PipelineNode>();
    m_pCurrentNode = node.get();
    std::wstring error;
    if (!m_pOffice->SelectSheet(name, error)) {
        FailRead(L"工作表“" + name + L"”无法读取：" + error);
        return false;
    }
    // Kept outside the loop so that blank cells can repeat the row above, and fresh for each
    // worksheet so nothing carries over.
    std::wstring point;
    std::wstring sizeText;
    const int32_t rows = m_pOffice->RowCount();
    for (int32_t row = kFirstDataRow; row < rows; ++row) {
        if (!ReadRow(m_pOffice->RowCells(row), point, sizeText)) {
            // Rows are numbered from 1 in the message, as the spreadsheet shows them.
            FailRead(L"工作表“" + name + L"”第" + std::to_wstring(row + 1) +
                     L"行的数据不完整或不是数字，管线数据未导入。");
            return false;
        }
    }
    node->m_name = name;
    m_nodes.push_back(std::move(node));
    return true;
}

bool PipelineExcelReader::ReadRow(const std::vector<std::wstring>& cells, std::wstring& point,
                                  std::wstring& sizeText) {
    auto cell = [&](size_t index) { return index < cells.size() ? cells[index] : std::wstring(); };
    // Runs before the partner check, so a row without a partner still sets the point for the rows
    // below; its size is not carried.
    if (!cell(kPointCell).empty()) point = cell(kPointCell);
    const std::wstring partner = cell(kPartnerCell);
    if (partner.empty()) return true;
    // The depth cell has the highest index, so this check keeps the direct reads of cells below in
    // range.
    if (cells.size() <= kDepthCell) return false;
    if (!cell(kSizeCell).empty()) sizeText = cell(kSizeCell);

    auto segment = std::make_unique<PipeSegment>();
    m_pCurrentSegment = segment.get();
    const std::vector<std::wstring> tokens = sizeTokens(sizeText);
    double first = 0;
    double second = 0;
    if (tokens.empty() || !ReadLeadingNumber(tokens[0], first)) return false;
    double offset = 0;
    if (tokens.size() == 1) {
        // "400" is a diameter: 400 / 2000 gives a radius of 0.2 m, and width stays 0, which marks
        // a circle.
        offset = segment->size = first / 2000.0;
    } else {
        if (!ReadLeadingNumber(tokens[1], second)) return false;
        segment->width = first / 1000.0;
        // "400×300" gives width 0.4 and size 0.3 m, and the full height becomes the offset.
        offset = segment->size = second / 1000.0;
    }
    double elevation = 0;
    double depth = 0;
    if (!ReadLeadingNumber(cells[kXCell], segment->x) || !ReadLeadingNumber(cells[kYCell], segment->y) ||
        !ReadLeadingNumber(cells[kElevationCell], elevation) || !ReadLeadingNumber(cells[kDepthCell], depth)) {
        return false;
    }
    // With elevation 50, depth 1.5 and size "400", z is 50 - 1.5 - 0.2 = 48.3.
    segment->z = elevation - depth - offset;
    segment->point = point;
    segment->partner = partner;
    m_pCurrentNode->AddSegment(std::move(segment));
    // AddSegment frees the segment when its key is taken, so the pointer must not be used after
    // the call.
    m_pCurrentSegment = nullptr;
    return true;
}

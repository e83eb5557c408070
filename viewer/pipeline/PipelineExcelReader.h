#pragma once

// Reads a pipeline workbook: every worksheet becomes a PipelineNode, every
// data row (from row index 4) with a partner point a PipeSegment. The cells
// used: 0 point (an empty cell repeats the point above), 2 partner (a row
// without one is skipped), 5 section size in millimetres, "D" for a circle
// of diameter D or "W×H" for a rectangle (an empty cell repeats the size
// above), 8 y, 9 x, 10 elevation and 13 depth.

#include "viewer/pipeline/PipelineNode.h"

#include <memory>
#include <string>
#include <vector>

class SpreadsheetWorkbook;

class PipelineExcelReader {
public:
    // The first row index that holds data; the rows above are headings.
    static constexpr int32_t kFirstDataRow = 4;
    // The message of a workbook that cannot be opened.
    static constexpr const wchar_t* kOpenFailedText = L"文件被占用或者不存在";

    PipelineExcelReader();
    virtual ~PipelineExcelReader();
    PipelineExcelReader(const PipelineExcelReader&) = delete;
    PipelineExcelReader& operator=(const PipelineExcelReader&) = delete;

    // Opens the workbook; a missing or unreadable file shows "文件被占用或者不存在" and answers false.
    bool Open(const std::wstring& path);
    // Reads every worksheet into nodes and releases the workbook. A row
    // whose cells stop short of the depth cell, or whose size or coordinates
    // are not numbers, shows a message naming the sheet and the row, leaves
    // no node and answers false; so does a worksheet that cannot be read.
    bool ReadSheets();

    const PipelineNodeList& Nodes() const { return m_nodes; }

protected:
    std::unique_ptr<SpreadsheetWorkbook> m_pOffice;
    PipelineNodeList m_nodes;
    PipelineNode* m_pCurrentNode = nullptr;
    PipeSegment* m_pCurrentSegment = nullptr;
    std::wstring m_path;

private:
    bool ReadSheet(const std::wstring& name);
    bool ReadRow(const std::vector<std::wstring>& cells, std::wstring& point, std::wstring& sizeText);
    void FailRead(const std::wstring& text);
};

// Reads the leading decimal number of `text` (blanks before it skipped) in
// the C locale; false when the text does not start with one.
bool ReadLeadingNumber(const std::wstring& text, double& value);

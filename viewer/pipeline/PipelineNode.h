#pragma once

// The rows of a pipeline workbook: one PipeSegment per data row, one
// PipelineNode per worksheet, and the pipe runs built from pairs of rows
// that name each other.

#include "geometry/RkGePoint.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One data row: a surveyed point and the point it connects to.
struct PipeSegment {
    double x = 0;
    double y = 0;
    // The elevation less the depth less the section offset.
    double z = 0;
    // Section radius (circular) or height (rectangular), in metres.
    double size = 0;
    // Section width in metres; 0 for a circular section.
    double width = 0;
    std::wstring point;
    std::wstring partner;
    // 1 once the row belongs to a run.
    int32_t used = 0;

    // point + "_" + partner.
    std::wstring Key() const { return point + L"_" + partner; }
    // partner + "_" + point.
    std::wstring ReverseKey() const { return partner + L"_" + point; }
};

// One pipe run: from the row that opened it to its partner row.
struct PipeRun {
    RkGePoint start;
    // (0, 0, 0) when the partner row is missing.
    RkGePoint end;
    double size = 0;
    double width = 0;
    std::wstring key;
};

// The runs of one worksheet by run number (from 1).
using PipeRunMap = std::map<int32_t, PipeRun>;

// One worksheet: its rows by key, in ascending key order.
class PipelineNode {
public:
    // The segment stored under exactly `key`, or null.
    PipeSegment* FindSegment(const std::wstring& key) const;
    // Stores the segment under its key; false (and the segment dropped) when
    // the key is taken already: the earlier row stays.
    bool AddSegment(std::unique_ptr<PipeSegment> segment);

    std::map<std::wstring, std::unique_ptr<PipeSegment>> m_segments;
    std::wstring m_name;
};

// The worksheets in sheet order, owned.
class PipelineNodeList : public std::vector<std::unique_ptr<PipelineNode>> {
public:
    // Deletes every node with its segments.
    void DeleteAll() { clear(); }
};

#pragma once

// The pipeline import: the rows of a pipeline workbook paired into pipe
// runs, and one section-polyline entity per run in the working database,
// coloured by its worksheet's place in name order and placed by the
// placement matrix. One object serves one import: Open, ReadSheets,
// BuildPolylines, CreateSectionEntities, then GetEntityIds and GetName,
// then Clear. User-interface thread only.

#include "database/HvApInterface.h"
#include "geometry/RkGeMatrix.h"
#include "viewer/pipeline/PipelineExcelReader.h"

#include <cstdint>
#include <map>
#include <string>

class CClassView;

class PipelineData : public PipelineExcelReader {
public:
    // The name of the classification item that receives the entities.
    static constexpr const wchar_t* kPipelineName = L"管线";
    // The first top-level class the pipeline item goes under when the classification is empty.
    static constexpr const wchar_t* kProjectRootName = L"工程";

    PipelineData();

    // The matrix applied to every created entity (identity by default).
    void SetPlacement(const RkGeMatrix& placement) { m_placement = placement; }
    // Pairs the segments of each node into runs: a segment and the segment
    // under its reverse key make one run, opened by the one whose key sorts
    // first; a segment without a partner makes a run that ends at the origin.
    void BuildPolylines();
    // One section polyline per run, nodes in name order, runs in number
    // order, with the extended data "ID" (a new GUID), "名称" (the run's key)
    // and "节点名称" (the worksheet); then "redrawall". A run whose width is
    // not 0 gets a rectangular section (width by size), others a circle of
    // radius size. Entities the database refuses are dropped.
    void CreateSectionEntities();
    // The created entities' ids, in creation order.
    HvDbObjectIdArray GetEntityIds() const { return m_entityIds; }
    std::wstring GetName() const { return m_name; }
    // Deletes the nodes, the runs and the ids.
    void Clear();

    // The runs by worksheet name.
    const std::map<std::wstring, PipeRunMap>& Runs() const { return m_runsByNode; }
    // The colour (red in the lowest byte) of the i-th worksheet in name order.
    static uint32_t NodeColour(size_t index);

private:
    RkGeMatrix m_placement;
    PipeRunMap* m_pCurrentRuns = nullptr;
    std::map<std::wstring, PipeRunMap> m_runsByNode;
    HvDbObjectIdArray m_entityIds{0, 8};
    std::wstring m_name{kPipelineName};
};

// Everything the frame does after the placement dialog: reads the workbook
// at `path`, creates the entities placed by `placement`, rebuilds the entity
// GUID index and groups the entities under "管线" in the classification pane
// (when given). Answers the number of entities made; 0 after a message when
// the workbook could not be read.
int32_t ImportPipelineWorkbook(const std::wstring& path, const RkGeMatrix& placement, CClassView* classView);

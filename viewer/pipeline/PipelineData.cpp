/*
 * Turns the worksheet rows in m_nodes into pipe runs, then into section entities in the working
 * database. BuildPolylines fills m_runsByNode, CreateSectionEntities draws those runs and collects
 * m_entityIds, and Clear empties all three. Building marks segments as used, so a second build
 * over the same nodes would leave no runs.
 */
#include "viewer/pipeline/PipelineData.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSpSectPline.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"

PipelineData::PipelineData() = default;

uint32_t PipelineData::NodeColour(size_t index) {
    static constexpr uint32_t kColours[] = {0x0000FF, 0x00FF00, 0xFFFFFF, 0xFF0000, 0xFF00FF, 0x00FFFF};
    // Worksheets past the sixth share the last colour: index 7 is held to 5 and gives 0x00FFFF.
    return kColours[std::min(index, std::size(kColours) - 1)];
}

void PipelineData::BuildPolylines() {
    for (const auto& node : m_nodes) {
        PipeRunMap& runs = m_runsByNode[node->m_name];
        runs.clear();
        m_pCurrentRuns = &runs;
        int32_t number = 0;
        for (auto& [key, segment] : node->m_segments) {
            if (segment->used != 0) continue;
            segment->used = 1;
            // The row is marked before this lookup, so one that names itself as partner finds
            // itself already used and makes no run. Keys "1_2" and "2_1" make one run: the first
            // opens it, the second only supplies the end point.
            PipeSegment* partner = node->FindSegment(segment->ReverseKey());
            if (partner && partner->used != 0) continue;
            PipeRun run;
            run.start = RkGePoint(segment->x, segment->y, segment->z);
            if (partner) {
                run.end = RkGePoint(partner->x, partner->y, partner->z);
                partner->used = 1;
            }
            run.size = segment->size;
            run.width = segment->width;
            run.key = key;
            runs[++number] = run;
        }
    }
    m_pCurrentRuns = nullptr;
}

void PipelineData::CreateSectionEntities() {
    HvDbDatabase* db = dbHostApplicationServices() ? dbHostApplicationServices()->workingDatabase() : nullptr;
    if (!db) return;
    const RkGePoint origin(0, 0, 0);
    size_t nodeIndex = 0;
    for (const auto& [nodeName, runs] : m_runsByNode) {
        // The index also advances for a worksheet without runs, which keeps colours tied to name
        // order.
        const uint32_t colour = NodeColour(nodeIndex++);
        for (const auto& [number, run] : runs) {
            KtArray<RkGePoint> path(0, 8);
            // The origin stands for an end that BuildPolylines found no partner for, so it is left
            // out and the path has one point.
            if (run.start.isEqualTo(origin)) {
                path.append(run.end);
            } else if (run.end.isEqualTo(origin)) {
                path.append(run.start);
            } else {
                path.append(run.start);
                path.append(run.end);
            }
            auto* pipe = new HvSpSectPline();
            // Two sizes make a rectangle whatever its width; one size a circle.
            if (run.width != 0)
                pipe->SetSectRectAndPline(run.width, run.size, path);
            else
                pipe->SetSectCircleAndPline(run.size, path);
            pipe->setColor(colour, 1);
            DbObjectId id;
            // The entity belongs to this function until the database accepts it; after that it is
            // closed instead of deleted.
            if (db->addKtDbEntity(id, pipe) != Vand::eOk) {
                delete pipe;
                continue;
            }
            pipe->transformBy(m_placement);
            AppendXDataText(pipe, kGuidApplication, NewGuidText());
            AppendXDataText(pipe, kNameApplication, run.key);
            AppendXDataText(pipe, kNodeNameApplication, nodeName);
            pipe->close();
            m_entityIds.append(id);
        }
    }
    hvedCommand(L"redrawall");
}

void PipelineData::Clear() {
    m_nodes.DeleteAll();
    // These point into the nodes and runs being freed, so they are reset with them.
    m_pCurrentNode = nullptr;
    m_pCurrentSegment = nullptr;
    m_pCurrentRuns = nullptr;
    m_runsByNode.clear();
    m_entityIds.removeAll();
}

int32_t ImportPipelineWorkbook(const std::wstring& path, const RkGeMatrix& placement, CClassView* classView) {
    PipelineData data;
    data.SetPlacement(placement);
    if (!data.Open(path) || !data.ReadSheets()) return 0;
    data.BuildPolylines();
    data.CreateSectionEntities();
    EntityGuidIndex::Instance().Rebuild();
    // Taken as a copy because Clear empties the list below, while the entities stay in the
    // database.
    const HvDbObjectIdArray ids = data.GetEntityIds();
    if (classView) classView->AddModelItems(ids, data.GetName(), PipelineData::kProjectRootName);
    data.Clear();
    return ids.length();
}

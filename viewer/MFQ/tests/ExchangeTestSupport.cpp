/*
 * Gives the exchange tests a controlled surrounding and the means to fill it. SetUp resets the
 * program-wide import state and then installs the prompt answers, the log recorder and a folder;
 * TearDown takes them away in reverse order, so no test sees what another left behind. Tests build
 * meshes with newMesh and hand them to addEntity, which stores and registers them. Geometry for
 * entities of other kinds comes from MakeDrawnGeometry through collectSceneGeometry, and
 * RecordingFrame funnels each message into one list.
 */
#include "ExchangeTestSupport.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/TextRecords.h"

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

// The call is stored before the hook runs, so a hook that looks at `calls` finds the current
// message as the last one. Each message is answered with 1.
int RecordingFrame::record(FrameCall call) {
    calls.push_back(call);
    if (onCall) onCall(calls.back());
    return 1;
}

int RecordingFrame::OnProjectXml(uint32_t flags, const std::wstring& xml) {
    return record({kFrameMessageProjectXml, static_cast<int32_t>(flags), 0, xml});
}
int RecordingFrame::OnProgress(int32_t step, int32_t total, const std::wstring& text) {
    return record({kFrameMessageProgress, step, total, text});
}
int RecordingFrame::OnPropertyFile(const std::wstring& path) { return record({kFrameMessagePropertyFile, 0, 0, path}); }
int RecordingFrame::OnViewpointXml(const std::wstring& xml) { return record({kFrameMessageViewpointXml, 0, 0, xml}); }
int RecordingFrame::OnRoamXml(const std::wstring& xml) { return record({kFrameMessageRoamXml, 0, 0, xml}); }
int RecordingFrame::OnReloadGeologyTree() { return record({kFrameMessageGeologyTree, 0, 0, {}}); }
// A status text has no message number and gets 0, which keeps it in sequence with the real
// messages in messages().
void RecordingFrame::OnStatusText(const std::wstring& text) { record({0, 0, 0, text}); }

std::vector<uint32_t> RecordingFrame::messages() const {
    std::vector<uint32_t> numbers;
    for (const FrameCall& call : calls) numbers.push_back(call.message);
    return numbers;
}

void ExchangeTest::SetUp() {
    // The base fixture goes first here and last in TearDown, so its document exists for as long as
    // the state set up below.
    ViewerDocumentTest::SetUp();
    EntityGuidIndex::Instance().ClearGuidMap();
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    g_insertMatrix.setToIdentity();
    g_nProgressCount = 0;
    SetSceneGeometryCollector({});
    mPrompts = std::make_shared<platform::ScriptedPromptResponder>();
    // The sink shares the responder with `mPrompts`, so a test can go on scripting answers after
    // it is installed.
    mPromptSink = std::make_unique<platform::ScopedPromptSink>(mPrompts);
    mLog = std::make_unique<MfqLogRecorder>();
    mFolder = std::make_unique<TestFolder>();
}

void ExchangeTest::TearDown() {
    mFolder.reset();
    mLog.reset();
    mPromptSink.reset();
    SetSceneGeometryCollector({});
    g_insertMatrix.setToIdentity();
    g_nProgressCount = 0;
    // The index outlives the test's database: it must not keep its ids.
    EntityGuidIndex::Instance().ClearGuidMap();
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    ViewerDocumentTest::TearDown();
}

std::wstring ExchangeTest::xdataOf(const DbObjectId& id, const wchar_t* application) {
    std::wstring text;
    GetEntityXDataText(id, application, text);
    return text;
}

std::vector<DbObjectId> ExchangeTest::entityIds() {
    std::vector<DbObjectId> ids;
    HvDbBlockTableRecordIterator* iterator = nullptr;
    if (testWorkingDatabase()->newEntityIterator(iterator) != Vand::eOk || !iterator) return ids;
    // The iterator is handed over as a raw pointer that the caller must delete; the unique_ptr
    // does so on every path from here on.
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    for (iterator->start(); !iterator->done(); iterator->step()) {
        DbObjectId id;
        if (iterator->getEntityId(id) == Vand::eOk) ids.push_back(id);
    }
    return ids;
}

// The caller owns the mesh until it is given to a database or to a multi-mesh. `faces` is a flat
// list with three point indices a triangle.
HvSpTriMesh* ExchangeTest::newMesh(const std::vector<RkGePoint>& points, const std::vector<int>& faces) {
    auto* mesh = new HvSpTriMesh();
    KtArray<RkGePoint> pointArray;
    for (const RkGePoint& p : points) pointArray.append(p);
    mesh->PointArray(pointArray);
    KtArray<int> faceArray;
    for (int index : faces) faceArray.append(index);
    mesh->FaceIndexArray(faceArray);
    return mesh;
}

DbObjectId ExchangeTest::addEntity(RkDbEntity* entity, const std::wstring& guid, const std::wstring& name) {
    DbObjectId id;
    EXPECT_EQ(testWorkingDatabase()->addKtDbEntity(id, entity), Vand::eOk);
    // The entity is still open after being added; it is closed before the texts below are written
    // through its id.
    entity->close();
    EXPECT_TRUE(SetEntityXDataText(id, L"ID", guid));
    if (!name.empty()) {
        EXPECT_TRUE(SetEntityXDataText(id, L"名称", name));
    }
    std::wstring registered = guid;
    EntityGuidIndex::Instance().RegisterEntity(id, registered);
    return id;
}

void ExchangeTest::collectSceneGeometry(const RkEntityGraphInfo& info) {
    // The collector keeps a copy of `info`, so the caller's may go out of scope; it answers for
    // every entity until TearDown or another call replaces it.
    SetSceneGeometryCollector([info](RkDbEntity*, const std::wstring&, RkEntityGraphInfo& out) {
        out = info;
        return true;
    });
}

// All parts are laid one behind the other in shared arrays, and the count arrays tell where each
// ends: parts of 2 and 3 points give the counts 2 and 3, so the second starts at vertex 2. Indices
// are not shifted; they stay relative to their own part.
RkEntityGraphInfo MakeDrawnGeometry(const std::vector<DrawnPart>& parts) {
    RkEntityGraphInfo info;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const DrawnPart& part = parts[n];
        for (const RkGePoint& p : part.points) info.mVertices.append(p);
        info.mVertexCounts.append(static_cast<int32_t>(part.points.size()));
        for (int32_t index : part.indices) info.mIndices.append(index);
        info.mIndexCounts.append(static_cast<int32_t>(part.indices.size()));
        // Normals and texture coordinates are cut by the vertex counts too:
        // each part gets one per point, (0, 0, 0) and (0, 0) where not given.
        for (std::size_t i = 0; i < part.points.size(); ++i) {
            info.mNormals.append(i < part.normals.size() ? part.normals[i] : RkGePoint(0, 0, 0));
            info.mTexCoords.append(i < part.uvs.size() ? part.uvs[i] : RkGePoint2d());
        }
        info.mTransforms.append(part.matrix);
        // Image names are filed under the part's number counted from 1, so part 0 uses 1.
        if (!part.image.empty()) info.SetGeoImageNamebyNum(static_cast<int>(n + 1), part.image.c_str());
    }
    info.ResetGeoNum(static_cast<int32_t>(parts.size()));
    return info;
}

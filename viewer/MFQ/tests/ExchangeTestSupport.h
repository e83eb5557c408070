#pragma once

// The fixture of the export and import tests: a current document on the
// recording graphics library (viewer/common's document fixture), a frame that
// records the messages it receives, scripted answers to message boxes and
// file questions, a recorder of the log lines, and the program-wide import
// state (insert matrix, progress counter, GUID index, scene geometry
// collector) reset around each test.

#include "viewer/common/tests/ViewerDocumentTest.h"

#include "MfqTestSupport.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"
#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/shell/FrameMessages.h"

#include "database/RkEntityGraphInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HvSpTriMesh;
class RkDbEntity;

// One message the frame received: its number (0 for a status text), the
// step or flags, the total and the text or path.
struct FrameCall {
    uint32_t message = 0;
    int32_t value = 0;
    int32_t total = 0;
    std::wstring text;
    bool operator==(const FrameCall&) const = default;
};

class RecordingFrame : public FrameMessages {
public:
    int OnProjectXml(uint32_t flags, const std::wstring& xml) override;
    int OnProgress(int32_t step, int32_t total, const std::wstring& text) override;
    int OnPropertyFile(const std::wstring& path) override;
    int OnViewpointXml(const std::wstring& xml) override;
    int OnRoamXml(const std::wstring& xml) override;
    int OnReloadGeologyTree() override;
    void OnStatusText(const std::wstring& text) override;

    // The message numbers in order (status texts as 0).
    std::vector<uint32_t> messages() const;

    std::vector<FrameCall> calls;
    // Runs on every call after it is recorded.
    std::function<void(const FrameCall&)> onCall;

private:
    int record(FrameCall call);
};

class ExchangeTest : public ViewerDocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The entity's last text of the extended-data application, "" without one.
    static std::wstring xdataOf(const DbObjectId& id, const wchar_t* application);
    // The ids of the working database's entities in database order.
    static std::vector<DbObjectId> entityIds();
    // A triangle mesh entity (not in a database) with the points and faces.
    static HvSpTriMesh* newMesh(const std::vector<RkGePoint>& points, const std::vector<int>& faces);
    // Appends the entity to the working database with a GUID ("ID") and a
    // name ("名称"), and registers it in the GUID index.
    static DbObjectId addEntity(RkDbEntity* entity, const std::wstring& guid, const std::wstring& name = {});

    // Installs a scene geometry collector that answers `info` for every entity.
    void collectSceneGeometry(const RkEntityGraphInfo& info);

    RecordingFrame mFrame;
    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts;
    std::unique_ptr<platform::ScopedPromptSink> mPromptSink;
    std::unique_ptr<MfqLogRecorder> mLog;
    std::unique_ptr<TestFolder> mFolder;
};

// A drawn geometry of one sub-geometry per entry: points, indices, normals
// and texture coordinates (missing ones are zero), image name (a texture only
// when the name is given) and placement.
struct DrawnPart {
    std::vector<RkGePoint> points;
    std::vector<int32_t> indices;
    std::vector<RkGePoint> normals;
    std::vector<RkGePoint2d> uvs;
    std::wstring image;
    RkGeMatrix matrix;
};
RkEntityGraphInfo MakeDrawnGeometry(const std::vector<DrawnPart>& parts);

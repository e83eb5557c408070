// The viewpoint tree of a package as the viewpoint exchange XML.
#include "viewer/MFQ/ImportPackageViewpoints.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/panes/CRkViewPointData.h"

#include "MfqTestSupport.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace fs = std::filesystem;
using platform::XmlDocument;
using platform::XmlElement;

namespace {

// One ViewPoint row and, for a viewpoint with a camera, its camera record.
struct ViewpointRow {
    // The camera file is found by `name`, while folders are matched by `id` and `parentId`.
    std::wstring id, name, parentId;
    bool folder = false, isDefault = false;
    // A row with 0 gets no camera file at all, so a test that wants one has to give another value.
    double orgX = 0;  // written as the camera's Org.x when not 0
};

// The package database and camera folder of a package with `rows`,
// unpacked below `folder`.
std::pair<fs::path, fs::path> unpackedViewpoints(const TestFolder& folder, const std::vector<ViewpointRow>& rows) {
    {
        // The writer lives in a block of its own, so it is gone before the archive is opened for
        // unpacking.
        CrkPublishQMF writer(folder / "v.qmf", CrkPublishQMF::kWriteMode);
        // The rows are stored in the order given, which matters because a folder has to come
        // before the viewpoints that name it.
        for (const ViewpointRow& row : rows) {
            writer.AddViewPoint(row.id, row.name, row.name, row.parentId, row.folder, L"", row.isDefault, L"{}",
                                L"Strataview", L"t", L"", L"", L"t");
            if (row.orgX == 0) continue;
            CRkViewPointData camera;
            camera.SetId(row.id);
            camera.SetName(row.name);
            camera.Org.set(row.orgX, 0, 0);
            // Stored under the viewpoint's name and not its id, so two viewpoints with cameras
            // need different names, such as 视点 and 视点(1).
            writer.AddViewPointJson(row.name, camera.ToJson());
        }
        EXPECT_TRUE(writer.Publish());
    }
    EXPECT_TRUE(ExtractArchive(folder / "v.qmf", folder / "x", L"ZIP"));
    return {folder / "x" / "Data" / "ElementProperty.db", folder / "x" / "Camera"};
}

TEST(ImportPackageViewpoints, AFolderRowHoldsTheViewpointsThatNameIt) {
    TestFolder folder;
    // F holds A and B, and C stands alone. D is marked as the default view and must not appear, so
    // two views are expected at the top.
    const auto [database, cameras] = unpackedViewpoints(
        folder, {{L"F", L"文件夹", L"", true}, {L"A", L"视点", L"F", false, false, 1.5},
                 {L"B", L"视点(1)", L"F", false, false, 2.5}, {L"C", L"顶层", L"", false, false, 3.5},
                 {L"D", L"默认视点", L"", false, true, 9}});
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(ImportPackageViewpoints(database, cameras)));
    const std::vector<XmlElement> top = document.selectNodes(L"/exchange/viewpoints/view");
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].attributeText(L"id"), L"F");
    EXPECT_EQ(top[0].attributeText(L"type"), L"1");
    EXPECT_EQ(top[1].attributeText(L"id"), L"C");
    const std::vector<XmlElement> inner = top[0].selectNodes(L"view");
    ASSERT_EQ(inner.size(), 2u);
    // The inner views are direct children of the folder element, next to its camera elements, so
    // 23 + 2 = 25.
    EXPECT_EQ(top[0].childElements().size(), 25u) << "23 camera elements, then the two viewpoints";
    // A view element can be read back as viewpoint data by itself, which lets the test compare
    // fields instead of XML text.
    const CRkViewPointData a(inner[0].xml());
    EXPECT_EQ(a.GetName(), L"视点");
    EXPECT_EQ(a.GetParentId(), L"F");
    EXPECT_EQ(a.type, 0);
    EXPECT_EQ(a.Org.x, 1.5) << "the camera comes from Camera/<name>.json";
    EXPECT_EQ(CRkViewPointData(inner[1].xml()).Org.x, 2.5);
    EXPECT_EQ(CRkViewPointData(top[1].xml()).Org.x, 3.5);
}

TEST(ImportPackageViewpoints, OnlyTheCurrentViewRowGivesNothing) {
    TestFolder folder;
    const auto [database, cameras] = unpackedViewpoints(folder, {{L"D", L"默认视点", L"", false, true, 9}});
    // With nothing to import the answer is an empty text and not an exchange document without
    // views.
    EXPECT_EQ(ImportPackageViewpoints(database, cameras), L"");
    TestFolder empty;
    const auto [noRows, noCameras] = unpackedViewpoints(empty, {});
    EXPECT_EQ(ImportPackageViewpoints(noRows, noCameras), L"");
}

TEST(ImportPackageViewpoints, RowsWhoseFolderIsNotThereYetGoToTheTop) {
    TestFolder folder;
    // The rows are taken in order. A names a folder that comes after it, and B names A, which is a
    // viewpoint and cannot hold others. Both go to the top beside LATER, which makes three.
    const auto [database, cameras] =
        unpackedViewpoints(folder, {{L"A", L"a", L"LATER", false}, {L"LATER", L"f", L"", true}, {L"B", L"b", L"A"}});
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(ImportPackageViewpoints(database, cameras)));
    EXPECT_EQ(document.selectNodes(L"/exchange/viewpoints/view").size(), 3u) << "a viewpoint is no folder";
}

TEST(ImportPackageViewpoints, NamesThatCouldLeaveTheCameraFolderAreNotUsedAsPaths) {
    TestFolder folder;
    // With orgX left at 0 no camera is written for this row, so the file placed below is the only
    // one the name could lead to.
    const auto [database, cameras] = unpackedViewpoints(folder, {{L"A", L"../outside", L""}});
    CRkViewPointData outside;
    outside.Org.set(7, 7, 7);
    // Lies beside the Camera folder, exactly where Camera/../outside.json would lead. If the name
    // were used as a path, Org.x would come out as 7.
    writeTestFile(cameras.parent_path() / "outside.json", platform::wideToGbk(outside.ToJson()));
    MfqLogRecorder log;
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(ImportPackageViewpoints(database, cameras)));
    const std::vector<XmlElement> views = document.selectNodes(L"//view");
    ASSERT_EQ(views.size(), 1u);
    // The viewpoint itself is still imported, with the camera's default origin, and the refused
    // name is logged once.
    EXPECT_EQ(CRkViewPointData(views[0].xml()).Org.x, 0.0);
    EXPECT_EQ(log.lines.size(), 1u);
}

// Column texts holding a NUL character (a writer that stored its buffer's
// length, or a damaged row) end there, as the view elements' texts do: a
// viewpoint whose parent id differs from its folder's id only after a NUL
// lies in that folder, a name names the camera file of its text before the
// NUL, and "0" followed by a NUL is a row to import.
TEST(ImportPackageViewpoints, ColumnTextsEndAtANulTheyHold) {
    TestFolder folder;
    const auto [database, cameras] = unpackedViewpoints(
        folder, {{L"F", L"文件夹", L"", true}, {L"A", L"a", L"F", false, false, 1.5},
                 {L"G", L"g", L"", true}, {L"B", L"b", L"G", false, false, 2.5}});
    {
        // The changes are made directly in the unpacked database, after the writer has finished
        // with it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // A blob cast to TEXT is used because an SQL string literal cannot carry a NUL. The new
        // ids and names keep their first letter, so cutting at the NUL gives back F, a, G and 0.
        const char* changes =
            "UPDATE Viewpoint SET ParentId = CAST(X'46006A756E6B' AS TEXT) WHERE ID = 'A';"   // "F\0junk"
            "UPDATE Viewpoint SET Name = CAST(X'61002E2E2F78' AS TEXT) WHERE ID = 'A';"       // "a\0../x"
            "UPDATE Viewpoint SET ID = CAST(X'470078' AS TEXT) WHERE ID = 'G';"               // "G\0x"
            "UPDATE Viewpoint SET IsDefault = CAST(X'300031' AS TEXT) WHERE ID = 'B';";       // "0\01"
        EXPECT_EQ(sqlite3_exec(db, changes, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Closed before the import opens the same file.
        sqlite3_close(db);
    }
    MfqLogRecorder log;
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(ImportPackageViewpoints(database, cameras)));
    const std::vector<XmlElement> top = document.selectNodes(L"/exchange/viewpoints/view");
    // Had the ids been compared with their tails, "F" and "F\0junk" or "G\0x" and "G" would
    // differ, and A and B would stand at the top as well.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].attributeText(L"id"), L"F");
    EXPECT_EQ(top[1].attributeText(L"id"), L"G");
    const std::vector<XmlElement> inF = top[0].selectNodes(L"view");
    ASSERT_EQ(inF.size(), 1u);
    const CRkViewPointData a(inF[0].xml());
    EXPECT_EQ(a.GetName(), L"a");
    EXPECT_EQ(a.GetParentId(), L"F");
    EXPECT_EQ(a.Org.x, 1.5) << "the camera comes from Camera/a.json";
    const std::vector<XmlElement> inG = top[1].selectNodes(L"view");
    ASSERT_EQ(inG.size(), 1u);
    EXPECT_EQ(CRkViewPointData(inG[0].xml()).Org.x, 2.5);
    // The part "../x" lies behind the NUL and is no longer in the name, so it is not refused as a
    // path and nothing is logged.
    EXPECT_TRUE(log.lines.empty());
}

TEST(ImportPackageViewpoints, ADatabaseThatCannotBeOpenedIsReported) {
    // Kept as a shared pointer so that the test can still read the recorded boxes after handing
    // the responder to the sink.
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);
    TestFolder folder;
    EXPECT_EQ(ImportPackageViewpoints(folder / "missing.db", folder.path()), L"");
    ASSERT_EQ(responder->messageBoxes().size(), 1u);
    EXPECT_EQ(responder->messageBoxes()[0].text, L"读取QMF数据库失败");
    // SQLite creates a file when it is opened with the create flag, so this checks that a failed
    // import leaves no empty database behind.
    EXPECT_FALSE(fs::exists(folder / "missing.db"));
    // A file that is no database holds no viewpoint.
    writeTestFile(folder / "text.db", "not a database");
    EXPECT_EQ(ImportPackageViewpoints(folder / "text.db", folder.path()), L"");
}

}  // namespace

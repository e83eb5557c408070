// The model-file imports: drawing files with their GUIDs and classification,
// DXF and 3DS models, and the files that are accepted without being read.
#include "ExchangeTestSupport.h"

#include "viewer/MFQ/ModelFileImport.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/TextRecords.h"

#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "geometry/RkGeVector.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSp3ds.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Adds entity lookups to the exchange fixture. Tests take the ids before an import and compare
// with newEntitiesSince afterwards, so entities that were already in the drawing do not count.
class ModelFileImportTest : public ExchangeTest {
protected:
    // The entity of `id` opened for read, handed to `look`, closed again.
    template <typename Look>
    static void withEntity(const DbObjectId& id, Look look) {
        RkDbObject* object = nullptr;
        // If the entity cannot be opened, this returns before `look` runs, and the caller goes on
        // with whatever values it had.
        ASSERT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false), Vand::eOk);
        // A fatal assertion inside `look` leaves only `look`, so the entity is still closed
        // afterwards.
        look(RkDbEntity::cast(object));
        object->close();
    }
    // Returns a default matrix if the entity cannot be opened; the failure itself is reported by
    // withEntity.
    static RkGeMatrix entityMatrixOf(const DbObjectId& id) {
        RkGeMatrix matrix;
        withEntity(id, [&](RkDbEntity* entity) { matrix = HvDbEntity::cast(entity)->GetHvDbShapeEntityMartix(); });
        return matrix;
    }
    // Keeps the order of entityIds, which lets a test match added[0] with the first entity of the
    // imported file and added[1] with the second.
    std::vector<DbObjectId> newEntitiesSince(const std::vector<DbObjectId>& before) const {
        std::vector<DbObjectId> added;
        for (const DbObjectId& id : entityIds()) {
            if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
        }
        return added;
    }
};

TEST_F(ModelFileImportTest, ADrawingFileBringsItsEntitiesWithGuidsAndItsClassification) {
    const DbObjectId named = addEntity(new HvSpBox(), L"H1");
    addTestBox(3);
    // This record is saved with the drawing. Its text must reach the frame unchanged when the file
    // is imported.
    WriteXrecordText(L"<Project Name=\"图\"/>", kViewerDictionary, L"Construct");
    const fs::path drawing = *mFolder / "model.hvb";
    // The working database is saved and stays in use, so the file is imported into a drawing that
    // already has an entity with the GUID H1. That is the collision the test needs.
    ASSERT_EQ(testWorkingDatabase()->saveAs(TextOfPath(drawing).c_str()), Vand::eOk);
    // Set after saving, so the shift by 50 can come only from the import.
    g_insertMatrix = RkGeMatrix::translation(RkGeVector(0, 0, 50));
    const std::vector<DbObjectId> before = entityIds();

    ASSERT_EQ(ImportDatabaseFile(TextOfPath(drawing), &mFrame), 1);

    const std::vector<DbObjectId> added = newEntitiesSince(before);
    ASSERT_EQ(added.size(), 2u);
    const std::wstring copyGuid = xdataOf(added[0], L"ID");
    EXPECT_TRUE(IsGuidText(copyGuid)) << "a taken GUID is replaced";
    EXPECT_EQ(EntityGuidIndex::Instance().ReplacedGuidMap().at(L"H1"), copyGuid);
    EXPECT_EQ(EntityGuidIndex::Instance().FindEntity(L"H1"), added[0]) << "the old GUID leads to the newcomer";
    EXPECT_TRUE(IsGuidText(xdataOf(added[1], L"ID"))) << "an entity without a GUID gets one";
    EXPECT_EQ(EntityGuidIndex::Instance().FindEntity(xdataOf(added[1], L"ID")), added[1]);
    // The copy keeps its own placement and the insert matrix is applied on top. The order of the
    // product matters as soon as one of them is more than a shift.
    EXPECT_EQ(entityMatrixOf(added[0]), entityMatrixOf(named) * g_insertMatrix);

    // The order is part of the check: the notice that the file is being examined, progress at 0,
    // the project XML, and progress -1 at the end.
    ASSERT_EQ(mFrame.calls.size(), 4u);
    EXPECT_EQ(mFrame.calls[0], (FrameCall{0, 0, 0, L"正在检查文件，请耐心等候..."}));
    EXPECT_EQ(mFrame.calls[1].message, kFrameMessageProgress);
    EXPECT_EQ(mFrame.calls[1].value, 0);
    EXPECT_EQ(mFrame.calls[2], (FrameCall{kFrameMessageProjectXml, 16, 0, L"<Project Name=\"图\"/>"}));
    EXPECT_EQ(mFrame.calls[3], (FrameCall{kFrameMessageProgress, -1, 0, {}}));

    // A second import of the same file maps the old GUID to a further new one.
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    // With the map cleared, the entry for H1 can come only from the second import. The ids are
    // taken anew so that the first copies are not counted.
    const std::vector<DbObjectId> afterFirst = entityIds();
    // A null frame is accepted: the import does its work and sends no messages.
    ASSERT_EQ(ImportDatabaseFile(TextOfPath(drawing), nullptr), 1);
    const std::vector<DbObjectId> second = newEntitiesSince(afterFirst);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(EntityGuidIndex::Instance().ReplacedGuidMap().at(L"H1"), xdataOf(second[0], L"ID"));
    EXPECT_NE(xdataOf(second[0], L"ID"), copyGuid);
}

TEST_F(ModelFileImportTest, MissingAndUnreadableDrawingFiles) {
    // A missing file counts as done with 1 and sends just the closing progress message, while the
    // unreadable one below returns 0.
    EXPECT_EQ(ImportDatabaseFile(TextOfPath(*mFolder / "missing.hvb"), &mFrame), 1);
    EXPECT_EQ(mFrame.calls, (std::vector<FrameCall>{{kFrameMessageProgress, -1, 0, {}}}));

    mFrame.calls.clear();
    writeTestFile(*mFolder / "garbage.hvb", "not a drawing at all");
    EXPECT_EQ(ImportDatabaseFile(TextOfPath(*mFolder / "garbage.hvb"), &mFrame), 0);
    // The unreadable file is refused before any progress is sent, and the status text goes back to
    // 就绪.
    EXPECT_EQ(mFrame.calls, (std::vector<FrameCall>{{0, 0, 0, L"正在检查文件，请耐心等候..."}, {0, 0, 0, L"就绪"}}));
    EXPECT_TRUE(entityIds().empty());
}

TEST_F(ModelFileImportTest, ADxfFileStaysAtTheOrigin) {
    const fs::path file = *mFolder / "ASCII_R12.dxf";
    // A small DXF with an empty entity section is enough, because the test looks at the entity
    // that refers to the file and not at drawn content.
    writeTestFile(file, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    // A shift that must have no effect: the entity's matrix is compared with the default one
    // below.
    g_insertMatrix = RkGeMatrix::translation(RkGeVector(9, 9, 9));

    ASSERT_EQ(ImportDxfFile(TextOfPath(file), &mFrame), 1);

    const std::vector<DbObjectId> ids = entityIds();
    ASSERT_EQ(ids.size(), 1u);
    withEntity(ids[0], [&](RkDbEntity* entity) {
        auto* drawing = HvSpDxf::cast(entity);
        ASSERT_NE(drawing, nullptr);
        EXPECT_EQ(std::wstring(drawing->ModelPath()), TextOfPath(file));
        EXPECT_EQ(drawing->GetHvDbShapeEntityMartix(), RkGeMatrix());
    });
    const std::wstring guid = xdataOf(ids[0], L"ID");
    EXPECT_TRUE(IsGuidText(guid));
    // The name is the file name without folder and extension.
    EXPECT_EQ(xdataOf(ids[0], L"名称"), L"ASCII_R12");
    ASSERT_EQ(mFrame.calls.size(), 1u);
    EXPECT_EQ(mFrame.calls[0].value, 16);
    // The XML sent to the frame carries the same GUID as the entity, which ties the two together.
    EXPECT_NE(mFrame.calls[0].text.find(guid), std::wstring::npos);
    EXPECT_EQ(takeCommands().back(), L"redrawall");
}

TEST_F(ModelFileImportTest, ModelFilesThatCannotBeTakenAddNothing) {
    // The two folder names, the separators and "model.dxf" add 252 characters to the path of the
    // test folder. The file does exist, so its refusal is due to the length and not to a missing
    // file.
    const fs::path deep = *mFolder / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    const fs::path longPath = deep / "model.dxf";
    writeTestFile(longPath, "0\nEOF\n");
    EXPECT_EQ(ImportDxfFile(TextOfPath(*mFolder / "missing.dxf"), &mFrame), 0);
    EXPECT_EQ(ImportDxfFile(TextOfPath(longPath), &mFrame), 0) << "the stored path would lose its end";
    EXPECT_EQ(Import3dsFile(TextOfPath(*mFolder / "missing.3ds"), &mFrame), 0);
    // None of these files is created, yet each call returns 1, adds no entity and sends nothing to
    // the frame.
    for (const wchar_t* name : {L"points.pnt", L"model.ifc", L"missing.IFC"})
        EXPECT_EQ(ImportPlaceholderFile(TextOfPath(*mFolder / name), &mFrame), 1);
    EXPECT_TRUE(entityIds().empty());
    EXPECT_TRUE(mFrame.calls.empty());
}

TEST_F(ModelFileImportTest, A3dsModelBecomesOneMultiMeshOfItsSubGeometries) {
    const fs::path file = *mFolder / "test1.3ds";
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end. The meshes come from the collected scene geometry set below, not from this file.
    writeTestFile(file, std::string("\x4D\x4D\x06\x00\x00\x00", 6));
    std::vector<DrawnPart> parts(3);
    for (int i = 0; i < 3; ++i) {
        parts[i].points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        parts[i].indices = {0, 1, 2};
        // The three parts share one triangle and differ in their shift along x, so the sub-meshes
        // can be told apart by their matrices.
        parts[i].matrix = RkGeMatrix::translation(RkGeVector(i, 0, 0));
    }
    collectSceneGeometry(MakeDrawnGeometry(parts));
    g_insertMatrix = RkGeMatrix::translation(RkGeVector(0, 0, 4));

    ASSERT_EQ(Import3dsFile(TextOfPath(file), &mFrame), 1);

    const std::vector<DbObjectId> ids = entityIds();
    ASSERT_EQ(ids.size(), 1u) << "the temporary 3DS entity is gone";
    withEntity(ids[0], [&](RkDbEntity* entity) {
        auto* multi = HvMulSpTriMesh::cast(entity);
        ASSERT_NE(multi, nullptr);
        ASSERT_EQ(multi->GetSubNum(), 3);
        // Part 2 is shifted by (2, 0, 0) and the insert matrix by (0, 0, 4), so the sub-mesh ends
        // up at (2, 0, 4).
        EXPECT_EQ(multi->GetSubMesh(2)->GetHvDbShapeMartix(), parts[2].matrix * g_insertMatrix);
        // Three indices make one face, and the array is counted in faces.
        EXPECT_EQ(multi->GetSubMesh(0)->FaceIndexArray().length(), 1);
    });
    EXPECT_EQ(xdataOf(ids[0], L"名称"), L"test1");
    EXPECT_EQ(EntityGuidIndex::Instance().FindEntity(xdataOf(ids[0], L"ID")), ids[0]);
    ASSERT_EQ(mFrame.calls.size(), 1u);
    EXPECT_EQ(mFrame.calls[0].message, kFrameMessageProjectXml);
}

TEST_F(ModelFileImportTest, A3dsModelWithoutSceneGeometryIsRefusedWithAMessage) {
    const fs::path file = *mFolder / "cube.3DS";
    writeTestFile(file, std::string("\x4D\x4D\x06\x00\x00\x00", 6));
    // No scene geometry is set in this test, so the import finds nothing to build a mesh from and
    // returns 0.
    EXPECT_EQ(Import3dsFile(TextOfPath(file), &mFrame), 0);
    EXPECT_TRUE(entityIds().empty()) << "the drawing stays as it was";
    EXPECT_TRUE(mFrame.calls.empty());
    const std::vector<platform::MessageBoxRequest> boxes = mPrompts->messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The message must name the file, so that the user can tell which model was refused.
    EXPECT_NE(boxes[0].text.find(TextOfPath(file)), std::wstring::npos);
}

TEST_F(ModelFileImportTest, RealDxfAnd3dsFilesImportWithoutError) {
    const fs::path dxf = SharedFixture("dxf/ASCII_R12.dxf");
    const fs::path model = SharedFixture("3ds/RotatingCube.3DS");
    if (!fs::exists(dxf) || !fs::exists(model)) GTEST_SKIP() << "no DXF or 3DS fixtures";
    DrawnPart part;
    part.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    part.indices = {0, 1, 2};
    // The 3DS import needs scene geometry even for a real file; without it the model would be
    // refused as in the test before.
    collectSceneGeometry(MakeDrawnGeometry({part}));

    EXPECT_EQ(ImportDxfFile(TextOfPath(dxf), &mFrame), 1);
    EXPECT_EQ(Import3dsFile(TextOfPath(model), &mFrame), 1);
    // One entity for each import: the DXF drawing and the mesh made from the 3DS model.
    EXPECT_EQ(entityIds().size(), 2u);
    EXPECT_EQ(mFrame.messages(), (std::vector<uint32_t>{kFrameMessageProjectXml, kFrameMessageProjectXml}));
}

}  // namespace

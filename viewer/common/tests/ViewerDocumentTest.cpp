/*
 * Sets up a document for the viewer tests and fills it with small entities. The add functions
 * build a shape, append it to the working database and close it, so tests keep only its id. They
 * need the current document that SetUp creates, and SetUp also hooks a recorder of command lines
 * into the editor. TearDown undoes these steps, the recorder first.
 */
#include "ViewerDocumentTest.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"
#include "shapes/Solidparts.h"

namespace {

HvImpEditor* testEditor() { return HvImpEditor::cast(hvrxSysRegistry()->at(L"HvEditor")); }

// The four corners form a unit square, split along the diagonal from corner 0 to corner 2. Both
// triangles run counter-clockwise seen from +z.
HvSpTriMesh* newTwoTriangleMesh() {
    auto* mesh = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    for (const RkGePoint& p : {RkGePoint(0, 0, 0), RkGePoint(1, 0, 0), RkGePoint(1, 1, 0), RkGePoint(0, 1, 0)})
        points.append(p);
    mesh->PointArray(points);
    KtArray<int> faces;
    for (int index : {0, 1, 2, 0, 2, 3}) faces.append(index);
    mesh->FaceIndexArray(faces);
    return mesh;
}

// The entity must be closed before a test opens it again through its id. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
DbObjectId appendEntity(RkDbEntity* entity) {
    DbObjectId id;
    EXPECT_EQ(testWorkingDatabase()->addKtDbEntity(id, entity), Vand::eOk);
    entity->close();
    return id;
}

}  // namespace

HvDbDatabase* testWorkingDatabase() { return dbHostApplicationServices()->workingDatabase(); }

DbObjectId addTestBox(double x) {
    auto* box = new HvSpBox();
    box->Center(RkGePoint(x, 0, 0));
    box->LengthX(1);
    box->LengthY(1);
    box->LengthZ(1);
    return appendEntity(box);
}

DbObjectId addTestTriMesh() { return appendEntity(newTwoTriangleMesh()); }

DbObjectId addTestMultiMesh(int parts) {
    auto* multi = new HvMulSpTriMesh();
    for (int i = 0; i < parts; ++i) multi->AddTriMesh(newTwoTriangleMesh());
    return appendEntity(multi);
}

void setTestEntityHidden(const DbObjectId& id, bool hidden) {
    HvDbObjectIdArray ids = testIdArray({id});
    if (hidden) hvedSHide(ids);
    else hvedSShow(ids);
}

HvDbObjectIdArray testIdArray(std::initializer_list<DbObjectId> ids) {
    HvDbObjectIdArray array;
    for (const DbObjectId& id : ids) array.append(id);
    return array;
}

void ViewerDocumentTest::SetUp() {
    DocumentTest::SetUp();
    hvrxEntryPoint(1, nullptr);
    ASSERT_NE(newDocument(), nullptr);
    ASSERT_NE(testWorkingDatabase(), nullptr);
    mCommands = new CommandLineRecorder();
    ASSERT_NE(testEditor(), nullptr);
    testEditor()->addReactor(mCommands);
}

void ViewerDocumentTest::TearDown() {
    // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so the editor may be missing
    // here. The recorder is unhooked before it is deleted, or the editor would keep a dangling
    // pointer.
    if (HvImpEditor* editor = testEditor()) editor->removeReactor(mCommands);
    delete mCommands;
    mCommands = nullptr;
    hvrxEntryPoint(2, nullptr);
    DocumentTest::TearDown();
}

std::vector<std::wstring> ViewerDocumentTest::takeCommands() {
    std::vector<std::wstring> lines;
    // Swapping with the empty list both returns the lines and starts the next recording.
    lines.swap(mCommands->lines);
    return lines;
}

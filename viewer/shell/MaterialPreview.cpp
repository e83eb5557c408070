/*
 * Runs a small document of its own inside a dialog's frame and keeps one mesh in it on which
 * pictures can be tried. The constructor remembers the current document and working database,
 * creates a native window and makes the new document current. BuildPreviewObject then draws a box
 * and copies its drawn geometry into a multi-mesh, whose id stays in m_object. ShowPicture works
 * on that id alone, and the destructor makes the remembered document and database current again
 * before it destroys the preview's own.
 */
#include "viewer/shell/MaterialPreview.h"

#include "viewer/MFQ/ModelFileImport.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/shell/CStrataviewApp.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "database/RkEntityGraphInfo.h"
#include "database/RkGsNode.h"
#include "database/RkGsView.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"

#include <QWidget>

namespace {

constexpr double kPreviewCubeEdge = 512.0;
constexpr uint32_t kPreviewCubeColour = 255;  // red

RkDbEntity* openPreviewEntity(const DbObjectId& id, KtDb::OpenMode mode) {
    RkDbObject* object = nullptr;
    if (id.isPtNULL() || hvdbOpenRkDbEntity(object, id, mode, false) != Vand::eOk) return nullptr;
    return RkDbEntity::cast(object);
}

}  // namespace

MaterialPreview::MaterialPreview(QWidget* frame) {
    // Both previous values are taken before the early return, because the destructor sets them
    // back in every case, even when no window or document was made.
    HvApDocImpManager* manager = hvDocManagerPtr();
    m_previousDocument = manager ? manager->curDocument() : nullptr;
    m_previousDatabase = dbHostApplicationServices()->workingDatabase();
    if (!manager || !frame) return;

    // A window of its own that Qt never paints: the preview's device does.
    m_window = std::make_unique<QWidget>(frame);
    m_window->setAttribute(Qt::WA_NativeWindow);
    m_window->setAttribute(Qt::WA_PaintOnScreen);
    m_window->setAttribute(Qt::WA_NoSystemBackground);
    m_window->setGeometry(frame->contentsRect());
    m_window->show();

    m_document = std::make_unique<HvApImpDocument>();
    m_document->OnCreateGs(reinterpret_cast<void*>(m_window->winId()));
    getHvRxClient()->attachDocClient(m_document.get());
    // The commands below and hvgsGetGsView name no document, so the preview has to be current,
    // with its own database, before the first of them runs.
    manager->setCurDocument(m_document.get());
    // A database of the preview's own becomes the working database.
    m_document->SetCurDbForDocument(nullptr);
    hvedCommand(L"ModeEngageRotate");
    BuildPreviewObject();
    hvedCommand(L"redrawall");
    hvedCommand(L"operView leftfront");
}

// The user's document and database become current first, so that nothing current points at the
// preview's objects while they are destroyed.
MaterialPreview::~MaterialPreview() {
    if (HvApDocImpManager* manager = hvDocManagerPtr()) manager->setCurDocument(m_previousDocument);
    dbHostApplicationServices()->setWorkingDatabase(m_previousDatabase);
    // The document stops its redraw worker and deletes its database and
    // graphics objects before its window goes.
    m_document.reset();
    m_window.reset();
}

HvDbDatabase* MaterialPreview::database() const { return m_document ? m_document->database() : nullptr; }

void MaterialPreview::BuildPreviewObject() {
    HvDbDatabase* db = database();
    if (!db) return;
    auto* box = new HvSpBox();
    box->Center(RkGePoint(0, 0, 0));
    box->LengthX(kPreviewCubeEdge);
    box->LengthY(kPreviewCubeEdge);
    box->LengthZ(kPreviewCubeEdge);
    box->setColor(kPreviewCubeColour);
    DbObjectId boxId;
    // A box the database did not take still belongs to this method and is deleted here; one it
    // took is only closed.
    if (db->addKtDbEntity(boxId, box) != Vand::eOk) {
        delete box;
        return;
    }
    box->close();
    // Drawing the box makes its scene geometry, which the cube copies.
    hvedCommand(L"redrawall");

    RkDbEntity* drawn = openPreviewEntity(boxId, KtDb::kForRead);
    if (!drawn) return;
    // The box's node gives back what it drew as the box's drawing data.
    const std::wstring imageFolder = GetTempSubFolder(CStrataviewApp::kDataSubPath) + L"/";
    RkGsNode* node = drawn->gsNode();
    RkEntityGraphInfo* geometry = nullptr;
    // Without drawn geometry the method stops with m_object still null, which makes ShowPicture do
    // nothing.
    if (!node || !node->collectGraphInfo(geometry, imageFolder.c_str()) || !geometry ||
        geometry->GetSubNumGeo() <= 0) {
        drawn->close();
        return;
    }
    auto* cube = new HvMulSpTriMesh();
    cube->setColor(kPreviewCubeColour);
    // Parts of the drawn geometry are numbered from 1, so the last one is GetSubNumGeo() itself.
    for (int part = 1; part <= geometry->GetSubNumGeo(); ++part)
        cube->AddTriMesh(SceneTriMesh(*geometry, part, RkGeMatrix()));
    // The box was open for reading until its geometry was copied; it is closed here because it is
    // opened again for writing below.
    drawn->close();
    if (db->addKtDbEntity(m_object, cube) != Vand::eOk) {
        delete cube;
        m_object = DbObjectId();
    } else {
        cube->close();
    }
    // The box fills the same space as the cube, so it is erased to leave the textured mesh alone
    // in the view.
    if (RkDbEntity* erased = openPreviewEntity(boxId, KtDb::kForWrite)) {
        erased->erase();
        erased->close();
    }
    if (RkGsView* view = hvgsGetGsView(0, 0)) view->home(1.0);
}

void MaterialPreview::ShowPicture(const std::wstring& picturePath) {
    if (m_object.isPtNULL() || picturePath.empty()) return;
    ApplyTextureImage(m_object, picturePath);
}

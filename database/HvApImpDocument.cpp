/*
 * Ties a framework document to a database and to the graphics objects that draw it. initGS builds
 * the graphics on the first view and attaches the redraw client, then SetCurDbForDocument binds a
 * database and gives it the model, so initGS has to come first. releaseGS undoes this in the order
 * client, owned database, graphics objects.
 */
#include "database/HvApImpDocument.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/KtWideCopy.h"
#include "database/RkGsClient.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"

#include <string>

HVRX_DEFINE_CONCRETE_CLASS(HvApImpDocument, HvApDocument, 1)

namespace {

HvApFrameworkApp* frameworkApp() {
    HvApDocImpManager* manager = hvDocManagerPtr();
    return manager ? manager->application() : nullptr;
}

}  // namespace

// The database is borrowed: mOwnsDatabase stays false, so releaseGS does not delete it.
HvApImpDocument::HvApImpDocument() : mDatabase(dbHostApplicationServices()->workingDatabase()) {}

HvApImpDocument::~HvApImpDocument() { releaseGS(); }

RkGsManager* HvApImpDocument::gsManager() const { return mManager; }

Vand::ErrorStatus HvApImpDocument::SetLockMode(HvAp::DocLockMode mode) {
    mLockMode = mode;
    return Vand::eOk;
}

bool HvApImpDocument::initGS() {
    if (!mDocument) return false;
    HvApFrameworkApp* app = frameworkApp();
    mView = app ? app->firstView(mDocument) : nullptr;
    if (mView) OnCreateGs(app->viewWindow(mView));
    // Attached even when there is no view or graphics library, and after the graphics objects have
    // been built.
    getHvRxClient()->attachDocClient(this);
    return true;
}

void HvApImpDocument::OnCreateGs(void* window) {
    if (!window) return;
    RkGsClient* graphics = getHvRxClient()->graphicsClient();
    RkGsSysInfo* library = graphics ? graphics->firstGraphicsLibrary() : nullptr;
    if (!library) return;
    if (mManager) releaseGraphicsObjects();
    mManager = new RkGsImpManager();
    // After a failed bind the manager is kept with the other graphics pointers null;
    // releaseGraphicsObjects deletes it later.
    if (!mManager->bind(library)) return;

    mModel = mManager->createModel();
    mDevice = mManager->createDevice(window);
    mView3d = mManager->createView();
    if (mDevice && mView3d) mDevice->addView(mView3d);
    if (mView3d && mModel) mView3d->attachModel(mModel);
    if (mDevice) mDevice->update();

    mOffscreenDevice = mManager->createOffscreenDevice();
    mOffscreenView = mManager->createView();
    // Starts the off-screen view with the same view values as the window's view.
    if (mView3d && mOffscreenView) {
        mOffscreenView->setViewValue2(mView3d->getViewValue2());
        mOffscreenView->setViewValue1(mView3d->getViewValue1());
    }
    if (mOffscreenDevice && mOffscreenView) mOffscreenDevice->addView(mOffscreenView);
}

void HvApImpDocument::releaseGraphicsObjects() {
    if (!mManager) return;
    // The view leaves its device before either is deleted. The manager goes last because the
    // deletions run through it.
    if (mDevice && mView3d) mDevice->eraseView(mView3d);
    mManager->deleteView(mView3d);
    mManager->deleteView(mOffscreenView);
    mManager->deleteDevice(mDevice);
    mManager->deleteDevice(mOffscreenDevice);
    mManager->deleteModel(mModel);
    mView3d = nullptr;
    mOffscreenView = nullptr;
    mDevice = nullptr;
    mOffscreenDevice = nullptr;
    mModel = nullptr;
    mManager->unbind();
    delete mManager;
    mManager = nullptr;
}

// Runs twice for a closed document, from closeDocument and from the destructor. The second pass
// finds no owned database and no manager, so nothing is deleted twice.
void HvApImpDocument::releaseGS() {
    mView = nullptr;
    // The client's redraw worker is stopped first, so that no frame is drawn
    // while the database and the graphics objects go. A document without
    // graphics objects releases its client and its database as well: no
    // worker outlives its document.
    getHvRxClient()->detachDocClient(this);
    // The database was given mModel, so it is deleted while that model still exists.
    if (mOwnsDatabase) deleteOwnedDatabase();
    releaseGraphicsObjects();
}

void HvApImpDocument::SetCurDbForDocument(HvDbDatabase* database) {
    HvApFrameworkApp* app = frameworkApp();
    std::wstring path = app && mDocument ? app->pathName(mDocument) : std::wstring();
    std::wstring title = app && mDocument ? app->title(mDocument) : std::wstring();
    // The capacity includes the terminator, so at most 511 characters of the path and 127 of the
    // title are kept.
    ktCopyBounded(mFileName, kFileNameCapacity, path.c_str());
    ktCopyBounded(mTitle, kTitleCapacity, title.c_str());

    if (database) {
        if (mOwnsDatabase && mDatabase != database) deleteOwnedDatabase();
        mDatabase = database;
        mOwnsDatabase = false;
    } else {
        if (mOwnsDatabase) deleteOwnedDatabase();
        // The first argument is true when the path is empty, as for a new document, and false for
        // one opened from a file.
        mDatabase = new HvDbDatabase(path.empty(), false);
        mOwnsDatabase = true;
        dbHostApplicationServices()->setWorkingDatabase(mDatabase);
    }
    // Done in both cases, since either database needs this document's model; mModel is null if no
    // graphics were built.
    if (mDatabase) mDatabase->setGsModel(mModel);
}

void HvApImpDocument::deleteOwnedDatabase() {
    // The database's entities take their scene nodes with them: no frame
    // may be drawing them meanwhile.
    HvSceneChangeScope drawingHeld;
    HvDbDatabase* database = mDatabase;
    // The members and the working database are cleared before the delete, so nobody can fetch the
    // dying database through them.
    mDatabase = nullptr;
    mOwnsDatabase = false;
    if (dbHostApplicationServices()->workingDatabase() == database)
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete database;
}

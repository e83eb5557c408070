/*
 * Starts the database library as a program, joins its working database to a scene model and takes
 * both down again. The constructor runs start(), which lets the document build its graphics on a
 * given window, or else makes the manager, the model and the root group itself. A failure is kept
 * as a text in mError and a null mModel, which ready() tests. An off-screen view can be added on
 * the windowless path; reading a model then ends by handing its entities to the scene.
 */
#include "graphics/tools/ModelSession.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsClient.h"
#include "database/RkGsManager.h"
#include "database/RkGsDevice.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/TextCodec.h"

ModelSession::ModelSession(const std::filesystem::path& program, void* window, CRKVNViewKernelBase* hostView)
    : mWindow(window), mHostView(hostView) {
    // The program path is set before hvInitialize, so that it is known while the library starts
    // up.
    getHvRxClient()->setProgramPath(program);
    hvInitialize(static_cast<HvApFrameworkApp*>(this));
    // start() can fail after mModel is set, for instance when newDocument fails, so the pointer is
    // cleared to make ready() false. The destructor still reaches the model through
    // mManager->model().
    if (!start()) mModel = nullptr;
}

// Leaves mManager null: the graphics belong to the document here, and openOffscreenView and the
// destructor go by that null.
bool ModelSession::startOnWindow() {
    if (hvDocManagerPtr()->newDocument() != Vand::eOk) {
        mError = "no document could be made";
        return false;
    }
    HvApImpDocument* document = HvApImpDocument::cast(hvDocManagerPtr()->curDocument());
    // No document, no model and a model of another class all come out as null and share one error.
    mModel = dynamic_cast<RkGsOsgModel*>(document ? document->model() : nullptr);
    if (!mModel) {
        mError = "the document has no scene model";
        return false;
    }
    mRoot = mModel->GetGsModelRoot();
    return true;
}

bool ModelSession::start() {
    if (mWindow) return startOnWindow();
    RkGsClient* graphics = getHvRxClient()->graphicsClient();
    RkGsSysInfo* library = graphics ? graphics->firstGraphicsLibrary() : nullptr;
    if (!library) {
        mError = "the graphics library " + platform::wideToUtf8(RkGsClient::graphicsLibraryFileName()) +
                 " could not be loaded";
        return false;
    }
    mManager = std::make_unique<RkGsImpManager>();
    if (!mManager->bind(library)) {
        mError = "the graphics library makes no class factory";
        return false;
    }
    mModel = dynamic_cast<RkGsOsgModel*>(mManager->createModel());
    HvDbDatabase* db = database();
    if (!mModel || !db) {
        mError = "the graphics library makes no scene model";
        return false;
    }
    // The working database takes the model before the document binds it, so
    // that the document (which has no window, hence no model of its own)
    // leaves it in place.
    db->setGsModel(mModel);
    // Without a window the document has no graphics manager, so the database
    // hands out the utilities (and with them the image operations).
    db->setGsUtil(mManager->utils());
    if (hvDocManagerPtr()->newDocument() != Vand::eOk) {
        mError = "no document could be made";
        return false;
    }
    mRoot = new osg::Group();
    mModel->addSceneGraphRoot(mRoot);
    return true;
}

bool ModelSession::openOffscreenView() {
    if (mView) return true;
    if (!mManager) {
        mError = "the session's document draws on its window";
        return false;
    }
    mDevice = mManager->createOffscreenDevice();
    mView = dynamic_cast<RkGsOsgView*>(mManager->createView());
    if (!mDevice || !mView) {
        mError = "the graphics library makes no off-screen device or view";
        return false;
    }
    mDevice->addView(mView);
    if (!mView->kernel() || !mView->kernel()->offscreenContext()) {
        mError = "no OpenGL context could be made (is a display available?)";
        return false;
    }
    mView->attachModel(mModel);
    // From here root() answers the view's scene group, and the session drops its reference to the
    // group made in start(). A pointer taken from root() earlier does not point to the view's
    // group.
    mRoot = mView->kernel()->sceneGroup();
    return true;
}

// Takes things down against the order of their making: the view leaves its device before both are
// deleted, the model goes once the database has let go of it, and the library is unbound after
// that. A session on a window skips both mManager blocks.
ModelSession::~ModelSession() {
    if (mManager) {
        if (mDevice && mView) mDevice->eraseView(mView);
        mManager->deleteView(mView);
        mManager->deleteDevice(mDevice);
    }
    // The working database lets go of the model before the model goes (the
    // database's own setter never replaces a model it holds).
    if (HvDbDatabase* db = database()) {
        db->ImpDatabase()->mGsModels.clear();
        db->setGsUtil(nullptr);
    }
    if (mManager) {
        mManager->deleteModel(mManager->model());
        mManager->unbind();
    }
    mModel = nullptr;
    mRoot = nullptr;
    hvUninitialize();
    getHvRxClient()->setProgramPath({});
}

CDocument* ModelSession::openNewDocument() { return reinterpret_cast<CDocument*>(&mDocument); }

HvDbDatabase* ModelSession::database() const { return dbHostApplicationServices()->workingDatabase(); }

// handOver runs whatever the read status is, so the caller has to check the status.
int ModelSession::readModel(const std::filesystem::path& file) {
    HvDbDatabase* db = database();
    if (!db) return Vand::eNoDatabase;
    const int status = db->readFile(platform::utf8ToWide(file.string()).c_str());
    handOver();
    return status;
}

void ModelSession::handOver() { HvUpdateElementEffect1(database()); }

RkDbExtents ModelSession::modelExtents() const {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    RkDbExtents extents;
    GloGetGroupIdRkExtendsBaseUI(ids, extents);
    return extents;
}

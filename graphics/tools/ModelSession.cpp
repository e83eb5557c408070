#include "graphics/tools/ModelSession.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsClient.h"
#include "database/RkGsManager.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "platform/os/TextCodec.h"

ModelSession::ModelSession(const std::filesystem::path& program) {
    getHvRxClient()->setProgramPath(program);
    hvInitialize(static_cast<HvApFrameworkApp*>(this));
    if (!start()) mModel = nullptr;
}

bool ModelSession::start() {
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

ModelSession::~ModelSession() {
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

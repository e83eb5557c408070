/*
 * Runs the database library's process-wide life cycle. Loading the library fills a shared table of
 * service hooks and creates the one host client; unloading takes the hooks back and deletes it. In
 * between, hvInitialize builds the system up in dependency order (class system, graphics, loaders,
 * classes, modules, commands, working database) and hvUninitialize takes it down, starting with
 * the redraw workers because they may touch almost anything else. The host client owns what these
 * steps share, including the map from documents to their clients, which changes under the frame
 * mutex while workers are running.
 */
#include "database/HvRxClient.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvDbBlockReference.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbDatabaseServices.h"
#include "database/HvDbDatahttp.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbDictionaryIterator.h"
#include "database/HvDbEntity.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbSymbolTable.h"
#include "database/HvDbSymbolTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/HvDbXrecord.h"
#include "database/HvEditorReactor.h"
#include "database/HvGloPathManger.h"
#include "database/HvKernelCommands.h"
#include "database/HvRxDocClient.h"
#include "database/HvRxService.h"
#include "database/HvWindowEntry.h"
#include "database/HvGsInterface.h"
#include "database/KtLogger.h"
#include "database/KtString.h"
#include "database/RkDbEntity.h"
#include "database/RkDbEntityReactor.h"
#include "database/RkDbObject.h"
#include "database/RkDbObjectReactor.h"
#include "database/RkGiDrawable.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGsClient.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "database/filer/RkDbStreamFiler.h"
#include "geometry/RkGeContext.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <memory>

namespace {

// A class of the library: its registration and its cached record.
struct LibraryClass {
    void (*rxInit)();
    // The address of the class's static pointer, not the record itself: the table is constant,
    // while the pointer changes when the class is registered and again when it is removed.
    HvRxClass** gpDesc;
};

#define LIBRARY_CLASS(CLASS) {&CLASS::rxInit, &CLASS::gpDesc}

// The library's classes in the order they are registered; they are removed
// in the reverse order.
const LibraryClass kLibraryClasses[] = {
    LIBRARY_CLASS(HvRxServicePrototype),
    LIBRARY_CLASS(HvRxService),
    LIBRARY_CLASS(RkGiDrawable),
    LIBRARY_CLASS(RkDbObject),
    LIBRARY_CLASS(RkDbEntity),
    LIBRARY_CLASS(HvDbEntity),
    LIBRARY_CLASS(HvDbGouJian),
    LIBRARY_CLASS(HvShapeSymbol),
    LIBRARY_CLASS(HvApDocument),
    LIBRARY_CLASS(HvApImpDocument),
    LIBRARY_CLASS(HvApDocManager),
    LIBRARY_CLASS(HvApDocImpManager),
    LIBRARY_CLASS(HvApDocManagerReactor),
    LIBRARY_CLASS(HvDbSymbolTableRecord),
    LIBRARY_CLASS(HvDbSymbolTable),
    LIBRARY_CLASS(HvDbBlockTableRecord),
    LIBRARY_CLASS(HvDbBlockReference),
    LIBRARY_CLASS(HvDbBlockTable),
    LIBRARY_CLASS(HvDbLayerTableRecord),
    LIBRARY_CLASS(HvDbLayerTable),
    LIBRARY_CLASS(HvDbMaterialTextureTable),
    LIBRARY_CLASS(HvDbMaterialTextureTableRecord),
    LIBRARY_CLASS(HvDbTextureTable),
    LIBRARY_CLASS(HvDbTextureTableRecord),
    LIBRARY_CLASS(HvDbDictionary),
    LIBRARY_CLASS(HvDbDictionaryIterator),
    LIBRARY_CLASS(HvDbImpDictionaryIterator),
    LIBRARY_CLASS(HvDbXrecord),
    LIBRARY_CLASS(HvDbXrecordIterator),
    LIBRARY_CLASS(RkDbFiler),
    LIBRARY_CLASS(RkDbHvbFiler),
    LIBRARY_CLASS(RkDbFileMemFiler),
    LIBRARY_CLASS(RkDbStreamFiler),
    LIBRARY_CLASS(RkGiSubEntityTraits),
    LIBRARY_CLASS(RkGiDrawableTraits),
    LIBRARY_CLASS(RkGiNonEntityTraits),
    LIBRARY_CLASS(HvDbDatabaseReactor),
    LIBRARY_CLASS(RkDbObjectReactor),
    LIBRARY_CLASS(RkDbEntityReactor),
    LIBRARY_CLASS(HvEditorReactor),
    LIBRARY_CLASS(KtLogger),
};

// The static sits inside a function so that it exists when libraryAttach asks for the client
// during static initialization. Being built within gLibraryLifetime's constructor, it is also
// destroyed after that object, so libraryDetach still finds a live slot to empty.
std::unique_ptr<HvRxClient>& clientSlot() {
    static std::unique_ptr<HvRxClient> client;
    return client;
}

// Looked up anew on each call, so it works only between hvRxClassInitialize and
// hvRxClassUninitialize; callers test the answer for null.
HvRxDynamicLinker* registryLinker() { return HvRxDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker")); }

// Makes the private loader by class name; null when the class is not registered.
HvRxDynamicLinker* makePrivateLinker() {
    auto* classes = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ClassDictionary"));
    if (!classes) return nullptr;
    HvRxClass* record = HvRxClass::cast(classes->at(L"HvRxImpDynamicLinker"));
    if (!record) return nullptr;
    HvRxObject* object = record->create();
    HvRxDynamicLinker* linker = HvRxDynamicLinker::cast(object);
    // The class creates a plain HvRxObject; one that turns out not to be a loader has no other
    // owner and is deleted here. The caller owns the loader that is returned.
    if (!linker) delete object;
    return linker;
}

// The first view of the current document's device: the view a model file's
// camera goes to.
RkGsView* currentView() { return hvgsGetGsView(0, 0); }

void resetCurrentDocClient() {
    if (HvRxDocClient* client = hvCurrentDocClient()) client->reset();
}

// Lets code that knows only the service table keep a hold across calls. The caller owns the scope
// and must hand it to releaseSceneDrawing, or the redraw worker stays held back.
HvSceneChangeScope* holdSceneDrawing() { return new HvSceneChangeScope(); }

void releaseSceneDrawing(HvSceneChangeScope* hold) { delete hold; }

// Fills the service table, through which lower layers reach these functions without calling them
// by name. The last step passes the address of a function of this library, from which the client
// finds the library's own file and folders; hvInitialize relies on those paths.
void libraryAttach() {
    RkGeContext::gMatrixForm = kRowForm;
    hvdbDatabaseServices().currentView = &currentView;
    hvdbDatabaseServices().resetDocumentClient = &resetCurrentDocClient;
    hvdbDatabaseServices().updateElementEffect = &HvUpdateElementEffect;
    hvdbDatabaseServices().setSysHvbPath = &hvSetSysHvbPath;
    hvdbDatabaseServices().readIndexFile = &hvdbReadSlicedModel;
    hvdbDatabaseServices().holdSceneDrawing = &holdSceneDrawing;
    hvdbDatabaseServices().releaseSceneDrawing = &releaseSceneDrawing;
    getHvRxClient()->InitPath(reinterpret_cast<void*>(&libraryAttach));
}

// A hook is cleared only while it still holds this library's function, so a replacement installed
// by someone else survives. Holding and releasing form a pair and are cleared together, on the
// test of the first alone.
void libraryDetach() {
    if (hvdbDatabaseServices().currentView == &currentView) hvdbDatabaseServices().currentView = nullptr;
    if (hvdbDatabaseServices().resetDocumentClient == &resetCurrentDocClient)
        hvdbDatabaseServices().resetDocumentClient = nullptr;
    if (hvdbDatabaseServices().updateElementEffect == &HvUpdateElementEffect)
        hvdbDatabaseServices().updateElementEffect = nullptr;
    if (hvdbDatabaseServices().setSysHvbPath == &hvSetSysHvbPath) hvdbDatabaseServices().setSysHvbPath = nullptr;
    if (hvdbDatabaseServices().readIndexFile == &hvdbReadSlicedModel) hvdbDatabaseServices().readIndexFile = nullptr;
    if (hvdbDatabaseServices().holdSceneDrawing == &holdSceneDrawing) {
        hvdbDatabaseServices().holdSceneDrawing = nullptr;
        hvdbDatabaseServices().releaseSceneDrawing = nullptr;
    }
    // Runs the client's destructor now, while the slot is still alive, rather than leaving it to
    // the slot's own destruction.
    clientSlot().reset();
}

// What the system's loader does for the library: attach when loaded, detach
// when unloaded.
struct LibraryLifetime {
    LibraryLifetime() { libraryAttach(); }
    ~LibraryLifetime() { libraryDetach(); }
} gLibraryLifetime;

}  // namespace

HvRxClient::HvRxClient() : mGraphicsClient(new RkGsClient()) {}

HvRxClient::~HvRxClient() {
    // Clients first: every worker ends (none then reads the map) before the
    // clients and the objects the workers look up go.
    stopDocWorkers();
    for (auto& entry : mDocClients) delete entry.second;
    mDocClients.clear();
    delete mGraphicsClient;
    // After hvUninitialize both this and the working database are null and the deletes do nothing;
    // they matter when start-up was never ended.
    delete mPrivateLinker;
    delete mWorkingDatabase;
}

void HvRxClient::attachDocClient(HvApImpDocument* document) {
    // A null document or one already in the map is ignored, so a second call starts no second
    // timer or worker.
    if (!document || mDocClients.count(document)) return;
    auto* client = new HvRxDocClient();
    client->startTimer(800);
    client->startWorker();
    // Covers only the map change, which a worker choosing its document must not see half done. The
    // count above needs no lock, since this same thread is the only one that changes the map.
    std::lock_guard<std::mutex> frame(hvDocFrameMutex());
    mDocClients.emplace(document, client);
}

void HvRxClient::detachDocClient(HvApImpDocument* document) {
    auto found = mDocClients.find(document);
    if (found == mDocClients.end()) return;
    HvRxDocClient* client = found->second;
    client->stopTimer();
    // Must come before the frame mutex is taken: this waits for the worker to end, and the worker
    // may itself be waiting for that mutex to begin a frame, so joining it under the lock would
    // deadlock.
    client->stopWorker();
    {
        // Another document's worker may be drawing this document's device:
        // the entry goes once that frame is done, and no frame starts after.
        std::lock_guard<std::mutex> frame(hvDocFrameMutex());
        mDocClients.erase(found);
    }
    // The client is already out of the map, so no worker can look it up any more, and its
    // destructor need not run under the frame mutex.
    delete client;
}

// Leaves the map untouched, so documents can still find their clients while shutdown goes on. It
// waits for the workers, so it must not be called from one of them.
void HvRxClient::stopDocWorkers() {
    for (auto& entry : mDocClients) {
        entry.second->stopTimer();
        entry.second->stopWorker();
    }
}

// Takes no lock itself: a thread other than the one that attaches and detaches must hold
// hvDocFrameMutex() for the lookup and for as long as it uses the client.
HvRxDocClient* HvRxClient::docClientOf(const HvApImpDocument* document) const {
    auto found = mDocClients.find(document);
    return found == mDocClients.end() ? nullptr : found->second;
}

std::filesystem::path HvRxClient::programPath() const {
    return mProgramPath.empty() ? platform::programPath() : mProgramPath;
}

HvRxClient* getHvRxClient() {
    std::unique_ptr<HvRxClient>& client = clientSlot();
    if (!client) client = std::make_unique<HvRxClient>();
    return client.get();
}

void hvRegisterLibraryClasses() {
    for (const LibraryClass& libraryClass : kLibraryClasses) libraryClass.rxInit();
}

void hvRemoveLibraryClasses() {
    // The index is unsigned, so it is tested before it is decremented: with the 41 entries above,
    // the body runs for 40 (KtLogger) down to 0 (HvRxServicePrototype) and the loop ends without
    // wrapping. Derived classes thus go before their parents.
    for (size_t i = std::size(kLibraryClasses); i-- > 0;) {
        // The class's pointer is nulled right after its record is deleted, so nothing reads a
        // freed record through it and the class can be registered again.
        deleteHvRxClass(*kLibraryClasses[i].gpDesc);
        *kLibraryClasses[i].gpDesc = nullptr;
    }
}

void hvInitialize(void* app) {
    HvRxClient* client = getHvRxClient();
    client->mApplication = app;
    // Comes before the loaders and classes below, which are found through the system registry and
    // its class dictionary.
    hvRxClassInitialize();

    if (RkGsClient* graphics = client->graphicsClient()) {
        graphics->load(client->DllPath());
        HvGloPathManger* paths = GetOrCreateHvGloPathManger();
        paths->GetMyClient()->InitPath(client->DllPath());
        KtString testData;
        testData.Format(L"%s/../data/", client->DllPath());
        paths->SetDataForTestPath(testData.c_str());
    }

    // A loader left from an earlier call is kept. The class is looked up before the library's own
    // classes are registered, so it has to be in the dictionary already; if it is not, start-up
    // goes on without a private loader.
    if (!client->mPrivateLinker) client->mPrivateLinker = makePrivateLinker();
    HvRxDynamicLinker* registry = registryLinker();
    if (client->mPrivateLinker && registry) registry->setPrivateLinker(client->mPrivateLinker);

    // Done before the module lists are read, so that modules can find and derive from these
    // classes as they load.
    hvRegisterLibraryClasses();

    KtString libraryList;
    // Folder and name are joined without a separator, so the folder must end in one: "D:/app/" and
    // "Base" give "D:/app/Base.dlcfg".
    libraryList.Format(L"%s%s.dlcfg", client->DllPath(), client->DllName());
    hvSetPluginsIniPath(libraryList.c_str());
    if (client->mPrivateLinker) client->mPrivateLinker->loadModuleList(libraryList.c_str());
    std::filesystem::path program = client->programPath();
    if (registry && !program.empty()) {
        // The suffix is added to the whole file name and replaces no extension: "viewer.exe" gives
        // "viewer.exe.dlcfg". This list goes to the registry's loader, while the library's own
        // list went to the private one.
        std::wstring programList = platform::utf8ToWide(program.string()) + L".dlcfg";
        registry->loadModuleList(programList.c_str());
    }

    HvKernelCommands::registerCommands();

    // A working database that already exists is kept, so a repeated call neither leaks nor
    // replaces it.
    if (!client->mWorkingDatabase) client->mWorkingDatabase = new HvDbDatabase(true, false);
    dbHostApplicationServices()->setWorkingDatabase(client->mWorkingDatabase);

    if (RkGsClient* graphics = client->graphicsClient()) graphics->setGsAppSystemID(app);
}

void hvUninitialize() {
    HvRxClient* client = getHvRxClient();
    // A redraw worker may be inside a frame (a key or pick handler handing
    // changes over) that works on the working database, the loggers or the
    // documents: every worker ends, and the wink timers stop, before any of
    // them goes. The documents themselves still go after message 2, below.
    client->stopDocWorkers();
    KtLogger::releaseLoggers();
    delete client->mWorkingDatabase;
    // Nulled so that the client's destructor does not delete it a second time and a later
    // hvInitialize makes a new one.
    client->mWorkingDatabase = nullptr;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);

    HvKernelCommands::removeCommands();

    HvRxDynamicLinker* registry = registryLinker();
    // Only tells the modules that the end is coming; their code stays loaded until unloadAll
    // below, because the documents released in between may still need it.
    if (registry) registry->sendUnloadToAll(false);
    if (client->mPrivateLinker) client->mPrivateLinker->sendUnloadToAll(false);

    // Skipped when the class dictionary is absent, as the records are registered there.
    if (hvrxSysRegistry()->at(L"ClassDictionary")) hvRemoveLibraryClasses();

    // Documents go (with their graphics objects and clients) after the
    // modules heard message 2 and before any module is unloaded.
    hvReleaseWindowDocuments();
    if (RkGsClient* graphics = client->graphicsClient()) graphics->releaseDocumentManager();

    if (registry) registry->unloadAll(true);
    if (client->mPrivateLinker) {
        client->mPrivateLinker->unloadAll(true);
        // The loader goes only after it has unloaded its modules, and the null pointer lets a
        // later hvInitialize make another.
        delete client->mPrivateLinker;
        client->mPrivateLinker = nullptr;
    }
    if (RkGsClient* graphics = client->graphicsClient()) graphics->unload();
    // Last, because the registry's loader used above belongs to the system that ends here. The
    // host client itself stays until the library is unloaded.
    hvRxClassUninitialize();
}

/*
 * Keeps the list of open documents and decides which one is current, with the working database
 * following it. newDocument and openDocument get a framework document from the host application
 * and hand it to addDocument, which pairs it with an HvApImpDocument, builds its graphics and
 * binds a database. closeDocument takes the pair apart, the library's side first and the
 * framework's last. The application must be set through setGsAppSystemID before a document can be
 * made or opened.
 */
#include "database/HvApDocImpManager.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApImpDocument.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsClient.h"
#include "platform/os/Prompt.h"

HVRX_DEFINE_CONCRETE_CLASS(HvApDocImpManager, HvApDocManager, 1)

HvApDocImpManager::HvApDocImpManager() = default;

HvApDocImpManager::~HvApDocImpManager() { Release(); }

HvApDocument* HvApDocImpManager::document(void* window) const {
    if (!window || !mApplication) return nullptr;
    for (int32_t i = 0; i < mDocuments.length(); ++i) {
        HvApDocument* document = mDocuments[i];
        CDocument* framework = document ? document->cDoc() : nullptr;
        if (!framework) continue;
        // Just the first view of each document is compared, so the window of a second view finds
        // nothing.
        CView* view = mApplication->firstView(framework);
        if (view && mApplication->viewWindow(view) == window) return document;
    }
    return nullptr;
}

// Replaces the stored mode without waiting or counting: after two locks with kWrite, a single
// unlockDocument leaves kNotLocked. The command names and the prompt flag are ignored.
Vand::ErrorStatus HvApDocImpManager::lockDocument(HvApDocument* document, HvAp::DocLockMode mode, const wchar_t*,
                                                  const wchar_t*, bool) {
    HvApImpDocument* own = HvApImpDocument::cast(document);
    if (!own) return Vand::eInvalidInput;
    return own->SetLockMode(mode);
}

Vand::ErrorStatus HvApDocImpManager::unlockDocument(HvApDocument* document) {
    HvApImpDocument* own = HvApImpDocument::cast(document);
    if (!own) return Vand::eInvalidInput;
    return own->SetLockMode(HvAp::kNotLocked);
}

Vand::ErrorStatus HvApDocImpManager::setDefaultFormatForSave(HvApDocument::SaveFormat format) {
    mFormatForSave = format;
    return Vand::eOk;
}

// The mode and the activation flag are ignored, and mActive stays as it is. A null document is
// allowed and leaves the working database null.
Vand::ErrorStatus HvApDocImpManager::setCurDocument(HvApDocument* document, HvAp::DocLockMode, bool) {
    mCurrent = document;
    dbHostApplicationServices()->setWorkingDatabase(document ? document->database() : nullptr);
    // A redraw asked for of the document while it was in the background (a
    // worker draws only the current one) is drawn now that it shows.
    const HvApImpDocument* own = document ? HvApImpDocument::cast(document) : nullptr;
    if (HvRxDocClient* client = own ? getHvRxClient()->docClientOf(own) : nullptr)
        client->workerRecord()->wakeForOwedFrame();
    return Vand::eOk;
}

Vand::ErrorStatus HvApDocImpManager::activateDocument(HvApDocument* document, bool) {
    mActive = document;
    return Vand::eOk;
}

Vand::ErrorStatus HvApDocImpManager::disableDocumentActivation() {
    mActivation = 0;
    return Vand::eOk;
}

Vand::ErrorStatus HvApDocImpManager::enableDocumentActivation() {
    mActivation = 1;
    return Vand::eOk;
}

Vand::ErrorStatus HvApDocImpManager::addDocument(CDocument* framework) {
    auto* document = new HvApImpDocument();
    // The constructor took the working database, so setting it again here changes nothing, but
    // hvCurrentDocument can already answer the new document while initGS runs.
    setCurDocument(document);
    document->setCDocument(framework);
    document->initGS();
    mDocuments.append(document);
    // Repeated because the first call came before initGS attached a client; now docClientOf can
    // find it and wake it for an owed frame.
    setCurDocument(document);
    mActive = document;
    // If the working database is null, the document creates and owns one, which becomes the
    // working database; otherwise it shares the one that is set.
    if (HvApDocument* current = curDocument())
        current->SetCurDbForDocument(dbHostApplicationServices()->workingDatabase());
    return Vand::eOk;
}

// A framework document passed in is used as it is; for null the application opens one from its
// template. In single-document mode the list is emptied first, so the new document becomes its
// only entry.
Vand::ErrorStatus HvApDocImpManager::newDocument(CDocument* framework) {
    if (getHvRxClient()->singleDocument()) CloseAllDocument();
    if (!mApplication) return Vand::eNoDocumentTemplate;
    if (!framework) {
        if (!mApplication->hasDocumentTemplate()) return Vand::eNoDocumentTemplate;
        framework = mApplication->openNewDocument();
        if (!framework) return Vand::eNoDocumentTemplate;
    }
    return addDocument(framework);
}

Vand::ErrorStatus HvApDocImpManager::openDocument() {
    if (getHvRxClient()->singleDocument()) CloseAllDocument();
    if (!mApplication || !mApplication->hasDocumentTemplate()) return Vand::eNoDocumentTemplate;
    platform::FileDialogRequest request;
    request.save = false;
    request.title = mApplication->openFileTitle();
    request.filter = mApplication->documentFilter();
    std::optional<std::wstring> path = platform::askFileName(request);
    if (!path || path->empty()) return Vand::eCancelled;
    CDocument* framework = mApplication->openDocumentFile(path->c_str());
    // The framework could not open the file (it told the user why): nothing changes.
    if (!framework) return Vand::eCancelled;
    return addDocument(framework);
}

Vand::ErrorStatus HvApDocImpManager::closeDocument(HvApDocument* document) {
    if (!document) return Vand::eNullDocument;
    // Read now because the document is deleted below, while the handle is needed for the last
    // step. The framework document closes last so that its view and window still exist while the
    // graphics objects are released.
    CDocument* framework = document->cDoc();
    if (HvApImpDocument* own = HvApImpDocument::cast(document)) {
        own->releaseGS();
        own->setCDocument(nullptr);
        int32_t index = mDocuments.find(document);
        if (index >= 0) mDocuments.removeAt(index);
        if (mActive == document) mActive = nullptr;
        if (mCurrent == document) mCurrent = nullptr;
        delete own;
    }
    // Whichever document was closed, none is current afterwards and the working database is null,
    // so a caller that goes on with another document has to set it.
    setCurDocument(nullptr);
    if (framework && mApplication) mApplication->closeDocument(framework);
    return Vand::eOk;
}

// closeDocument removes the entry it is given, so entry 0 is the next document each time: three
// documents take three passes. A rising index would skip entries as the list shrinks.
Vand::ErrorStatus HvApDocImpManager::CloseAllDocument() {
    while (mDocuments.length() > 0) closeDocument(mDocuments[0]);
    return Vand::eOk;
}

// Unlike closeDocument, this makes no call to the application, so the framework documents stay
// open.
void HvApDocImpManager::Release() {
    // The current and active documents go with the list; the working
    // database of a deleted document is not left behind.
    for (int32_t i = 0; i < mDocuments.length(); ++i) {
        HvApDocument* document = mDocuments[i];
        if (document && dbHostApplicationServices()->workingDatabase() == document->database())
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete document;
    }
    mDocuments.removeAll();
    mCurrent = nullptr;
    mActive = nullptr;
}

void* HvApDocImpManager::getViewClass() {
    RkGsClient* graphics = getHvRxClient()->graphicsClient();
    RkGsSysInfo* library = graphics ? graphics->firstGraphicsLibrary() : nullptr;
    return library ? library->GetRunClassView() : nullptr;
}

RkGsManager* HvApDocImpManager::gsManager(const CView* view) const {
    if (!view) {
        HvApImpDocument* current = HvApImpDocument::cast(mCurrent.load());
        return current ? current->gsManager() : nullptr;
    }
    for (int32_t i = 0; i < mDocuments.length(); ++i) {
        HvApImpDocument* document = HvApImpDocument::cast(mDocuments[i]);
        // A document that has released its graphics has a null cView and no longer matches.
        if (document && document->cView() == view) return document->gsManager();
    }
    return nullptr;
}

HvApDocument* HvApDocImpManager::apDocument(const CDocument* framework) const {
    if (!framework) return nullptr;
    for (int32_t i = 0; i < mDocuments.length(); ++i)
        if (mDocuments[i] && mDocuments[i]->cDoc() == framework) return mDocuments[i];
    return nullptr;
}

HvApDocImpManager* hvDocManagerPtr() {
    RkGsClient* graphics = getHvRxClient()->graphicsClient();
    return graphics ? graphics->documentManager() : nullptr;
}

HvApDocument* hvCurrentDocument() {
    HvApDocImpManager* manager = hvDocManagerPtr();
    return manager ? manager->curDocument() : nullptr;
}

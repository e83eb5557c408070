#pragma once

#include "database/HvApDocument.h"
#include "runtime/KtArray.h"

#include <atomic>

// The document manager: the documents, the current and the active one. The
// working database follows the current document.
class MUROVANTEX_API HvApDocImpManager : public HvApDocManager {
    HVRX_DECLARE_MEMBERS(HvApDocImpManager)

public:
    HvApDocImpManager();
    // Deletes every document (Release).
    ~HvApDocImpManager() override;
    HvApDocImpManager(const HvApDocImpManager&) = delete;
    HvApDocImpManager& operator=(const HvApDocImpManager&) = delete;

    HvApDocument* curDocument() const override { return mCurrent.load(); }
    HvApDocument* mdiActiveDocument() const override { return mActive; }
    bool isApplicationContext() const override { return false; }
    HvApDocument* document(void* window) const override;
    HvApDocument* document(const HvDbDatabase*) const override { return nullptr; }
    Vand::ErrorStatus lockDocument(HvApDocument* document, HvAp::DocLockMode mode = HvAp::kWrite,
                                   const wchar_t* globalCommand = nullptr, const wchar_t* localCommand = nullptr,
                                   bool prompt = true) override;
    Vand::ErrorStatus unlockDocument(HvApDocument* document) override;
    HvApDocumentIterator* newHvApDocumentIterator() override { return nullptr; }
    void addReactor(HvApDocManagerReactor*) override {}
    void removeReactor(HvApDocManagerReactor*) override {}
    Vand::ErrorStatus setDefaultFormatForSave(HvApDocument::SaveFormat format) override;
    Vand::ErrorStatus setCurDocument(HvApDocument* document, HvAp::DocLockMode mode = HvAp::kNone,
                                     bool activate = false) override;
    Vand::ErrorStatus activateDocument(HvApDocument* document, bool bPassiveSwitch = false) override;
    Vand::ErrorStatus sendStringToExecute(HvApDocument*, const wchar_t*, bool = true, bool = false,
                                          bool = true) override {
        return Vand::eOk;
    }
    Vand::ErrorStatus appContextNewDocument(const wchar_t*) override { return Vand::eOk; }
    Vand::ErrorStatus appContextOpenDocument(const wchar_t*) override { return Vand::eOk; }
    Vand::ErrorStatus newDocument(CDocument* document = nullptr) override;
    Vand::ErrorStatus openDocument() override;
    Vand::ErrorStatus closeDocument(HvApDocument* document) override;
    int inputPending(HvApDocument*) override { return 0; }
    Vand::ErrorStatus disableDocumentActivation() override;
    Vand::ErrorStatus enableDocumentActivation() override;
    bool isDocumentActivationEnabled() override { return mActivation != 0; }
    void executeInApplicationContext(HvApExecuteFunc, void*) const override {}
    int documentCount() const override { return mDocuments.length(); }
    void pushResourceHandle(void*) override {}
    void pushVandResourceHandle() override {}
    void popResourceHandle() override {}
    Vand::ErrorStatus sendModelessInterrupt(HvApDocument*) override { return Vand::eOk; }
    // Deletes every listed document and empties the list.
    void Release() override;
    // The framework class of the graphics library's view; null without a graphics library.
    void* getViewClass() override;

    // Stores the host program's application object.
    void setGsAppSystemID(void* app) { mApplication = static_cast<HvApFrameworkApp*>(app); }
    HvApFrameworkApp* application() const { return mApplication; }
    // Closes every listed document.
    Vand::ErrorStatus CloseAllDocument();
    // The graphics manager of the current document (null view) or of the
    // listed document whose framework view is `view`.
    RkGsManager* gsManager(const CView* view) const;
    // The listed document of a framework document, or null.
    HvApDocument* apDocument(const CDocument* document) const;
    // The document at `index` of the list.
    HvApDocument* documentAt(int index) const { return mDocuments.at(index); }

private:
    Vand::ErrorStatus addDocument(CDocument* document);

    KtArray<HvApDocument*> mDocuments{0, 8};
    // Read by the redraw workers while the user-interface thread changes it.
    std::atomic<HvApDocument*> mCurrent{nullptr};
    HvApDocument* mActive = nullptr;
    HvApDocument::SaveFormat mFormatForSave = HvApDocument::kNative;
    int32_t mActivation = 1;
    HvApFrameworkApp* mApplication = nullptr;
};

// The document manager (null before hvInitialize and after hvUninitialize).
MUROVANTEX_API HvApDocImpManager* hvDocManagerPtr();
// The document manager's current document, or null.
MUROVANTEX_API HvApDocument* hvCurrentDocument();

#pragma once

#include "database/HvApDocument.h"

#include <atomic>

class RkGsDevice;
class RkGsImpManager;
class RkGsModel;
class RkGsView;

// A document of the database library: it knows its database and owns the
// graphics objects of its framework document's view (graphics manager,
// model, window device and view, off-screen device and view).
class MUROVANTEX_API HvApImpDocument : public HvApDocument {
    HVRX_DECLARE_MEMBERS(HvApImpDocument)

public:
    // Path and title capacities, terminator included.
    static constexpr int kFileNameCapacity = 512;
    static constexpr int kTitleCapacity = 128;

    // Takes the working database of the moment as its database (not owned).
    HvApImpDocument();
    // Releases the graphics objects (releaseGS).
    ~HvApImpDocument() override;
    HvApImpDocument(const HvApImpDocument&) = delete;
    HvApImpDocument& operator=(const HvApImpDocument&) = delete;

    const wchar_t* fileName() const override { return mFileName; }
    CDocument* cDoc() const override { return mDocument; }
    HvDbDatabase* database() const override { return mDatabase; }
    SaveFormat formatForSave() const override { return mFormatForSave; }
    HvAp::DocLockMode lockMode(bool = false) const override { return mLockMode.load(); }
    HvAp::DocLockMode myLockMode() const override { return mLockMode.load(); }
    bool isQuiescent() const override { return mQuiescent; }
    void* contextPtr() const override { return mContext; }
    const wchar_t* docTitle() const override { return mTitle; }
    bool isReadOnly() const override { return mReadOnly; }
    RkGsManager* gsManager() const override;
    // Copies the framework document's path and title, binds `database` (or a
    // new one the document owns, which becomes the working database) and
    // gives it the document's graphics model.
    void SetCurDbForDocument(HvDbDatabase* database) override;

    Vand::ErrorStatus SetLockMode(HvAp::DocLockMode mode);
    void setCDocument(CDocument* document) { mDocument = document; }
    // The framework view, while the graphics objects exist.
    CView* cView() const { return mView; }
    // Whether the document owns its database.
    bool ownsDatabase() const { return mOwnsDatabase; }

    // Builds the graphics objects on the framework document's first view and
    // attaches a document client; false without a framework document.
    bool initGS();
    // Builds the graphics objects on `window` with the first loaded graphics library.
    void OnCreateGs(void* window);
    // Releases the graphics objects, an owned database and the document client.
    void releaseGS();

    RkGsDevice* device() const { return mDevice; }
    RkGsDevice* offscreenDevice() const { return mOffscreenDevice; }
    RkGsView* offscreenView() const { return mOffscreenView; }
    RkGsView* view() const { return mView3d; }
    RkGsModel* model() const { return mModel; }

private:
    // Deletes the graphics objects through the manager, then the manager.
    void releaseGraphicsObjects();
    // Deletes the owned database (the working database is cleared when it was that one).
    void deleteOwnedDatabase();

    wchar_t mFileName[kFileNameCapacity] = {};
    CDocument* mDocument = nullptr;
    HvDbDatabase* mDatabase = nullptr;
    bool mOwnsDatabase = false;
    SaveFormat mFormatForSave = kNative;
    // Read by the redraw workers while the user-interface thread changes it.
    std::atomic<HvAp::DocLockMode> mLockMode{HvAp::kNotLocked};
    bool mQuiescent = false;
    void* mContext = nullptr;
    wchar_t mTitle[kTitleCapacity] = {};
    bool mReadOnly = false;
    CView* mView = nullptr;
    RkGsImpManager* mManager = nullptr;
    RkGsDevice* mDevice = nullptr;
    RkGsDevice* mOffscreenDevice = nullptr;
    RkGsView* mOffscreenView = nullptr;
    RkGsView* mView3d = nullptr;
    RkGsModel* mModel = nullptr;
};

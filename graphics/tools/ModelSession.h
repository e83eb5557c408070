#pragma once

#include "database/HvApFramework.h"
#include "database/RkDbExtents.h"

#include <osg/Group>

#include <filesystem>
#include <memory>
#include <string>

class CRKVNViewKernelBase;
class HvDbDatabase;
class RkGsDevice;
class RkGsImpManager;
class RkGsOsgModel;
class RkGsOsgView;

// The database library started as a program: the runtime registry, the
// graphics library loaded by name, the modules of the program's list, and
// one current document whose working database has a scene model of the
// loaded graphics library. Without a window the session makes that model
// itself and its scene hangs under root(); with one (an X11 window id) the
// document builds its graphics on the window, as the viewer's document does
// on its view's window. Everything is taken down again, in reverse, by the
// destructor. One session at a time per process.
class ModelSession : private HvApFrameworkApp {
public:
    // `program` names the program whose module list ("<program>.dlcfg")
    // is loaded; empty loads none.
    // With `hostView` (a view window hosting a kernel on `window`), the
    // document's view is that window, as a host program's would be.
    explicit ModelSession(const std::filesystem::path& program, void* window = nullptr,
                          CRKVNViewKernelBase* hostView = nullptr);
    ~ModelSession() override;
    ModelSession(const ModelSession&) = delete;
    ModelSession& operator=(const ModelSession&) = delete;

    // Whether the session stands; otherwise error() says why.
    bool ready() const { return mModel != nullptr; }
    const std::string& error() const { return mError; }

    HvDbDatabase* database() const;
    RkGsOsgModel* model() const { return mModel; }
    // The group the model's scene hangs under: the view's scene group once
    // a view is open.
    osg::Group* root() const { return mRoot.get(); }

    // Makes an off-screen device with a view that shows the model; false,
    // with error() saying why, when no OpenGL context can be made. Open it
    // before the model is read, so that the view shows what is handed over.
    bool openOffscreenView();
    // The off-screen view, or null.
    RkGsOsgView* view() const { return mView; }

    // Reads the model file into the working database and hands its entities
    // to the scene; answers the database's read status (0 when read).
    int readModel(const std::filesystem::path& file);
    // Hands the working database's pending changes to the scene model, under
    // the current document's lock.
    void handOver();
    // The joint extents of the visible entities that have bounds (the unit
    // box when there are none).
    RkDbExtents modelExtents() const;

private:
    // The framework of a program without windows: one document, no view.
    bool hasDocumentTemplate() override { return true; }
    CDocument* openNewDocument() override;
    std::wstring documentFilter() override { return L"Model (*.hvb)|*.hvb||"; }
    std::wstring openFileTitle() override { return L"打开"; }
    CDocument* openDocumentFile(const wchar_t*) override { return nullptr; }
    std::wstring pathName(CDocument*) override { return mPath; }
    std::wstring title(CDocument*) override { return mTitle; }
    void setPathName(CDocument*, const wchar_t* path, bool) override { mPath = path ? path : L""; }
    void setTitle(CDocument*, const wchar_t* title) override { mTitle = title ? title : L""; }
    // With a window, the document has one view drawing into it.
    CView* firstView(CDocument*) override { return mWindow ? reinterpret_cast<CView*>(&mView3d) : nullptr; }
    void* viewWindow(CView*) override { return mWindow; }
    CRKVNViewKernelBase* viewKernel(CView*) override { return mHostView; }
    void closeDocument(CDocument*) override {}

    bool start();
    // The document's own graphics, on the window.
    bool startOnWindow();

    std::string mError;
    std::wstring mPath;
    std::wstring mTitle = L"Model";
    // Stands for the one framework document (only its address is used).
    char mDocument = 0;
    // Stands for the document's one view (only its address is used).
    char mView3d = 0;
    void* mWindow = nullptr;
    CRKVNViewKernelBase* mHostView = nullptr;
    std::unique_ptr<RkGsImpManager> mManager;
    RkGsOsgModel* mModel = nullptr;
    RkGsDevice* mDevice = nullptr;
    RkGsOsgView* mView = nullptr;
    osg::ref_ptr<osg::Group> mRoot;
};

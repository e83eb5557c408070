#pragma once

#include "database/MurovantexExport.h"
#include "database/RkGsClassFactory.h"
#include "runtime/KtArray.h"

#include <string>

class HvApDocImpManager;
class RkDynamicLinker;

// The framework class of the graphics library's view, handed to the host's
// document template.
typedef void* (*RkGsGetRunClassViewFunc)();

// The record of one loaded graphics library: its handle, path and the three
// entry points.
class MUROVANTEX_API RkGsSysInfo {
public:
    RkGsSysInfo() = default;
    virtual ~RkGsSysInfo() = default;
    RkGsSysInfo(const RkGsSysInfo&) = delete;
    RkGsSysInfo& operator=(const RkGsSysInfo&) = delete;

    void* handle() const { return mHandle; }
    void setHandle(void* handle) { mHandle = handle; }
    const wchar_t* path() const { return mPath.c_str(); }
    // Sets the path, cut to 511 characters.
    void setPath(const wchar_t* path);
    void setCreateClassFactory(RkGsCreateClassFactoryFunc function) { mCreate = function; }
    void setDeleteClassFactory(RkGsDeleteClassFactoryFunc function) { mDelete = function; }
    void setGetRunClassView(RkGsGetRunClassViewFunc function) { mGetView = function; }

    // Calls the library's entry points; null (nothing) when an entry point is missing.
    RkGsClassFactory* CreateClassFactory() const { return mCreate ? mCreate() : nullptr; }
    void DeleteClassFactory(RkGsClassFactory* factory) const {
        if (mDelete) mDelete(factory);
    }
    void* GetRunClassView() const { return mGetView ? mGetView() : nullptr; }

private:
    void* mHandle = nullptr;
    std::wstring mPath;
    RkGsCreateClassFactoryFunc mCreate = nullptr;
    RkGsDeleteClassFactoryFunc mDelete = nullptr;
    RkGsGetRunClassViewFunc mGetView = nullptr;
};

// The graphics-system client: loads the graphics library "Vistacore" and the
// modules of its list from the database library's folder, and unloads them.
class MUROVANTEX_API RkGsClient {
public:
    // An empty list and a plain loader.
    RkGsClient();
    // Deletes the plain loader and the records without freeing any library.
    virtual ~RkGsClient();
    RkGsClient(const RkGsClient&) = delete;
    RkGsClient& operator=(const RkGsClient&) = delete;

    // Loads the modules of "Vistacore<suffix>.dlcfg" from `folder` (no entry
    // points), then the graphics library "Vistacore<suffix>" with its three
    // entry points; a library that lacks one is freed again, and a line
    // "<path>****************************加载失败！" goes to the diagnostic output.
    // Then creates the document manager (also when the library failed).
    void load(const wchar_t* folder);
    // Deletes the document manager with every document still open.
    void releaseDocumentManager();
    // The document manager, or null before load and after its release.
    HvApDocImpManager* documentManager() const { return mDocManager; }
    // Hands the host program's application object to the document manager.
    void setGsAppSystemID(void* app);
    // Frees the graphics libraries (first to last), then the listed modules
    // (last first), and deletes every record.
    void unload();
    // The first loaded graphics library, or null.
    RkGsSysInfo* firstGraphicsLibrary() const;
    // Number of loaded graphics libraries.
    int32_t graphicsLibraryCount() const { return mLibraries.length(); }
    // The plain loader of the graphics system's list.
    const RkDynamicLinker* plainLinker() const { return mLinker; }

    // The graphics library's file name on this system ("Vistacore.so").
    static std::wstring graphicsLibraryFileName();

private:
    bool loadGraphicsLibrary(const std::wstring& path);

    KtArray<RkGsSysInfo*> mLibraries{0, 8};
    RkDynamicLinker* mLinker;
    HvApDocImpManager* mDocManager = nullptr;
};

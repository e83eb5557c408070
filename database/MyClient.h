#pragma once

#include "database/MurovantexExport.h"

#include <string>

// The folders a module derives from its own location. Every path ends with
// the separator "/"; a "\\" in a given path is taken as a separator too. Paths
// hold at most 511 characters and the module file name at most 63; longer
// texts are cut.
class MUROVANTEX_API MyClient {
public:
    MyClient() = default;
    MyClient(const MyClient&) = default;
    MyClient& operator=(const MyClient&) = default;
    virtual ~MyClient() = default;

    // Derives every folder from the module file's full path (see the .cpp).
    virtual void InitPath(const wchar_t* path);
    // Derives every folder from the loaded file that holds `addressInModule`
    // (found through the loader), and keeps the address as the module handle.
    virtual void InitPath(void* addressInModule);

    // Folder of the module file (three names for one field).
    const wchar_t* ArxPath() const { return mModuleFolder.c_str(); }
    const wchar_t* DllPath() const { return mModuleFolder.c_str(); }
    const wchar_t* ExePath() const { return mModuleFolder.c_str(); }
    // The module file's name without its folder (three names for one field).
    const wchar_t* ArxName() const { return mModuleName.c_str(); }
    const wchar_t* DllName() const { return mModuleName.c_str(); }
    const wchar_t* ExeName() const { return mModuleName.c_str(); }
    // Parent folder of the module folder, and the folders under it.
    const wchar_t* ClientPath() const { return mClientPath.c_str(); }
    const wchar_t* SysPath() const { return mSysPath.c_str(); }
    const wchar_t* ConfigPath() const { return mConfigPath.c_str(); }
    const wchar_t* DownloadPath() const { return mDownloadPath.c_str(); }
    const wchar_t* TempPath() const { return mTempPath.c_str(); }
    // Module folder + "serverupdate/".
    const wchar_t* UpdatePath() const { return mUpdatePath.c_str(); }
    // The work path, set only by SetWorkPath.
    const wchar_t* WorkPath() const { return mWorkPath.c_str(); }
    void SetWorkPath(const wchar_t* path);
    // Work path + "serverbak/", rebuilt by every call.
    const wchar_t* BakPath();
    // Creates the config, temp and download folders with every missing folder
    // above them; failures are ignored.
    void CreatePath();
    // The handle given to InitPath(void*), else null.
    void* GetHdllInstance() const { return mModule; }

private:
    std::wstring mModuleFolder;
    std::wstring mWorkPath;
    std::wstring mModuleName;
    std::wstring mClientPath;
    std::wstring mSysPath;
    std::wstring mConfigPath;
    std::wstring mDownloadPath;
    std::wstring mTempPath;
    std::wstring mBakPath;
    std::wstring mUpdatePath;
    void* mModule = nullptr;
};

// Path helpers of the library. A separator is "/" or "\\".

// Position of the last `ch` in `text`; -1 for null, an empty text, or when
// `ch` does not occur.
MUROVANTEX_API int hvLastIndexOf(const wchar_t* text, wchar_t ch);
// Position of the last separator in `text`; -1 when there is none.
MUROVANTEX_API int hvLastSeparatorOf(const wchar_t* text);
// Creates every missing folder of `path` that ends with a separator; a last
// part without one is only tested. 1 when the whole path exists afterwards.
MUROVANTEX_API int hvMakeFolderPath(const wchar_t* path);
// The text after the last separator (all of it when there is none); empty
// for null or an empty path.
MUROVANTEX_API std::wstring hvFileNamePart(const wchar_t* path);

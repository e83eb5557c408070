#pragma once

#include "database/MyClient.h"

// The global paths of the system, beside the folders of its MyClient part.
// Texts hold at most 511 characters; longer ones are cut.
class MUROVANTEX_API HvGloPathManger : public MyClient {
public:
    HvGloPathManger() { InitData(); }

    // Empties the five paths.
    void InitData();
    // The MyClient part.
    MyClient* GetMyClient() { return this; }

    const wchar_t* GetPluginsIniPath() const { return mPluginsIniPath.c_str(); }
    void SetPluginsIniPath(const wchar_t* path);
    const wchar_t* GetPluginsPath() const { return mPluginsPath.c_str(); }
    void SetPluginsPath(const wchar_t* path);
    const wchar_t* GetSysTexLibPath() const { return mSysTexLibPath.c_str(); }
    void SetSysTexLibPath(const wchar_t* path);
    const wchar_t* GetDataForTestPath() const { return mDataForTestPath.c_str(); }
    void SetDataForTestPath(const wchar_t* path);
    // The system model path, writable in place (at most 511 characters).
    wchar_t* GetSysHvbPath() { return mSysHvbPath; }
    void SetSysHvbPath(const wchar_t* path);

private:
    std::wstring mPluginsIniPath;
    std::wstring mPluginsPath;
    std::wstring mSysTexLibPath;
    std::wstring mDataForTestPath;
    wchar_t mSysHvbPath[512] = {};
};

// The one path manager, created on first use.
MUROVANTEX_API HvGloPathManger* GetOrCreateHvGloPathManger();

extern "C" {
// One-line calls on the path manager.
MUROVANTEX_API void hvSetSysHvbPath(const wchar_t* path);
MUROVANTEX_API const wchar_t* hvGetSysHvbPath();
// Cuts the stored system model path after its last separator (so it becomes
// its folder) and answers it; unchanged when it has no separator.
MUROVANTEX_API const wchar_t* hvGetSysHvbPath2();
MUROVANTEX_API void hvSetDataForTestPath(const wchar_t* path);
MUROVANTEX_API const wchar_t* hvGetDataForTestPath();
MUROVANTEX_API void hvSetSysTexLibPath(const wchar_t* path);
MUROVANTEX_API const wchar_t* hvGetSysTexLibPath();
MUROVANTEX_API void hvSetPluginsPath(const wchar_t* path);
MUROVANTEX_API const wchar_t* hvGetPluginsPath();
MUROVANTEX_API void hvSetPluginsIniPath(const wchar_t* path);
MUROVANTEX_API const wchar_t* hvGetPluginsIniPath();
MUROVANTEX_API void hvSetWorkPath(const wchar_t* path);
MUROVANTEX_API const wchar_t* hvGetWorkPath();
MUROVANTEX_API const wchar_t* hvGetClientPath();
}

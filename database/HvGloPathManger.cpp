/*
 * Holds the program's global paths in one manager object and offers them through plain C
 * functions. Each of those functions fetches the manager, which is created by whichever call comes
 * first, so no separate set-up is needed. The getters return pointers into the manager's own
 * storage, so a later set of the same path can make an earlier pointer stale.
 */
#include "database/HvGloPathManger.h"

#include <cwchar>
#include <memory>

namespace {

// Null becomes the empty text. The limit of 511 leaves room for the terminating NUL in the
// 512-character model path buffer.
std::wstring cut(const wchar_t* text) {
    std::wstring value(text ? text : L"");
    if (value.size() > 511) value.resize(511);
    return value;
}

}  // namespace

// Only the paths declared in this class are emptied; the folders of the MyClient part keep their
// values.
void HvGloPathManger::InitData() {
    mPluginsIniPath.clear();
    mPluginsPath.clear();
    mSysTexLibPath.clear();
    mDataForTestPath.clear();
    mSysHvbPath[0] = L'\0';
}

void HvGloPathManger::SetPluginsIniPath(const wchar_t* path) { mPluginsIniPath = cut(path); }
void HvGloPathManger::SetPluginsPath(const wchar_t* path) { mPluginsPath = cut(path); }
void HvGloPathManger::SetSysTexLibPath(const wchar_t* path) { mSysTexLibPath = cut(path); }
void HvGloPathManger::SetDataForTestPath(const wchar_t* path) { mDataForTestPath = cut(path); }

void HvGloPathManger::SetSysHvbPath(const wchar_t* path) {
    std::wstring value = cut(path);
    // The added 1 copies the NUL: a path of 511 characters fills all 512 places.
    std::wmemcpy(mSysHvbPath, value.c_str(), value.size() + 1);
}

HvGloPathManger* GetOrCreateHvGloPathManger() {
    static std::unique_ptr<HvGloPathManger> manager;
    if (!manager) manager = std::make_unique<HvGloPathManger>();
    return manager.get();
}

void hvSetSysHvbPath(const wchar_t* path) { GetOrCreateHvGloPathManger()->SetSysHvbPath(path); }
const wchar_t* hvGetSysHvbPath() { return GetOrCreateHvGloPathManger()->GetSysHvbPath(); }

const wchar_t* hvGetSysHvbPath2() {
    wchar_t* path = GetOrCreateHvGloPathManger()->GetSysHvbPath();
    int i = hvLastSeparatorOf(path);
    if (i >= 0) path[i + 1] = L'\0';
    return path;
}

void hvSetDataForTestPath(const wchar_t* path) { GetOrCreateHvGloPathManger()->SetDataForTestPath(path); }
const wchar_t* hvGetDataForTestPath() { return GetOrCreateHvGloPathManger()->GetDataForTestPath(); }
void hvSetSysTexLibPath(const wchar_t* path) { GetOrCreateHvGloPathManger()->SetSysTexLibPath(path); }
const wchar_t* hvGetSysTexLibPath() { return GetOrCreateHvGloPathManger()->GetSysTexLibPath(); }
void hvSetPluginsPath(const wchar_t* path) { GetOrCreateHvGloPathManger()->SetPluginsPath(path); }
const wchar_t* hvGetPluginsPath() { return GetOrCreateHvGloPathManger()->GetPluginsPath(); }
void hvSetPluginsIniPath(const wchar_t* path) { GetOrCreateHvGloPathManger()->SetPluginsIniPath(path); }
const wchar_t* hvGetPluginsIniPath() { return GetOrCreateHvGloPathManger()->GetPluginsIniPath(); }
void hvSetWorkPath(const wchar_t* path) { GetOrCreateHvGloPathManger()->SetWorkPath(path); }
const wchar_t* hvGetWorkPath() { return GetOrCreateHvGloPathManger()->WorkPath(); }
const wchar_t* hvGetClientPath() { return GetOrCreateHvGloPathManger()->ClientPath(); }

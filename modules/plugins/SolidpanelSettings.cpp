/*
 * Works out where the test commands write, looking each setting up in the user's store on every
 * call and falling back to a built-in default.
 */
#include "modules/plugins/SolidpanelSettings.h"

#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

namespace {

// An empty stored value counts as unset, so the result is empty only if the fallback is.
std::wstring solidpanelSetting(const wchar_t* name, const std::wstring& fallback) {
    std::optional<std::wstring> value = platform::SettingsStore::user().getString(solidpanel::kSettingsKey, name);
    return value && !value->empty() ? *value : fallback;
}

std::wstring solidpanelDataFolder() {
    return platform::utf8ToWide((platform::userDataFolder() / "Solidpanel").string()) + L"/";
}

}  // namespace

namespace solidpanel {

std::wstring snapshotPattern() {
    return solidpanelSetting(L"SnapshotPattern", solidpanelDataFolder() + L"snapshot%d.jpg");
}

// With frame 7, "a%d_%d" gives "a7_%d"; a pattern without "%d" names the same file for every
// frame.
std::wstring snapshotFile(const std::wstring& pattern, int frame) {
    std::wstring file = pattern;
    const size_t at = file.find(L"%d");
    if (at != std::wstring::npos) file.replace(at, 2, std::to_wstring(frame));
    return file;
}

std::wstring sliceFolder() {
    std::wstring folder = solidpanelSetting(L"SliceFolder", solidpanelDataFolder() + L"slices/");
    // back() needs a non-empty string, which the default guarantees.
    if (folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
    return folder;
}

std::wstring sliceIndexName() { return solidpanelSetting(L"SliceIndexName", L"SliceIndex"); }

}  // namespace solidpanel

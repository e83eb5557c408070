/*
 * Opens native modules, keeps one record for each and talks to them through their exported entry
 * point. A list is first read into records and then opened record by record, whereas loadModule
 * opens first and records only a success. mModules holds the order and mRecordsByName points at
 * the same records for look-up, so the two must change together. Shutdown needs sendUnloadToAll
 * before unloadAll, because modules can only answer message 2 while their code is still loaded;
 * the records must last until then, since they hold the handles.
 */
#include "runtime/HvRxDynamicLinker.h"

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "runtime/TyperegInternal.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <optional>
#include <string>

namespace {

// Module names are stored in fields of 512 characters.
constexpr std::size_t kModuleNameLength = 511;

// The relative path `name` (with "\" or "/" as separators) made safe to append
// to a folder: none when it is empty, absolute, or has a ".." or empty part.
std::optional<std::filesystem::path> relativeModulePath(const std::wstring& name) {
    std::string text = platform::wideToUtf8(name);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    // An embedded zero is refused because system calls taking C strings would end the path there
    // and open a different file than the one checked.
    if (text.empty() || text.front() == '/' || text.find('\0') != std::string::npos) return std::nullopt;
    std::filesystem::path relative;
    std::size_t start = 0;
    // The `<=` matters for a trailing separator: "a/" has size 2, so after "a" start is 2 and one
    // more pass sees the empty part and refuses the name. With `<` it would pass as "a".
    while (start <= text.size()) {
        std::size_t slash = text.find('/', start);
        std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!platform::isPlainFileName(part)) return std::nullopt;
        relative /= part;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return relative;
}

// The folder of a module list: the list's own folder, made absolute.
std::filesystem::path listFolder(const std::filesystem::path& listPath) {
    // The error_code form keeps a failure from throwing; the list path is then used as given.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(listPath, error);
    if (error) absolute = listPath;
    return absolute.parent_path();
}

// Converts only: absolute paths and ".." pass through, so a name that must stay inside a folder
// has to go through relativeModulePath.
std::filesystem::path pathOf(const wchar_t* text) {
    std::string utf8 = platform::wideToUtf8(text);
    for (char& c : utf8) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(utf8);
}

// A module name as the loader compares it: ASCII letters in lower case (as
// typereg::namesEqual compares them), every other character as it is.
std::wstring foldedName(const wchar_t* name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    }
    return folded;
}

void reportLoadFailure(const std::wstring& module, const std::string& error) {
    typereg::debugOutput(L"Module \"" + module + L"\" could not be loaded: " + platform::utf8ToWide(error));
}

}  // namespace

HVRX_DEFINE_CONCRETE_CLASS(HvRxDLinkerReactor, HvRxObject, 3071)
HVRX_DEFINE_IMPLEMENTATION_CLASS(HvRxSysInfo, HvRxObject)
HVRX_DEFINE_ABSTRACT_CLASS(HvRxDynamicLinker, HvRxObject)
HVRX_DEFINE_CONCRETE_CLASS(HvRxImpDynamicLinker, HvRxDynamicLinker, 1)

void HvRxDLinkerReactor::rxAppWillBeLoaded(const wchar_t*) {
    typereg::debugOutput(L"****************************将要加载！");
}

void HvRxDLinkerReactor::rxAppLoaded(const wchar_t*) { typereg::debugOutput(L"****************************加载成功！"); }

void HvRxDLinkerReactor::rxAppLoadAborted(const wchar_t*) {
    typereg::debugOutput(L"****************************加载失败！");
}

void HvRxDLinkerReactor::rxAppWillBeUnloaded(const wchar_t*) {
    typereg::debugOutput(L"****************************将要卸载！");
}

void HvRxDLinkerReactor::rxAppUnloaded(const wchar_t*) {
    typereg::debugOutput(L"****************************卸载成功！");
}

void HvRxDLinkerReactor::rxAppUnloadAborted(const wchar_t*) {
    typereg::debugOutput(L"****************************卸载失败！");
}

void HvRxSysInfo::setName(const wchar_t* name) { mName = typereg::boundedText(name, kModuleNameLength); }

// mPrivateLinker is not deleted, as this loader only borrows it.
HvRxImpDynamicLinker::~HvRxImpDynamicLinker() {
    deleteRecords();
    while (mReactors.length() > 0) {
        HvRxDLinkerReactor* reactor = mReactors[0];
        mReactors.removeAt(0);
        delete reactor;
    }
}

// Empties the map first, since it holds plain pointers to the records deleted below. Handles still
// open are not closed here.
void HvRxImpDynamicLinker::deleteRecords() {
    mRecordsByName.clear();
    while (mModules.length() > 0) {
        HvRxSysInfo* record = mModules[mModules.length() - 1];
        mModules.removeAt(mModules.length() - 1);
        delete record;
    }
}

void HvRxImpDynamicLinker::appendRecord(HvRxSysInfo* record) {
    mModules.append(record);
    // emplace keeps an existing entry under the same folded name, so callers test findRecord
    // before they append.
    mRecordsByName.emplace(foldedName(record->name()), record);
}

void HvRxImpDynamicLinker::notify(void (HvRxDLinkerReactor::*event)(const wchar_t*), const wchar_t* module) {
    // The length is read again on each pass, so a reactor appended during a callback still hears
    // the current event.
    for (int32_t i = 0; i < mReactors.length(); ++i) (mReactors[i]->*event)(module);
}

// Only letter case is folded, not separators: "Tools\A.dll" finds "tools\a.dll" but not
// "tools/a.dll".
HvRxSysInfo* HvRxImpDynamicLinker::findRecord(const wchar_t* name) const {
    if (!name) return nullptr;
    auto found = mRecordsByName.find(foldedName(name));
    return found == mRecordsByName.end() ? nullptr : found->second;
}

const HvRxSysInfo* HvRxImpDynamicLinker::findModule(const wchar_t* name) const { return findRecord(name); }

const HvRxSysInfo* HvRxImpDynamicLinker::moduleAt(int32_t index) const {
    if (index < 0 || index >= mModules.length()) return nullptr;
    return mModules[index];
}

bool HvRxImpDynamicLinker::handleLine(const wchar_t* line) {
    if (!line || !*line || isSectionLine(line) || findRecord(line)) return true;
    auto* record = new HvRxSysInfo();
    record->setName(line);
    appendRecord(record);
    return true;
}

// Changes the record only once the library is open, so a failed load leaves it as it was. A module
// without the entry point still counts as loaded, and the entry point's result is ignored.
// Reactors hear rxAppLoaded before the module gets message 1.
bool HvRxImpDynamicLinker::loadRecord(HvRxSysInfo* record, const std::wstring& path) {
    notify(&HvRxDLinkerReactor::rxAppWillBeLoaded, path.c_str());
    std::string error;
    void* instance = platform::openLibraryHandle(pathOf(path.c_str()), &error);
    if (!instance) {
        reportLoadFailure(path, error);
        notify(&HvRxDLinkerReactor::rxAppLoadAborted, path.c_str());
        return false;
    }
    notify(&HvRxDLinkerReactor::rxAppLoaded, path.c_str());
    // The record is filled in before message 1 goes out, so a listed module that looks itself up
    // from its entry point finds its handle set.
    record->setInstance(instance);
    record->setUnloadSent(false);
    auto entry = reinterpret_cast<HvRxEntryPoint>(platform::librarySymbol(instance, "hvrxEntryPoint"));
    record->setEntry(entry);
    if (entry) entry(kHvrxModuleLoaded, instance);
    return true;
}

bool HvRxImpDynamicLinker::loadModuleList(const wchar_t* listPath) {
    if (!listPath || !*listPath) return false;
    const std::filesystem::path list = pathOf(listPath);
    if (!readFile(list)) return false;
    const std::filesystem::path folder = listFolder(list);

    const int32_t listed = mModules.length();
    // Starts at 0, so records left unloaded by an earlier list are tried again, now in this list's
    // folder. An entry point may change mModules while this runs: with 5 records listed, a sixth
    // appended by a module is not visited, and the second test stops the loop if records were
    // deleted.
    for (int32_t i = 0; i < listed && i < mModules.length(); ++i) {
        HvRxSysInfo* record = mModules[i];
        if (record->instance()) continue;
        // A record in the private linker is enough to skip the module, whether or not it is loaded
        // there.
        if (mPrivateLinker && mPrivateLinker->findRecord(record->name())) continue;
        std::optional<std::filesystem::path> relative = relativeModulePath(record->name());
        // A refused name is reported and skipped without telling the reactors; the rest of the
        // list still loads, and the result stays true.
        if (!relative) {
            typereg::debugOutput(L"Module \"" + std::wstring(record->name()) +
                                 L"\" is not a file inside the folder of its list; not loaded");
            continue;
        }
        std::wstring path = platform::utf8ToWide((folder / *relative).string());
        if (loadRecord(record, path)) record->setFlag(false);
    }
    return true;
}

bool HvRxImpDynamicLinker::loadModule(const wchar_t* path, bool, bool flag) {
    if (!path || !*path) return false;
    if (findRecord(path)) return true;
    // A relative path is taken from the program's folder, never from the
    // library search path or the current folder.
    std::filesystem::path target = pathOf(path);
    if (!target.is_absolute()) {
        std::optional<std::filesystem::path> relative = relativeModulePath(path);
        if (!relative) {
            typereg::debugOutput(L"Module \"" + std::wstring(path) + L"\" is not a file inside the program folder");
            // Both events are sent although nothing was opened, so that reactors see the same pair
            // as for a library that fails to open.
            notify(&HvRxDLinkerReactor::rxAppWillBeLoaded, path);
            notify(&HvRxDLinkerReactor::rxAppLoadAborted, path);
            return false;
        }
        target = platform::programFolder() / *relative;
    }
    auto* record = new HvRxSysInfo();
    // The name is the path as the caller wrote it, not the resolved target, so later look-ups must
    // use that spelling.
    record->setName(path);
    record->setFlag(flag);
    if (!loadRecord(record, platform::utf8ToWide(target.string()))) {
        // No record of the failure remains, so a later call with the same path tries again.
        delete record;
        return false;
    }
    appendRecord(record);
    return true;
}

bool HvRxImpDynamicLinker::loadApp(const wchar_t* path, int, bool asCommand, bool flag) {
    return loadModule(path, asCommand, flag);
}

HvRxObject* HvRxImpDynamicLinker::putService(const wchar_t* name, HvRxObject* service) {
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    if (!services) return nullptr;
    // A caller should compare the answer with `service`: a different object means the name was
    // taken and `service` is still the caller's.
    return services->atPut(name, service);
}

bool HvRxImpDynamicLinker::unloadModule(const wchar_t* name, bool) {
    HvRxSysInfo* record = findRecord(name);
    if (!record || !record->instance() || record->unloadSent()) return false;
    // Remember that the module was told, so that the shutdown does not tell
    // it again: its message 2 deletes its class records.
    record->setUnloadSent(true);
    // As the mark is already set, an entry point that calls unloadModule for its own module gets
    // false instead of a second message 2.
    if (record->entry()) record->entry()(kHvrxModuleUnloading, record->instance());
    return true;
}

bool HvRxImpDynamicLinker::unloadApp(const wchar_t* name, bool unused) { return unloadModule(name, unused); }

void HvRxImpDynamicLinker::sendUnloadToAll(bool deleteRecords) {
    // Going backwards lets a module clean up while those recorded before it have not yet been
    // told.
    for (int32_t i = mModules.length() - 1; i >= 0; --i) {
        // An entry point called below may have shortened mModules, so the index is tested again
        // before use.
        if (i >= mModules.length()) continue;
        HvRxSysInfo* record = mModules[i];
        if (!record->instance() || record->unloadSent()) continue;
        record->setUnloadSent(true);
        if (record->entry()) record->entry()(kHvrxModuleUnloading, record->instance());
    }
    if (deleteRecords) this->deleteRecords();
}

void HvRxImpDynamicLinker::unloadAll(bool deleteRecords) {
    for (int32_t i = mModules.length() - 1; i >= 0; --i) {
        if (i >= mModules.length()) continue;
        HvRxSysInfo* record = mModules[i];
        if (!record->instance()) continue;
        notify(&HvRxDLinkerReactor::rxAppWillBeUnloaded, record->name());
        std::string error;
        if (!platform::closeLibraryHandle(record->instance(), &error)) {
            typereg::debugOutput(L"Module \"" + std::wstring(record->name()) +
                                 L"\" could not be unloaded: " + platform::utf8ToWide(error));
            notify(&HvRxDLinkerReactor::rxAppUnloadAborted, record->name());
            // The record keeps its handle and entry point, so the module still counts as loaded
            // and a later unloadAll tries it again.
            continue;
        }
        // Handle and entry point are dead once the library is closed. Clearing them also lets
        // loadModuleList load the module again, as it skips records that have a handle.
        record->setInstance(nullptr);
        record->setEntry(nullptr);
        record->setUnloadSent(false);
        notify(&HvRxDLinkerReactor::rxAppUnloaded, record->name());
    }
    if (deleteRecords) this->deleteRecords();
}

HvRxDynamicLinker* HvRxImpDynamicLinker::setPrivateLinker(HvRxDynamicLinker* linker) {
    auto* imp = HvRxImpDynamicLinker::cast(linker);
    if (!imp) return nullptr;
    // The pointer is borrowed, so the other loader must outlive its use in loadModuleList.
    mPrivateLinker = imp;
    return imp;
}

void HvRxImpDynamicLinker::addReactor(HvRxDLinkerReactor* reactor) { mReactors.append(reactor); }

void HvRxImpDynamicLinker::removeReactor(HvRxDLinkerReactor* reactor) {
    int32_t index = mReactors.find(reactor);
    // A reactor that was not added is ignored.
    if (index >= 0) mReactors.removeAt(index);
}

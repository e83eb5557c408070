#pragma once

#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"
#include "runtime/RkCfgReader.h"

#include <string>
#include <unordered_map>

// The entry point every module exports as "hvrxEntryPoint": called with 1 and
// the module's handle right after loading, with 2 before unloading.
typedef int (*HvRxEntryPoint)(int message, void* instance);

// Message sent to a module's entry point right after it was loaded.
constexpr int kHvrxModuleLoaded = 1;
// Message sent to a module's entry point before it is unloaded.
constexpr int kHvrxModuleUnloading = 2;

// Observer of a module loader: hears every load and unload with the module's
// path (loading) or name (unloading). The base writes one line per event to
// the diagnostic output.
class TYPEREG_API HvRxDLinkerReactor : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxDLinkerReactor)

public:
    HvRxDLinkerReactor() = default;
    virtual void rxAppWillBeLoaded(const wchar_t* module);
    virtual void rxAppLoaded(const wchar_t* module);
    virtual void rxAppLoadAborted(const wchar_t* module);
    virtual void rxAppWillBeUnloaded(const wchar_t* module);
    virtual void rxAppUnloaded(const wchar_t* module);
    virtual void rxAppUnloadAborted(const wchar_t* module);
};

// The record of one module: its handle while loaded, its name as listed (or
// the path given to loadModule), the loadModule flag and its entry point.
class TYPEREG_API HvRxSysInfo : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxSysInfo)

public:
    // An empty record: not loaded, no name, flag false, no entry point.
    HvRxSysInfo() = default;

    // The module handle; null while the module is not loaded.
    void* instance() const { return mInstance; }
    // The name as listed, or the path given to loadModule.
    const wchar_t* name() const { return mName.c_str(); }
    // The flag given to loadModule; false for listed modules.
    bool flag() const { return mFlag; }
    // The module's entry point; null when it has none or is not loaded.
    HvRxEntryPoint entry() const { return mEntry; }
    // True once message 2 was sent while the module stayed loaded.
    bool unloadSent() const { return mUnloadSent; }

    void setInstance(void* instance) { mInstance = instance; }
    // Sets the name, cut to 511 characters.
    void setName(const wchar_t* name);
    void setFlag(bool flag) { mFlag = flag; }
    void setEntry(HvRxEntryPoint entry) { mEntry = entry; }
    void setUnloadSent(bool sent) { mUnloadSent = sent; }

private:
    void* mInstance = nullptr;
    std::wstring mName;
    bool mFlag = false;
    HvRxEntryPoint mEntry = nullptr;
    bool mUnloadSent = false;
};

// The module loader interface, kept in the registry under "DynamicLinker".
class TYPEREG_API HvRxDynamicLinker : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxDynamicLinker)

public:
    // Reads a module list and loads its modules from the list's folder; false
    // when the list cannot be read (nothing is loaded).
    virtual bool loadModuleList(const wchar_t* listPath) = 0;
    // Loads one module; true when it is loaded now or a record of that name
    // already exists (loaded or not).
    virtual bool loadModule(const wchar_t* path, bool unused, bool flag) = 0;
    // The same as loadModule(path, asCommand, flag).
    virtual bool loadApp(const wchar_t* path, int unused, bool asCommand, bool flag) = 0;
    // Stores `service` under `name` in "ServiceDictionary" and answers what the
    // dictionary answers (the first service under a name wins); null when the
    // service dictionary is missing.
    virtual HvRxObject* putService(const wchar_t* name, HvRxObject* service) = 0;
    // Sends message 2 to one loaded module, which stays loaded; false when no
    // loaded module has the name or it was already told.
    virtual bool unloadModule(const wchar_t* name, bool unused) = 0;
    // The same as unloadModule.
    virtual bool unloadApp(const wchar_t* name, bool unused) = 0;
    // Sends message 2 to every loaded module not yet told, last first; then
    // deletes the records when `deleteRecords` is true.
    virtual void sendUnloadToAll(bool deleteRecords) = 0;
    // Unloads every loaded module, last first (no message); then deletes the
    // records when `deleteRecords` is true.
    virtual void unloadAll(bool deleteRecords) = 0;
    // Remembers a second loader whose module names this one skips; answers it,
    // or null (keeping the earlier one) when it is not a HvRxImpDynamicLinker.
    virtual HvRxDynamicLinker* setPrivateLinker(HvRxDynamicLinker* linker) = 0;

protected:
    HvRxDynamicLinker() = default;
};

// The module loader. A list name or a relative path resolves only inside the
// list's folder (or the program's folder for loadModule); the loader never
// relies on the library search path or the current folder.
class TYPEREG_API HvRxImpDynamicLinker : public HvRxDynamicLinker, public RkCfgReader {
    HVRX_DECLARE_MEMBERS(HvRxImpDynamicLinker)

public:
    HvRxImpDynamicLinker() = default;
    // Deletes every module record and every reactor; neither messages nor unloads.
    ~HvRxImpDynamicLinker() override;
    HvRxImpDynamicLinker(const HvRxImpDynamicLinker&) = delete;
    HvRxImpDynamicLinker& operator=(const HvRxImpDynamicLinker&) = delete;

    bool loadModuleList(const wchar_t* listPath) override;
    bool loadModule(const wchar_t* path, bool unused, bool flag) override;
    bool loadApp(const wchar_t* path, int unused, bool asCommand, bool flag) override;
    HvRxObject* putService(const wchar_t* name, HvRxObject* service) override;
    bool unloadModule(const wchar_t* name, bool unused) override;
    bool unloadApp(const wchar_t* name, bool unused) override;
    void sendUnloadToAll(bool deleteRecords) override;
    void unloadAll(bool deleteRecords) override;
    HvRxDynamicLinker* setPrivateLinker(HvRxDynamicLinker* linker) override;

    // Adds a reactor (no duplicate test); the loader owns and deletes it.
    virtual void addReactor(HvRxDLinkerReactor* reactor);
    // Removes the first occurrence of `reactor`, handing it back to the caller.
    virtual void removeReactor(HvRxDLinkerReactor* reactor);

    // A section line is ignored; a name not yet recorded (without regard to
    // case) becomes a new record, not loaded. Always true.
    bool handleLine(const wchar_t* line) override;

    // Number of module records.
    int32_t moduleCount() const { return mModules.length(); }
    // The record at `index` (0 .. moduleCount()-1), else null.
    const HvRxSysInfo* moduleAt(int32_t index) const;
    // The record whose name equals `name` without regard to case, else null.
    const HvRxSysInfo* findModule(const wchar_t* name) const;

private:
    HvRxSysInfo* findRecord(const wchar_t* name) const;
    // Appends the record and keeps it findable by its name.
    void appendRecord(HvRxSysInfo* record);
    void deleteRecords();
    void notify(void (HvRxDLinkerReactor::*event)(const wchar_t*), const wchar_t* module);
    // Loads the library at `path` for `record` and sends message 1.
    bool loadRecord(HvRxSysInfo* record, const std::wstring& path);

    KtArray<HvRxSysInfo*> mModules{0, 8};
    // The records of mModules by their names with ASCII letters folded to
    // lower case, so that a long list is checked for names already listed in
    // one look-up a line.
    std::unordered_map<std::wstring, HvRxSysInfo*> mRecordsByName;
    HvRxImpDynamicLinker* mPrivateLinker = nullptr;
    KtArray<HvRxDLinkerReactor*> mReactors{0, 8};
};

#pragma once

#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"
#include "runtime/RkCfgReader.h"

#include <string>

// The record of one module loaded by RkDynamicLinker.
struct MUROVANTEX_API RkDynamicModuleRecord {
    // The loader handle; null while not loaded.
    void* handle = nullptr;
    // The file name as listed (at most 511 characters).
    std::wstring fileName;
    // "<number>: <message>" of the last failed load; empty otherwise.
    std::wstring errorText;
};

// The library's plain module loader: loads the modules of a list from the
// list's folder, calls no entry point and tells no reactor. A listed name is
// loaded only when it is a plain file name inside that folder.
class MUROVANTEX_API RkDynamicLinker : public RkCfgReader {
public:
    RkDynamicLinker() = default;
    // Deletes the records without freeing any library.
    ~RkDynamicLinker() override;
    RkDynamicLinker(const RkDynamicLinker&) = delete;
    RkDynamicLinker& operator=(const RkDynamicLinker&) = delete;

    // A section line is ignored; any other line becomes a new record (names
    // listed twice get two records). Always true.
    bool handleLine(const wchar_t* line) override;
    // Reads the list at `listPath` and loads every record from the list's
    // folder, keeping a null handle and the error text for each that fails.
    // False when the list cannot be read.
    virtual bool loadModuleList(const wchar_t* listPath, int unused = 0);
    // Loads the library at the full path `path` and appends a record for it;
    // false (nothing kept) when it cannot be loaded or the path is not a full path.
    virtual bool loadModule(const wchar_t* path);
    // Frees every loaded library, last first, and clears its handle; then
    // deletes the records when `deleteRecords` is true.
    void unloadAll(bool deleteRecords);

    // Number of records, and the record at `index` (null outside the list).
    int32_t moduleCount() const { return mModules.length(); }
    const RkDynamicModuleRecord* moduleAt(int32_t index) const;

private:
    void deleteRecords();

    KtArray<RkDynamicModuleRecord*> mModules{0, 8};
};

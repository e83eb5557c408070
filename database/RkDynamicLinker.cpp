/*
 * Loads shared libraries, either those named in a list file or one at a full path, and keeps a
 * record for each. loadModuleList has the base reader pass lines to handleLine, which just makes
 * records, and then opens the library of each new record. Handles stay open until unloadAll, so
 * that has to run before the object is destroyed if the libraries are to be freed.
 */
#include "database/RkDynamicLinker.h"

#include "database/MyClient.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/TextCodec.h"

#include <cerrno>
#include <filesystem>

namespace {

std::wstring cut(std::wstring text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Loads `fileName` from `folder`; null with "<errno>: <message>" in `errorText`.
void* loadFromFolder(const std::wstring& folder, const std::wstring& fileName, std::wstring& errorText) {
    std::string name = platform::wideToUtf8(fileName);
    if (!platform::isPlainFileName(name)) {
        errorText = L"0: " + fileName + L" is not a plain file name inside the list's folder";
        return nullptr;
    }
    // Cleared so that an error number left by an earlier call is not reported for this load.
    errno = 0;
    std::string error;
    void* handle = platform::openLibraryHandle(std::filesystem::path(platform::wideToUtf8(folder)) / name, &error);
    if (!handle) errorText = cut(std::to_wstring(errno) + L": " + platform::utf8ToWide(error), 511);
    return handle;
}

}  // namespace

RkDynamicLinker::~RkDynamicLinker() { deleteRecords(); }

bool RkDynamicLinker::handleLine(const wchar_t* line) {
    if (!line || isSectionLine(line)) return true;
    auto* record = new RkDynamicModuleRecord();
    record->fileName = cut(line, 511);
    mModules.append(record);
    return true;
}

bool RkDynamicLinker::loadModuleList(const wchar_t* listPath, int) {
    if (!listPath) return false;
    std::wstring list = cut(listPath, 511);
    // Records from earlier calls lie below this index; starting here keeps them from being opened
    // a second time.
    int32_t first = mModules.length();
    if (!readFile(std::filesystem::path(platform::wideToUtf8(list)))) return false;
    // The + 1 keeps the separator: with it at index 4 in /cfg/mods.txt, the folder is /cfg/.
    std::wstring folder = list.substr(0, static_cast<size_t>(hvLastSeparatorOf(list.c_str()) + 1));
    for (int32_t i = first; i < mModules.length(); ++i) {
        RkDynamicModuleRecord* record = mModules[i];
        // A failure stays in its record and the loop goes on, so a true answer does not mean that
        // every module loaded.
        record->handle = loadFromFolder(folder, record->fileName, record->errorText);
    }
    return true;
}

bool RkDynamicLinker::loadModule(const wchar_t* path) {
    // Only a full path is loaded: a bare name would go through the system's
    // library search order.
    if (!path || !std::filesystem::path(platform::wideToUtf8(path)).is_absolute()) return false;
    std::string error;
    void* handle = platform::openLibraryHandle(std::filesystem::path(platform::wideToUtf8(path)), &error);
    if (!handle) return false;
    auto* record = new RkDynamicModuleRecord();
    record->handle = handle;
    record->fileName = cut(hvFileNamePart(path), 511);
    mModules.append(record);
    return true;
}

void RkDynamicLinker::unloadAll(bool deleteRecordsToo) {
    // Goes backwards so that a module is closed before those loaded ahead of it, which it may rely
    // on.
    for (int32_t i = mModules.length() - 1; i >= 0; --i) {
        RkDynamicModuleRecord* record = mModules[i];
        if (!record->handle) continue;
        platform::closeLibraryHandle(record->handle);
        // With a null handle a repeated call skips this record instead of closing the library
        // twice.
        record->handle = nullptr;
    }
    if (deleteRecordsToo) deleteRecords();
}

const RkDynamicModuleRecord* RkDynamicLinker::moduleAt(int32_t index) const {
    if (index < 0 || index >= mModules.length()) return nullptr;
    return mModules[index];
}

void RkDynamicLinker::deleteRecords() {
    for (int32_t i = 0; i < mModules.length(); ++i) delete mModules[i];
    mModules.removeAll();
}

/*
 * Loads extension libraries from one folder and passes commands and ribbon queries to them through
 * exports looked up by name at each call. Candidates are filtered by file name, sorted, checked
 * for type, permissions and owner, and only then opened. The set of handles is the shared state:
 * loading fills it, the queries walk it, and freeing closes each handle once and empties it. Until
 * a load has succeeded, commands reach nothing and the ribbon list is empty.
 */
#include "viewer/shell/ExtensionManager.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "viewer/shell/AppLogger.h"
#include "viewer/shell/RkEditorExtension.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtensionPrefix = "Rk";
constexpr std::string_view kExtensionStem = "Editor";

// Why a file or folder must not be loaded from, or null when it may.
const char* extensionRefusal(const fs::path& path, bool wantFolder) {
    struct stat info {};
    // lstat examines a link itself instead of its target, which is what lets the next test see
    // links.
    if (::lstat(path.c_str(), &info) != 0) return "cannot be examined";
    if (S_ISLNK(info.st_mode)) return "is a symbolic link";
    if (wantFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return "is not a plain file or folder";
    // Mode 0775 is refused for its group write bit, while 0755 passes this test.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by group or others";
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return "is owned by another user";
    return nullptr;
}

// Writes one line about an extension to the log, or to the error stream.
void reportExtension(AppLogger* log, int32_t level, const char* what, const fs::path& path, const std::string& why) {
    // The log receives the name in GBK; the error stream receives the path's own bytes and no
    // level.
    std::string name = platform::utf8ToGbk(path.string());
    if (log) {
        log->Log(__FILE__, __LINE__, level, "extension %s: %s %s", what, name.c_str(), why.c_str());
    } else {
        std::fprintf(stderr, "extension %s: %s %s\n", what, path.c_str(), why.c_str());
    }
}

// The extension files of the folder, in name order; folders named like one are left out.
std::vector<fs::path> extensionFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be opened sets ec, so the result is an empty list instead of an
    // exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!ExtensionManager::IsExtensionFileName(it->path().filename().string())) continue;
        // The status is that of the link itself, so a link to a folder stays in the list and is
        // later refused with a report.
        if (fs::is_directory(it->symlink_status(ec))) continue;
        files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting makes the load order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

ExtensionManager::ExtensionManager(fs::path folder)
    : m_folder(folder.empty() ? platform::programFolder() : std::move(folder)) {}

ExtensionManager::~ExtensionManager() { FreeAll(); }

bool ExtensionManager::IsExtensionFileName(std::string_view fileName) {
    std::string_view suffix = platform::kModuleSuffix;
    // Nothing need stand between prefix and stem: with a suffix of ".so" the shortest accepted
    // name is "RkEditor.so", 2 + 6 + 3 = 11 characters.
    if (fileName.size() < kExtensionPrefix.size() + kExtensionStem.size() + suffix.size()) return false;
    if (!fileName.starts_with(kExtensionPrefix) || !fileName.ends_with(suffix)) return false;
    fileName.remove_suffix(suffix.size());
    return fileName.ends_with(kExtensionStem);
}

void ExtensionManager::LoadAll(AppLogger* log) {
    // Runs before the checks, so a refused folder also leaves nothing loaded from an earlier call.
    FreeAll();
    std::error_code ec;
    fs::path folder = fs::absolute(m_folder, ec).lexically_normal();
    if (ec) return;
    if (const char* refusal = extensionRefusal(folder, true)) {
        // A refused folder is reported only if it holds extension files; without them there was
        // nothing to load.
        if (!extensionFilesIn(folder).empty()) reportExtension(log, 2, "folder refused", folder, refusal);
        return;
    }
    for (const fs::path& file : extensionFilesIn(folder)) {
        if (const char* refusal = extensionRefusal(file, false)) {
            reportExtension(log, 2, "refused", file, refusal);
            continue;
        }
        std::string error;
        void* module = platform::openLibraryHandle(file, &error);
        if (!module) {
            reportExtension(log, 3, "not loaded", file, error);
            continue;
        }
        // A handle already in the set means the same library was opened again, for instance
        // through a second hard link. The extra opening is closed here because FreeAll closes each
        // handle only once.
        if (!m_modules.insert(module).second) {
            platform::closeLibraryHandle(module);
            continue;
        }
        reportExtension(log, 1, "loaded", file, "");
    }
}

bool ExtensionManager::OnCommand(uint32_t commandId, void* mainWindow) const {
    // The set must not change during this walk, so a command handler must not lead back to LoadAll
    // or FreeAll.
    for (void* module : m_modules) {
        auto onCommand = reinterpret_cast<RkOnCommandFunction>(platform::librarySymbol(module, kOnCommandExport));
        if (onCommand) onCommand(commandId, mainWindow);
    }
    return true;
}

void ExtensionManager::FreeAll() {
    for (void* module : m_modules) platform::closeLibraryHandle(module);
    // Emptying the set makes a second call harmless, as when the destructor follows an explicit
    // FreeAll.
    m_modules.clear();
}

std::vector<ExtensionManager::Ribbon> ExtensionManager::Ribbons() const {
    std::vector<Ribbon> ribbons;
    for (void* module : m_modules) {
        auto ribbonId = reinterpret_cast<RkRibbonIdFunction>(platform::librarySymbol(module, kRibbonIdExport));
        auto ribbonText = reinterpret_cast<RkRibbonTextFunction>(platform::librarySymbol(module, kRibbonTextExport));
        if (!ribbonId || !ribbonText) continue;
        uint32_t id = ribbonId();
        if (id == kNoExtensionRibbon) continue;
        const char* text = ribbonText(id);
        // The text is copied and outlives the library, but the module handle is borrowed and ends
        // with FreeAll.
        if (text) ribbons.push_back({module, id, text});
    }
    return ribbons;
}

/*
 * Provides three commands that import model files as entities of the working database, and
 * registers them with the command stack while the module is loaded. Each command finds the
 * database, asks for a file or folder, creates an entity that knows just its path and hands it to
 * the database. No mesh is read here: the entities do that on their first drawing. Revit entities
 * also carry an identifier taken from the path as extended data.
 */
#include "modules/entities/Partsout.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbAppName.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxService.h"
#include "database/resbuf.h"
#include "modules/entities/HvSpCtm.h"
#include "modules/entities/HvSpRevit.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Flags of a command after which the command stack runs "redrawall".
constexpr int kPartsoutRedrawAfter = 5;
// A tree deeper than any real export folder ends the walk, not the stack.
constexpr int kPartsoutMaxDepth = 256;

// One row of the command table; loadPartsout passes it to the stack, so a new command needs just a
// new row.
struct PartsoutCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    HvEdCommandFunction function;
};

const PartsoutCommand kPartsoutCommands[] = {
    {L"HVSDK_loadRevit", L"loadRevit", &partsout::loadRevit},
    {L"HVSDK_loadRevitPath", L"loadRevitPath", &partsout::loadRevitPath},
    {L"HVSDK_loadCtm", L"loadCtm", &partsout::loadCtm},
};

// Null when there are no host services or no working database; the commands then end without
// asking anything.
HvDbDatabase* partsoutWorkingDb() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// The chosen file of an open-file question, or nothing when it was cancelled.
std::optional<std::wstring> askModelFile(const wchar_t* extension, const wchar_t* filter) {
    platform::FileDialogRequest request;
    request.defaultExtension = extension;
    // The suggested name is just the extension with its dot, for example ".txt".
    request.fileName = std::wstring(L".") + extension;
    request.filter = filter;
    std::optional<std::wstring> path = platform::askFileName(request);
    // An empty answer is treated like a cancelled question, so callers need to test one case.
    if (path && path->empty()) path.reset();
    return path;
}

// Adds the entity to the working database's model space and closes it; a
// refused entity is deleted.
void appendModelEntity(HvDbDatabase* database, RkDbEntity* entity) {
    // Ownership passes to the database on success, and the entity is then closed rather than
    // deleted. The caller must not use the pointer afterwards in either case.
    if (database->addKtDbEntity(entity) != Vand::eOk) {
        delete entity;
        return;
    }
    entity->close();
}

// The part of the path between its last "_" (or its start) and its last
// ".", whole; empty when no "." follows the last "_".
std::wstring identifierOfPath(const std::wstring& path) {
    // The identifier is part of the path, so a buffer of the path's length plus a terminator is
    // large enough.
    std::wstring identifier(path.size() + 1, L'\0');
    const int copied = hvFindsubFileName(path.c_str(), identifier.data(), static_cast<int>(identifier.size()));
    // A negative result is taken as 0 and gives an empty identifier. For "wall_12.txt" the
    // identifier is "12".
    identifier.resize(static_cast<size_t>(std::max(copied, 0)));
    return identifier;
}

void appendRevitEntity(HvDbDatabase* database, const std::wstring& path) {
    auto* entity = new HvSpRevit();
    // The data is attached while the entity is still owned here, because appendModelEntity closes
    // or deletes it.
    partsout::AppendXDataText(entity, L"ID", identifierOfPath(path));
    entity->SetModelInfo(path.c_str());
    appendModelEntity(database, entity);
}

// Folds A to Z alone, independent of the locale: 'A' (65) becomes 'a' (97), and the bytes of
// multi-byte characters stay as they are.
unsigned char partsoutFold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

std::string partsoutFolded(const std::string& text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), partsoutFold);
    return folded;
}

// Name order without regard to ASCII case, ties in byte order.
bool partsoutNameBefore(const fs::path& a, const fs::path& b) {
    const std::string left = a.filename().string();
    const std::string right = b.filename().string();
    const std::string foldedLeft = partsoutFolded(left);
    const std::string foldedRight = partsoutFolded(right);
    // The tie rule gives names such as "A.txt" and "a.txt" a fixed order, capital first, so that
    // an import does not depend on the order in which the system lists a folder.
    return foldedLeft != foldedRight ? foldedLeft < foldedRight : left < right;
}

void walkRevitFolder(const fs::path& root, const fs::path& relative, std::vector<fs::path>& found, int depth) {
    // The chosen folder has depth 0, so folders down to depth 256 are read and deeper ones are
    // skipped.
    if (depth > kPartsoutMaxDepth) return;
    std::error_code error;
    std::vector<fs::path> entries;
    // The error-code forms keep an unreadable folder from throwing; the walk goes on with the
    // entries gathered so far. Listing everything first also closes the folder before the
    // recursion opens the next one.
    for (fs::directory_iterator it(root / relative, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(), partsoutNameBefore);
    for (const fs::path& entry : entries) {
        const fs::path name = entry.filename();
        // symlink_status: a link to a folder is not walked.
        const fs::file_status status = fs::symlink_status(entry, error);
        // The path relative to the root grows by one name per level, and the results of a
        // subfolder come before those of the entries sorted after it.
        if (!error && fs::is_directory(status)) walkRevitFolder(root, relative / name, found, depth + 1);
        // The text may stand anywhere in the name and in any letter case, so "Wall.TXT" and
        // "wall.txt.bak" both match.
        if (partsoutFolded(name.string()).find(".txt") != std::string::npos) found.push_back(relative / name);
    }
}

HvEdCommandStack* partsoutCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

void loadPartsout(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    if (!hvrxServiceIsRegistered(partsout::kServiceName)) hvrxRegisterService(partsout::kServiceName);
    // Without a command stack the service is still registered and the commands are left out.
    if (HvEdCommandStack* stack = partsoutCommandStack()) {
        for (const PartsoutCommand& command : kPartsoutCommands)
            stack->addCommand(partsout::kGroup, command.globalName, command.localName, kPartsoutRedrawAfter,
                              command.function, nullptr, -1, nullptr, nullptr);
    }
    hvRxBuildClassHierarchy();
}

void unloadPartsout() {
    // The commands go as one group, since the stack would otherwise keep pointers to functions of
    // an unloaded library.
    if (HvEdCommandStack* stack = partsoutCommandStack()) stack->removeGroup(partsout::kGroup);
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(partsout::kServiceName);
}

partsout::HvUIClient& partsoutClient() {
    // Built on first use, so it is ready when the constructor of gPartsoutAttach calls for it
    // during library loading.
    static partsout::HvUIClient client;
    return client;
}

// Gives the client the module's folders when the library is loaded.
struct PartsoutAttach {
    // The address handed over is that of a function inside this library.
    PartsoutAttach() { partsoutClient().InitPath(reinterpret_cast<void*>(&partsoutClient)); }
};

// Its constructor does the work; nothing else needs to refer to the object.
const PartsoutAttach gPartsoutAttach;

}  // namespace

namespace partsout {

int AppendXDataText(RkDbEntity* entity, const wchar_t* application, const std::wstring& text) {
    // A chain the entity has is extended in place and handed back through
    // setXData, which takes a copy and leaves the given buffers to us.
    resbuf* chain = entity->xData(application);
    // Finds the end of the chain, since new values are added behind the existing ones.
    resbuf* last = chain;
    while (last && last->rbnext) last = last->rbnext;
    if (!chain) {
        // A new chain starts with the application name, which must be registered before data can
        // be stored under it. Adding "12" under "ID" gives ID, 12; adding "13" later gives ID, 12,
        // 13.
        acdbRegApp(application);
        chain = acutNewRb(kRbString);
        if (!chain) return 1;
        chain->resval.rstring = rkResbufDupText(application);
        last = chain;
    }
    if (resbuf* value = acutNewRb(kRbString)) {
        // The text is duplicated because the chain owns its strings and they are freed with it.
        value->resval.rstring = rkResbufDupText(text.c_str());
        last->rbnext = value;
    }
    // Write access is needed just for the storing step, so it is requested after the chain is
    // complete.
    entity->upgradeOpen();
    entity->setXData(chain);
    acutRelRb(chain);
    return 1;
}

// Results are relative to the folder, so callers must join them to it before opening a file.
std::vector<fs::path> FindRevitExports(const fs::path& folder) {
    std::vector<fs::path> found;
    walkRevitFolder(folder, fs::path(), found, 0);
    return found;
}

void loadRevit() {
    HvDbDatabase* database = partsoutWorkingDb();
    if (!database) return;
    const std::optional<std::wstring> path = askModelFile(L"txt", L"Solution Files (*.txt)|*.txt||");
    if (path) appendRevitEntity(database, *path);
}

void loadRevitPath() {
    HvDbDatabase* database = partsoutWorkingDb();
    if (!database) return;
    platform::FileDialogRequest request;
    request.title = L"从下面选文件夹目录:";
    request.pickFolder = true;
    const std::optional<std::wstring> folder = platform::askFileName(request);
    if (!folder || folder->empty()) return;
    const fs::path root = platform::pathFromText(platform::wideToUtf8(*folder));
    // Makes one entity per file found, in the sorted order of the walk, and joins the root back on
    // to get a path that can be opened.
    for (const fs::path& relative : FindRevitExports(root))
        appendRevitEntity(database, platform::utf8ToWide((root / relative).string()));
}

void loadCtm() {
    HvDbDatabase* database = partsoutWorkingDb();
    if (!database) return;
    const std::optional<std::wstring> path = askModelFile(L"ctm", L"Solution Files (*.ctm)|*.ctm||");
    if (!path) return;
    // Unlike the Revit commands, this one attaches no identifier.
    auto* entity = new HvSpCtm();
    entity->SetModelInfo(path->c_str());
    appendModelEntity(database, entity);
}

}  // namespace partsout

// Messages other than 1 and 2 are ignored, and the answer is 0 in every case.
extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadPartsout(moduleInstance);
    else if (message == 2) unloadPartsout();
    return 0;
}

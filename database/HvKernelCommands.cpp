/*
 * Implements the kernel's text commands and registers them as one group on the command stack. The
 * commands keep no state between runs: each fetches the document manager, current document or
 * working database it needs and returns quietly when that is missing. File commands share the
 * helpers that ask for a path, confirm replacing and report a failed save. The view command turns
 * a direction name into a code, the code into an eye point, and then sets the view.
 */
#include "database/HvKernelCommands.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbExtents.h"
#include "database/RkGsView.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

const wchar_t* const HvKernelCommands::kGroupName = L"HVSDK_KERNEL";

namespace {

// The model-file dialogs' filter and default extension.
constexpr const wchar_t* kModelFileFilter = L"RkMurovantex 图形 (*.hvb)|*.hvb|所有文件 (*.*)|*.*||";
constexpr const wchar_t* kModelFileExtension = L"hvb";

// Flags of the commands after which the command stack runs "redrawall" (bit 4).
constexpr int kRedrawAfter = 5;
// 5 is 4 + 1 and 1 is the same without the 4, so a command with this flag is not followed by a
// redraw.
constexpr int kPlain = 1;

// The stack is looked up by its registry name on each call, so nothing is held if it is replaced
// or removed.
HvEdCommandStack* commandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

HvApDocument* currentDocument() {
    HvApDocImpManager* manager = hvDocManagerPtr();
    return manager ? manager->curDocument() : nullptr;
}

std::filesystem::path widePath(const std::wstring& path) { return std::filesystem::path(platform::wideToUtf8(path)); }

// Asks for a model file; nullopt when cancelled. A save question adds the
// default extension to a name without one.
std::optional<std::wstring> askModelFile(bool save) {
    platform::FileDialogRequest request;
    request.save = save;
    request.filter = kModelFileFilter;
    request.defaultExtension = kModelFileExtension;
    std::optional<std::wstring> path = platform::askFileName(request);
    if (!path || path->empty()) return std::nullopt;
    // The name plan becomes plan.hvb, while plan.v2 stays as it is because .v2 already counts as
    // an extension.
    if (save && !widePath(*path).has_extension()) *path += std::wstring(L".") + kModelFileExtension;
    return path;
}

// Whether a save may write `path`: yes when no file is there, else the
// user's answer to replacing it.
bool mayReplace(const std::wstring& path) {
    std::error_code error;
    // The overload with an error code does not throw. A path that cannot be examined counts as
    // absent, and the save that follows reports its own failure.
    if (!std::filesystem::exists(widePath(path), error)) return true;
    std::wstring text = path + L" 已存在。\n要替换它吗？";
    // The second button is the default, so pressing Enter does not replace the file; any answer
    // but yes keeps it.
    return platform::messageBox(text, L"另存为", platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2) ==
           platform::IDYES;
}

// Tells the user that the model could not be written (the old file is kept).
void reportSaveFailure(const std::wstring& path) {
    platform::messageBox(L"无法保存文件：\n" + path, L"保存", platform::MB_OK | platform::MB_ICONERROR);
}

// The name shown for a file: its name without folder and extension.
std::wstring fileTitle(const std::wstring& path) {
    // Only the last extension goes: house.v2.hvb is shown as house.v2.
    return platform::utf8ToWide(widePath(path).stem().string());
}

void cmdNew() {
    HvApDocImpManager* manager = hvDocManagerPtr();
    if (!manager) return;
    manager->newDocument(nullptr);
    // Asked for again after newDocument, because the current document may still be null.
    if (HvApDocument* document = manager->curDocument()) document->SetCurDbForDocument(nullptr);
}

void cmdOpen() {
    HvApDocImpManager* manager = hvDocManagerPtr();
    if (!manager || manager->openDocument() != Vand::eOk) return;
    HvApDocument* document = manager->curDocument();
    if (!document) return;
    document->SetCurDbForDocument(nullptr);
    // The file is read on a thread of its own while this thread waits.
    std::thread reader([document] {
        HvDbDatabase* database = document->database();
        const wchar_t* path = document->fileName();
        // A path of three characters or fewer, such as a bare C:\, is not read; the opened
        // document then stays without file content.
        if (database && path && std::wcslen(path) > 3) database->readFile(path, false, 32);
    });
    // The wait keeps this thread from going on with a half-read database, and the captured
    // document pointer is used only until here.
    reader.join();
}

void cmdClose() {
    HvApDocImpManager* manager = hvDocManagerPtr();
    if (HvApDocument* document = manager ? manager->curDocument() : nullptr) manager->closeDocument(document);
}

void cmdSaveAs() {
    HvApDocument* document = currentDocument();
    HvDbDatabase* database = document ? document->database() : nullptr;
    if (!database) return;
    std::optional<std::wstring> path = askModelFile(true);
    // Cancelling the dialog and declining to replace a file both end the command before anything
    // is written.
    if (!path || !mayReplace(*path)) return;
    if (database->saveAs(path->c_str()) != Vand::eOk) {
        reportSaveFailure(*path);
        return;
    }
    CDocument* framework = document->cDoc();
    HvApDocImpManager* manager = hvDocManagerPtr();
    HvApFrameworkApp* app = manager ? manager->application() : nullptr;
    // The file is already saved at this point. Without a framework document or application only
    // the path and title are left as they were, and no error is shown.
    if (framework && app) {
        app->setPathName(framework, path->c_str(), true);
        app->setTitle(framework, fileTitle(*path).c_str());
    }
}

void cmdSave() {
    HvApDocument* document = currentDocument();
    HvDbDatabase* database = document ? document->database() : nullptr;
    if (!database) return;
    const wchar_t* original = database->originalFileName();
    // A database that has no file yet has nowhere to be saved, so the user is asked for a name
    // instead. A named one is written without a question about replacing.
    if (!original || !*original) {
        cmdSaveAs();
        return;
    }
    // Copied before saving, so the failure message does not depend on a pointer into the database
    // that save() might change.
    std::wstring path(original);
    if (database->save() != Vand::eOk) reportSaveFailure(path);
}

// Shows the current document's title and file and the working database's
// file, each line only when there is something to show.
void cmdDocInfo() {
    std::wstring text;
    HvApDocument* document = currentDocument();
    if (document && document->docTitle() && *document->docTitle())
        text += std::wstring(L"\n文档标题：") + document->docTitle();
    if (document && document->fileName() && *document->fileName())
        text += std::wstring(L"\n文件名称：") + document->fileName();
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    if (database && database->originalFileName() && *database->originalFileName())
        text += std::wstring(L"\nDB文件：") + database->originalFileName();
    if (text.empty()) return;
    // Each line was added with a line break in front; substr(1) drops the first one so that the
    // box does not open with an empty line.
    platform::messageBox(text.substr(1), L"文档信息", platform::MB_OK | platform::MB_ICONINFORMATION);
}

void cmdRedrawAll() {
    if (!hvCurrentDocClient()) return;
    int unused = 0;
    hvedGetInt(0, unused);
    HvUpdateElementEffect(nullptr);
    // The client is fetched again instead of reusing the one tested above, as it may have changed
    // during the update.
    if (HvRxDocClient* client = hvCurrentDocClient()) client->wake();
}

void cmdNothing() {}

// The direction code of an operView argument; -1 for any other text.
int directionCode(const wchar_t* name) {
    static const wchar_t* const kDirections[] = {L"left",     L"front",     L"right",      L"back",
                                                 L"top",      L"bottom",    L"leftfront",  L"rightfront",
                                                 L"leftback", L"rightback"};
    // The position in the list is the code, so left is 0 and rightback is 9. The order must match
    // the cases in eyeAndUp. The comparison is exact, so Left is not found.
    for (int code = 0; code < static_cast<int>(std::size(kDirections)); ++code) {
        if (std::wcscmp(name, kDirections[code]) == 0) return code;
    }
    return -1;
}

// Eye and up vector for looking at `centre` from direction `code` at distance d.
void eyeAndUp(int code, const RkGePoint& c, double d, RkGePoint& eye, RkGeVector& up) {
    switch (code) {
    case 0: eye = RkGePoint(c.x - d, c.y, c.z); up = RkGeVector(0, 0, 1); break;
    case 1: eye = RkGePoint(c.x, c.y - d, c.z); up = RkGeVector(0, 0, 1); break;
    case 2: eye = RkGePoint(c.x + d, c.y, c.z); up = RkGeVector(0, 0, 1); break;
    case 3: eye = RkGePoint(c.x, c.y + d, c.z); up = RkGeVector(0, 0, 1); break;
    // Looking straight down or up, the Z axis lies along the line of sight and cannot serve as up,
    // so Y is used, reversed for the view from below.
    case 4: eye = RkGePoint(c.x, c.y, c.z + d); up = RkGeVector(0, 1, 0); break;
    case 5: eye = RkGePoint(c.x, c.y, c.z - d); up = RkGeVector(0, -1, 0); break;
    // The corner views move by d along each of the three axes, so the eye is about 1.73 times d
    // from the centre. All four look down from above.
    case 6: eye = RkGePoint(c.x - d, c.y - d, c.z + d); up = RkGeVector(0, 0, 1); break;
    case 7: eye = RkGePoint(c.x + d, c.y - d, c.z + d); up = RkGeVector(0, 0, 1); break;
    case 8: eye = RkGePoint(c.x - d, c.y + d, c.z + d); up = RkGeVector(0, 0, 1); break;
    case 9: eye = RkGePoint(c.x + d, c.y + d, c.z + d); up = RkGeVector(0, 0, 1); break;
    default: eye = RkGePoint(); up = RkGeVector(); break;
    }
}

// Points the current view at the working database's entities from direction `code`.
void lookFrom(int code) {
    RkGsView* view = hvgsGetGsView(0, 0);
    if (!view) return;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    RkDbExtents extents;
    GloGetGroupIdRkExtendsBaseUI(ids, extents);
    RkGePoint low = extents.minPoint();
    RkGePoint high = extents.maxPoint();
    RkGePoint centre((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    // The longest side of the box decides, whatever the direction. A box of 10 by 4 by 2 has size
    // 10 and gives a distance of about 31.
    double size = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    // The factor 1.55 as the single-precision number the view direction uses.
    double distance = 2 * static_cast<double>(1.55f) * size;
    RkGePoint eye;
    RkGeVector up;
    eyeAndUp(code, centre, distance, eye, up);
    view->setView(eye, centre, up, 0, 0, 0);
}

void cmdOperView() {
    const wchar_t* argument = nullptr;
    hvedGetString(0, 0, argument);
    // Without an argument the view keeps its direction, but the zoom command below runs all the
    // same.
    if (argument) lookFrom(directionCode(argument));
    hvedCommand(L"OPER_ZOOM");
}

void cmdInsertHvb() {
    std::optional<std::wstring> path = askModelFile(false);
    if (!path) return;
    // The file goes into the present working database, and no document is created as it is by the
    // open command. The second argument of readFile is true here and false there.
    if (HvDbDatabase* database = dbHostApplicationServices()->workingDatabase())
        database->readFile(path->c_str(), true, 32);
}

void cmdSingleDocument() {
    // Starts outside the accepted values, so if no number is delivered the setting stays as it is;
    // numbers other than 0 and 1 are ignored as well.
    int value = -1;
    hvedGetInt(0, value);
    if (value == 0 || value == 1) getHvRxClient()->setSingleDocument(value);
}

struct KernelCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    int flags;
    HvEdCommandFunction function;
};

// A new command needs only a row here, as registration walks the whole table. The redrawall row is
// plain because the redraw flag would ask for another redraw after itself.
const KernelCommand kKernelCommands[] = {
    {L"HVSDK_NEW", L"new", kRedrawAfter, &cmdNew},
    {L"HVSDK_OPEN", L"open", kPlain, &cmdOpen},
    {L"HVSDK_CLOSE", L"close", kRedrawAfter, &cmdClose},
    {L"HVSDK_SAVE", L"save", kRedrawAfter, &cmdSave},
    {L"HVSDK_SAVEAS", L"saveas", kRedrawAfter, &cmdSaveAs},
    {L"HVSDK_DOCINFO", L"docinfo", kRedrawAfter, &cmdDocInfo},
    {L"HVSDK_redrawall", L"redrawall", kPlain, &cmdRedrawAll},
    {L"HVSDK_EscapeKey", L"EscapeKey", kPlain, &cmdNothing},
    {L"HVSDK_SelectedCmds", L"SelectedCmds", kPlain, &cmdNothing},
    {L"HVSDK_operView", L"operView", kRedrawAfter, &cmdOperView},
    {L"HVSDK_InsertHvb", L"InsertHvb", kRedrawAfter, &cmdInsertHvb},
    {L"HVSDK_SDI", L"SDI", kRedrawAfter, &cmdSingleDocument},
};

}  // namespace

void HvKernelCommands::registerCommands() {
    HvEdCommandStack* stack = commandStack();
    // Without a command stack nothing is registered and no error is given, so the stack has to be
    // in the registry before this call.
    if (!stack) return;
    for (const KernelCommand& command : kKernelCommands) {
        stack->addCommand(kGroupName, command.globalName, command.localName, command.flags, command.function,
                          nullptr, -1, nullptr, nullptr);
    }
}

void HvKernelCommands::removeCommands() {
    // Removal goes by the group name, so it covers whatever registerCommands added without listing
    // the commands again.
    if (HvEdCommandStack* stack = commandStack()) stack->removeGroup(kGroupName);
}

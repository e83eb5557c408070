/*
 * Hooks a set of text commands into the host for as long as the library stays loaded. The host
 * calls the entry point with a message: 1 runs the load step, which announces a service and adds
 * the rows of the command table to the host's command stack, and 2 runs the unload step, which
 * takes both back and frees what the commands still own. The client object is set up earlier, by a
 * static initialiser.
 */
#include "modules/plugins/Solidpanel.h"

#include "database/HvRxService.h"
#include "modules/plugins/SolidpanelCommands.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

// Flags of a command after which the command stack runs "redrawall", and of one without.
constexpr int kRedrawAfter = 5;
constexpr int kNoRedraw = 1;

struct SolidpanelCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    int flags;
    HvEdCommandFunction function;
};

// Registration order.
const SolidpanelCommand kSolidpanelCommands[] = {
    {L"HVSDK_HELLO", L"HELLO", kRedrawAfter, &solidpanel::HELLO},
    {L"HVSDK_drawshape", L"drawshape", kRedrawAfter, &solidpanel::drawshape},
    {L"HVSDK_randshapes", L"randshapes", kRedrawAfter, &solidpanel::randshapes},
    {L"HVSDK_createIndexManager", L"createIndexManager", kRedrawAfter, &solidpanel::createIndexManager},
    {L"HVSDK_drawOctreeBox", L"drawOctreeBox", kRedrawAfter, &solidpanel::drawOctreeBox},
    {L"HVSDK_drawSolidpartsAll", L"drawSolidpartsAll", kRedrawAfter, &solidpanel::drawSolidpartsAll},
    {L"HVSDK_EDITLIGHT", L"EDITLIGHT", kRedrawAfter, &solidpanel::EDITLIGHT},
    {L"HVSDK_ADDTHREELIGHT", L"ADDTHREELIGHT", kNoRedraw, &solidpanel::ADDTHREELIGHT},
    {L"HVSDK_HighlightAll", L"HighlightAll", kRedrawAfter, &solidpanel::HighlightAll},
    {L"HVSDK_EARSEALL", L"earseall", kRedrawAfter, &solidpanel::earseall},
    {L"HVSDK_UnHighlightAll", L"UnHighlightAll", kRedrawAfter, &solidpanel::UnHighlightAll},
    {L"HVSDK_PURLSELECT", L"purlselect", kRedrawAfter, &solidpanel::purlselect},
    {L"HVSDK_HideAll", L"HideAll", kRedrawAfter, &solidpanel::HideAll},
    {L"HVSDK_UnHideAll", L"UnHideAll", kRedrawAfter, &solidpanel::UnHideAll},
    {L"HVSDK_TransAll", L"TransAll", kRedrawAfter, &solidpanel::TransAll},
    {L"HVSDK_LOAD3DS", L"load3ds", kRedrawAfter, &solidpanel::load3ds},
    {L"HVSDK_LOADDXF", L"loaddxf", kRedrawAfter, &solidpanel::loaddxf},
    {L"HVSDK_loadIve", L"loadIve", kRedrawAfter, &solidpanel::loadIve},
    {L"HVSDK_DELETESELECTED", L"deleteselected", kRedrawAfter, &solidpanel::deleteselected},
    {L"HVSDK_CollisionCheck", L"CollisionCheck", kRedrawAfter, &solidpanel::CollisionCheck},
    {L"HVSDK_OffScreen", L"OffScreen", kRedrawAfter, &solidpanel::OffScreen},
    {L"HVSDK_FileClice", L"FileClice", kRedrawAfter, &solidpanel::FileClice},
};

// A row added to or dropped from the table must change this number too; the entry point's comment
// in the header also states it.
static_assert(sizeof(kSolidpanelCommands) / sizeof(kSolidpanelCommands[0]) == 22);

// Looked up afresh at each use, so no pointer to the stack is kept between load and unload;
// callers test the result for null.
HvEdCommandStack* solidpanelCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

void loadSolidpanel(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    // A name that is already registered is left alone, so it is not registered twice.
    if (!hvrxServiceIsRegistered(kSolidpanelServiceName)) hvrxRegisterService(kSolidpanelServiceName);
    if (HvEdCommandStack* stack = solidpanelCommandStack()) {
        for (const SolidpanelCommand& command : kSolidpanelCommands)
            stack->addCommand(kSolidpanelGroup, command.globalName, command.localName, command.flags,
                              command.function, nullptr, -1, nullptr, nullptr);
    }
    hvRxBuildClassHierarchy();
}

// The commands leave the stack before their state is released, so none can be started from it once
// that state is gone.
void unloadSolidpanel() {
    if (HvEdCommandStack* stack = solidpanelCommandStack()) stack->removeGroup(kSolidpanelGroup);
    // The entry taken out is deleted here; deleting a null result does nothing.
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(kSolidpanelServiceName);
    solidpanel::releaseCommandState();
}

// Gives the client the module's folders when the library is loaded.
struct SolidpanelAttach {
    // The pointer passed is the address of a function in this library, not of an object.
    SolidpanelAttach() { solidpanelClient().InitPath(reinterpret_cast<void*>(&solidpanelClient)); }
};

const SolidpanelAttach gSolidpanelAttach;

}  // namespace

// Built on the first call, so the static initialiser above gets a constructed object.
HvUIClient& solidpanelClient() {
    static HvUIClient client;
    return client;
}

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadSolidpanel(moduleInstance);
    else if (message == 2) unloadSolidpanel();
    return 0;
}

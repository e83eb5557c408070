/*
 * Connects the module with the host: loading registers the service, the commands and the entity
 * classes and prepares the system texture library, and unloading takes these back. The library
 * pointer is fetched once at load and shared with commands and dialogs through systemLibrary().
 * The client object gets its folders earlier, while static objects are constructed, because the
 * load step already builds the library path from them.
 */
#include "modules/plugins/Skinpanel.h"

#include "database/HvGloPathManger.h"
#include "database/HvRxService.h"
#include "database/KtWideCopy.h"
#include "modules/plugins/SkinpanelEntities.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <string>

namespace {

// Every command of the group is followed by "redrawall".
constexpr int kSkinpanelRedrawAfter = 5;

// One row of the command table: the two names under which the command stack knows a command, and
// the function it runs.
struct SkinpanelCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    HvEdCommandFunction function;
};

// Registration order.
const SkinpanelCommand kSkinpanelCommands[] = {
    {L"HVSDK_HELLO", L"HELLO_Skinpanel", &skinpanel::HELLO_Skinpanel},
    {L"HVSDK_SetTexLibraryPath", L"SetTexLibraryPath", &skinpanel::SetTexLibraryPath},
    {L"HVSDK_TEST_TEXLIB_BOX", L"test_texlib_box", &skinpanel::test_texlib_box},
    {L"HVSDK_TEST_TEXCACHEPOOL_BOX", L"test_texcachepool_box", &skinpanel::test_texcachepool_box},
    {L"HVSDK_TEST_TEXCACHEPOOL_SAVE", L"test_texcachepool_Save", &skinpanel::test_texcachepool_Save},
    {L"HVSDK_TEST_TEXCACHEPOOL_READ", L"test_texcachepool_read", &skinpanel::test_texcachepool_read},
    {L"HVSDK_TEST_RkDbMarterTexture", L"test_MarterTexture", &skinpanel::test_MarterTexture},
};

// Borrowed from the texture library services and never deleted here; null outside the time between
// load and unload.
HvTextureLibrary* gSkinpanelLibrary = nullptr;

// Looked up anew at each use and not kept; callers test for null and then skip the commands.
HvEdCommandStack* skinpanelCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

// Points the library at the system's texture folder and loads it.
void setUpSkinpanelLibrary(HvTextureLibrary* library) {
    // The parts are joined without a separator, so ArxPath has to end with one: "/opt/app/" gives
    // "/opt/app/../data/textureLibrary".
    const std::wstring folder = std::wstring(skinpanelClient().ArxPath()) + L"../data/textureLibrary";
    library->SetSystemPath(folder.c_str());
    hvSetSysTexLibPath(folder.c_str());
    ktCopyBounded(library->m_szConfigFile, HvTextureLibrary::kTextLength, kSkinpanelGuideFile);
    // Comes last because folder and guide file name must be in place before the library loads its
    // data.
    library->InitData();
}

// The entity classes are registered before the class hierarchy is built, so that the build takes
// them in. Without a command stack or a library the remaining steps still run.
void loadSkinpanel(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    if (!hvrxServiceIsRegistered(kSkinpanelServiceName)) hvrxRegisterService(kSkinpanelServiceName);
    if (HvEdCommandStack* stack = skinpanelCommandStack()) {
        for (const SkinpanelCommand& command : kSkinpanelCommands)
            stack->addCommand(kSkinpanelGroup, command.globalName, command.localName, kSkinpanelRedrawAfter,
                              command.function, nullptr, -1, nullptr, nullptr);
    }
    HvTextureLibraryServices* services = systemTextureLibraryServices();
    gSkinpanelLibrary = services ? services->systemLibrary() : nullptr;
    if (gSkinpanelLibrary) setUpSkinpanelLibrary(gSkinpanelLibrary);
    skinpanel::initEntityClasses();
    hvRxBuildClassHierarchy();
}

// The library is saved first, while the pointer is still set. The commands go before the entity
// classes, so that no command can create an entity whose class is already gone.
void unloadSkinpanel() {
    if (gSkinpanelLibrary) gSkinpanelLibrary->Save();
    if (HvEdCommandStack* stack = skinpanelCommandStack()) stack->removeGroup(kSkinpanelGroup);
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(kSkinpanelServiceName);
    skinpanel::deleteEntityClasses();
    // From here on systemLibrary() answers null, as it did before the load.
    gSkinpanelLibrary = nullptr;
    skinpanel::chooserStartFolder().clear();
}

// Gives the client the module's folders when the library is loaded.
struct SkinpanelAttach {
    SkinpanelAttach() { skinpanelClient().InitPath(reinterpret_cast<void*>(&skinpanelClient)); }
};

// Its constructor runs during static initialization, before the host can send the load message.
const SkinpanelAttach gSkinpanelAttach;

}  // namespace

// A static inside the function is made on the first call, so gSkinpanelAttach can use the client
// whatever the order in which global objects are constructed.
HvSkinpanelClient& skinpanelClient() {
    static HvSkinpanelClient client;
    return client;
}

namespace skinpanel {

HvTextureLibrary* systemLibrary() { return gSkinpanelLibrary; }

std::wstring& chooserStartFolder() {
    static std::wstring folder;
    return folder;
}

}  // namespace skinpanel

// Messages other than 1 and 2 change nothing and also return 0.
extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadSkinpanel(moduleInstance);
    else if (message == 2) unloadSkinpanel();
    return 0;
}

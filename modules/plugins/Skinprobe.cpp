/*
 * Connects the texture fitting commands to the host: message 1 registers the service, the commands
 * and the entity classes, and message 2 takes them away again. A single client object, made while
 * the library is being loaded, holds the context from which the commands take their images. The
 * context fetches an image from the system texture library on first use and keeps it; unloading
 * drops the context and the next load makes a new one.
 */
#include "modules/plugins/Skinprobe.h"

#include "database/HvRxService.h"
#include "database/RkImage.h"
#include "modules/plugins/SkinprobeEntities.h"
#include "modules/plugins/texture/CPrimitiveTexture.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

// Every command of the group is followed by "redrawall".
constexpr int kSkinprobeRedrawAfter = 5;

HvEdCommandStack* skinprobeCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

CTextureTestClient& skinprobeClient() {
    static CTextureTestClient client;
    return client;
}

void loadSkinprobe(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    if (!hvrxServiceIsRegistered(kSkinprobeServiceName)) hvrxRegisterService(kSkinprobeServiceName);
    if (HvEdCommandStack* stack = skinprobeCommandStack()) {
        for (const skinprobe::CommandEntry& command : skinprobe::commandTable())
            stack->addCommand(kSkinprobeGroup, command.globalName.c_str(), command.localName.c_str(),
                              kSkinprobeRedrawAfter, command.function, nullptr, -1, nullptr, nullptr);
    }
    // A module loaded again while it stayed mapped keeps its client object,
    // whose context went at the last unload.
    if (!skinprobeClient().m_pContext) skinprobeClient().m_pContext = std::make_unique<SkinprobeTestContext>();
    // The classes must be registered before the hierarchy is built, or it would not include them.
    skinprobe::initEntityClasses();
    hvRxBuildClassHierarchy();
}

void unloadSkinprobe() {
    skinprobe::deleteEntityClasses();
    if (HvEdCommandStack* stack = skinprobeCommandStack()) stack->removeGroup(kSkinprobeGroup);
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(kSkinprobeServiceName);
    skinprobeClient().m_pContext.reset();
}

// Makes the client, with its folders, when the library is loaded.
struct SkinprobeAttach {
    SkinprobeAttach() { skinprobeClient().InitPath(reinterpret_cast<void*>(&skinprobeClient)); }
};

// Runs while the library's globals are initialised, so the client and its first context exist
// before the entry point receives message 1.
const SkinprobeAttach gSkinprobeAttach;

}  // namespace

SkinprobeTestContext::SkinprobeTestContext() {
    HvTextureLibraryServices* services = systemTextureLibraryServices();
    library = services ? services->systemLibrary() : nullptr;
}

// Defined here, where RkImage is a complete type, because the header only declares it and the
// slots delete their images.
SkinprobeTestContext::~SkinprobeTestContext() = default;

RkImage* SkinprobeTestContext::FetchLibraryImage(int textureId) const {
    CPrimitiveTexture* texture = library ? library->Find(textureId) : nullptr;
    return texture ? texture->GetCompleteImage() : nullptr;
}

RkImage* SkinprobeTestContext::EnsureImage(Slot slot) {
    // A failed fetch leaves the slot null, so the next call tries again. Slot kTriangle, index 2,
    // asks for texture id 15.
    if (!m_Images[slot]) m_Images[slot].reset(FetchLibraryImage(kSlotTextureIds[slot]));
    return m_Images[slot].get();
}

CTextureTestClient::CTextureTestClient() : m_pContext(std::make_unique<SkinprobeTestContext>()) {}

CTextureTestClient::~CTextureTestClient() = default;

namespace skinprobe {

SkinprobeTestContext* testContext() { return skinprobeClient().m_pContext.get(); }

}  // namespace skinprobe

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadSkinprobe(moduleInstance);
    else if (message == 2) unloadSkinprobe();
    return 0;
}

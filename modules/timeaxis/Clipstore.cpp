/*
 * Connects the media library to the host: the load message registers its classes and service, the
 * unload message takes them away again. One table drives both directions, so they cannot disagree
 * about which classes belong to the library.
 */
#include "modules/timeaxis/Clipstore.h"

#include "database/HvRxService.h"
#include "modules/timeaxis/HvAudio.h"
#include "modules/timeaxis/HvMediaManager.h"
#include "modules/timeaxis/HvVideo.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

struct MediaClass {
    void (*rxInit)();
    // Points at the class's descriptor pointer, which unloading reads and then clears.
    HvRxClass** gpDesc;
};

// Registration order.
const MediaClass kMediaClasses[] = {
    {&HvAudio::rxInit, &HvAudio::gpDesc},
    {&HvVideo::rxInit, &HvVideo::gpDesc},
    {&HvMediaManager::rxInit, &HvMediaManager::gpDesc},
};

void loadMedia(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    for (const MediaClass& entry : kMediaClasses) entry.rxInit();
    if (!hvrxServiceIsRegistered(kClipstoreServiceName)) hvrxRegisterService(kClipstoreServiceName);
    // Must follow the loop, so that the hierarchy is built with the media classes registered.
    hvRxBuildClassHierarchy();
}

void unloadMedia() {
    // The cast result is tested first; class removal below does not depend on it.
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(kClipstoreServiceName);
    for (const MediaClass& entry : kMediaClasses) {
        deleteHvRxClass(*entry.gpDesc);
        *entry.gpDesc = nullptr;
    }
}

}  // namespace

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadMedia(moduleInstance);
    else if (message == 2) unloadMedia();
    return 0;
}

/*
 * Registers the two model entity classes and a service name when the module is loaded, and takes
 * them back when it is unloaded. The entry point sends each message to one of two helpers.
 */
#include "modules/entities/Modelparts.h"

#include "database/HvRxService.h"
#include "modules/entities/HvSpCtm.h"
#include "modules/entities/HvSpRevit.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

void loadModelparts(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    // Both classes are initialised before the hierarchy is built below, so that the build includes
    // them.
    HvSpRevit::rxInit();
    HvSpCtm::rxInit();
    if (!hvrxServiceIsRegistered(kModelpartsServiceName)) hvrxRegisterService(kModelpartsServiceName);
    hvRxBuildClassHierarchy();
}

void unloadModelparts() {
    // The removed object is deleted here, since the dictionary no longer holds it.
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(kModelpartsServiceName);
    // Only the records this library registered go; they are forgotten, so
    // that desc() never answers a deleted record.
    for (HvRxClass** record : {&HvSpCtm::gpDesc, &HvSpRevit::gpDesc}) {
        // The loop holds the addresses of the static pointers, so the pointers themselves can be
        // reset after the deletion.
        deleteHvRxClass(*record);
        *record = nullptr;
    }
}

}  // namespace

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadModelparts(moduleInstance);
    else if (message == 2) unloadModelparts();
    return 0;
}

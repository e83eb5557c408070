/*
 * Implements a holder that owns one object, four service calls with fixed answers, and four loader
 * wrappers. Each wrapper looks the loader up in the system registry on every call and passes its
 * arguments on, so false can mean either that there is no loader or that the loader itself
 * answered false.
 */
#include "database/HvRxService.h"

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

HVRX_DEFINE_CONCRETE_CLASS(HvRxServicePrototype, HvRxObject, 1)

HVRX_DEFINE_MEMBERS(HvRxService)

void HvRxService::rxInit() {
    hvrxRegisterClassRecord(&HvRxService::gpDesc, L"HvRxService", L"HvRxObject", 0, 0, 0, nullptr, nullptr, nullptr);
}

HvRxService::~HvRxService() { delete mObject; }

void HvRxService::setObject(HvRxObject* object) {
    // Setting the held object again must change nothing: without this test it would be deleted and
    // its dangling pointer kept.
    if (object == mObject) return;
    delete mObject;
    mObject = object;
}

void* hvrxRegisterService(const wchar_t*) { return nullptr; }
bool hvrxServiceIsRegistered(const wchar_t*) { return false; }
bool hvrxRegisterAppMDIAware(void*) { return false; }
bool hvrxUnlockApplication(void*) { return false; }

namespace {

HvRxDynamicLinker* registryLinker() { return HvRxDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker")); }

}  // namespace

bool hvrxLoadModule(const wchar_t* path, bool a, bool b) {
    HvRxDynamicLinker* linker = registryLinker();
    return linker && linker->loadModule(path, a, b);
}

bool hvrxLoadApp(const wchar_t* path, bool b) {
    HvRxDynamicLinker* linker = registryLinker();
    return linker && linker->loadApp(path, 2, true, b);
}

bool hvrxUnloadModule(const wchar_t* name, bool b) {
    HvRxDynamicLinker* linker = registryLinker();
    return linker && linker->unloadModule(name, b);
}

bool hvrxUnloadApp(const wchar_t* name, bool b) {
    HvRxDynamicLinker* linker = registryLinker();
    return linker && linker->unloadApp(name, b);
}

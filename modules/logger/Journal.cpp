#include "modules/logger/Journal.h"

#include "modules/logger/CLog4PlusWrapper.h"
#include "modules/logger/CLoggerWrapper.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

void registerLoggerClasses() {
    CLog4PlusWrapper::rxInit();
    CLoggerWrapper::rxInit();
    hvRxBuildClassHierarchy();
}

void removeLoggerClasses() {
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(L"SDKSamples");
    // Only the records this module registered go; they are forgotten, so that
    // desc() never answers a deleted record.
    deleteHvRxClass(CLog4PlusWrapper::gpDesc);
    CLog4PlusWrapper::gpDesc = nullptr;
    deleteHvRxClass(CLoggerWrapper::gpDesc);
    CLoggerWrapper::gpDesc = nullptr;
}

}  // namespace

extern "C" int hvrxEntryPoint(int message, void* /*moduleInstance*/) {
    if (message == 1) registerLoggerClasses();
    else if (message == 2) removeLoggerClasses();
    return 0;
}

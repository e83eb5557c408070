/*
 * Loads and unloads the time-axis library when the host sends its message. Both directions walk
 * one class table: loading runs the rxInit of each entry, unloading deletes the record behind each
 * descriptor pointer and clears that pointer. A class added to the table therefore takes part in
 * both.
 */
#include "modules/timeaxis/Chronotrack.h"

#include "database/HvRxService.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvSingleFrame.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "modules/timeaxis/HvTimeAxisOb.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

struct TimeAxisClass {
    void (*rxInit)();
    // The address of the pointer, not its value, so that unloading reads the current record and
    // can set the pointer to null.
    HvRxClass** gpDesc;
};

#define TIME_AXIS_CLASS(CLASS) {&CLASS::rxInit, &CLASS::gpDesc}

// Registration and removal order; the subject comes before the manager.
const TimeAxisClass kTimeAxisClasses[] = {
    TIME_AXIS_CLASS(HvTimeAxis), TIME_AXIS_CLASS(HvAction),            TIME_AXIS_CLASS(HvSingleFrame),
    TIME_AXIS_CLASS(HvFrame),    TIME_AXIS_CLASS(HvTimeAxisObSubject), TIME_AXIS_CLASS(HvSceneManager),
};

#undef TIME_AXIS_CLASS

void loadTimeAxis(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    for (const TimeAxisClass& entry : kTimeAxisClasses) entry.rxInit();
    // The test keeps a second load from registering the name again.
    if (!hvrxServiceIsRegistered(kChronotrackServiceName)) hvrxRegisterService(kChronotrackServiceName);
    // Runs last, when the classes of the table have been registered.
    hvRxBuildClassHierarchy();
}

void unloadTimeAxis() {
    // Without a service dictionary only this step is skipped; the class records still go.
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(kChronotrackServiceName);
    for (const TimeAxisClass& entry : kTimeAxisClasses) {
        // Only the records this library registered go; they are forgotten, so
        // that desc() never answers a deleted record.
        deleteHvRxClass(*entry.gpDesc);
        *entry.gpDesc = nullptr;
    }
}

}  // namespace

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadTimeAxis(moduleInstance);
    else if (message == 2) unloadTimeAxis();
    return 0;
}

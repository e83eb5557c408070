// A module for the module-loader tests. Built several times under different
// names (TEST_MODULE_ID); it reports what happens to it through the log
// service, registers a runtime class and a command group on message 1 and
// removes them on message 2, as the system's modules do.
#include "TestModuleLog.h"

#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#define TEST_TEXT2(x) #x
#define TEST_TEXT(x) TEST_TEXT2(x)
#define TEST_JOIN2(a, b) a##b
#define TEST_JOIN(a, b) TEST_JOIN2(a, b)

#define MODULE_NAME HVRX_WIDE_TEXT(TEST_TEXT(TEST_MODULE_ID))
#define MODULE_CLASS TEST_JOIN(TestModuleClass_, TEST_MODULE_ID)
#define MODULE_COMMAND HVRX_WIDE_TEXT(TEST_TEXT(TEST_JOIN(TEST_MODULE_ID, ping)))

namespace {

void report(int event) {
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    if (!services) return;
    if (HvRxObject* log = services->at(kTestModuleLogService)) static_cast<TestModuleLog*>(log)->record(MODULE_NAME, event);
}

struct LoadMarker {
    LoadMarker() { report(0); }
} gLoadMarker;

}  // namespace

class MODULE_CLASS : public HvRxObject {
    HVRX_DECLARE_MEMBERS(MODULE_CLASS)
};

#define DEFINE_MODULE_CLASS(CLASS) HVRX_DEFINE_CONCRETE_CLASS(CLASS, HvRxObject, 1)
DEFINE_MODULE_CLASS(MODULE_CLASS)

#ifndef TEST_MODULE_WITHOUT_ENTRY
static void pingCommand() { report(100); }

extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void*) {
    report(message);
    auto* stack = HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    if (message == 1) {
        MODULE_CLASS::rxInit();
        if (stack) stack->addCommand(MODULE_NAME, MODULE_COMMAND, MODULE_COMMAND, 1, pingCommand, nullptr, -1, nullptr, nullptr);
    } else if (message == 2) {
        deleteHvRxClass(MODULE_CLASS::desc());
        MODULE_CLASS::gpDesc = nullptr;
        if (stack) stack->removeGroup(MODULE_NAME);
    }
    return 1;
}
#endif

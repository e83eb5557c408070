#pragma once

#include "runtime/HvRxObject.h"

// The service the test modules report to: the tests put one under
// "TyperegTestLog" in the service dictionary, and each module records the
// messages it receives (0 when its file was loaded, 1 and 2 from its entry
// point, 100 when its command ran).
class TestModuleLog : public HvRxObject {
public:
    virtual void record(const wchar_t* module, int event) = 0;
};

// Name of the service the test modules look for.
inline constexpr const wchar_t* kTestModuleLogService = L"TyperegTestLog";

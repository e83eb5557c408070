/*
 * Appends each event that a test module reports to one shared list, created on first use, with
 * null text stored as empty.
 */
#include "StartupTestSupport.h"

#include "StartupTestLog.h"

std::vector<StartupEvent>& startupEvents() {
    static std::vector<StartupEvent> events;
    return events;
}

extern "C" __attribute__((visibility("default"))) void murovantexStartupTestRecord(const wchar_t* module, int event,
                                                                                    const wchar_t* text) {
    startupEvents().push_back({module ? module : L"", event, text ? text : L""});
}

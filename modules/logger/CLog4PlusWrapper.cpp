/*
 * Registers a KtLogger class that can be created by name and has no effect. It answers true to
 * open and isEnabledFor, so callers follow their normal logging path while both subLog forms
 * discard the line.
 */
#include "modules/logger/CLog4PlusWrapper.h"

#include "runtime/HvRxClass.h"

HVRX_DEFINE_MEMBERS(CLog4PlusWrapper)

void CLog4PlusWrapper::rxInit() {
    hvrxRegisterClassRecord(&CLog4PlusWrapper::gpDesc, L"CLog4PlusWrapper", L"KtLogger", 0, 0, 0,
                            []() -> HvRxObject* { return new CLog4PlusWrapper(); }, nullptr, nullptr);
}

bool CLog4PlusWrapper::open() { return true; }
void CLog4PlusWrapper::close() {}
bool CLog4PlusWrapper::isEnabledFor(int) { return true; }
void CLog4PlusWrapper::subLog(int, const char*, int, const char*, const wchar_t*) {}
void CLog4PlusWrapper::subLog(int, const char*, int, const char*, const char*) {}

// A module for the start-up tests, built under several names (TEST_MODULE_ID).
// With TEST_MODULE_LOGGER it is the logging module: it registers the logger
// class "CLoggerWrapper" on message 1 and removes it on message 2.
#include "StartupTestLog.h"

#include "database/KtLogger.h"
#include "runtime/HvRxClass.h"

#include <dlfcn.h>

// The extra step lets the preprocessor expand TEST_MODULE_ID before # turns it into text;
// TEST_TEXT2 alone would yield the macro's own name.
#define TEST_TEXT2(x) #x
#define TEST_TEXT(x) TEST_TEXT2(x)
#define MODULE_NAME HVRX_WIDE_TEXT(TEST_TEXT(TEST_MODULE_ID))

namespace {

void report(int event, const wchar_t* text = nullptr) {
    // Looks the function up in the whole process, so a module loads without linking to the test
    // binary; where it is not found, the event is dropped.
    auto record = reinterpret_cast<StartupTestRecord>(dlsym(RTLD_DEFAULT, STARTUP_TEST_RECORD_NAME));
    if (record) record(MODULE_NAME, event, text);
}

// As a static object it is built while the library loads and destroyed when it unloads, so event 0
// precedes the entry point's messages.
struct LoadMarker {
    LoadMarker() { report(0); }
    ~LoadMarker() { report(3); }
} gLoadMarker;

}  // namespace

#ifdef TEST_MODULE_LOGGER
class CLoggerWrapper : public KtLogger {
    HVRX_DECLARE_MEMBERS(CLoggerWrapper)

public:
    bool open() override {
        report(10, Category());
        return true;
    }
    void subLog(int, const char*, int, const char*, const wchar_t* text) override { report(11, text); }
    void subLog(int, const char*, int, const char*, const char* text) override {
        std::wstring wide;
        // Going through unsigned char keeps bytes above 127 positive: 0xE4 becomes 0x00E4 instead
        // of a sign-extended value.
        for (const char* p = text; *p; ++p) wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        report(11, wide.c_str());
    }
    void flush() override { report(12, Category()); }
};

HVRX_DEFINE_MEMBERS(CLoggerWrapper)
void CLoggerWrapper::rxInit() {
    hvrxRegisterClassRecord(&CLoggerWrapper::gpDesc, L"CLoggerWrapper", L"KtLogger", 0, 0, 0,
                            []() -> HvRxObject* { return new CLoggerWrapper(); }, nullptr, nullptr);
}
#endif

#ifndef TEST_MODULE_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void*) {
    report(message);
#ifdef TEST_MODULE_LOGGER
    if (message == 1) CLoggerWrapper::rxInit();
    if (message == 2) {
        // The descriptor is deleted first and the pointer cleared afterwards, so none is left
        // dangling.
        deleteHvRxClass(CLoggerWrapper::desc());
        CLoggerWrapper::gpDesc = nullptr;
    }
#endif
    return 1;
}
#endif

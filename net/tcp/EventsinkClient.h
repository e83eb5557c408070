#pragma once

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class DynamicLibrary;
}

// The client of the outside log library Eventsink, through which a transport
// library writes its diagnostic lines. Each library that compiles this class
// in keeps its own client (its own module id and its own once-counters), as
// each Windows DLL did.
//
// The log library is loaded by full path from a folder, never through the
// loader's search path, and only by Call(0, ...). Its seven entry points are
// looked up by name and each may be missing.
class EventsinkClient {
public:
    // Operation codes of Call().
    enum Code { kInitLog = 0, kFiniLog = 1, kWriteLog = 2, kGetLogLevel = 3, kRegModuleName = 4,
                kGetLogMsgCount = 5, kGetLogErrorCount = 6 };

    EventsinkClient();
    ~EventsinkClient();
    EventsinkClient(const EventsinkClient&) = delete;
    EventsinkClient& operator=(const EventsinkClient&) = delete;

    // Sets the module id passed in every call and the folder the log library
    // is loaded from when Call() is given none.
    void SetModule(uint32_t moduleId, std::filesystem::path moduleFolder);
    uint32_t GetModuleId() const { return m_moduleId; }

    // Switches LogPrint on (done once at load when the log settings file exists).
    void Enable() { m_enabled = true; }
    bool IsEnabled() const { return m_enabled; }

    // Runs one operation of the log library (codes above):
    //  0 InitLog(text, module id): loads the library first; 0 at once when it
    //    is loaded or this is not the first start; -1 when it cannot be loaded.
    //  1 FiniLog(): 0 at once when this is not the first finish; -1 when the
    //    entry point is missing or fails (the library then stays loaded); else
    //    the library is unloaded and 0.
    //  2 WriteLog(level, line, module id): -1 when not loaded; a level of 0 or
    //    more gets the prefix " %04d> " with the calling thread's id.
    //  3 GetLogLevel(), 4 RegModuleName(text, module id): -10000 when not loaded.
    //  5 GetLogMsgCount(), 6 GetLogErrorCount(): -1 when not loaded.
    // A missing entry point answers 0 (-1 for codes 5 and 6); other codes -1.
    int Call(int code, const char* text, uint32_t moduleId, int level, const char* folder = nullptr);

    // Formats a line (cut to 999 bytes) and writes it with code 2 when logging
    // is enabled and `level` is at most 100.
    void Print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintV(int level, const char* format, va_list args);

private:
    int Load(const char* folder);

    using InitLogFn = int (*)(const char*, uint32_t);
    using FiniLogFn = int (*)();
    using WriteLogFn = int (*)(int, const char*, uint32_t);
    using GetIntFn = int (*)();
    using RegModuleNameFn = int (*)(const char*, uint32_t);

    bool m_enabled = false;
    uint32_t m_moduleId = 0;
    std::filesystem::path m_moduleFolder;
    std::unique_ptr<platform::DynamicLibrary> m_library;
    InitLogFn m_initLog = nullptr;
    FiniLogFn m_finiLog = nullptr;
    WriteLogFn m_writeLog = nullptr;
    GetIntFn m_getLogLevel = nullptr;
    RegModuleNameFn m_regModuleName = nullptr;
    GetIntFn m_getLogMsgCount = nullptr;
    GetIntFn m_getLogErrorCount = nullptr;
    int m_startCount = -1;
    int m_finishCount = -1;
};

// The log client of the library this code is compiled into.
EventsinkClient& RelayLog();

// The two calls every part of a transport logs through: LogLibraryCall is
// RelayLog().Call(), LogPrint is RelayLog().Print().
int LogLibraryCall(int code, const char* text, uint32_t moduleId, int level, const char* folder = nullptr);
void LogPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

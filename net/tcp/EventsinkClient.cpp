/*
 * Loads the Eventsink logging library at run time and sends log lines to it. LogPrint formats
 * through PrintV, which passes the text to Call, the single entry for every operation code;
 * LogLibraryCall reaches the same Call directly. All of them share the one client that RelayLog
 * returns. A kInitLog call must have loaded the library before lines can be written; until then
 * they are dropped without a sign to the caller of LogPrint.
 */
#include "net/tcp/EventsinkClient.h"

#include "platform/os/DynamicLibrary.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kLineBytes = 1000;

}  // namespace

EventsinkClient::EventsinkClient() = default;

EventsinkClient::~EventsinkClient() = default;

void EventsinkClient::SetModule(uint32_t moduleId, std::filesystem::path moduleFolder) {
    m_moduleId = moduleId;
    m_moduleFolder = std::move(moduleFolder);
}

int EventsinkClient::Load(const char* folder) {
    // Without a folder the one given to SetModule is used, so SetModule has to come before such a
    // call.
    std::filesystem::path base = folder ? std::filesystem::path(folder) : m_moduleFolder;
    std::filesystem::path file = base / (std::string("Eventsink") + platform::kModuleSuffix);
    std::string error;
    m_library = platform::DynamicLibrary::open(file, &error);
    if (!m_library) return -1;
    // A library may lack some of these functions; Call tests each pointer before using it.
    m_initLog = m_library->function<InitLogFn>("InitLog");
    m_finiLog = m_library->function<FiniLogFn>("FiniLog");
    m_writeLog = m_library->function<WriteLogFn>("WriteLog");
    m_getLogLevel = m_library->function<GetIntFn>("GetLogLevel");
    m_regModuleName = m_library->function<RegModuleNameFn>("RegModuleName");
    m_getLogMsgCount = m_library->function<GetIntFn>("GetLogMsgCount");
    m_getLogErrorCount = m_library->function<GetIntFn>("GetLogErrorCount");
    return 0;
}

int EventsinkClient::Call(int code, const char* text, uint32_t moduleId, int level, const char* folder) {
    switch (code) {
    case kInitLog:
        if (m_library) return 0;
        // Only the call that brings the counter to exactly 0 loads the library: counting from -1,
        // that is the first one.
        if (++m_startCount != 0) return 0;
        if (Load(folder) != 0) return -1;
        return m_initLog ? m_initLog(text ? text : "", moduleId) : 0;
    case kFiniLog: {
        if (++m_finishCount != 0) return 0;
        // If FiniLog is absent or fails, the library and its pointers stay in place, still usable.
        if (!m_finiLog || m_finiLog() != 0) return -1;
        // These pointers lead into the library's code, so they are cleared before it is released.
        m_initLog = nullptr;
        m_finiLog = nullptr;
        m_writeLog = nullptr;
        m_getLogLevel = nullptr;
        m_regModuleName = nullptr;
        m_getLogMsgCount = nullptr;
        m_getLogErrorCount = nullptr;
        m_library.reset();
        return 0;
    }
    case kWriteLog: {
        if (!m_library) return -1;
        if (!m_writeLog) return 0;
        // Negative levels go through unchanged. Others get the thread's number in front, at least
        // four digits wide: thread 42 gives " 0042> ".
        if (level < 0) return m_writeLog(level, text ? text : "", moduleId);
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, " %04d> ", static_cast<int>(gettid()));
        std::string line(prefix);
        line.append(text ? text : "");
        return m_writeLog(level, line.c_str(), moduleId);
    }
    case kGetLogLevel:
        // -10000 tells a library that is not loaded from one without the function, which gives 0.
        // The two counts below answer -1 in both cases.
        if (!m_library) return -10000;
        return m_getLogLevel ? m_getLogLevel() : 0;
    case kRegModuleName:
        if (!m_library) return -10000;
        return m_regModuleName ? m_regModuleName(text ? text : "", moduleId) : 0;
    case kGetLogMsgCount:
        if (!m_library) return -1;
        return m_getLogMsgCount ? m_getLogMsgCount() : -1;
    case kGetLogErrorCount:
        if (!m_library) return -1;
        return m_getLogErrorCount ? m_getLogErrorCount() : -1;
    default:
        return -1;
    }
}

void EventsinkClient::PrintV(int level, const char* format, va_list args) {
    if (!m_enabled || level > 100) return;
    char line[kLineBytes];
    // Text beyond 999 bytes is cut, possibly inside a multi-byte character.
    std::vsnprintf(line, sizeof line, format, args);
    Call(kWriteLog, line, m_moduleId, level);
}

void EventsinkClient::Print(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
}

EventsinkClient& RelayLog() {
    static EventsinkClient client;
    return client;
}

int LogLibraryCall(int code, const char* text, uint32_t moduleId, int level, const char* folder) {
    return RelayLog().Call(code, text, moduleId, level, folder);
}

void LogPrint(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Variable arguments cannot be handed on to Print, so they go to PrintV as a va_list.
    RelayLog().PrintV(level, format, args);
    va_end(args);
}

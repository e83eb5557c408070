// Eventsink: the log library that the collaboration transports (Sockrelay,
// Webrelay) load by name from their own folder when "RkCoLog.ini" lies there.
// Its seven entry points are plain C functions; every transport of the
// process that loads this file shares one log (EventLog).
#include "net/tcp/eventsink/EventLog.h"

#include "platform/os/Folders.h"

#include <cstdint>
#include <mutex>

namespace {

// Plain storage: a transport may log from its own unload, after this
// module's static objects would have been destroyed. The log object lives
// from the first InitLog to the last FiniLog.
std::mutex g_logLock;
EventLog* g_log = nullptr;

// Runs `use` on the log while one exists; `none` otherwise.
template <typename Use>
int withLog(int none, Use use) {
    std::lock_guard<std::mutex> guard(g_logLock);
    return g_log ? use(*g_log) : none;
}

}  // namespace

#define EVENTSINK_API extern "C" __attribute__((visibility("default")))

// Starts logging for `moduleId` with the settings file `settings` (a bare
// name is looked for beside this library). 0, or -1 when no log file opens.
EVENTSINK_API int InitLog(const char* settings, uint32_t moduleId) {
    const std::filesystem::path folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&InitLog));
    std::lock_guard<std::mutex> guard(g_logLock);
    if (!g_log) g_log = new EventLog();
    return g_log->Start(folder, settings ? settings : "", moduleId);
}

// Ends one start; the last one closes the log. 0, or -1 when none was started.
EVENTSINK_API int FiniLog() {
    std::lock_guard<std::mutex> guard(g_logLock);
    if (!g_log) return -1;
    const int result = g_log->Finish();
    if (!g_log->IsStarted()) {
        delete g_log;
        g_log = nullptr;
    }
    return result;
}

// Writes one line of `moduleId`; 0, or -1 when the log is not open.
EVENTSINK_API int WriteLog(int level, const char* line, uint32_t moduleId) {
    return withLog(-1, [&](EventLog& log) { return log.Write(level, line ? line : "", moduleId); });
}

// The highest level written; -1 when the log is not open.
EVENTSINK_API int GetLogLevel() {
    return withLog(-1, [](EventLog& log) { return log.Level(); });
}

// Names `moduleId` in its later lines; 0, or -1 when the log is not open.
EVENTSINK_API int RegModuleName(const char* name, uint32_t moduleId) {
    return withLog(-1, [&](EventLog& log) { return log.NameModule(name ? name : "", moduleId); });
}

// The lines written since the log was opened; -1 when it is not open.
EVENTSINK_API int GetLogMsgCount() {
    return withLog(-1, [](EventLog& log) { return log.MessageCount(); });
}

// The failure lines (level 0) written since the log was opened; -1 when it is not open.
EVENTSINK_API int GetLogErrorCount() {
    return withLog(-1, [](EventLog& log) { return log.ErrorCount(); });
}

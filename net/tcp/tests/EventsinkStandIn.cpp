// A stand-in for the outside log library Eventsink, for tests: it keeps the
// log in a text file, one line per call, so that a test can read back which
// calls a library made and with what. InitLog resolves its settings file
// beside this module; the log goes to "<settings file>.log" there.
#include "platform/os/Folders.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Plain storage only: a library that logs from its own unload may call in
// after this module's static objects would have been destroyed.
std::mutex g_lock;
char g_logFile[4096];
int g_messages = 0;
int g_errors = 0;

std::string Number(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

void Append(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_logFile[0] == '\0') return;
    if (std::FILE* out = std::fopen(g_logFile, "ab")) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fclose(out);
    }
}

}  // namespace

#define EVENTSINK_API extern "C" __attribute__((visibility("default")))

EVENTSINK_API int InitLog(const char* settings, uint32_t moduleId) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        std::string file = (platform::moduleFolderOf(reinterpret_cast<const void*>(&InitLog)) / (std::string(settings) + ".log")).string();
        std::snprintf(g_logFile, sizeof g_logFile, "%s", file.c_str());
    }
    Append("InitLog|" + std::string(settings) + "|" + Number(moduleId));
    return 0;
}

EVENTSINK_API int FiniLog() {
    Append("FiniLog");
    return 0;
}

EVENTSINK_API int WriteLog(int level, const char* line, uint32_t moduleId) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ++g_messages;
        if (level == 0) ++g_errors;
    }
    Append("WriteLog|" + Number(level) + "|" + Number(moduleId) + "|" + line);
    return 0;
}

EVENTSINK_API int GetLogLevel() { return 8; }

EVENTSINK_API int RegModuleName(const char* name, uint32_t moduleId) {
    Append("RegModuleName|" + std::string(name) + "|" + Number(moduleId));
    return 0;
}

EVENTSINK_API int GetLogMsgCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_messages;
}

EVENTSINK_API int GetLogErrorCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_errors;
}

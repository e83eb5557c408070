/*
 * Hands out loggers by class name and category, and passes log lines to them. A log call formats
 * its arguments, stores the text in the logger under one process-wide spin lock, then calls the
 * virtual subLog outside that lock. The loggers sit in one static list that owns them until
 * releaseLoggers, so pointers obtained earlier are invalid after it.
 */
#include "database/KtLogger.h"

#include "database/DbSpinLock.h"
#include "database/KtFormat.h"
#include "runtime/HvRxClass.h"
#include "runtime/KtArray.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

HVRX_DEFINE_MEMBERS(KtLogger)

void KtLogger::rxInit() {
    hvrxRegisterClassRecord(&KtLogger::gpDesc, L"KtLogger", L"HvRxObject", 0, 0, 0,
                            []() -> HvRxObject* { return new KtLogger(); }, nullptr, nullptr);
}

namespace {

constexpr size_t kNameLimit = 63;

// The loggers handed out (owned) and the two well-known ones.
struct LoggerState {
    KtArray<KtLogger*> loggers{0, 8};
    // This pointer and the next refer to loggers that are also in the list, so releasing deletes
    // them through the list and only clears the pointers.
    KtLogger* operationLogger = nullptr;
    KtLogger* sysLogger = nullptr;
};

LoggerState& state() {
    static LoggerState s;
    return s;
}

std::wstring cutName(const wchar_t* text) {
    if (!text) return {};
    std::wstring value(text);
    if (value.size() > kNameLimit) value.resize(kNameLimit);
    return value;
}

// Guards the last formatted texts of every logger: any thread may log, and
// each call hands its own text on. Held only while a text is copied, so a
// spin lock: a line logged for every record read takes it once per record.
DbSpinLock& lastTextLock() {
    static DbSpinLock lock;
    return lock;
}

bool sameText(const std::wstring& stored, const wchar_t* text) { return stored == cutName(text); }

// The slot is a reference into the state, so the first call fills it and later calls return at
// once without opening again. The result of open is ignored: the logger is handed out even when it
// answers false.
KtLogger* wellKnown(KtLogger*& slot, const wchar_t* category) {
    if (slot) return slot;
    slot = KtLogger::getInstance(L"CLoggerWrapper", category);
    slot->open();
    return slot;
}

}  // namespace

bool KtLogger::open(const wchar_t*) { return false; }
bool KtLogger::open() { return false; }
void KtLogger::flush() {}
void KtLogger::close() {}
bool KtLogger::isEnabledFor(int) { return true; }
void KtLogger::subLog(int, const char*, int, const char*, const wchar_t*) {}
void KtLogger::subLog(int, const char*, int, const char*, const char*) {}

// The level is not checked with isEnabledFor here, so the text is formatted whatever the level. A
// null format gives an empty line.
void KtLogger::log(int level, const char* file, int line, const char* function, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring text = ktFormatWide(format, args);
    va_end(args);
    logText(level, file, line, function, text);
}

void KtLogger::logText(int level, const char* file, int line, const char* function, const std::wstring& text) {
    {
        std::lock_guard<DbSpinLock> lock(lastTextLock());
        mWideText = text;
    }
    // The local text goes on, not mWideText, which another thread may already have replaced since
    // the lock was released.
    subLog(level, file, line, function, text.c_str());
}

void KtLogger::logText(int level, const char* file, int line, const char* function, const wchar_t* text,
                       size_t length) {
    {
        std::lock_guard<DbSpinLock> lock(lastTextLock());
        mWideText.assign(text, length);
    }
    // subLog takes no length, so it relies on the NUL after the text; the length only serves the
    // stored copy.
    subLog(level, file, line, function, text);
}

void KtLogger::log(int level, const char* file, int line, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = ktFormatNarrow(format, args);
    va_end(args);
    {
        std::lock_guard<DbSpinLock> lock(lastTextLock());
        mNarrowText = text;
    }
    subLog(level, file, line, function, text.c_str());
}

const char* KtLogger::LogLevel_str(int level) {
    const char* text = "debug";
    switch (level) {
    case KtLog::kOper: text = "oper"; break;
    case KtLog::kFatal: text = "fatal"; break;
    case KtLog::kError: text = "error"; break;
    case KtLog::kWarn: text = "warn"; break;
    case KtLog::kNotice: text = "notice"; break;
    case KtLog::kInfo: text = "info"; break;
    default: break;
    }
    std::strncpy(mLevelText, text, sizeof(mLevelText) - 1);
    mLevelText[sizeof(mLevelText) - 1] = '\0';
    // The result points into this logger and the next call overwrites it: a pointer kept from
    // level 3 reads "warn" after a call with level 4.
    return mLevelText;
}

void KtLogger::setLoggerName(const wchar_t* name) { mLoggerName = cutName(name); }
void KtLogger::setCategory(const wchar_t* category) { mCategory = cutName(category); }

KtLogger* KtLogger::getInstance(const wchar_t* className, const wchar_t* category) {
    LoggerState& s = state();
    for (int32_t i = 0; i < s.loggers.length(); ++i) {
        KtLogger* logger = s.loggers[i];
        // Stored names are cut to 63 characters, so the wanted ones are cut before comparing.
        // Otherwise a 70-character name would never match and each call would add another logger.
        // Null matches an empty name.
        if (sameText(logger->mLoggerName, className) && sameText(logger->mCategory, category)) return logger;
    }
    HvRxObject* object = nullptr;
    KtLogger* logger = nullptr;
    if (className && KtNewObject(object, className) == 0 && object) {
        logger = KtLogger::cast(object);
        // The class exists but is no logger, so the object just made is dropped and a plain
        // KtLogger takes its place.
        if (!logger) delete object;
    }
    if (!logger) logger = new KtLogger();
    s.loggers.append(logger);
    // A fallback logger also gets the requested class name, so later requests keep finding it,
    // even if the class is registered afterwards, until releaseLoggers.
    logger->setLoggerName(className);
    logger->setCategory(category);
    return logger;
}

KtLogger* KtLogger::getOperationLogger() { return wellKnown(state().operationLogger, L"oper"); }
KtLogger* KtLogger::getSysLogger() { return wellKnown(state().sysLogger, L"sys"); }

void KtLogger::flushLoggers() {
    LoggerState& s = state();
    for (int32_t i = 0; i < s.loggers.length(); ++i) s.loggers[i]->flush();
}

void KtLogger::releaseLoggers() {
    LoggerState& s = state();
    for (int32_t i = 0; i < s.loggers.length(); ++i) delete s.loggers[i];
    s.loggers.removeAll();
    // Without clearing these two, the next getOperationLogger or getSysLogger would return a
    // deleted object.
    s.operationLogger = nullptr;
    s.sysLogger = nullptr;
}

int KtLogger::loggerCount() { return state().loggers.length(); }

#pragma once

#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

#include <string>

// Log levels; LogLevel_str names them.
namespace KtLog {
enum Level { kOper = 1, kFatal = 2, kError = 3, kWarn = 4, kNotice = 5, kInfo = 6, kDebug = 7 };
}

// The logging interface of the viewer wing. The base accepts everything and
// writes nothing; the logging module registers "CLoggerWrapper", a class
// derived from this one that writes the lines. Loggers are handed out by
// getInstance and live until releaseLoggers.
class MUROVANTEX_API KtLogger : public HvRxObject {
    HVRX_DECLARE_MEMBERS(KtLogger)

public:
    KtLogger() = default;
    KtLogger(const KtLogger&) = default;
    KtLogger& operator=(const KtLogger&) = default;
    ~KtLogger() override = default;

    // Opens the named log; the base answers false.
    virtual bool open(const wchar_t* name);
    // Opens the log of the logger's category; the base answers false.
    virtual bool open();
    // Flushes the log; the base does nothing.
    virtual void flush();
    // Closes the log; the base does nothing.
    virtual void close();
    // Whether lines of `level` are wanted; the base answers true.
    virtual bool isEnabledFor(int level);
    // Writes one formatted line; the base writes nothing.
    virtual void subLog(int level, const char* file, int line, const char* function, const wchar_t* text);
    virtual void subLog(int level, const char* file, int line, const char* function, const char* text);

    // Formats the arguments with `format` (a program constant; see KtFormat.h)
    // and hands the text to subLog.
    void log(int level, const char* file, int line, const char* function, const wchar_t* format, ...);
    void log(int level, const char* file, int line, const char* function, const char* format, ...);
    // Hands a text that the caller formatted on as log() hands its text on:
    // kept as the last wide text and given to subLog. For lines written so
    // often that parsing a format for each would cost more than writing them.
    void logText(int level, const char* file, int line, const char* function, const std::wstring& text);
    // As logText above, for the `length` characters at `text`, which has a NUL after them.
    void logText(int level, const char* file, int line, const char* function, const wchar_t* text, size_t length);

    // The level's name: 1 "oper", 2 "fatal", 3 "error", 4 "warn", 5 "notice",
    // 6 "info", anything else "debug". The text is kept in the logger.
    const char* LogLevel_str(int level);

    // The class name the logger was created by, and its category.
    const wchar_t* LoggerName() const { return mLoggerName.c_str(); }
    const wchar_t* Category() const { return mCategory.c_str(); }
    // Set by getInstance; each is cut to 63 characters, null gives an empty text.
    void setLoggerName(const wchar_t* name);
    void setCategory(const wchar_t* category);

    // The last formatted texts; read them only while no other thread logs.
    const std::wstring& wideText() const { return mWideText; }
    const std::string& narrowText() const { return mNarrowText; }

    // The logger of `className` and `category`: the one handed out before, or
    // a new object of that class (a plain KtLogger when the class is not
    // registered or is no logger), kept until releaseLoggers.
    static KtLogger* getInstance(const wchar_t* className, const wchar_t* category);
    // The operation ("oper") and system ("sys") loggers of class
    // "CLoggerWrapper", opened when first asked for.
    static KtLogger* getOperationLogger();
    static KtLogger* getSysLogger();
    // Flushes every logger handed out.
    static void flushLoggers();
    // Deletes every logger handed out and forgets the two well-known ones.
    static void releaseLoggers();
    // Number of loggers handed out.
    static int loggerCount();

private:
    std::wstring mLoggerName;
    std::wstring mCategory;
    std::string mNarrowText;
    std::wstring mWideText;
    char mLevelText[32] = {};
};

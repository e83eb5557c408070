#pragma once

#include "database/KtLogger.h"

#include <memory>
#include <mutex>
#include <string>

class LogFileWriter;

// The settings key and value that name the log folder, and the longest log
// file name that open accepts, in characters.
inline constexpr const wchar_t* kJournalSettingsKey = L"Tarnel\\RkStratahub\\Journal";
inline constexpr const wchar_t* kJournalLogFolderValue = L"LogFolder";
inline constexpr size_t kJournalMaxFileName = 509;

// The log folder: the text value "LogFolder" of the settings store under
// kJournalSettingsKey (a folder followed by a path separator; "\" is accepted
// as one), or "Log/" in the per-user data folder when the value is missing or
// empty.
std::wstring journalLogFolder();

// The logger that the database library creates by class name for its
// operation ("oper") and system ("sys") logs: each line goes, with the local
// time, to the file "<log folder><category>.log". Any thread may log; the
// lines of one logger never interleave.
class CLoggerWrapper : public KtLogger {
    HVRX_DECLARE_MEMBERS(CLoggerWrapper)

public:
    // An unopened logger: lines are dropped until open succeeds.
    CLoggerWrapper();
    // Closes the log file.
    ~CLoggerWrapper() override;
    CLoggerWrapper(const CLoggerWrapper&) = delete;
    CLoggerWrapper& operator=(const CLoggerWrapper&) = delete;

    using KtLogger::open;
    // Closes the file open before and opens the category's log file, reading
    // the folder setting anew; answers whether the file opened (a file name
    // longer than kJournalMaxFileName characters is not opened).
    bool open() override;
    // Flushes the log file.
    void flush() override;
    // Closes the log file.
    void close() override;
    // True for every level: filtering is the caller's.
    bool isEnabledFor(int level) override;
    // Appends "[<level text>:<level>], [<file>:<line>:<function>]----<text>";
    // the wide form writes the text in GBK ("?" for what GBK cannot hold), the
    // narrow form keeps its bytes. Null texts count as empty.
    void subLog(int level, const char* file, int line, const char* function, const wchar_t* text) override;
    void subLog(int level, const char* file, int line, const char* function, const char* text) override;

    // The writer of the log file.
    LogFileWriter* writer() const { return mWriter.get(); }

private:
    std::unique_ptr<LogFileWriter> mWriter;
    // LogLevel_str fills a field of the logger, so concurrent calls take turns.
    std::mutex mLevelTextLock;
};

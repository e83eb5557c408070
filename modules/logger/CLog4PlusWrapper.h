#pragma once

#include "database/KtLogger.h"

// A logger that accepts every call and writes nothing; a caller may create it
// by class name where no log is wanted.
class CLog4PlusWrapper : public KtLogger {
    HVRX_DECLARE_MEMBERS(CLog4PlusWrapper)

public:
    CLog4PlusWrapper() = default;

    using KtLogger::open;
    // True: there is nothing to open.
    bool open() override;
    void close() override;
    // True for every level.
    bool isEnabledFor(int level) override;
    // Both forms drop the line.
    void subLog(int level, const char* file, int line, const char* function, const wchar_t* text) override;
    void subLog(int level, const char* file, int line, const char* function, const char* text) override;
};

#pragma once

#include "platform/os/Clock.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

// The log file of one logger: appends whole lines, each prefixed with the
// local time, from any number of threads. Every line is written with one call
// and flushed under the writer's lock, so the lines of one writer never
// interleave, and other processes that append to the file see whole lines.
class LogFileWriter {
public:
    // Where the time of each line comes from; the platform's local time unless
    // a caller (a test) sets another.
    using Clock = platform::LocalTime (*)();

    // An unopened writer: lines are dropped until Open succeeds.
    LogFileWriter();
    // Closes the file when it is open.
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Closes the file that is open, then opens `path` for appending, creating
    // the missing folders of its path (readable by the user only). Answers
    // whether the file is open; on failure lines are dropped until the next
    // successful Open.
    bool Open(const std::filesystem::path& path);
    // Closes the file when it is open.
    void Close();
    // True while a file is open.
    bool IsOpen() const;
    // Appends "<time>  <text>\n" and flushes; nothing when no file is open.
    // The time reads "2016/03/05 09:07:01:042".
    void Write(std::string_view text);
    // Flushes the file's buffer.
    void Flush();
    // Sets the source of the line times.
    void setClock(Clock clock);

private:
    mutable std::mutex mLock;
    std::FILE* mStream = nullptr;
    Clock mClock;
};

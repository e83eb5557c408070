/*
 * Appends time-stamped lines to one log file at a time. Open creates the folders and replaces the
 * stream, Write and Flush use it, and Close ends it; a null mStream means closed, and lines
 * written then are dropped. These methods share mLock, so no thread can close the stream in the
 * middle of a line.
 */
#include "modules/logger/LogFileWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Creates every missing folder of `folder`, outermost first, each readable by
// the user only; true when the folder exists afterwards.
bool createPrivateFolders(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, so there is nothing to create.
    if (folder.empty()) return true;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    std::vector<std::filesystem::path> missing;
    // For "/a/b/c" with only "/a" present this collects "/a/b/c" and "/a/b"; the loop below
    // creates them in reverse.
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, error);
         p = p.parent_path()) {
        missing.push_back(p);
        // A root is its own parent, so the walk would not end there without this check.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may create the folder in between; the final
        // check still rejects a plain file of that name.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return std::filesystem::is_directory(folder, error);
}

// "2016/03/05 09:07:01:042"
std::string timePrefix(const platform::LocalTime& t) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%4d/%02d/%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds);
    return buffer;
}

}  // namespace

LogFileWriter::LogFileWriter() : mClock(&platform::localTime) {}

LogFileWriter::~LogFileWriter() { Close(); }

bool LogFileWriter::Open(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStream) {
        std::fclose(mStream);
        mStream = nullptr;
    }
    if (path.empty() || !createPrivateFolders(path.parent_path())) return false;
    // Appending, and closed in child processes.
    mStream = std::fopen(path.c_str(), "abe");
    return mStream != nullptr;
}

void LogFileWriter::Close() {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mStream) return;
    std::fclose(mStream);
    mStream = nullptr;
}

bool LogFileWriter::IsOpen() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mStream != nullptr;
}

void LogFileWriter::Write(std::string_view text) {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mStream) return;
    // Reading the clock under the lock keeps the times in the order of the lines.
    std::string line = timePrefix(mClock());
    line += "  ";
    line.append(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), mStream);
    std::fflush(mStream);
}

void LogFileWriter::Flush() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStream) std::fflush(mStream);
}

void LogFileWriter::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mLock);
    mClock = clock ? clock : &platform::localTime;
}

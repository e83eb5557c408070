#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class LogFileWriter;

// The log of the Eventsink library: one text file that every transport of the
// process writes its diagnostic lines to, set up by a settings file.
//
// Settings (section [Log] of the file InitLog names, every key optional):
//   File  - the log file; a relative path is taken from the settings file's
//           folder; "\" separates folders too. Default: the settings file's
//           name with the extension ".log" ("RkCoLog.ini" logs to "RkCoLog.log").
//   Level - the highest level written; lines of a higher level are counted
//           out. Default 100, every level a transport passes.
//
// Each line reads "<time>  <module>(<level>)<text>", the module being the
// name the transport registered (its number before that); a line break in a
// text becomes a blank, so one call is one line. Starts, registrations and
// finishes are logged as lines of the module "Eventsink".
class EventLog {
public:
    // Level of the lines the log writes about itself, and of failures.
    static constexpr int kFailureLevel = 0;
    static constexpr int kDefaultLevel = 100;

    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Starts logging for module `moduleId` with the settings file `settings`
    // (relative: from `folder`). The first start opens the log file; later
    // starts (other transports) write to the same file. 0, or -1 when the
    // file cannot be opened (nothing is logged then).
    int Start(const std::filesystem::path& folder, std::string_view settings, uint32_t moduleId);
    // Ends one start; the last closes the file. 0, or -1 when nothing was started.
    int Finish();
    // True while at least one start is in force.
    bool IsStarted() const;
    // Writes `text` for `moduleId` when `level` is at most the settings'
    // level. 0 (also for a line counted out), or -1 when the log is not open.
    int Write(int level, std::string_view text, uint32_t moduleId);
    // Names `moduleId` in later lines. 0, or -1 when the log is not open.
    int NameModule(std::string_view name, uint32_t moduleId);
    // The settings' level; -1 when the log is not open.
    int Level() const;
    // The lines written, and of them those of level 0 (failures), since the
    // file was opened; -1 when the log is not open.
    int MessageCount() const;
    int ErrorCount() const;
    // The log file in use (empty when none is open).
    std::filesystem::path File() const;

private:
    void WriteLocked(std::string_view module, int level, std::string_view text);
    std::string ModuleLocked(uint32_t moduleId) const;

    mutable std::mutex m_lock;
    std::unique_ptr<LogFileWriter> m_writer;
    std::filesystem::path m_file;
    std::map<uint32_t, std::string> m_names;
    int m_starts = 0;
    int m_level = kDefaultLevel;
    int m_messages = 0;
    int m_errors = 0;
};

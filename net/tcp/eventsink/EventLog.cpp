/*
 * Keeps one text log that several modules share, counting how many starts are in force. The first
 * Start reads the settings and opens the writer, Write and NameModule add lines while the count is
 * above zero, and the last Finish releases the writer. Each public method takes m_lock once and
 * then calls the helpers ending in Locked, which take no lock because the mutex is not recursive.
 * Level and counters are set anew by the next first start.
 */
#include "net/tcp/eventsink/EventLog.h"

#include "modules/logger/LogFileWriter.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view kOwnModule = "Eventsink";

// The log file the settings name: relative paths from the settings' folder.
std::filesystem::path logFileOf(const std::filesystem::path& settings) {
    std::filesystem::path fallback = settings.filename();
    fallback.replace_extension(".log");
    const std::string named = platform::iniGetString("Log", "File", "", settings);
    if (named.empty()) return settings.parent_path() / fallback;
    const std::filesystem::path file = platform::pathFromGbk(named);
    return file.is_absolute() ? file : settings.parent_path() / file;
}

}  // namespace

// Constructor and destructor are defined in this source because the header only declares
// LogFileWriter, and unique_ptr needs the complete type to delete it.
EventLog::EventLog() = default;

EventLog::~EventLog() = default;

int EventLog::Start(const std::filesystem::path& folder, std::string_view settings, uint32_t moduleId) {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::filesystem::path given = platform::pathFromGbk(settings);
    const std::filesystem::path settingsFile = given.is_absolute() ? given : folder / given;
    // Only the first start takes level and log file from the settings; a later one joins the open
    // log. The writer stays local until it has opened, so a failed start leaves the members and
    // the count as they were and can be repeated.
    if (m_starts == 0) {
        auto writer = std::make_unique<LogFileWriter>();
        const std::filesystem::path file = logFileOf(settingsFile);
        if (settingsFile.filename().empty() || !writer->Open(file)) {
            std::fprintf(stderr, "Eventsink: the log file %s cannot be opened; nothing is logged\n",
                         file.string().c_str());
            return -1;
        }
        m_writer = std::move(writer);
        m_file = file;
        m_level = platform::iniGetInt("Log", "Level", kDefaultLevel, settingsFile);
        m_messages = 0;
        m_errors = 0;
        m_names.clear();
    }
    ++m_starts;
    // A level below kFailureLevel makes WriteLocked leave the level out. Going around Write also
    // keeps such lines out of the counters and the level filter.
    WriteLocked(kOwnModule, kFailureLevel - 1,
                "module " + std::to_string(moduleId) + " starts logging with " + settingsFile.string());
    return 0;
}

int EventLog::Finish() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_starts == 0) return -1;
    --m_starts;
    // The closing line has to come before the reset, since WriteLocked writes through m_writer.
    WriteLocked(kOwnModule, kFailureLevel - 1, m_starts == 0 ? "the log is closed" : "a module stops logging");
    if (m_starts == 0) {
        m_writer.reset();
        m_file.clear();
        m_names.clear();
    }
    return 0;
}

bool EventLog::IsStarted() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_starts > 0;
}

int EventLog::Write(int level, std::string_view text, uint32_t moduleId) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_starts == 0) return -1;
    // Returning before the counters keeps a filtered line out of MessageCount.
    if (level > m_level) return 0;
    ++m_messages;
    if (level == kFailureLevel) ++m_errors;
    WriteLocked(ModuleLocked(moduleId), level, text);
    return 0;
}

int EventLog::NameModule(std::string_view name, uint32_t moduleId) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_starts == 0) return -1;
    m_names[moduleId] = std::string(name);
    WriteLocked(kOwnModule, kFailureLevel - 1, "module " + std::to_string(moduleId) + " is " + std::string(name));
    return 0;
}

int EventLog::Level() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_starts == 0 ? -1 : m_level;
}

int EventLog::MessageCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_starts == 0 ? -1 : m_messages;
}

int EventLog::ErrorCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_starts == 0 ? -1 : m_errors;
}

std::filesystem::path EventLog::File() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file;
}

std::string EventLog::ModuleLocked(uint32_t moduleId) const {
    const auto named = m_names.find(moduleId);
    return named != m_names.end() ? named->second : std::to_string(moduleId);
}

void EventLog::WriteLocked(std::string_view module, int level, std::string_view text) {
    // The log's own lines carry no level.
    std::string line(module);
    // Module "A", level 1 and text "x" give "A(1)x"; level -1 gives "A: x".
    if (level >= kFailureLevel) line += "(" + std::to_string(level) + ")";
    else line += ": ";
    const size_t start = line.size();
    line.append(text);
    // One call, one line: no text may start a line of its own.
    std::replace_if(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(),
                    [](char c) { return c == '\n' || c == '\r'; }, ' ');
    m_writer->Write(line);
}

/*
 * Appends time-stamped two-line entries to a text file, with one mutex guarding the file handle. A
 * constructor settles the path and calls open; from then on a null m_file means closed, whether
 * opening failed or Close ran, and writeEntry drops what it is given. writeEntry filters by level,
 * formats and flushes under the mutex, then pauses the calling thread once the mutex is released.
 */
#include "viewer/shell/AppLogger.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "viewer/common/FileUtilities.h"

#include <chrono>
#include <cstdarg>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The pause after each entry.
constexpr std::chrono::milliseconds kPauseAfterEntry{4};

const char* levelTag(int32_t level) {
    switch (level) {
    case 0: return "[TRACE]";
    case 1: return "[INFO]";
    case 2: return "[WARNING]";
    case 3: return "[ERROR]";
    default: return "[FATAL]";
    }
}

// The file a log name stands for, and whether its folder is to be prepared.
fs::path resolveLogFile(const std::string& fileName, bool& prepareFolder) {
    prepareFolder = false;
    if (fileName.empty()) return fs::path("YLog(" + platform::programPath().filename().string() + ").log");
    prepareFolder = true;
    if (fileName.front() == '/') return platform::pathFromGbk(fileName);
    // Leading backslashes are dropped so that the rest stays relative: joining an absolute path
    // would discard the program folder. A name made only of backslashes gives the folder itself.
    std::size_t start = fileName.find_first_not_of('\\');
    if (start == std::string::npos) return platform::programFolder();
    return platform::programFolder() / platform::pathFromGbk(std::string_view(fileName).substr(start));
}

// The message of an entry: the formatted text, or kTooLongText when it is
// longer than the longest message; the format itself when it cannot be used.
std::string formatLogMessage(const char* format, va_list arguments) {
    // vsnprintf uses up the list it reads, so measuring takes a copy and leaves the original for
    // the second call.
    va_list measuring;
    va_copy(measuring, arguments);
    int size = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative size reports a conversion error, such as a wide character the locale cannot
    // encode; the format is then logged with its placeholders unfilled.
    if (size < 0) return format;
    // 1024 bytes still pass; 1025 are replaced.
    if (static_cast<std::size_t>(size) > AppLogger::kLongestMessage) return AppLogger::kTooLongText;
    // The extra byte takes the terminating null, which the resize below cuts off again.
    std::string message(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, arguments);
    message.resize(static_cast<std::size_t>(size));
    return message;
}

}  // namespace

// An empty timeSource is replaced here, so writeEntry can call m_timeSource without testing it.
AppLogger::AppLogger(const std::string& fileName, TimeSource timeSource)
    : m_timeSource(timeSource ? std::move(timeSource) : TimeSource(&platform::localTime)) {
    bool prepareFolder = false;
    m_filePath = resolveLogFile(fileName, prepareFolder);
    open(prepareFolder);
}

AppLogger::AppLogger(FilePathTag, const std::filesystem::path& file, TimeSource timeSource)
    : m_filePath(file), m_timeSource(timeSource ? std::move(timeSource) : TimeSource(&platform::localTime)) {
    open(true);
}

std::unique_ptr<AppLogger> AppLogger::OpenFile(const std::filesystem::path& file, TimeSource timeSource) {
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<AppLogger>(new AppLogger(FilePathTag{}, file, std::move(timeSource)));
}

void AppLogger::open(bool prepareFolder) {
    if (prepareFolder && m_filePath.has_parent_path()) CreateFolderPath(TextOfPath(m_filePath.parent_path()));
    m_file = std::fopen(m_filePath.c_str(), "a+");
}

AppLogger::~AppLogger() { Close(); }

// Clearing the pointer makes a second call, such as the destructor's after an explicit Close, do
// nothing.
void AppLogger::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

bool AppLogger::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void AppLogger::writeEntry(const char* sourceFile, int32_t line, int32_t level, const char* format, ...) {
    if (level < m_threshold) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file) return;
        // Taken under the lock, so stamps are read in the order the entries are written. A time
        // source must not log to this same logger, as the mutex is not recursive.
        platform::LocalTime now = m_timeSource();
        va_list arguments;
        va_start(arguments, format);
        std::string message = formatLogMessage(format, arguments);
        va_end(arguments);
        std::fprintf(m_file, "%-9.9s[%04d-%02d-%02d %02d:%02d:%02d.%03d] %s(%d):\n%s\n", levelTag(level), now.year,
                     now.month, now.day, now.hour, now.minute, now.second, now.milliseconds,
                     sourceFile ? sourceFile : "", static_cast<int>(line), message.c_str());
        std::fflush(m_file);
    }
    // Outside the lock, so other threads can write meanwhile. The caller pays for it: 100 written
    // entries take at least 400 ms, while dropped ones return without the pause.
    std::this_thread::sleep_for(kPauseAfterEntry);
}

#pragma once

#include "platform/os/Clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

// The format of a log entry. It can only be made from a string literal, so
// that text from outside (file contents, names, messages of other programs)
// can reach the log only as an argument of a format, never as the format.
class AppLogFormat {
public:
    template <std::size_t N>
    consteval AppLogFormat(const char (&text)[N]) : m_text(text) {}

    const char* text() const { return m_text; }

private:
    const char* m_text;
};

// The viewer's text log ("RkEditor.log" in the data folder). Entries are
// appended, so entries of earlier runs stay; one entry is two lines:
//   "[INFO]   [2024-01-02 03:04:05.006] a.cpp(79):" and the message.
// Levels: 0 "[TRACE]", 1 "[INFO]", 2 "[WARNING]", 3 "[ERROR]", any other
// "[FATAL]"; entries below level 1 are not written. A log whose file cannot
// be opened stays silent. Entries may be written from any thread.
class AppLogger {
public:
    // The local time an entry is stamped with.
    using TimeSource = std::function<platform::LocalTime()>;

    // Entries longer than this many characters are replaced by kTooLongText.
    static constexpr std::size_t kLongestMessage = 1024;
    static constexpr const char* kTooLongText = "TOO LONG,CAN NOT LOG!";

    // Opens the log file `fileName` (GBK) for appending. An empty name gives
    // "YLog(<program file name>).log" in the current folder; a name starting
    // with "/" is used as it is; any other name lies below the program's
    // folder ("\\" read as a separator). The folder of the file is created
    // when missing. `timeSource` defaults to the local time.
    explicit AppLogger(const std::string& fileName, TimeSource timeSource = {});
    // Opens the log file at the file-system path `file` for appending,
    // whatever characters its folders' names hold (a GBK name cannot carry
    // them all: a home folder named "Jörg" would become "J?rg"); its folder
    // is created when missing.
    static std::unique_ptr<AppLogger> OpenFile(const std::filesystem::path& file, TimeSource timeSource = {});
    // Closes the file.
    ~AppLogger();
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    // Writes one entry from the source file and line when `level` is at least
    // the threshold (1) and the file is open: the printf `format` with its
    // arguments (numbers and pointers, texts as "%s" / "%ls" arguments).
    // The entry is flushed before the call returns.
    template <typename... Args>
    void Log(const char* sourceFile, int32_t line, int32_t level, AppLogFormat format, Args... args) {
        static_assert(((std::is_arithmetic_v<Args> || std::is_enum_v<Args> || std::is_pointer_v<Args>) && ...),
                      "log arguments are numbers or pointers");
        writeEntry(sourceFile, line, level, format.text(), args...);
    }

    // Closes the file; later entries are not written.
    void Close();
    // Whether the file is open.
    bool IsOpen() const;
    // The file the log writes to.
    const std::filesystem::path& FilePath() const { return m_filePath; }

private:
    struct FilePathTag {};
    AppLogger(FilePathTag, const std::filesystem::path& file, TimeSource timeSource);
    void open(bool prepareFolder);
    void writeEntry(const char* sourceFile, int32_t line, int32_t level, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    std::filesystem::path m_filePath;
    std::FILE* m_file = nullptr;
    int32_t m_threshold = 1;
    TimeSource m_timeSource;
    mutable std::mutex m_mutex;
};

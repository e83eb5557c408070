/*
 * Writes a diagnostic log and converts wide text to narrow encodings. A static object opens the
 * log at load and closes it at unload, and the shared logFile pointer doubles as the on/off
 * switch: while it is null, the print functions return without output. Messages and matrices are
 * turned into UTF-8 and flushed after each call, while format_string and wide_to_narrow work
 * without the log.
 */
#include "geometry/RkGeLog.h"

#include "geometry/RkGeMatrix.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Longest formatted text, terminator included.
constexpr std::size_t kFormatBufferSize = 3000;

std::FILE* logFile = nullptr;

// Opens the log for writing, emptying it; never follows a link.
std::FILE* openLog() {
    const std::filesystem::path folder = platform::privateTempFolder();
    if (folder.empty()) return nullptr;
    const std::filesystem::path path = folder / "FormkitLog.txt";
    // O_NOFOLLOW refuses a link as the last path component, and mode 0600 gives a newly created
    // file to its owner alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat info {};
    // A name that opens can still be a device or a pipe, so anything but a regular file is turned
    // down.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "w");
    // fdopen takes over the descriptor only on success; after a failure it must be closed here.
    if (!file) close(fd);
    return file;
}

// Formats into a wide text of at most kFormatBufferSize − 1 characters;
// false when the format cannot be applied.
bool formatWide(std::wstring& out, const wchar_t* format, va_list args) {
    out.clear();
    if (!format) return false;
    wchar_t* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_wmemstream(&buffer, &size);
    if (!stream) return false;
    const int written = std::vfwprintf(stream, format, args);
    // The stream must be closed before buffer and size are read, since they are brought up to date
    // only by a flush or close.
    std::fclose(stream);
    if (buffer) {
        // Longer output is cut without counting as a failure: 3500 characters become 2999 and the
        // result is still true.
        out.assign(buffer, std::min(size, kFormatBufferSize - 1));
        std::free(buffer);
    }
    return written >= 0;
}

void writeLog(const std::string& utf8) {
    if (!logFile) return;
    std::fwrite(utf8.data(), 1, utf8.size(), logFile);
}

// One value as " %12.7f" in the C locale.
std::string matrixField(double value) {
    // This also turns negative zero into plain zero, so no minus sign is printed for it.
    if (std::fabs(value) < 1e-10) value = 0.0;
    // Room for the longest fixed output: a sign, 309 digits, the point and 7 decimals make 318
    // characters.
    std::array<char, 400> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, 7);
    std::string text(digits.data(), result.ptr);
    // 1.5 becomes "1.5000000", 9 characters, and gets 3 spaces in front; wider numbers are kept
    // whole.
    if (text.size() < 12) text.insert(0, 12 - text.size(), ' ');
    return " " + text;
}

// Opens the log when the library is loaded and closes it when it is unloaded.
struct LibraryLifetime {
    LibraryLifetime() { formkitInit(); }
    ~LibraryLifetime() { formkitFini(); }
};

// logFile has a constant initialiser, so it is already null when this constructor runs.
LibraryLifetime libraryLifetime;

}  // namespace

void formkitInit() {
    // After a failed open the pointer stays null, so a later call tries again.
    if (!logFile) logFile = openLog();
}

void formkitFini() {
    if (!logFile) return;
    std::fclose(logFile);
    logFile = nullptr;
}

// The file name has to match the one in openLog.
std::filesystem::path formkitLogPath() { return platform::privateTempFolderPath() / "FormkitLog.txt"; }

void rkge_print_message(const wchar_t* format, ...) {
    if (!logFile) return;
    va_list args;
    va_start(args, format);
    std::wstring text;
    // The result is ignored, so whatever text was produced before a formatting error is still
    // logged.
    formatWide(text, format, args);
    va_end(args);
    writeLog(platform::wideToUtf8(text));
    std::fflush(logFile);
}

void rkge_print_matrix(const wchar_t* title, int rows, int cols, double* values, int stride) {
    if (!logFile) return;
    std::string text;
    if (title && *title) text += platform::wideToUtf8(title) + "\n";
    for (int i = 0; values && i < rows; ++i) {
        // The index is computed in ptrdiff_t to avoid int overflow. A stride above cols prints a
        // block of a wider array: stride 4, row 2, column 1 reads element 9.
        for (int j = 0; j < cols; ++j) text += matrixField(values[static_cast<std::ptrdiff_t>(stride) * i + j]);
        text += "\n";
    }
    writeLog(text);
    std::fflush(logFile);
}

void rkge_print_matrix(const RkGeMatrix& m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m(i / 4, i % 4);
    rkge_print_matrix(L"", 4, 4, values, 4);
}

void format_string(std::string& out, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text;
    const bool ok = formatWide(text, format, args);
    va_end(args);
    // out is replaced only after the arguments have been read, so an argument may point into its
    // old text.
    out = ok ? platform::wideToGbk(text) : std::string();
}

char* wide_to_narrow(char* out, const wchar_t* in, int size, uint32_t codePage) {
    if (!out || !in) return nullptr;
    if (size <= 0) return nullptr;
    // Done once size is known to be positive, so the later failures leave an empty string.
    out[0] = '\0';
    std::string converted;
    switch (codePage) {
    case kRkCodePageAnsi:
    case kRkCodePageThreadAnsi:
    case kRkCodePageGbk:
        converted = platform::wideToGbk(in);
        break;
    case kRkCodePageUtf8:
        converted = platform::wideToUtf8(in);
        break;
    default:
        return nullptr;
    }
    // The text is stored whole or not at all, so no multi-byte character is cut: "abc" needs size
    // 4, and size 3 gives null.
    if (converted.size() + 1 > static_cast<std::size_t>(size)) return nullptr;
    std::memcpy(out, converted.c_str(), converted.size() + 1);
    return out;
}

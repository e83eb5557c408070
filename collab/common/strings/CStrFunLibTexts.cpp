// Colour, size, time and identifier texts.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/RuntimeRandom.h"
#include "platform/os/TextCodec.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <time.h>

namespace {

// A null pointer stands for the system clock. The pointer is atomic so that SetTimeSource may run
// while other threads are asking for the time.
std::atomic<CStrFunLib::TimeSource> timeSource{nullptr};

// The digits stand in ascending ASCII order, so base-32 texts of equal length sort like the
// numbers they hold.
constexpr char kBase32Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// Milliseconds since 1970 from the installed source or the system clock.
int64_t nowMilliseconds() {
    // One load serves both the test and the call, so a source swapped or cleared in between cannot
    // turn the call into one through null.
    if (CStrFunLib::TimeSource source = timeSource.load()) return source();
    // clock_gettime rather than <chrono>: <chrono> holds a literal that the
    // GBK execution character set cannot encode.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Seconds and milliseconds of a millisecond count, rounding towards the past.
void splitMilliseconds(int64_t ms, int64_t& seconds, int& milliseconds) {
    seconds = ms / 1000;
    // Division truncates towards zero, so a time before 1970 leaves a negative rest. -1 ms first
    // gives 0 s and -1 ms; the correction makes it -1 s and 999 ms, which keeps the milliseconds
    // within 0..999.
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    milliseconds = static_cast<int>(rest);
}

// `value` written with "%d" from 10 on and "0%d" below.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// `value` written with a fixed number of decimals in the C locale.
std::string fixed(double value, int decimals) {
    char buffer[64];
    // to_chars ignores the process locale and writes no terminator, hence the string is built up
    // to result.ptr. FormatSize passes values below 1024 with three decimals, far less than the
    // buffer holds.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Reads up to two hexadecimal digits as "%2X" does (after blanks); 0 when none.
unsigned readHexByte(const char*& p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    unsigned value = 0;
    // The break skips the ++p, so a character that is no digit stays for the next call. With
    // "#1G2" red becomes 1, and green and blue both stop at 'G' and become 0. The terminator is no
    // digit either, so the pointer cannot run past the end.
    for (int digits = 0; digits < 2; ++digits, ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
    }
    return value;
}

}  // namespace

int CStrFunLib::ColorToText(std::string& out, uint32_t colour) {
    char buffer[8];
    // Red sits in the lowest byte, so 0x0080FF is written as "#FF8000". Seven characters and the
    // terminator fill the buffer exactly.
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    out = buffer;
    return 1;
}

// The inverse of ColorToText: "#FF8000" gives 0x0080FF. A text without a leading '#' gives 0, and
// the result is 1 even then, so a caller cannot detect malformed input from it.
int CStrFunLib::TextToColor(std::string text, uint32_t& colour) {
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    const char* p = text.c_str();
    if (*p == '#') {
        ++p;
        red = readHexByte(p);
        green = readHexByte(p);
        blue = readHexByte(p);
    }
    colour = (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
    return 1;
}

// Counts below 1024 stay exact; the others are divided by the largest unit that fits and get three
// decimals. 1536 gives "1.500 KB", and the largest input, 4294967295, rounds up to "4.000 GB".
std::string CStrFunLib::FormatSize(uint32_t count) {
    if (count < 1024u) return std::to_string(count) + " Byte";
    if (count < 1048576u) return fixed(count / 1024.0, 3) + " KB";
    if (count < 1073741824u) return fixed(count / 1048576.0, 3) + " MB";
    return fixed(count / 1073741824.0, 3) + " GB";
}

int64_t CStrFunLib::ParseDateTime(std::string text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six numbers must be read, but text after the seconds is ignored.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) {
        throw CStrFunLibError(CStrFunLibError::kStatusFail, "not a date and time: " + text);
    }
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        throw CStrFunLibError(CStrFunLibError::kStatusFail, "date or time out of range: " + text);
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies. A 0 would
    // declare standard time and shift summer times by the zone's offset.
    fields.tm_isdst = -1;
    // mktime's error value -1 is also the valid time one second before 1970 began in UTC. Clearing
    // errno first lets the check below tell the two apart.
    errno = 0;
    // The fields are read as local time. mktime carries a day beyond the month's end into the next
    // month, so 2023-02-31 becomes 3 March 2023.
    std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1) && errno != 0) {
        throw CStrFunLibError(CStrFunLibError::kStatusInvalidArg, "the system rejects the date: " + text);
    }
    return static_cast<int64_t>(t);
}

std::string CStrFunLib::GetNowText() {
    int64_t seconds = 0;
    int ms = 0;
    splitMilliseconds(nowMilliseconds(), seconds, ms);
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The result goes into this call's own structure, not into the static one that localtime
    // shares between callers.
    localtime_r(&t, &local);
    return std::to_string(local.tm_year + 1900) + "-" + twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) +
           " " + twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" + twoDigits(local.tm_sec);
}

std::string CStrFunLib::NewTimeStampId() {
    int64_t seconds = 0;
    int ms = 0;
    splitMilliseconds(nowMilliseconds(), seconds, ms);
    char millis[8];
    // Padding keeps the milliseconds three characters wide. Second 1700000000, 7 ms and the random
    // value 41 give "1700000000" + "007" + "41". The random part is not padded, so the length of
    // the id varies.
    std::snprintf(millis, sizeof millis, "%03d", ms);
    return std::to_string(static_cast<int32_t>(seconds)) + millis + std::to_string(collab_strings::runtimeRand());
}

std::string CStrFunLib::NewShortTimeCode() {
    // The pause of 10 ms moves the system clock on by several milliseconds, so successive calls on
    // one thread get different codes while that clock runs forward. An installed time source has
    // to advance by itself.
    timespec wait{0, 10 * 1000 * 1000};
    // When a signal interrupts the sleep, nanosleep stores the remaining time in `wait`, and the
    // loop sleeps just that rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    int64_t seconds = 0;
    int ms = 0;
    splitMilliseconds(nowMilliseconds(), seconds, ms);
    const std::string digits = ToBase32Text(seconds * 1000 + ms);
    // ToBase32Text returns 20 digits, so the subtraction cannot underflow. The last eight carry 40
    // bits of the millisecond count, which start again after 2^40 ms, about 34.8 years.
    return digits.substr(digits.size() - 8);
}

std::string CStrFunLib::ToBase32Text(int64_t value) {
    if (value < 0) {
        throw CStrFunLibError(CStrFunLibError::kStatusInvalidArg, "negative value for a base-32 text");
    }
    // Twenty digits; the weights from 32^13 on wrap to 0 in 64 bits, so those
    // seven digits are always '0' and digit 12 holds bits 60 to 63.
    std::string text(20, '0');
    // Five bits make one digit, written from the right: 33 is 1 * 32 + 1 and ends in "11". The
    // largest shift is 60, within the type's width, and a non-negative value leaves digit 12 at 7
    // or below.
    for (int k = 0; k <= 12; ++k) text[19 - k] = kBase32Digits[(value >> (5 * k)) & 31];
    return text;
}

int64_t CStrFunLib::IntPower(int32_t base, int32_t exponent) {
    // Square-and-multiply in unsigned arithmetic: the same wrapped product as
    // multiplying `exponent` times.
    uint64_t product = 1;
    // Going through int64_t extends the sign, so a negative base keeps its value modulo 2^64: -2
    // to the power 3 wraps to the pattern of -8.
    uint64_t factor = static_cast<uint64_t>(static_cast<int64_t>(base));
    // Each bit of the exponent selects one squared factor: 5 is binary 101, so the product takes
    // base^1 and base^4. A zero or negative exponent skips the loop and gives 1.
    for (uint32_t e = exponent > 0 ? static_cast<uint32_t>(exponent) : 0; e != 0; e >>= 1) {
        if (e & 1u) product *= factor;
        factor *= factor;
    }
    return static_cast<int64_t>(product);
}

std::string CStrFunLib::CharsToString(const char* text) {
    if (text == nullptr || *text == '\0') return std::string();
    return platform::wideToGbk(platform::gbkToWide(text));
}

void CStrFunLib::StringToChars(std::string text, char* buffer, std::size_t bufferSize) {
    // An empty text leaves the buffer as it was, without writing a terminator, so old content
    // stays in place.
    if (text.empty() || buffer == nullptr || bufferSize == 0) return;
    // The limit of bufferSize - 1 reserves the byte for the terminator. The text is converted
    // before the cut because the limit applies to the bytes that are copied.
    const std::string copy = platform::cutGbk(platform::wideToGbk(platform::gbkToWide(text)), bufferSize - 1);
    std::memcpy(buffer, copy.data(), copy.size());
    buffer[copy.size()] = '\0';
}

// Passing null brings the system clock back.
void CStrFunLib::SetTimeSource(TimeSource source) { timeSource.store(source); }

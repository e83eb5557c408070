#pragma once

#include "net/call/LinkrelayExport.h"

#include <ctime>
#include <string>

namespace linkrelay {

// A date and time as the result sets keep it: days since 30 December 1899,
// 00:00 as a double (the time of day in the fraction, which counts forward
// from midnight also before 1899), with a validity status. The value 0.0 with
// status valid is the "zero date-time".
class LINKRELAY_API OleDateTime {
public:
    enum Status { valid = 0, invalid = 1, null = 2 };

    // The zero date-time.
    OleDateTime() = default;
    // The date-time of `days` days since 30 December 1899; valid.
    explicit OleDateTime(double days) : m_value(days) {}

    // The date-time of the given calendar parts; status invalid (value 0)
    // when the parts make no date in the years 100 to 9999.
    static OleDateTime fromParts(int year, int month, int day, int hour, int minute, int second);
    // The local date-time of a count of seconds since 1970 (UTC); invalid
    // when the local time cannot be had.
    static OleDateTime fromTimeT(std::time_t seconds);
    // The date-time of a database null: value 0, status null.
    static OleDateTime nullValue();

    // The day count.
    double value() const { return m_value; }
    // valid or invalid.
    Status status() const { return m_status; }
    // True for the zero date-time (value 0.0, whatever the status).
    bool isZero() const { return m_value == 0.0; }

    // Calendar parts, to the second; false for an invalid value or one
    // outside the years 100 to 9999.
    bool parts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

    // "%Y-%m-%d %H:%M:%S"; empty text when the value has no parts.
    std::string formatted() const;
    // The value formatted with strftime codes (an empty format is
    // "%Y-%m-%d %H:%M:%S"); empty text when the value has no parts or the
    // text would pass 255 bytes.
    std::string Format(const std::string& format) const;

    bool operator==(const OleDateTime& other) const {
        return m_value == other.m_value && m_status == other.m_status;
    }

private:
    double m_value = 0.0;
    Status m_status = valid;
};

}  // namespace linkrelay

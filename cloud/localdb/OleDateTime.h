#pragma once

#include <string_view>

// A date and time as the local database hands it out: days since 1899-12-30
// 00:00:00 as a double (the fraction is the time of day) and a status. This
// stands in for the framework's date-time value that the result sets return.
struct OleDateTime {
    enum Status { valid = 0, invalid = 1, null = 2 };

    double m_dt = 0.0;        // days since 1899-12-30 00:00:00
    Status m_status = valid;  // whether m_dt holds a date-time

    // Returns the date-time of the calendar fields, or an invalid value when a
    // field is out of range (years 100 to 9999).
    static OleDateTime fromFields(int year, int month, int day, int hour, int minute, int second);

    // Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a "T" may
    // stand for the blank, fractions of seconds are ignored); an empty text
    // gives a null value, any other text an invalid one.
    static OleDateTime fromText(std::string_view text);

    // Splits a valid value into calendar fields, the time rounded to the second;
    // false for a value that is not valid.
    bool toFields(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
};

#pragma once

#include <string>

// One cell value of a worksheet of the older Excel format, as the reader
// gives it and the writer takes it.
struct XlsCell {
    enum class Kind {
        Blank,
        Text,      // `text`
        Number,    // `number` (a whole number or not; a yes/no cell reads as 1 or 0)
        Date,      // `text` "YYYY-MM-DD"
        DateTime,  // `text` "YYYY-MM-DD HH:MM:SS"
        Time,      // `text` "HH:MM:SS"
    };
    Kind kind = Kind::Blank;
    std::string text;  // UTF-8
    double number = 0;
};

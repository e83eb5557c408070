/*
 * Exercises the readers that take lines, tokens and typed fields out of files and strings, along
 * with the string fields written back to files. File tests put exact bytes into a temporary file,
 * rewind it and then check both the returned text and, where it matters, the stream position left
 * for the next reader. String readers carry their position in a caller's variable, except
 * ScanNextField, which keeps it between calls. Many outputs start with a marker value, so a target
 * that was not written shows up.
 */
#include "drawing/FieldScanner.h"
#include "drawing/FileUtils.h"
#include "drawing/TokenReaders.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace drawing;

namespace {

// Closing a tmpfile stream also deletes the file, so nothing is left on disk after a test.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A temporary file holding `bytes`, positioned at its start.
File fileWith(const std::string& bytes) {
    File file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // A stream must be repositioned between writing and reading; without this the first read would
    // start at the end.
    std::rewind(file.get());
    return file;
}

std::string readAll(FILE* file) {
    std::rewind(file);
    std::string bytes;
    // c stays an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
    return bytes;
}

}  // namespace

TEST(TokenReaders, ReadDataLineSkipsRemarks) {
    char buf[290];
    File file = fileWith("## a\n// b\n12 34\n\nlast");
    ReadDataLine(buf, sizeof buf, file.get());
    // A data line keeps its newline, but an empty line comes back as "", just like the end of the
    // file.
    EXPECT_STREQ(buf, "12 34\n");
    ReadDataLine(buf, sizeof buf, file.get());
    EXPECT_STREQ(buf, "");  // the empty line
    ReadDataLine(buf, sizeof buf, file.get());
    EXPECT_STREQ(buf, "last");
    ReadDataLine(buf, sizeof buf, file.get());
    EXPECT_STREQ(buf, "");

    File remarkAtEnd = fileWith("1\n## end");
    ReadDataLine(buf, sizeof buf, remarkAtEnd.get());
    ReadDataLine(buf, sizeof buf, remarkAtEnd.get());
    // With no line after it, a remark is returned as it stands, so callers can receive one at the
    // end of a file.
    EXPECT_STREQ(buf, "## end");

    char small[4];
    File longLine = fileWith("abcdef\n");
    ReadDataLine(small, sizeof small, longLine.get());
    EXPECT_STREQ(small, "abc");
}

TEST(TokenReaders, ReadFileTokenSplitsAtBlanksCommasAndNewlines) {
    File file = fileWith("  12,34\n56");
    std::string token;
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i) {
        ReadFileToken(token, file.get());
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"12", "34", "56", ""}));

    // Tokens are limited to 100 bytes. The rest of a longer word is not lost but comes as the next
    // token: 150 bytes give 100 and then 50.
    File longWord = fileWith(std::string(150, 'w') + " x");
    ReadFileToken(token, longWord.get());
    EXPECT_EQ(token, std::string(100, 'w'));
    ReadFileToken(token, longWord.get());
    EXPECT_EQ(token, std::string(50, 'w'));
    ReadFileToken(token, longWord.get());
    EXPECT_EQ(token, "x");
}

TEST(TokenReaders, NextTextTokenWalksTheText) {
    // A run of commas and blanks counts as one separator, so ",," gives no empty token here.
    // NextTextField treats commas differently.
    const char* text = "a, b,,c";
    int pos = 0;
    std::string token;
    std::vector<std::string> tokens;
    for (int i = 0; i < 3; ++i) {
        NextTextToken(token, text, pos);
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    NextTextToken(token, text, pos);
    EXPECT_EQ(token, "");
    EXPECT_EQ(pos, 7);
    // A position past the end is left untouched and no text is read from there.
    int beyond = 50;
    NextTextToken(token, text, beyond);
    EXPECT_EQ(beyond, 50);

    std::string longWord = std::string(101, 'z') + "q";
    pos = 0;
    NextTextToken(token, longWord.c_str(), pos);
    EXPECT_EQ(token, std::string(100, 'z'));
    NextTextToken(token, longWord.c_str(), pos);
    EXPECT_EQ(token, "q");  // the 101st byte is dropped
}

TEST(TokenReaders, NextFormatLetterTable) {
    struct Case {
        const char* format;
        std::vector<int> codes;  // then 0 with pos -1
    } cases[] = {
        {"%d,%s,%ld,%f", {2, 1, 2, 4}}, {"%lf,%lg,%*,%*d", {4, 8, 5, 2}}, {"%l", {3}}, {"", {}}, {"%d\n%s", {2}},
        {"%x,%d", {0, 2}},
    };
    for (const Case& c : cases) {
        int pos = 0;
        for (int code : c.codes) EXPECT_EQ(NextFormatLetter(c.format, pos), code) << c.format;
        EXPECT_EQ(NextFormatLetter(c.format, pos), 0) << c.format;
        EXPECT_EQ(pos, -1) << c.format;
    }
}

TEST(TokenReaders, NextTextFieldTable) {
    struct Step {
        std::string field;
        int result;
        int pos;  // -1 or any value >= 0 (not checked)
    };
    struct Case {
        const char* text;
        std::vector<Step> steps;
    } cases[] = {
        {"  12.5\t,abc", {{"12.5", 1, 0}, {"", 1, 0}, {"abc", 1, -1}, {"", 0, -1}}},
        {"x y", {{"x", 1, 0}, {"y", 1, -1}}},
        {"", {{"", 0, -1}}},
        {"  \n", {{"", 0, -1}}},
        {"汉字,b", {{"汉字", 1, 0}, {"b", 1, -1}}},
    };
    for (const Case& c : cases) {
        int pos = 0;
        std::string field = "stale";
        for (const Step& step : c.steps) {
            EXPECT_EQ(NextTextField(field, c.text, pos), step.result) << c.text;
            EXPECT_EQ(field, step.field) << c.text;
            if (step.pos < 0) {
                EXPECT_EQ(pos, -1) << c.text;
            }
        }
    }
}

TEST(TokenReaders, WorkFilePathPutsTheWorkFolderFirst) {
    SetWorkFolder("/data/work/");
    EXPECT_EQ(WorkFilePath("a.dat"), "/data/work/a.dat");
    // The folder is kept between calls and put in front as it is, with no separator added.
    // Emptying it also keeps it from affecting later tests.
    SetWorkFolder("");
    EXPECT_EQ(WorkFilePath("a.dat"), "a.dat");
}

TEST(FieldScanner, ScanTextTable) {
    {
        int32_t n = -1;
        float f = -1;
        std::string s = "stale";
        // The blank after 3.5 ends that field and the following comma ends an empty one, which is
        // what %s receives. The "*" in the next format steps over that empty field without using a
        // target or adding to the count.
        EXPECT_EQ(ScanText("12, 3.5 ,abc", "%d,%f,%s", &n, &f, &s), 3);
        EXPECT_EQ(n, 12);
        EXPECT_FLOAT_EQ(f, 3.5f);
        EXPECT_EQ(s, "");
        EXPECT_EQ(ScanText("12, 3.5 ,abc", "%d,%f,*,%s", &n, &f, &s), 3);
        EXPECT_EQ(s, "abc");
    }
    {
        int32_t a = -1, b = -1;
        EXPECT_EQ(ScanText("7", "%d,%d", &a, &b), 1);
        EXPECT_EQ(a, 7);
        // A directive that finds no field left still writes its target, with 0, but is not
        // counted.
        EXPECT_EQ(b, 0);
        // Unlike in scanf, the star in "%*d" does not suppress the assignment.
        EXPECT_EQ(ScanText("5,6", "%*d", &a), 1);
        EXPECT_EQ(a, 5);
        EXPECT_EQ(ScanText(nullptr, "%d", &a), 0);
        EXPECT_EQ(a, 0);
    }
    {
        int32_t l = 0;
        double g = 0;
        float f = 0;
        std::string s;
        // The target's type decides what is stored, so %lf may fill a float. Both %s directives
        // write to s: the fourth field is stored and counted, then the fifth directive overwrites
        // it.
        EXPECT_EQ(ScanText("99 1e300 2.5 名称\n ignored", "%ld,%lg,%lf,%s,%s", &l, &g, &f, &s, &s), 4);
        EXPECT_EQ(l, 99);
        EXPECT_DOUBLE_EQ(g, 1e300);
        EXPECT_FLOAT_EQ(f, 2.5f);
        EXPECT_EQ(s, "");  // the line ends the text: the last directive gets ""
        EXPECT_EQ(ScanText("99999999999 x", "%d", &l), 1);
        EXPECT_EQ(l, INT32_MAX);
    }
    {
        char small[4];
        // No size is passed in the format, yet the text is cut to fit the array: three bytes and
        // the terminator.
        EXPECT_EQ(ScanText("abcdef", "%s", small), 1);
        EXPECT_STREQ(small, "abc");
        EXPECT_EQ(ScanText("汉字", "%s", small), 1);
        EXPECT_STREQ(small, "汉");  // never half a character
    }
}

// A real field stored into an integer target is cut toward zero and held to
// the 32-bit range, whatever the directive; one that is no number stores 0.
TEST(FieldScanner, RealFieldsIntoIntegerTargetsKeepToTheRange) {
    struct Case {
        const char* field;
        const char* format;
        int32_t want;
    };
    // The rows sit on both sides of each limit: 2147483647 is kept while 2147483648 is held to the
    // maximum, and -2147483648.9 reaches the minimum by losing its fraction.
    const Case cases[] = {
        {"3.9", "%f", 3},
        {"-3.9", "%g", -3},
        {"2147483647", "%g", INT32_MAX},
        {"-2147483648", "%g", INT32_MIN},
        {"-2147483648.9", "%g", INT32_MIN},
        {"2147483648", "%g", INT32_MAX},
        {"1e300", "%g", INT32_MAX},
        {"-1e300", "%g", INT32_MIN},
        {"1e300", "%f", INT32_MAX},  // infinite as a float
        {"-1e39", "%f", INT32_MIN},
        {"inf", "%s", INT32_MAX},
        {"-inf", "%g", INT32_MIN},
        {"nan", "%g", 0},
        {"-nan", "%f", 0},
        {"1e300", "%s", INT32_MAX},
        {"99999999999", "%d", INT32_MAX},
    };
    for (const Case& c : cases) {
        // No row expects -7, so a target left unwritten fails the check.
        int32_t value = -7;
        EXPECT_EQ(ScanText(c.field, c.format, &value), 1) << c.field << " " << c.format;
        EXPECT_EQ(value, c.want) << c.field << " " << c.format;
    }
    double real = 0;
    float single = 0;
    // Targets of a floating type are not held to the integer range: the double keeps 1e300, and
    // the float overflows to infinity.
    EXPECT_EQ(ScanText("1e300,-1e300", "%g,%f", &real, &single), 2);
    EXPECT_DOUBLE_EQ(real, 1e300);
    EXPECT_EQ(single, -std::numeric_limits<float>::infinity());
}

TEST(FieldScanner, NumbersAreReadInTheCLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the returned string, so it is copied before the locale
    // changes.
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale here";
    double g = 0;
    EXPECT_EQ(ScanText("2.75", "%g", &g), 1);
    // The locale belongs to the whole process and must be put back before other tests run. A
    // failed switch leaves it unchanged, so the skip above needs no restoring.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(g, 2.75);
}

TEST(FieldScanner, ScanTextStringReadsAtMostItsBuffer) {
    std::string text(2995, 'x');
    // The 2995 letters and the blank use 2996 bytes, which leaves room for three digits within the
    // 2999 that are read.
    text += " 12345";
    std::string first, second;
    EXPECT_EQ(ScanTextString(text, "%s,%s", &first, &second), 2);
    EXPECT_EQ(second, "123");  // 2999 bytes are read
}

TEST(FieldScanner, ScanNextFieldKeepsItsPositionUntilReset) {
    // The position is shared by all calls, so an earlier user may have left it anywhere; reset it
    // before starting on a text.
    ResetScanPosition();
    int32_t n = -1;
    std::string s;
    EXPECT_EQ(ScanNextField("4,five", "%d", &n), 1);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ScanNextField("4,five", "%s", &s), 1);
    EXPECT_EQ(s, "five");
    EXPECT_EQ(ScanNextField("4,five", "%s", &s), 0);
    // A string target gets "\n" when the text is used up, which sets this case apart from an empty
    // field.
    EXPECT_EQ(s, "\n");
    // Passing a different text does not start over: the scan remains finished until it is reset,
    // and the number target gets 0.
    EXPECT_EQ(ScanNextField("another", "%d", &n), 0);
    EXPECT_EQ(n, 0);
    ResetScanPosition();
    EXPECT_EQ(ScanNextField("another", "%s", &s), 1);
    EXPECT_EQ(s, "another");
    EXPECT_EQ(ScanNextField("x", "", &s), 0);
}

TEST(FieldScanner, ReadLineSkipCommentReturnsTheFirstDataLine) {
    char buf[290];
    // Blanks in front of the comment mark do not turn the line into data, and the returned line
    // keeps its newline.
    File file = fileWith(";; head\n   ;;x\n*DASHED,.\n");
    ReadLineSkipComment(buf, sizeof buf, file.get(), ";;");
    EXPECT_STREQ(buf, "*DASHED,.\n");

    File onlyComments = fileWith(";; a\n;; b\n");
    std::strcpy(buf, "before");
    ReadLineSkipComment(buf, sizeof buf, onlyComments.get(), ";;");
    // When no data line follows, the last comment stays in the buffer and end of file is set. Only
    // the next call empties the buffer.
    EXPECT_STREQ(buf, ";; b\n");
    EXPECT_TRUE(std::feof(onlyComments.get()));
    ReadLineSkipComment(buf, sizeof buf, onlyComments.get(), ";;");
    EXPECT_STREQ(buf, "");

    File emptyLine = fileWith(";;c\n\nx\n");
    ReadLineSkipComment(buf, sizeof buf, emptyLine.get(), ";;");
    // An empty line counts as data and keeps its newline, whereas ReadDataLine returns "" for it.
    EXPECT_STREQ(buf, "\n");
}

TEST(FieldScanner, FindKeyLineSearchesOnThenWrapsAround) {
    const std::string text = "*A,1\n*B,2\nkey rest\n*KEYS,3\n*C,4\n";
    File file = fileWith(text);
    long end = static_cast<long>(text.size());
    char line[64];
    EXPECT_EQ(FindKeyLine(file.get(), "*C,4", 0, end), 0);  // "*C" is the field, not "*C,4"
    std::rewind(file.get());
    EXPECT_EQ(FindKeyLine(file.get(), "*B", 0, end), 1);
    // The stream is left at the start of the matching line, after the 5 bytes of "*A,1\n", so the
    // caller's next read gets the whole line.
    EXPECT_EQ(std::ftell(file.get()), 5);
    std::fgets(line, sizeof line, file.get());
    EXPECT_STREQ(line, "*B,2\n");
    // Offset 20 is inside the "*KEYS" line. The search runs from there to the end, then starts
    // again at 0 and finds "key" at offset 10.
    std::fseek(file.get(), 20, SEEK_SET);  // past "key rest"
    EXPECT_EQ(FindKeyLine(file.get(), "key", 0, end), 1);
    EXPECT_EQ(std::ftell(file.get()), 10);
    EXPECT_EQ(FindKeyLine(file.get(), "*KEY", 0, end), 0);  // a prefix is not a match
    // The "*C" line starts at offset 27, outside the searched span of 0 to 20.
    EXPECT_EQ(FindKeyLine(file.get(), "*C", 0, 20), 0);     // beyond end
}

TEST(FieldScanner, ParseIntRangeListTable) {
    struct Case {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        {"1,3,5~7", {1, 3, 5, 6, 7}}, {"9~7", {7, 8, 9}}, {"", {}}, {"4", {4}}, {"2~2 10", {2, 10}},
        {"1~99999999", {}},  // too many numbers: refused
    };
    for (const Case& c : cases) {
        // The seeded -1 shows that numbers are appended; a refused list leaves the vector as it
        // was.
        std::vector<int> values{-1};
        ParseIntRangeList(c.text, &values);
        values.erase(values.begin());
        EXPECT_EQ(values, c.values) << c.text;
    }
}

TEST(FieldScanner, StringFieldsRoundTrip) {
    for (bool binary : {true, false}) {
        File file(std::tmpfile());
        // The empty string must take up a field of its own in both forms, or the third read would
        // go out of step. The 5000-byte text must come back uncut.
        for (const std::string& text : {std::string("名称 one"), std::string(), std::string(5000, 'L')})
            EXPECT_EQ(WriteStringField(file.get(), text, binary), 1);
        std::rewind(file.get());
        std::string out = "stale";
        EXPECT_EQ(ReadStringField(file.get(), &out, binary), 1);
        EXPECT_EQ(out, "名称 one");
        EXPECT_EQ(ReadStringField(file.get(), &out, binary), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(ReadStringField(file.get(), &out, binary), 1);
        EXPECT_EQ(out, std::string(5000, 'L'));
    }
}

TEST(FieldScanner, BinaryStringFieldLayoutAndBadLengths) {
    File file(std::tmpfile());
    WriteStringField(file.get(), "ab", true);
    WriteStringField(file.get(), "", true);
    // The binary form is a four-byte length, low byte first, then the bytes without a terminator:
    // 4 + 2 for "ab" and 4 for the empty string. The explicit 10 is needed because the literal
    // contains zeros.
    EXPECT_EQ(readAll(file.get()), std::string("\x02\0\0\0ab\0\0\0\0", 10));

    File zero = fileWith(std::string("\0\0\0\0X", 5));
    std::string out;
    EXPECT_EQ(ReadStringField(zero.get(), &out, true), 1);
    EXPECT_EQ(out, "");
    // A zero length uses up only its own four bytes, so the X is still there for the next reader.
    EXPECT_EQ(std::ftell(zero.get()), 4);

    // The length reads as -1, which is taken as an empty string and still reported as success.
    File negative = fileWith(std::string("\xff\xff\xff\xff", 4));
    EXPECT_EQ(ReadStringField(negative.get(), &out, true), 1);
    EXPECT_EQ(out, "");

    // The literal is split because "abc" would otherwise be read as more hex digits of the \x7f
    // escape. A length larger than the bytes that follow makes the read fail with 0.
    File huge = fileWith(std::string("\xff\xff\xff\x7f" "abc", 7));
    EXPECT_EQ(ReadStringField(huge.get(), &out, true), 0);
    File truncated = fileWith(std::string("\x09\0\0\0abc", 7));
    EXPECT_EQ(ReadStringField(truncated.get(), &out, true), 0);
    EXPECT_EQ(out, "");
    // All four bytes are consumed although the text is cut at the zero inside them.
    File embeddedZero = fileWith(std::string("\x04\0\0\0a\0bcNEXT", 12));
    EXPECT_EQ(ReadStringField(embeddedZero.get(), &out, true), 1);
    EXPECT_EQ(out, "a");
    EXPECT_EQ(std::ftell(embeddedZero.get()), 8);  // the stream stays on the next field
}

TEST(FieldScanner, TextStringFieldSkipsRemarkLines) {
    File file = fileWith("## remark\nvalue\n\n");
    std::string out;
    EXPECT_EQ(ReadStringField(file.get(), &out, false), 1);
    EXPECT_EQ(out, "value");
    // In the text form an empty line is a real, empty field and returns 1.
    EXPECT_EQ(ReadStringField(file.get(), &out, false), 1);
    EXPECT_EQ(out, "");
}

/*
 * Checks the CStrFunLib functions that handle single fields: padding, INI values, GUID texts,
 * quotes, list items, file names and rounding. Most tests run a table of inputs with literal
 * results, and texts that are changed in place are copied first. The INI test works on a real file
 * in a temporary folder, and the GUID test checks form and uniqueness because the values cannot be
 * predicted.
 */
#include "collab/common/strings/CStrFunLib.h"

#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

TEST(CStrFunLibFields, FixLength) {
    struct Case {
        std::string text;
        int n;
        int mode;
        std::string expected;
    };
    // Mode 1 works at the left end: "123" is padded to "000123", and "123456" keeps its last four
    // digits. The other modes, such as 0 and 7, pad and cut at the right. A length of zero or
    // below gives an empty text.
    const Case cases[] = {
        {"123", 6, 1, "000123"},   {"123", 6, 0, "123000"},  {"123456", 4, 1, "3456"}, {"123456", 4, 0, "1234"},
        {"123", 0, 1, ""},         {"123", -2, 0, ""},       {"123", 3, 1, "123"},     {"123", 6, 7, "123000"},
        // A cut never leaves half a character: that byte is filled with '0'.
        {"中文", 3, 0, "中0"},    {"中文", 3, 1, "0文"},    {"a中", 2, 0, "a0"},      {"中文", 2, 1, "文"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        CStrFunLib::FixLength(text, c.n, c.mode);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.n << " " << c.mode;
    }
}

TEST(CStrFunLibFields, ReadIniString) {
    // A folder name with a Chinese character: the GBK path is converted for the system.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("collab-strings-" + std::to_string(getpid()) + "-" + platform::gbkToUtf8("图纸"));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "test.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // first read. The 300 characters of Long exceed what one read returns.
    std::ofstream(file) << "[Main]\nName=工程A\nLong=" << std::string(300, 'x') << "\n";
    // ReadIniString takes its path in GBK, while the file system's path is UTF-8 here.
    const std::string gbkPath = platform::utf8ToGbk(file.string());

    EXPECT_EQ(CStrFunLib::ReadIniString("Main", "Name", "def", gbkPath), "工程A");
    EXPECT_EQ(CStrFunLib::ReadIniString("Main", "Missing", "def", gbkPath), "def");
    EXPECT_EQ(CStrFunLib::ReadIniString("Other", "Name", "def", gbkPath), "def");
    // A value is cut to 259 bytes without an error.
    EXPECT_EQ(CStrFunLib::ReadIniString("Main", "Long", "def", gbkPath), std::string(259, 'x'));
    // A missing file gives the default, just as a missing section or key does.
    EXPECT_EQ(CStrFunLib::ReadIniString("Main", "Name", "def", gbkPath + ".none"), "def");
    std::filesystem::remove_all(folder);
}

// True for 8-4-4-4-12 hexadecimal digits, the third group lower case and the others upper case.
bool isGuidText(const std::string& text) {
    const std::string form = "UUUUUUUU-UUUU-llll-UUUU-UUUUUUUUUUUU";
    // Equal sizes keep text[i] within range in the loop below.
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        if (form[i] == '-' && c != '-') return false;
        if (form[i] == 'U' && !digit && !(c >= 'A' && c <= 'F')) return false;
        if (form[i] == 'l' && !digit && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

TEST(CStrFunLibFields, MakeGuidText) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string text = CStrFunLib::MakeGuidText();
        EXPECT_EQ(text.size(), 36u);
        EXPECT_TRUE(isGuidText(text)) << text;
        // The set drops duplicates, so 20 entries at the end mean that no two of the texts were
        // equal.
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(CStrFunLibFields, DoubleQuotes) {
    std::string text = "it's 'x'";
    EXPECT_EQ(CStrFunLib::DoubleQuotes(text), 1);
    EXPECT_EQ(text, "it''s ''x''");
    std::string plain = "plain";
    // The result is 1 even when there is no quote to double.
    EXPECT_EQ(CStrFunLib::DoubleQuotes(plain), 1);
    EXPECT_EQ(plain, "plain");
}

TEST(CStrFunLibFields, ContainsItem) {
    struct Case {
        const char* item;
        const char* list;
        char separator;
        int expected;
    };
    // The item is looked for together with the separator after it, ignoring case. "ab" is thus
    // found in "cab,", since just its end is bounded, but not in "ab", which lacks the separator.
    // An empty item is not found.
    const Case cases[] = {
        {"Ab", "x,ab,y", ',', 1}, {"ab", "cab,", ',', 1}, {"ab", "ab", ',', 0}, {"", "a,", ',', 0},
        {"a", "", ',', 0},        {"Ｂ", "ａ;ｂ;", ';', 1}, {"b", "a|b|", '|', 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStrFunLib::ContainsItem(c.item, c.list, c.separator), c.expected) << c.item << " in " << c.list;
    }
}

TEST(CStrFunLibFields, ValidNames) {
    struct Case {
        std::string name;
        int valid;
        std::string fixed;
    };
    // The two functions differ on the backslash: IsValidName rejects it, while MakeValidFileName
    // keeps it, so "a\\b:c" becomes "a\\b_c". Each of the other forbidden characters becomes one
    // underscore, which keeps the length.
    const Case cases[] = {
        {"a\\b", 0, "a\\b"},
        {"a\\b:c", 0, "a\\b_c"},
        {"plan.dwg", 1, "plan.dwg"},
        {"", 1, ""},
        {"/<>?|*\":", 0, "________"},
        // Trail bytes 0x5C and 0x7C are parts of their characters.
        {"\x81\x5C\x81\x7C", 1, "\x81\x5C\x81\x7C"},
        {"\x81\x7C|", 0, "\x81\x7C_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStrFunLib::IsValidName(c.name), c.valid) << c.name;
        std::string name = c.name;
        CStrFunLib::MakeValidFileName(name);
        EXPECT_EQ(name, c.fixed) << c.name;
    }
}

TEST(CStrFunLibFields, RoundToText) {
    struct Case {
        double value;
        const char* text;
    };
    // Values below 1 in size keep two decimals; the others come out whole with ".00". Several rows
    // stand on either side of a step: 2.3 gives 2 and 2.41 gives 3, 12.4 gives 12 and 12.45 gives
    // 13. Larger jumps occur too, as 6.2 gives 5 and 24.1 gives 25. 5e9 exceeds a 32-bit integer
    // and must come through unchanged.
    const Case cases[] = {
        {0.456, "0.46"},  {-0.5, "-0.50"},  {1.7, "1.00"},    {3.5, "4.00"},     {4.5, "4.00"},
        {6.0, "6.00"},    {6.2, "5.00"},    {9.5, "10.00"},   {12.4, "12.00"},   {12.45, "13.00"},
        {15.9, "15.00"},  {21.3, "20.00"},  {24.1, "25.00"},  {-12.7, "-12.00"}, {0.0, "0.00"},
        {1.0, "1.00"},    {2.3, "2.00"},    {2.41, "3.00"},   {5e9, "5000000000.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(CStrFunLib::RoundToText(c.value), c.text) << c.value;
}

}  // namespace

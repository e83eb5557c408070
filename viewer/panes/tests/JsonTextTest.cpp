// The viewer's JSON texts: the styled and compact layouts with GBK bytes kept
// raw, text-mode line ends, and reads that never throw.
#include "viewer/panes/JsonText.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A parse failure is reported with its text but does not end the test, so the caller still goes on
// with whatever value was left.
Json::Value parsedJson(std::string_view text) {
    Json::Value value;
    EXPECT_TRUE(ParseJsonText(text, value)) << text;
    return value;
}

TEST(JsonText, StyledAndCompactLayoutsTable) {
    // The rows fix the layout rules. Keys come out in byte order, so "C" stands before "a".
    // Doubles keep 17 significant digits, so 0.1 becomes 0.10000000000000001, while 0.0 keeps its
    // decimal. A short array of plain values stays on one styled line; one that holds a filled
    // object, long strings or many elements gets a line for each element. Both layouts end in a
    // single line feed.
    struct Case {
        const char* input;
        const char* styled;
        const char* compact;
    };
    const Case kCases[] = {
        {"{}", "{}\n", "{}\n"},
        {"[]", "[]\n", "[]\n"},
        {"7", "7\n", "7\n"},
        {R"({"b":1,"a":"x","C":null,"d":true})", "{\n   \"C\" : null,\n   \"a\" : \"x\",\n   \"b\" : 1,\n   \"d\" : true\n}\n",
         "{\"C\":null,\"a\":\"x\",\"b\":1,\"d\":true}\n"},
        {R"({"Org":[0.0,1.5,0.1],"e":{},"f":[]})",
         "{\n   \"Org\" : [ 0.0, 1.5, 0.10000000000000001 ],\n   \"e\" : {},\n   \"f\" : []\n}\n",
         "{\"Org\":[0.0,1.5,0.10000000000000001],\"e\":{},\"f\":[]}\n"},
        {R"({"o":{"z":0,"_order":"XYZ"}})", "{\n   \"o\" : {\n      \"_order\" : \"XYZ\",\n      \"z\" : 0\n   }\n}\n",
         "{\"o\":{\"_order\":\"XYZ\",\"z\":0}}\n"},
        {R"([{"a":1},2])", "[\n   {\n      \"a\" : 1\n   },\n   2\n]\n", "[{\"a\":1},2]\n"},
        {R"({"k":["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"]})",
         "{\n   \"k\" : [\n      \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n      \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"\n   ]\n}\n",
         "{\"k\":[\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"]}\n"},
        {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]",
         "[\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n"
         "   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0,\n   0\n]\n",
         "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]\n"},
        {"[-3,1e300,4294967296]", "[ -3, 1.0000000000000001e+300, 4294967296 ]\n",
         "[-3,1.0000000000000001e+300,4294967296]\n"},
    };
    for (const Case& c : kCases) {
        const Json::Value value = parsedJson(c.input);
        EXPECT_EQ(StyledJsonText(value), c.styled) << c.input;
        EXPECT_EQ(CompactJsonText(value), c.compact) << c.input;
    }
}

TEST(JsonText, StringBytesStayRawExceptEscapes) {
    // "视点" in GBK, a GBK character whose trail byte is a backslash, and
    // the characters JSON escapes.
    const std::string gbk = "\xCA\xD3\xB5\xE3\x95\x5C";
    Json::Value value(Json::objectValue);
    value["n"] = gbk + "\"\t\x01/";
    const std::string expected = "{\"n\":\"\xCA\xD3\xB5\xE3\x95\\\\\\\"\\t\\u0001/\"}\n";
    EXPECT_EQ(CompactJsonText(value), expected);
    // Reading folds the doubled backslash into one byte again, which makes the two-byte character
    // whole; without the doubling the reader would take its trail byte for the start of an escape.
    const Json::Value back = parsedJson(expected);
    EXPECT_EQ(JsonString(JsonMember(back, "n")), gbk + "\"\t\x01/");
}

TEST(JsonText, TextModeLineEndsTurnEveryLineFeedIntoCrLf) {
    EXPECT_EQ(TextModeLineEnds("{\n   \"a\" : 1\n}\n"), "{\r\n   \"a\" : 1\r\n}\r\n");
    EXPECT_EQ(TextModeLineEnds("no end"), "no end");
    EXPECT_EQ(TextModeLineEnds(""), "");
}

TEST(JsonText, ParseFailuresLeaveNull) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,,2]", "nul"}) {
        // The value starts as 5, so finding null afterwards proves that the failed parse reset it
        // and did not merely leave it untouched.
        Json::Value value(5);
        EXPECT_FALSE(ParseJsonText(text, value)) << text;
        EXPECT_TRUE(value.isNull()) << text;
    }
    // Line and block comments are accepted, before the root as well as inside an object.
    Json::Value commented;
    EXPECT_TRUE(ParseJsonText("// note\n{\"a\":1 /* inline */}", commented));
    EXPECT_EQ(JsonInt(JsonMember(commented, "a")), 1);
    // A nesting deeper than the reader's limit is refused, not recursed into.
    EXPECT_FALSE(ParseJsonText(std::string(100000, '['), commented));
}

TEST(JsonText, FilesAreReadWithinTheirSize) {
    TestFolder folder;
    writeTestFile(folder / "a.json", "{\"x\":[1,2]}\r\n");
    Json::Value value;
    EXPECT_TRUE(ParseJsonFile(folder / "a.json", value));
    EXPECT_EQ(value["x"].size(), 2u);
    // The value still holds the object of the successful read; a file that cannot be opened must
    // replace it with null, or a caller could go on with old data.
    EXPECT_FALSE(ParseJsonFile(folder / "missing.json", value));
    EXPECT_TRUE(value.isNull());
    // A folder exists but is no readable file, and is refused with false as well.
    EXPECT_FALSE(ParseJsonFile(folder.path(), value));
}

TEST(JsonText, TypedReadsNeverThrowTable) {
    const Json::Value root =
        parsedJson(R"({"i":-7,"u":4294967295,"d":2.9,"nd":-2.9,"big":1e30,"t":true,"f":false,"s":"7","a":[1],"o":{}})");
    struct Case {
        const char* name;
        double number;
        int32_t integer;
        int32_t truth;
        const char* text;
    };
    // Integers are cut toward zero, 2.9 to 2 and -2.9 to -2, and held at the int32 maximum when
    // too large, as 4294967295 and 1e30 show. A boolean reads as 1 or 0. The string "7" is not
    // converted to a number, and a value that is no string gives an empty text. A missing name
    // reads like an empty container: zeros and no text.
    const Case kCases[] = {
        {"i", -7, -7, 1, ""},
        {"u", 4294967295.0, std::numeric_limits<int32_t>::max(), 1, ""},
        {"d", 2.9, 2, 1, ""},
        {"nd", -2.9, -2, 1, ""},
        {"big", 1e30, std::numeric_limits<int32_t>::max(), 1, ""},
        {"t", 1, 1, 1, ""},
        {"f", 0, 0, 0, ""},
        {"s", 0, 0, 0, "7"},
        {"a", 0, 0, 0, ""},
        {"o", 0, 0, 0, ""},
        {"missing", 0, 0, 0, ""},
    };
    for (const Case& c : kCases) {
        const Json::Value* member = JsonMember(root, c.name);
        EXPECT_EQ(JsonNumber(member), c.number) << c.name;
        EXPECT_EQ(JsonInt(member), c.integer) << c.name;
        EXPECT_EQ(JsonTruth(member), c.truth) << c.name;
        EXPECT_EQ(JsonString(member), c.text) << c.name;
    }
    // An array or a number has no named members; the lookup answers with a null pointer, where
    // asking jsoncpp itself for a name on such a value is an error.
    EXPECT_EQ(JsonMember(root["a"], "x"), nullptr);
    EXPECT_EQ(JsonMember(Json::Value(3), "x"), nullptr);
}

}  // namespace

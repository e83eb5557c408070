#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace platform;

namespace {

// The GBK bytes of "建设中....请耐心等待。", the viewer's "under construction" text.
const std::string kUnderConstructionGbk =
    "\xBD\xA8\xC9\xE8\xD6\xD0....\xC7\xEB\xC4\xCD\xD0\xC4\xB5\xC8\xB4\xFD\xA1\xA3";

}  // namespace

TEST(TextCodec, GbkRoundTripsThroughWideAndUtf8) {
    std::wstring wide = gbkToWide(kUnderConstructionGbk);
    EXPECT_EQ(wide, L"建设中....请耐心等待。");
    EXPECT_EQ(wideToGbk(wide), kUnderConstructionGbk);
    EXPECT_EQ(gbkToUtf8(kUnderConstructionGbk), "建设中....请耐心等待。");
    EXPECT_EQ(utf8ToGbk("建设中....请耐心等待。"), kUnderConstructionGbk);
    EXPECT_EQ(gbkToWide("\xCC\xE1\xCA\xBE"), L"提示");
}

namespace {

// Converts in its destructor, which runs at the thread's exit after the
// thread's converters (made later) were destroyed: as a library's end does
// when it runs at the program's exit.
struct ConvertsAtThreadExit {
    std::string* result = nullptr;
    ~ConvertsAtThreadExit() {
        if (result) *result = wideToUtf8(gbkToWide(kUnderConstructionGbk)) + utf8ToGbk(wideToUtf8(L"提示"));
    }
};

}  // namespace

TEST(TextCodec, ConvertsInDestructorsThatRunAfterTheThreadsConverters) {
    std::string result;
    std::thread([&result] {
        thread_local ConvertsAtThreadExit late;
        late.result = &result;
        EXPECT_EQ(wideToGbk(utf8ToWide(gbkToUtf8("\xCC\xE1\xCA\xBE"))), "\xCC\xE1\xCA\xBE");
    }).join();
    EXPECT_EQ(result, "建设中....请耐心等待。\xCC\xE1\xCA\xBE");
}

TEST(TextCodec, CharacterGbkCannotHoldBecomesQuestionMark) {
    struct Case {
        std::wstring wide;
        std::string gbk;
    } cases[] = {
        {L"€", "?"},
        {L"a€b", "a?b"},
        {L"\U0001F600中", "?\xD6\xD0"},
        {L"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wideToGbk(c.wide), c.gbk);
}

TEST(TextCodec, InvalidInputBecomesQuestionMarkWithoutLosingTheRest) {
    EXPECT_EQ(gbkToWide("a\xFF" "b"), L"a?b");
    EXPECT_EQ(gbkToWide("ab\xD6"), L"ab?");  // a lead byte cut off at the end
    EXPECT_EQ(gbkToWide("\x80"), L"?");  // not a character of GBK
    EXPECT_EQ(utf8ToWide("x\xC3"), L"x?");
}

TEST(TextCodec, Utf16FormsKeepSurrogatePairs) {
    std::wstring wide = L"A中\U0001F600";
    std::u16string utf16 = wideToUtf16(wide);
    EXPECT_EQ(utf16, u"A中\U0001F600");
    EXPECT_EQ(utf16.size(), 4u);
    EXPECT_EQ(utf16ToWide(utf16), wide);
    std::string bytes = wideToUtf16leBytes(L"A中");
    EXPECT_EQ(bytes, std::string("A\0\x2D\x4E", 4));
    EXPECT_EQ(utf16leBytesToWide(bytes), L"A中");
    EXPECT_EQ(utf16ToWide(u"\xD800x"), L"?x");  // a lone surrogate
    EXPECT_EQ(utf16leBytesToWide(std::string("A\0B", 3)), L"A");  // an odd last byte is dropped

    // Into a caller's buffer: a pair fills one place, and the text is cut at the capacity.
    wchar_t out[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(utf16ToWideInto(u"\U0001F600\xDC00" u"b", out, 3), 3u);
    EXPECT_EQ(std::wstring(out, 4), L"\U0001F600?b#");
    EXPECT_EQ(utf16ToWideInto(u"abc", out, 2), 2u);
    EXPECT_EQ(std::wstring(out, 2), L"ab");
    EXPECT_EQ(utf16ToWideInto(u"abc", out, 0), 0u);
}

TEST(TextCodec, GbkAndUtf16ConvertDirectly) {
    struct Case {
        std::u16string utf16;
        std::string gbk;
    } cases[] = {
        {u"", ""},
        {u"plain 'ascii' 123", "plain 'ascii' 123"},
        {u"建设中....请耐心等待。", kUnderConstructionGbk},
        {u"A中\U0001F600", "A\xD6\xD0?"},
        {u"a€b", "a?b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16ToGbk(c.utf16), c.gbk);
        EXPECT_EQ(utf16ToGbk(c.utf16), wideToGbk(utf16ToWide(c.utf16))) << "as by way of wchar_t";
    }
    EXPECT_EQ(utf16ToGbk(u"x\xD800y"), "x?y");  // a lone surrogate
    EXPECT_EQ(gbkToUtf16(kUnderConstructionGbk), u"建设中....请耐心等待。");
    // Bytes that are no GBK character: 0x80 (the euro sign in glibc's table),
    // a lead byte cut off at the end, a lead byte with a byte that cannot trail.
    for (const std::string gbk : {"a\x80" "b", "ab\xD6", "\xD6\xD0\x81\x20z"}) {
        EXPECT_EQ(gbkToUtf16(gbk), wideToUtf16(gbkToWide(gbk)));
        EXPECT_EQ(gbkToUtf8(gbk), wideToUtf8(gbkToWide(gbk)));
    }
    EXPECT_EQ(gbkToUtf16("a\x80" "b"), u"a?b");
    EXPECT_EQ(gbkToUtf8("\xD6\xD0\x80"), "中?");
    EXPECT_EQ(utf8ToGbk("a€b\xFF中"), "a?b?\xD6\xD0");
}

// The ANSI form of a path handed on to the file system keeps every
// character: what GBK holds has its GBK bytes, anything else its four-byte
// GB18030 form, and the form reads back to the very path.
TEST(TextCodec, AnsiPathsKeepCharactersGbkCannotHold) {
    const struct {
        const wchar_t* path;
        bool gbkOnly;  // the form is the GBK text itself
    } cases[] = {
        {L"/home/user/a.png", true},
        {L"/数据/模型/木纹.jpg", true},
        {L"/home/jörg/Projekte/Grundriß.dxf", false},
        {L"/tmp/\U0001F600 ñ/x.bmp", false},
        {L"D:\\工程\\Übersicht—1.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.path));
        const std::string ansi = wideToAnsiPath(c.path);
        EXPECT_EQ(ansiPathToWide(ansi), c.path);
        EXPECT_EQ(ansiPathToUtf8(ansi), wideToUtf8(c.path));
        EXPECT_EQ(ansi == wideToGbk(c.path), c.gbkOnly);
        // Separators and dots stay where they were: a GBK scanner that
        // steps over double-byte pairs meets the same ones.
        std::string seen;
        for (std::size_t i = 0; i < ansi.size(); ++i) {
            if (isGbkLeadByte(static_cast<unsigned char>(ansi[i])) && i + 1 < ansi.size()) {
                ++i;
                continue;
            }
            if (ansi[i] == '/' || ansi[i] == '\\' || ansi[i] == '.') seen.push_back(ansi[i]);
        }
        std::string expected;
        for (const wchar_t* p = c.path; *p; ++p)
            if (*p == L'/' || *p == L'\\' || *p == L'.') expected.push_back(char(*p));
        EXPECT_EQ(seen, expected);
    }
    // GBK texts, damaged ones included, read as they always did.
    for (const std::string& gbk : {kUnderConstructionGbk, std::string("a\xD6" "b\xFF"), std::string("\x81\x30")}) {
        EXPECT_EQ(ansiPathToWide(gbk), gbkToWide(gbk));
        EXPECT_EQ(ansiPathToUtf8(gbk), gbkToUtf8(gbk));
    }
    // The euro sign, which GB18030 gives a two-byte form GBK readers do not
    // know, is "?" as in GBK texts.
    EXPECT_EQ(wideToAnsiPath(L"a€b"), "a?b");
}

TEST(TextCodec, CutNeverSplitsADoubleByteCharacter) {
    const std::string text = "\xD6\xD0\xCE\xC4" "abc";  // "中文abc"
    struct Case {
        std::size_t max;
        std::string expected;
    } cases[] = {
        {0, ""},
        {1, ""},
        {2, "\xD6\xD0"},
        {3, "\xD6\xD0"},
        {4, "\xD6\xD0\xCE\xC4"},
        {5, "\xD6\xD0\xCE\xC4" "a"},
        {100, text},
    };
    for (const Case& c : cases) EXPECT_EQ(cutGbk(text, c.max), c.expected) << c.max;
    // A trail byte that looks like "\\" belongs to its character.
    const std::string withBackslashTrail = "a\x95\x5C";  // lead 0x95, trail '\\'
    EXPECT_EQ(cutGbk(withBackslashTrail, 2), "a");
    EXPECT_EQ(gbkCutLength(withBackslashTrail, 3), 3u);
}

TEST(TextCodec, LowerAsciiGbkLeavesTrailBytesAlone) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"ABC.TTF", "abc.ttf"},
        {"\xB0\x41Z", "\xB0\x41z"},  // trail byte 'A' of a double-byte character stays
        {"\x95\x5CQ", "\x95\x5Cq"},
        {"x\xB0", "x\xB0"},  // a lead byte cut off at the end
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lowerAsciiGbk(c.in), c.out) << c.in;
}

TEST(TextCodec, EqualsNoCaseGbkFoldsOnlyAsciiLetters) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"ItemID", "itemid", true},
        {"SELECT", "select", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"\xB0\x41z", "\xB0\x41Z", true},
        {"\xB0\x41", "\xB0\x61", false},  // trail bytes that look like letters are compared as they are
        {"[\x5B", "[\x7B", false},         // ASCII punctuation is no letter
        {"x\xB0", "X\xB0", true},          // a lead byte cut off at the end
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalsNoCaseGbk(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalsNoCaseGbk(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

namespace {

// Steps over a bad unit one byte at a time, putting "?" in its place.
bool questionMarkPerByte(std::string& out, const char*& in, std::size_t& inLeft) {
    out += '?';
    ++in;
    --inLeft;
    return true;
}

}  // namespace

TEST(CodeConverter, ConvertsBetweenNamedEncodingsReplacingWhatItCannot) {
    struct Case {
        const char* what;
        const char* to;
        const char* from;
        std::string input;
        std::string expected;
    };
    const std::string longCp1252 = std::string(5000, 'a') + "\xC4" + std::string(5000, 'b');
    const std::string longUtf8 = std::string(5000, 'a') + "\xC3\x84" + std::string(5000, 'b');
    const Case cases[] = {
        {"Western page to UTF-8", "UTF-8", "CP1252", "\xC4\xDC\xD6 \x80", "\xC3\x84\xC3\x9C\xC3\x96 \xE2\x82\xAC"},
        {"longer than one pass of the conversion", "UTF-8", "CP1252", longCp1252, longUtf8},
        {"a byte that is no character of the page", "UTF-8", "CP1252", "a\x81z", "a?z"},
        {"a character the target lacks", "CP1252", "UTF-8", "a\xCE\xB1z", "a??z"},
        {"a character cut off at the end", "UTF-8", "GBK", "\xCC\xE1\xCA", "\xE6\x8F\x90?"},
        {"GBK to UTF-16LE", "UTF-16LE", "GBK", "\xCC\xE1x", std::string("\xD0\x63x\0", 4)},
        {"nothing to convert", "UTF-8", "CP1252", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeConverter converter(c.to, c.from);
        ASSERT_TRUE(converter.valid());
        std::string out = "kept:";
        EXPECT_TRUE(converter.append(c.input, out, questionMarkPerByte));
        EXPECT_EQ(out, "kept:" + c.expected);
        // The same converter converts the next text from the start again.
        std::string again;
        EXPECT_TRUE(converter.append(c.input, again, questionMarkPerByte));
        EXPECT_EQ(again, c.expected);
    }
}

TEST(CodeConverter, GivingUpAtABadUnitKeepsWhatCameBefore) {
    CodeConverter converter("UTF-8", "CP1252");
    std::string out;
    int badUnits = 0;
    EXPECT_FALSE(converter.append("ab\x81" "cd", out, [&](std::string&, const char*& in, std::size_t& inLeft) {
        ++badUnits;
        EXPECT_EQ(std::string(in, inLeft), "\x81" "cd");
        return false;
    }));
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(badUnits, 1);
}

TEST(CodeConverter, AnUnknownEncodingConvertsNothing) {
    CodeConverter converter("UTF-8", "NO-SUCH-PAGE-4711");
    EXPECT_FALSE(converter.valid());
    std::string out = "kept";
    EXPECT_FALSE(converter.append("abc", out, questionMarkPerByte));
    EXPECT_EQ(out, "kept");
}

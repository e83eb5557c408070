// The package format's key function, material key text and file-name rule.
#include "viewer/MFQ/QmfFormat.h"

#include "MfqTestSupport.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(QmfFormat, MakeTextKeyTable) {
    struct Case {
        std::string text;
        const char* key;
    };
    const Case kCases[] = {
        {"abc", "1998F2"},
        {"", "0"},
        {"\xCA", "7FFFFFCA"},          // bytes count as signed values
        {"\xCA\xD3\xB5\xE3", "78B7B23B"},  // "视点" in GBK
        {"FFFFFFtex.png100.8000001.0000000.0000001.0000000.0000000.000000", "503634F3"},
    };
    for (const Case& c : kCases) EXPECT_EQ(qmf::MakeTextKey(c.text), c.key) << c.text;
}

TEST(QmfFormat, MaterialKeyTextHasSixDecimalsWhateverTheLocale) {
    const std::string expected = "FF8000\xCA\xAF\xCD\xB7.png300.8000000.0000001.0000000.0000001.0000000.000000";
    EXPECT_EQ(qmf::MaterialKeyText("FF8000", platform::wideToGbk(L"石头.png"), 30, 0.8f, 0, 1, 0, 1, 0), expected);
    EXPECT_EQ(qmf::MakeTextKey(expected), "1D8BC0A9");
    // A process locale with a decimal comma changes nothing.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(qmf::MaterialKeyText("FF8000", platform::wideToGbk(L"石头.png"), 30, 0.8f, 0, 1, 0, 1, 0), expected);
        std::setlocale(LC_NUMERIC, "C");
    }
    // Values that differ only beyond the sixth decimal give one text.
    EXPECT_EQ(qmf::MaterialKeyText("A", "", 0, 0.5f, 0, 0, 0, 0, 0.1234561),
              qmf::MaterialKeyText("A", "", 0, 0.5000001f, 0, 0, 0, 0, 0.1234564));
}

TEST(QmfFormat, PlainFileNamesTable) {
    struct Case {
        std::wstring name;
        bool plain;
    };
    const Case kCases[] = {
        {L"视点(1)", true}, {L"0", true},           {L"a.b c", true},      {L"", false},
        {L"a/b", false},    {L"a\\b", false},       {L"..", false},        {L"x..y", false},
        {L"a\tb", false},   {std::wstring(1, L'\0'), false}, {L"a\x7F", false},
    };
    for (const Case& c : kCases) EXPECT_EQ(qmf::IsPlainFileName(c.name), c.plain) << platform::wideToUtf8(c.name);
}

// A name fits while its UTF-8 bytes and the suffix's make at most 255, the
// longest file name the file system takes.
TEST(QmfFormat, PlainFileNamesFitAFileNameWithTheirSuffix) {
    struct Case {
        std::wstring name;
        std::string_view suffix;
        bool plain;
    };
    const Case kCases[] = {
        {std::wstring(255, L'a'), "", true},        {std::wstring(256, L'a'), "", false},
        {std::wstring(250, L'a'), ".json", true},   {std::wstring(251, L'a'), ".json", false},
        {std::wstring(85, L'\x89C6'), "", true},    {std::wstring(86, L'\x89C6'), "", false},
        {std::wstring(83, L'\x89C6'), ".json", true}, {std::wstring(84, L'\x89C6'), ".json", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(qmf::IsPlainFileName(c.name, c.suffix), c.plain) << c.name.size() << " characters" << c.suffix;
}

}  // namespace

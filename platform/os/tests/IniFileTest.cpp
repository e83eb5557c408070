#include "platform/os/IniFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>


using namespace platform;

namespace {

// GBK value "中文" and a GBK comment, CR LF line ends, odd spacing.
const std::string kSample =
    "; settings of the client\r\n"
    "[Basic]\r\n"
    "WorkingMode = LOCAL \r\n"
    "ServerType=WEB_IIS\r\n"
    ";\xD7\xA2\xCA\xCD=\xD6\xD0\r\n"
    "Name=\xD6\xD0\xCE\xC4\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Port=8080abc\r\n"
    "Negative=-12\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Other]\r\n"
    "Key=1\r\n";

}  // namespace

TEST(IniFile, ReadsWithPrivateProfileSemantics) {
    TestFolder folder;
    auto file = folder / "Sockrelay.ini";
    writeTestFile(file, kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Basic", "WorkingMode", "LOCAL"},
        {"basic", "workingmode", "LOCAL"},
        {"BASIC", "ServerType", "WEB_IIS"},
        {"Basic", "Name", "\xD6\xD0\xCE\xC4"},
        {"Basic", "Quoted", "  padded  "},
        {"Basic", "Empty", ""},
        {"Basic", "Missing", "dflt"},
        {"Basic", ";\xD7\xA2\xCA\xCD", "dflt"},  // comment lines are no keys
        {"Nope", "Key", "dflt"},
        {"Other", "Key", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iniGetString(c.section, c.key, "dflt", file), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(iniGetString("Basic", "Missing", "trailing  ", file), "trailing");
    EXPECT_EQ(iniGetInt("Basic", "Port", 5, file), 8080);
    EXPECT_EQ(iniGetInt("Basic", "Negative", 5, file), -12);
    EXPECT_EQ(iniGetInt("Basic", "Name", 5, file), 0);
    EXPECT_EQ(iniGetInt("Basic", "Missing", 5, file), 5);
    EXPECT_EQ(iniGetString("Basic", "Key", "none", folder / "absent.ini"), "none");
}

TEST(IniFile, ListsSectionsKeysAndLines) {
    TestFolder folder;
    auto file = folder / "a.ini";
    writeTestFile(file, kSample);
    EXPECT_EQ(iniGetSectionNames(file), (std::vector<std::string>{"Basic", "Other"}));
    EXPECT_EQ(iniGetKeys("other", file), (std::vector<std::string>{"Key"}));
    auto lines = iniGetSection("Basic", file);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "WorkingMode=LOCAL");
    EXPECT_EQ(lines[2], "Name=\xD6\xD0\xCE\xC4");
    EXPECT_TRUE(iniGetSection("None", file).empty());
}

TEST(IniFile, WritingOneKeyKeepsEveryOtherByte) {
    TestFolder folder;
    auto file = folder / "a.ini";
    writeTestFile(file, kSample);

    ASSERT_TRUE(iniWriteString("basic", std::string_view("ServerType"), std::string_view("TCP"), file));
    std::string expected = kSample;
    expected.replace(expected.find("ServerType=WEB_IIS"), 18, "ServerType=TCP");
    EXPECT_EQ(readTestFile(file), expected);

    // A new key goes after the section's last line, before the blank line.
    ASSERT_TRUE(iniWriteString("Basic", std::string_view("New"), std::string_view("\xD6\xD0"), file));
    expected.replace(expected.find("Empty=\r\n") + 8, 0, "New=\xD6\xD0\r\n");
    EXPECT_EQ(readTestFile(file), expected);

    // Deleting a key removes its line alone.
    ASSERT_TRUE(iniWriteString("Basic", std::string_view("New"), std::nullopt, file));
    expected.erase(expected.find("New=\xD6\xD0\r\n"), 8);
    EXPECT_EQ(readTestFile(file), expected);

    // Deleting a section removes its header and lines.
    ASSERT_TRUE(iniWriteString("Other", std::nullopt, std::nullopt, file));
    expected.erase(expected.find("[Other]"));
    EXPECT_EQ(readTestFile(file), expected);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST(IniFile, WritingCreatesFileAndSection) {
    TestFolder folder;
    auto file = folder / "new.ini";
    ASSERT_TRUE(iniWriteString("S", std::string_view("k"), std::string_view("v"), file));
    EXPECT_EQ(readTestFile(file), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(iniWriteString("T", std::string_view("k2"), std::string_view("v2"), file));
    EXPECT_EQ(readTestFile(file), "[S]\r\nk=v\r\n[T]\r\nk2=v2\r\n");

    // A file with LF endings and no final line end keeps its style.
    auto lf = folder / "lf.ini";
    writeTestFile(lf, "[A]\nx=1");
    ASSERT_TRUE(iniWriteString("A", std::string_view("y"), std::string_view("2"), lf));
    EXPECT_EQ(readTestFile(lf), "[A]\nx=1\ny=2\n");
}

TEST(IniFile, FailedWriteKeepsOldFile) {
    TestFolder folder;
    auto file = folder / "missing-folder" / "a.ini";
    EXPECT_FALSE(iniWriteString("S", std::string_view("k"), std::string_view("v"), file));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(IniFile, WideFormsStoreGbk) {
    TestFolder folder;
    auto file = folder / "w.ini";
    ASSERT_TRUE(iniWriteString(std::wstring_view(L"设置"), std::wstring_view(L"名称"),
                               std::wstring_view(L"中文"), file));
    EXPECT_EQ(readTestFile(file), "[\xC9\xE8\xD6\xC3]\r\n\xC3\xFB\xB3\xC6=\xD6\xD0\xCE\xC4\r\n");
    EXPECT_EQ(iniGetString(std::wstring_view(L"设置"), L"名称", L"", file), L"中文");
    EXPECT_EQ(iniGetInt(std::wstring_view(L"设置"), L"缺少", 7, file), 7);
}

TEST(IniFile, ReadingWholeFilesRefusesWhatIsNotARegularFileWithinTheLimit) {
    TestFolder folder;
    const char raw[] = "line one\r\n\0binary\xff";
    const std::string content(raw, sizeof raw - 1);
    ASSERT_TRUE(writeFileReplacing(folder / "data.bin", content));
    struct Case {
        std::filesystem::path file;
        std::uintmax_t limit;
        bool read;
    };
    const Case cases[] = {
        {folder / "data.bin", UINTMAX_MAX, true},
        {folder / "data.bin", content.size(), true},
        {folder / "data.bin", content.size() - 1, false},
        {folder / "missing.bin", UINTMAX_MAX, false},
        {folder.path(), UINTMAX_MAX, false},
    };
    for (const Case& c : cases) {
        std::string bytes = "stale";
        EXPECT_EQ(readFileBytes(c.file, bytes, c.limit), c.read) << c.file << " " << c.limit;
        EXPECT_EQ(bytes, c.read ? content : std::string()) << c.file << " " << c.limit;
    }
}

TEST(IniFile, AWriteKeepsTheAccessRightsOfThePrivateFileItReplaces) {
    TestFolder folder;
    const auto file = folder / "private.ini";
    ASSERT_TRUE(iniWriteString("S", "a", "1", file));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(iniWriteString("S", "b", "2", file));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(iniGetString("S", "a", "", file), "1");
    EXPECT_EQ(iniGetString("S", "b", "", file), "2");
}

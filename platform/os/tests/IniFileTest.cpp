#include "platform/os/IniFile.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include "FuzzRounds.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <random>


using namespace platform;

namespace {

// True when the folder of `file` holds a temporary file of a save of it
// (its name, then ".tmp"): a finished or failed save leaves none.
bool hasTemporaryBeside(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
}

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
    EXPECT_FALSE(hasTemporaryBeside(file));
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

TEST(IniFile, TextsThatWouldNotReadBackAsWrittenAreNotWritten) {
    TestFolder folder;
    auto file = folder / "a.ini";
    writeTestFile(file, "[S]\r\nk=v\r\n");
    const struct {
        std::string section;
        std::string key;
        std::string value;
    } refused[] = {
        {"S", "k", "v\r\n[T]\r\nx=1"}, {"S", "k", "v\nx=1"}, {"S", "k", "v\r"},
        {"S", "k\nx", "1"},            {"S", "a=b", "1"},     {"S\r\n[T]", "k", "1"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(iniWriteString(c.section, std::string_view(c.key), std::string_view(c.value), file)) << c.value;
        EXPECT_EQ(readTestFile(file), "[S]\r\nk=v\r\n") << c.key;
    }
    // GBK characters, "=" in a value and "]" are written as ever.
    ASSERT_TRUE(iniWriteString("S", std::string_view("\xD6\xD0"), std::string_view("a=b]c"), file));
    EXPECT_EQ(iniGetString("S", "\xD6\xD0", "", file), "a=b]c");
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

// A file saved with a UTF-8 byte-order mark (as editors save text) reads as
// the same file without it: the mark is not part of the first section's name
// or of a key before it. Writes keep the mark where it was, also when the
// first section goes.
TEST(IniFile, AByteOrderMarkIsNoPartOfTheFirstLineAndWritesKeepIt) {
    TestFolder folder;
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"CR LF", kSample},
        {"section first", kSample.substr(kSample.find("[Basic]"))},
        {"LF only, no final line end", "[Basic]\nWorkingMode=LOCAL\n[Other]\nKey=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plain = folder / "plain.ini";
        const auto marked = folder / "marked.ini";
        writeTestFile(plain, c.text);
        writeTestFile(marked, mark + c.text);
        EXPECT_EQ(iniGetSectionNames(marked), iniGetSectionNames(plain));
        EXPECT_EQ(iniGetSection("Basic", marked), iniGetSection("Basic", plain));
        EXPECT_EQ(iniGetString("Basic", "WorkingMode", "", marked), "LOCAL");
        EXPECT_EQ(iniGetString("Other", "Key", "", marked), "1");

        for (const auto& file : {plain, marked}) {
            ASSERT_TRUE(iniWriteString("Basic", std::string_view("WorkingMode"), std::string_view("NET"), file));
            ASSERT_TRUE(iniWriteString("Basic", std::string_view("New"), std::string_view("1"), file));
            ASSERT_TRUE(iniWriteString("Basic", std::nullopt, std::nullopt, file));
        }
        EXPECT_EQ(readTestFile(marked), mark + readTestFile(plain));
        EXPECT_EQ(iniGetString("Other", "Key", "", marked), "1");
    }
    // A key before the first section, and a file that holds the mark alone.
    const auto keyFirst = folder / "key.ini";
    writeTestFile(keyFirst, mark + "Key=1\r\n[S]\r\nKey=2\r\n");
    EXPECT_EQ(iniGetSectionNames(keyFirst), std::vector<std::string>{"S"});
    EXPECT_EQ(iniGetString("S", "Key", "", keyFirst), "2");
    const auto markOnly = folder / "mark.ini";
    writeTestFile(markOnly, mark);
    ASSERT_TRUE(iniWriteString("S", std::string_view("k"), std::string_view("v"), markOnly));
    EXPECT_EQ(readTestFile(markOnly), mark + "[S]\r\nk=v\r\n");
}

// A file longer than 16 MiB is not read into memory: it reads as missing, and
// a write fails (EFBIG) and leaves it as it was; one at the limit is read.
TEST(IniFile, FilesLongerThanTheLimitReadAsMissingAndAreNotRewritten) {
    constexpr std::size_t kLimit = std::size_t{16} << 20;
    TestFolder folder;
    const auto file = folder / "huge.ini";
    const auto wholeFile = [&file] {
        std::string bytes;
        EXPECT_TRUE(readFileBytes(file, bytes));
        return bytes;
    };
    std::string text = "[S]\r\nk=v\r\n;";
    text.resize(kLimit - 2, 'x');
    text += "\r\n";
    writeTestFile(file, text);
    EXPECT_EQ(iniGetString("S", "k", "none", file), "v");
    ASSERT_TRUE(iniWriteString("S", std::string_view("k"), std::string_view("w"), file));
    EXPECT_EQ(iniGetString("S", "k", "none", file), "w");

    text = wholeFile() + "[T]\r\n";
    writeTestFile(file, text);
    EXPECT_EQ(iniGetString("S", "k", "none", file), "none");
    EXPECT_TRUE(iniGetSectionNames(file).empty());
    EXPECT_TRUE(iniGetSection("S", file).empty());
    EXPECT_FALSE(iniWriteString("S", std::string_view("k"), std::string_view("x"), file));
    EXPECT_EQ(lastFileReplaceError(), EFBIG);
    EXPECT_FALSE(iniWriteString("S", std::nullopt, std::nullopt, file));
    EXPECT_EQ(wholeFile(), text);
    EXPECT_FALSE(hasTemporaryBeside(file));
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

namespace {

// Every value a file holds, as the readers find it: the first section and the
// first key of a name (ASCII case folded as the readers fold it).
std::map<std::pair<std::string, std::string>, std::string> allValues(const std::filesystem::path& file) {
    std::map<std::pair<std::string, std::string>, std::string> values;
    for (const std::string& section : iniGetSectionNames(file)) {
        for (const std::string& key : iniGetKeys(section, file)) {
            values.try_emplace({lowerAsciiGbk(section), lowerAsciiGbk(key)}, iniGetString(section, key, "\x01", file));
        }
    }
    return values;
}

// Reads a damaged file, writes one key into its first section and one into a
// new section, and checks that both read back and no other value changed.
void expectReadAndOneValueWritten(const std::filesystem::path& file, const std::string& bytes) {
    writeTestFile(file, bytes);
    const auto before = allValues(file);
    for (const std::string& section : iniGetSectionNames(file)) iniGetSection(section, file);
    const std::vector<std::string> sections = iniGetSectionNames(file);
    std::vector<std::string> written = {"Added"};
    if (!sections.empty()) written.push_back(sections.front());
    for (const std::string& section : written) {
        // A lone CR inside a header is part of the name as read, but no
        // write takes a line break in a section name: it is refused and the
        // file stays as it was.
        if (section.find_first_of("\r\n") != std::string::npos) {
            const std::string unchanged = readTestFile(file);
            EXPECT_FALSE(iniWriteString(section, std::string_view("Written"), std::string_view("yes"), file));
            EXPECT_EQ(readTestFile(file), unchanged);
            continue;
        }
        ASSERT_TRUE(iniWriteString(section, std::string_view("Written"), std::string_view("yes"), file));
        EXPECT_EQ(iniGetString(section, "Written", "", file), "yes") << "[" << section << "]";
    }
    for (const auto& [name, value] : allValues(file)) {
        if (name.second == "written") continue;
        const auto old = before.find(name);
        ASSERT_NE(old, before.end()) << "[" << name.first << "] " << name.second << " appeared";
        EXPECT_EQ(value, old->second) << "[" << name.first << "] " << name.second;
    }
    EXPECT_FALSE(hasTemporaryBeside(file));
}

}  // namespace

TEST(IniFileFuzz, DamagedFilesReadAsTheyStandAndAWriteChangesOnlyItsValue) {
    TestFolder folder;
    const auto file = folder / "damaged.ini";
    using Edit = std::function<void(std::string&)>;
    const struct {
        const char* damage;
        Edit edit;
    } cases[] = {
        {"zero bytes in a line", [](std::string& b) { b.replace(b.find("LOCAL"), 1, std::string("\0\0", 2)); }},
        {"lone CR line ends", [](std::string& b) { for (char& c : b) if (c == '\n') c = '\r'; }},
        {"section header without its bracket", [](std::string& b) { b.erase(b.find("[Other]") + 6, 1); }},
        {"key without its equals sign", [](std::string& b) { b.erase(b.find("ServerType=") + 10, 1); }},
        {"lines of random bytes", [](std::string& b) { b.insert(b.find("Name="), "\x9B]\x81=\xFE[\x01\r\n=\r\n[\r\n]\r\n"); }},
        {"no line end at the end", [](std::string& b) { b.resize(b.size() - 2); }},
        {"cut inside a header", [](std::string& b) { b.resize(b.find("[Other]") + 3); }},
        {"a byte-order mark", [](std::string& b) { b.insert(0, "\xEF\xBB\xBF"); }},
        {"a GBK name whose trail byte is a bracket", [](std::string& b) { b.insert(0, "[\x81]]\r\nK=v\r\n"); }},
        {"a line of a megabyte", [](std::string& b) { b.insert(b.find("Key=1"), std::string(1 << 20, 'x') + "\r\n"); }},
        {"the same section twice", [](std::string& b) { b += "[BASIC]\r\nWorkingMode=SECOND\r\n"; }},
        {"nothing", [](std::string& b) { b.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string bytes = kSample;
        c.edit(bytes);
        expectReadAndOneValueWritten(file, bytes);
    }
    // Seeded damage: bytes flipped, put in, taken out, lines cut.
    std::mt19937 random(fuzzSeed(20261220u));
    for (int round = 0, rounds = fuzzRounds(200); round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = kSample;
        for (int edit = 0, edits = 1 + static_cast<int>(random() % 4); edit < edits && !bytes.empty(); ++edit) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.insert(at, 1, "[]=;\r\n \x81"[random() % 8]); break;
            case 2: bytes.erase(at, 1 + random() % 4); break;
            default: bytes.resize(at); break;
            }
        }
        expectReadAndOneValueWritten(file, bytes);
        // A text with line breaks, quotes and blanks reads back from the damaged store.
        const std::wstring text = L"  a\\b\r\n\"c\"  \u4E2D";
        SettingsStore store(file);
        ASSERT_TRUE(store.setString(L"Strata\\Damaged", L"Text", text));
        EXPECT_EQ(store.getString(L"Strata\\Damaged", L"Text"), text);
    }
}

namespace {

namespace fs = std::filesystem;

// The names in `folder`, to show that a refused write leaves nothing beside
// the file.
std::vector<std::string> iniFolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// An ini write neither replaces a read-only ini nor rebuilds one it cannot
// read from nothing (which would drop every line but the one written): the
// write, a key's deletion and a section's deletion all answer false and
// leave what is there as it was.
TEST(IniFile, AWriteOverAReadOnlyOrUnreadableFileFailsAndKeepsIt) {
    enum class Target { ReadOnly, Folder, LinkLoop };
    for (Target target : {Target::ReadOnly, Target::Folder, Target::LinkLoop}) {
        SCOPED_TRACE(int(target));
        TestFolder folder;
        const fs::path file = folder / "Config.ini";
        switch (target) {
            case Target::ReadOnly:
                writeTestFile(file, kSample);
                fs::permissions(file, fs::perms(0444));
                break;
            case Target::Folder: fs::create_directory(file); break;
            case Target::LinkLoop: fs::create_symlink(file, file); break;
        }
        EXPECT_FALSE(iniWriteString("Basic", std::string_view("WorkingMode"), std::string_view("NET"), file));
        EXPECT_FALSE(iniWriteString("Basic", std::string_view("Port"), std::nullopt, file));
        EXPECT_FALSE(iniWriteString("Other", std::nullopt, std::nullopt, file));
        EXPECT_FALSE(iniWriteString("New", std::string_view("k"), std::string_view("v"), file));
        switch (target) {
            case Target::ReadOnly:
                EXPECT_EQ(readTestFile(file), kSample);
                EXPECT_EQ(iniGetString("Basic", "WorkingMode", "", file), "LOCAL");
                break;
            case Target::Folder: EXPECT_TRUE(fs::is_directory(file)); break;
            case Target::LinkLoop: EXPECT_TRUE(fs::is_symlink(file)); break;
        }
        EXPECT_EQ(iniFolderNames(folder.path()), std::vector<std::string>{"Config.ini"});
    }
}

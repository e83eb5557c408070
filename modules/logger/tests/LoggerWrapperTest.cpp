/*
 * Drives CLoggerWrapper directly, without the module or the registry, and compares the bytes it
 * leaves on disk. The fixture stores a log folder in the test's own settings, names the logger
 * "sys" and gives its writer a fixed clock, so that whole lines can be compared. Each open reads
 * the folder setting anew, which lets a test change the setting and open again. A logger made
 * inside a test runs on the real clock, so there only the end of a line or the number of lines is
 * checked.
 */
#include "JournalTestSupport.h"

#include "modules/logger/CLoggerWrapper.h"
#include "modules/logger/LogFileWriter.h"
#include "platform/os/TextCodec.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

platform::LocalTime fixedLocalTime() {
    platform::LocalTime t;
    t.year = 2016;
    t.month = 3;
    t.day = 5;
    t.hour = 9;
    t.minute = 7;
    t.second = 1;
    t.milliseconds = 42;
    return t;
}

// The small values show the zero padding: month 3 has to read "03" and 42 milliseconds "042".
constexpr const char* kFixedTime = "2016/03/05 09:07:01:042";

// Number of this process's open files that are `file`.
int openDescriptorsOf(const fs::path& file) {
    int count = 0;
    std::error_code error;
    // The links under /proc/self/fd name real paths, so the wanted path is resolved first; a
    // symbolic link in the temporary folder's path would otherwise hide a match.
    const fs::path wanted = fs::canonical(file, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == wanted) ++count;
    }
    return count;
}

class LoggerWrapperTest : public JournalFolderTest {
protected:
    void SetUp() override {
        JournalFolderTest::SetUp();
        mLogFolder = mRoot / "logs";
        setLogFolder(platform::utf8ToWide(mLogFolder.string()) + L"/");
        // The category becomes the file name, here "sys.log".
        mLogger.setCategory(L"sys");
        mLogger.writer()->setClock(&fixedLocalTime);
    }

    fs::path sysLog() const { return mLogFolder / "sys.log"; }

    fs::path mLogFolder;
    CLoggerWrapper mLogger;
};

TEST_F(LoggerWrapperTest, WritesTimeLevelPlaceAndMessageOneLineEach) {
    ASSERT_TRUE(mLogger.open());
    mLogger.subLog(3, "a", 12, "f", "x");
    // Compares the raw bytes, so that the line feed, which fileLines strips, is checked as well.
    EXPECT_EQ(readTestFile(sysLog()), std::string(kFixedTime) + "  [error:3], [a:12:f]----x\n");

    // Level 0 lies outside the named range: it takes the name "debug" but keeps its own number,
    // giving "[debug:0]".
    const std::pair<int, const char*> levels[] = {{1, "oper"},   {2, "fatal"}, {3, "error"}, {4, "warn"},
                                                  {5, "notice"}, {6, "info"},  {7, "debug"}, {0, "debug"}};
    for (const auto& [level, text] : levels) mLogger.subLog(level, "src/b.cpp", 7, "g", "m");
    std::vector<std::string> lines = fileLines(sysLog());
    // The line written above is still there, so the eight levels make nine lines and level i
    // stands at index i + 1.
    ASSERT_EQ(lines.size(), 1 + std::size(levels));
    for (size_t i = 0; i < std::size(levels); ++i) {
        EXPECT_EQ(lines[i + 1], std::string(kFixedTime) + "  [" + levels[i].second + ":" +
                                    std::to_string(levels[i].first) + "], [src/b.cpp:7:g]----m");
    }
}

TEST_F(LoggerWrapperTest, TextsAreArgumentsAndNullTextsAreEmpty) {
    ASSERT_TRUE(mLogger.open());
    // The casts choose between the narrow and the wide overload, which a bare null could not do.
    mLogger.subLog(4, nullptr, -1, nullptr, static_cast<const char*>(nullptr));
    // The percent signs have to come out unchanged. If one of these texts were used as a format,
    // "%s" and "%n" would look for arguments that were never passed.
    mLogger.subLog(4, "%s", 0, "%n", "100% %s%n");
    mLogger.subLog(4, "w", 1, "f", static_cast<const wchar_t*>(nullptr));
    const std::string prefix = std::string(kFixedTime) + "  [warn:4], [";
    EXPECT_EQ(fileLines(sysLog()), (std::vector<std::string>{prefix + ":-1:]----", prefix + "%s:0:%n]----100% %s%n",
                                                             prefix + "w:1:f]----"}));
}

TEST_F(LoggerWrapperTest, WideTextsBecomeGbkAndNarrowTextsKeepTheirBytes) {
    ASSERT_TRUE(mLogger.open());
    // The last character but one does not exist in GBK and becomes a single "?", while the text on
    // both sides survives.
    mLogger.subLog(6, "a", 1, "f", L"\u4e2d\u6587 \U0001F600!");
    // The byte ff is no valid GBK text, which shows that narrow texts are neither decoded nor
    // checked on their way to the file.
    mLogger.subLog(6, "a", 2, "f", "\xd6\xd0\xff raw");
    const std::string prefix = std::string(kFixedTime) + "  [info:6], [a:";
    EXPECT_EQ(fileLines(sysLog()), (std::vector<std::string>{prefix + "1:f]----\xd6\xd0\xce\xc4 ?!",
                                                             prefix + "2:f]----\xd6\xd0\xff raw"}));
}

TEST_F(LoggerWrapperTest, AppendsToTheLinesOfEarlierRuns) {
    fs::create_directories(mLogFolder);
    writeTestFile(sysLog(), "earlier line\n");
    ASSERT_TRUE(mLogger.open());
    mLogger.subLog(3, "a", 12, "f", "x");
    mLogger.close();
    // A second logger on the same file stands for the next run of a program.
    CLoggerWrapper second;
    second.setCategory(L"sys");
    ASSERT_TRUE(second.open());
    second.subLog(5, "b", 1, "g", "y");
    std::vector<std::string> lines = fileLines(sysLog());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier line");
    EXPECT_EQ(lines[1], std::string(kFixedTime) + "  [error:3], [a:12:f]----x");
    EXPECT_TRUE(lines[2].ends_with("  [notice:5], [b:1:g]----y")) << lines[2];
}

TEST_F(LoggerWrapperTest, ASecondOpenClosesTheFirstFile) {
    ASSERT_TRUE(mLogger.open());
    mLogger.subLog(3, "a", 1, "f", "first");
    EXPECT_EQ(openDescriptorsOf(sysLog()), 1);

    const fs::path otherFolder = mRoot / "other";
    // Changing the setting does not move the file that is open; the new folder counts from the
    // next open.
    setLogFolder(platform::utf8ToWide(otherFolder.string()) + L"/");
    ASSERT_TRUE(mLogger.open());
    mLogger.subLog(3, "a", 2, "f", "second");
    // The old file must be closed and not merely left unused, or each reopening would leave a
    // descriptor behind.
    EXPECT_EQ(openDescriptorsOf(sysLog()), 0);
    EXPECT_EQ(fileLines(sysLog()).size(), 1u);
    EXPECT_EQ(fileLines(otherFolder / "sys.log"), (std::vector<std::string>{std::string(kFixedTime) +
                                                                             "  [error:3], [a:2:f]----second"}));
    mLogger.close();
    EXPECT_EQ(openDescriptorsOf(otherFolder / "sys.log"), 0);
    mLogger.subLog(3, "a", 3, "f", "after close");
    EXPECT_EQ(fileLines(otherFolder / "sys.log").size(), 1u);
}

TEST_F(LoggerWrapperTest, TheFolderComesFromTheSettingOrDefaultsToTheUsersDataFolder) {
    struct Case {
        const char* name;
        std::wstring setting;  // empty: no value stored
        fs::path expected;
    };
    const std::wstring root = platform::utf8ToWide(mRoot.path().string());
    // The setting and the file name are joined as text, so "/e/pre" gives "presys.log" in folder
    // e. Backslashes separate folders just as slashes do.
    const Case cases[] = {
        {"slash", root + L"/a/b/", mRoot / "a" / "b" / "sys.log"},
        {"backslash", root + L"\\c\\d\\", mRoot / "c" / "d" / "sys.log"},
        {"no separator: the name follows the text", root + L"/e/pre", mRoot / "e" / "presys.log"},
        {"default", L"", defaultLogFolder() / "sys.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting.empty()) setLogFolder(L"");
        else setLogFolder(c.setting);
        // The folder is answered as it was stored, backslashes included; they are turned into real
        // folders only when the file is opened.
        EXPECT_EQ(journalLogFolder(), c.setting.empty() ? platform::utf8ToWide(defaultLogFolder().string()) + L"/"
                                                        : c.setting);
        CLoggerWrapper logger;
        logger.setCategory(L"sys");
        ASSERT_TRUE(logger.open());
        logger.subLog(3, "a", 1, "f", "x");
        // The cases lead to different files, so each file holds just its own line.
        EXPECT_EQ(fileLines(c.expected).size(), 1u);
        struct stat info {};
        ASSERT_EQ(::stat(c.expected.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "a folder the logger creates is the user's alone";
    }
}

TEST_F(LoggerWrapperTest, LinesBeforeOpenOrAfterAFailedOpenAreLostQuietly) {
    mLogger.subLog(3, "a", 1, "f", "before open");
    // The folder is made by open, so a logger that was never opened leaves no trace on disk.
    EXPECT_FALSE(fs::exists(mLogFolder));

    // A folder below a plain file cannot be made.
    writeTestFile(mRoot / "plain", "x");
    setLogFolder(platform::utf8ToWide((mRoot / "plain" / "sub").string()) + L"/");
    EXPECT_FALSE(mLogger.open());
    mLogger.subLog(3, "a", 2, "f", "lost");
    mLogger.flush();

    // A name longer than the logger accepts is not opened either.
    std::wstring deep = platform::utf8ToWide(mRoot.path().string());
    while (deep.size() + 8 <= kJournalMaxFileName) deep += L"/deeper";
    // The loop stops once deep.size() + 8 exceeds the limit. Those eight are the slash added here
    // and the seven characters of "sys.log", so the full name is just too long.
    setLogFolder(deep + L"/");
    EXPECT_FALSE(mLogger.open());
    // Not even the first missing folder was made, so a name that is too long is turned down before
    // anything is created.
    EXPECT_FALSE(fs::exists(mRoot / "deeper"));

    // The next open tries again.
    setLogFolder(platform::utf8ToWide(mLogFolder.string()) + L"/");
    ASSERT_TRUE(mLogger.open());
    mLogger.subLog(3, "a", 3, "f", "kept");
    // The earlier lines do not turn up later: they were dropped, not held back for the next open.
    EXPECT_EQ(fileLines(sysLog()),
              (std::vector<std::string>{std::string(kFixedTime) + "  [error:3], [a:3:f]----kept"}));
}

TEST_F(LoggerWrapperTest, LinesOfManyThreadsStayWhole) {
    mLogger.writer()->setClock(nullptr);  // the real clock
    ASSERT_TRUE(mLogger.open());
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            const std::string function = "thread" + std::to_string(t);
            for (int i = 0; i < kLines; ++i) {
                const int level = 1 + (t + i) % 7;
                // Straight to the line writer, or formatted first, as the library's callers log.
                const bool formatted = i % 4 >= 2;
                if (i % 2 && formatted) mLogger.log(level, "w.cpp", i, function.c_str(), L"%s \u4e2d line", L"wide");
                else if (i % 2) mLogger.subLog(level, "w.cpp", i, function.c_str(), L"wide \u4e2d line");
                else if (formatted) mLogger.log(level, "n.cpp", i, function.c_str(), "%s line", "narrow");
                else mLogger.subLog(level, "n.cpp", i, function.c_str(), "narrow line");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // The pattern has to match the whole line, so a line with a piece of another in it fails. The
    // wide text is expected in GBK, d6 d0.
    const std::regex pattern(
        R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}  \[(oper|fatal|error|warn|notice|info|debug):([1-7])\], )"
        R"(\[(w|n)\.cpp:(\d+):thread(\d)\]----(wide \xd6\xd0 line|narrow line))");
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kLines, 0));
    const char* levelTexts[] = {"", "oper", "fatal", "error", "warn", "notice", "info", "debug"};
    const std::vector<std::string> lines = fileLines(sysLog());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
        const int level = std::stoi(m[2]);
        const int index = std::stoi(m[4]);
        const int thread = std::stoi(m[5]);
        // Both numbers index the table below, so a wrong one has to end the test here.
        ASSERT_LT(index, kLines);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(m[1], levelTexts[level]) << line;
        EXPECT_EQ(level, 1 + (thread + index) % 7) << line;
        EXPECT_EQ(m[3] == "w", index % 2 == 1) << line;
        ++seen[thread][index];
    }
    // The total of 8000 lines alone could hide one lost line behind one written twice; the table
    // shows that each came exactly once.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[t][i], 1) << t << ":" << i;
}

}  // namespace

// The viewer's text log: where it goes and what an entry looks like.
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"
#include "viewer/shell/AppLogger.h"

#include <gtest/gtest.h>

#include <unistd.h>


namespace fs = std::filesystem;

namespace {

// Checks the log by writing entries through a logger and comparing the whole file, byte for byte,
// with the expected text. Each logger takes the function below as its clock, so the time stamp is
// the same constant in every entry, and entry() builds the expected text around that stamp. Most
// tests read the file while the logger is still open, so an entry has to be in the file by the
// time Log returns.
platform::LocalTime fixedTime() {
    platform::LocalTime time;
    time.year = 2024;
    time.month = 1;
    time.day = 2;
    time.hour = 3;
    time.minute = 4;
    time.second = 5;
    time.milliseconds = 6;
    return time;
}

// Fits only calls that log as "a.cpp", 79. The resize pads "[INFO]" with three spaces, while
// "[WARNING]" already has nine characters and so touches the bracket of the time.
std::string entry(const char* tag, const std::string& message) {
    std::string padded = tag;
    padded.resize(9, ' ');
    return padded + "[2024-01-02 03:04:05.006] a.cpp(79):\n" + message + "\n";
}

TEST(AppLogger, EntryIsTwoLinesWithTheTagPaddedToNine) {
    TestFolder folder;
    AppLogger log((folder / "RkEditor.log").string(), &fixedTime);
    ASSERT_TRUE(log.IsOpen());
    log.Log("a.cpp", 79, 1, "%s", "x");
    // Spelled out rather than built by entry(), so that a mistake in the helper cannot hide one in
    // the layout.
    EXPECT_EQ(readTestFile(folder / "RkEditor.log"), "[INFO]   [2024-01-02 03:04:05.006] a.cpp(79):\nx\n");
}

TEST(AppLogger, LevelsAndTheirTags) {
    struct Case {
        int32_t level;
        const char* tag;  // null: not written
    };
    // Levels below 1 write nothing, and those above 4 share the tag of 4.
    const Case kCases[] = {{-1, nullptr}, {0, nullptr},       {1, "[INFO]"}, {2, "[WARNING]"},
                           {3, "[ERROR]"}, {4, "[FATAL]"}, {7, "[FATAL]"}};
    for (const Case& c : kCases) {
        // A new folder for each level, so the file holds that level's entry alone.
        TestFolder folder;
        AppLogger log((folder / "levels.log").string(), &fixedTime);
        log.Log("a.cpp", 79, c.level, "level %d", static_cast<int>(c.level));
        std::string expected = c.tag ? entry(c.tag, "level " + std::to_string(c.level)) : "";
        EXPECT_EQ(readTestFile(folder / "levels.log"), expected) << c.level;
    }
}

TEST(AppLogger, MessagesLongerThan1024CharactersAreNotLogged) {
    TestFolder folder;
    AppLogger log((folder / "long.log").string(), &fixedTime);
    const std::string longest(1024, 'a');
    log.Log("a.cpp", 79, 1, "%s", longest.c_str());
    // 1025 characters once formatted, though neither argument exceeds the limit alone: the notice
    // takes the message's place under the same tag.
    log.Log("a.cpp", 79, 1, "%s%c", longest.c_str(), 'b');
    EXPECT_EQ(readTestFile(folder / "long.log"), entry("[INFO]", longest) + entry("[INFO]", "TOO LONG,CAN NOT LOG!"));
}

TEST(AppLogger, OutsideTextIsWrittenAsItIs) {
    TestFolder folder;
    AppLogger log((folder / "text.log").string(), &fixedTime);
    // The percent signs arrive as an argument and must not be formatted again; the last two bytes
    // are not valid UTF-8 and must pass unconverted.
    const std::string outside = "50%s done %n \xD6\xD0";
    log.Log("a.cpp", 79, 3, "read %s", outside.c_str());
    EXPECT_EQ(readTestFile(folder / "text.log"), entry("[ERROR]", "read " + outside));
}

TEST(AppLogger, EntriesOfEarlierRunsStay) {
    TestFolder folder;
    const std::string path = (folder / "kept.log").string();
    // This temporary logger is gone at the end of the statement, so the second one opens an
    // existing file and must append to it.
    AppLogger(path, &fixedTime).Log("a.cpp", 79, 1, "first");
    AppLogger second(path, &fixedTime);
    second.Log("a.cpp", 79, 2, "second");
    second.Close();
    EXPECT_FALSE(second.IsOpen());
    second.Log("a.cpp", 79, 2, "after closing");
    EXPECT_EQ(readTestFile(path), entry("[INFO]", "first") + entry("[WARNING]", "second"));
}

TEST(AppLogger, FileNamesResolveAsTheProgramExpects) {
    TestFolder folder;
    // An absolute name with missing folders: they are made.
    AppLogger absolute((folder / "a" / "b" / "x.log").string(), &fixedTime);
    EXPECT_TRUE(absolute.IsOpen());
    EXPECT_EQ(absolute.FilePath(), folder / "a" / "b" / "x.log");

    // Relative names lie below the program's folder, with either separator.
    const std::string below = "log-test-" + std::to_string(::getpid());
    {
        AppLogger relative(below + "\\sub\\y.log", &fixedTime);
        // The leading backslash does not make the name absolute.
        AppLogger rooted("\\" + below + "\\z.log", &fixedTime);
        EXPECT_EQ(relative.FilePath(), platform::programFolder() / below / "sub" / "y.log");
        EXPECT_EQ(rooted.FilePath(), platform::programFolder() / below / "z.log");
        EXPECT_TRUE(relative.IsOpen());
        EXPECT_TRUE(rooted.IsOpen());
    }
    // This folder lies outside the test folder, so the test removes it itself, after the block
    // above has destroyed both loggers.
    fs::remove_all(platform::programFolder() / below);

    // An empty name: "YLog(<program>).log" in the current folder, no folder made.
    const fs::path saved = fs::current_path();
    fs::current_path(folder.path());
    {
        AppLogger unnamed("", &fixedTime);
        unnamed.Log("a.cpp", 79, 1, "x");
        EXPECT_EQ(unnamed.FilePath(), fs::path("YLog(" + platform::programPath().filename().string() + ").log"));
    }
    // The current folder belongs to the whole process, so it is put back for later tests.
    fs::current_path(saved);
    EXPECT_EQ(readTestFile(folder / ("YLog(" + platform::programPath().filename().string() + ").log")),
              entry("[INFO]", "x"));
}

TEST(AppLogger, AFileThatCannotBeOpenedSilencesTheLog) {
    TestFolder folder;
    // A folder with the log's name makes the opening fail even for root, whom file permissions
    // would not stop.
    fs::create_directories(folder / "dir.log");
    AppLogger log((folder / "dir.log").string(), &fixedTime);
    EXPECT_FALSE(log.IsOpen());
    log.Log("a.cpp", 79, 3, "nothing");
    EXPECT_TRUE(fs::is_directory(folder / "dir.log"));
}

}  // namespace

// The log library Eventsink as the transports load it: a copy in a folder of
// its own, its seven entry points bound by name, its settings file beside it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using InitLogFn = int (*)(const char*, uint32_t);
using FiniLogFn = int (*)();
using WriteLogFn = int (*)(int, const char*, uint32_t);
using GetIntFn = int (*)();
using RegModuleNameFn = int (*)(const char*, uint32_t);

// A copy of the library in a temporary folder, loaded for the test.
class LogLibrary {
public:
    // The library is run from a copy so that settings and logs land in a folder this object owns.
    // STRATA_BIN_DIR must name the folder that holds Eventsink.so. The process id in the folder
    // name keeps test processes running at the same time apart.
    LogLibrary() {
        m_folder = std::filesystem::temp_directory_path() / ("eventsink_test_" + std::to_string(getpid()));
        // Leftovers of an earlier process with the same id have to go, because copy_file fails
        // when its target exists.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(std::filesystem::path(std::getenv("STRATA_BIN_DIR")) / "Eventsink.so",
                                   m_folder / "Eventsink.so");
    }
    // The loop calls finiLog until it returns something other than 0, so a test that stopped
    // halfway with starts still open is wound down before dlclose. Without a handle there is
    // nothing to finish, and just the folder is removed.
    ~LogLibrary() {
        if (m_handle) {
            // Every start is finished, so the library holds nothing when it goes.
            while (finiLog && finiLog() == 0) {
            }
            dlclose(m_handle);
        }
        std::filesystem::remove_all(m_folder);
    }

    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. A missing entry
    // point also gives false, while the handle stays set for the destructor to close.
    bool Load() {
        m_handle = dlopen((m_folder / "Eventsink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) return false;
        initLog = reinterpret_cast<InitLogFn>(dlsym(m_handle, "InitLog"));
        finiLog = reinterpret_cast<FiniLogFn>(dlsym(m_handle, "FiniLog"));
        writeLog = reinterpret_cast<WriteLogFn>(dlsym(m_handle, "WriteLog"));
        getLogLevel = reinterpret_cast<GetIntFn>(dlsym(m_handle, "GetLogLevel"));
        regModuleName = reinterpret_cast<RegModuleNameFn>(dlsym(m_handle, "RegModuleName"));
        getLogMsgCount = reinterpret_cast<GetIntFn>(dlsym(m_handle, "GetLogMsgCount"));
        getLogErrorCount = reinterpret_cast<GetIntFn>(dlsym(m_handle, "GetLogErrorCount"));
        return initLog && finiLog && writeLog && getLogLevel && regModuleName && getLogMsgCount && getLogErrorCount;
    }

    // Binary mode writes the text unchanged. The stream makes no folders, so `file` has to lie in
    // a folder that exists.
    void Write(const std::string& file, const std::string& text) {
        std::ofstream(m_folder / file, std::ios::binary) << text;
    }

    // The lines of a log file without their times ("2016/03/05 09:07:01:042" and two blanks).
    std::vector<std::string> Lines(const std::filesystem::path& file) const {
        // A file that cannot be opened yields no lines, so a missing log shows up as a failed
        // comparison in the caller.
        std::ifstream in(m_folder / file, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // The time takes 23 characters and the two blanks bring the prefix to 25, so the text
            // starts at index 25. A line with no text after the prefix fails here but is still
            // returned whole.
            EXPECT_GT(line.size(), 25u) << line;
            EXPECT_EQ(line.substr(23, 2), "  ") << line;
            lines.push_back(line.size() > 25 ? line.substr(25) : line);
        }
        return lines;
    }

    const std::filesystem::path& Folder() const { return m_folder; }

    // The pointers are null until Load() binds them, so a test must assert Load() before its first
    // call.
    InitLogFn initLog = nullptr;
    FiniLogFn finiLog = nullptr;
    WriteLogFn writeLog = nullptr;
    GetIntFn getLogLevel = nullptr;
    RegModuleNameFn regModuleName = nullptr;
    GetIntFn getLogMsgCount = nullptr;
    GetIntFn getLogErrorCount = nullptr;

private:
    std::filesystem::path m_folder;
    void* m_handle = nullptr;
};

}  // namespace

TEST(Eventsink, TheSettingsBesideTheLibraryChooseTheFileAndTheLevel) {
    LogLibrary library;
    // The backslash in the setting acts as a folder separator: the log is read back below from
    // logs/client.log, in a folder that the library has to make.
    library.Write("RkCoLog.ini", "[Log]\nFile=logs\\client.log\nLevel=3\n");
    ASSERT_TRUE(library.Load()) << dlerror();
    // Until a start succeeds, these calls answer -1 and leave no line behind, as the expected list
    // below shows.
    EXPECT_EQ(library.writeLog(0, "before the start", 7), -1);
    EXPECT_EQ(library.getLogLevel(), -1);
    EXPECT_EQ(library.regModuleName("Sockrelay", 7), -1);
    EXPECT_EQ(library.getLogMsgCount(), -1);

    ASSERT_EQ(library.initLog("RkCoLog.ini", 7), 0);
    EXPECT_EQ(library.regModuleName("Sockrelay", 7), 0);
    EXPECT_EQ(library.getLogLevel(), 3);
    EXPECT_EQ(library.writeLog(3, " 0052> connected", 7), 0);
    EXPECT_EQ(library.writeLog(5, " 0052> a packet: above the level", 7), 0);
    // The carriage return and the line feed each become a blank, which keeps one message on one
    // line of the log.
    EXPECT_EQ(library.writeLog(0, " 0052> failed\r\nsecond line", 7), 0);
    // No name was registered for module 9, so its number stands in the line where a name would be.
    EXPECT_EQ(library.writeLog(1, " 0053> from a module without a name", 9), 0);
    // Levels 3, 0 and 1 were written and count as three; level 5 is above the limit of 3 and is
    // not counted. The one error is the level 0 message.
    EXPECT_EQ(library.getLogMsgCount(), 3);
    EXPECT_EQ(library.getLogErrorCount(), 1);
    EXPECT_EQ(library.finiLog(), 0);
    EXPECT_EQ(library.finiLog(), -1) << "nothing left to finish";
    EXPECT_EQ(library.writeLog(0, "after the finish", 7), -1);

    const std::vector<std::string> expected = {
        "Eventsink: module 7 starts logging with " + (library.Folder() / "RkCoLog.ini").string(),
        "Eventsink: module 7 is Sockrelay",
        "Sockrelay(3) 0052> connected",
        "Sockrelay(0) 0052> failed  second line",
        "9(1) 0053> from a module without a name",
        "Eventsink: the log is closed",
    };
    EXPECT_EQ(library.Lines("logs/client.log"), expected);
    // With File set, no log is made under the default name, which is the settings name with the
    // ending .log.
    EXPECT_FALSE(std::filesystem::exists(library.Folder() / "RkCoLog.log"));
}

TEST(Eventsink, TransportsOfOneProcessShareTheLogUntilTheLastFinishes) {
    LogLibrary library;
    // Neither File nor Level is given, so the defaults apply: the log is RkCoLog.log, level 100 is
    // still written and level 101 is dropped although the call returns 0.
    library.Write("RkCoLog.ini", "[Log]\n");
    ASSERT_TRUE(library.Load()) << dlerror();
    ASSERT_EQ(library.initLog("RkCoLog.ini", 1), 0);
    library.regModuleName("Sockrelay", 1);
    ASSERT_EQ(library.initLog("RkCoLog.ini", 2), 0);
    library.regModuleName("Webrelay", 2);
    EXPECT_EQ(library.writeLog(100, "tcp", 1), 0);
    EXPECT_EQ(library.writeLog(101, "over every level", 2), 0);
    // Two starts are open, so this finish leaves one and the file stays open for module 2.
    EXPECT_EQ(library.finiLog(), 0);
    EXPECT_EQ(library.writeLog(3, "http", 2), 0) << "the other transport still logs";
    EXPECT_EQ(library.finiLog(), 0);
    EXPECT_EQ(library.writeLog(3, "gone", 2), -1);

    const std::vector<std::string> lines = library.Lines("RkCoLog.log");
    // Two start lines and two name lines fill indexes 0 to 3; then come the level 100 message, the
    // first finish, the http message and the closing line. The dropped level 101 message would
    // make it nine.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "Sockrelay(100)tcp");
    EXPECT_EQ(lines[5], "Eventsink: a module stops logging");
    EXPECT_EQ(lines[6], "Webrelay(3)http");
    EXPECT_EQ(lines[7], "Eventsink: the log is closed");

    // A later start opens the file again and appends to it.
    ASSERT_EQ(library.initLog("RkCoLog.ini", 1), 0);
    // The message count begins again at zero with the new start, although the file keeps its old
    // lines.
    EXPECT_EQ(library.getLogMsgCount(), 0);
    EXPECT_EQ(library.finiLog(), 0);
    // The eight earlier lines are joined by one start line and one closing line.
    EXPECT_EQ(library.Lines("RkCoLog.log").size(), 10u);
}

TEST(Eventsink, ALogFileThatCannotBeOpenedLeavesLoggingSilent) {
    LogLibrary library;
    // A plain file holds the name that the log's folder needs, so the folder cannot be made.
    library.Write("blocked", "a file where the log's folder would be");
    library.Write("RkCoLog.ini", "[Log]\nFile=blocked/client.log\n");
    ASSERT_TRUE(library.Load()) << dlerror();
    // A failed start does not count as a start, which is why the finish below has nothing to end
    // and returns -1.
    EXPECT_EQ(library.initLog("RkCoLog.ini", 7), -1);
    EXPECT_EQ(library.writeLog(0, "lost", 7), -1);
    EXPECT_EQ(library.getLogLevel(), -1);
    EXPECT_EQ(library.finiLog(), -1);
}

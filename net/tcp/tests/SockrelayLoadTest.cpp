// The library as its host loads it: a copy of Sockrelay in a folder of its
// own, with or without "Sockrelay.ini" and "RkCoLog.ini" beside it, loaded
// and unloaded at run time. The exports are bound by their decorated names,
// as the callers' import tables bind them.
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TransMsgFn = int (*)(const std::string&, uint32_t, const CMsgContent&, CMsgContent&);
using LoginFn = int (*)(int, const char*, const CTeamadminInfo&, const std::string&, uint32_t, CMsgContent&);
using VoidIntFn = int (*)();

constexpr char kTransMsg[] = "_Z15NetworkTransMsgRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjRK11CMsgContentRS7_";
constexpr char kLogin[] =
    "_Z12NetworkLoginiPKcRK14CTeamadminInfoRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjR11CMsgContent";
constexpr char kTransInit[] = "_Z16NetworkTransInitv";
constexpr char kHearBeat[] = "_Z15NetworkHearBeatv";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A folder holding a copy of the library and of the stand-in log library.
class LibraryFolder {
public:
    explicit LibraryFolder(const std::string& name) {
        m_path = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        const std::filesystem::path bin = std::getenv("STRATA_BIN_DIR");
        for (const char* file : {"Sockrelay.so", "Eventsink.so"}) {
            std::filesystem::copy_file(bin / file, m_path / file);
        }
    }
    ~LibraryFolder() {
        Unload();
        std::filesystem::remove_all(m_path);
    }

    void Write(const std::string& file, const std::string& text) { std::ofstream(m_path / file, std::ios::binary) << text; }

    bool Load() {
        m_handle = dlopen((m_path / "Sockrelay.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        return m_handle != nullptr;
    }

    void Unload() {
        if (m_handle) dlclose(m_handle);
        m_handle = nullptr;
    }

    template <typename Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(m_handle, name));
    }

    bool LogLibraryLoaded() const {
        void* handle = dlopen((m_path / "Eventsink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    void* m_handle = nullptr;
};

}  // namespace

TEST(SockrelayLoad, WorkingModeIsReadOnEveryCall) {
    LibraryFolder folder("sockrelay_mode");
    ASSERT_TRUE(folder.Load()) << dlerror();
    auto transInit = folder.Function<VoidIntFn>(kTransInit);
    auto hearBeat = folder.Function<VoidIntFn>(kHearBeat);
    ASSERT_TRUE(transInit && hearBeat);
    EXPECT_EQ(transInit(), 0) << "no settings file: the TCP transport";
    struct Case {
        std::string settings;
        int result;
    };
    // The local server of this build refuses to start, which tells the modes apart.
    const Case cases[] = {{"[Basic]\nWorkingMode=net\n", 0},   {"[Basic]\nWorkingMode=LOCAL\n", -1},
                          {"[Basic]\nWorkingMode=TCP\n", -1},  {"[Basic]\nWorkingMode=\n", -1},
                          {"[Other]\nWorkingMode=LOCAL\n", 0}, {"[Basic]\nWorkingMode = NET \n", 0}};
    for (const Case& c : cases) {
        folder.Write("Sockrelay.ini", c.settings);
        EXPECT_EQ(transInit(), c.result) << c.settings;
    }
    folder.Write("Sockrelay.ini", "[Basic]\nWorkingMode=LOCAL\n");
    EXPECT_EQ(hearBeat(), 0) << "the local mode has no heartbeat";
    EXPECT_FALSE(folder.LogLibraryLoaded()) << "without RkCoLog.ini the log library is never loaded";
}

TEST(SockrelayLoad, LogsThroughEventsinkWhenItsSettingsFileIsPresent) {
    collabtest::CollabTestPeer peer;
    peer.SetHandler(collabtest::CollabTestPeer::LoginHandler(77));
    ASSERT_TRUE(peer.Start());
    LibraryFolder folder("sockrelay_log");
    folder.Write("RkCoLog.ini", "[Log]\n");
    ASSERT_TRUE(folder.Load()) << dlerror();
    EXPECT_TRUE(folder.LogLibraryLoaded());

    auto transInit = folder.Function<VoidIntFn>(kTransInit);
    auto login = folder.Function<LoginFn>(kLogin);
    auto transMsg = folder.Function<TransMsgFn>(kTransMsg);
    ASSERT_TRUE(transInit && login && transMsg);
    ASSERT_EQ(transInit(), 0);
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "zhang");
    const std::string digest = "0123456789abcdef0123456789abcdef";
    SetInfoText(user.UserPwd, digest);
    CAutoBuf loginBlock(2048), requestBlock(1024), replyBlock(1024);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(login(7, "Teamlogin", user, "127.0.0.1", peer.Port(), loginReply), 0);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(200);
    ASSERT_EQ(transMsg("127.0.0.1", peer.Port(), request, reply), 0);

    auto start = std::chrono::steady_clock::now();
    folder.Unload();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000))
        << "the timer thread stops promptly at unload";

    const std::string log = ReadFile(folder.Path() / "RkCoLog.ini.log");
    const auto lines = Lines(log);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front().rfind("InitLog|RkCoLog.ini|", 0), 0u);
    const std::string moduleId = lines.front().substr(std::string("InitLog|RkCoLog.ini|").size());
    EXPECT_EQ(lines[1], "RegModuleName|Sockrelay|" + moduleId);
    EXPECT_EQ(lines.back(), "FiniLog");
    int inits = 0, finis = 0, writes = 0;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, " %04d> ", static_cast<int>(gettid()));
    for (const std::string& line : lines) {
        inits += line.rfind("InitLog|", 0) == 0;
        finis += line == "FiniLog";
        if (line.rfind("WriteLog|", 0) == 0) {
            ++writes;
            EXPECT_NE(line.find("|" + moduleId + "| "), std::string::npos) << line;
        }
    }
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(finis, 1);
    EXPECT_GT(writes, 10);
    EXPECT_NE(log.find(std::string(prefix) + "_____________________________Begin Call Func ID=200"), std::string::npos);
    EXPECT_NE(log.find("  Begin Send"), std::string::npos);
    EXPECT_EQ(log.find(digest), std::string::npos) << "no password digest reaches the log";
}

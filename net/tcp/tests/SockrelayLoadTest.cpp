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
#include <cstring>
#include <memory>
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

// These are Itanium C++ ABI names, so the parameter types are part of them (the j before the last
// parameters is uint32_t). Changing a parameter of an export makes dlsym return null here. The
// return type is not encoded, so it must be kept equal to the aliases above by hand.
constexpr char kTransMsg[] = "_Z15NetworkTransMsgRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjRK11CMsgContentRS7_";
constexpr char kLogin[] =
    "_Z12NetworkLoginiPKcRK14CTeamadminInfoRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjR11CMsgContent";
constexpr char kTransInit[] = "_Z16NetworkTransInitv";
constexpr char kHearBeat[] = "_Z15NetworkHearBeatv";
constexpr char kLocalTransFini[] = "_Z22LOCAL_NetworkTransFiniv";

// A file that cannot be opened reads as an empty string, so a check that some text is absent means
// something only beside one that finds text.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The width of a log line's time and the two blanks after it ("2016/03/05 09:07:01:042  ").
constexpr size_t kLogTimeWidth = 25;

// A final newline adds no empty line: "a\nb\n" gives two lines, so the last element is the last
// line written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The C++ library's unique symbols (static locals of inline templates, such
// as the digit table of std::to_string) bind to the first loaded object that
// defines them, and that object is never unloaded again. So that the copies
// the tests load are really unloaded, whatever test runs first, a copy of
// the library of its own is loaded once per process and kept; its folder
// goes at once, the loaded file stays mapped.
void KeepAFirstCopyLoaded() {
    static const bool kept = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("sockrelay_first_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(std::getenv("STRATA_BIN_DIR")) / "Sockrelay.so",
                                   folder / "Sockrelay.so", std::filesystem::copy_options::overwrite_existing);
        const bool loaded = dlopen((folder / "Sockrelay.so").c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr;
        std::filesystem::remove_all(folder);
        return loaded;
    }();
    EXPECT_TRUE(kept) << dlerror();
}

// A folder holding a copy of the library and of the log library.
class LibraryFolder {
public:
    // The process id keeps test processes running side by side apart. Whatever an earlier run left
    // is removed first, because copy_file without options throws when the target exists.
    // STRATA_BIN_DIR must name the folder of the built modules. The log library is copied in every
    // case, so whether it gets loaded does not hinge on its being there.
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
        // The library goes first, while the folder it may still write its log into exists.
        Unload();
        std::filesystem::remove_all(m_path);
    }

    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the next call into the library. An existing file is replaced, not added to.
    void Write(const std::string& file, const std::string& text) { std::ofstream(m_path / file, std::ios::binary) << text; }

    // A copy of a module of the build under another name.
    void CopyModule(const std::string& module, const std::string& name) {
        std::filesystem::copy_file(std::filesystem::path(std::getenv("STRATA_BIN_DIR")) / module, m_path / name);
    }

    // Files that the library looks for while loading must be written before this call. Each
    // folder's copy is a file of its own, so the loader maps it apart from the copy kept above,
    // with its own static data.
    bool Load() {
        KeepAFirstCopyLoaded();
        m_handle = dlopen((m_path / "Sockrelay.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        return m_handle != nullptr;
    }

    // Clearing the handle lets a test unload early and the destructor call this again. Pointers
    // taken from Function are dead afterwards.
    void Unload() {
        if (m_handle) dlclose(m_handle);
        m_handle = nullptr;
    }

    // Gives null for a name the library does not export, which the tests assert on before calling.
    // The cast checks nothing: Fn must match the function behind the name.
    template <typename Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(m_handle, name));
    }

    bool LogLibraryLoaded() const {
        // RTLD_NOLOAD loads nothing and succeeds only for an object already in the process.
        // Success adds a reference, which is given back at once; otherwise the question itself
        // would keep the log library loaded.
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
    auto transMsg = folder.Function<TransMsgFn>(kTransMsg);
    ASSERT_TRUE(transInit && hearBeat && transMsg);
    EXPECT_EQ(transInit(), 0) << "no settings file: the TCP transport";
    // A file-store check: the local server answers it in process, the TCP
    // transport refuses it without a login.
    auto answeredLocally = [&] {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(150);
        const unsigned char id[4] = {1, 0, 0, 0};
        request.WriteBytes(id, 4);
        request.WriteString("Model");
        // The reply is read only after a zero result. "FAILURE" is the wanted text here: it is the
        // local server's answer to the check, not a failed call.
        return transMsg("127.0.0.1", 1, request, reply) == 0 && reply.ReadString() == "FAILURE";
    };
    EXPECT_FALSE(answeredLocally());
    struct Case {
        std::string settings;
        bool local;
    };
    // Only the value "net", in either case and with blanks around it, selects TCP. Other values of
    // the key, even "TCP" or an empty one, select the local mode. A file without the key under
    // [Basic] counts as no settings file.
    const Case cases[] = {{"[Basic]\nWorkingMode=net\n", false},   {"[Basic]\nWorkingMode=LOCAL\n", true},
                          {"[Basic]\nWorkingMode=TCP\n", true},    {"[Basic]\nWorkingMode=\n", true},
                          {"[Other]\nWorkingMode=LOCAL\n", false}, {"[Basic]\nWorkingMode = NET \n", false}};
    for (const Case& c : cases) {
        // The library stays loaded throughout, so a changed answer can come only from the
        // rewritten file.
        folder.Write("Sockrelay.ini", c.settings);
        EXPECT_EQ(transInit(), 0) << c.settings;
        EXPECT_EQ(answeredLocally(), c.local) << c.settings;
    }
    // The last case left the TCP mode in the file, so the local mode is set again before the
    // heartbeat is tried.
    folder.Write("Sockrelay.ini", "[Basic]\nWorkingMode=LOCAL\n");
    EXPECT_EQ(hearBeat(), 0) << "the local mode has no heartbeat";
    EXPECT_FALSE(folder.LogLibraryLoaded()) << "without RkCoLog.ini the log library is never loaded";
}

TEST(SockrelayLoad, LogsThroughEventsinkWhenItsSettingsFileIsPresent) {
    // Declared before the folder, so it is destroyed after it: the library is unloaded while its
    // server still exists.
    collabtest::CollabTestPeer peer;
    peer.SetHandler(collabtest::CollabTestPeer::LoginHandler(77));
    ASSERT_TRUE(peer.Start());
    LibraryFolder folder("sockrelay_log");
    // Must precede Load: the log library is expected to be there right after loading, before any
    // export is called.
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
    // A recognizable value, so that the search at the end of the test can tell whether it was
    // written to the log.
    const std::string digest = "0123456789abcdef0123456789abcdef";
    SetInfoText(user.UserPwd, digest);
    CAutoBuf loginBlock(2048), requestBlock(1024), replyBlock(1024);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(login(7, "Teamlogin", user, "127.0.0.1", peer.Port(), loginReply), 0);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(200);
    ASSERT_EQ(transMsg("127.0.0.1", peer.Port(), request, reply), 0);

    auto start = std::chrono::steady_clock::now();
    // Unloading here rather than in the destructor completes the log, whose closing note is
    // checked below, and lets the time be measured.
    folder.Unload();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000))
        << "the timer thread stops promptly at unload";

    // The log library keeps "RkCoLog.log" beside its settings: each line the
    // time, two blanks, then the module and the level, or the log's own note.
    const std::string log = ReadFile(folder.Path() / "RkCoLog.log");
    std::vector<std::string> lines = Lines(log);
    // Asserted, not just expected, because the first, second and last lines are taken without
    // further checks.
    ASSERT_GE(lines.size(), 4u);
    // The lines are cut in place for the prefix tests below, while the log string keeps its times
    // for the plain searches.
    for (std::string& line : lines) {
        ASSERT_GT(line.size(), kLogTimeWidth) << line;
        line.erase(0, kLogTimeWidth);
    }
    const std::string started = "Eventsink: module ";
    const std::string with = " starts logging with " + (folder.Path() / "RkCoLog.ini").string();
    ASSERT_EQ(lines.front().rfind(started, 0), 0u) << lines.front();
    ASSERT_NE(lines.front().find(with), std::string::npos) << lines.front();
    // The id is whatever stands between the two fixed texts. With "Eventsink: module 5 starts
    // logging with ...", the first text is 18 long and the second is found at 19, so one
    // character, "5", is taken.
    const std::string moduleId = lines.front().substr(started.size(), lines.front().find(with) - started.size());
    EXPECT_EQ(lines[1], "Eventsink: module " + moduleId + " is Sockrelay");
    EXPECT_EQ(lines.back(), "Eventsink: the log is closed") << log;
    int starts = 0, writes = 0;
    for (const std::string& line : lines) {
        starts += line.find(" starts logging with ") != std::string::npos;
        writes += line.rfind("Sockrelay(", 0) == 0;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_GT(writes, 10);
    char prefix[32];
    // The number is this thread's id, padded to four digits (87 gives "0087"), so the line must
    // have been logged on the calling thread. The longest int still fits the 32 bytes.
    std::snprintf(prefix, sizeof prefix, "Sockrelay(3) %04d> ", static_cast<int>(gettid()));
    EXPECT_NE(log.find(std::string(prefix) + "_____________________________Begin Call Func ID=200"), std::string::npos)
        << log;
    EXPECT_NE(log.find("  Begin Send"), std::string::npos);
    EXPECT_EQ(log.find(digest), std::string::npos) << "no password digest reaches the log";
}

namespace {

// Lowest byte first, whatever the machine's order: 1234567 (0x0012D687) is written as 87 D6 12 00.
void WriteInt(CMsgContent& msg, int32_t value) {
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    msg.WriteBytes(bytes, 4);
}

int32_t ReadInt(CMsgContent& msg) {
    unsigned char bytes[4] = {};
    // -999 marks a failed read; it differs from the values the tests expect (0, 1 and 2).
    if (msg.ReadBytes(bytes, 4) != 0) return -999;
    // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 does
    // not fit an int.
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// A request and a reply over blocks of their own.
struct Exchange {
    explicit Exchange(int32_t id) : requestBlock(4096), replyBlock(4096), request(requestBlock), reply(replyBlock) {
        request.SetMsgId(static_cast<uint32_t>(id));
    }
    // Requests such as 130 and 730 carry the store and id in the name field instead of the message
    // body: the text at the start, the id in bytes 252 to 255, lowest first. The store's name must
    // stay shorter than 252 bytes or the id overwrites its end.
    void SetStoreAndId(const std::string& store, uint32_t id) {
        std::memcpy(request.GetName(), store.data(), store.size());
        unsigned char* at = reinterpret_cast<unsigned char*>(request.GetName()) + 252;
        for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(id >> (8 * i));
    }
    // The order matters: members are built as declared, and the messages are constructed over
    // these blocks.
    CAutoBuf requestBlock, replyBlock;
    CMsgContent request, reply;
};

}  // namespace

TEST(SockrelayLoad, LocalModeAnswersThroughServerLibraries) {
    LibraryFolder folder("sockrelay_local");
    // The closing slash is part of the value: paths are made by plain joining, and the log is
    // expected to show the root with it.
    const std::string root = folder.Path().string() + "/";
    folder.Write("Sockrelay.ini", "[Basic]\nWorkingMode=LOCAL\n");
    folder.Write("RkCoLog.ini", "[Log]\n");
    // Ids are shared out by range, so 0 and 5 go to UserSvr.dll and 200 to FileSvr.dll. Each
    // library's own .cfg then names the function for an id. Ids 130, 150 and 730, used below, fall
    // in the second range but have no function listed.
    folder.Write("RkNetSvrEx.cfg", "BeginFuncID EndFuncID DLL\n0 99 UserSvr.dll\n100 999 FileSvr.dll\n");
    folder.Write("UserSvr.dll.cfg", "0 UserLogin\n5 GetUserList\n");
    folder.Write("FileSvr.dll.cfg", "200 GetFile\n");
    // Model is the one store with a directory. "Elsewhere", used further down, is left out on
    // purpose.
    folder.Write("RkNetSvr.ini", "[FileStore]\nSubStores=Model\n[FileStore_Model]\nDir1=" + root + "store\n");
    folder.CopyModule("LocalServerStandIn.so", "UserSvr.dll");
    folder.CopyModule("LocalServerStandIn.so", "FileSvr.dll");
    std::filesystem::create_directories(folder.Path() / "server");
    std::filesystem::create_directories(folder.Path() / "client");
    folder.Write("upload.txt", "model bytes");

    ASSERT_TRUE(folder.Load()) << dlerror();
    auto transInit = folder.Function<VoidIntFn>(kTransInit);
    auto login = folder.Function<LoginFn>(kLogin);
    auto transMsg = folder.Function<TransMsgFn>(kTransMsg);
    auto localFini = folder.Function<VoidIntFn>(kLocalTransFini);
    ASSERT_TRUE(transInit && login && transMsg && localFini);
    ASSERT_EQ(transInit(), 0);

    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "zhang");
    const std::string digest = "0123456789abcdef0123456789abcdef";
    SetInfoText(user.UserPwd, digest);
    {
        CAutoBuf block(2048);
        CMsgContent reply(block);
        // An empty address and port 0 are enough, as the local mode contacts no server.
        ASSERT_EQ(login(7, "Teamlogin", user, "", 0, reply), 0);
        EXPECT_EQ(reply.ReadString(), "SUCCESS");
        CTeamadminInfo echoed{};
        ASSERT_EQ(reply.ReadBytes(&echoed, sizeof echoed), 0);
        EXPECT_EQ(GetInfoText(echoed.LoginName), "zhang");
        EXPECT_EQ(ReadInt(reply), 1) << "the login request holds the user record alone";
    }
    {
        Exchange listing(5);
        // A result other than 0 is no failure here: 5 comes back together with "SUCCESS", as 7
        // does for the returned file below.
        EXPECT_EQ(transMsg("", 0, listing.request, listing.reply), 5);
        EXPECT_EQ(listing.reply.ReadString(), "SUCCESS");
        EXPECT_EQ(ReadInt(listing.reply), 2);
        EXPECT_EQ(listing.reply.ReadString(), "zhang");
    }
    auto askFile = [&](const std::string& destination) {
        // Held by pointer so that the exchange can be returned without moving the messages away
        // from the blocks they were built over.
        auto exchange = std::make_unique<Exchange>(200);
        exchange->request.WriteString((root + "server").c_str());
        exchange->request.WriteString("report.txt");
        exchange->request.WriteString("file body");
        WriteInt(exchange->request, 0);
        // The caller names the destination in the reply before the call; without one the request
        // for a file gives -1.
        if (!destination.empty()) exchange->reply.SetLocalFile(destination.c_str(), 1);
        const int result = transMsg("", 0, exchange->request, exchange->reply);
        return std::make_pair(result, std::move(exchange));
    };
    {
        auto [result, exchange] = askFile(root + "client/report.txt");
        EXPECT_EQ(result, 7);
        EXPECT_EQ(ReadFile(folder.Path() / "client/report.txt"), "file body");
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "server/report.txt")) << "the temporary file is moved";
        EXPECT_EQ(std::string(exchange->reply.GetLocalFile()), root + "client/report.txt");
    }
    EXPECT_EQ(askFile("").first, -1) << "a returned file needs a destination";
    {
        Exchange store(130);
        store.SetStoreAndId("Model", 1234567);
        store.request.SetLocalFile((root + "upload.txt").c_str(), 1);
        EXPECT_EQ(transMsg("", 0, store.request, store.reply), 0);
        EXPECT_EQ(store.reply.ReadString(), "SUCCESS");
        // The id's digits make the folders: 1234567 gives 1, 23 and 45, and the last two digits
        // appear only in the file name.
        EXPECT_EQ(ReadFile(folder.Path() / "store/1/23/45/1234567.dat"), "model bytes");

        // Relies on the upload just above. Unlike it, this request carries the id and then the
        // store as message fields, in that order.
        Exchange check(150);
        WriteInt(check.request, 1234567);
        check.request.WriteString("Model");
        EXPECT_EQ(transMsg("", 0, check.request, check.reply), 0);
        EXPECT_EQ(check.reply.ReadString(), "SUCCESS");
        EXPECT_EQ(ReadInt(check.reply), 0);

        Exchange remove(730);
        remove.SetStoreAndId("Elsewhere", 1234567);
        EXPECT_EQ(transMsg("", 0, remove.request, remove.reply), 0);
        EXPECT_EQ(remove.reply.ReadString(), "") << "no directory for the id: no reply field";
    }

    // Must come before Unload, as the function lives in the library. The login after it still
    // returns 0, so only its empty reply and the log tell that nothing was called.
    EXPECT_EQ(localFini(), -1);
    {
        CAutoBuf block(2048);
        CMsgContent reply(block);
        EXPECT_EQ(login(7, "Teamlogin", user, "", 0, reply), 0);
        EXPECT_EQ(reply.ReadString(), "") << "no login function after Fini";
    }
    // The log is read after unloading, when it is complete.
    folder.Unload();

    const std::string log = ReadFile(folder.Path() / "RkCoLog.log");
    EXPECT_NE(log.find("Begin Sockrelay.dll 's Login."), std::string::npos);
    EXPECT_NE(log.find("> " + root + "\n"), std::string::npos) << "the login logs its root folder";
    // The text stops at "0x" because the address differs from run to run.
    EXPECT_NE(log.find("SUCCESS in FindFunc ,  (FuncID=0) ---- " + root + "UserSvr.dll ( UserSvr.dll ) , FuncName: UserLogin ,  [FuncAddr is 0x"),
              std::string::npos);
    EXPECT_NE(log.find("Call xxxxSvr.dll 's  UserLogin Function ( FuncID==0 ) . Call Result is 0"), std::string::npos);
    EXPECT_NE(log.find("Begin Sockrelay.dll 's CallFunc."), std::string::npos);
    EXPECT_NE(log.find("if (sNM8_ClientFile.IsEmpty())"), std::string::npos);
    EXPECT_NE(log.find("FATAL ERROR: Login Function NOT found ( FuncID==0 ) ."), std::string::npos);
    EXPECT_NE(log.find("CRkLocalClient::CallFunc upload (id) file success (Model)(" + root + "upload.txt)"),
              std::string::npos);
    EXPECT_EQ(log.find("del id file"), std::string::npos) << "730 without a directory logs nothing";
    EXPECT_EQ(log.find(digest), std::string::npos) << "no password digest reaches the log";
}

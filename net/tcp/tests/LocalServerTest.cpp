// The local server's settings, server libraries and dispatch, over settings
// files and stand-in server libraries in a folder of the test's own.
#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/tcp/local/CLocalSvrConfig.h"
#include "net/tcp/local/CRkLocalClient.h"
#include "platform/os/tests/FileModeChecks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The one built library behind the server libraries of these tests; AddLibrary copies it under the
// names the settings files use.
constexpr char kStandIn[] = "LocalServerStandIn.so";

// A file that cannot be opened reads as "", so comparing with a non-empty text also fails when the
// file is missing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first and replaces an existing file. The stream is a temporary that
// closes at the end of the statement, so the bytes are in the file before the caller's next line
// runs.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Puts the integer together from little-endian bytes, whatever the byte order of the host. The top
// byte is widened to unsigned before the shift, so a value of 128 or more does not overflow an
// int: FF FF FF FF gives -1.
int32_t ReadInt(CMsgContent& msg, int* error) {
    unsigned char bytes[4] = {};
    msg.ReadBytes(bytes, 4, error);
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteInt(CMsgContent& msg, int32_t value) {
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    msg.WriteBytes(bytes, 4);
}

// A folder of this test with the settings files and server libraries of a
// local server.
class LocalServerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts the fixtures of this process; with the process id in the name, tests running side
        // by side get separate folders. The remove_all below clears what an earlier process with
        // the same id may have left.
        static int serial = 0;
        m_root = fs::temp_directory_path() /
                 ("localsvr_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override {
        // The record goes before the folder its settings and libraries were read from.
        m_config.reset();
        fs::remove_all(m_root);
    }

    // A copy of the stand-in server library under `name`.
    void AddLibrary(const std::string& name) {
        // Needs STRATA_BIN_DIR in the environment. Each name gets a file of its own, so several
        // libraries can be listed though their code is the same. copy_file throws when the target
        // exists, so a name can be added once in a test.
        fs::copy_file(fs::path(std::getenv("STRATA_BIN_DIR")) / kStandIn, m_root / name);
    }
    void Write(const std::string& name, const std::string& text) { WriteFile(m_root / name, text); }

    // The root folder as a settings text (with its separator).
    std::string Root() const { return m_root.string() + "/"; }

    // A record over the folder, started as the library starts it.
    CLocalSvrConfig& Config() {
        // The root folder is the path without its last part, so "program" need not exist. A
        // further call destroys the earlier record, and references to it must not be used
        // afterwards. The [ServerInfo] values can be read right after this, without the steps of
        // InitConfig.
        m_config = std::make_unique<CLocalSvrConfig>(Root() + "program");
        return *m_config;
    }
    CLocalSvrConfig& InitConfig() {
        CLocalSvrConfig& config = Config();
        // The list must be read before the libraries it names can be loaded. Reading it appends to
        // the entries already there, which is why this starts from a new record.
        config.ReadSvrDllList();
        config.LoadSvrDlls();
        config.ReadFileStores();
        return config;
    }

    // Looks the id up in the current record and gives "library:function", or "-" when nothing
    // answers it, so that a wrong library shows in the failure text as well as a wrong function.
    std::string Found(int32_t id) {
        CFoundFunc found;
        if (!m_config->FindFunc(id, found)) return "-";
        return found.LibName + ":" + found.FuncName;
    }

    fs::path m_root;
    std::unique_ptr<CLocalSvrConfig> m_config;
};

}  // namespace

using LocalServerConfig = LocalServerFolder;

TEST_F(LocalServerConfig, WorkedExampleResolvesIdsAndDirectories) {
    // The first line is a heading and gives no entry. An id is first matched to a range here and
    // then to a line of that library's own .cfg file, where a blank or a comma may stand between
    // id and function.
    Write("RkNetSvrEx.cfg", "BeginFuncID EndFuncID DLL\n0 99 UserSvr.dll\n100 999 FileSvr.dll\n");
    Write("UserSvr.dll.cfg", "0 UserLogin\n5 GetUserList\n");
    Write("FileSvr.dll.cfg", "200 GetFile\n201,EchoRequest\n");
    Write("RkNetSvr.ini",
          "[ServerInfo]\nOutputDir=D:\\CoServer\\output\\\nLogDir=D:\\CoServer\\log\\\nPORT=600\n"
          "[DbInfo]\nConnectionString=\n[FileStore]\nSubStores=Model,Doc\n"
          "[FileStore_Model]\nDir1=D:\\Store\\ModelA*EndID=999\nDir2=E:\\Store\\ModelB\n"
          "[FileStore_Doc]\nDir1=D:\\Store\\Doc\n");
    AddLibrary("UserSvr.dll");
    AddLibrary("FileSvr.dll");
    CLocalSvrConfig& config = InitConfig();

    EXPECT_EQ(config.GetState(), 0);
    EXPECT_EQ(config.GetPort(), 600);
    // The settings above give no Name, so this is the default. The setup folder is not set either:
    // it is derived from OutputDir.
    EXPECT_EQ(config.GetServerName(), "协同服务器");
    EXPECT_EQ(config.GetOutputDir(), "D:\\CoServer\\output\\");
    EXPECT_EQ(config.GetLogDir(), "D:\\CoServer\\log\\");
    EXPECT_EQ(config.GetSetupDir(), "D:\\CoServer\\output\\setup\\");
    EXPECT_EQ(config.GetIniFile(), Root() + "RkNetSvr.ini");

    EXPECT_EQ(Found(0), "UserSvr.dll:UserLogin");
    EXPECT_EQ(Found(5), "UserSvr.dll:GetUserList");
    EXPECT_EQ(Found(6), "-") << "an id the function file does not name";
    EXPECT_EQ(Found(200), "FileSvr.dll:GetFile");
    EXPECT_EQ(Found(201), "FileSvr.dll:EchoRequest");
    EXPECT_EQ(Found(1000), "-");
    CFoundFunc found;
    ASSERT_TRUE(config.FindFunc(0, found));
    EXPECT_EQ(found.LibPath, Root() + "UserSvr.dll");
    EXPECT_NE(found.FuncAddr, nullptr);

    // EndID is the last id a folder takes: 999 still goes to Dir1, while 1000 passes on to Dir2,
    // which has no EndID and so no upper end. The closing separator is added to the folder as
    // written in the settings.
    EXPECT_EQ(config.FindDir("Model", 999), "D:\\Store\\ModelA\\");
    EXPECT_EQ(config.FindDir("Model", 1000), "E:\\Store\\ModelB\\");
    EXPECT_EQ(config.FindDir("Doc", 5), "D:\\Store\\Doc\\");
    EXPECT_EQ(config.FindDir("doc", 5), "") << "sub-store names compare exactly";
    EXPECT_EQ(config.FindDir("Other", 5), "");
}

// Function files saved with a UTF-8 byte-order mark name their first function
// all the same; a library list or function file longer than 1 MiB is not read
// at all (its functions are not found), one at the limit is.
TEST_F(LocalServerConfig, MarkedAndOverlongListFiles) {
    constexpr std::size_t kLimit = 1024 * 1024;
    const std::string mark = "\xEF\xBB\xBF";
    std::string atLimit = "300 GetFile\n";
    // Filled with blanks to one byte below the limit; the line end then makes it exactly 1048576
    // bytes. C.so.cfg below is 12 bytes longer than that, its first line coming on top of a full
    // limit of blanks.
    atLimit.resize(kLimit - 1, ' ');
    atLimit += "\n";
    Write("RkNetSvrEx.cfg", mark + "BeginFuncID EndFuncID DLL\n0 99 A.so\n100 199 B.so\n200 299 C.so\n300 399 D.so\n");
    Write("A.so.cfg", mark + "7 UserLogin\n5 GetUserList\n");
    Write("B.so.cfg", mark);
    Write("C.so.cfg", "200 GetFile\n" + std::string(kLimit, ' '));
    Write("D.so.cfg", atLimit);
    for (const char* name : {"A.so", "B.so", "C.so", "D.so"}) AddLibrary(name);
    CLocalSvrConfig& config = InitConfig();
    ASSERT_EQ(config.GetDllList().Dlls.size(), 4u);
    EXPECT_EQ(Found(7), "A.so:UserLogin");
    EXPECT_EQ(Found(5), "A.so:GetUserList");
    // The byte-order mark in front of "7 UserLogin" must not turn that line into an entry for id
    // 0, which lies in A.so's range. The order of ids in the file, 7 before 5, does not matter.
    EXPECT_EQ(Found(0), "-");
    EXPECT_TRUE(config.GetDllList().Dlls[1]->Funcs.empty());
    EXPECT_EQ(Found(200), "-") << "an overlong function file names nothing";
    EXPECT_EQ(Found(300), "D.so:GetFile");

    // The heading and the A.so line are well formed and lie within the first bytes, so an empty
    // list shows that the file was refused as a whole and not cut at the limit.
    Write("RkNetSvrEx.cfg", "BeginFuncID EndFuncID DLL\n0 99 A.so\n" + std::string(kLimit, ' ') + "\n");
    EXPECT_TRUE(InitConfig().GetDllList().Dlls.empty()) << "an overlong library list names no library";
}

TEST_F(LocalServerConfig, RangesOverlapsAndMissingFunctions) {
    Write("RkNetSvrEx.cfg",
          "heading\n0 9 A.so\n10 5 B.so\n7 7 C.so\n0 20 D.so\n30 40 ../D.so\n41 50 Missing.so\n60 60 Plain\n");
    Write("Plain.cfg", "60 GetUserList\n");
    AddLibrary("Plain.so");
    Write("A.so.cfg", "1 GetUserList\n2 NotExported\n50 GetFile\n");
    Write("B.so.cfg", "6 GetUserList\n");
    Write("C.so.cfg", "7 GetUserList\n");
    Write("D.so.cfg", "1 EchoRequest\n2 EchoRequest\n3 GetFile\n7 EchoRequest\n12 GetUserList\n");
    Write("Missing.so.cfg", "45 GetUserList\n");
    for (const char* name : {"A.so", "B.so", "C.so", "D.so"}) AddLibrary(name);
    CLocalSvrConfig& config = InitConfig();

    // The seven lines after the heading each keep an entry, in file order, even when the range is
    // reversed, the name is refused or the library is missing. The indexes below rely on that.
    const auto& dlls = config.GetDllList().Dlls;
    ASSERT_EQ(dlls.size(), 7u);
    // Of the ids 1, 2 and 50, only 50 lies outside 0 to 9. Id 2 stays in the list although its
    // function is not exported; the lookup then passes over it.
    EXPECT_EQ(dlls[0]->Funcs.size(), 2u) << "a function outside the library's range is dropped";
    EXPECT_NE(dlls[1]->Module, nullptr) << "End below Begin: loaded all the same";
    EXPECT_EQ(dlls[4]->Module, nullptr) << "a name that is not a plain file name is never loaded";
    EXPECT_EQ(dlls[5]->Module, nullptr);

    struct Case {
        int32_t id;
        const char* expected;
    };
    // The lookup takes the first entry that holds the id in its range, names it and has the
    // function; otherwise it goes on to the next. For 7, A.so holds the id without naming it, B.so
    // has a reversed range, and C.so answers before D.so is reached.
    const Case cases[] = {
        {1, "A.so:GetUserList"},  // the earlier entry wins
        {2, "D.so:EchoRequest"},  // A names it but lacks the function
        {3, "D.so:GetFile"},      // A's range holds it, its file does not name it
        {6, "-"},                 // only B names it, and B answers nothing
        {7, "C.so:GetUserList"},  // a one-id range
        {12, "D.so:GetUserList"},
        {35, "-"},
        {45, "-"},  // the library did not load
        {50, "-"},
        {60, "Plain:GetUserList"},  // a name without extension loads with the module suffix
    };
    for (const Case& c : cases) EXPECT_EQ(Found(c.id), c.expected) << c.id;

    // Unloading stops the answers but leaves the entries in the list, so the second round below
    // counts 7 + 7 = 14.
    config.UnloadSvrDlls();
    EXPECT_EQ(Found(1), "-") << "nothing answers after Fini";
    config.ReadSvrDllList();
    config.LoadSvrDlls();
    EXPECT_EQ(config.GetDllList().Dlls.size(), 14u) << "a second Init appends the entries again";
    EXPECT_EQ(Found(1), "A.so:GetUserList");
    EXPECT_EQ(Found(7), "C.so:GetUserList");
}

TEST_F(LocalServerConfig, ListWithoutLibraries) {
    EXPECT_TRUE(InitConfig().GetDllList().Dlls.empty()) << "no list file";
    Write("RkNetSvrEx.cfg", "BeginFuncID EndFuncID DLL\n");
    EXPECT_TRUE(InitConfig().GetDllList().Dlls.empty()) << "a heading alone";
    Write("RkNetSvrEx.cfg", "BeginFuncID EndFuncID DLL\r\n0 99 A.so\r\n");
    AddLibrary("A.so");
    // The id 6 and 297 blanks fill 298 bytes, which leaves room for just the "G" of the function
    // name within the 299 that are read. The short lines before and after it are not disturbed.
    Write("A.so.cfg", "5 GetUserList\r\n6" + std::string(297, ' ') + "GetUserList\n7 GetUserList");
    InitConfig();
    ASSERT_EQ(m_config->GetDllList().Dlls.size(), 1u) << "a last line with its line end is one entry";
    EXPECT_EQ(Found(5), "A.so:GetUserList");
    EXPECT_EQ(Found(6), "-") << "a line is read up to 299 bytes";
    EXPECT_EQ(Found(7), "A.so:GetUserList") << "a last line without line end";
}

TEST_F(LocalServerConfig, ServerInfoValues) {
    // Three values that do not fit. The name's 48 letters are kept and the first Chinese character
    // is dropped whole; the address is cut to its first 14 characters; the port is above 65535 and
    // becomes 0.
    Write("RkNetSvr.ini", "[ServerInfo]\nName=" + std::string(48, 'A') + "中文\nIP=192.168.100.200.1\nPORT=70000\n"
                          "[DbInfo]\nConnectionString=db\n");
    CLocalSvrConfig& config = Config();
    EXPECT_EQ(config.GetServerName(), std::string(48, 'A')) << "a character is never cut in half";
    EXPECT_EQ(config.GetIP(), "192.168.100.20");
    EXPECT_EQ(config.GetPort(), 0);
    // A state of -1 does not mean that nothing was read: the name, the address and the connection
    // string come from this same read.
    EXPECT_EQ(config.GetState(), -1);
    EXPECT_EQ(config.GetConnectionString(), "db");
    EXPECT_EQ(config.GetOutputDir(), Root() + "RkCo_SYS_output/") << "missing OutputDir keeps the default";
    EXPECT_EQ(config.GetSetupDir(), Root() + "RkCo_SYS_output/setup/");
    // The port is in range this time, but OutputDir is missing, and that alone is enough for -1.
    // The name from the first read stays.
    Write("RkNetSvr.ini", "[ServerInfo]\nName=Other\nPORT=5\n");
    EXPECT_EQ(config.ReadServerInfo(), -1);
    EXPECT_EQ(config.GetServerName(), std::string(48, 'A'));

    // Neither a name nor a connection string is needed for state 0. The closing separator follows
    // the one used in the value, here "/", and 65535 is the highest port.
    Write("RkNetSvr.ini", "[ServerInfo]\nOutputDir=/srv/co/out\nPORT=65535\n");
    EXPECT_EQ(Config().GetOutputDir(), "/srv/co/out/");
    EXPECT_EQ(m_config->GetPort(), 65535);
    EXPECT_EQ(m_config->GetState(), 0);

    // The folder has 496 characters, 497 with its closing separator and 503 once "setup/" is
    // added. The length is judged with that derived folder included.
    Write("RkNetSvr.ini", "[ServerInfo]\nOutputDir=/" + std::string(495, 'o') + "\n");
    EXPECT_EQ(Config().GetState(), -1) << "no room for the setup folder";
    EXPECT_EQ(m_config->SetRootDir(nullptr), -1);
    EXPECT_EQ(Config().SetRootDir("/srv/lib"), 0);
    EXPECT_EQ(m_config->GetRootDir(), "/srv/lib/");
    // A text without any separator is left as it is, since nothing in it tells that it is a path;
    // otherwise the closing separator is added.
    EXPECT_EQ(CLocalSvrConfig::ApplySeparatorRule("D:\\a/b\\c"), "D:\\a/b\\c\\");
    EXPECT_EQ(CLocalSvrConfig::ApplySeparatorRule("plain"), "plain");
}

TEST_F(LocalServerConfig, StoreDirectoryValues) {
    struct Case {
        const char* value;
        bool accepted;
        const char* folder;
        int32_t endId;
    };
    // A value is a folder, optionally followed by "*EndID=" and a number; blanks around both parts
    // are dropped, and so is text after a second "*". Without a limit EndID is -1. The key is
    // matched by case and needs a number, or the whole value is refused. The closing separator
    // added here is a backslash even after "/s/a", while "/s/a/" and the plain "a" stay unchanged.
    const Case cases[] = {
        {"D:\\Store\\Doc", true, "D:\\Store\\Doc\\", -1},
        {"D:\\Store\\ModelA*EndID=999", true, "D:\\Store\\ModelA\\", 999},
        {" /s/a/ * EndID=5 ", true, "/s/a/", 5},
        {"/s/a*EndID=5*more", true, "/s/a\\", 5},
        {"D:\\x*EndID=", false, "", 0},
        {"D:\\x*endid=5", false, "", 0},
        {"D:\\x*Limit=5", false, "", 0},
        {"***", false, "", 0},
        {"a", true, "a", -1},
    };
    for (const Case& c : cases) {
        CStoreDir dir;
        EXPECT_EQ(CLocalSvrConfig::ParseStoreDir(c.value, dir), c.accepted) << c.value;
        if (!c.accepted) continue;
        EXPECT_EQ(dir.Folder, c.folder) << c.value;
        EXPECT_EQ(dir.EndID, c.endId) << c.value;
    }

    // The list is split at the commas alone: the empty item is dropped, but the blank in " Doc"
    // stays part of the name. Its section is therefore "FileStore_ Doc", and the one without the
    // blank is not used.
    Write("RkNetSvr.ini",
          "[FileStore]\nSubStores=Model, Doc,,Gap\n[FileStore_Doc]\nDir1=/wrong\n[FileStore_ Doc]\nDir1=/doc\n"
          "[FileStore_Gap]\nDir3=/gap3*EndID=10\nDir100=/never\nDir99=/last\n");
    CLocalSvrConfig& config = InitConfig();
    const auto& stores = config.GetFileStore();
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_EQ(stores[1].Name, "FileStore_ Doc");
    EXPECT_EQ(config.FindDir(" Doc", 1), "/doc\\");
    EXPECT_EQ(config.FindDir("Doc", 1), "");
    // The folders are tried in the order of their numbers: Dir3 takes ids up to 10, and Dir99,
    // without a limit, takes 11 and above.
    ASSERT_EQ(stores[2].Dirs.size(), 2u) << "gaps are allowed; Dir100 is never read";
    EXPECT_EQ(config.FindDir("Gap", 10), "/gap3\\");
    EXPECT_EQ(config.FindDir("Gap", 11), "/last\\");
}

TEST(LocalServerPaths, IdFilePathsAndNames) {
    struct Case {
        int32_t id;
        const char* path;
    };
    // The file name is the id padded with zeros to at least seven digits. The folders come from
    // the id without its last two digits: for 1234567 these are 1, 23 and 45, so a hundred ids
    // share a folder. Longer ids only widen the first part, as 123 for 123456789.
    const Case cases[] = {{1234567, "1/23/45/1234567.dat"},
                          {42, "0/00/00/0000042.dat"},
                          {0, "0/00/00/0000000.dat"},
                          {12345678, "12/34/56/12345678.dat"},
                          {123456789, "123/45/67/123456789.dat"}};
    for (const Case& c : cases) EXPECT_EQ(CRkLocalClient::MakeIdFilePath(c.id), c.path) << c.id;

    EXPECT_EQ(CRkLocalClient::FileNameOfPath("D:\\a/b\\c.txt"), "c.txt");
    EXPECT_EQ(CRkLocalClient::FileNameOfPath("c.txt"), "c.txt");

    // A name is split at both kinds of separator and judged part by part, so "a..b" passes: ".."
    // is refused only as a whole part.
    for (const char* name : {"a.txt", "sub/a.txt", "sub\\deep\\a.txt", "报告.doc", "a..b"}) {
        EXPECT_TRUE(CRkLocalClient::IsConfinedName(name)) << name;
    }
    // Refused are a way upwards, even one that would come back in, a start at the root or a drive,
    // and parts that are empty or ".". The last group covers "a//b", "./a" and the closing
    // separator of "a/".
    for (const char* name : {"", "..", "../x", "a/../../x", "a\\..\\x", "/etc/passwd", "\\x", "C:\\x", "C:x", "a//b",
                             "./a", "a/"}) {
        EXPECT_FALSE(CRkLocalClient::IsConfinedName(name)) << name;
    }
}

namespace {

// A local server with a user library (login, listing) and a file library,
// its output folder and a file store of two sub-stores in the test folder.
class LocalDispatch : public LocalServerFolder {
protected:
    void SetUp() override {
        LocalServerFolder::SetUp();
        Write("RkNetSvrEx.cfg", "BeginFuncID EndFuncID DLL\n0 99 UserSvr.dll\n100 999 FileSvr.dll\n");
        Write("UserSvr.dll.cfg", "0 UserLogin\n5 GetUserList\n");
        Write("FileSvr.dll.cfg", "100 EchoRequest\n200 GetFile\n201 EchoRequest\n");
        Write("RkNetSvr.ini", "[ServerInfo]\nOutputDir=" + Root() + "out\n[FileStore]\nSubStores=Model,Doc\n"
                              "[FileStore_Model]\nDir1=" + Root() + "storeA*EndID=999\nDir2=" + Root() + "storeB\n"
                              "[FileStore_Doc]\nDir1=" + Root() + "doc\n");
        AddLibrary("UserSvr.dll");
        AddLibrary("FileSvr.dll");
        InitConfig();
        // The client works with the record made just above. A test of this fixture should not call
        // Config() or InitConfig() again, as that destroys the record the client was given.
        m_client = std::make_unique<CRkLocalClient>(*m_config);
        WriteFile(m_root / "source.txt", "stored bytes");
    }

    // A fresh request and reply.
    void NewMessages(int32_t id) {
        m_requestBlock = std::make_unique<CAutoBuf>(4096);
        m_replyBlock = std::make_unique<CAutoBuf>(4096);
        m_request = std::make_unique<CMsgContent>(*m_requestBlock);
        m_reply = std::make_unique<CMsgContent>(*m_replyBlock);
        m_request->SetMsgId(static_cast<uint32_t>(id));
    }

    // Writes no terminating zero, so it must follow NewMessages: over a longer name, the tail of
    // the old one would remain. The name area has 256 bytes, of which a by-id message keeps the
    // last four for the id.
    void SetName(const std::string& name) { std::memcpy(m_request->GetName(), name.data(), name.size()); }

    // The name area of a by-id message: sub-store, then the id at bytes 252-255.
    void SetStoreAndId(const std::string& store, uint32_t id) {
        SetName(store);
        unsigned char* at = reinterpret_cast<unsigned char*>(m_request->GetName()) + 252;
        // Low byte first, so 1234567 (0x12D687) becomes 87 D6 12 00.
        for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(id >> (8 * i));
    }

    // The return value alone does not tell whether a file operation worked. The built-in file
    // messages return 0 and put SUCCESS or FAILURE in the reply; -1 is a refusal that leaves the
    // reply without fields; a library function's own value, such as 5 or 9, is passed through.
    int32_t Call() { return m_client->CallFunc(*m_request, *m_reply); }

    // The reply's first text field ("" when it has none).
    std::string ReplyText() { return m_reply->ReadString(); }
    // Reads the next field, not a fixed one, so the calls in a test must follow the order in which
    // the reply was written.
    int32_t ReplyInt() {
        int error = 0;
        return ReadInt(*m_reply, &error);
    }
    // Tries to read one more field and takes the error as the sign that none is left. After other
    // reads it therefore checks the rest of the reply, and it uses up a field if there is one.
    bool ReplyIsEmpty() {
        int error = 0;
        std::string text;
        m_reply->ReadStringTo(text, &error);
        return error != 0;
    }

    // Message 130 stores the request's local file under the id. The source is source.txt from
    // SetUp, so a stored copy holds "stored bytes".
    int32_t StoreById(const std::string& store, uint32_t id) {
        NewMessages(130);
        SetStoreAndId(store, id);
        m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
        return Call();
    }

    std::unique_ptr<CRkLocalClient> m_client;
    std::unique_ptr<CAutoBuf> m_requestBlock, m_replyBlock;
    std::unique_ptr<CMsgContent> m_request, m_reply;
};

}  // namespace

TEST_F(LocalDispatch, StoresFetchesAndDeletesByName) {
    NewMessages(100);
    SetName("sub/a.txt");
    // First file flag 0 is what makes this a store into the output folder; with 1 the same id goes
    // to a library.
    m_request->SetFirstFileFlag(0);
    m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_EQ(ReadFile(m_root / "out/sub/a.txt"), "stored bytes");

    NewMessages(101);
    SetName("sub/a.txt");
    m_request->SetFirstFileFlag(0);
    // For a fetch the destination is set on the reply, not on the request. Its folder does not
    // exist yet and is made on the way.
    m_reply->SetLocalFile((Root() + "fetched/a.txt").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_EQ(ReadFile(m_root / "fetched/a.txt"), "stored bytes");

    NewMessages(101);
    SetName("sub/none.txt");
    m_request->SetFirstFileFlag(0);
    m_reply->SetLocalFile((Root() + "fetched/none.txt").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "FAILURE");

    NewMessages(700);
    SetName("sub/a.txt");
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_FALSE(fs::exists(m_root / "out/sub/a.txt"));
    NewMessages(700);
    SetName("sub/a.txt");
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "FAILURE");
}

// A file fetched over one the user keeps takes that file's mode and group,
// so a private or group-shared copy stays so; one the user made read-only is
// kept, and no temporary file stays beside it.
TEST_F(LocalDispatch, AFetchedFileKeepsTheModeAndGroupOfTheFileItReplaces) {
    WriteFile(m_root / "out/a.txt", "stored bytes");
    const fs::path destination = m_root / "fetched/a.txt";
    // Empty when the user has no second group to give a file to; the group is then not compared,
    // and the modes are still checked.
    const std::optional<gid_t> group = otherGivableGroup();
    const auto fetch = [&] {
        NewMessages(101);
        SetName("a.txt");
        m_request->SetFirstFileFlag(0);
        m_reply->SetLocalFile(destination.c_str(), 1);
        EXPECT_EQ(Call(), 0);
        return ReplyText();
    };
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        WriteFile(destination, "old bytes");
        ASSERT_TRUE(setFileModeAndGroup(destination, mode, group));
        EXPECT_EQ(fetch(), "SUCCESS");
        EXPECT_EQ(ReadFile(destination), "stored bytes");
        EXPECT_EQ(fileModeOf(destination), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(destination), *group);
        }
    }
    WriteFile(destination, "kept bytes");
    ASSERT_EQ(::chmod(destination.c_str(), 0444), 0);
    EXPECT_EQ(fetch(), "FAILURE");
    EXPECT_EQ(ReadFile(destination), "kept bytes");
    EXPECT_EQ(fileModeOf(destination), 0444u);
    // Listing the folder shows what the refused fetch left behind: a temporary file would appear
    // as a second name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(destination.parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
    ASSERT_EQ(::chmod(destination.c_str(), 0644), 0);

    // Fetched over a link into a shared folder: the shared file gets the
    // bytes and keeps its mode, the link stays a link.
    const fs::path shared = m_root / "shared/a.txt";
    fs::create_directories(shared.parent_path());
    WriteFile(shared, "old shared bytes");
    ASSERT_EQ(::chmod(shared.c_str(), 0600), 0);
    // create_symlink fails on an existing name, so the old copy goes first. The link's target is
    // relative to the folder the link is in, hence the step up out of "fetched".
    fs::remove(destination);
    fs::create_symlink("../shared/a.txt", destination);
    EXPECT_EQ(fetch(), "SUCCESS");
    EXPECT_TRUE(fs::is_symlink(destination));
    EXPECT_EQ(ReadFile(shared), "stored bytes");
    EXPECT_EQ(fileModeOf(shared), 0600u);
    // The replacement is written on the far side of the link, so this folder too must hold a
    // single entry, without a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.parent_path()), fs::directory_iterator()), 1);

    // A new copy of a private stored file is private too.
    fs::remove(destination);
    // With no file at the destination there is no mode to take over, so the stored file's own mode
    // decides.
    ASSERT_EQ(::chmod((m_root / "out/a.txt").c_str(), 0600), 0);
    EXPECT_EQ(fetch(), "SUCCESS");
    EXPECT_EQ(ReadFile(destination), "stored bytes");
    EXPECT_EQ(fileModeOf(destination), 0600u);
}

TEST_F(LocalDispatch, RefusedByNameRequests) {
    struct Case {
        int32_t id;
        const char* name;
        unsigned char firstFlag;
        bool destination;
    };
    // In turn: an empty name, first file flag 1, no destination on the reply, and a delete with an
    // empty name. FileSvr.dll.cfg names neither 101 nor 700, so no library function can answer in
    // their place.
    const Case cases[] = {{101, "", 0, true}, {101, "a.txt", 1, true}, {101, "a.txt", 0, false}, {700, "", 0, true}};
    for (const Case& c : cases) {
        NewMessages(c.id);
        SetName(c.name);
        m_request->SetFirstFileFlag(c.firstFlag);
        if (c.destination) m_reply->SetLocalFile((Root() + "dest.txt").c_str(), 1);
        EXPECT_EQ(Call(), -1) << c.id << " " << c.name;
        EXPECT_TRUE(ReplyIsEmpty());
    }

    // Message 100 with first file flag 1 goes to the library registered for 100.
    NewMessages(100);
    SetName("a.txt");
    m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
    // 9 is the answer of EchoRequest, which shows that the request reached the library; the output
    // folder stays without the file.
    EXPECT_EQ(Call(), 9);
    EXPECT_FALSE(fs::exists(m_root / "out/a.txt"));
}

TEST_F(LocalDispatch, NamesOutsideTheOutputFolderAreRefused) {
    // Lies beside "out", one level above the folder the names are resolved in, so each of the
    // three names would reach it if followed.
    WriteFile(m_root / "victim.txt", "keep");
    for (const char* name : {"../victim.txt", "sub/../../victim.txt", "..\\victim.txt"}) {
        NewMessages(700);
        SetName(name);
        EXPECT_EQ(Call(), 0) << name;
        EXPECT_EQ(ReplyText(), "FAILURE") << name;

        NewMessages(100);
        SetName(name);
        m_request->SetFirstFileFlag(0);
        m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
        EXPECT_EQ(Call(), 0) << name;
        EXPECT_EQ(ReplyText(), "FAILURE") << name;

        NewMessages(101);
        SetName(name);
        m_request->SetFirstFileFlag(0);
        m_reply->SetLocalFile((Root() + "stolen.txt").c_str(), 1);
        EXPECT_EQ(Call(), 0) << name;
        EXPECT_EQ(ReplyText(), "FAILURE") << name;

        NewMessages(201);  // hand-over of a general request
        SetName(name);
        m_request->SetFirstFileFlag(0);
        m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
        // The hand-over refuses with -1, where the three by-name messages return 0 with FAILURE in
        // the reply. No function is called, or the answer would be 9.
        EXPECT_EQ(Call(), -1) << name;
    }
    // An absolute path is refused too, even though this one points into the test's own folder.
    NewMessages(100);
    SetName((Root() + "abs.txt").c_str());
    m_request->SetFirstFileFlag(0);
    m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "FAILURE");
    EXPECT_FALSE(fs::exists(m_root / "abs.txt"));
    EXPECT_EQ(ReadFile(m_root / "victim.txt"), "keep");
    EXPECT_FALSE(fs::exists(m_root / "stolen.txt"));
}

TEST_F(LocalDispatch, StoresAndFetchesById) {
    // Id 5 is within Dir1's limit of 999 and goes to storeA; 1234567 is above it and goes to
    // storeB. The settings reader closes these folders with a backslash, and the files must still
    // land in real subfolders.
    EXPECT_EQ(StoreById("Model", 5), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_EQ(ReadFile(m_root / "storeA/0/00/00/0000005.dat"), "stored bytes");
    EXPECT_EQ(StoreById("Model", 1234567), 0);
    EXPECT_EQ(ReadFile(m_root / "storeB/1/23/45/1234567.dat"), "stored bytes");
    EXPECT_EQ(StoreById("Nowhere", 1234567), 0) << "an unknown sub-store falls back to the output folder";
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_EQ(ReadFile(m_root / "out/1/23/45/1234567.dat"), "stored bytes");

    NewMessages(130);
    SetStoreAndId("Model", 6);
    m_request->SetLocalFile((Root() + "missing.txt").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "FAILURE");
    // A failed store must not leave an empty or partial file under the id, which a later check or
    // copy would take for a stored one.
    EXPECT_FALSE(fs::exists(m_root / "storeA/0/00/00/0000006.dat"));

    NewMessages(131);
    SetStoreAndId("Model", 1234567);
    m_reply->SetLocalFile((Root() + "got/1234567.dat").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_EQ(ReadFile(m_root / "got/1234567.dat"), "stored bytes");

    NewMessages(131);
    SetStoreAndId("Model", 7);
    m_reply->SetLocalFile((Root() + "got/7.dat").c_str(), 1);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "FAILURE");
    EXPECT_FALSE(fs::exists(m_root / "got/7.dat"));
}

TEST_F(LocalDispatch, ChecksCopiesAndDeletesById) {
    ASSERT_EQ(StoreById("Model", 1234567), 0);

    struct Check {
        const char* store;
        int32_t id;
        const char* text;
        int32_t code;
    };
    // Code 1 means that the sub-store is known but holds no such file. An unknown sub-store gives
    // code 0, the same as success, so the text has to be read before the code.
    const Check checks[] = {{"Model", 1234567, "SUCCESS", 0}, {"Model", 1234568, "FAILURE", 1}, {"Nope", 1, "FAILURE", 0}};
    for (const Check& c : checks) {
        NewMessages(150);
        WriteInt(*m_request, c.id);
        m_request->WriteString(c.store);
        EXPECT_EQ(Call(), 0);
        EXPECT_EQ(ReplyText(), c.text) << c.id;
        EXPECT_EQ(ReplyInt(), c.code) << c.id;
        EXPECT_TRUE(ReplyIsEmpty()) << "nothing after the code";
    }

    // Puts a file where the third copy wants to write, so that refusing to overwrite can be told
    // from any other failure.
    WriteFile(m_root / "storeB/1/23/45/1234569.dat", "older");
    struct Copy {
        int32_t sourceId;
        const char* sourceStore;
        int32_t targetId;
        const char* targetStore;
        const char* text;
        int32_t cause;
        int32_t error;
    };
    // The cause tells which step failed: 1 the source's sub-store, 2 the target's, 3 source and
    // target are the same, 4 the source cannot be read, 5 the target exists. Causes 4 and 5 also
    // carry the system's error number, the others 0. The first row makes 1234568, which the delete
    // below uses.
    const Copy copies[] = {
        {1234567, "Model", 1234568, "Model", "SUCCESS", 0, 0},
        {1234567, "Model", 1234567, "Model", "FAILURE", 3, 0},
        {1234567, "Model", 1234569, "Model", "FAILURE", 5, EEXIST},
        {1234500, "Model", 1234501, "Model", "FAILURE", 4, ENOENT},
        {1234567, "Nope", 1234501, "Model", "FAILURE", 1, 0},
        {1234567, "Model", 1234501, "Nope", "FAILURE", 2, 0},
    };
    for (const Copy& c : copies) {
        NewMessages(140);
        // The order of the fields is part of the message: source id, source store, target id,
        // target store.
        WriteInt(*m_request, c.sourceId);
        m_request->WriteString(c.sourceStore);
        WriteInt(*m_request, c.targetId);
        m_request->WriteString(c.targetStore);
        EXPECT_EQ(Call(), 0);
        EXPECT_EQ(ReplyText(), c.text) << c.cause;
        EXPECT_EQ(ReplyInt(), c.cause);
        EXPECT_EQ(ReplyInt(), c.error) << c.cause;
    }
    EXPECT_EQ(ReadFile(m_root / "storeB/1/23/45/1234568.dat"), "stored bytes");
    EXPECT_EQ(ReadFile(m_root / "storeB/1/23/45/1234569.dat"), "older") << "an existing destination stays";

    NewMessages(730);
    SetStoreAndId("Model", 1234568);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_FALSE(fs::exists(m_root / "storeB/1/23/45/1234568.dat"));
    NewMessages(730);
    SetStoreAndId("Model", 1234568);
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(ReplyText(), "FAILURE");
    NewMessages(730);
    // A delete does not fall back to the output folder for an unknown sub-store, as a store by id
    // does. The empty reply sets it apart from a file that was not found, which gives FAILURE.
    SetStoreAndId("Nope", 1234567);
    EXPECT_EQ(Call(), 0);
    EXPECT_TRUE(ReplyIsEmpty()) << "no directory for the id: no field at all";
}

TEST_F(LocalDispatch, ServerFunctionsAndTheirFiles) {
    NewMessages(5);
    EXPECT_EQ(Call(), 5);
    EXPECT_EQ(ReplyText(), "SUCCESS");
    EXPECT_EQ(ReplyInt(), 2);
    EXPECT_EQ(ReplyText(), "zhang");
    EXPECT_EQ(ReplyText(), "li");

    NewMessages(5);
    m_reply->SetLocalFile((Root() + "client/none.txt").c_str(), 1);
    EXPECT_EQ(Call(), 5) << "a destination for a function that returns no file";
    // The destination alone does not count as a returned file: the name stays empty, and the path
    // the caller set is left as it was.
    EXPECT_EQ(std::string(m_reply->GetName()), "");
    EXPECT_EQ(std::string(m_reply->GetLocalFile()), Root() + "client/none.txt");

    // Id 6 lies in the range of UserSvr.dll, but its function file does not name it.
    NewMessages(6);
    EXPECT_EQ(Call(), -1) << "no function for the id";
    EXPECT_TRUE(ReplyIsEmpty());

    // A temporary file of the server side is moved to the caller's destination.
    fs::create_directories(m_root / "server");
    // Writes the fields in the order in which GetFile reads them: folder, name, content, keep
    // flag. The flag comes back as the reply's second file flag: with 0 the server's file is moved
    // to the destination, with 1 it is copied.
    auto askFile = [this](const std::string& name, int32_t keep, const std::string& destination) {
        NewMessages(200);
        m_request->WriteString((Root() + "server").c_str());
        m_request->WriteString(name.c_str());
        m_request->WriteString("file body");
        WriteInt(*m_request, keep);
        if (!destination.empty()) m_reply->SetLocalFile(destination.c_str(), 1);
        return Call();
    };
    const std::string destination = Root() + "client/t.txt";
    EXPECT_EQ(askFile("t.txt", 0, destination), 7);
    EXPECT_FALSE(fs::exists(m_root / "server/t.txt"));
    EXPECT_EQ(ReadFile(m_root / "client/t.txt"), "file body");
    // GetFile set its own path and flag 0 on the reply. Afterwards the reply names the caller's
    // file with flag 1, and the server's file name is left in the name area.
    EXPECT_EQ(std::string(m_reply->GetLocalFile()), destination);
    EXPECT_EQ(m_reply->GetSecondFileFlag(), 1);
    EXPECT_EQ(std::string(m_reply->GetName()), "t.txt");
    EXPECT_EQ(ReplyText(), "SUCCESS");

    EXPECT_EQ(askFile("k.txt", 1, Root() + "client/k.txt"), 7);
    EXPECT_TRUE(fs::exists(m_root / "server/k.txt")) << "a file the server keeps stays";
    EXPECT_EQ(ReadFile(m_root / "client/k.txt"), "file body");

    // GetFile itself succeeds with 7 in both calls; the -1 comes from the delivery afterwards. The
    // second call meets the client/k.txt that the call above delivered.
    EXPECT_EQ(askFile("n.txt", 0, ""), -1) << "a returned file without a destination";
    EXPECT_EQ(askFile("k.txt", 1, Root() + "client/k.txt"), -1) << "the destination exists";
}

TEST_F(LocalDispatch, HandsTheRequestFileOver) {
    NewMessages(201);
    SetName("up/in.txt");
    m_request->SetFirstFileFlag(0);
    m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
    EXPECT_EQ(Call(), 9);
    // EchoRequest replies with the local file path it was given, so this shows that the request
    // was pointed at the copy in the output folder before the function ran.
    EXPECT_EQ(ReplyText(), Root() + "out/up/in.txt") << "the function sees the stored copy";
    EXPECT_EQ(ReadFile(m_root / "out/up/in.txt"), "stored bytes");

    NewMessages(201);
    SetName("up/in.txt");
    m_request->SetFirstFileFlag(0);
    m_request->SetLocalFile((Root() + "source.txt").c_str(), 1);
    EXPECT_EQ(Call(), -1) << "the target exists: refused before any lookup";
    EXPECT_TRUE(ReplyIsEmpty());
}

TEST_F(LocalDispatch, LoginCallsFunctionZeroWithTheUserRecord) {
    // Cleared in full, so the bytes behind the short texts are zero and the memcmp over the whole
    // record below compares defined bytes.
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "zhang");
    SetInfoText(user.UserPwd, "0123456789abcdef0123456789abcdef");
    // Only the reply of this pair is used: Login builds its own request from the user record.
    // ReplyInt at the end of this round gives the number of fields the function found in it.
    NewMessages(0);
    EXPECT_EQ(m_client->Login(user, *m_reply), 0);
    EXPECT_EQ(ReplyText(), "SUCCESS") << "message 0 with one 288-byte field";
    CTeamadminInfo echoed{};
    ASSERT_EQ(m_reply->ReadBytes(&echoed, sizeof echoed), 0);
    EXPECT_EQ(std::memcmp(&echoed, &user, sizeof user), 0);
    EXPECT_EQ(ReplyInt(), 1);

    // The login then finds no function, yet returns 0, while an ordinary call without a function
    // returns -1. A caller has to look for SUCCESS in the reply to know that the login took place.
    m_config->UnloadSvrDlls();
    NewMessages(0);
    EXPECT_EQ(m_client->Login(user, *m_reply), 0) << "without a login function";
    EXPECT_TRUE(ReplyIsEmpty());
}

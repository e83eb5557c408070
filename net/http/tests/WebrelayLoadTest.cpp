// The library as its host loads it: a copy of Webrelay in a folder of its
// own, with or without "RkCoLog.ini" beside it, loaded at run time and bound
// by the decorated names the callers' import tables use. The log library
// beside it writes every line the transport logs to "RkCoLog.log".
#include "collab/common/CAutoBuf.h"
#include "collab/common/CMD5.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/http/tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TransMsgFn = int (*)(const std::string&, uint32_t, const CMsgContent&, CMsgContent&, int);
using LoginFn = int (*)(int, const char*, const CTeamadminInfo&, const std::string&, uint32_t, CMsgContent&);
using IntFn = int (*)();
using TokenFn = int (*)(char*);

constexpr char kTransMsg[] =
    "_Z16HttpworkTransMsgRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjRK11CMsgContentRS7_i";
constexpr char kLogin[] =
    "_Z13HttpworkLoginiPKcRK14CTeamadminInfoRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjR11CMsgContent";
constexpr char kTransInit[] = "_Z17HttpworkTransInitv";
constexpr char kLoginToken[] = "_Z18HttpworkLoginTokenPc";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder holding a copy of the library and of the stand-in log library.
class LibraryFolder {
public:
    explicit LibraryFolder(bool withLogSettings) {
        // A folder of its own per test and per run of it: a library that
        // stays loaded after dlclose is never mistaken for the copy of the
        // next test, nor for that of the same test run again in this process
        // (dlopen answers the loaded library of the same path).
        static int runs = 0;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_path = std::filesystem::temp_directory_path() /
                 ("webrelay_load_" + std::to_string(getpid()) + "_" + test + "_" + std::to_string(++runs));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        const std::filesystem::path bin = std::getenv("STRATA_BIN_DIR");
        for (const char* file : {"Webrelay.so", "Eventsink.so"}) std::filesystem::copy_file(bin / file, m_path / file);
        if (withLogSettings) std::ofstream(m_path / "RkCoLog.ini") << "[Log]\n";
    }
    ~LibraryFolder() {
        if (m_handle) dlclose(m_handle);
        std::filesystem::remove_all(m_path);
    }

    bool Load() {
        m_handle = dlopen((m_path / "Webrelay.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        return m_handle != nullptr;
    }

    template <typename Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(m_handle, name));
    }

    std::string Log() const { return ReadFile(m_path / "RkCoLog.log"); }
    bool HasLog() const { return std::filesystem::exists(m_path / "RkCoLog.log"); }
    std::filesystem::path Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    void* m_handle = nullptr;
};

// A login and database operations (one statement each) through the loaded library.
void LoginAndQuery(const LibraryFolder& library, webrelaytest::LoopbackHttpServer& server,
                   const std::vector<std::string>& statements = {"select 1"}) {
    const auto init = library.Function<IntFn>(kTransInit);
    const auto login = library.Function<LoginFn>(kLogin);
    const auto transMsg = library.Function<TransMsgFn>(kTransMsg);
    const auto loginToken = library.Function<TokenFn>(kLoginToken);
    ASSERT_TRUE(init && login && transMsg && loginToken);
    ASSERT_EQ(init(), 0);

    server.QueueReply({200, "OK", {"OpStatus: SUCCESS"},
                       R"({"AccessToken":"TOKEN-SHOULD-STAY-SECRET","UserId":"U1","Password":"p"})"});
    for (size_t i = 0; i < statements.size(); ++i) {
        server.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 1"}, "rows"});
    }
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "u");
    SetInfoText(user.UserPwd, GetMD5String("secret"));
    CAutoBuf loginBuffer(4096);
    CMsgContent loginReply(loginBuffer);
    ASSERT_EQ(login(7, "Teamlogin", user, "127.0.0.1", server.Port(), loginReply), 0);
    char token[500];
    ASSERT_EQ(loginToken(token), 0);
    EXPECT_STREQ(token, "TOKEN-SHOULD-STAY-SECRET");

    for (const std::string& statement : statements) {
        CAutoBuf requestBuffer(4096);
        CMsgContent request(requestBuffer);
        request.SetMsgId(200);
        request.WriteString("PLATDB");
        request.WriteString(statement.c_str());
        CAutoBuf replyBuffer(4096);
        CMsgContent reply(replyBuffer);
        const std::string resultFile = (library.Path() / "result.txt").string();
        reply.SetLocalFile(resultFile.c_str(), 1);
        ASSERT_EQ(transMsg("127.0.0.1", server.Port(), request, reply, 0), 0);
        EXPECT_EQ(reply.ReadString(), "SUCCESS");
    }
}

}  // namespace

TEST(WebrelayLoad, LogShowsTheRequestsButNeitherPasswordNorToken) {
    LibraryFolder library(true);
    ASSERT_TRUE(library.Load()) << dlerror();
    webrelaytest::LoopbackHttpServer server;
    LoginAndQuery(library, server);

    const std::string log = library.Log();
    EXPECT_NE(log.find(" starts logging with " + (library.Path() / "RkCoLog.ini").string() + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("_________CHttpThread::LoginworkPost Url=http://127.0.0.1:" + std::to_string(server.Port()) +
                       "/api/Account/Login,PostValue={\"Password\":\"******\",\"SubSystemName\":\"Teamlogin\""),
              std::string::npos);
    EXPECT_NE(log.find("_____________________________Begin Call Func ID=200"), std::string::npos);
    EXPECT_NE(log.find("PostValue={\"nFuncId\":200,\"strDbName\":\"PLATDB\",\"strSql\":\"select 1\"}"),
              std::string::npos);
    EXPECT_NE(log.find("_________CRkHttpCurl::Post 成功 lResponse_code=200"), std::string::npos);
    EXPECT_NE(log.find("_________CHttpThread::DbworkPost END res=0"), std::string::npos);
    EXPECT_EQ(log.find(GetMD5String("secret")), std::string::npos);
    EXPECT_EQ(log.find("TOKEN-SHOULD-STAY-SECRET"), std::string::npos);
    // The server saw the password and the token; only the log hides them.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].body.find(GetMD5String("secret")), std::string::npos);
    EXPECT_EQ(requests[1].Header("Authorization"), "Bearer TOKEN-SHOULD-STAY-SECRET");
}

// A statement that names a password column carries the password's digest,
// the credential the server compares: the log shows its literals masked, and
// the server still receives the statement as it was written.
TEST(WebrelayLoad, LoggedStatementsShowNoPasswordDigest) {
    const std::string digest = GetMD5String("secret");
    struct Case {
        std::string statement;
        std::string logged;
    };
    const Case cases[] = {
        {"select * from RkSn_ProjectUser where UserName ='zhang' and UserPassword ='" + digest + "' and Disabled<>1 ",
         "select * from RkSn_ProjectUser where UserName ='******' and UserPassword ='******' and Disabled<>1 "},
        {"update RkSn_ProjectUser set USERPWD='" + digest + "''x' where Id=3",
         "update RkSn_ProjectUser set USERPWD='******' where Id=3"},
        {"select Name from T where Name='visible'", "select Name from T where Name='visible'"},
        {"select 1 where Password='" + digest, "select 1 where Password='******"},
    };
    std::vector<std::string> statements;
    for (const Case& c : cases) statements.push_back(c.statement);
    LibraryFolder library(true);
    ASSERT_TRUE(library.Load()) << dlerror();
    webrelaytest::LoopbackHttpServer server;
    LoginAndQuery(library, server, statements);

    const std::string log = library.Log();
    for (const Case& c : cases) {
        EXPECT_NE(log.find("\"strSql\":\"" + c.logged + "\"}"), std::string::npos) << c.logged << "\n" << log;
    }
    EXPECT_EQ(log.find(digest), std::string::npos) << log;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1 + statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
        EXPECT_NE(requests[1 + i].body.find(statements[i]), std::string::npos) << statements[i];
    }
}

TEST(WebrelayLoad, WithoutLogSettingsNothingIsLogged) {
    LibraryFolder library(false);
    ASSERT_TRUE(library.Load()) << dlerror();
    webrelaytest::LoopbackHttpServer server;
    LoginAndQuery(library, server);
    EXPECT_FALSE(library.HasLog());
}

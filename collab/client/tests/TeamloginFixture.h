#pragma once

#include "collab/client/TeamloginApp.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/call/tests/support/PeerSqlEngine.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/tcp/tests/support/CollabTestPeer.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace teamlogintest {

// One login request as a test server received it.
struct ReceivedLogin {
    int32_t subsystemId = 0;
    std::string subsystemName;
    CTeamadminInfo user{};
};

// The collaboration server of the login tests, over TCP (a CollabTestPeer)
// or HTTP (a LoopbackHttpServer), both answering from one SQLite database
// with the user tables: a login is accepted when the user table holds the
// login name with the password digest (a domain login: the login name alone)
// and answered with the user's record, else refused with "NOUSER"; a
// scripted reply code refuses every login with that code. The user-type
// question answers the set user type; database requests are run on the
// database.
class LoginServer {
public:
    explicit LoginServer(const std::string& databasePath);
    ~LoginServer();

    // Starts the TCP peer (false when it cannot listen).
    bool StartTcp();
    // Starts the HTTP server.
    void StartHttp();
    uint16_t Port() const;

    netcalltest::PeerSqlEngine& Engine() { return m_engine; }
    collabtest::CollabTestPeer& Tcp() { return m_tcp; }
    webrelaytest::LoopbackHttpServer& Http() { return *m_http; }

    // Stores a user (GBK texts) with the digest of `password`.
    void AddUser(const std::string& id, const std::string& name, const std::string& login, const std::string& password,
                 const std::string& otherName = "");
    void AddDepartMember(const std::string& departId, const std::string& name, const std::string& userId);

    void RefuseWith(const std::string& code);
    void SetUserType(int type) { m_userType = type; }

    std::vector<ReceivedLogin> Logins() const;
    // The texts of the statements the database ran, in order.
    std::vector<std::string> Statements() const;

private:
    collabtest::PeerReply AnswerTcp(const collabtest::PeerRequest& request);
    std::optional<webrelaytest::ScriptedReply> AnswerHttp(const webrelaytest::RecordedRequest& request);
    // The user's record when the login is accepted.
    std::optional<CTeamadminInfo> Accept(const CTeamadminInfo& user, const std::string& refusal);
    void Record(ReceivedLogin login, const std::string& statement = "");

    netcalltest::PeerSqlEngine m_engine;
    collabtest::CollabTestPeer m_tcp;
    std::unique_ptr<webrelaytest::LoopbackHttpServer> m_http;
    mutable std::mutex m_mutex;
    std::string m_refusal;
    std::vector<ReceivedLogin> m_logins;
    std::vector<std::string> m_statements;
    int m_userType = 0;
};

// A fresh user client for each test: its configuration and data folders
// (the remembered logins, the login-parameter records, the settings store)
// in the test's folder, no domain, the library's folder without the
// other-system library, the net-call layer at a test module folder, message
// boxes answered by a responder.
class TeamloginFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server type the net-call layer is told ("TCP_IP" or "WEB_IIS").
    virtual std::string ServerType() const { return "TCP_IP"; }

    // Restarts the library as after a fresh load (settings read again); the
    // server is set again as the host set it.
    void RestartLibrary();
    // Configures a logon domain ("USERDNSDOMAIN", "USERDOMAIN") and restarts.
    void ConfigureDomain(const std::string& dnsDomain, const std::string& domain);
    // Puts the stand-in of the other-system library into the library's
    // folder, answering `type` and `answer`.
    void InstallCrossgate(int type, int answer);
    // The calls the other-system stand-in received: "login|password|other".
    std::vector<std::string> CrossgateCalls() const;

    std::vector<std::string> MessageTexts() const;

    TestFolder m_folder;
    std::shared_ptr<platform::ScriptedPromptResponder> m_responder =
        std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink m_sink{m_responder};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
};

// The user client pointed at a login server over TCP, or over HTTP when
// Web() says so (the net-call layer then takes the server for "WEB_IIS").
// The server knows the user 张三 (id kUserId, login "zhang", password
// "secret", other-system name "zs.other") in the department UG1 (勘察部).
class ServerFixture : public TeamloginFixture {
protected:
    static constexpr char kUserId[] = "SU261215000001";

    void SetUp() override;
    virtual bool Web() const { return false; }
    std::string ServerType() const override { return Web() ? "WEB_IIS" : "TCP_IP"; }

    // _UserLogIn with subsystem 7 "协同平台"; `offline` in and out.
    int LogIn(const std::string& login, const std::string& password, CTeamadminInfo& user, int& offline);
    int LogIn(const std::string& login, const std::string& password) {
        CTeamadminInfo user{};
        int offline = 0;
        return LogIn(login, password, user, offline);
    }
    // The text an export copies into a buffer.
    static std::string Copied(int (*get)(char*));

    LoginServer m_server{(m_folder / "server.db3").string()};
};

// MD5 of a text as 32 lower-case hexadecimal digits.
std::string Digest(const std::string& text);

}  // namespace teamlogintest

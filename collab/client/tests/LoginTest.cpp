// The login of the user client against a collaboration server over TCP: the
// record sent, the reply codes, the offline login, the other-system library,
// domain logins, re-login and log-out.

#include "TeamloginFixture.h"

#include "collab/client/CServerListFile.h"
#include "collab/client/Teamlogin.h"
#include "collab/common/MacAddressText.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/tcp/NetTransport.h"
#include "collab/client/LogonAccount.h"
#include "platform/os/IniFile.h"
#include "platform/os/SettingsStore.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <random>

using namespace teamlogintest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class TcpLoginTest : public ServerFixture {
protected:
    // A record with a login marker, written as a C caller writes it: on into
    // the user code when it is longer than the user-id field.
    static CTeamadminInfo MarkedRecord(const char* marker) {
        CTeamadminInfo user{};
        std::memcpy(&user, marker, std::strlen(marker) + 1);
        return user;
    }

    // The user ids and login names of the logins the server received.
    std::vector<std::string> SentIds() const {
        std::vector<std::string> ids;
        for (const ReceivedLogin& login : m_server.Logins()) ids.push_back(GetInfoText(login.user.UserID));
        return ids;
    }

    // Remembers the account "zhang" on the server 127.0.0.1 at `listedPort`
    // for login number 3, with the verifier of `passwordField`.
    void RememberAccount(uint32_t listedPort, const std::string& passwordField) {
        const CServerListFile list(CServerListFile::DefaultFolder());
        list.SaveServerAddress("127.0.0.1", static_cast<int32_t>(listedPort), "127.0.0.1", 3);
        list.SaveUserLogin("127.0.0.1", "zhang", "SU-OFFLINE", "离线张三", passwordField, 3);
    }
};

TEST_F(TcpLoginTest, ALoginSendsTheRecordKeepsTheUserAndTheServiceAnswersEndToEnd) {
    m_server.SetUserType(3);
    CTeamadminInfo user{};
    int offline = 0;
    ASSERT_EQ(LogIn("zhang", "secret", user, offline), 1);
    EXPECT_EQ(offline, 0);

    const std::vector<ReceivedLogin> logins = m_server.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].subsystemId, 7);
    EXPECT_EQ(logins[0].subsystemName, "协同平台");
    EXPECT_EQ(GetInfoText(logins[0].user.LoginName), "zhang");
    EXPECT_EQ(GetInfoText(logins[0].user.UserPwd), Digest("secret"));
    EXPECT_EQ(GetInfoText(logins[0].user.MAC), GetMacAddressText());
    EXPECT_EQ(GetInfoText(logins[0].user.UserID), "");

    EXPECT_EQ(GetInfoText(user.UserID), kUserId);
    EXPECT_EQ(GetInfoText(user.UserName), "张三");
    EXPECT_EQ(GetInfoText(user.UserPwd), Digest("secret")) << "the password field stays the caller's";
    EXPECT_EQ(Copied(_GetUserID), kUserId);
    EXPECT_EQ(Copied(_GetUserLoginName), "zhang");
    EXPECT_EQ(Copied(_GetUserPassword), "secret");
    int flag = -1;
    EXPECT_EQ(_GetIsUseAD(&flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(teamlogin::State().lastError, "");

    CTeamadminInfo found{};
    ASSERT_EQ(_GetUserInfo(kUserId, &found), 1);
    EXPECT_EQ(GetInfoText(found.UserName), "张三");
    CTeamadminInfo* members = nullptr;
    ASSERT_EQ(_GetDepartUserInfo("UG1", &members), 1);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(GetInfoText(members[0].LoginName), "zhang");
    delete[] members;
    EXPECT_EQ(_GetDepartUserInfo("UG9", &members), 0);
    EXPECT_EQ(members, nullptr);
    EXPECT_EQ(_GetDbType(), 3);
    bool readViews = false;
    for (const std::string& sql : m_server.Statements()) readViews |= sql.find("p_CoUser") != std::string::npos;
    EXPECT_TRUE(readViews) << "the dispatcher chose its tables by the server's answer to 1025";

    EXPECT_EQ(_UserLogOut(), 1);
    EXPECT_EQ(sockrelay::LoggedIn().load(), 0);
    EXPECT_EQ(Copied(_GetUserPassword), "");
    EXPECT_EQ(_GetUserInfo(kUserId, &found), 0) << "the transport forgot the login";
}

TEST_F(TcpLoginTest, OnlyAReadyDigestIsSentAsItIs) {
    const std::string digest = Digest("abc");
    struct Case {
        std::string password;
        std::string sent;
    };
    const Case cases[] = {
        {"secret", Digest("secret")},
        {digest, digest},
        {"900150983CD24FB0D6963F7D28E17F72", Digest("900150983CD24FB0D6963F7D28E17F72")},
        {std::string(40, 'p'), Digest(std::string(40, 'p'))},
        {std::string(32, 'p'), Digest(std::string(32, 'p'))},
        {std::string(31, 'p'), Digest(std::string(31, 'p'))},
        {"", Digest("")},
    };
    for (const Case& c : cases) {
        LogIn("someone", c.password);
        ASSERT_FALSE(m_server.Logins().empty());
        EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserPwd), c.sent) << c.password;
    }
}

TEST_F(TcpLoginTest, ReplyCodesGiveTheirResultsAndLastErrorsAndARefusalKeepsNothing) {
    struct Case {
        const char* code;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {"LOGEXIS", -4, "该用户已在其他电脑登录"},
        {"SYSEXIS", -5, "该子系统内已有同一用户在其他电脑登录"},
        {"NODBUSER", -6, "域登陆失败"},
        {"NOFUNC", 0, "服务端“用户管理扩展动态库”配置错误"},
        {"DBERROR", 0, "服务端数据库连接出错"},
        {"NOUSER", 0, "找不到此用户，或登录密码错误"},
        {"HALTED", 0, "此用户帐号已被暂停"},
        {"MACERROR", 0, "此用户帐号已被客户端绑定，不容许在此台机器上登录"},
        {"ERROR", 0, "服务端异常"},
        {"SOMETHING", 0, ""},
    };
    for (const Case& c : cases) {
        m_server.RefuseWith(c.code);
        EXPECT_EQ(LogIn("zhang", "secret"), c.result) << c.code;
        EXPECT_EQ(teamlogin::State().lastError, c.error) << c.code;
    }
    EXPECT_EQ(Copied(_GetUserID), "");
    EXPECT_EQ(Copied(_GetUserLoginName), "");
    EXPECT_EQ(Copied(_GetUserPassword), "");
    EXPECT_EQ(sockrelay::LoggedIn().load(), 0);
    EXPECT_FALSE(std::filesystem::exists(CServerListFile(CServerListFile::DefaultFolder()).FilePath()));
}

TEST_F(TcpLoginTest, AnUnreachableServerFallsBackToTheOfflineLoginInLoginMode0Only) {
    const uint16_t closed = webrelaytest::RefusingPort();
    _SetServerInfo("127.0.0.1", closed);
    _SetLoginBianHao(3);
    RememberAccount(closed, Digest("secret"));

    CTeamadminInfo user{};
    int offline = 0;
    ASSERT_EQ(LogIn("zhang", "secret", user, offline), 1);
    EXPECT_EQ(offline, 1);
    EXPECT_EQ(GetInfoText(user.UserID), "SU-OFFLINE");
    EXPECT_EQ(GetInfoText(user.UserName), "离线张三");
    EXPECT_EQ(Copied(_GetUserID), "SU-OFFLINE");
    EXPECT_EQ(sockrelay::GetStoredLogin().server, "127.0.0.1") << "the transport keeps the offline login";

    offline = 0;
    EXPECT_EQ(LogIn("zhang", "wrong", user, offline), 0);
    EXPECT_EQ(offline, 0);
    EXPECT_EQ(teamlogin::State().lastError, "找不到此用户，或登录密码错误,离线登陆失败");

    _SetLoginMode(1);
    offline = 0;
    EXPECT_EQ(LogIn("zhang", "secret", user, offline), -1);
    EXPECT_EQ(offline, 0);
    EXPECT_EQ(teamlogin::State().lastError, "");
    EXPECT_TRUE(m_server.Logins().empty());
}

TEST_F(TcpLoginTest, TheOfflineCheckWantsTheListedPortAndAVerifierThatMatches) {
    _SetLoginBianHao(3);
    struct Case {
        const char* name;
        uint32_t listedPort;
        std::string stored;  // the "_Pass" value as the file holds it
        int result;
    };
    const Case cases[] = {
        {"salted verifier", m_server.Port(), "", 1},
        {"old digest in capitals", m_server.Port(), "5EBE2294ECD0E0F08EAB7690D2A6EE69", 1},
        {"another listed port", m_server.Port() + 1u, "", 0},
        {"empty verifier", m_server.Port(), "<empty>", 0},
    };
    for (const Case& c : cases) {
        RememberAccount(c.listedPort, Digest("secret"));
        const auto file = CServerListFile(CServerListFile::DefaultFolder()).FilePath();
        if (!c.stored.empty()) {
            platform::iniWriteString("DH3", "zhang_127.0.0.1_Pass", c.stored == "<empty>" ? "" : c.stored, file);
        }
        CTeamadminInfo user{};
        int offline = 1;
        EXPECT_EQ(LogIn("zhang", "secret", user, offline), c.result) << c.name;
        EXPECT_EQ(offline, 1) << c.name;
    }
    EXPECT_TRUE(m_server.Logins().empty()) << "an offline login never asks the server";
}

TEST_F(TcpLoginTest, TheOtherSystemLibraryDecidesBeforeTheLogin) {
    struct Case {
        int answer;
        int result;
        const char* error;
        std::size_t logins;
    };
    const Case cases[] = {
        {1, 1, "", 1},  // vouched for; without a domain no marker is sent
        {-2, 1, "", 1},
        {-1, 0, "集成系统客户端未安装!", 0},
        {5, 0, "集成系统登录失败!", 0},
    };
    std::size_t logins = 0;
    for (const Case& c : cases) {
        InstallCrossgate(0, c.answer);
        EXPECT_EQ(LogIn("zhang", "secret"), c.result) << c.answer;
        EXPECT_EQ(teamlogin::State().lastError, c.error) << c.answer;
        logins += c.logins;
        EXPECT_EQ(m_server.Logins().size(), logins) << c.answer;
    }
    EXPECT_THAT(SentIds(), ElementsAre("", ""));
    EXPECT_THAT(CrossgateCalls(), ElementsAre("zhang|secret|", "zhang|secret|", "zhang|secret|", "zhang|secret|"));
}

TEST_F(TcpLoginTest, WithADomainTheOtherSystemsVouchingSendsTheDomainMarker) {
    ConfigureDomain("CORP.EXAMPLE", "CORP");
    InstallCrossgate(0, 1);
    EXPECT_EQ(LogIn("zhang", "secret"), 1);
    EXPECT_THAT(SentIds(), ElementsAre("@LABLOGBYAD"));
}

TEST_F(TcpLoginTest, TypeTwoAsksTheUserTableForTheOtherSystemName) {
    ConfigureDomain("CORP.EXAMPLE", "CORP");
    InstallCrossgate(2, -2);
    EXPECT_EQ(LogIn("zhang", "secret"), 1);
    EXPECT_THAT(SentIds(), ElementsAre("@LABLOGBYAD", "")) << "a domain login finds the user, the login follows";
    EXPECT_THAT(CrossgateCalls(), ElementsAre("zhang|secret|zs.other"));
    bool asked = false;
    for (const std::string& sql : m_server.Statements()) {
        asked |= sql == "SELECT SU_OthersLoginName FROM RkCoMisUser.dbo.p_CoUser WHERE SU_UserID = 'SU261215000001'";
    }
    EXPECT_TRUE(asked);

    // "admin" without an other-system name is exempt.
    m_server.AddUser("SU261215000002", "管理员", "admin", "root");
    EXPECT_EQ(LogIn("admin", "root"), 1);
    EXPECT_EQ(CrossgateCalls().size(), 1u);

    // A refusal of the finding login ends the login with its code.
    m_server.RefuseWith("HALTED");
    EXPECT_EQ(LogIn("zhang", "secret"), 0);
    EXPECT_EQ(teamlogin::State().lastError, "此用户帐号已被暂停");
    EXPECT_EQ(CrossgateCalls().size(), 1u);
}

TEST_F(TcpLoginTest, WithoutADomainTypeTwoSendsNoMarkerAndAsksWithoutAName) {
    InstallCrossgate(2, -2);
    EXPECT_EQ(LogIn("zhang", "secret"), 1);
    EXPECT_THAT(SentIds(), ElementsAre(""));
    EXPECT_THAT(CrossgateCalls(), ElementsAre("zhang|secret|"));
}

TEST_F(TcpLoginTest, TheDomainTheHostIsJoinedToAllowsDomainLoginsButNotOfflineOnes) {
    std::ofstream(m_folder / "krb5.conf") << "[libdefaults]\n    default_realm = CORP.EXAMPLE.COM\n"
                                          << "[realms]\n    CORP.EXAMPLE.COM = {\n        kdc = dc1.corp.example.com\n    }\n";
    std::ofstream(m_folder / "smb.conf") << "[global]\n   workgroup = CORPNET\n   realm = corp.example.com\n   security = ads\n";
    RestartLibrary();
    EXPECT_EQ(teamlogin::State().domainAvailable, 1);
    const std::string account = teamlogin::State().windowsAccount.substr(0, 50);
    EXPECT_EQ(account.rfind("CORPNET\\", 0), 0u) << account;
    m_server.AddUser("SU261215000009", "域用户", account, "");

    CTeamadminInfo user = MarkedRecord("@LABLOGBYAD");
    int offline = 0;
    ASSERT_EQ(LogIn("anything", Digest(""), user, offline), 1);
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserID), "@LABLOGBYAD") << "the server learns it is a domain login";
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.LoginName), account);
    int flag = 0;
    EXPECT_EQ(_GetIsUseAD(&flag), 1);
    EXPECT_EQ(flag, 1);

    _UserLogOut();
    const std::size_t sent = m_server.Logins().size();
    CTeamadminInfo offlineUser = MarkedRecord("@LABLOGBYAD");
    offline = 1;
    EXPECT_EQ(LogIn("anything", Digest(""), offlineUser, offline), 0) << "a domain account never logs in offline";
    EXPECT_EQ(m_server.Logins().size(), sent);

    // The settings store's values stand above what the host says.
    ConfigureDomain("OTHER.EXAMPLE", "OTHER");
    EXPECT_EQ(teamlogin::State().windowsAccount.rfind("OTHER\\", 0), 0u);
    platform::SettingsStore::user().deleteKey(L"Volatile Environment");
}

TEST_F(TcpLoginTest, DomainLoginsNeedAConfiguredDomain) {
    for (const char* marker : {"@LABLOGBYAD", "LABLOGBYOTHERSYS"}) {
        CTeamadminInfo user = MarkedRecord(marker);
        int offline = 0;
        EXPECT_EQ(LogIn("zhang", "secret", user, offline), 0) << marker;
        EXPECT_EQ(teamlogin::State().lastError, "域登陆失败") << marker;
    }
    EXPECT_TRUE(m_server.Logins().empty()) << "no marker is sent without a domain";

    ConfigureDomain("CORP.EXAMPLE", "CORP");
    const std::string account = teamlogin::State().windowsAccount.substr(0, 50);
    EXPECT_EQ(account.rfind("CORP\\", 0), 0u) << account;
    m_server.AddUser("SU261215000003", "域用户", account, "");
    // Single sign-on: the digest of the empty text stands for the logon account.
    CTeamadminInfo user = MarkedRecord("@LABLOGBYAD");
    int offline = 0;
    ASSERT_EQ(LogIn("anything", Digest(""), user, offline), 1);
    const ReceivedLogin sent = m_server.Logins().back();
    EXPECT_EQ(GetInfoText(sent.user.UserID), "@LABLOGBYAD");
    EXPECT_EQ(GetInfoText(sent.user.LoginName), account);
    EXPECT_EQ(GetInfoText(sent.user.UserPwd), Digest("")) << "a domain login sends the password as given";
    EXPECT_EQ(GetInfoText(user.UserID), "SU261215000003");
    int flag = 0;
    EXPECT_EQ(_GetIsUseAD(&flag), 1);
    EXPECT_EQ(flag, 1);

    CTeamadminInfo vouched = MarkedRecord("LABLOGBYOTHERSYS");
    ASSERT_EQ(LogIn("zhang", "secret", vouched, offline), 1);
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserID), "@LABLOGBYAD");
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserCode), "");
}

TEST_F(TcpLoginTest, DownloadAndUpdateProgramsNeverAskTheOtherSystem) {
    InstallCrossgate(0, 5);  // would refuse every login
    for (const char* program : {"RkCoUpdate2.exe", "fetchkit", "RKCODOWN"}) {
        teamlogin::State().programPath = m_folder / "lib" / program;
        EXPECT_EQ(LogIn("zhang", "secret"), 1) << program;
    }
    EXPECT_TRUE(CrossgateCalls().empty());
    EXPECT_THAT(SentIds(), ElementsAre("", "", ""));

    ConfigureDomain("CORP.EXAMPLE", "CORP");
    teamlogin::State().programPath = m_folder / "lib" / "RkCoUpdate";
    EXPECT_EQ(LogIn("zhang", "secret"), 1);
    EXPECT_EQ(SentIds().back(), "@LABLOGBYAD") << "the library beside the program marks a domain login";
}

TEST_F(TcpLoginTest, ReLoginSendsTheKeptLoginAgain) {
    ASSERT_EQ(LogIn("zhang", "secret"), 1);
    CTeamadminInfo user{};
    SetInfoText(user.UserDescrip, "left over");
    EXPECT_EQ(_CurUserReLogIn(&user, 8, "第二子系统"), 1);
    const ReceivedLogin again = m_server.Logins().back();
    EXPECT_EQ(again.subsystemId, 8);
    EXPECT_EQ(GetInfoText(again.user.LoginName), "zhang");
    EXPECT_EQ(GetInfoText(again.user.UserPwd), Digest("secret"));
    EXPECT_EQ(GetInfoText(again.user.UserDescrip), "");
    EXPECT_EQ(GetInfoText(user.UserID), kUserId);
    EXPECT_EQ(teamlogin::State().subsystemName, "第二子系统");

    RestartLibrary();
    EXPECT_EQ(Copied(_GetUserPassword), "") << "the unload wipes the typed password";
    EXPECT_EQ(teamlogin::State().passwordField, "");
}

}  // namespace

namespace {

// The joined domain as each kind of host configuration shows it.
TEST(JoinedDomainTest, IsReadFromKerberosThenSssdThenSamba) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name in the folder, content
        std::optional<teamlogin::JoinedDomain> expected;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt},
        {"Kerberos", {{"krb5.conf", "# realmd\n[libdefaults]*\n default_realm=corp.example.com\n rdns = false\n"}},
         teamlogin::JoinedDomain{"CORP.EXAMPLE.COM", "CORP"}},
        {"Kerberos with Samba's workgroup",
         {{"krb5.conf", "[libdefaults]\n\tdefault_realm = CORP.EXAMPLE.COM\n"},
          {"smb.conf", "[global]\n\tworkgroup = CORPNET\n\trealm = CORP.EXAMPLE.COM\n"}},
         teamlogin::JoinedDomain{"CORP.EXAMPLE.COM", "CORPNET"}},
        {"Kerberos snippet",
         {{"krb5.conf", "includedir INCLUDED\n[libdefaults]\n dns_lookup_kdc = true\n"},
          {"d/sssd", "[libdefaults]\n default_realm = SUB.EXAMPLE.ORG\n"}},
         teamlogin::JoinedDomain{"SUB.EXAMPLE.ORG", "SUB"}},
        {"Kerberos without a realm, SSSD's AD domain",
         {{"krb5.conf", "[libdefaults]\n rdns = false\n"},
          {"sssd.conf", "[sssd]\ndomains = files, corp.example.com\n[domain/files]\nid_provider = files\n"
                        "[domain/corp.example.com]\nid_provider = ad\nad_domain = corp.example.com\n"}},
         teamlogin::JoinedDomain{"CORP.EXAMPLE.COM", "CORP"}},
        {"SSSD over plain LDAP", {{"sssd.conf", "[sssd]\ndomains = ldap\n[domain/ldap]\nid_provider = ldap\n"}},
         std::nullopt},
        {"Samba (winbind)", {{"smb.conf", "[global]\n workgroup = SURVEY\n realm = survey.example.net\n security = ADS\n"}},
         teamlogin::JoinedDomain{"SURVEY.EXAMPLE.NET", "SURVEY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        std::filesystem::create_directories(folder / "d");
        for (auto [name, content] : c.files) {
            if (const std::size_t at = content.find("INCLUDED"); at != std::string::npos)
                content.replace(at, 8, (folder / "d").string());
            writeTestFile(folder / name, content);
        }
        const teamlogin::DomainConfigFiles files{{folder / "krb5.conf"}, folder / "sssd.conf", folder / "smb.conf"};
        const std::optional<teamlogin::JoinedDomain> found = teamlogin::DetectJoinedDomain(files);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->dnsDomain, c.expected->dnsDomain);
        EXPECT_EQ(found->netbiosName, c.expected->netbiosName);
    }

    // Noise, a folder, and a file that includes itself.
    TestFolder folder;
    std::string noise(4096, '\0');
    std::mt19937 random(113);
    for (char& c : noise) c = static_cast<char>(random());
    writeTestFile(folder / "noise", noise);
    std::filesystem::create_directories(folder / "dir");
    writeTestFile(folder / "loop.conf", "include " + (folder / "loop.conf").string() + "\n");
    const teamlogin::DomainConfigFiles odd{{folder / "noise", folder / "dir", folder / "loop.conf"}, folder / "noise", folder / "dir"};
    EXPECT_FALSE(teamlogin::DetectJoinedDomain(odd).has_value());
}

}  // namespace

// The exports of the user client beyond the login: settings, the parameter
// store, cached names, the version check, the login-parameter records, link
// options and the offline results.

#include "TeamloginFixture.h"

#include "collab/client/CheckVersion.h"
#include "collab/client/ParameterStore.h"
#include "collab/client/Teamlogin.h"
#include "collab/common/LoginParamRecord.h"
#include "net/tcp/NetTransport.h"
#include "platform/os/TextCodec.h"

#include <gmock/gmock.h>

using namespace teamlogintest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ExportsTest : public ServerFixture {
protected:
    // The queries the server ran that contain `fragment`.
    std::size_t QueriesWith(const std::string& fragment) const {
        std::size_t count = 0;
        // Each comparison adds 0 or 1, so a statement counts once however often it holds the
        // fragment.
        for (const std::string& sql : m_server.Statements()) count += sql.find(fragment) != std::string::npos;
        return count;
    }

    void StoreVersion(const std::string& product, const std::string& version, const std::string& path,
                      const std::string& notes) {
        // The texts come in GBK and are stored as UTF-8. They are pasted into the statement as
        // they are, so a value must not hold a single quote.
        ASSERT_EQ(m_server.Engine().Execute("INSERT INTO CoVersion VALUES ('" + product + "', '" + version + "', '" +
                                            platform::gbkToUtf8(path) + "', '" + platform::gbkToUtf8(notes) + "')"),
                  1);
    }
};

// The setters answer 1 for a refused value too, so only reading the setting back shows which value
// was kept.
TEST_F(ExportsTest, SettingsAreStoredAndOutOfRangeModesIgnored) {
    int mode = -1;
    EXPECT_EQ(_SetLoginOffLine(2), 1);
    EXPECT_EQ(_SetLoginOffLine(3), 1);
    EXPECT_EQ(_SetLoginOffLine(-1), 1);
    EXPECT_EQ(_GetLoginOffLine(&mode), 1);
    // The 2 stored first has survived both the 3 and the -1.
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(_SetLoginMode(1), 1);
    EXPECT_EQ(_SetLoginMode(2), 1);
    EXPECT_EQ(teamlogin::State().loginMode, 1);
    // Answers with the mode it was given, unlike the other setters here, which answer 1.
    EXPECT_EQ(_SetRunMode(4), 4);
    EXPECT_EQ(_SetLoginBianHao(5), 1);
    EXPECT_EQ(teamlogin::State().loginNo, 5);

    unsigned int port = 0;
    // Answers 1 for an unknown server name and even for null pointers, so the result tells nothing
    // about a connection.
    EXPECT_EQ(_ChkSocketConnect("no.such.server", &port), 1);
    EXPECT_EQ(_ChkSocketConnect(nullptr, nullptr), 1);
    EXPECT_EQ(_SetServerInfo("协同服务器", 8080), 1);
    char server[64] = {};
    EXPECT_EQ(_GetServerInfo(server, &port), 1);
    EXPECT_STREQ(server, "协同服务器");
    EXPECT_EQ(port, 8080u);
    EXPECT_EQ(_GetServerInfo(nullptr, &port), 0);
    EXPECT_EQ(_GetLoginOffLine(nullptr), 0);

    EXPECT_EQ(_SetEnvPara("LogIn", "TitleName", "协同平台登录"), 1);
    // Stored under "LogIn" and "TitleName" but found in lower case: section and key are matched
    // without regard to case.
    EXPECT_EQ(teamlogin::Parameters().Get("login", "titlename", ""), "协同平台登录");
}

TEST_F(ExportsTest, NamesAreAskedOnceAfterASuccessAndAgainAfterAFailure) {
    ASSERT_EQ(LogIn("zhang", "secret"), 1);
    char name[51];
    EXPECT_EQ(_GetUserOrRolesName(kUserId, 0, name), 1);
    EXPECT_STREQ(name, "张三");
    EXPECT_EQ(_GetUserOrRolesName(kUserId, 0, name), 1);
    // Two calls but one statement: the second name came from the cache.
    EXPECT_EQ(QueriesWith("SU_UserID = 'SU261215000001'"), 1u);

    EXPECT_EQ(_GetUserOrRolesName("UG1", 1, name), 1);
    EXPECT_STREQ(name, "勘察部");
    // The root department is found under its id in lower case as well.
    EXPECT_EQ(_GetUserOrRolesName("xtroot", 1, name), 1);
    EXPECT_STREQ(name, "根部门");

    // The failed lookup must not be cached, otherwise the user added next would stay unknown. The
    // two statements counted below are this failure and the success after it.
    EXPECT_EQ(_GetUserOrRolesName("SU-NEW", 0, name), 0);
    m_server.AddUser("SU-NEW", "新用户", "xin", "pw");
    EXPECT_EQ(_GetUserOrRolesName("SU-NEW", 0, name), 1);
    EXPECT_STREQ(name, "新用户");
    EXPECT_EQ(QueriesWith("SU_UserID = 'SU-NEW'"), 2u);
    EXPECT_EQ(_GetUserOrRolesName("SU-NEW", 0, nullptr), 0);
}

TEST_F(ExportsTest, UsersDepartmentsAndRightsAfterALogin) {
    ASSERT_EQ(LogIn("zhang", "secret"), 1);
    int count = 0;
    EXPECT_EQ(_GetUserNum(&count), 1);
    EXPECT_EQ(count, 1);
    CTeamadminInfo users[2]{};
    CTeamadminInfo* buffer = users;
    // The count passed must equal the server's number of users. With 2 asked and 1 held the call
    // gives 0 and leaves the buffer as it was.
    EXPECT_EQ(_GetAllUserInfo(2, &buffer), 0) << "the server holds another number of users";
    EXPECT_EQ(GetInfoText(users[0].UserID), "");
    EXPECT_EQ(_GetAllUserInfo(1, &buffer), 1);
    EXPECT_EQ(GetInfoText(users[0].UserID), kUserId);

    DepartInfo depart{};
    EXPECT_EQ(_GetDepartInfo("UG1", &depart), 1);
    EXPECT_EQ(GetInfoText(depart.UserGrpName), "勘察部");
    char departId[15];
    EXPECT_EQ(_GetUserDepart(kUserId, departId), 1);
    EXPECT_STREQ(departId, "UG1");
    EXPECT_EQ(_GetUserDepart("SU-NONE", departId), 0);
    EXPECT_EQ(_UserBelongDepartSelf("UG1", kUserId), 1);
    // With 1 as the second argument the id is a department's, with 0 it is a user's own id, and a
    // user belongs to himself.
    EXPECT_EQ(_UserBelongRole("UG1", 1, kUserId), 1);
    EXPECT_EQ(_UserBelongRole(kUserId, 0, kUserId), 1);

    // Both inserts run in one call, which gives the total of 2 rows. The right in the second row
    // names the manager number 41 of the first.
    ASSERT_EQ(m_server.Engine().Execute("INSERT INTO CoManager VALUES (41, 'SU261215000001', 2);"
                                        "INSERT INTO CoRight VALUES (3, 0, 0, 2, '41', 0, 4, 0)"),
              2);
    EXPECT_EQ(_IfUserHaveOneManagerRight(kUserId, 2), 1);
    EXPECT_EQ(_IfUserHaveOneManagerRight(kUserId, 3), 0);
    EXPECT_EQ(_IfUserHaveOneFuncRight(kUserId, 3, 3, 0), 1);
    EXPECT_EQ(_IfUserHaveOneFuncRight(kUserId, 3, 2, 0), 0);
}

TEST_F(ExportsTest, OfflineModesAnswerLocally) {
    ASSERT_EQ(LogIn("zhang", "secret"), 1);
    // Taken after the login, so that the equal count at the end proves that none of the offline
    // calls reached the server.
    const std::size_t asked = m_server.Statements().size();
    _SetLoginOffLine(1);
    CTeamadminInfo* buffer = nullptr;
    int count = 0;
    // The offline answer differs by export: this one and _GetDbType give -1, the others here give
    // 0.
    EXPECT_EQ(_GetAllUserInfo(1, &buffer), -1);
    EXPECT_EQ(_GetUserNum(&count), 0);
    EXPECT_EQ(_IfUserHaveOneManagerRight(kUserId, 2), 0);
    EXPECT_EQ(_GetDbType(), -1);
    EXPECT_EQ(_GetDepartUserInfo("UG1", &buffer), 0);
    EXPECT_EQ(_IfNetLinkOk(), 0);
    EXPECT_EQ(m_server.Statements().size(), asked);
}

TEST_F(ExportsTest, LinkOptionsGoToTheTcpClient) {
    EXPECT_EQ(_IfNetLinkOk(), 0) << "nobody is logged in";
    ASSERT_EQ(LogIn("zhang", "secret"), 1);
    EXPECT_EQ(_IfNetLinkOk(), 1);
    // The present values are kept and put back at the end, so that the settings tried here do not
    // stay in the shared options.
    const int timeout = sockrelay::Options().timeoutSec.load();
    const int autoLink = sockrelay::Options().autoLink.load();
    EXPECT_EQ(_SetNetLink_TimeOut(45), 1);
    EXPECT_EQ(sockrelay::Options().timeoutSec.load(), 45);
    EXPECT_EQ(_SetNetLink_AutoLink(0), 1);
    EXPECT_EQ(sockrelay::Options().autoLink.load(), 0);
    EXPECT_EQ(_SetNetLink_DispMsg(1), 1);
    sockrelay::Options().timeoutSec = timeout;
    sockrelay::Options().autoLink = autoLink;
}

TEST_F(ExportsTest, CheckVersionTellsTheUserAndOpensOnlyAKnownLocationOnYes) {
    std::vector<std::string> opened;
    // The opener only records the location, so nothing is really opened. It refers to the local
    // vector, which must exist as long as versions are checked.
    teamlogin::SetLocationOpener([&opened](const std::string& location) {
        opened.push_back(location);
        return true;
    });
    ASSERT_EQ(LogIn("zhang", "secret"), 1);
    const std::string server = "(127.0.0.1:" + std::to_string(m_server.Port()) + ")";
    // The stored "V2.1.0" matches the client's "v2.1.0", so the case of the letter does not
    // matter.
    StoreVersion("P-SAME", "V2.1.0", "", "");
    // A path of one blank counts as no path: the message then has an OK button only and offers no
    // download.
    StoreVersion("P-NOPATH", "2.2", " ", "修复了登录问题");
    StoreVersion("P-WEB", "2.3", "https://update.example/setup", "");
    StoreVersion("P-LOCAL", "2.4", m_folder.path().string(), "");
    StoreVersion("P-ELSEWHERE", "2.5", "\\\\fileserver\\share\\setup.exe", "");

    EXPECT_EQ(_CheckVersion("P-SAME", "v2.1.0"), 1);
    EXPECT_THAT(MessageTexts(), IsEmpty());

    EXPECT_EQ(_CheckVersion("P-MISSING", "1.0"), 0);
    EXPECT_EQ(_CheckVersion("P-NOPATH", "2.1"), 0);
    m_responder->queueAnswer(platform::IDNO);
    EXPECT_EQ(_CheckVersion("P-WEB", "2.1"), 0);
    EXPECT_THAT(opened, IsEmpty()) << "No opens nothing";
    // Yes is answered for all three products, yet only the web address and the existing local
    // folder are opened; the network share is not.
    for (const char* product : {"P-WEB", "P-LOCAL", "P-ELSEWHERE"}) {
        m_responder->queueAnswer(platform::IDYES);
        EXPECT_EQ(_CheckVersion(product, "2.1"), 0);
    }
    EXPECT_THAT(opened, ElementsAre("https://update.example/setup", m_folder.path().string()));

    const std::vector<std::string> texts = MessageTexts();
    // One each for P-MISSING, P-NOPATH, P-LOCAL and P-ELSEWHERE and two for P-WEB, answered first
    // with No and then with Yes. P-SAME shows none.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "    检查" + server + "软件版本时, 在dbo.Teamadmin.CoVersion中\n找不到软件P-MISSING的版本记录 !");
    EXPECT_EQ(texts[1], "提示：\n\n    客户端版本( 2.1 ) 与服务端" + server +
                            "版本( 2.2 )不匹配，不能继续运行。\n    修复了登录问题。\n\n请安装新版本 !");
    EXPECT_EQ(texts[2], "提示：\n\n    客户端版本( 2.1 ) 与服务端" + server +
                            "版本( 2.3 )不匹配，不能继续运行。\n    您可从“https://update.example/setup”位置下载安装新版，"
                            "是否现在就下载 ?\n");
    const auto boxes = m_responder->messageBoxes();
    EXPECT_EQ(boxes[1].flags & platform::MB_TYPEMASK, platform::MB_OK);
    EXPECT_EQ(boxes[2].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
}

TEST_F(ExportsTest, TheLoginParameterRecordTakesTheServerAndTheAutomaticLogin) {
    _SetServerInfo("collab.example", 7001);
    EXPECT_EQ(_SaveDefLogInfo(4), 1);
    EXPECT_EQ(_ChangeAutoLog(4, 1), 1);
    LoginParamRecord record;
    // The login number goes in here because LoadLoginRecord takes nothing but the record.
    FillRandomBytes(record, 4);
    ASSERT_EQ(LoadLoginRecord(record), 1);
    EXPECT_EQ(record.GetServer(), "collab.example");
    EXPECT_EQ(record.GetPort(), "7001");
    EXPECT_EQ(record.GetAutoLogin(), 1);

    EXPECT_EQ(_ChangeAutoLog(4, 0), 1);
    // The record is filled anew before the second load, so the values checked below come from the
    // file and not from the first load.
    FillRandomBytes(record, 4);
    ASSERT_EQ(LoadLoginRecord(record), 1);
    EXPECT_EQ(record.GetAutoLogin(), 0);
    // Changing the automatic login rewrites that choice and leaves the saved server alone.
    EXPECT_EQ(record.GetServer(), "collab.example");
}

}  // namespace

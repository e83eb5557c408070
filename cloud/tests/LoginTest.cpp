// The project login against a scripted user client and a recording cloud
// database, with the real login and password dialogs answered by the modal
// responder.
#include "CloudDbTestSupport.h"

#include "cloud/schema/RkSnSchema.h"
#include "cloud/session/Login.h"
#include "cloud/session/Session.h"
#include "collab/admin/CTeamadminAPI.h"
#include "collab/client/dialogs/CDlgLogIn.h"
#include "collab/client/dialogs/CDlgPwd.h"
#include "collab/common/CMD5.h"
#include "collab/common/LoginParamRecord.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <deque>

namespace {

// Written to the settings store in SetUp and expected back unchanged in the client's login call,
// so both ends compare against one constant.
constexpr char kServiceDigest[] = "0123456789abcdef0123456789abcdef";
constexpr int kProjectEdit = 7026;

using ResetFn = void (*)();
using QueueFn = void (*)(int);
using CallsFn = const char* (*)();

// Surrounds the real login with scripted ends: a user client module, a recorded database and a
// responder for dialogs. Dialog actions and select answers are used up in the order they were
// queued, so a test queues them before it calls the login. The session lives in globals, which
// TearDown has to put back for the next test.
class LoginTest : public ::testing::Test {
public:  // the failure table scripts the fixture through these
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        // Settings and saved login parameters go to this test's folder.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            // The optional keeps "was not set" apart from "was set to an empty text", so TearDown
            // can unset the one and restore the other.
            m_oldFolders.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, (m_folder / name).c_str(), 1);
        }
        // Remembered passwords go to the credential file of that folder,
        // never to a keyring of the machine's session.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
            const char* old = std::getenv(name);
            m_oldFolders.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(name);
        }
        // This has to come after the folder variables are redirected, or the digest would be
        // written to the settings of whoever runs the test.
        platform::SettingsStore::user().setString(L"Tarnel\\RkStratahub\\Sitevault", L"ServiceDigest",
                                                  platform::gbkToWide(kServiceDigest));
        m_savedModuleFolder = g_strModuleFolder;
        // Joining with an empty path leaves a trailing separator, so a file name can be appended
        // to the string directly.
        g_strModuleFolder = (m_folder / "").string();
        // The scripted module is copied under the name Teamlogin into the module folder, where the
        // login finds it as its user client.
        const std::filesystem::path client = m_folder / (std::string("Teamlogin") + platform::kModuleSuffix);
        std::filesystem::copy_file(platform::programFolder() / (std::string("ScriptedTeamlogin") + platform::kModuleSuffix),
                                   client);
        // Dropped before the client is opened, so that no API object of an earlier test is carried
        // into this one.
        g_pTeamadminAPI.reset();
        // The test opens the same file that the login loads. Both then share one loaded module, so
        // what the test queues through these functions is what the login meets, and the calls it
        // makes can be read back.
        m_client = platform::DynamicLibrary::open(client);
        ASSERT_TRUE(m_client);
        m_reset = m_client->function<ResetFn>("ScriptedTeamlogin_Reset");
        m_queueLogIn = m_client->function<QueueFn>("ScriptedTeamlogin_QueueLogIn");
        m_setVersion = m_client->function<QueueFn>("ScriptedTeamlogin_SetVersionResult");
        m_calls = m_client->function<CallsFn>("ScriptedTeamlogin_Calls");
        // All four are looked up by name and called without a further check, so a missing one has
        // to stop the test here.
        ASSERT_TRUE(m_reset && m_queueLogIn && m_setVersion && m_calls);
        m_reset();
        m_recording = std::make_unique<CloudRecording>();
        m_modal = std::make_shared<platform::ui::ModalResponder>();
        m_modalScope = std::make_unique<platform::ui::ScopedModalResponder>(m_modal);
    }
    void TearDown() override {
        // The logout comes first, while the client, the recording and the responder are still
        // there to receive what it does.
        _UserLogOut();
        g_pTeamadminAPI.reset();
        g_LoginCaptions.clear();
        g_strModuleFolder = m_savedModuleFolder;
        g_strProjectId = "1";
        g_strProjectBH.clear();
        g_nServerPort = 0;
        g_strServerName.clear();
        // Taken down in the reverse order of SetUp.
        m_modalScope.reset();
        m_recording.reset();
        for (const auto& [name, old] : m_oldFolders) {
            if (old) {
                setenv(name, old->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

    // Fills the login dialog and confirms it.
    void QueueLogin(const std::string& project, const std::string& user = "u", const std::string& password = "p",
                    const std::string& server = "s1", const std::string& port = "9000") {
        // Nothing is filled in yet: the action runs when the login shows its dialog. It captures
        // by copy because the arguments are gone by then.
        m_modal->queueAction([=](QDialog& shown) {
            auto& dialog = dynamic_cast<platform::ui::Dialog&>(shown);
            const auto text = [](const std::string& gbk) { return QString::fromStdWString(platform::gbkToWide(gbk)); };
            dialog.setItemText(CDlgLogIn::kServerEdit, text(server));
            dialog.setItemText(CDlgLogIn::kPortEdit, text(port));
            dialog.setItemText(kProjectEdit, text(project));
            dialog.setItemText(CDlgLogIn::kUserNameEdit, text(user));
            dialog.setItemText(CDlgLogIn::kPasswordEdit, QString());
            // The password is typed, not set like the other fields, into a field emptied just
            // before, so that a remembered password cannot stay in front of it.
            platform::ui::typeIntoItem(dialog, CDlgLogIn::kPasswordEdit, platform::gbkToWide(password));
            // The dialog has two OK buttons; the small one is tried when the click on the large
            // one fails.
            if (!platform::ui::clickItem(dialog, CDlgLogIn::kOkLarge)) platform::ui::clickItem(dialog, CDlgLogIn::kOkSmall);
        });
    }
    // Answers the next select with one project row. The apostrophe in P'1 makes the login's
    // quoting visible in the SQL text. With the default arguments the row names no server of its
    // own.
    void AnswerProject(const char* serverIp = "", int32_t port = 0) {
        // A deque that grows at its end does not move its elements, so a pointer handed to an
        // earlier answer stays valid.
        RkSn_ProjectRec& project = m_projects.emplace_back();
        SetInfoText(project.ProjectId, "PID");
        SetInfoText(project.ProjectBH, "P'1");
        SetInfoText(project.ServerIP, serverIp);
        project.ServerPort = port;
        m_recording->executor->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ProjectRec>(), &project, 1));
    }
    // Role 1 is a project administrator, 0 an ordinary user. The row holds the MD5 digest of "p",
    // the default password of QueueLogin, and not the password itself.
    void AnswerUser(int32_t role = 0) {
        RkSn_ProjectUserRec& user = m_users.emplace_back();
        SetInfoText(user.ProjectId, "PID");
        SetInfoText(user.UserID, "U7");
        SetInfoText(user.UserName, "张三");
        SetInfoText(user.UserLoginName, "u");
        SetInfoText(user.UserPassword, GetMD5String("p"));
        user.UserRole = role;
        m_recording->executor->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ProjectUserRec>(), &user, 1));
    }
    // The next select finds no rows. The login reads that as an unknown project on its first
    // select and as a wrong name or password on its second.
    void AnswerNothing() {
        m_recording->executor->QueueSelect([](CBqsDbRes&) { return 0; });
    }
    std::string Calls() const { return m_calls(); }
    std::vector<std::string> Selects() {
        std::vector<std::string> texts;
        for (const SentSql& sent : m_recording->executor->sent) {
            // Kind 's' marks the selects; other statements, such as the 'e' of an update, are left
            // out.
            if (sent.kind == 's') texts.push_back(sent.sql);
        }
        return texts;
    }
    // Counts over the dialogs the responder has recorded so far, so the number adds up over
    // several calls in one test.
    std::size_t DialogsShown(int templateId) const {
        std::size_t count = 0;
        for (const auto& shown : m_modal->shown()) count += shown.templateId == templateId ? 1 : 0;
        return count;
    }
    // The line the client records for one login. It carries the service digest, not the name and
    // password typed in the dialog; those go into the select on the user table.
    std::string LoginCall() const {
        return "login(flu92," + std::string(kServiceDigest) + ",2009990000,[ ],0)\n";
    }

    TestFolder m_folder;
    // The rows the scripted selects answer with; they live as long as the test.
    std::deque<RkSn_ProjectRec> m_projects;
    std::deque<RkSn_ProjectUserRec> m_users;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_oldFolders;
    std::string m_savedModuleFolder;
    // Stays open until the fixture is destroyed, after TearDown has logged out through it.
    std::unique_ptr<platform::DynamicLibrary> m_client;
    ResetFn m_reset = nullptr;
    QueueFn m_queueLogIn = nullptr;
    QueueFn m_setVersion = nullptr;
    CallsFn m_calls = nullptr;
    std::unique_ptr<CloudRecording> m_recording;
    std::shared_ptr<platform::ui::ModalResponder> m_modal;
    std::unique_ptr<platform::ui::ScopedModalResponder> m_modalScope;
};

// The project row names another server than the one typed in the dialog, so one login has to
// connect twice. A second call then reuses the session.
TEST_F(LoginTest, AProjectUserLogsInOnTheProjectsOwnServerOnce) {
    QueueLogin("P'1");
    AnswerProject("s2", 9100);
    AnswerUser();
    // The caller owns the buffers, here with room for 50 and 40 characters plus the terminator. A
    // null pointer is accepted for either.
    char16_t name[51] = {};
    char16_t id[41] = {};
    ASSERT_EQ(_UserLogIn(name, id), 1);
    EXPECT_EQ(std::u16string(name), u"张三");
    EXPECT_EQ(std::u16string(id), u"U7");
    // The trace fixes the order: connect to the typed server s1, log in, check the version, log
    // out, then connect and log in again on s2:9100 from the project row.
    EXPECT_EQ(Calls(), "server(s1,9000)\n" + LoginCall() + "version(QSN_CLT,1.0)\nlogout\nserver(s2,9100)\n" + LoginCall());
    const std::vector<std::string> selects = Selects();
    ASSERT_EQ(selects.size(), 2u);
    // P'1 must arrive as 'P''1': the apostrophe is doubled, otherwise it would end the SQL literal
    // early.
    EXPECT_NE(selects[0].find("from RkSn_Project where  ProjectBH='P''1'"), std::string::npos) << selects[0];
    EXPECT_NE(selects[1].find("from RkSn_ProjectUser where  ProjectId='PID' and UserLoginName ='u' and "
                              "UserPassword ='834e7157d572a08c72e18d5faeef1373' and Disabled<>1 "),
              std::string::npos)
        << selects[1];
    EXPECT_EQ(g_bLoggedIn, 1);
    EXPECT_EQ(g_strServerName, "s2");
    EXPECT_EQ(g_nServerPort, 9100);
    EXPECT_EQ(g_strProjectId, "PID");
    EXPECT_EQ(g_strUserID, "U7");
    EXPECT_EQ(DialogsShown(CDlgLogIn::kTemplateId), 1u);
    EXPECT_EQ(std::filesystem::status(platform::SettingsStore::user().file()).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << "the file with the service digest is the user's alone";

    // Neither a dialog action nor a select answer is queued here, so the name has to come from the
    // running session.
    char16_t again[51] = {};
    ASSERT_EQ(_UserLogIn(again, nullptr), 1);
    EXPECT_EQ(std::u16string(again), u"张三");
    EXPECT_EQ(DialogsShown(CDlgLogIn::kTemplateId), 1u) << "no dialog the second time";
    for (const std::string& text : m_recording->TakeMessages()) EXPECT_EQ(text.find(kServiceDigest), std::string::npos);

    EXPECT_EQ(_UserLogOut(), 1);
    // "logout\n" is seven characters, so this compares just the last recorded call.
    EXPECT_EQ(Calls().substr(Calls().size() - 7), "logout\n");
    EXPECT_EQ(GetInfoText(g_UserInfo.UserPwd), "") << "the logout forgets the digest";
}

// Each row scripts one failure, from the connection up to the session's own limits. A specific
// message, where there is one, comes before the general one that ends the attempt.
TEST_F(LoginTest, FailuresShowTheirMessageAndAskAgainOrGiveUp) {
    struct Case {
        const char* name;
        std::function<void(LoginTest&)> script;
        std::vector<std::string> messages;
        // False where the client's own login failed and there is no connection to end; true where
        // the failure came after it, since the login then has to log out again.
        bool loggedOut;
        // Rows that name no server use s1; the last one passes 256 characters.
        std::string server = "s1";
    } cases[] = {
        {"unreachable", [](LoginTest& t) { t.m_queueLogIn(-1); }, {"连接不到服务器“s1:9000”", "用户登陆失败 !"}, false},
        {"refused", [](LoginTest& t) { t.m_queueLogIn(0); }, {"向服务器“s1:9000”申请连接时失败!", "用户登陆失败 !"}, false},
        {"user client's own refusal", [](LoginTest& t) { t.m_queueLogIn(2); }, {"用户登陆失败 !"}, false},
        {"no such project", [](LoginTest& t) { t.AnswerNothing(); },
         {"项目编号错误，不存在编号为“P'1”的项目！", "用户登陆失败 !"}, true},
        {"wrong password or disabled", [](LoginTest& t) { t.AnswerProject(); t.AnswerNothing(); },
         {"用户名或密码错误，登录失败！", "用户登陆失败 !"}, true},
        {"version refused", [](LoginTest& t) { t.AnswerProject(); t.m_setVersion(0); }, {"用户登陆失败 !"}, true},
        {"server name too long for the session", [](LoginTest&) {}, {"用户登陆失败 !"}, true, std::string(256, 'h')},
    };
    for (const Case& c : cases) {
        // The rows share one fixture. Without this, the "logout" recorded for the unknown project
        // would still be found in the following row and hide a missing one.
        m_reset();
        m_recording->TakeMessages();
        m_modal->clear();
        QueueLogin("P'1", "u", "p", c.server);
        c.script(*this);  // then the dialog's second showing is cancelled
        char16_t name[51] = {};
        EXPECT_EQ(_UserLogIn(name, nullptr), 0) << c.name;
        EXPECT_EQ(m_recording->TakeMessages(), c.messages) << c.name;
        EXPECT_EQ(Calls().find("logout") != std::string::npos, c.loggedOut) << c.name;
        EXPECT_EQ(g_bLoggedIn, 0) << c.name;
    }
}

// The same dialog and selects as the client login, followed by a check of the user's role. Role 0
// is refused, role 1 passes and fills the caller's record.
TEST_F(LoginTest, OnlyProjectAdministratorsPassTheManagerLogin) {
    // Set on purpose, so that the 0 expected below proves the call clears it.
    g_bSystemAdmin = 1;
    CTeamadminInfo user{};
    QueueLogin("P'1");
    AnswerProject();
    AnswerUser(0);
    EXPECT_EQ(_ProjectMgrLogIn(5, &user), 0);
    EXPECT_EQ(g_bSystemAdmin, 0);
    // Unlike the failures of the client login, this refusal stands alone, without the general
    // message after it.
    EXPECT_EQ(m_recording->TakeMessages(),
              std::vector<std::string>{"用户“张三”不是本项目管理员，不能登录项目管理端！"});
    // The manager login stores its title in the caption table, and the dialog shown carries the
    // same text.
    EXPECT_EQ(FindLoginCaption("LogIn", "TitleName"), "TarnelBIM__项目管理");
    const auto shown = m_modal->shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].caption, L"TarnelBIM__项目管理");
    // The manager asks for the version of QSN_MGR, where the client login asks for QSN_CLT.
    EXPECT_NE(Calls().find("version(QSN_MGR,1.0)"), std::string::npos);

    // The second attempt differs only in the role of the user row.
    m_modal->clear();
    QueueLogin("P'1");
    AnswerProject();
    AnswerUser(1);
    ASSERT_EQ(_ProjectMgrLogIn(5, &user), 1);
    EXPECT_EQ(GetInfoText(user.UserID), "U7");
    EXPECT_EQ(g_bLoggedIn, 0) << "the manager login is no client login";
}

TEST_F(LoginTest, APasswordChangeChecksTheOldPasswordAndStoresTheNewDigest) {
    EXPECT_EQ(_ChangeCurUserPwd(nullptr), 0) << "nobody logged in";
    QueueLogin("P'1");
    AnswerProject();
    AnswerUser();
    ASSERT_EQ(_UserLogIn(nullptr, nullptr), 1);
    // Drops the statements of the login, so the list holds just what the password change sends.
    m_recording->executor->sent.clear();

    // Queues one showing of the dialog, with the same text as new password and confirmation. The
    // strings are captured by copy because the action runs after this call has returned.
    const auto typePasswords = [this](const std::wstring& old, const std::wstring& fresh) {
        m_modal->queueAction([=](QDialog& dialog) {
            platform::ui::typeIntoItem(dialog, CDlgPwd::kOldPassword, old);
            platform::ui::typeIntoItem(dialog, CDlgPwd::kNewPassword, fresh);
            platform::ui::typeIntoItem(dialog, CDlgPwd::kConfirmation, fresh);
            platform::ui::clickItem(dialog, platform::IDOK);
        });
    };
    // Two rounds, each with its own user row: "wrong" does not match the digest of "p", which
    // brings one message and the dialog again; the second round passes.
    typePasswords(L"wrong", L"new");
    AnswerUser();
    typePasswords(L"p", L"new");
    AnswerUser();
    ASSERT_EQ(_ChangeCurUserPwd(nullptr), 1);
    EXPECT_EQ(m_recording->TakeMessages(), std::vector<std::string>{"旧密码不正确 !"});
    // The update has to be the last statement sent, and it stores the digest of "new", not the
    // text.
    const SentSql& update = m_recording->executor->sent.back();
    EXPECT_EQ(update.kind, 'e');
    EXPECT_NE(update.sql.find("UserPassword='" + GetMD5String("new") + "'"), std::string::npos) << update.sql;
    EXPECT_NE(update.sql.find("RkSn_ProjectUser"), std::string::npos) << update.sql;

    m_modal->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(_ChangeCurUserPwd(nullptr), 0);
}

TEST_F(LoginTest, TheSpareLoginDialogShowsItsOwnParametersAndAnswersOneWhateverItsEnd) {
    const struct {
        const char* what;
        bool confirm;
    } cases[] = {{"cancelled", false}, {"confirmed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t loginNo = 0;
        // Capturing by reference works here because the action runs inside ShowLoginDialog, while
        // the loop's variables still exist.
        m_modal->queueAction([&](QDialog& shown) {
            auto& dialog = dynamic_cast<CDlgLogIn&>(shown);
            loginNo = dialog.m_nLoginNo;
            if (!c.confirm) {
                dialog.endDialog(platform::IDCANCEL);
                return;
            }
            dialog.setItemText(CDlgLogIn::kServerEdit, "spare.host");
            dialog.setItemText(CDlgLogIn::kPortEdit, "7070");
            dialog.setItemText(CDlgLogIn::kUserNameEdit, "u680");
            if (!platform::ui::clickItem(dialog, CDlgLogIn::kOkLarge)) platform::ui::clickItem(dialog, CDlgLogIn::kOkSmall);
        });
        EXPECT_EQ(ShowLoginDialog(), 1);
        EXPECT_EQ(loginNo, kSpareLoginDialogId);
        // The responder is not cleared between the rows, so the count is 1 after the cancelled row
        // and 2 after the confirmed one. The order of the rows matters.
        EXPECT_EQ(DialogsShown(CDlgLogIn::kTemplateId), c.confirm ? 2u : 1u);
    }
    EXPECT_EQ(Calls(), "") << "nobody is logged in";
    EXPECT_FALSE(g_bLoggedIn);
    // Confirming saved the parameters of 680, not those of the client login.
    LoginParamRecord spare;
    // The record gets the dialog's id before loading, since the id decides which saved parameters
    // LoadLoginRecord looks for.
    FillRandomBytes(spare, kSpareLoginDialogId);
    ASSERT_EQ(LoadLoginRecord(spare), 1);
    EXPECT_EQ(spare.GetUserName(), "u680");
    LoginParamRecord client;
    FillRandomBytes(client, kClientLoginDialogId);
    // 0 means that nothing was saved under this id.
    EXPECT_EQ(LoadLoginRecord(client), 0);
}

TEST_F(LoginTest, DefaultsAndServerTypeLiveBesideTheLibrary) {
    std::string server = "kept";
    std::string port = "kept";
    EXPECT_EQ(ReadLoginDefaults(server, port), 0);
    writeTestFile(m_folder / "QsnLogIn.ini", "[ServerInfo]\nIP=h\n");
    // Both keys are needed. With IP alone the answer is 0, and the server keeps its old text
    // although a value for it was there.
    EXPECT_EQ(ReadLoginDefaults(server, port), 0);
    EXPECT_EQ(server, "kept");
    writeTestFile(m_folder / "QsnLogIn.ini", "[ServerInfo]\nIP=h\nPORT=1\n");
    EXPECT_EQ(ReadLoginDefaults(server, port), 1);
    EXPECT_EQ(server + ":" + port, "h:1");

    // The login dialog proposes them when it has no saved server.
    m_modal->queueAction([](QDialog& shown) {
        auto& dialog = dynamic_cast<platform::ui::Dialog&>(shown);
        EXPECT_EQ(dialog.itemText(CDlgLogIn::kServerEdit), "h");
        EXPECT_EQ(dialog.itemText(CDlgLogIn::kPortEdit), "1");
    });
    // The queued action only reads the fields and confirms nothing, and the call answers 0.
    EXPECT_EQ(_SetLogPara(681), 0);

    // The argument selects the text written to the file: 1 gives WEB_IIS, 0 gives TCP_IP.
    EXPECT_EQ(WriteServerType(1), 1);
    EXPECT_NE(readTestFile(m_folder / "Sockrelay.ini").find("ServerType=WEB_IIS"), std::string::npos);
    EXPECT_EQ(WriteServerType(0), 1);
    EXPECT_NE(readTestFile(m_folder / "Sockrelay.ini").find("ServerType=TCP_IP"), std::string::npos);
}

}  // namespace

/*
 * Drives the list of a project's users, the numbering of new users and the password dialog. A new
 * user passes through the information form, then the password dialog, then the insert, so m_modal
 * actions must be queued in that order. Most tests work on a real database. Those about new user
 * IDs also swap in a recording executor, whose queued answers are used up in the order the
 * statements are sent. What may be changed depends on the global g_bSystemAdmin, which a test sets
 * itself when its outcome depends on it.
 */
#include "RecordMgrTestSupport.h"

#include "cloud/clouddb/CloudDbAccess.h"
#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgProjectUserMgr.h"
#include "cloud/dialogs/CDlgPwd.h"
#include "cloud/session/ManagementDialogs.h"

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// Rows of the information page.
constexpr int kUserNameRow = 3;
constexpr int kUserLoginRow = 4;
constexpr int kUserCodeRow = 5;
constexpr int kUserRoleRow = 7;
constexpr int kUserDisabledRow = 8;

// The apostrophe would end a SQL literal early, so loading by this ID works only if the ID is
// quoted properly.
constexpr const char* kUserProject = "Q'1";

// The password isn't set, so a digest found later must come from the dialog. All users share one
// creation date, so it can't decide their order. The last argument places a user in another
// project.
RkSn_ProjectUserRec makeUser(const std::string& id, const std::string& name, const std::string& code, int32_t role,
                             const char* project = kUserProject) {
    RkSn_ProjectUserRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s", id.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "%s", project);
    std::snprintf(rec.UserID, sizeof rec.UserID, "%s", id.c_str());
    std::snprintf(rec.UserName, sizeof rec.UserName, "%s", name.c_str());
    std::snprintf(rec.UserLoginName, sizeof rec.UserLoginName, "login-%s", name.c_str());
    std::snprintf(rec.UserCode, sizeof rec.UserCode, "%s", code.c_str());
    rec.UserRole = role;
    rec.CreateDate = 1700000000;
    return rec;
}

// The prefix of the fixture's date, 2024-03-05.
std::string fixtureDayUserPrefix() { return "PU240305"; }

// Types the two passwords into a running password dialog and presses OK.
ModalResponder::Action typePasswords(const std::wstring& pwd, const std::wstring& confirm) {
    // The texts are captured by value because the action runs only when a dialog opens, long after
    // the parameters are gone.
    return [pwd, confirm](QDialog& dialog) {
        platform::ui::typeIntoItem(dialog, sitevault::CDlgPwd::kPwdEdit, pwd);
        platform::ui::typeIntoItem(dialog, sitevault::CDlgPwd::kConfirmEdit, confirm);
        platform::ui::clickItem(dialog, platform::IDOK);
    };
}

class CDlgProjectUserMgrTest : public RecordMgrFixture {
protected:
    void seed(const std::vector<RkSn_ProjectUserRec>& users) {
        for (const RkSn_ProjectUserRec& rec : users) ASSERT_EQ(CloudDb::InsertOneRkSn_ProjectUser(&rec), 1);
    }
    // Ordered by UserCode, so index 0 is the user with the code 001, as in the dialog's list.
    std::vector<RkSn_ProjectUserRec> stored() {
        int32_t count = 0;
        std::unique_ptr<RkSn_ProjectUserRec[]> rows(
            CloudDb::LoadRkSn_ProjectUserByCnd("1=1 order by UserCode", &count));
        return std::vector<RkSn_ProjectUserRec>(rows.get(), rows.get() + (rows ? count : 0));
    }
    // The project has to be set before initialize(), which loads its users.
    std::unique_ptr<CDlgProjectUserMgr> open() {
        auto dialog = std::make_unique<CDlgProjectUserMgr>();
        dialog->m_strScopeId = kUserProject;
        dialog->initialize();
        return dialog;
    }
};

TEST_F(CDlgProjectUserMgrTest, NewUserIdsCountOnFromTheServersLargestOfTheDay) {
    const std::string prefix = fixtureDayUserPrefix();
    EXPECT_EQ(open()->MakeNewUserID(), prefix + "000001");
    // The first user belongs to another project but still counts, as IDs are unique over the whole
    // table: the next is 000002. The second has the higher serial 7, but of another day, and is
    // ignored.
    seed({makeUser(prefix + "000001", "甲", "001", 0, "another project"), makeUser("PU000101000007", "乙", "002", 0)});
    EXPECT_EQ(open()->MakeNewUserID(), prefix + "000002");

    // A failed query starts the day's serial at 1; the prefix goes in quoted.
    auto recording = std::make_shared<RecordingExecutor>();
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    recording->QueueSelect(AnswerFailure());
    // This dialog isn't initialized, so it sends no query to load users. The queued failure
    // therefore meets the query for the largest ID, and exactly one statement is recorded.
    CDlgProjectUserMgr dialog;
    const std::string id = dialog.MakeNewUserID();
    CloudDb::SetSqlExecutor(previous);
    EXPECT_EQ(id, prefix + "000001");
    ASSERT_EQ(recording->sent.size(), 1u);
    EXPECT_NE(recording->sent[0].sql.find("='" + prefix + "'"), std::string::npos) << recording->sent[0].sql;
}

TEST_F(CDlgProjectUserMgrTest, AfterTheDaysLastSerialTheFirstFreeOneIsTaken) {
    const std::string prefix = fixtureDayUserPrefix();
    // After 999999 there is no larger serial of six digits, so the search goes back to the start.
    // 000001 and 000002 are taken, the latter in another project. The 000003 belongs to the next
    // day and doesn't count, so it's the one given.
    seed({makeUser(prefix + "999999", "甲", "001", 0), makeUser(prefix + "000001", "乙", "002", 0),
          makeUser(prefix + "000002", "丙", "003", 0, "another project"),
          makeUser("PU240306000003", "丁", "004", 0)});
    EXPECT_EQ(open()->MakeNewUserID(), prefix + "000003") << "never 000001 again";

    // Every serial taken, or the taken ones unknown: no id, and New stops
    // with a message before any form opens.
    auto serials = [](int count) {
        // Builds the answer to the query for the taken serials: one row each from 000001 up to
        // count. With 999999 no serial of the day is left.
        return [count](CBqsDbRes& result) {
            const int field = result.AddField("Serial", 6, 6, 202);
            char text[12];
            for (int serial = 1; serial <= count; ++serial) {
                std::snprintf(text, sizeof text, "%06d", serial);
                result.AppendText(field, text);
            }
            return 0;
        };
    };
    auto largest = [](const char* serial) {
        return [serial](CBqsDbRes& result) {
            result.AppendText(result.AddField("MaxID", 6, 6, 202), serial);
            return 0;
        };
    };
    // Opened before the recorder is installed, so that loading the list doesn't use up the answers
    // queued below.
    std::unique_ptr<CDlgProjectUserMgr> dialog = open();
    auto recording = std::make_shared<RecordingExecutor>();
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    // Asking for an ID takes two queries here: the largest serial, then, because that's 999999,
    // the serials taken. The answers are queued in such pairs, one pair for each of the three
    // attempts.
    recording->QueueSelect(largest("999999"));
    recording->QueueSelect(serials(999999));
    const std::string none = dialog->MakeNewUserID();
    recording->QueueSelect(largest("999999"));
    // The largest serial is known but the taken ones aren't. Going on could hand out an ID twice,
    // so the result must be empty.
    recording->QueueSelect(AnswerFailure());
    const std::string unknown = dialog->MakeNewUserID();
    recording->QueueSelect(largest("999999"));
    recording->QueueSelect(serials(999999));
    dialog->OnNewRecord();
    CloudDb::SetSqlExecutor(previous);
    EXPECT_EQ(none, "");
    EXPECT_EQ(unknown, "");
    EXPECT_EQ(messages(), std::vector<std::string>{"今天的新用户编号已经用完，不能再新建用户 !"});
    EXPECT_TRUE(m_modal->shown().empty());
    // Three attempts of two queries each. New therefore sent nothing beyond its search for an ID.
    EXPECT_EQ(recording->sent.size(), 6u);
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(CDlgProjectUserMgrTest, DefaultCodeIsTheFirstFreeAfterTheUserCount) {
    struct Case {
        std::vector<std::string> codes;
        std::string next;
    };
    // The search starts at the number of users plus one. With 001, 002 and 004 it starts at 4,
    // finds that taken and gives 005, though 003 is free. With 002 and 003 it starts at 3 and
    // gives 004.
    const Case cases[] = {{{}, "001"}, {{"001", "002", "004"}, "005"}, {{"002", "003"}, "004"}};
    for (const Case& c : cases) {
        for (const RkSn_ProjectUserRec& rec : stored()) CloudDb::DelRkSn_ProjectUserByItemID(rec.ItemID);
        for (const std::string& code : c.codes) seed({makeUser("u" + code, "人" + code, code, 0)});
        EXPECT_EQ(open()->MakeDefaultUserCode(), c.next);
    }
}

TEST_F(CDlgProjectUserMgrTest, PasswordRulesCountGbkBytes) {
    struct Case {
        std::wstring pwd;
        std::wstring confirm;
        int result;
        std::string message;
    };
    // Lengths are counted in GBK bytes, where a Chinese character takes two: "a中" has 3 and is
    // refused, "中文" has 4 and passes. Both limits are accepted, 20 passes and 21 doesn't. The
    // confirmation has to match in case too.
    const Case cases[] = {{L"abc", L"abc", platform::IDCANCEL, "密码应在4-20位 !"},
                          {std::wstring(21, L'x'), std::wstring(21, L'x'), platform::IDCANCEL, "密码应在4-20位 !"},
                          {L"a中", L"a中", platform::IDCANCEL, "密码应在4-20位 !"},
                          {L"abcd", L"abcd", platform::IDOK, ""},
                          {std::wstring(20, L'x'), std::wstring(20, L'x'), platform::IDOK, ""},
                          {L"中文", L"中文", platform::IDOK, ""},
                          {L"Abcd", L"abcd", platform::IDCANCEL, "密码和确认密码不匹配 !"}};
    for (const Case& c : cases) {
        sitevault::CDlgPwd dialog;
        dialog.m_strUserName = "张三";
        m_modal->queueAction(typePasswords(c.pwd, c.confirm));
        // OK is clicked in every case, so a result of IDCANCEL means that the dialog refused it
        // and stayed open.
        EXPECT_EQ(dialog.doModal(), c.result);
        const std::vector<std::string> shown = messages();
        EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        if (c.result == platform::IDOK) {
            EXPECT_EQ(dialog.m_strPwd, platform::wideToGbk(c.pwd));
        }
    }
    EXPECT_EQ(m_modal->shown().back().caption, L"设置用户“张三”的登录密码");
}

TEST_F(CDlgProjectUserMgrTest, GeneratedPasswordIsOfferedAndTakenOnYes) {
    for (int answer : {platform::IDYES, platform::IDNO}) {
        sitevault::CDlgPwd dialog;
        dialog.initialize();
        m_boxes->queueAnswer(answer);
        dialog.OnGeneratePassword();
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        // The match points into shown[0], so the messages are kept in a variable that outlives it.
        std::smatch match;
        ASSERT_TRUE(std::regex_match(shown[0], match, std::regex("自动登录密码为 ([a-z][0-9][a-z][0-9][a-z][0-9][a-z][0-9]) 是否接受 \\?")))
            << shown[0];
        // On Yes both edits get the password, so the confirmation matches without typing. On No
        // both stay empty.
        const QString expected = answer == platform::IDYES ? QString::fromStdString(match[1]) : QString();
        EXPECT_EQ(dialog.itemText(sitevault::CDlgPwd::kPwdEdit), expected);
        EXPECT_EQ(dialog.itemText(sitevault::CDlgPwd::kConfirmEdit), expected);
    }
}

TEST_F(CDlgProjectUserMgrTest, NewUserIsStoredWithThePasswordDigestOnly) {
    g_bSystemAdmin = 1;
    seed({makeUser("u1", "甲", "001", 0)});
    std::unique_ptr<CDlgProjectUserMgr> dialog = open();
    // Ends by clicking OK, so an action that wants to read what the form offers has to do so
    // before calling it.
    auto fillForm = [](QDialog& form) {
        recordFormCell(form, kUserNameRow)->SetText("O'Brien");
        recordFormCell(form, kUserLoginRow)->SetText("obrien");
        platform::ui::clickItem(form, platform::IDOK);
    };
    // Cancelling the password stores nothing.
    m_modal->queueAction(fillForm);
    m_modal->queueAnswer(platform::IDCANCEL);
    dialog->OnNewRecord();
    EXPECT_EQ(stored().size(), 1u);

    std::string offeredCode;
    std::string role;
    // One user is stored, so the code offered is 002. With the system flag set, the role offered
    // is administrator, stored as 1 below.
    m_modal->queueAction([&](QDialog& form) {
        offeredCode = recordFormCell(form, kUserCodeRow)->GetText();
        role = recordFormCell(form, kUserRoleRow)->GetText();
        fillForm(form);
    });
    m_modal->queueAction(typePasswords(L"123456", L"123456"));
    dialog->OnNewRecord();
    EXPECT_EQ(offeredCode, "002");
    EXPECT_EQ(role, "管理员");
    const std::vector<RkSn_ProjectUserRec> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].UserName, "O'Brien");
    // The stored text is the digest in 32 hex digits, never the password as typed.
    EXPECT_STREQ(rows[1].UserPassword, "e14fcd72fc01736928c70c08a0328de5");
    EXPECT_EQ(rows[1].UserRole, 1);
    // The cancelled attempt used up no serial, because the next one is worked out from the stored
    // users. u1 has no ID of the day either, so the count starts at 1.
    EXPECT_EQ(std::string(rows[1].UserID), fixtureDayUserPrefix() + "000001");
    EXPECT_EQ(dialog->List()->selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(column(*dialog, 7)[1], "管理员");
}

TEST_F(CDlgProjectUserMgrTest, ARefusedSaveIsToldAndTheFormShowsAgainWithWhatWasTyped) {
    g_bSystemAdmin = 1;
    seed({makeUser("u1", "甲", "001", 0)});
    std::unique_ptr<CDlgProjectUserMgr> dialog = open();
    refuseWrites("RkSn_ProjectUser", "INSERT");
    m_modal->queueAction([](QDialog& form) {
        recordFormCell(form, kUserNameRow)->SetText("钱七");
        recordFormCell(form, kUserLoginRow)->SetText("qian");
        platform::ui::clickItem(form, platform::IDOK);
    });
    m_modal->queueAction(typePasswords(L"123456", L"123456"));
    // No second password action is queued: the third action expects the information form. The
    // password entered before the failed insert must be kept for the next attempt.
    std::vector<std::string> shownAgain;
    m_modal->queueAction([&](QDialog& form) {
        shownAgain = {recordFormCell(form, kUserNameRow)->GetText(), recordFormCell(form, kUserLoginRow)->GetText()};
        allowWrites("RkSn_ProjectUser", "INSERT");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_EQ(messages(), std::vector<std::string>{"新增用户失败！"});
    EXPECT_EQ(shownAgain, (std::vector<std::string>{"钱七", "qian"}));
    EXPECT_EQ(m_modal->shown().size(), 3u) << "the password is asked once";
    std::vector<RkSn_ProjectUserRec> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].UserName, "钱七");
    EXPECT_STREQ(rows[1].UserPassword, "e14fcd72fc01736928c70c08a0328de5");

    refuseWrites("RkSn_ProjectUser", "UPDATE");
    // The new user is left selected in row 1 and has to be deselected, so that only row 0 is
    // modified.
    dialog->List()->selectRow(1, false);
    dialog->List()->selectRow(0, true);
    EXPECT_EQ(modifyAndLeaveTheFormShownAgain(*dialog, kUserNameRow, "甲改"), "甲改");
    EXPECT_EQ(messages(), std::vector<std::string>{"修改用户失败！"});
    EXPECT_STREQ(stored()[0].UserName, "甲");
}

TEST_F(CDlgProjectUserMgrTest, ProjectAdministratorsAreProtectedWithoutTheSystemFlag) {
    g_bSystemAdmin = 0;
    seed({makeUser("u1", "甲", "001", 0), makeUser("u2", "乙", "002", 1), makeUser("u3", "丙", "003", 0)});
    std::unique_ptr<CDlgProjectUserMgr> dialog = open();

    // The page greys the role, and the disabled mark of an administrator.
    for (int row : {0, 1}) {
        // Both rows are cleared first, so each round modifies exactly one user: first the ordinary
        // one, then the administrator.
        dialog->List()->selectRow(0, false);
        dialog->List()->selectRow(1, false);
        dialog->List()->selectRow(row, true);
        int roleState = -1;
        int disabledState = -1;
        m_modal->queueAction([&](QDialog& form) {
            roleState = recordFormCell(form, kUserRoleRow)->m_nState;
            disabledState = recordFormCell(form, kUserDisabledRow)->m_nState;
        });
        dialog->OnModifyRecord();
        // Without the flag the role can't be changed for either user. The disabled mark is locked
        // only for the administrator in row 1.
        EXPECT_EQ(roleState, tablekit::ETCS_GRAY);
        EXPECT_EQ(disabledState, row == 1 ? tablekit::ETCS_GRAY : tablekit::ETCS_EDIT);
    }

    // All three users are selected, the administrator in the middle. The protected one doesn't
    // stop the deletion: u1 and u3 go, u2 stays, and the third message says why.
    for (int row = 0; row < 3; ++row) dialog->List()->selectRow(row, true);
    m_boxes->queueAnswer(platform::IDYES);
    m_boxes->queueAnswer(platform::IDYES);
    dialog->OnDeleteRecords();
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "是否删除选中的 3 个用户 ?");
    EXPECT_EQ(shown[2], "不能删除项目管理员");
    const std::vector<RkSn_ProjectUserRec> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].UserID, "u2");
}

TEST_F(CDlgProjectUserMgrTest, SetPasswordStoresTheDigestOfTheSelectedUser) {
    seed({makeUser("u1", "甲", "001", 0), makeUser("u2", "乙", "002", 0)});
    std::unique_ptr<CDlgProjectUserMgr> dialog = open();
    dialog->OnSetPassword();
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择一个用户修改 !"}));

    dialog->List()->selectRow(1, true);
    m_modal->queueAction(typePasswords(L"123456", L"123456"));
    dialog->OnSetPassword();
    EXPECT_EQ(messages(), (std::vector<std::string>{"修改密码成功!"}));
    EXPECT_STREQ(stored()[1].UserPassword, "e14fcd72fc01736928c70c08a0328de5");
    // Only the selected user changes; the other still has the empty password it was seeded with.
    EXPECT_STREQ(stored()[0].UserPassword, "");
}

TEST_F(CDlgProjectUserMgrTest, RunThroughTheTableShowsTheProjectsUsers) {
    // The second user has the same code but belongs to another project, so only one row may be
    // listed.
    seed({makeUser("u1", "甲", "001", 0), makeUser("u9", "外", "001", 0, "other")});
    int rows = -1;
    // Counted while the dialog runs, as RunProjectUserMgrDialog creates it and passes out only a
    // result. The -1 set before would show that the action never ran.
    m_modal->queueAction([&](QDialog& dialog) { rows = static_cast<CDlgProjectUserMgr&>(dialog).List()->rowTotal(); });
    EXPECT_EQ(RunProjectUserMgrDialog(nullptr, kUserProject), 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(m_modal->shown().at(0).templateId, 7053);
}

TEST_F(CDlgProjectUserMgrTest, TheFilterBoxShowsInTheDialogAndFiltersWhatIsTypedIntoIt) {
    seed({makeUser("u1", "甲", "001", 0), makeUser("u2", "乙", "002", 0)});
    std::unique_ptr<CDlgProjectUserMgr> dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The text is typed into the visible control and must find u2 by its code, 002.
    typeFilterAndRefresh(*dialog, QStringLiteral("002"));
    EXPECT_EQ(column(*dialog, 1), std::vector<std::string>{"u2"});
}

}  // namespace

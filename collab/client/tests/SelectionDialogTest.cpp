// The selection and password dialogs through their exports, over the user
// service of the TCP test server: departments 勘察部 (UG1) with 设计所 (UG2)
// below it; users 张三 and 张飞 in UG1, 李四 in UG2, 王ab1 in none;
// administrators of right type 3: 张三 and 李四.

#include "collab/client/CServerListFile.h"
#include "collab/client/PasswordVerifier.h"
#include "collab/client/Teamlogin.h"
#include "collab/client/TeamloginApp.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/common/CMD5.h"
#include "collab/client/dialogs/CDlgPwd.h"
#include "collab/client/dialogs/CDlgSelUser.h"
#include "collab/client/dialogs/CDlgUserLists.h"
#include "collab/client/dialogs/GbkInitials.h"

#include "TeamloginFixture.h"

#include "platform/draw/QtText.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

namespace teamlogintest {
namespace {

using platform::ui::clickItem;
using platform::ui::findControl;
using platform::ui::typeIntoItem;

// The input is GBK bytes. A two-byte character that has an initial gives one capital, and other
// bytes pass through, so "张ab" gives "Zab". The last two rows are edge cases: a pair without an
// initial outside the level tables keeps both bytes, and a lone lead byte at the end of the text
// is kept without its missing partner.
TEST(GbkInitials, GbkCharactersBecomeTheirInitialsOthersStay) {
    const struct {
        const char* text;
        const char* initials;
    } cases[] = {
        {"张三", "ZS"}, {"ab1", "ab1"}, {"张ab", "Zab"}, {"中国", "ZG"}, {"啊", "A"},
        {"亍", ""},  // a level-2 character has no initial here
        {"\x81\x40x", "\x81\x40x"}, {"a\xD5", "a\xD5"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetGbkInitials(c.text), c.initials) << c.text;
}

// Each test queues what the user does in a dialog and then calls the export that opens it. The
// queued action runs while that export waits in its modal loop, so it must be queued before the
// call, and results are checked after the call returns.
class SelectionDialogTest : public ServerFixture {
protected:
    // The order matters: the base SetUp creates the first user and department and starts the
    // server, the application object must exist before a dialog can be built, and the login comes
    // last because it needs all of them.
    void SetUp() override {
        ServerFixture::SetUp();
        ASSERT_TRUE(platform::ui::ensureApplication());
        m_server.AddUser("SU2", "李四", "lisi", "pw");
        m_server.AddUser("SU3", "王ab1", "wang", "pw");
        m_server.AddUser("SU4", "张飞", "zhangfei", "pw");
        m_server.AddDepartMember("UG2", "设计所", "SU2");
        // SU4 joins UG1 by a plain insert because AddDepartMember would also insert the department
        // row, which UG1 already has from the base SetUp. The relation row hangs UG2 below UG1.
        ASSERT_GE(m_server.Engine().Execute("INSERT INTO CoDepartUser (UG_UserGrpID, SU_UserID) VALUES ('UG1', 'SU4');"
                                            "INSERT INTO CoDepartRelation VALUES ('UG1', 'UG2');"
                                            "INSERT INTO CoManager (SU_UserID, RightType) VALUES ('" +
                                            std::string(kUserId) + "', 3), ('SU2', 3)"),
                  1);
        ASSERT_EQ(LogIn("zhang", "secret"), 1);
    }

    // The control is cast and dereferenced without a check, so the dialog passed in must be one
    // that has this tree.
    static QTreeWidget& Tree(QDialog& d) { return *static_cast<QTreeWidget*>(findControl(&d, CDlgSelUser::kTree)); }
    static QListWidget& List(QDialog& d, int id) { return *static_cast<QListWidget*>(findControl(&d, id)); }
    // Names come in row order and as GBK, so comparing them with the literals checks the order of
    // a list as well as its content.
    static std::vector<std::string> Names(QDialog& d, int id) {
        std::vector<std::string> names;
        QListWidget& list = List(d, id);
        for (int i = 0; i < list.count(); ++i) names.push_back(platform::draw::gbkFromQString(list.item(i)->text()));
        return names;
    }
    // The tree item of a department name.
    static QTreeWidgetItem* DepartItem(QDialog& d, const char* name) {
        // The recursive flag is needed because findItems otherwise looks at top-level items, and
        // 设计所 sits two levels below the root. A name that is not in the tree gives null.
        const QList<QTreeWidgetItem*> found =
            Tree(d).findItems(platform::draw::qStringFromGbk(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // In a list that allows several selected rows this adds to the selection, which the
    // administrator test uses by calling it twice. The row must exist.
    static void Highlight(QDialog& d, int id, int row) { List(d, id).item(row)->setSelected(true); }

    std::shared_ptr<platform::ui::ModalResponder> m_dialogs = std::make_shared<platform::ui::ModalResponder>();
    // Declared after m_dialogs because it is initialised from it; members are also destroyed in
    // reverse, so the scope ends before the fixture lets go of the responder. MessageTexts reads
    // the base fixture's own responder, not this one.
    platform::ui::ScopedModalResponder m_scopedDialogs{m_dialogs};
};

// The id list passed to _SelUser is both input and output: its users start in the chosen list, and
// OK replaces it with the new choice.
TEST_F(SelectionDialogTest, SeveralUsersFromTheRootTheSearchAndTheChosenList) {
    m_dialogs->queueAction([](QDialog& d) {
        // The root is selected: the users outside every department.
        EXPECT_EQ(platform::draw::gbkFromQString(Tree(d).currentItem()->text(0)), "组织机构");
        // 王ab1 is the one user for whom SetUp wrote no CoDepartUser row.
        EXPECT_EQ(Names(d, CDlgSelUser::kListedUsers), std::vector<std::string>{"王ab1"});
        EXPECT_FALSE(findControl(&d, CDlgSelUser::kAllCheck)->isHidden());
        // "所有": everyone but the user chosen before.
        EXPECT_TRUE(clickItem(d, CDlgSelUser::kAllCheck));
        // (The server orders by name as its database compares them.)
        EXPECT_EQ(Names(d, CDlgSelUser::kListedUsers), (std::vector<std::string>{"张飞", "李四", "王ab1"}));
        // 张三 comes from the ids passed in, which is why he is missing from the listed users above.
        EXPECT_EQ(Names(d, CDlgSelUser::kChosenUsers), std::vector<std::string>{"张三"});

        // A search matches part of the name or of its initials, without regard to case. "zf" finds
        // 张飞 through the initials ZF, and "ab1" finds 王ab1 by the name itself. "张" finds 张飞 alone
        // because 张三 is already chosen and stays out of the listed users.
        const struct {
            const wchar_t* search;
            std::vector<std::string> listed;
        } searches[] = {{L"zf", {"张飞"}}, {L"张", {"张飞"}}, {L"ab1", {"王ab1"}}, {L"LS", {"李四"}}};
        for (const auto& s : searches) {
            // The box is emptied first so that a search does not build on the text of the one
            // before.
            static_cast<QLineEdit*>(findControl(&d, CDlgSelUser::kSearch))->clear();
            typeIntoItem(d, CDlgSelUser::kSearch, s.search);
            EXPECT_EQ(Names(d, CDlgSelUser::kListedUsers), s.listed);
        }
        // An emptied search lists everyone again; ">>" moves the highlighted user across.
        static_cast<QLineEdit*>(findControl(&d, CDlgSelUser::kSearch))->clear();
        // Row 0 is 张飞 again, now that the emptied search has brought back the full list.
        Highlight(d, CDlgSelUser::kListedUsers, 0);
        EXPECT_TRUE(clickItem(d, CDlgSelUser::kAdd));
        EXPECT_EQ(Names(d, CDlgSelUser::kChosenUsers), (std::vector<std::string>{"张三", "张飞"}));
        EXPECT_EQ(Names(d, CDlgSelUser::kListedUsers), (std::vector<std::string>{"李四", "王ab1"}));
        // "<<" puts the first back; OK adds the highlighted one.
        Highlight(d, CDlgSelUser::kChosenUsers, 0);
        EXPECT_TRUE(clickItem(d, CDlgSelUser::kRemove));
        EXPECT_EQ(Names(d, CDlgSelUser::kChosenUsers), std::vector<std::string>{"张飞"});
        // 张三 returns to his place at the top of the server's order and is not appended at the end.
        EXPECT_EQ(Names(d, CDlgSelUser::kListedUsers), (std::vector<std::string>{"张三", "李四", "王ab1"}));
        // Row 2 is 王ab1. He is highlighted but not moved across, which tests that OK takes him
        // along.
        Highlight(d, CDlgSelUser::kListedUsers, 2);
        EXPECT_TRUE(clickItem(d, platform::IDOK));
    });
    std::vector<std::string> ids{kUserId};
    EXPECT_EQ(_SelUser(nullptr, &ids), 1);
    // 张飞 (SU4) was moved across and 王ab1 (SU3) was added by OK. The user passed in is gone because
    // he was moved back.
    EXPECT_EQ(ids, (std::vector<std::string>{"SU4", "SU3"}));

    // Cancel leaves the caller's list alone.
    m_dialogs->queueAction([](QDialog& d) {
        // The chosen list is emptied before Escape, so a dialog that wrote to the caller's list
        // while open would be noticed below.
        EXPECT_TRUE(clickItem(d, CDlgSelUser::kRemoveAll));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(_SelUser(nullptr, &ids), 0);
    EXPECT_EQ(ids, (std::vector<std::string>{"SU4", "SU3"}));
}

// Passing a department buffer changes the dialog: the root lists nobody, although 王ab1 belongs to
// no department and was listed there in the test above.
TEST_F(SelectionDialogTest, OneUserWithADepartmentBufferSkipsTheRootAndADoubleClickChooses) {
    m_dialogs->queueAction([](QDialog& d) {
        EXPECT_TRUE(List(d, CDlgSelUser::kListedUsers).count() == 0);  // the root lists nobody
        EXPECT_TRUE(findControl(&d, CDlgSelUser::kChosenUsers)->isHidden());
        EXPECT_TRUE(clickItem(d, platform::IDOK));  // nothing highlighted: told, stays open
        EXPECT_TRUE(d.isVisible());
        // Changing the current tree item is what refills the user list. The ASSERT below guards
        // item(0); inside a lambda it leaves the lambda, not the test.
        Tree(d).setCurrentItem(DepartItem(d, "勘察部"));
        ASSERT_EQ(Names(d, CDlgSelUser::kListedUsers), (std::vector<std::string>{"张三", "张飞"}));
        QListWidget& list = List(d, CDlgSelUser::kListedUsers);
        list.item(0)->setSelected(true);  // a double click highlights first
        // The signal is emitted directly instead of sending mouse events. It closes the dialog as
        // OK would, so no click on OK follows.
        emit list.itemDoubleClicked(list.item(0));
    });
    // Fifteen characters hold a 14-character id such as SU261215000001 and its terminating zero.
    char user[15] = {};
    char depart[15] = {};
    EXPECT_EQ(_SelOneUser(nullptr, user, depart), 1);
    EXPECT_STREQ(user, kUserId);
    // The department is that of the tree item selected when the user was chosen.
    EXPECT_STREQ(depart, "UG1");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请选择一个用户 !"});
}

TEST_F(SelectionDialogTest, DepartmentsSingleRefusesTheRootSeveralComeChildrenFirst) {
    m_dialogs->queueAction([](QDialog& d) {
        EXPECT_TRUE(clickItem(d, platform::IDOK));  // the root is selected
        EXPECT_TRUE(d.isVisible());
        // A nested department is chosen so that the result cannot be mistaken for the first one
        // below the root.
        Tree(d).setCurrentItem(DepartItem(d, "设计所"));
        EXPECT_TRUE(clickItem(d, platform::IDOK));
    });
    char depart[15] = {};
    EXPECT_EQ(_SelOneDepart(nullptr, depart), 1);
    EXPECT_STREQ(depart, "UG2");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"不能选择根节点,请选一个部门 !"});

    m_dialogs->queueAction([](QDialog& d) {
        // The ids passed in decide which boxes start checked: UG2 is checked, while its parent UG1
        // stays clear.
        EXPECT_EQ(DepartItem(d, "设计所")->checkState(0), Qt::Checked);
        EXPECT_EQ(DepartItem(d, "勘察部")->checkState(0), Qt::Unchecked);
        // Checking the root does not spread to the departments below it. The result holds UG2 and
        // the root's id XTROOT, but not UG1.
        DepartItem(d, "组织机构")->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(clickItem(d, platform::IDOK));
    });
    std::vector<std::string> ids{"UG2"};
    EXPECT_EQ(_SelDepart(nullptr, &ids), 1);
    // A child is written before its parent, so the root comes last although it is the top item of
    // the tree.
    EXPECT_EQ(ids, (std::vector<std::string>{"UG2", "XTROOT"}));
}

TEST_F(SelectionDialogTest, DepartmentUsersAndAdministratorsOfARightType) {
    m_dialogs->queueAction([](QDialog& d) {
        // Only direct members are listed: 李四 belongs to UG2 below UG1 and does not appear.
        EXPECT_EQ(Names(d, CDlgUserListBase::kList), (std::vector<std::string>{"张三", "张飞"}));
        Highlight(d, CDlgUserListBase::kList, 1);
        EXPECT_TRUE(clickItem(d, platform::IDOK));
    });
    char user[15] = {};
    EXPECT_EQ(_SelOneDepartUser(nullptr, "UG1", user), 1);
    EXPECT_STREQ(user, "SU4");

    m_dialogs->queueAction([](QDialog& d) {
        // The title depends on the right type. Type 3 has a name of its own, while type 7 further
        // down is shown by its number.
        EXPECT_EQ(platform::draw::gbkFromQString(d.windowTitle()), "请选“协同管理员”");
        // "SU2" is a prefix of the other id and so sorts before it; by name 张三 would come first.
        ASSERT_EQ(Names(d, CDlgUserListBase::kList), (std::vector<std::string>{"李四", "张三"}));  // by user id
        Highlight(d, CDlgUserListBase::kList, 0);
        Highlight(d, CDlgUserListBase::kList, 1);
        EXPECT_TRUE(clickItem(d, platform::IDOK));
    });
    // Twelve bytes leave room for 11 characters and the terminating zero, so the second id is cut
    // in the middle and the trailing comma is lost.
    char ids[12] = {};
    EXPECT_EQ(_SelManager(nullptr, 3, ids, sizeof ids), 1);
    EXPECT_STREQ(ids, "SU2,SU26121");  // "SU2,SU261215000001," cut to the buffer
    m_dialogs->queueAction([](QDialog& d) {
        EXPECT_EQ(platform::draw::gbkFromQString(d.windowTitle()), "请选“7员”");
        EXPECT_EQ(List(d, CDlgUserListBase::kList).count(), 0);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // No CoManager row has right type 7, so the list is empty and cancelling gives 0.
    EXPECT_EQ(_SelOneManager(nullptr, 7, user), 0);
}

TEST_F(SelectionDialogTest, PasswordChangeAsksAgainAfterAWrongOldPassword) {
    // Builds the action for one showing of the dialog. It captures by value because the action
    // runs after this call has returned; the captured pointers refer to string literals, which
    // live as long as the program.
    const auto fill = [](const wchar_t* old, const wchar_t* fresh, const wchar_t* confirm) {
        return [=](QDialog& d) {
            typeIntoItem(d, CDlgPwd::kOldPassword, old);
            typeIntoItem(d, CDlgPwd::kNewPassword, fresh);
            typeIntoItem(d, CDlgPwd::kConfirmation, confirm);
            EXPECT_TRUE(clickItem(d, platform::IDOK));
            // The wstring makes this a comparison of text, not of pointers. On a mismatch the same
            // dialog stays open, so the action corrects the confirmation and presses OK a second
            // time.
            if (std::wstring(fresh) != confirm) {
                EXPECT_TRUE(d.isVisible());  // stays open after the message
                static_cast<QLineEdit*>(findControl(&d, CDlgPwd::kConfirmation))->clear();
                typeIntoItem(d, CDlgPwd::kConfirmation, fresh);
                EXPECT_TRUE(clickItem(d, platform::IDOK));
            }
        };
    };
    // The login remembered as the login dialog remembers it: the offline
    // login checks its password by the remembered verifier.
    const LoginState& state = teamlogin::State();
    const CServerListFile list(CServerListFile::DefaultFolder());
    list.SaveUserLogin(state.serverName, "zhang", state.userId, "张三", GetMD5String("secret"), state.loginNo);
    // Reads the file anew at each call, so it sees what the password change wrote. LoadUserLogin
    // takes the login before the server, while SaveUserLogin above takes the server first.
    const auto rememberedVerifier = [&] {
        std::string name, id, verifier;
        list.LoadUserLogin("zhang", state.serverName, name, id, verifier, state.loginNo);
        return verifier;
    };
    ASSERT_TRUE(teamlogin::CheckPasswordVerifier(rememberedVerifier(), GetMD5String("secret")));
    // A wrong old password closes the dialog and shows it again, so it uses up one queued action.
    // The mismatch is settled inside the second dialog, which makes two dialogs and two messages
    // in all.
    m_dialogs->queueAction(fill(L"wrong", L"new1", L"new1"));
    m_dialogs->queueAction(fill(L"secret", L"new1", L"typo"));
    EXPECT_EQ(_ChangeCurUserPwd(nullptr), 1);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"旧密码不正确 !", "新密码和确认新密码不匹配 !"}));
    EXPECT_EQ(m_dialogs->shown().size(), 2u);
    // Changed, the old password no longer passes the offline check; the new one does.
    EXPECT_FALSE(teamlogin::CheckPasswordVerifier(rememberedVerifier(), GetMD5String("secret")));
    EXPECT_TRUE(teamlogin::CheckPasswordVerifier(rememberedVerifier(), GetMD5String("new1")));
    // Logging in again with the new password shows that the server's user table was changed too,
    // not just the remembered verifier.
    _UserLogOut();
    EXPECT_EQ(LogIn("zhang", "new1"), 1);

    m_dialogs->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(_ChangeCurUserPwd(nullptr), 0);
}

}  // namespace
}  // namespace teamlogintest

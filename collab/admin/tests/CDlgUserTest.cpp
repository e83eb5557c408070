// The users page over the SQLite user tables: loading and filters, the user
// form, deleting, modifying, passwords, binding, suspension, the read-only
// user types and the layout.

#include "AdminPagesFixture.h"

#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgUser.h"
#include "collab/common/CMD5.h"

#include "platform/draw/QtText.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"
#include "tablekit/easytable/CDlgTabInput.h"
#include "tablekit/easytable/CEasyInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <regex>
#include <set>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The base fixture supplies the database, the recorded statements, the queued answers and SU1
// (张三), who is the logged-in user. SetUp adds three more users, so each test starts with four. By
// name they list as SU2, SU4, SU1, SU3, and the row indexes and column checks below rely on that
// order.
class CDlgUserTest : public AdminPagesFixture {
protected:
    void SetUp() override {
        AdminPagesFixture::SetUp();
        StoreUser("SU2", "Li Lei", "lilei");
        StoreUser("SU3", "王五", "wang");
        StoreUser("SU4", "丄x", "shang");  // the trail byte of 丄 is an upper-case 'A'
    }

    // The page, made and loaded as its creator does, shown at 800 x 600.
    CDlgUser& Page() {
        // The page is made and loaded at the first call only. A test can therefore insert rows or
        // change the login context before that call and have the page see them; later calls return
        // the same page without reloading it.
        if (!m_page) {
            m_page = std::make_unique<CDlgUser>();
            m_page->Create();
            m_page->resize(800, 600);
            m_page->show();
            m_page->LoadUsers();
        }
        return *m_page;
    }
    // Calling this also makes the page if there is none yet. The cast is unchecked, so the item
    // with id kList has to be a tree widget.
    QTreeWidget& List() { return *static_cast<QTreeWidget*>(Page().item(CDlgUser::kList)); }

    // Column `column` of every row.
    std::vector<std::string> ListColumn(int column) {
        // Rows are read top to bottom as displayed, and the texts are turned back into GBK bytes
        // because the literals they are compared with are GBK too.
        std::vector<std::string> texts;
        for (int i = 0; i < List().topLevelItemCount(); ++i)
            texts.push_back(platform::draw::gbkFromQString(List().topLevelItem(i)->text(column)));
        return texts;
    }
    // Replaces the selection by the rows whose first column holds one of the ids. An id that is
    // not listed is passed over, an empty list just clears the selection, and the order of the ids
    // has no effect because the rows are walked in list order.
    void Select(const std::vector<std::string>& userIds) {
        List().clearSelection();
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = List().topLevelItem(i);
            for (const auto& id : userIds)
                if (platform::draw::gbkFromQString(row->text(0)) == id) row->setSelected(true);
        }
    }
    // A failed ASSERT returns from this helper only, so the calling test runs on after it; the
    // same holds for Type below.
    void Click(int id) { ASSERT_TRUE(platform::ui::clickItem(Page(), id)) << id; }
    void Type(int id, const std::string& text) {
        ASSERT_TRUE(platform::ui::typeIntoItem(Page(), id, platform::gbkToWide(text)));
    }

    // Null until Page() is first called, and destroyed with the fixture object, which is after
    // TearDown has run.
    std::unique_ptr<CDlgUser> m_page;
};

TEST_F(CDlgUserTest, LoadsEveryUserByNameAndFiltersOnlyWhenAsked) {
    CDlgUser& page = Page();
    // Creating, showing and loading the page together send this query once, and its condition lets
    // every user through: filtering is not done by the database.
    EXPECT_THAT(StatementsWith("1 = 1 order by SU_UserName"), testing::SizeIs(1));
    EXPECT_EQ(page.UserCount(), 4);
    // This is code point order: 丄 is U+4E04, 张 U+5F20 and 王 U+738B. Sorting the GBK bytes would
    // put 王 (CD F5) before 张 (D5 C5).
    EXPECT_THAT(ListColumn(2), ElementsAre("Li Lei", "丄x", "张三", "王五")) << "in the order the service gives";
    EXPECT_THAT(ListColumn(1), ElementsAre("CSU2", "CSU4", "CSU1", "CSU3"));

    // The filter in force is the one taken over by the last click on the filter button, not the
    // text standing in the field, so a reload with "LI" typed still lists all four.
    Type(CDlgUser::kUserNameFilter, "LI");
    page.LoadUsers();
    EXPECT_EQ(List().topLevelItemCount(), 4) << "typing without 过滤查询 changes nothing, even across a reload";

    // Both filters must match, each as a part of the text in either case: "i l" is found across
    // the space of "Li Lei" while "LEI" is found in "lilei". The "a" case guards against comparing
    // byte by byte, since lower-casing the trail byte 'A' of 丄 would turn it into a match.
    const struct {
        const char* name;
        const char* login;
        std::vector<std::string> shown;
    } cases[] = {
        {"LI", "", {"Li Lei"}},
        {"i l", "LEI", {"Li Lei"}},
        {"a", "", {}},  // no letter hides in a Chinese character's trail byte
        {"丄", "SHANG", {"丄x"}},
        {"zz", "", {}},
        {"", "", {"Li Lei", "丄x", "张三", "王五"}},
    };
    for (const auto& c : cases) {
        // Both fields are set in each case, so nothing is left over from the case before.
        page.setItemText(CDlgUser::kUserNameFilter, platform::draw::qStringFromGbk(c.name));
        page.setItemText(CDlgUser::kLoginNameFilter, platform::draw::qStringFromGbk(c.login));
        Click(CDlgUser::kFilter);
        EXPECT_EQ(ListColumn(2), c.shown) << c.name << "/" << c.login;
        EXPECT_EQ(page.UserCount(), 4) << "the records hold every user";
    }
}

TEST_F(CDlgUserTest, ANewUserIsCheckedStoredWithItsDigestAndAppendedLast) {
    Page();
    // The rows common to the four answers; the password rows are added per answer. √ ticks a
    // yes/no row.
    const FormRows typed = {{"用户名", "Aaron"}, {"登录名", "aaron"}, {"是否绑定网卡", "√"}, {"是否挂起用户", "√"},
                            {"用户描述", "土木"}};
    // The additions go behind the common rows, and the later entry of a caption wins: in the third
    // answer "lilei" replaces "aaron".
    auto with = [&typed](FormRows more) {
        FormRows rows = typed;
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    // One click uses all four answers, because the form opens again after each refusal. In turn
    // they fail on differing passwords, on 21 characters where 20 are allowed, and on the login
    // name of SU2; the fourth is accepted.
    AnswerForm(with({{"密码", "secret1"}, {"确认密码", "secret2"}}));
    AnswerForm(with({{"密码", std::string(21, 'p')}, {"确认密码", std::string(21, 'p')}}));
    AnswerForm(with({{"登录名", "lilei"}, {"密码", "s3cret"}, {"确认密码", "s3cret"}}));
    AnswerForm(with({{"登录名", "aaron"}, {"密码", "s3cret"}, {"确认密码", "s3cret"}}));
    Click(CDlgUser::kNewUser);

    EXPECT_THAT(Boxes(), ElementsAre("密码和确认密码不吻合!", "密码最长不超过20个字符", "登陆名称已存在，请重新输入！"));
    EXPECT_EQ(m_responder->messageBoxes()[2].flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    ASSERT_EQ(m_forms->size(), 4u);
    // The form as it first opened, before an answer was typed into it: the five rows of `typed`
    // and the two password rows.
    const FormRows& first = m_forms->front();
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0], (std::pair<std::string, std::string>{"用户名", ""}));
    EXPECT_EQ(first[5].second, "●●●●●●●●") << "an initial password is offered, as dots";
    EXPECT_EQ(first[6].second, "●●●●●●●●");
    EXPECT_EQ((*m_forms)[1][0].second, "Aaron") << "the form comes back with what was typed";

    // The inner join drops users without a CoUserMac row, and the four stored users have none
    // here. The single row thus shows that adding a user also writes its CoUserMac row, with the
    // binding in UI_LockState and the suspension in SU_IsDel.
    const auto rows = m_db->Rows("SELECT u.SU_UserName, u.SU_LoginName, u.SU_UserPwd, u.SU_UserDescrip, u.SU_IsDel, "
                                 "m.UI_LockState FROM CoUser u JOIN CoUserMac m ON m.SU_UserID = u.SU_UserID");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_THAT(rows[0], ElementsAre("Aaron", "aaron", GetMD5String("s3cret"), "土木", "1", "1"));
    // By name "Aaron" would come first, so standing last shows that the row was appended and the
    // list not loaded again.
    EXPECT_EQ(ListColumn(3).back(), "aaron") << "shown last whatever the order";
    EXPECT_EQ(ListColumn(5).back(), "是");
    EXPECT_EQ(ListColumn(7).back(), "是");
    for (const std::string& statement : m_db->sql)
        EXPECT_EQ(statement.find("s3cret"), std::string::npos) << "only the digest is sent";
}

TEST_F(CDlgUserTest, ARefusedAddOrChangeIsToldAndTheFormShowsAgainWithWhatWasTyped) {
    Page();
    // Added at the second try, from the form shown again as it was typed.
    FailSqlHolding("INSERT INTO CoUser", 1);
    // The failure is set for one statement, so the first insert is refused and the second goes
    // through.
    AnswerForm({{"用户名", "Aaron"}, {"登录名", "aaron"}, {"用户描述", "土木"}, {"密码", "s3cret"}, {"确认密码", "s3cret"}});
    // This answer changes nothing in the form, so the second try can succeed only with what the
    // form itself kept from the first.
    AnswerForm({});
    Click(CDlgUser::kNewUser);
    EXPECT_THAT(Boxes(), ElementsAre("新增用户失败!"));
    ASSERT_EQ(m_forms->size(), 2u);
    const FormRows& again = (*m_forms)[1];
    ASSERT_EQ(again.size(), 7u);
    EXPECT_EQ(again[0].second, "Aaron");
    EXPECT_EQ(again[1].second, "aaron");
    EXPECT_EQ(again[4].second, "土木");
    EXPECT_EQ(again[5].second, "●●●●●●") << "the password typed, as dots";
    EXPECT_EQ(again[6].second, "●●●●●●");
    // The digest is that of "s3cret" and not of six dots: the dots are only how the form shows the
    // password it still holds.
    EXPECT_THAT(m_db->Rows("SELECT SU_UserName, SU_UserPwd FROM CoUser WHERE SU_LoginName = 'aaron'"),
                ElementsAre(ElementsAre("Aaron", GetMD5String("s3cret"))));
    EXPECT_EQ(ListColumn(3).back(), "aaron");

    // A refused change: told, the form again with the change, then left.
    m_responder->clear();
    // Drops the two forms of the adding part, so that the size and the indexes below count from
    // the first form of the change.
    m_forms->clear();
    // Set without a count, the failure is not used up by the first matching statement.
    FailSqlHolding("UPDATE CoUser SET SU_UserCode");
    Select({"SU2"});
    AnswerForm({{"用户名", "Li Lei2"}});
    // Cancelling is what ends the loop here, as accepting the form again would send the refused
    // update once more.
    AnswerForm({}, platform::IDCANCEL);
    Click(CDlgUser::kModifyUser);
    EXPECT_THAT(Boxes(), ElementsAre("修改用户失败!"));
    ASSERT_EQ(m_forms->size(), 2u);
    EXPECT_EQ((*m_forms)[1][0].second, "Li Lei2");
    FailSqlHolding("");
    EXPECT_EQ(Column("SELECT SU_UserName FROM CoUser WHERE SU_UserID = 'SU2'"), std::vector<std::string>{"Li Lei"});
    // The list row must not take the new name before the database has accepted it.
    EXPECT_THAT(ListColumn(2), testing::Contains("Li Lei"));
}

TEST_F(CDlgUserTest, TheFormRefusesEmptyNamesAndCutsLongTextsAtCharacterBoundaries) {
    Page();
    std::string chinese;
    for (int i = 0; i < 30; ++i) chinese += "王";  // 60 bytes
    // An empty name and an empty login name are each refused with their own message, and the form
    // opens again. The third answer gives no password, so the one offered by the form is used.
    AnswerForm({{"用户名", ""}, {"登录名", "x"}});
    AnswerForm({{"用户名", "n"}, {"登录名", ""}});
    AnswerForm({{"用户名", "a" + chinese}, {"登录名", "cut"}, {"用户描述", chinese}});
    Click(CDlgUser::kNewUser);
    EXPECT_THAT(Boxes(), ElementsAre("用户名不能为空!", "登录名不能为空!"));
    const auto rows = m_db->Rows("SELECT SU_UserName, SU_UserDescrip FROM CoUser WHERE SU_LoginName = 'cut'");
    ASSERT_EQ(rows.size(), 1u);
    // The limit is 50 bytes. "a" and 24 characters make 49, and the 25th character would need
    // bytes 50 and 51, so it is dropped whole. The description has no leading "a", and its 25
    // characters fill the 50 bytes exactly.
    EXPECT_EQ(rows[0][0], "a" + chinese.substr(0, 48)) << "49 bytes: no half character";
    EXPECT_EQ(rows[0][1], chinese.substr(0, 50));
}

TEST_F(CDlgUserTest, DeletingSkipsTheLoggedInUserAndGoesFromTheLastRowUp) {
    // Makes SU2 the manager with id 5 and gives that id two rows of non-zero rights, so the 0/0
    // expected below can only come from the deletion emptying them.
    Run("INSERT INTO CoManager (ManagerID, SU_UserID, RightType) VALUES (5, 'SU2', 1)");
    Run("INSERT INTO CoRight VALUES (2, 0, 0, 2, '5', 0, 7, 3)");
    Run("INSERT INTO CoRight VALUES (2, 1, 0, 2, '5', 0, 1, 0)");
    Page();
    Select({"SU1", "SU2", "SU3"});
    // One question covers the whole selection, so a single answer serves three users.
    m_responder->queueAnswer(platform::IDYES);
    Click(CDlgUser::kDeleteUsers);

    EXPECT_EQ(m_responder->messageBoxes()[0].text, platform::gbkToWide("是否删除选中的 3 个用户 ?"));
    EXPECT_THAT(Boxes(), ElementsAre("是否删除选中的 3 个用户 ?", "[张三]删除失败！请确认不能删除登录者本身！"));
    const auto deletes = StatementsWith("DELETE FROM CoUser WHERE");
    // The selected rows are taken as SU3, SU1, SU2, from the bottom up, so removing one does not
    // shift those still to be visited. SU1 is refused before a statement is sent for it, which
    // leaves two deletes, and the refusal does not stop SU2 from being deleted.
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_NE(deletes[0].find("'SU3'"), std::string::npos) << deletes[0];
    EXPECT_NE(deletes[1].find("'SU2'"), std::string::npos) << deletes[1];
    EXPECT_THAT(ListColumn(0), ElementsAre("SU4", "SU1"));
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoUser ORDER BY SU_UserID"), ElementsAre("SU1", "SU4"));
    EXPECT_THAT(Column("SELECT RightValue || '/' || RightValueEx FROM CoRight"), ElementsAre("0/0", "0/0"))
        << "a later administrator with manager id 5 inherits nothing";

    Run("INSERT INTO CoManager (ManagerID, SU_UserID, RightType) VALUES (6, 'SU4', 1)");
    Run("INSERT INTO CoRight VALUES (2, 0, 0, 2, '6', 0, 7, 0)");
    // In SQLite, RAISE(ABORT) makes the statement that fired the trigger fail, so every row update
    // of CoRight is refused from here on. The rights of SU4 cannot be emptied, and the user must
    // then stay both in the table and in the list.
    Run("CREATE TRIGGER KeepRights BEFORE UPDATE ON CoRight BEGIN SELECT RAISE(ABORT, 'kept'); END");
    Select({"SU4"});
    m_responder->queueAnswer(platform::IDYES);
    Click(CDlgUser::kDeleteUsers);
    EXPECT_THAT(ListColumn(0), ElementsAre("SU4", "SU1")) << "rights that cannot be emptied keep the user";
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoUser ORDER BY SU_UserID"), ElementsAre("SU1", "SU4"));

    // Forgets the boxes so far, so the check below sees those of the next two clicks only. The
    // first click has no selection and asks nothing, which is why just one answer is queued, for
    // the second.
    m_responder->clear();
    Select({});
    Click(CDlgUser::kDeleteUsers);
    Select({"SU4"});
    m_responder->queueAnswer(platform::IDNO);
    Click(CDlgUser::kDeleteUsers);
    EXPECT_THAT(Boxes(), ElementsAre("是否删除选中的 1 个用户 ?")) << "no selection: no question";
    EXPECT_EQ(List().topLevelItemCount(), 2);
}

TEST_F(CDlgUserTest, PasswordsShowAsDotsCopyNothingAndTheInitialOneShowsOnlyWhileTheEyeIsHeld) {
    Page();
    const std::regex initial("[a-z][0-9][a-z][0-9][a-z][0-9][a-z][0-9]");
    // Filled by the action while the form is open and checked after Click has returned.
    std::string seenWhileHeld;
    // The action has to be queued before the click: the form is modal, so Click does not return
    // until the form has been closed, which the action does in its last step.
    m_dialogs->queueAction([&](QDialog& dialog) {
        auto* input = dynamic_cast<tablekit::CDlgTabInput*>(&dialog);
        ASSERT_NE(input, nullptr);
        auto* form = dynamic_cast<tablekit::CEasyInput*>(input->m_pTable);
        ASSERT_NE(form, nullptr);
        // Rows and columns of the form count from 1, and column 2 holds the values. No value cell
        // may contain text shaped like an initial password, whichever row it is in.
        for (int row = 1; row <= form->m_nRowCount; ++row) {
            EXPECT_FALSE(std::regex_search(form->GetItemText(row, 2), initial)) << "row " << row << " in clear";
        }
        // Makes sure that row 6 is the password row before its editor is opened; it is index 5 in
        // the recorded forms of the other tests.
        ASSERT_EQ(form->FindCell(6, 1)->m_strCaption, "密码");
        EXPECT_EQ(form->GetItemText(6, 2), "●●●●●●●●");

        // The cell's editor: a password field holding the password, showing dots.
        form->StartTextEdit(6, 2);
        tablekit::CTabEdit& editor = form->m_wndEdit;
        ASSERT_TRUE(editor.IsMasked());
        QLineEdit* field = editor.MaskedField();
        // The password lives in the inner line edit only. The surrounding text editor stays empty,
        // so reading its text gives nothing away.
        EXPECT_TRUE(editor.toPlainText().isEmpty());
        EXPECT_TRUE(std::regex_match(platform::draw::gbkFromQString(field->text()), initial));
        // QLineEdit keeps the real content in text() and gives what is painted in displayText(),
        // so the two differ as long as the dots are shown.
        EXPECT_NE(field->displayText(), field->text());

        // Neither copying nor cutting puts it on the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // With nothing selected the keys below would have nothing to copy and would prove nothing.
        field->selectAll();
        // Ctrl+C and Ctrl+Insert copy and Ctrl+X cuts. The events go straight to the field, so the
        // test does not depend on which widget has the focus.
        for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_Insert}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_EQ(field->text().size(), 8) << "nothing was cut";

        // Held down, the eye shows the password; let go, the dots are back.
        QAbstractButton* eye = editor.RevealButton();
        ASSERT_NE(eye, nullptr);
        const QPointF centre(eye->width() / 2.0, eye->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, centre, eye->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(eye, &down);
        // Must be read between the press and the release, the only time the password is in clear.
        seenWhileHeld = platform::draw::gbkFromQString(field->displayText());
        // On a release Qt gives the button let go as the button, and it is no longer among those
        // held down, hence NoButton in the second place.
        QMouseEvent up(QEvent::MouseButtonRelease, centre, eye->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(eye, &up);
        EXPECT_NE(field->displayText(), field->text());
        input->endDialog(platform::IDCANCEL);
    });
    const std::size_t users = m_db->Rows("SELECT * FROM CoUser").size();
    Click(CDlgUser::kNewUser);
    EXPECT_TRUE(std::regex_match(seenWhileHeld, initial)) << seenWhileHeld;
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoUser").size(), users) << "cancelled: no user added";
}

TEST_F(CDlgUserTest, ModifyingKeepsThePasswordTheOwnSuspensionAndOtherUsersLogins) {
    Page();
    // Both commands work on exactly one user. With two selected each gives the same message, and
    // no form opens.
    Select({"SU1", "SU2"});
    Click(CDlgUser::kModifyUser);
    Click(CDlgUser::kChangePassword);
    EXPECT_THAT(Boxes(), ElementsAre("请选择一个用户修改 !", "请选择一个用户修改 !"));
    EXPECT_TRUE(m_forms->empty());

    m_responder->clear();
    Select({"SU2"});
    // "wang" belongs to SU3, so the first answer is refused and the form opens again for the
    // second.
    AnswerForm({{"登录名", "wang"}});
    AnswerForm({{"用户名", "Li Lei2"}, {"登录名", "lilei2"}, {"是否挂起用户", "√"}});
    Click(CDlgUser::kModifyUser);
    EXPECT_THAT(Boxes(), ElementsAre("登陆名称已存在，请重新输入！")) << "another user's login name";
    ASSERT_EQ(m_forms->size(), 2u);
    EXPECT_EQ(m_forms->front().size(), 5u) << "no password rows";
    EXPECT_EQ(m_forms->front()[0].second, "Li Lei");
    const auto updates = StatementsWith("UPDATE CoUser SET SU_UserCode");
    // Only the accepted answer reaches the database. The update leaves out the password column, so
    // SU2 keeps the "digest" it was stored with.
    ASSERT_EQ(updates.size(), 1u);
    for (const char* column : {"SU_UserName", "SU_LoginName", "SU_UserDescrip", "SU_IsDel"})
        EXPECT_NE(updates[0].find(column), std::string::npos) << column;
    EXPECT_EQ(updates[0].find("SU_UserPwd"), std::string::npos);
    EXPECT_THAT(m_db->Rows("SELECT SU_UserName, SU_LoginName, SU_UserPwd, SU_IsDel FROM CoUser WHERE SU_UserID = 'SU2'")[0],
                ElementsAre("Li Lei2", "lilei2", "digest", "1"));
    EXPECT_THAT(ListColumn(3), testing::Contains("lilei2"));

    Select({"SU1"});
    // The tick on the user's own suspension is dropped without a message, while the description
    // from the same form is stored.
    AnswerForm({{"用户描述", "me"}, {"是否挂起用户", "√"}});
    Click(CDlgUser::kModifyUser);
    EXPECT_THAT(m_db->Rows("SELECT SU_UserDescrip, SU_IsDel FROM CoUser WHERE SU_UserID = 'SU1'")[0],
                ElementsAre("me", "0"))
        << "the logged-in user is not suspended";
}

TEST_F(CDlgUserTest, APasswordIsConfirmedLimitedAndStoredAsItsDigest) {
    Page();
    Select({"SU3"});
    // As with a new user, one click goes through all three answers: differing passwords, 21
    // characters, then a valid one.
    AnswerForm({{"密码", "abc"}, {"确认密码", "abd"}});
    AnswerForm({{"密码", std::string(21, 'x')}, {"确认密码", std::string(21, 'x')}});
    AnswerForm({{"密码", "new-pass"}, {"确认密码", "new-pass"}});
    Click(CDlgUser::kChangePassword);
    EXPECT_THAT(Boxes(), ElementsAre("密码和确认密码不吻合!", "密码最长不超过20个字符", "修改密码成功!"));
    // Unlike the form for a new user, which brings the typed password back as dots, this one opens
    // empty after a refusal.
    EXPECT_EQ(m_forms->at(1)[0].second, "") << "the typed password is not shown again";
    EXPECT_EQ(Column("SELECT SU_UserPwd FROM CoUser WHERE SU_UserID = 'SU3'").at(0), GetMD5String("new-pass"));
    const auto updates = StatementsWith("UPDATE CoUser SET");
    // The two refused answers send no update.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].find("SU_UserName"), std::string::npos) << "the password alone";

    m_responder->clear();
    // The passwords match here, so it is the cancelling alone that keeps the change and its
    // message away.
    AnswerForm({{"密码", "x"}, {"确认密码", "x"}}, platform::IDCANCEL);
    Click(CDlgUser::kChangePassword);
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(CDlgUserTest, BindingAddressAndSuspensionWalkTheSelection) {
    // Inserted before the page is made, because the addresses are read when the users are loaded.
    // SU2 is the first row, hence index 0 below.
    Run("INSERT INTO CoUserMac (UI_ID, SU_UserID, UI_MAC, UI_LockState) VALUES (1, 'SU2', '00AA', 0)");
    Page();
    EXPECT_EQ(ListColumn(4)[0], "00AA");

    Select({});
    AnswerForm({{"是否绑定网卡", "√"}});
    Click(CDlgUser::kBindNic);
    EXPECT_EQ(m_forms->size(), 1u) << "the choice shows first";
    EXPECT_THAT(Boxes(), IsEmpty()) << "then nothing happens without a selection";

    // SU1 has no CoUserMac row yet and SU2 has one, so binding both covers adding a row as well as
    // changing one.
    Select({"SU1", "SU2"});
    AnswerForm({{"是否绑定网卡", "√"}});
    m_responder->queueAnswer(platform::IDYES);
    Click(CDlgUser::kBindNic);
    Select({"SU2"});
    m_responder->queueAnswer(platform::IDYES);
    Click(CDlgUser::kClearMac);
    Select({"SU1", "SU3"});
    AnswerForm({{"是否挂起用户", "√"}});
    m_responder->queueAnswer(platform::IDYES);
    Click(CDlgUser::kSuspend);

    EXPECT_THAT(Boxes(), ElementsAre("是否更改选中的2个用户的网卡绑定状态？", "是否清空用户[Li Lei]的网卡地址？",
                                     "是否更改选中的2个用户的挂起状态？"));
    EXPECT_EQ(m_responder->messageBoxes()[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
    // IFNULL tells a missing address from an emptied one. SU1's row was created by the binding and
    // has NULL, shown as "-"; SU2's "00AA" was cleared to an empty text, and its lock state of 1
    // outlived the clearing.
    EXPECT_THAT(Column("SELECT SU_UserID || ':' || UI_LockState || ':' || IFNULL(UI_MAC, '-') FROM CoUserMac "
                       "ORDER BY SU_UserID"),
                ElementsAre("SU1:1:-", "SU2:1:")) << "the logged-in user is bound like any other";
    // SU1 and SU3 were selected and the question counted both, but only SU3 is suspended.
    EXPECT_THAT(Column("SELECT SU_IsDel FROM CoUser ORDER BY SU_UserID"), ElementsAre("0", "0", "1", "0"))
        << "the logged-in user is not suspended";
    // The rows stand as SU2, SU4, SU1, SU3: the first and third are bound, and the last is
    // suspended.
    EXPECT_THAT(ListColumn(5), ElementsAre("是", "", "是", ""));
    EXPECT_THAT(ListColumn(4), ElementsAre("", "", "", ""));
    EXPECT_THAT(ListColumn(7), ElementsAre("", "", "", "是"));
}

TEST_F(CDlgUserTest, AnotherUserTypeOnlyShowsFiltersAndExports) {
    // Set before the page is made, so that the page comes up with its buttons already disabled.
    teamadmin::LoginContext().m_nUserType = 1;
    CDlgUser& page = Page();
    for (const int id : {1023, 1024, 1025, 1026, 1028, 1029, 1030, 1031, 1033})
        EXPECT_FALSE(page.item(id)->isEnabled()) << id;
    for (const int id : {1032, 1034, 1037, 1038}) EXPECT_TRUE(page.item(id)->isEnabled()) << id;
    Select({"SU2"});
    // Emitting the signal stands in for a double click on the first row, which is the SU2 just
    // selected.
    Q_EMIT List().itemDoubleClicked(List().topLevelItem(0), 0);
    EXPECT_TRUE(m_forms->empty()) << "a double click does nothing";

    // The page is the one made under type 1, so the double click has to look up the user type at
    // the time it happens and not remember it.
    teamadmin::LoginContext().m_nUserType = 0;
    AnswerForm({}, platform::IDCANCEL);
    Q_EMIT List().itemDoubleClicked(List().topLevelItem(0), 0);
    EXPECT_EQ(m_forms->size(), 1u) << "with user type 0 it modifies";
}

TEST_F(CDlgUserTest, TheLayoutFollowsThePageSize) {
    CDlgUser& page = Page();
    // The sizes below are pixels at 96 dpi; at another resolution they would not apply, so the
    // test stops here.
    ASSERT_EQ(page.logicalDpiX(), 96);
    // The list reaches the bottom edge, 30 + 570 = 600, and the buttons the right edge, 710 + 90 =
    // 800. The buttons stand 40 pixels apart, and their order down the page is not that of their
    // ids: 1030 comes third.
    EXPECT_EQ(page.item(CDlgUser::kList)->geometry(), QRect(1, 30, 700, 570));
    const struct {
        int id;
        int y;
    } buttons[] = {{1023, 30}, {1024, 70}, {1030, 110}, {1025, 150}, {1026, 190},
                   {1028, 230}, {1029, 270}, {1031, 310}, {1032, 350}, {1033, 390}};
    for (const auto& b : buttons) EXPECT_EQ(page.item(b.id)->geometry(), QRect(710, b.y, 90, 25)) << b.id;
}

TEST_F(CDlgUserTest, SpreadsheetImportAndExportReportTheirOutcome) {
    Page();
    // The sheet comes from the folder named by STRATA_TEST_DATA, which has to be set for this test
    // and the next.
    const std::string sheet = (std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "users_reordered.xls").string();
    // The import first asks whether to clear the users and then for the file, so both replies are
    // queued before the click. With IDNO the four users stay.
    m_responder->queueAnswer(platform::IDNO);
    m_responder->queueFileName(platform::utf8ToWide(sheet));
    Click(CDlgUser::kImportUsers);
    m_responder->queueAnswer(platform::IDNO);
    m_responder->queueFileName(std::nullopt);
    Click(CDlgUser::kImportUsers);
    const TestFolder folder;
    m_responder->queueFileName(platform::utf8ToWide((folder / "users.xls").string()));
    Click(CDlgUser::kExportUsers);
    m_responder->queueFileName(std::nullopt);
    Click(CDlgUser::kExportUsers);

    // Three of the four clicks leave something here: each import asks its question, but only the
    // one that got a file reports a result, and of the exports only the first does.
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                     "导入用户信息完成!\n\n以下用户由于登录名称已存在，导入时被跳过：\n张三二"
                                     "\n\n以下行由于登录名称或用户名无效，未导入：\n第5行, 第8行",
                                     "导入信息前需要先清空所有已存在信息吗？", "导出用户信息成功!"))
        << "a cancelled file choice says nothing";
    // The four users were kept, so the sheet added three.
    EXPECT_EQ(Page().UserCount(), 7) << "the page reloaded after the import";
    EXPECT_TRUE(std::filesystem::exists(folder / "users.xls"));
}

// Asked to clear the users before the import, a user service that refuses
// part of the clearing gets no rows of the sheet: the import is told as
// failed rather than as a success over the old users.
TEST_F(CDlgUserTest, AnImportWhoseClearingIsRefusedImportsNothingAndSaysSo) {
    StoreDepart("D1", "勘察部");
    StoreMember("D1", "SU2");
    Page();
    // Kept to show at the end that the page still lists the same users in the same order.
    const std::vector<std::string> before = ListColumn(0);
    const std::string sheet = (std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "users_reordered.xls").string();
    FailSqlHolding("DELETE FROM CoUser");
    // Answering yes to the clearing brings a second question, which the import without clearing
    // does not ask, so two answers are needed ahead of the file name.
    m_responder->queueAnswer(platform::IDYES);
    m_responder->queueAnswer(platform::IDOK);
    m_responder->queueFileName(platform::utf8ToWide(sheet));
    QWidget* button = Page().item(CDlgUser::kImportUsers);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    FailSqlHolding("");

    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？", "所有用户信息将被清空，确定要继续吗？",
                                     "导入用户信息失败!"));
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoUser ORDER BY SU_UserID"), ElementsAre("SU1", "SU2", "SU3", "SU4"))
        << "no row of the sheet was added";
    EXPECT_EQ(ListColumn(0), before);
}

TEST_F(CDlgUserTest, AnExportWhoseRequestFailsSaysSoAndWritesNothing) {
    // 勘察部 (SU2) with 设计部 (SU3) below it, 测量部 (SU1) beside it; SU4 in none.
    StoreDepart("D1", "勘察部");
    StoreDepart("D2", "设计部", "D1");
    StoreDepart("D3", "测量部");
    StoreMember("D1", "SU2");
    StoreMember("D2", "SU3");
    StoreMember("D3", "SU1");
    Page();
    const TestFolder folder;
    const std::filesystem::path kept = folder / "kept.xls";
    // The complete export has two uses: its bytes are what each failed export is compared with,
    // and its statements are what the failing texts are looked up in.
    m_responder->queueFileName(platform::utf8ToWide(kept.string()));
    Click(CDlgUser::kExportUsers);
    ASSERT_THAT(Boxes(), ElementsAre("导出用户信息成功!"));
    const std::string complete = readTestFile(kept);

    const struct {
        const char* what;
        const char* failing;
    } cases[] = {
        {"the users of a department below another", "CoDepartUser.UG_UserGrpID = 'D2'"},
        {"the departments below one", "UG_ParentGrpID = 'D1'"},
        {"the top-level departments", "UG_SubGrpID IS NULL"},
        {"the users of no department", "NOT IN(Select SU_UserID From CoDepartUser)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A text that matches no statement would make nothing fail, and the case would test
        // nothing.
        ASSERT_THAT(StatementsWith(c.failing), Not(IsEmpty())) << "the complete export asked this";
        FailSqlHolding(c.failing);
        // Each failure is tried over an existing file and towards a new one: the first must keep
        // its bytes, the second must not come into being.
        for (const std::filesystem::path& file : {kept, folder / "new.xls"}) {
            m_responder->clear();
            m_responder->queueFileName(platform::utf8ToWide(file.string()));
            Click(CDlgUser::kExportUsers);
            EXPECT_THAT(Boxes(), ElementsAre("导出用户信息失败!")) << file;
        }
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole sheets.
        EXPECT_TRUE(readTestFile(kept) == complete) << "the complete sheet is kept";
        EXPECT_FALSE(std::filesystem::exists(folder / "new.xls")) << "no shorter sheet is written";
        FailSqlHolding("");
    }
    EXPECT_THAT(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder.path()), {}),
                ElementsAre(kept))
        << "no temporary is left behind";
}

TEST(CDlgUser, MakeRandomPasswordGivesEightCharactersLettersAndDigitsAlternating) {
    const std::regex shape("[a-z][0-9][a-z][0-9][a-z][0-9][a-z][0-9]");
    std::set<std::string> seen;
    // The function is static and needs no page. Each password has to match the shape from end to
    // end, which also fixes its length at eight.
    for (int i = 0; i < 200; ++i) {
        const std::string password = CDlgUser::MakeRandomPassword();
        EXPECT_TRUE(std::regex_match(password, shape)) << password;
        seen.insert(password);
    }
    // The shape allows 260 to the fourth power, about 4.6 billion passwords, so 200 draws should
    // hardly repeat. A generator seeded anew from the clock at each call would give the same one
    // many times within a tick and fail here.
    EXPECT_GT(seen.size(), 190u) << "passwords drawn at once differ";
}

}  // namespace
}  // namespace teamadmintest

// The departments page over the SQLite user tables: the tree, the member
// list, the department menu with new, delete and properties, and members
// added through the test user client's picker and removed.

#include "AdminPagesFixture.h"

#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgDepart.h"

#include "platform/draw/QtText.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"

#include <QLabel>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <functional>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The menu responder answers the popup menus with queued picks, and the page is built at the first
// use. A test therefore stores its departments and sets the login context first, then drives the
// page through its own tree, list and buttons.
class CDlgDepartTest : public AdminPagesFixture {
protected:
    void SetUp() override {
        AdminPagesFixture::SetUp();
        StoreUser("SU2", "李四", "lisi");
        StoreUser("SU3", "王五", "wang");
    }

    // Departments A (with A1 and A2 below it) and B; 李四 in A.
    void StoreSampleTree() {
        StoreDepart("UGA", "A");
        StoreDepart("UGA1", "A1", "UGA");
        StoreDepart("UGA2", "A2", "UGA");
        StoreDepart("UGB", "B");
        StoreMember("UGA", "SU2");
    }

    // The page, made and shown at 600 x 400 as the host does.
    CDlgDepart& Page() {
        // The first show fills the tree, so departments stored after it stay unseen until a
        // refresh or a new page. The size matters to the layout test, whose expected rectangles
        // belong to 600 x 400.
        if (!m_page) {
            m_page = std::make_unique<CDlgDepart>();
            m_page->Create();
            m_page->resize(600, 400);
            m_page->show();
        }
        return *m_page;
    }
    QTreeWidget& Tree() { return *static_cast<QTreeWidget*>(Page().item(CDlgDepart::kTree)); }
    QTreeWidget& Members() { return *static_cast<QTreeWidget*>(Page().item(CDlgDepart::kList)); }

    // "<indent><name>" of every tree item, depth first.
    std::vector<std::string> TreeTexts() {
        std::vector<std::string> texts;
        // A std::function, because the lambda calls itself for the children. The depth becomes one
        // blank per level: the root has none, A has one and A1 has two.
        std::function<void(QTreeWidgetItem*, int)> visit = [&](QTreeWidgetItem* item, int depth) {
            texts.push_back(std::string(std::size_t(depth), ' ') + platform::draw::gbkFromQString(item->text(0)));
            for (int i = 0; i < item->childCount(); ++i) visit(item->child(i), depth + 1);
        };
        for (int i = 0; i < Tree().topLevelItemCount(); ++i) visit(Tree().topLevelItem(i), 0);
        return texts;
    }
    QTreeWidgetItem* FindItem(const std::string& name) {
        // Searches all levels for the exact text and takes the first match, so names should be
        // unique in a test's tree. The result is null when there is none.
        const auto found = Tree().findItems(platform::draw::qStringFromGbk(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The first column of the member list holds the user ID, and the IDs come in the order shown.
    std::vector<std::string> MemberIds() {
        std::vector<std::string> ids;
        for (int i = 0; i < Members().topLevelItemCount(); ++i)
            ids.push_back(platform::draw::gbkFromQString(Members().topLevelItem(i)->text(0)));
        return ids;
    }
    // Right-clicks the item `name` and picks `command` from the menu.
    void PickFromMenu(const std::string& name, int command) {
        // Queued before the signal, because the menu opens and is answered while the signal is
        // being handled.
        m_menus->queuePick(command);
        // The request is sent by the tree itself, at the middle of the item, so the page has to
        // find the item from the position. The name must be in the tree.
        Q_EMIT Tree().customContextMenuRequested(Tree().visualItemRect(FindItem(name)).center());
    }
    // The assertion leaves Click alone when it fails; the calling test goes on.
    void Click(int id) { ASSERT_TRUE(platform::ui::clickItem(Page(), id)) << id; }

    // The order of these three members matters. The scoped responder is made from m_menus, and the
    // page, declared last, is destroyed first, while the responder is still in place.
    std::shared_ptr<platform::ui::PopupMenuResponder> m_menus = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder m_scopedMenus{m_menus};
    std::unique_ptr<CDlgDepart> m_page;
};

TEST_F(CDlgDepartTest, TheFirstShowFillsTheTreeUnderTheRootAndTheRootListsEveryUser) {
    StoreSampleTree();
    Page();
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " A", "  A1", "  A2", " B"));
    QTreeWidgetItem* root = Tree().topLevelItem(0);
    EXPECT_EQ(Tree().currentItem(), root);
    EXPECT_TRUE(root->isSelected());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_THAT(MemberIds(), ElementsAre("SU1", "SU2", "SU3")) << "every user, by name";
    // The root is not a department, so there is nothing to add members to or remove them from
    // until a department is chosen.
    EXPECT_FALSE(Page().item(CDlgDepart::kAddMembers)->isEnabled());
    EXPECT_FALSE(Page().item(CDlgDepart::kRemoveMembers)->isEnabled());

    Tree().setCurrentItem(FindItem("A"));
    EXPECT_THAT(MemberIds(), ElementsAre("SU2"));
    EXPECT_TRUE(Page().item(CDlgDepart::kAddMembers)->isEnabled());
    // StoreDepart is given an ID and a name; the code shown, KUGA, is the ID with a K before it.
    // Later tests expect KUGB for B in the same way.
    EXPECT_EQ(platform::draw::gbkFromQString(static_cast<QLabel*>(Page().item(CDlgDepart::kStatus))->text()),
              "部门ID=UGA, 部门代码=KUGA, 说明=");
}

TEST_F(CDlgDepartTest, WithoutDepartmentsTheRootStandsAloneUnselected) {
    Page();
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理"));
    EXPECT_FALSE(Tree().topLevelItem(0)->isSelected());
    EXPECT_FALSE(Tree().topLevelItem(0)->isExpanded());

    // Stored behind the page's back, so the new item can come only from the refresh.
    StoreDepart("UGC", "C");
    Click(CDlgDepart::kRefresh);
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " C"));
}

TEST_F(CDlgDepartTest, ANewDepartmentGoesUnderTheChosenOneAndIsSelected) {
    StoreSampleTree();
    Page();
    // The code is left empty on purpose, to have the service supply one. The other department
    // below is given T9 and must keep it.
    AnswerForm({{"部门名", "A3"}, {"部门代码", ""}});
    PickFromMenu("A", CDlgDepart::kNewDepart);
    const auto menus = m_menus->shown();
    ASSERT_EQ(menus.size(), 1u);
    const auto& items = menus[0].items;
    ASSERT_EQ(items.size(), 3u) << "the move item is never offered";
    EXPECT_EQ(items[0].commandId, CDlgDepart::kNewDepart);
    EXPECT_EQ(platform::wideToGbk(items[1].text), "删除部门 “A”");
    EXPECT_TRUE(items[1].enabled);
    // The value recorded is the one the form showed before the answer was filled in, here the
    // proposed name of a new department.
    EXPECT_EQ(m_forms->at(0).at(0).second, "新建部门");

    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " A", "  A1", "  A2", "  A3", " B"));
    EXPECT_EQ(Tree().currentItem(), FindItem("A3"));
    // The join gives a row only if the new department is linked to a parent, so the single row
    // proves the link and its second column names the parent.
    const auto stored = m_db->Rows("SELECT d.UG_UserGrpCode, r.UG_ParentGrpID FROM CoDepart d JOIN CoDepartRelation r "
                                   "ON r.UG_SubGrpID = d.UG_UserGrpID WHERE d.UG_UserGrpName = 'A3'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0][0].empty()) << "the service gave a code";
    EXPECT_EQ(stored[0][1], "UGA");

    AnswerForm({{"部门名", "Top"}, {"部门代码", "T9"}});
    // A department made from the root's menu goes to the top level, which the single blank before
    // Top shows at the end.
    PickFromMenu("协同组织机构管理", CDlgDepart::kNewDepart);
    EXPECT_FALSE(m_menus->shown()[1].items[1].enabled) << "the root is never deleted or edited";
    EXPECT_FALSE(m_menus->shown()[1].items[2].enabled);
    EXPECT_THAT(Column("SELECT UG_UserGrpCode FROM CoDepart WHERE UG_UserGrpName = 'Top'"), ElementsAre("T9"));
    EXPECT_THAT(TreeTexts().back(), " Top");
}

TEST_F(CDlgDepartTest, DeletingABranchDeletesChildrenFirst) {
    StoreSampleTree();
    Page();
    // Answering no must leave all five items: the root, A, A1, A2 and B. The same question comes
    // again for the second pick, so two equal boxes are expected.
    m_responder->queueAnswer(platform::IDNO);
    PickFromMenu("A", CDlgDepart::kDeleteDepart);
    EXPECT_EQ(TreeTexts().size(), 5u);
    m_responder->queueAnswer(platform::IDYES);
    PickFromMenu("A", CDlgDepart::kDeleteDepart);
    EXPECT_THAT(Boxes(), ElementsAre("是否真要删除部门: A 和其所有子部门? ", "是否真要删除部门: A 和其所有子部门? "));
    // The recorded statements give the order: both children first and their parent A last, so a
    // parent is not deleted while departments still hang below it.
    EXPECT_THAT(StatementsWith("DELETE FROM CoDepart WHERE"),
                ElementsAre("DELETE FROM CoDepart WHERE UG_UserGrpID = 'UGA1'",
                            "DELETE FROM CoDepart WHERE UG_UserGrpID = 'UGA2'",
                            "DELETE FROM CoDepart WHERE UG_UserGrpID = 'UGA'"));
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " B"));
    EXPECT_THAT(Column("SELECT UG_UserGrpID FROM CoDepart"), ElementsAre("UGB"));
}

TEST_F(CDlgDepartTest, EditingCutsTextsAtCharacterBoundariesAndRefusesAnEmptyName) {
    StoreSampleTree();
    Page();
    std::string name;
    // Each character takes two bytes in GBK, so the name is 30 characters long and has to be cut
    // to fit.
    for (int i = 0; i < 30; ++i) name += "部";  // 60 bytes
    // Both answers are queued at once, as the form shows again within the same pick: the first has
    // an empty name and is refused, the second is accepted.
    AnswerForm({{"部门名", ""}, {"部门描述", "d"}});
    AnswerForm({{"部门名", name}, {"部门代码", std::string(30, 'c')}});
    PickFromMenu("B", CDlgDepart::kDepartProperties);
    EXPECT_THAT(Boxes(), ElementsAre("部门名不能为空!"));
    EXPECT_EQ(m_forms->at(1).at(2).second, "d") << "the form comes back with what was typed";
    const auto row = m_db->Rows("SELECT UG_UserGrpName, UG_UserGrpCode, UG_UserGrpDescrip FROM CoDepart "
                                "WHERE UG_UserGrpID = 'UGB'");
    // 48 bytes are 24 whole characters, so no character is split. The description is still d,
    // typed into the first form and not touched by the second answer.
    EXPECT_THAT(row.at(0), ElementsAre(name.substr(0, 48), std::string(24, 'c'), "d"));
    EXPECT_EQ(platform::draw::gbkFromQString(FindItem(name.substr(0, 48))->text(0)), name.substr(0, 48));

    AnswerForm({{"部门名", "X"}}, platform::IDCANCEL);
    PickFromMenu("A", CDlgDepart::kDepartProperties);
    EXPECT_NE(FindItem("A"), nullptr) << "cancelled: unchanged";
}

TEST_F(CDlgDepartTest, ARefusedNewDepartmentIsToldAndTheFormShowsAgainWithWhatWasTyped) {
    StoreSampleTree();
    Page();
    const FormRows typed{{"部门名", "A3"}, {"部门代码", "C3"}, {"部门描述", "d3"}};
    // The first insert fails and the next passes, so a second try from the same form can succeed.
    FailSqlHolding("INSERT INTO CoDepart (", 1);
    AnswerForm(typed);
    AnswerForm({});  // confirmed as it shows again
    PickFromMenu("A", CDlgDepart::kNewDepart);
    EXPECT_THAT(Boxes(), ElementsAre("新建部门失败!"));
    ASSERT_EQ(m_forms->size(), 2u);
    EXPECT_EQ(m_forms->at(1), typed) << "the form comes back with what was typed";
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " A", "  A1", "  A2", "  A3", " B"));
    EXPECT_EQ(Tree().currentItem(), FindItem("A3"));
    // The second answer typed nothing, so C3 can only have been carried over from the refused
    // form. A single row shows that the refused try left nothing.
    EXPECT_THAT(Column("SELECT UG_UserGrpCode FROM CoDepart WHERE UG_UserGrpName = 'A3'"), ElementsAre("C3"))
        << "stored once, as typed";

    // Refused, then the form left: nothing stored and nothing shown.
    m_responder->clear();
    // Without a count each further try would fail as well, so leaving the form is the way out
    // here.
    FailSqlHolding("INSERT INTO CoDepart (");
    AnswerForm({{"部门名", "B1"}});
    AnswerForm({}, platform::IDCANCEL);
    PickFromMenu("B", CDlgDepart::kNewDepart);
    EXPECT_THAT(Boxes(), ElementsAre("新建部门失败!"));
    EXPECT_EQ(FindItem("B1"), nullptr);
    EXPECT_THAT(Column("SELECT UG_UserGrpID FROM CoDepart WHERE UG_UserGrpName = 'B1'"), IsEmpty());
}

// A new department whose link to its parent the service refuses is not
// left behind as a top-level department: trying again stores it once.
TEST_F(CDlgDepartTest, ANewDepartmentWhoseParentLinkIsRefusedIsNotLeftHalfStored) {
    StoreSampleTree();
    Page();
    // Gives the parent's ID and the code of each department named A3. One left without a parent
    // would show as "/C3".
    const auto stored = [&] {
        return Column("SELECT IFNULL(r.UG_ParentGrpID, '') || '/' || d.UG_UserGrpCode FROM CoDepart d "
                      "LEFT JOIN CoDepartRelation r ON r.UG_SubGrpID = d.UG_UserGrpID WHERE d.UG_UserGrpName = 'A3'");
    };
    // The department itself is stored by now and the link to its parent is what fails, so the
    // stored department has to be taken back.
    FailSqlHolding("INSERT INTO CoDepartRelation", 1);
    AnswerForm({{"部门名", "A3"}, {"部门代码", "C3"}});
    AnswerForm({});  // confirmed as it shows again
    PickFromMenu("A", CDlgDepart::kNewDepart);
    EXPECT_THAT(Boxes(), ElementsAre("新建部门失败!"));
    EXPECT_THAT(stored(), ElementsAre("UGA/C3")) << "stored once, under its parent";
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " A", "  A1", "  A2", "  A3", " B"));

    // Refused, then the form left: nothing stored and nothing shown.
    Run("DELETE FROM CoDepartRelation WHERE UG_SubGrpID IN (SELECT UG_UserGrpID FROM CoDepart WHERE "
        "UG_UserGrpName = 'A3')");
    // Deleted after its relation, because the statement before finds the ID through the name in
    // this table.
    Run("DELETE FROM CoDepart WHERE UG_UserGrpName = 'A3'");
    // The page still shows the A3 just deleted, so it is dropped and the next one loads the tree
    // from the tables.
    m_page.reset();
    m_responder->clear();
    Page();
    FailSqlHolding("INSERT INTO CoDepartRelation");
    AnswerForm({{"部门名", "A3"}, {"部门代码", "C3"}});
    AnswerForm({}, platform::IDCANCEL);
    PickFromMenu("A", CDlgDepart::kNewDepart);
    FailSqlHolding("");
    EXPECT_THAT(Boxes(), ElementsAre("新建部门失败!"));
    EXPECT_THAT(stored(), IsEmpty());
    // TreeTexts() builds the page again, so the list shows what is stored and not what the old
    // page had in memory.
    m_page.reset();
    EXPECT_THAT(TreeTexts(), ElementsAre("协同组织机构管理", " A", "  A1", "  A2", " B")) << "as loaded again";
}

TEST_F(CDlgDepartTest, ARefusedChangeIsToldAndLeavesTheDepartmentAsStored) {
    StoreSampleTree();
    Page();
    const auto status = [&] {
        return platform::draw::gbkFromQString(static_cast<QLabel*>(Page().item(CDlgDepart::kStatus))->text());
    };
    const auto storedName = [&] { return Column("SELECT UG_UserGrpName FROM CoDepart WHERE UG_UserGrpID = 'UGB'"); };

    // Stays in force for the whole first part, so the form is answered once, refused, and then
    // cancelled.
    FailSqlHolding("UPDATE CoDepart SET");
    AnswerForm({{"部门名", "B2"}, {"部门描述", "x"}});
    AnswerForm({}, platform::IDCANCEL);
    PickFromMenu("B", CDlgDepart::kDepartProperties);
    EXPECT_THAT(Boxes(), ElementsAre("修改属性失败!"));
    ASSERT_EQ(m_forms->size(), 2u);
    EXPECT_EQ(m_forms->at(1), (FormRows{{"部门名", "B2"}, {"部门代码", "KUGB"}, {"部门描述", "x"}}))
        << "the form comes back with what was typed";
    EXPECT_THAT(storedName(), ElementsAre("B"));
    EXPECT_NE(FindItem("B"), nullptr);
    // Going to A and back makes the page write the status line again. A refused text kept in the
    // page's own copy of the department would show there.
    Tree().setCurrentItem(FindItem("A"));
    Tree().setCurrentItem(FindItem("B"));
    EXPECT_EQ(status(), "部门ID=UGB, 部门代码=KUGB, 说明=") << "the department shows as stored";

    // Refused once, then stored from the form shown again.
    m_responder->clear();
    // Replaces the lasting failure with one that hits a single update, so the form shown again can
    // be stored.
    FailSqlHolding("UPDATE CoDepart SET", 1);
    AnswerForm({{"部门名", "B2"}});
    AnswerForm({});
    PickFromMenu("B", CDlgDepart::kDepartProperties);
    EXPECT_THAT(Boxes(), ElementsAre("修改属性失败!"));
    ASSERT_EQ(m_forms->size(), 4u);
    // The third form overall and the first of this second edit. It starts with B and an empty
    // description, so the refused B2 and x were not kept.
    EXPECT_EQ(m_forms->at(2), (FormRows{{"部门名", "B"}, {"部门代码", "KUGB"}, {"部门描述", ""}}))
        << "the form starts from what is stored";
    EXPECT_THAT(storedName(), ElementsAre("B2"));
    EXPECT_EQ(FindItem("B"), nullptr);
    ASSERT_NE(FindItem("B2"), nullptr);
    Tree().setCurrentItem(FindItem("A"));
    Tree().setCurrentItem(FindItem("B2"));
    EXPECT_EQ(status(), "部门ID=UGB, 部门代码=KUGB, 说明=");
}

TEST_F(CDlgDepartTest, MembersAreAddedThroughThePickerAndRemovedWhenSelected) {
    StoreSampleTree();
    // Declared before the client that uses its path, so it is removed after the client has gone.
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    Page();
    Tree().setCurrentItem(FindItem("A"));

    // The second argument is the picker's result: 1 when the choice is confirmed, 0 when it is
    // cancelled.
    client.ScriptPicker({"SU2"}, 1);
    Click(CDlgDepart::kAddMembers);
    EXPECT_EQ(client.LastCall(), "seluser|SU2") << "the listed members come chosen";
    EXPECT_THAT(StatementsWith("INSERT INTO CoDepartUser"), IsEmpty()) << "nobody new: nothing sent";

    // SU2 is already a member and SU3 is not, so one insert is expected for the two users picked.
    client.ScriptPicker({"SU3", "SU2"}, 1);
    Click(CDlgDepart::kAddMembers);
    EXPECT_THAT(StatementsWith("INSERT INTO CoDepartUser"), testing::SizeIs(1));
    EXPECT_THAT(MemberIds(), ElementsAre("SU2", "SU3"));

    client.ScriptPicker({"SU1"}, 0);
    Click(CDlgDepart::kAddMembers);
    EXPECT_THAT(MemberIds(), ElementsAre("SU2", "SU3")) << "a cancelled picker adds nobody";

    // Nothing is selected yet, so a hint is shown and no question asked. That is why an answer is
    // queued just for the second click.
    Click(CDlgDepart::kRemoveMembers);
    Members().topLevelItem(1)->setSelected(true);
    m_responder->queueAnswer(platform::IDYES);
    Click(CDlgDepart::kRemoveMembers);
    EXPECT_THAT(Boxes(), ElementsAre("请先选择要排除的用户 !", "是否真要排1个用户? "));
    EXPECT_THAT(MemberIds(), ElementsAre("SU2"));
}

TEST_F(CDlgDepartTest, WithoutTheUserClientNobodyIsAddedAndTheMembersReload) {
    StoreSampleTree();
    Page();
    Tree().setCurrentItem(FindItem("A"));
    // Added to the table while the page is open, so SU3 can appear in the list only if the click
    // reloads the members.
    StoreMember("UGA", "SU3");
    Click(CDlgDepart::kAddMembers);
    EXPECT_THAT(StatementsWith("INSERT INTO CoDepartUser"), IsEmpty());
    EXPECT_THAT(MemberIds(), ElementsAre("SU2", "SU3"));
}

TEST_F(CDlgDepartTest, AnotherUserTypeHasNoMenuAndNoMemberButtons) {
    StoreSampleTree();
    // Set before the page is built, as the rights of the user decide which controls it enables.
    teamadmin::LoginContext().m_nUserType = 1;
    Page();
    Tree().setCurrentItem(FindItem("A"));
    EXPECT_FALSE(Page().item(CDlgDepart::kAddMembers)->isEnabled());
    EXPECT_FALSE(Page().item(CDlgDepart::kRemoveMembers)->isEnabled());
    EXPECT_THAT(MemberIds(), ElementsAre("SU2")) << "the members still show";
    // The pick stays unused: with no menu shown, no form may follow either.
    PickFromMenu("A", CDlgDepart::kNewDepart);
    EXPECT_THAT(m_menus->shown(), IsEmpty());
    EXPECT_TRUE(m_forms->empty());
}

TEST_F(CDlgDepartTest, TheLayoutSplitsThePageBetweenTreeAndList) {
    CDlgDepart& page = Page();
    // Tree and list are 248 wide each, ending at 249 and 499. That leaves the right 100 of the 600
    // to the buttons, and the status line starts at 376, just below both.
    EXPECT_EQ(page.item(CDlgDepart::kTree)->geometry(), QRect(1, 0, 248, 375));
    EXPECT_EQ(page.item(CDlgDepart::kList)->geometry(), QRect(251, 0, 248, 375));
    EXPECT_EQ(page.item(CDlgDepart::kAddMembers)->geometry(), QRect(510, 30, 80, 25));
    EXPECT_EQ(page.item(CDlgDepart::kRefresh)->geometry(), QRect(510, 110, 80, 25));
    EXPECT_EQ(page.item(CDlgDepart::kStatus)->geometry(), QRect(2, 376, 596, 20));
}

}  // namespace
}  // namespace teamadmintest

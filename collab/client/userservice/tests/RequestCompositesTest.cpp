// The composite questions through the real dispatcher, its SQL run on the
// SQLite user tables: users and departments by id, names, memberships, the
// password change, the department tree and the rights cache.

#include "UserServiceFixture.h"

#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestComposites.h"
#include "collab/client/userservice/RequestWrappers.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace userservicetest;
using ::testing::ElementsAre;

namespace {

// Gives each test a fresh SQLite database and clears the login state and the rights cache, which
// are reached through free functions and so outlive a single test object.
class RequestCompositesTest : public SqliteFixture {
protected:
    // The resets matter because several tests use the same user ids: rights cached for "U1" by one
    // test would otherwise answer the next one without a query to its new database.
    void SetUp() override {
        SqliteFixture::SetUp();
        userservice::ResetLoginState();
        userrequest::ReleaseRightsCache();
    }

    // Undoes the set-up in reverse order, so nothing cached from this database remains when the
    // base fixture ends.
    void TearDown() override {
        userrequest::ReleaseRightsCache();
        userservice::ResetLoginState();
        SqliteFixture::TearDown();
    }

    // A failed ASSERT returns from this helper alone. The test is marked as failed but goes on
    // after the call.
    void Run(const std::string& sql) { ASSERT_TRUE(m_db->Run(sql)) << sql; }

    // The texts are pasted into the statement as they are, so a quote in an id must already be
    // doubled by the test. The password starts empty, which the password test relies on.
    void StoreUser(const std::string& id, const std::string& name) {
        Run("INSERT INTO CoUser (SU_UserID, SU_UserName, SU_LoginName, SU_UserPwd, SU_IsDel) VALUES ('" + id + "', '" +
            name + "', 'login', '', 0)");
    }

    // A relation row holds the parent first and the child second. Without a parent no relation row
    // is written, and the tree test expects such a department directly under the root.
    void StoreDepart(const std::string& id, const std::string& name, const std::string& parent = "") {
        Run("INSERT INTO CoDepart (UG_UserGrpID, UG_UserGrpName, UG_IsDel) VALUES ('" + id + "', '" + name + "', 0)");
        if (!parent.empty()) Run("INSERT INTO CoDepartRelation VALUES ('" + parent + "', '" + id + "')");
    }

    void StoreMember(const std::string& depart, const std::string& user) {
        Run("INSERT INTO CoDepartUser (UG_UserGrpID, SU_UserID) VALUES ('" + depart + "', '" + user + "')");
    }

    // The number of statements the database received that contain `fragment`.
    std::size_t StatementsWith(const std::string& fragment) const {
        // The list grows through the test, so a later expectation also counts the statements of
        // earlier steps.
        return static_cast<std::size_t>(std::count_if(m_db->sql.begin(), m_db->sql.end(), [&](const std::string& s) {
            return s.find(fragment) != std::string::npos;
        }));
    }
};

TEST_F(RequestCompositesTest, UsersAndDepartmentsAreFoundByQuotedIds) {
    // The doubled quote is SQL spelling: the stored id is a'b. The look-up below gets the plain id
    // and has to double the quote itself, which the statement count confirms.
    StoreUser("a''b", "张三");
    StoreDepart("UG1", "勘察部");
    CTeamadminInfo user{};
    ASSERT_EQ(userrequest::GetUserInfoById("a'b", user), 1);
    EXPECT_EQ(GetInfoText(user.UserName), "张三");
    EXPECT_EQ(StatementsWith("SU_UserID = 'a''b'"), 1u);
    // Pasted in unquoted, this text would add a condition that is true for each row and the user
    // above would be found. As one quoted literal it matches no stored id.
    EXPECT_EQ(userrequest::GetUserInfoById("x' OR '1'='1", user), 0) << "an id never widens the condition";

    DepartInfo depart{};
    ASSERT_EQ(userrequest::GetDepartInfoById("UG1", depart), 1);
    EXPECT_EQ(GetInfoText(depart.UserGrpName), "勘察部");
    EXPECT_EQ(userrequest::GetDepartInfoById("UG9", depart), 0);
}

TEST_F(RequestCompositesTest, NamesOfUsersDepartmentsAndTheRoot) {
    StoreUser("U1", "张三");
    StoreDepart("UG1", "勘察部");
    struct Case {
        std::string id;
        int32_t kind;
        int result;
        std::string name;
    };
    // Kind 0 looks among users and kind 1 among departments; kind 2 fails even for the stored
    // "U1". The root has a name although no row was stored for it, and a failed look-up must leave
    // the name empty.
    const Case cases[] = {
        {"U1", 0, 1, "张三"}, {"UG1", 1, 1, "勘察部"}, {"xtRoot", 1, 1, "根部门"},
        {"U9", 0, 0, ""},     {"UG9", 1, 0, ""},       {"U1", 2, 0, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(userrequest::GetUserOrRoleName(c.id, c.kind, name), c.result) << c.id;
        EXPECT_EQ(name, c.name) << c.id;
    }
}

TEST_F(RequestCompositesTest, MembershipFollowsTheDepartmentTreeAndEndsOnLoops) {
    StoreUser("U1", "张三");
    // D1 holds D2 and D2 holds D3, and the user is a direct member of D3 alone. Membership in D1
    // is therefore found across two relations, while D9 stands outside the chain.
    StoreDepart("D1", "一");
    StoreDepart("D2", "二", "D1");
    StoreDepart("D3", "三", "D2");
    StoreDepart("D9", "九");
    StoreMember("D3", "U1");
    // D4 and D5 hold each other.
    StoreDepart("D4", "四", "D5");
    // The D4 case below would never return if the walk through the tree did not notice departments
    // it had already visited.
    StoreDepart("D5", "五", "D4");

    struct Case {
        std::string role;
        int32_t kind;
        std::string user;
        int result;
    };
    // For kind 0 the role is itself a user, and the ids must match exactly: "u1" is not "U1". An
    // unknown kind gives 0 even for a real member.
    const Case cases[] = {
        {"D3", 1, "U1", 1}, {"D2", 1, "U1", 1}, {"D1", 1, "U1", 1}, {"D9", 1, "U1", 0},
        {"D4", 1, "U1", 0}, {"U1", 0, "U1", 1}, {"u1", 0, "U1", 0}, {"D3", 2, "U1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userrequest::UserBelongsToRole(c.role, c.kind, c.user), c.result) << c.role << " " << c.kind;
    }
    // The unchanged statement count shows that the root is answered before the database is asked.
    // The user need not exist, and the root id is accepted in lower case.
    const std::size_t before = m_db->sql.size();
    EXPECT_EQ(userrequest::UserBelongsToRole("xtroot", 1, "anyone"), 1);
    EXPECT_EQ(m_db->sql.size(), before) << "the root holds everyone without a request";
}

TEST_F(RequestCompositesTest, ThePasswordChangeNeedsTheLoggedInUsersOldField) {
    StoreUser("U1", "张三");
    const std::string oldField = "900150983cd24fb0d6963f7d28e17f72";
    const std::string newField = "e10adc3949ba59abbe56e057f20f883e";
    LoginState& state = userservice::CurrentLoginState();
    // The old field is set but the user id is still empty from the reset, so the first attempt
    // fails on the missing login and not on a wrong password.
    state.passwordField = oldField;
    EXPECT_EQ(userrequest::ChangeStoredPassword(oldField, newField), 0) << "nobody is logged in";

    state.userId = "U1";
    EXPECT_EQ(userrequest::ChangeStoredPassword(newField, newField), 0) << "a wrong old field";
    // The column still holds the empty text from StoreUser, so neither refused attempt wrote
    // anything.
    EXPECT_EQ(m_db->Rows("SELECT SU_UserPwd FROM CoUser"), (std::vector<std::vector<std::string>>{{""}}));

    EXPECT_EQ(userrequest::ChangeStoredPassword(oldField, newField), 1);
    EXPECT_EQ(m_db->Rows("SELECT SU_UserPwd FROM CoUser"), (std::vector<std::vector<std::string>>{{newField}}));
    EXPECT_EQ(state.passwordField, newField) << "a later re-login sends the new field";

    // The old field passed next is the one now stored and remembered, so the offline mode is what
    // causes the refusal.
    state.offlineMode = 1;
    EXPECT_EQ(userrequest::ChangeStoredPassword(newField, oldField), 0);
}

TEST_F(RequestCompositesTest, TheDepartmentTreeIsFilledInOrderAndDeletedChildrenFirst) {
    // D1 holds D2 and D3, and D3 holds D4.
    StoreDepart("D1", "一");
    StoreDepart("D2", "二", "D1");
    StoreDepart("D3", "三", "D1");
    StoreDepart("D4", "四", "D3");
    // A relation back up the path is left out of the tree.
    Run("INSERT INTO CoDepartRelation VALUES ('D4', 'D3')");

    userrequest::DepartTreeNode root;
    // Written in capitals here, and as "xtRoot" and "xtroot" in other tests: the root id is
    // recognised in any of these spellings.
    SetInfoText(root.depart.UserGrpID, "XTROOT");
    std::vector<std::string> added;
    // The callback gets the parent and the node just added, so the list records both the shape of
    // the tree and the order of filling. Each parent appears before its own children, and
    // following the backward relation would add a further "D4>D3".
    ASSERT_EQ(userrequest::FillDepartTree(root, [&](userrequest::DepartTreeNode& parent, userrequest::DepartTreeNode& node) {
                  added.push_back(GetInfoText(parent.depart.UserGrpID) + ">" + GetInfoText(node.depart.UserGrpID));
              }),
              1);
    EXPECT_THAT(added, ElementsAre("XTROOT>D1", "D1>D2", "D1>D3", "D3>D4"));
    ASSERT_EQ(root.children.size(), 1u);
    // The first child of the root is D1, whose second child is D3.
    EXPECT_EQ(GetInfoText(root.children[0]->children[1]->depart.UserGrpName), "三");

    userrequest::DepartTreeNode leaf;
    SetInfoText(leaf.depart.UserGrpID, "D2");
    EXPECT_EQ(userrequest::FillDepartTree(leaf), 0) << "a department without sub-departments";

    // Starting at D1 covers the four stored departments, so the table must be empty afterwards.
    EXPECT_EQ(userrequest::DeleteDepartTree(*root.children[0]), 1);
    EXPECT_TRUE(m_db->Rows("SELECT * FROM CoDepart").empty());
    const auto deletes = m_db->sql;
    // The fragment includes WHERE so that deletes from CoDepartUser or CoDepartRelation, whose
    // names begin the same way, are not taken for it. D2 is the first leaf below D1, so its row
    // has to go before those of D3 and D1.
    const auto first = std::find_if(deletes.begin(), deletes.end(),
                                    [](const std::string& s) { return s.find("DELETE FROM CoDepart WHERE") != std::string::npos; });
    ASSERT_NE(first, deletes.end());
    EXPECT_NE(first->find("'D2'"), std::string::npos) << "children go first";
}

TEST_F(RequestCompositesTest, FunctionRightsFollowTheBitRuleFromACachePerUser) {
    StoreUser("U1", "张三");
    StoreUser("U2", "李四");
    // The key 41 links the tables: the rights of this manager entry are the CoRight rows with role
    // type 2 and role id '41'. The stored right type is one less than the right number asked for
    // below.
    Run("INSERT INTO CoManager VALUES (41, 'U1', 2)");  // right type 2: right 3
    Run("INSERT INTO CoManager VALUES (42, 'U2', 2)");
    // RightID1, RightID2, RightID3, RoleType, RoleID, RightType, RightValue, RightValueEx
    Run("INSERT INTO CoRight VALUES (3, 0, 0, 2, '41', 0, 4, 0)");        // bit 3 of the function set
    Run("INSERT INTO CoRight VALUES (3, 7, 0, 2, '41', 0, 2, 0)");        // function 7, bit 2
    // As a 32-bit integer this value has just its top bit set, which is bit 32 when counting from
    // 1.
    Run("INSERT INTO CoRight VALUES (3, 8, 0, 2, '41', 0, -2147483648, 0)");  // function 8, bit 32
    // This row would grant many bits, but it belongs to manager 42 and so to U2. It must not
    // change the answers for U1.
    Run("INSERT INTO CoRight VALUES (3, 0, 1, 2, '42', 0, 255, 0)");      // another manager's right

    struct Case {
        std::string user;
        int32_t right, function, bit;
        int result;
    };
    // Three zeros ask just whether the user has a manager entry. With bit 0 the function number is
    // itself the bit in the row whose RightID2 is 0: function 3 tests 4, which is set in 4, and
    // function 2 tests 2, which is not. With a bit given, the function's own row is used: function
    // 7 holds 2, so bit 2 is set and bit 1 is not. Bit 64 has to answer like bit 32. Right 2 would
    // need a manager entry of type 1.
    const Case cases[] = {
        {"U1", 0, 0, 0, 1},  {"U9", 0, 0, 0, 0},  {"U1", 3, 3, 0, 1},  {"U1", 3, 2, 0, 0},  {"U1", 3, 7, 2, 1},
        {"U1", 3, 7, 1, 0},  {"U1", 3, 8, 32, 1}, {"U1", 3, 8, 64, 1}, {"U1", 3, 0, 0, 0},  {"U1", 3, -5, 0, 0},
        {"U1", 2, 3, 0, 0},  {"u1", 3, 3, 0, 1},  {"U1", 4, 3, 0, 0},
    };
    // The user changes between cases, so the rights cached for one user must not answer for the
    // next: U9 is asked straight after U1 and has to get 0.
    for (const Case& c : cases) {
        EXPECT_EQ(userrequest::HasFuncRight(c.user, c.right, c.function, c.bit), c.result)
            << c.user << " " << c.right << " " << c.function << " " << c.bit;
    }
}

TEST_F(RequestCompositesTest, TheRightsCacheAsksOncePerUserInAnyLetterCase) {
    StoreUser("U1", "张三");
    Run("INSERT INTO CoManager VALUES (41, 'U1', 2)");
    // Loading takes two steps: the user's manager entries are read first, and their keys then form
    // the role list of the rights query.
    userrequest::LoadRightsCache("U1");
    EXPECT_EQ(StatementsWith("FROM CoManager"), 1u);
    EXPECT_EQ(StatementsWith("FROM CoRight WHERE RoleType = 2 AND RightType = 0 AND RoleID IN ('41')"), 1u);
    // The other spelling counts as the same user, so neither this load nor the rights question
    // after it sends another manager query.
    userrequest::LoadRightsCache("u1");
    EXPECT_EQ(userrequest::HasFuncRight("U1", 0, 0, 0), 1);
    EXPECT_EQ(StatementsWith("FROM CoManager"), 1u);
    // A different user replaces the cached one and costs a second manager query. U2 has no entry
    // in this test, so the count of rights queries stays at one.
    userrequest::LoadRightsCache("U2");
    EXPECT_EQ(StatementsWith("FROM CoManager"), 2u);
    EXPECT_EQ(StatementsWith("FROM CoRight"), 1u) << "no manager entry: no rights to ask";
}

}  // namespace

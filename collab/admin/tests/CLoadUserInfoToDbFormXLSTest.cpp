// The spreadsheet import and export of users, run through the user-service
// requests and dispatcher on the SQLite user tables.

#include "XlsTestSupport.h"

#include "collab/admin/CLoadUserInfoToDbFormXLS.h"
#include "collab/admin/xls/XlsSheetReader.h"
#include "collab/admin/xls/XlsWorkbookWriter.h"
#include "collab/client/userservice/tests/UserServiceFixture.h"
#include "collab/common/CMD5.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gmock/gmock.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <random>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Reason = CLoadUserInfoToDbFormXLS::RefusalReason;

// STRATA_TEST_DATA must be set before the test program starts: getenv answers null for an unset
// variable, and no path can be built from null.
std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / name;
}

// The Store helpers write rows straight into the SQLite tables, m_xls then works on the same
// database, and the query helpers read the outcome back. Besides the rows, the tests look at
// m_db->sql, the list of statements sent, to prove what was or was not asked of the server.
class CLoadUserInfoToDbFormXLSTest : public userservicetest::SqliteFixture {
protected:
    // The ASSERT here ends only Run itself, so a test goes on after a failed setup statement,
    // although it is marked as failed.
    void Run(const std::string& sql) { ASSERT_TRUE(m_db->Run(sql)) << sql; }

    // The values are pasted into the statement as they are, so a quote in one must be doubled by
    // the caller. Each user gets the stored password 'digest', which lets the export tests see
    // that the password column is written empty even for a user who has one.
    void StoreUser(const std::string& id, const std::string& name, const std::string& login,
                   const std::string& descrip = "") {
        Run("INSERT INTO CoUser (SU_UserID, SU_UserName, SU_LoginName, SU_UserPwd, SU_UserDescrip, SU_IsDel) VALUES ('" +
            id + "', '" + name + "', '" + login + "', 'digest', '" + descrip + "', 0)");
    }

    // A department at the top level has no row in CoDepartRelation at all; an empty parent
    // therefore adds no link. The link is inserted without column names and relies on the table
    // holding the parent id first and the child id second.
    void StoreDepart(const std::string& id, const std::string& name, const std::string& parent = "") {
        Run("INSERT INTO CoDepart (UG_UserGrpID, UG_UserGrpName, UG_IsDel) VALUES ('" + id + "', '" + name + "', 0)");
        if (!parent.empty()) Run("INSERT INTO CoDepartRelation VALUES ('" + parent + "', '" + id + "')");
    }

    // A user may be stored in several departments by calling this once for each.
    void StoreMember(const std::string& depart, const std::string& user) {
        Run("INSERT INTO CoDepartUser (UG_UserGrpID, SU_UserID) VALUES ('" + depart + "', '" + user + "')");
    }

    // One column of a query, in row order.
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        for (const auto& row : m_db->Rows(sql)) values.push_back(row.at(0));
        return values;
    }

    // "<parent name>/<name>" of every department ("/<name>" at the top level).
    std::vector<std::string> DepartTree() {
        std::vector<std::string> tree;
        // The outer joins keep departments without a parent, whose missing name becomes ''. A
        // department with two parent links gives two entries, which the refused-move test relies
        // on. No order is asked for, so most comparisons of the result ignore it.
        for (const auto& row : m_db->Rows(
                 "SELECT IFNULL(p.UG_UserGrpName, '') || '/' || d.UG_UserGrpName FROM CoDepart d "
                 "LEFT JOIN CoDepartRelation r ON r.UG_SubGrpID = d.UG_UserGrpID "
                 "LEFT JOIN CoDepart p ON p.UG_UserGrpID = r.UG_ParentGrpID"))
            tree.push_back(row.at(0));
        return tree;
    }

    // The departments a login name's user belongs to.
    std::vector<std::string> DepartsOf(const std::string& login) {
        // The login name is pasted into the query unescaped: o'neil has to be passed as o''neil. A
        // user without a department gives an empty list.
        return Column("SELECT d.UG_UserGrpName FROM CoDepartUser m JOIN CoDepart d ON d.UG_UserGrpID = m.UG_UserGrpID "
                      "JOIN CoUser u ON u.SU_UserID = m.SU_UserID WHERE u.SU_LoginName = '" + login + "'");
    }

    // Counts statements, not occurrences: a statement holding the fragment twice counts once.
    // Clear m_db->sql first when only the statements of a later step are meant.
    std::size_t StatementsWith(const std::string& fragment) const {
        return static_cast<std::size_t>(std::count_if(m_db->sql.begin(), m_db->sql.end(), [&](const std::string& s) {
            return s.find(fragment) != std::string::npos;
        }));
    }

    // The skipped users and refused rows are kept in this object between calls, so they must be
    // read before the next import replaces them.
    CLoadUserInfoToDbFormXLS m_xls;
};

TEST_F(CLoadUserInfoToDbFormXLSTest, ImportOfASheetWithReorderedAndExtraColumns) {
    ASSERT_EQ(m_xls.Import(Fixture("users_reordered.xls"), "Sheet1"), 1);

    // Ordering by user id gives the users in the order they were added, which the indexes below
    // depend on.
    const auto users = m_db->Rows("SELECT SU_UserName, SU_LoginName, SU_UserPwd, SU_UserDescrip FROM CoUser "
                                  "ORDER BY SU_UserID");
    ASSERT_EQ(users.size(), 3u);
    // The description is the join of 专业, 职称 and 职位. An empty middle part keeps its comma
    // (土木,,项目经理), empty parts at the end lose theirs (结构), and an empty first part leaves a
    // leading comma (,工程师).
    EXPECT_THAT(users[0], ElementsAre("张三", "zs", "202cb962ac59075b964b07152d234b70", "土木,,项目经理"))
        << "a number cell reads as its text";
    EXPECT_THAT(users[1], ElementsAre("李四", "ls", "", "结构")) << "an empty password cell stores no digest";
    EXPECT_THAT(users[2], ElementsAre("O'Neil", "o'neil", GetMD5String("pw"), ",工程师"));

    // The parent 公司 exists as a department of its own, at the top level, with 设计部 linked below it.
    EXPECT_THAT(DepartTree(), UnorderedElementsAre("/公司", "/质量部", "公司/设计部"));
    EXPECT_THAT(DepartsOf("zs"), ElementsAre("设计部"));
    EXPECT_TRUE(DepartsOf("ls").empty());
    EXPECT_THAT(DepartsOf("o''neil"), ElementsAre("质量部"));

    // A row is either skipped, kept as a user record, or refused, kept with its row number and a
    // reason. Neither kind stops the import, which still answered 1.
    ASSERT_EQ(m_xls.GetSkippedUsers().size(), 1u);
    EXPECT_EQ(GetInfoText(m_xls.GetSkippedUsers()[0].UserName), "张三二");
    EXPECT_EQ(GetInfoText(m_xls.GetSkippedUsers()[0].UserPwd), "") << "no digest is kept";
    const auto& refused = m_xls.GetRefusedRows();
    ASSERT_EQ(refused.size(), 2u);
    // A refused row keeps whichever name it did have, here the user name and below the login name,
    // so that it can be found in the sheet again.
    EXPECT_EQ(refused[0].row, 5u);
    EXPECT_EQ(refused[0].userName, "无名");
    EXPECT_EQ(refused[0].reason, Reason::EmptyLoginName);
    EXPECT_EQ(refused[1].row, 8u);
    EXPECT_EQ(refused[1].loginName, "ww");
    EXPECT_EQ(refused[1].reason, Reason::EmptyUserName);

    ASSERT_EQ(m_xls.Import(Fixture("users_reordered.xls"), "Sheet1"), 1) << "a second import adds nobody";
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoUser").size(), 3u);
    // Four is the three users stored by the first import plus the one skipped then. Had the lists
    // been appended to, there would be five.
    EXPECT_EQ(m_xls.GetSkippedUsers().size(), 4u) << "the lists start afresh";
    EXPECT_EQ(m_xls.GetRefusedRows().size(), 2u);
    // The departments are found again by name and parent, so the second run makes none.
    EXPECT_EQ(DepartTree().size(), 3u);
}

TEST_F(CLoadUserInfoToDbFormXLSTest, ImportFailuresAndTheFileDialog) {
    // A missing column, sheet or file and a damaged workbook share the answer 0. The user table is
    // checked once after the four of them, since none may leave a row behind.
    EXPECT_EQ(m_xls.Import(Fixture("users_missing_column.xls"), "Sheet1"), 0) << "父部门 is missing";
    EXPECT_EQ(m_xls.Import(Fixture("users_reordered.xls"), "Sheet7"), 0);
    EXPECT_EQ(m_xls.Import(Fixture("missing.xls"), "Sheet1"), 0);
    EXPECT_EQ(m_xls.Import(Fixture("xls_freexl_bad_free.xls"), "Sheet1"), 0) << "refused before FreeXL";
    EXPECT_TRUE(m_db->Rows("SELECT * FROM CoUser").empty());

    // An empty path makes the import ask for a file, and the responder gives the queued answers in
    // order. No file name stands for a cancelled dialog, answered with 2 to keep it apart from a
    // failure.
    m_responder->queueFileName(std::nullopt);
    EXPECT_EQ(m_xls.Import({}, "Sheet1"), 2);
    m_responder->queueFileName(platform::utf8ToWide(Fixture("users_reordered.xls").string()));
    EXPECT_EQ(m_xls.Import({}, "Sheet1"), 1);
    const auto dialogs = m_responder->fileDialogs();
    // Two dialogs for six imports: the four that were given a path did not ask.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].filter, L"Excel files(*.xls)|*.xls|");
    EXPECT_EQ(dialogs[0].defaultExtension, L"xls");
    // The failures above are told by the return value alone; no message is shown from inside the
    // import.
    EXPECT_TRUE(m_responder->messageBoxes().empty());
}

// The lookup depends on the parent given. With an empty parent only top-level departments count as
// a match; with a named parent, a department of that name standing elsewhere is moved there
// instead of being made again. The steps build on one another, and the tree at the end shows their
// sum.
TEST_F(CLoadUserInfoToDbFormXLSTest, DepartmentsAreFoundCreatedOrMovedUnderTheirParent) {
    StoreDepart("UG1", "公司");
    StoreDepart("UG2", "设计部", "UG1");
    StoreDepart("UG3", "财务部");
    StoreDepart("UG4", "一组", "UG2");
    DepartInfo depart{};

    ASSERT_EQ(m_xls.FindOrCreateDepart("设计部", "公司", depart), 1);
    EXPECT_EQ(GetInfoText(depart.UserGrpID), "UG2") << "found directly under the parent";

    ASSERT_EQ(m_xls.FindOrCreateDepart("设计部", "", depart), 1);
    EXPECT_NE(GetInfoText(depart.UserGrpID), "UG2") << "only the top level is searched: a new one is made";

    ASSERT_EQ(m_xls.FindOrCreateDepart("二组", "分公司", depart), 1) << "a missing parent is made at the top level";

    // The log is emptied so that the counts and the semicolon check below cover the move alone.
    m_db->sql.clear();
    ASSERT_EQ(m_xls.FindOrCreateDepart("财务部", "公司", depart), 1);
    EXPECT_EQ(GetInfoText(depart.UserGrpID), "UG3") << "moved, not made twice";
    // The fragment stops after the child id because the statement may carry a further condition.
    // The new link must survive this delete, as 公司/财务部 in the tree below shows.
    EXPECT_EQ(StatementsWith("DELETE FROM CoDepartRelation WHERE UG_SubGrpID = 'UG3'"), 1u);
    EXPECT_EQ(StatementsWith("INSERT INTO CoDepartRelation (UG_ParentGrpID, UG_SubGrpID) VALUES ('UG1', 'UG3')"), 1u);
    // A semicolon would mean several statements in one request; each change has to be sent by
    // itself.
    for (const std::string& sql : m_db->sql) EXPECT_EQ(sql.find(';'), std::string::npos) << sql;

    // Seven entries: the four stored departments and the three made here, which are the top-level
    // 设计部, 分公司 and 二组. 一组 still hangs under the old 设计部, UG2, since its link goes by id and not by
    // name.
    EXPECT_THAT(DepartTree(), UnorderedElementsAre("/公司", "/设计部", "/分公司", "公司/设计部", "公司/财务部",
                                                   "分公司/二组", "设计部/一组"));
}

// The two halves show the order of a move: the new link is inserted first and the old one deleted
// after it. A failure between the two can then leave a department with two parents, but not
// without one.
TEST_F(CLoadUserInfoToDbFormXLSTest, ARefusedMoveLeavesTheDepartmentWhereItStood) {
    StoreDepart("UG1", "公司");
    StoreDepart("UG2", "设计部", "UG1");
    StoreDepart("UG3", "财务部", "UG2");
    StoreDepart("UG5", "分公司");
    // Compared below as a plain vector, order included, which works because the refused move
    // leaves the rows untouched.
    const std::vector<std::string> before = DepartTree();
    // The server refuses the new link under 分公司.
    Run("CREATE TRIGGER refuse_link BEFORE INSERT ON CoDepartRelation WHEN NEW.UG_ParentGrpID = 'UG5' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    DepartInfo depart{};
    EXPECT_EQ(m_xls.FindOrCreateDepart("财务部", "分公司", depart), 0);
    EXPECT_EQ(DepartTree(), before) << "still under 设计部, not moved to the top level";

    // With the first trigger gone the insert succeeds, so the next failure can come only from the
    // delete.
    Run("DROP TRIGGER refuse_link");
    // The old link cannot be deleted: the department is under its new parent
    // and keeps the old one, nothing lost, and the move is reported failed.
    Run("CREATE TRIGGER keep_link BEFORE DELETE ON CoDepartRelation WHEN OLD.UG_SubGrpID = 'UG3' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The answer is 0 although the new link was stored: success means both steps were done.
    EXPECT_EQ(m_xls.FindOrCreateDepart("财务部", "分公司", depart), 0);
    // 财务部 is listed twice because it has two links, not because there are two departments.
    EXPECT_THAT(DepartTree(), UnorderedElementsAre("/公司", "/分公司", "公司/设计部", "设计部/财务部", "分公司/财务部"));
}

// A loop is answered with -1, apart from the 0 of a request the server refused.
TEST_F(CLoadUserInfoToDbFormXLSTest, AMoveUnderItselfOrItsOwnSubtreeIsRefused) {
    StoreDepart("UG1", "公司");
    StoreDepart("UG2", "设计部", "UG1");
    StoreDepart("UG4", "一组", "UG2");
    const std::vector<std::string> before = DepartTree();
    DepartInfo depart{};
    EXPECT_EQ(m_xls.FindOrCreateDepart("公司", "公司", depart), -1);
    // 一组 lies below 设计部, which lies below 公司. Putting 公司 under 一组 would close a ring of the three
    // with none left at the top level.
    EXPECT_EQ(m_xls.FindOrCreateDepart("公司", "一组", depart), -1);
    EXPECT_EQ(DepartTree(), before);
    // The check comes before any link is touched, so there is nothing to undo after a refusal.
    EXPECT_EQ(StatementsWith("DELETE FROM CoDepartRelation"), 0u);
    ASSERT_EQ(m_xls.FindOrCreateDepart("一组", "公司", depart), 1) << "moving up the tree is no loop";
    EXPECT_THAT(DepartTree(), UnorderedElementsAre("/公司", "公司/设计部", "公司/一组"));
}

// The name has to be cut before the search as well as before the insert. Searching with the full
// name would miss the shortened one in the table, and each import would make the department anew.
TEST_F(CLoadUserInfoToDbFormXLSTest, LongNamesAreCutAtACharacterOnceAndFoundAgain) {
    std::string longName;
    // Ordinary literals in this file are GBK, as the comparisons in the export test show, so 部
    // takes two bytes and the name 60. The cut at 48 bytes keeps 24 whole characters; a 49th byte
    // would be the first half of the next one.
    for (int i = 0; i < 30; ++i) longName += "部";
    DepartInfo first{};
    ASSERT_EQ(m_xls.FindOrCreateDepart(longName, "", first), 1);
    EXPECT_EQ(GetInfoText(first.UserGrpName), longName.substr(0, 48)) << "49 bytes would split a character";
    DepartInfo second{};
    ASSERT_EQ(m_xls.FindOrCreateDepart(longName, "", second), 1);
    EXPECT_EQ(GetInfoText(second.UserGrpID), GetInfoText(first.UserGrpID));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoDepart").size(), 1u);
}

// A shortened login name could turn into somebody else's. Here the 51 letters cut to 50 would
// equal the login name of the second row, so the row is refused instead. The limit is tested from
// both sides: 51 is refused, 50 is stored.
TEST_F(CLoadUserInfoToDbFormXLSTest, LoginNamesAreNeverCut) {
    TestFolder folder;
    XlsWorkbookWriter writer(u"Sheet1");
    // The headings have to be complete, as the import gives up on a sheet that lacks one such as
    // 父部门.
    writer.AppendRow({u"用户名", u"登录名称", u"密码", u"专业", u"职称", u"职位", u"部门", u"父部门"});
    writer.AppendRow({u"长名", std::u16string(51, u'a'), u"", u"", u"", u"", u"", u""});
    // The 60 letters of the user name are stored as 50 and the row is still accepted, because
    // users are told apart by login name only.
    writer.AppendRow({std::u16string(60, u'n'), std::u16string(50, u'a'), u"", u"x", u"", u"", u"", u""});
    ASSERT_TRUE(writer.Save(folder / "long.xls"));
    ASSERT_EQ(m_xls.Import(folder / "long.xls", "Sheet1"), 1);
    ASSERT_EQ(m_xls.GetRefusedRows().size(), 1u);
    EXPECT_EQ(m_xls.GetRefusedRows()[0].reason, Reason::LongLoginName);
    // The refused row reports the login name at its full length.
    EXPECT_EQ(m_xls.GetRefusedRows()[0].loginName, std::string(51, 'a'));
    EXPECT_THAT(m_db->Rows("SELECT SU_UserName, SU_LoginName FROM CoUser"),
                ElementsAre(ElementsAre(std::string(50, 'n'), std::string(50, 'a'))))
        << "a user name is cut to its field";
}

// The answer is 1 for an added user and 2 for a login name already in the table. The names go into
// the record with a plain quote; doubling it for SQL is left to the code under test.
TEST_F(CLoadUserInfoToDbFormXLSTest, AUserIsAddedOnceByLoginName) {
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "O'Neil");
    SetInfoText(user.LoginName, "o'neil");
    ASSERT_EQ(m_xls.AddUserIfNew(user), 1);
    EXPECT_FALSE(GetInfoText(user.UserID).empty()) << "the service's id is copied back";
    CTeamadminInfo again = user;
    EXPECT_EQ(m_xls.AddUserIfNew(again), 2);
    // One lookup for each of the two calls, with the quote doubled inside the literal.
    EXPECT_EQ(StatementsWith("SU_LoginName = 'o''neil'"), 2u);
}

// The id SU% is chosen on purpose: as a LIKE pattern it would match each id here that begins with
// SU.
TEST_F(CLoadUserInfoToDbFormXLSTest, ClearingKeepsOnlyTheAdministrator) {
    StoreUser("SU1", "管理员", "admin");
    StoreUser("SU2", "张三", "zs");
    StoreUser("SU%", "李四", "ls");
    StoreDepart("UG1", "公司");
    StoreDepart("UG2", "设计部", "UG1");
    StoreMember("UG2", "SU1");
    // SU1 is administrator number 1 and SU2 number 2. The rights below refer to these numbers and
    // not to the user ids.
    Run("INSERT INTO CoManager VALUES (1, 'SU1', 0), (2, 'SU2', 1)");
    Run("INSERT INTO CoUserMac VALUES (1, 'SU1', 'AA', 1), (2, 'SU%', 'BB', 0)");
    // Administrator rights of both administrators (role type 2, role id the
    // administrator's number) and a right of another kind of role.
    Run("INSERT INTO CoRight (RightID1, RightID2, RightID3, RoleType, RoleID, RightType, RightValue, RightValueEx) "
        "VALUES (1, 0, 0, 2, '1', 0, 7, 0), (2, 0, 0, 2, '2', 0, 5, 0), (3, 0, 0, 2, '2', 0, 1, 0), "
        "(2, 0, 0, 1, '2', 0, 3, 0)");

    m_db->sql.clear();
    // With no id to keep, clearing would remove everybody, the administrator included. The call
    // therefore answers 0 before it sends anything.
    EXPECT_EQ(m_xls.ClearAllUserData(""), 0);
    EXPECT_TRUE(m_db->sql.empty()) << "an empty kept id sends nothing";

    // The departments go altogether, even the membership of the administrator who stays, while
    // that user's own rows in CoUser, CoManager and CoUserMac are kept.
    ASSERT_EQ(m_xls.ClearAllUserData("SU1"), 1);
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoUser"), ElementsAre("SU1"));
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoManager"), ElementsAre("SU1"));
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoUserMac"), ElementsAre("SU1"));
    // The removed administrator's rights go: the next administrator added
    // gets its number and would hold them.
    EXPECT_THAT(Column("SELECT RoleType || ':' || RoleID || ':' || RightID1 FROM CoRight ORDER BY RoleType, RightID1"),
                ElementsAre("1:2:2", "2:1:1"));
    for (const char* table : {"CoDepart", "CoDepartRelation", "CoDepartUser"})
        EXPECT_TRUE(m_db->Rows(std::string("SELECT * FROM ") + table).empty()) << table;
    // Seven statements for seven tables: users, administrators, MAC addresses, rights,
    // departments, their links and their members.
    EXPECT_EQ(m_db->sql.size(), 7u) << "one statement at a time";
    for (const std::string& sql : m_db->sql) EXPECT_EQ(sql.find(';'), std::string::npos) << sql;

    StoreUser("SU3", "王五", "ww");
    // SU% was removed by the first clearing, so the id kept here belongs to nobody. Compared as a
    // pattern it would have saved SU1 and SU3; compared as text it saves no one, and the call
    // still answers 1.
    ASSERT_EQ(m_xls.ClearAllUserData("SU%"), 1);
    EXPECT_THAT(Column("SELECT SU_UserID FROM CoUser"), ElementsAre()) << "ids compare as they are, not as patterns";
}

// A user gets one row for each department they belong to, so 王五 is written twice. A department's
// own users come before those of its subdepartments, and the next top-level department follows
// after the whole subtree.
TEST_F(CLoadUserInfoToDbFormXLSTest, ExportWritesDepartmentsDepthFirstThenUsersWithoutOne) {
    StoreDepart("UG1", "公司");
    StoreDepart("UG2", "设计部", "UG1");
    StoreDepart("UG3", "财务部");
    // Only the first two commas separate parts: a,b,c,d fills 专业 with a, 职称 with b and 职位 with
    // c,d.
    StoreUser("SU1", "张三", "zs", "a,b,c,d");
    StoreUser("SU2", "李四", "ls", "结构");
    StoreUser("SU3", "王五", "ww");
    StoreUser("SU4", "赵六", "zl", ",职称");
    StoreMember("UG2", "SU1");
    StoreMember("UG1", "SU2");
    StoreMember("UG3", "SU3");
    StoreMember("UG1", "SU3");

    TestFolder folder;
    const std::filesystem::path file = folder / "users.xls";
    ASSERT_EQ(m_xls.Export(file, "Sheet1"), 1);
    // The password cells are empty although the users have a stored digest. The rows end at their
    // last filled cell, so a user of 公司, which has no parent, has seven cells and 赵六, without a
    // department, has five.
    const admintest::SheetRows expected = {
        {"用户名", "登录名称", "密码", "专业", "职称", "职位", "部门", "父部门"},
        {"李四", "ls", "", "结构", "", "", "公司"},
        {"王五", "ww", "", "", "", "", "公司"},
        {"张三", "zs", "", "a", "b", "c,d", "设计部", "公司"},
        {"王五", "ww", "", "", "", "", "财务部"},
        {"赵六", "zl", "", "", "职称"},
    };
    // The readers give UTF-8 while the ordinary literals above are GBK, so the cells are converted
    // before they are compared.
    const auto inGbk = [](const admintest::SheetRows& rows) {
        admintest::SheetRows converted;
        for (const auto& row : rows) {
            converted.emplace_back();
            for (const auto& cell : row) converted.back().push_back(platform::utf8ToGbk(cell));
        }
        return converted;
    };
    const std::optional<admintest::SheetRows> ours = admintest::ReadSheet(file, "Sheet1");
    ASSERT_TRUE(ours);
    EXPECT_EQ(inGbk(*ours), expected);
    // xlrd reads the file independently of the project's own reader, which could otherwise share a
    // mistake with the writer and hide it.
    EXPECT_EQ(inGbk(admintest::ReadSheetWithXlrd(file, "Sheet1")), expected);
}

// The departments, descriptions and memberships survive the round trip, but the password does not:
// it is exported as an empty cell, and an empty cell is imported as no digest.
TEST_F(CLoadUserInfoToDbFormXLSTest, ExportThenImportRebuildsTheUsers) {
    StoreDepart("UG1", "公司");
    StoreDepart("UG2", "设计部", "UG1");
    StoreUser("SU1", "管理员", "admin");
    // The empty middle part checks that the description is split into its three columns and joined
    // again without shifting 项目经理 into 职称.
    StoreUser("SU2", "张三", "zs", "土木,,项目经理");
    StoreMember("UG2", "SU2");
    TestFolder folder;
    m_responder->queueFileName(platform::utf8ToWide((folder / "users.xls").string()));
    ASSERT_EQ(m_xls.Export({}, "Sheet1"), 1);
    ASSERT_EQ(m_responder->fileDialogs().size(), 1u);
    EXPECT_TRUE(m_responder->fileDialogs()[0].save);

    ASSERT_EQ(m_xls.ClearAllUserData("SU1"), 1);
    ASSERT_EQ(m_xls.Import(folder / "users.xls", "Sheet1"), 1);
    // The administrator is in the exported sheet too, and its login name is still in the table
    // after the clearing.
    EXPECT_THAT(m_xls.GetSkippedUsers(), ::testing::SizeIs(1)) << "the kept administrator";
    EXPECT_THAT(m_db->Rows("SELECT SU_UserName, SU_UserPwd, SU_UserDescrip FROM CoUser WHERE SU_LoginName = 'zs'"),
                ElementsAre(ElementsAre("张三", "", "土木,,项目经理")));
    // One row is enough for both departments, since it names 设计部 and its parent 公司.
    EXPECT_THAT(DepartTree(), UnorderedElementsAre("/公司", "公司/设计部"));
    EXPECT_THAT(DepartsOf("zs"), ElementsAre("设计部"));
}

// A cancelled dialog answers 2 and a real failure 0, as for the import. A missing folder is not
// created.
TEST_F(CLoadUserInfoToDbFormXLSTest, ExportFailures) {
    TestFolder folder;
    m_responder->queueFileName(std::nullopt);
    EXPECT_EQ(m_xls.Export({}, "Sheet1"), 2);
    EXPECT_EQ(m_xls.Export(folder / "missing" / "users.xls", "Sheet1"), 0);
    // Excel does not allow square brackets in sheet names. The name is refused without leaving an
    // empty or partial file, as the check below shows.
    EXPECT_EQ(m_xls.Export(folder / "users.xls", "Sheet[1]"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "users.xls"));
}

// Every cell of every sheet of a workbook as FreeXL reads it: per sheet its
// name and its non-blank cells as "row,column:kind:value".
std::vector<std::pair<std::string, std::vector<std::string>>> WorkbookCells(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
    const std::optional<std::vector<std::string>> names = XlsSheetReader::SheetNames(file);
    // EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value; the
    // early return does its work.
    EXPECT_TRUE(names) << file;
    if (!names) return sheets;
    for (std::size_t i = 0; i < names->size(); ++i) {
        // Sheets are opened by position, so the result keeps the workbook's order. One that cannot
        // be opened is left out, which the callers notice by the number of sheets.
        const auto reader = XlsSheetReader::OpenIndex(file, static_cast<uint16_t>(i));
        EXPECT_TRUE(reader);
        if (!reader) continue;
        std::vector<std::string> cells;
        for (uint32_t r = 0; r < reader->RowCount(); ++r) {
            for (uint16_t c = 0; c < reader->ColumnCount(); ++c) {
                const XlsCell cell = reader->Cell(r, c);
                // Blank cells are left out so that sheets compare equal even if one file stores
                // empty cells and the other does not.
                if (cell.kind == XlsCell::Kind::Blank) continue;
                const std::string value = cell.kind == XlsCell::Kind::Number ? reader->CellText(r, c) : cell.text;
                // The kind is part of the entry, so a number that came back as text of the same
                // digits would show up as a difference.
                cells.push_back(std::to_string(r) + "," + std::to_string(c) + ":" +
                                std::to_string(static_cast<int>(cell.kind)) + ":" + value);
            }
        }
        sheets.emplace_back((*names)[i], cells);
    }
    return sheets;
}

// The sheet to replace is the middle one of three, which shows that the sheets on both sides of it
// are carried over and that the new one takes the old one's position.
TEST_F(CLoadUserInfoToDbFormXLSTest, ExportIntoAWorkbookReplacesItsUsersSheetAndKeepsTheOthers) {
    StoreUser("SU1", "张三", "zs", "土木,工程师");
    TestFolder folder;
    const std::filesystem::path file = folder / "book.xls";
    std::filesystem::copy_file(Fixture("three_sheets.xls"), file);
    const auto before = WorkbookCells(file);
    ASSERT_EQ(before.size(), 3u);

    ASSERT_EQ(m_xls.Export(file, "Sheet1"), 1);
    const auto after = WorkbookCells(file);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]) << "the notes, long text included, as they were";
    EXPECT_EQ(after[2], before[2]) << "numbers, dates and times as they were";
    EXPECT_EQ(after[1].first, "Sheet1") << "in its place";
    // Built from u8 literals because the two readers give UTF-8; the comparisons here are made
    // without the GBK conversion of the earlier test.
    const admintest::SheetRows users = {
        {admintest::Utf8(u8"用户名"), admintest::Utf8(u8"登录名称"), admintest::Utf8(u8"密码"), admintest::Utf8(u8"专业"),
         admintest::Utf8(u8"职称"), admintest::Utf8(u8"职位"), admintest::Utf8(u8"部门"), admintest::Utf8(u8"父部门")},
        {admintest::Utf8(u8"张三"), "zs", "", admintest::Utf8(u8"土木"), admintest::Utf8(u8"工程师")},
    };
    EXPECT_EQ(admintest::ReadSheet(file, "Sheet1"), users) << "the old users are gone";
    // An outside reader sees the three sheets too.
    EXPECT_EQ(admintest::ReadSheetWithXlrd(file, admintest::Utf8(u8"说明")).at(1),
              (std::vector<std::string>{"", admintest::Utf8(u8"第二行第二列")}));
    // xlrd gives numbers as floating-point values, so 42 arrives as 42.0.
    EXPECT_EQ(admintest::ReadSheetWithXlrd(file, admintest::Utf8(u8"数据")).at(0),
              (std::vector<std::string>{admintest::Utf8(u8"数量"), "42.0", "-1.25"}));
    EXPECT_EQ(admintest::ReadSheetWithXlrd(file, "Sheet1"), users);

    // A workbook without the sheet gets it after its own.
    const std::filesystem::path other = folder / "other.xls";
    std::filesystem::copy_file(Fixture("users_missing_column.xls"), other);
    ASSERT_EQ(m_xls.Export(other, "Users"), 1);
    EXPECT_THAT(*XlsSheetReader::SheetNames(other), ElementsAre("Sheet1", "Users"));
}

// The formula cells of the other sheets keep the results the workbook held
// for them, as values (the formulas themselves are not written).
TEST_F(CLoadUserInfoToDbFormXLSTest, ExportIntoAWorkbookKeepsTheResultsOfItsFormulas) {
    StoreUser("SU1", "张三", "zs", "土木,工程师");
    TestFolder folder;
    const std::filesystem::path file = folder / "book.xls";
    std::filesystem::copy_file(Fixture("formula_results.xls"), file);
    ASSERT_EQ(m_xls.Export(file, "Users"), 1);
    EXPECT_THAT(*XlsSheetReader::SheetNames(file), ElementsAre("Other", admintest::Utf8(u8"管线"), "Users"));
    const std::optional<admintest::SheetRows> pipes = admintest::ReadSheet(file, admintest::Utf8(u8"管线"));
    ASSERT_TRUE(pipes);
    ASSERT_EQ(pipes->size(), 3u);
    // The row mixes numbers, texts and an error value. The error has to come back as #DIV/0! and
    // not as an empty cell or a number.
    EXPECT_EQ(pipes->at(1), (std::vector<std::string>{"P1", "12.5", "10.25", "2.25", admintest::Utf8(u8"雨水P1"),
                                                      "pipe P1", "1", "#DIV/0!"}));
    EXPECT_EQ(pipes->at(2), (std::vector<std::string>{"P2", "", "", "2250000"}));
    // The outside reader finds 2.25 as well, so the value itself is in the file and needs no
    // recalculation.
    EXPECT_EQ(admintest::ReadSheetWithXlrd(file, admintest::Utf8(u8"管线")).at(1).at(3), "2.25");
    const std::optional<admintest::SheetRows> other = admintest::ReadSheet(file, "Other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->at(0), (std::vector<std::string>{"5", "6"}));
}

TEST_F(CLoadUserInfoToDbFormXLSTest, AFailedExportKeepsTheFileAsItWas) {
    StoreUser("SU1", "张三", "zs");
    TestFolder folder;
    // Not a workbook: nothing to keep its sheets from, so it is not replaced.
    writeTestFile(folder / "notes.xls", "my notes, not a workbook");
    EXPECT_EQ(m_xls.Export(folder / "notes.xls", "Sheet1"), 0);
    EXPECT_EQ(readTestFile(folder / "notes.xls"), "my notes, not a workbook");

    // The write fails half way: the old workbook stays whole.
    const std::filesystem::path file = folder / "book.xls";
    std::filesystem::copy_file(Fixture("three_sheets.xls"), file);
    const std::string original = readTestFile(file);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, the write
    // fails with an error instead, which is the case the export has to handle.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // Only the soft limit is lowered. The hard limit stays where it was, so the old value can be
    // set again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here and checked after the limit and the signal handler are
    // restored, so that the checks and their output do not run under the 4096-byte limit.
    const int result = m_xls.Export(file, "Sheet1");
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readTestFile(file), original);
    // The two entries are notes.xls and book.xls; a third would be a leftover of the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2) << "no temporary file stays";

    // A workbook the user made read-only is kept, whoever runs the program.
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    // The mode bits do not stop root from writing, and a rename over the file needs only rights on
    // the folder. The export must therefore look at the bits itself.
    EXPECT_EQ(m_xls.Export(file, "Sheet1"), 0);
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    EXPECT_EQ(readTestFile(file), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2) << "no temporary file stays";
}

// Forty damaged files go through the same export. Either answer is allowed, since a flipped bit
// may hit a byte that does not matter; what counts is that the file is then untouched or wholly
// written.
TEST_F(CLoadUserInfoToDbFormXLSTest, DamagedWorkbooksAreNeverHalfWritten) {
    StoreUser("SU1", "张三", "zs");
    const std::string original = readTestFile(Fixture("three_sheets.xls"));
    // Makes sure that the cuts below really shorten the file and that half of it is still longer
    // than the 512-byte cut.
    ASSERT_GT(original.size(), 1024u);
    // The fixed seed gives the same damage on each run, so a failing case can be repeated.
    std::mt19937 random(113);
    std::vector<std::string> damaged;
    // The cuts sit at edges of the format: an empty file, one byte short of the 8-byte signature,
    // one short of the 512-byte header, the header alone, half the file, and all but the last
    // byte.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{511}, std::size_t{512}, original.size() / 2,
                                  original.size() - 1})
        damaged.push_back(original.substr(0, cut));
    for (int i = 0; i < 24; ++i) {
        std::string flipped = original;
        // One to four single-bit flips, depending on the case: i = 6 gives 1 + 6 % 4 = 3.
        for (int k = 0; k < 1 + i % 4; ++k) flipped[random() % flipped.size()] ^= static_cast<char>(1 << (random() % 8));
        damaged.push_back(flipped);
    }
    // Damaged workbooks that made FreeXL read past its buffers, free past a
    // sheet's cells, or give the workbook up.
    for (const char* name : {"xls_freexl_iconv_overread.xls", "xls_freexl_bad_free.xls",
                             "xls_freexl_mini_stream_overread.xls", "xls_freexl_cut_off_overread.xls",
                             "xls_freexl_mini_stream_end_overread.xls", "xls_freexl_gives_up.xls"})
        damaged.push_back(readTestFile(Fixture(name)));
    for (int i = 0; i < 4; ++i) {
        std::string noise(original.size(), '\0');
        for (char& c : noise) c = static_cast<char>(random());
        // Every second noise file gets past a check of the signature, so the code behind that
        // check meets the noise as well.
        if (i % 2) noise.replace(0, 8, original.substr(0, 8));  // a compound file's signature
        damaged.push_back(noise);
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // The index printed on failure tells the kind of damage: 0 to 5 are cuts, 6 to 29 bit
        // flips, 30 to 35 the stored files and 36 to 39 noise.
        SCOPED_TRACE(i);
        // A new folder for each case keeps the count of entries below at exactly one.
        TestFolder folder;
        const std::filesystem::path file = folder / "book.xls";
        writeTestFile(file, damaged[i]);
        const int result = m_xls.Export(file, "Sheet1");
        // The answer 2 belongs to a cancelled dialog and cannot be right here, where a path is
        // given.
        ASSERT_TRUE(result == 0 || result == 1) << result;
        if (result == 0) {
            EXPECT_EQ(readTestFile(file), damaged[i]) << "a refused file stays as it was";
        } else {
            EXPECT_TRUE(admintest::ReadSheet(file, "Sheet1").has_value()) << "a written file is whole";
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

// The two functions are not exact inverses: ',b,' splits into an empty part, b and an empty part,
// and those join again as ',b' because empty parts at the end drop their commas.
TEST(SplitAndJoinDescription, PartsAndCommas) {
    const std::pair<std::vector<std::string>, std::string> joins[] = {
        {{"土木", "", "项目经理"}, "土木,,项目经理"}, {{"结构", "", ""}, "结构"}, {{"", "工程师", ""}, ",工程师"},
        {{"", "", ""}, ""}, {{"a", "b", "c"}, "a,b,c"},
    };
    for (const auto& [fields, joined] : joins) EXPECT_EQ(JoinFields(fields), joined);
    // At most two commas split; later ones stay in the third part. Parts that are missing come
    // back empty, so there are three of them even for an empty description.
    const std::pair<std::string, std::array<std::string, 3>> splits[] = {
        {"a,b,c,d", {"a", "b", "c,d"}}, {"a", {"a", "", ""}}, {"a,b", {"a", "b", ""}}, {",b,", {"", "b", ""}},
        {"", {"", "", ""}},
    };
    for (const auto& [description, parts] : splits) EXPECT_EQ(SplitDescription(description), parts) << description;
}

}  // namespace

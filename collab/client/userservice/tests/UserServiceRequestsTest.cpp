// Every served request on the SQLite database, with the reply fields byte for
// byte and the rows the writes leave.

#include "UserServiceFixture.h"

#include "collab/client/userservice/UserServiceRecords.h"

#include <gmock/gmock.h>

using namespace userservicetest;
using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// 32 characters, which with the terminator exactly fill the 33-byte password field.
constexpr const char* kDigest = "900150983cd24fb0d6963f7d28e17f72";

// Compares records as raw memory, so the bytes after a text's terminator count as well. Expected
// records start from {} to have those bytes zero.
template <class Record>
std::string BytesOf(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A list reply is one field with the records back to back and no separator, which is what this
// builds. For a vector argument the compiler prefers this overload, as the more specialised one.
template <class Record>
std::string BytesOf(const std::vector<Record>& records) {
    std::string bytes;
    for (const Record& record : records) bytes += BytesOf(record);
    return bytes;
}

RkCoChar15 Id(const std::string& text) {
    RkCoChar15 id{};
    SetInfoText(id.Text, text);
    return id;
}

// The description is the name followed by a fixed suffix, the same rule AddDepart uses for its
// row, so the record it returns can be compared with a reply directly.
DepartInfo Depart(const std::string& id, const std::string& code, const std::string& name, int32_t isDel = 0) {
    DepartInfo depart{};
    SetInfoText(depart.UserGrpID, id);
    SetInfoText(depart.UserGrpCode, code);
    SetInfoText(depart.UserGrpName, name);
    SetInfoText(depart.UserGrpDescrip, name + "说明");
    depart.IsDel = isDel;
    return depart;
}

class UserServiceRequestsTest : public SqliteFixture {
protected:
    // A failed ASSERT leaves only this method; the test is marked failed but its body goes on.
    void Run(const std::string& sql) { ASSERT_TRUE(m_db->Run(sql)) << sql; }

    // A stored user and the record the service fills from its row.
    CTeamadminInfo AddUser(const std::string& id, const std::string& name, const std::string& login) {
        // The code is 2026 and the id from its eleventh character on: SU261215000001 gives 0001
        // and so 20260001. An id shorter than ten characters would make substr throw.
        Run("INSERT INTO CoUser VALUES ('" + id + "', '2026" + id.substr(10) + "', '" + name + "', '" + login +
            "', '" + kDigest + "', '', 0)");
        CTeamadminInfo user{};
        SetInfoText(user.UserID, id);
        SetInfoText(user.UserCode, "2026" + id.substr(10));
        SetInfoText(user.UserName, name);
        SetInfoText(user.LoginName, login);
        // The password stays empty although the row holds kDigest, because the service does not
        // give stored passwords back.
        return user;
    }

    DepartInfo AddDepart(const std::string& id, const std::string& code, const std::string& name,
                         const std::string& parent = "") {
        // The values are not escaped, so a name passed here must not contain a single quote.
        Run("INSERT INTO CoDepart VALUES ('" + id + "', '" + code + "', '" + name + "', '" + name + "说明', 0)");
        // Without a parent there is no relation row, and that is what makes a department
        // top-level.
        if (!parent.empty()) Run("INSERT INTO CoDepartRelation VALUES ('" + parent + "', '" + id + "')");
        return Depart(id, code, name);
    }

    void AddMember(const std::string& depart, const std::string& user) {
        // The columns are named because the table has a leading number column that the database
        // fills itself.
        Run("INSERT INTO CoDepartUser (UG_UserGrpID, SU_UserID) VALUES ('" + depart + "', '" + user + "')");
    }
};

// The id and code are set to "ignored" to prove that the service replaces them for a new user. MAC
// and LockState are set so that a test can see that they are echoed but not stored.
CTeamadminInfo NewUserRecord(const std::string& name, const std::string& login) {
    CTeamadminInfo user{};
    SetInfoText(user.UserID, "ignored");
    SetInfoText(user.UserCode, "ignored");
    SetInfoText(user.UserName, name);
    SetInfoText(user.LoginName, login);
    SetInfoText(user.UserPwd, kDigest);
    SetInfoText(user.UserDescrip, "测试用户");
    SetInfoText(user.MAC, "001a2b3c4d5e");
    user.LockState = 1;
    return user;
}

// The reply is the sent record with just the id and code replaced, so here the password does come
// back.
TEST_F(UserServiceRequestsTest, NewUsersGetDatedIdentifiersAndRunningCodes) {
    const CTeamadminInfo sent = NewUserRecord("张三", "u1");
    CTeamadminInfo expected = sent;
    SetInfoText(expected.UserID, "SU261215000001");
    SetInfoText(expected.UserCode, "20260001");
    EXPECT_THAT(ReplyTo(1010, sent), ElementsAre("1", BytesOf(expected)));

    // The same record sent again is accepted as a second user: a login name in use is no obstacle,
    // and both running numbers go up by one.
    SetInfoText(expected.UserID, "SU261215000002");
    SetInfoText(expected.UserCode, "20260002");
    EXPECT_THAT(ReplyTo(1010, sent), ElementsAre("1", BytesOf(expected)));

    EXPECT_EQ(m_db->Rows("SELECT * FROM CoUser ORDER BY SU_UserID"),
              (Rows{{"SU261215000001", "20260001", "张三", "u1", kDigest, "测试用户", "0"},
                    {"SU261215000002", "20260002", "张三", "u1", kDigest, "测试用户", "0"}}));
    EXPECT_TRUE(m_db->Rows("SELECT * FROM CoUserMac").empty()) << "no machine binding for a new user";
}

TEST_F(UserServiceRequestsTest, UserCodesRunOnAcrossYearsAndWrapAfterNineThousandNineHundredNinetyNine) {
    // The new code is the clock's year and the last four digits of the largest code plus one,
    // modulo 10000. 20250017 gives 0018 under 2026, surrounding spaces are dropped, 20269999 wraps
    // to 0000, and the too short "7" starts again at 0001, not 0008.
    const struct {
        std::string largest;
        std::string code;
    } cases[] = {{"20250017", "20260018"}, {" 20269998 ", "20269999"}, {"20269999", "20260000"}, {"7", "20260001"}};
    for (const auto& c : cases) {
        // The table is emptied so that the code inserted next is the largest one, not the one the
        // previous round created.
        Run("DELETE FROM CoUser");
        Run("INSERT INTO CoUser (SU_UserID, SU_UserCode) VALUES ('SU251130000007', '" + c.largest + "')");
        const std::vector<std::string> reply = ReplyTo(1010, NewUserRecord("李四", "u2"));
        ASSERT_EQ(reply.size(), 2u);
        CTeamadminInfo stored{};
        // Copied rather than cast, since the string's storage need not be aligned for the record.
        std::memcpy(&stored, reply[1].data(), sizeof stored);
        EXPECT_EQ(GetInfoText(stored.UserCode), c.code) << c.largest;
        EXPECT_EQ(GetInfoText(stored.UserID), "SU261215000001") << "another day's identifiers do not count";
    }
}

TEST_F(UserServiceRequestsTest, NewDepartmentsGetIdentifiersCodesAndTheirRelation) {
    // With no code given the largest is raised by one, as in 041 to 042, and 999 wraps to 000. A
    // given code of blanks counts as none. A real one is trimmed and kept even below the largest,
    // as 040 is beside 041.
    const struct {
        std::string largest;  // largest stored code, none when empty
        std::string given;    // code in the request
        std::string code;
    } cases[] = {{"", "", "001"}, {"041", "", "042"}, {"999", "  ", "000"}, {"041", " 040 ", "040"}};
    for (const auto& c : cases) {
        // Clearing both tables lets each round start its ids at 000001; the older department is
        // dated 250101 and does not count for the day.
        Run("DELETE FROM CoDepart; DELETE FROM CoDepartRelation");
        if (!c.largest.empty()) AddDepart("UG250101000001", c.largest, "旧部门");
        DepartInfo sent = Depart("ignored", c.given, "设计部");
        DepartInfo expected = Depart("UG261215000001", c.code, "设计部");
        EXPECT_THAT(ReplyTo(1020, sent, {"XTROOT"}), ElementsAre("1", BytesOf(expected))) << c.largest;
        EXPECT_TRUE(m_db->Rows("SELECT * FROM CoDepartRelation").empty()) << "no relation row under the root";
    }
    // Under a parent the relation row is written; the root in small letters is a parent.
    EXPECT_THAT(ReplyTo(1020, Depart("", "", "结构组"), {"UG261215000001"})[0], "1");
    EXPECT_THAT(ReplyTo(1020, Depart("", "", "岩土组"), {"xtroot"})[0], "1");
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoDepartRelation"),
              (Rows{{"UG261215000001", "UG261215000002"}, {"xtroot", "UG261215000003"}}));
    // The last round left 041 and 040. The next codes follow the largest code, not the latest, so
    // they are 042 and 043.
    EXPECT_EQ(m_db->Rows("SELECT UG_UserGrpID, UG_UserGrpCode FROM CoDepart ORDER BY UG_UserGrpID"),
              (Rows{{"UG250101000001", "041"}, {"UG261215000001", "040"}, {"UG261215000002", "042"},
                    {"UG261215000003", "043"}}));
}

// The row is stored untidily on purpose: a padded id and description, a name that is too long, and
// flags of 5 and 2. The reply shows the texts trimmed, the name cut and both flags reduced to 1.
TEST_F(UserServiceRequestsTest, UserRecordsAreFilledFromTheReadTable) {
    // The name field has 51 bytes, so 50 of these 60 characters fit before the terminator.
    const std::string longName(60, 'n');
    Run("INSERT INTO CoUser VALUES (' SU261215000001 ', '20260001', '" + longName +
        "', 'u1', 'secret-digest', ' 说明 ', 5)");
    Run("INSERT INTO CoUserMac VALUES (1, ' SU261215000001 ', '001a2b3c4d5e', 2)");
    CTeamadminInfo expected{};
    SetInfoText(expected.UserID, "SU261215000001");
    SetInfoText(expected.UserCode, "20260001");
    SetInfoText(expected.UserName, std::string(50, 'n'));
    SetInfoText(expected.LoginName, "u1");
    SetInfoText(expected.UserDescrip, "说明");
    expected.IsDel = 1;
    SetInfoText(expected.MAC, "001a2b3c4d5e");
    expected.LockState = 1;
    const std::vector<std::string> reply = Reply(1001, {"SU_LoginName = 'u1'"});
    EXPECT_THAT(reply, ElementsAre("1", BytesOf(expected)));
    ASSERT_EQ(reply.size(), 2u);
    // The row holds a password, so 33 zero bytes prove that the service left it out instead of
    // finding none.
    EXPECT_EQ(reply[1].substr(143, 33), std::string(33, '\0')) << "no stored password leaves the service";
    // The fixed offsets, 41 for the name and 143 for the password, pin the record layout; moving
    // or resizing an earlier field breaks these checks.
    EXPECT_EQ(reply[1].substr(41, 51), std::string(50, 'n') + '\0');
}

// The names run against the ids, with a-name on the second user, so the expected order b, a, c
// shows that lists are sorted by name.
TEST_F(UserServiceRequestsTest, DepartmentMembersListsAndTheRootIds) {
    const CTeamadminInfo a = AddUser("SU261215000001", "b-name", "ua");
    const CTeamadminInfo b = AddUser("SU261215000002", "a-name", "ub");
    const CTeamadminInfo c = AddUser("SU261215000003", "c-name", "uc");
    AddDepart("UG261215000001", "001", "G1");
    AddMember("UG261215000001", a.UserID);
    AddMember("UG261215000001", b.UserID);

    const std::vector<CTeamadminInfo> all = {b, a, c};
    // XTROOT0 lists every user, while XTROOT lists those who belong to no department, here just
    // the third.
    EXPECT_THAT(Reply(1000, {"XTROOT0"}), ElementsAre("3", BytesOf(all)));
    EXPECT_THAT(Reply(1000, {"XTROOT"}), ElementsAre("1", BytesOf(c)));
    const std::vector<CTeamadminInfo> members = {b, a};
    EXPECT_THAT(Reply(1000, {"UG261215000001"}), ElementsAre("2", BytesOf(members)));
    EXPECT_THAT(Reply(1000, {"xtroot"}), ElementsAre("0")) << "compared letter for letter";
    EXPECT_THAT(Reply(1000, {"UG999999999999"}), ElementsAre("0"));

    EXPECT_THAT(Reply(1004, {a.UserID, "UG261215000001"}), ElementsAre("1"));
    EXPECT_THAT(Reply(1004, {c.UserID, "UG261215000001"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1031, {a.UserID}), ElementsAre("1", BytesOf(Id("UG261215000001"))));
    EXPECT_THAT(Reply(1031, {c.UserID}), ElementsAre("0"));
    // The count is that of the users; the one department and the two memberships would give other
    // numbers.
    EXPECT_THAT(Reply(1032), ElementsAre("3"));
    // The text is used as an SQL condition: all three names match the pattern, the login test
    // drops the first user, and the rest come in name order.
    EXPECT_THAT(Reply(1001, {"SU_UserName LIKE '%-name' AND SU_LoginName <> 'ua'"}),
                ElementsAre("2", BytesOf(std::vector<CTeamadminInfo>{b, c})));

    // With every user in a department the root lists nobody.
    AddMember("UG261215000001", c.UserID);
    EXPECT_THAT(Reply(1000, {"XTROOT"}), ElementsAre("0"));
}

// The sub-departments have codes 013, 011 and 012 in id order, so a reply sorted by code would
// fail.
TEST_F(UserServiceRequestsTest, DepartmentTreeAndSubDepartmentIds) {
    const DepartInfo g1 = AddDepart("UG261215000001", "001", "总部");
    const DepartInfo g2 = AddDepart("UG261215000002", "002", "分部");
    const DepartInfo s1 = AddDepart("UG261215000011", "013", "一组", g1.UserGrpID);
    const DepartInfo s2 = AddDepart("UG261215000012", "011", "二组", g1.UserGrpID);
    const DepartInfo s3 = AddDepart("UG261215000013", "012", "三组", g1.UserGrpID);

    const std::vector<DepartInfo> top = {g1, g2};
    EXPECT_THAT(Reply(1002, {"XTROOT"}), ElementsAre("2", BytesOf(top)));
    EXPECT_THAT(Reply(1002, {"xtroot"}), ElementsAre("2", BytesOf(top))) << "changed to capitals";
    const std::vector<DepartInfo> subs = {s1, s2, s3};
    // The id is raised to capitals before the lookup, unlike request 1000, where xtroot finds
    // nothing.
    EXPECT_THAT(Reply(1002, {"ug261215000001"}), ElementsAre("3", BytesOf(subs)));
    EXPECT_THAT(Reply(1002, {g2.UserGrpID}), ElementsAre("0"));

    // Request 1005 gives bare ids instead of department records: three of 15 bytes make 45.
    const std::string ids = BytesOf(std::vector<RkCoChar15>{Id(s1.UserGrpID), Id(s2.UserGrpID), Id(s3.UserGrpID)});
    ASSERT_EQ(ids.size(), 45u);
    EXPECT_THAT(Reply(1005, {g1.UserGrpID}), ElementsAre("3", ids));
    EXPECT_THAT(Reply(1005, {"XTROOT"}), ElementsAre("2", BytesOf(std::vector<RkCoChar15>{Id(g1.UserGrpID),
                                                                                           Id(g2.UserGrpID)})));
    // The condition covers departments at every level: 013 and 012 are above 011, while the
    // top-level 001 and 002 are not.
    EXPECT_THAT(Reply(1003, {"UG_UserGrpCode > '011'"}), ElementsAre("2", BytesOf(std::vector<DepartInfo>{s1, s3})));

    // A deleted department takes its relation rows along; its subs become top-level.
    EXPECT_THAT(Reply(1022, {g1.UserGrpID}), ElementsAre("1"));
    // Deleting the parent keeps its three subs. With their relation rows gone they join the
    // remaining department at the top, which makes four.
    EXPECT_THAT(Reply(1002, {"XTROOT"}), ElementsAre("4", BytesOf(std::vector<DepartInfo>{g2, s1, s2, s3})));
    EXPECT_TRUE(m_db->Rows("SELECT * FROM CoDepartRelation").empty());
}

// A change writes the name and password but leaves the stored login and code alone. The reply
// still echoes the sent record, so it shows the other login and the "ignored" code.
TEST_F(UserServiceRequestsTest, UserChangesDeletesAndDeletedFlag) {
    const CTeamadminInfo a = AddUser("SU261215000001", "甲", "ua");
    CTeamadminInfo changed = NewUserRecord("乙's", "other-login");
    SetInfoText(changed.UserID, GetInfoText(a.UserID));
    SetInfoText(changed.UserPwd, "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_THAT(ReplyTo(1012, changed, {}, {"20"}), ElementsAre("1", BytesOf(changed)));
    EXPECT_EQ(m_db->Rows("SELECT SU_UserName, SU_LoginName, SU_UserPwd, SU_UserCode FROM CoUser"),
              (Rows{{"乙's", "ua", "0cc175b9c0f1b6a831c399e269772661", "20260001"}}));
    // The text after the record decides: with "20" the change went through, with "1" the answer is
    // -2 and no record follows.
    EXPECT_THAT(ReplyTo(1012, changed, {}, {"1"}), ElementsAre("-2"));

    // The flag is stored as the number given; it becomes 1 when a user record is filled from the
    // row.
    EXPECT_THAT(Reply(1036, {a.UserID, "5"}), ElementsAre("1"));
    EXPECT_EQ(m_db->Rows("SELECT SU_IsDel FROM CoUser"), (Rows{{"5"}}));

    // One row for the user in each related table, to tell those that a delete cleans from those it
    // leaves: memberships and manager rows go, machine bindings and rights stay.
    AddMember("UG261215000001", a.UserID);
    Run("INSERT INTO CoManager VALUES (1, 'SU261215000001', 2)");
    Run("INSERT INTO CoUserMac VALUES (1, 'SU261215000001', 'mac', 1)");
    Run("INSERT INTO CoRight VALUES (1, 2, 3, 0, 'SU261215000001', 1, 7, 0)");
    EXPECT_THAT(Reply(1013, {a.UserID}), ElementsAre("1"));
    for (const char* table : {"CoUser", "CoDepartUser", "CoManager"})
        EXPECT_TRUE(m_db->Rows(std::string("SELECT * FROM ") + table).empty()) << table;
    EXPECT_EQ(m_db->Rows("SELECT COUNT(*) FROM CoUserMac"), (Rows{{"1"}}));
    EXPECT_EQ(m_db->Rows("SELECT COUNT(*) FROM CoRight"), (Rows{{"1"}}));
    EXPECT_THAT(Reply(1013, {"SU000000000000"}), ElementsAre("1")) << "a user that does not exist";
}

TEST_F(UserServiceRequestsTest, DepartmentChangesAndMemberships) {
    AddDepart("UG261215000001", "001", "旧名");
    // Every field but the id differs from the stored row, so the check below proves that code,
    // name, description and flag are all written.
    const DepartInfo changed = Depart("UG261215000001", "009", "新名", 1);
    EXPECT_THAT(ReplyTo(1021, changed), ElementsAre("1", BytesOf(changed)));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoDepart"), (Rows{{"UG261215000001", "009", "新名", "新名说明", "1"}}));

    EXPECT_THAT(Reply(1023, {"UG261215000001", "SU1"}), ElementsAre("1"));
    // Joining twice is not refused and leaves two rows, and the user need not exist. The single
    // removal below takes both rows.
    EXPECT_THAT(Reply(1023, {"UG261215000001", "SU1"}), ElementsAre("1"));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoDepartUser"),
              (Rows{{"1", "UG261215000001", "SU1"}, {"2", "UG261215000001", "SU1"}}));
    EXPECT_THAT(Reply(1024, {"UG261215000001", "SU1"}), ElementsAre("1"));
    EXPECT_TRUE(m_db->Rows("SELECT * FROM CoDepartUser").empty());
}

TEST_F(UserServiceRequestsTest, Managers) {
    const CTeamadminInfo a = AddUser("SU261215000001", "王五", "ua");
    // This row serves twice: its number 41 makes the next manager 42, and its user has no CoUser
    // row, which the later query for RightType 1 relies on.
    Run("INSERT INTO CoManager VALUES (41, 'SU261215000002', 1)");
    ManagerInfo sent{};
    SetInfoText(sent.UserID, GetInfoText(a.UserID));
    sent.RightType = 3;
    ManagerInfo expected = sent;
    expected.ManagerID = 42;
    // The request left the name empty; the service fills it in from the user's row.
    SetInfoText(expected.UserName, "王五");
    EXPECT_THAT(ReplyTo(1028, sent), ElementsAre("1", BytesOf(expected)));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoManager WHERE ManagerID = 42"), (Rows{{"42", "SU261215000001", "3"}}));

    EXPECT_THAT(Reply(1027, {"RightType = 3"}), ElementsAre("1", BytesOf(expected)));
    // A trailing order clause stays outside the condition's parentheses; one inside a literal is text.
    EXPECT_THAT(Reply(1027, {"RightType=3 order by CoManager.SU_UserID"}), ElementsAre("1", BytesOf(expected)));
    EXPECT_THAT(Reply(1027, {"SU_UserName = ' order by x'"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1027, {"RightType = 1"}), ElementsAre("0")) << "a manager without a user row is not listed";
    // User and right type must both match: the same user with type 4 is answered with 0.
    EXPECT_THAT(Reply(1030, {a.UserID, "3"}), ElementsAre("1"));
    EXPECT_THAT(Reply(1030, {a.UserID, "4"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1029, {"42"}), ElementsAre("1"));
    EXPECT_THAT(Reply(1030, {a.UserID, "3"}), ElementsAre("0"));
}

TEST_F(UserServiceRequestsTest, MachineBinding) {
    const std::string user = "SU261215000001";
    EXPECT_THAT(Reply(1035, {user}), ElementsAre("0"));
    // The fields are the user, the state and the address. With no row yet one is created; a single
    // space leaves the address NULL, which request 1035 gives back as a single space.
    EXPECT_THAT(Reply(1033, {user, "0", " "}), ElementsAre("1"));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoUserMac"), (Rows{{"1", user, "NULL", "0"}}));
    EXPECT_THAT(Reply(1035, {user}), ElementsAre("1", "0", " "));

    // The existing row is updated, as its number stays 1. The state is stored as 2 but reported as
    // 1.
    EXPECT_THAT(Reply(1033, {user, "2", "001a2b3c4d5e"}), ElementsAre("1"));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoUserMac"), (Rows{{"1", user, "001a2b3c4d5e", "2"}}));
    EXPECT_THAT(Reply(1035, {user}), ElementsAre("1", "1", "001a2b3c4d5e"));

    EXPECT_THAT(Reply(1033, {user, "0", " "}), ElementsAre("1"));
    EXPECT_THAT(Reply(1035, {user}), ElementsAre("1", "0", "001a2b3c4d5e")) << "a single space keeps the address";

    // This clears the address and the state but keeps the row, so 1035 still answers 1 first, not
    // 0.
    EXPECT_THAT(Reply(1034, {user}), ElementsAre("1"));
    EXPECT_THAT(Reply(1035, {user}), ElementsAre("1", "0", " "));

    EXPECT_THAT(Reply(1033, {"SU261215000002", "1", "aabbccddeeff"}), ElementsAre("1"));
    EXPECT_EQ(m_db->Rows("SELECT UI_ID, UI_MAC FROM CoUserMac WHERE SU_UserID = 'SU261215000002'"),
              (Rows{{"2", "aabbccddeeff"}}));
}

TEST_F(UserServiceRequestsTest, VersionRows) {
    Run("INSERT INTO CoVersion VALUES ('P1', ' Ver1.2 ', 'D:\\盘\\安装', '')");
    // Unlike user records, version texts keep their surrounding spaces. The empty last column
    // comes back as a single space.
    EXPECT_THAT(Reply(1037, {"P1"}), ElementsAre("1", " Ver1.2 ", "D:\\盘\\安装", " "));
    EXPECT_THAT(Reply(1037, {"P2"}), ElementsAre("0"));
}

// When just the two values differ, the second call updates the row, which is why one row with 15
// and -1 remains. A different RightType makes a new row.
TEST_F(UserServiceRequestsTest, RightsAreInsertedThenUpdatedInTheirValuesOnly) {
    RightInfo right{};
    right.RightID1 = 1;
    right.RightID2 = 2;
    right.RightID3 = 3;
    right.RoleType = 1;
    SetInfoText(right.RoleID, "UG261215000001");
    right.RightType = 4;
    right.RightValue = 5;
    right.RightValueEx = 6;
    EXPECT_THAT(ReplyTo(1038, right), ElementsAre("1"));
    right.RightValue = 15;
    right.RightValueEx = -1;
    EXPECT_THAT(ReplyTo(1038, right), ElementsAre("1"));
    EXPECT_EQ(m_db->Rows("SELECT * FROM CoRight"), (Rows{{"1", "2", "3", "1", "UG261215000001", "4", "15", "-1"}}));

    right.RightType = 7;
    EXPECT_THAT(ReplyTo(1038, right), ElementsAre("1"));
    // A copy is enough to describe the older row, because both rows now hold the values 15 and -1.
    RightInfo first = right;
    first.RightType = 4;
    EXPECT_THAT(Reply(1039, {"RoleID = 'UG261215000001' ORDER BY RightType"}),
                ElementsAre("2", BytesOf(std::vector<RightInfo>{first, right})));
    EXPECT_THAT(Reply(1039, {"RightType = 99"}), ElementsAre("0"));
}

TEST_F(UserServiceRequestsTest, QuotedValuesRoundTrip) {
    const std::string name = "O'Brien '张' ''";
    // If the quotes were not doubled when the SQL is built, this login would end the literal and
    // run as a statement of its own. The row must hold exactly the text sent.
    CTeamadminInfo sent = NewUserRecord(name, "x'); DELETE FROM CoUser; --");
    ASSERT_EQ(ReplyTo(1010, sent)[0], "1");
    EXPECT_EQ(m_db->Rows("SELECT SU_UserName, SU_LoginName FROM CoUser"),
              (Rows{{name, "x'); DELETE FROM CoUser; --"}}));
    // A condition is SQL written by the caller, so here the test doubles each of the name's five
    // quotes itself; the last quote closes the literal.
    const std::vector<std::string> found = Reply(1001, {"SU_UserName = 'O''Brien ''张'' '''''"});
    ASSERT_EQ(found.size(), 2u);
    CTeamadminInfo user{};
    std::memcpy(&user, found[1].data(), sizeof user);
    EXPECT_EQ(GetInfoText(user.UserName), name);
}

}  // namespace

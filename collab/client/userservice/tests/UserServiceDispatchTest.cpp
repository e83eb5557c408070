// The dispatch, the user type, the reply conventions and the failure paths,
// against the recording database.

#include "UserServiceFixture.h"

#include "collab/client/userservice/UserServiceRecords.h"

#include <gmock/gmock.h>

using namespace userservicetest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class UserServiceDispatchTest : public RecordingFixture {
protected:
    // Zeroed first, because one test compares the echoed record with a second one from here byte
    // for byte.
    static CTeamadminInfo User(const std::string& id, const std::string& name) {
        CTeamadminInfo user{};
        SetInfoText(user.UserID, id);
        SetInfoText(user.UserName, name);
        SetInfoText(user.LoginName, "u1");
        SetInfoText(user.UserPwd, "900150983cd24fb0d6963f7d28e17f72");
        return user;
    }
};

// The type is asked for when a request first needs it and then kept for the process. Type 0 reads
// the x_ tables and 3 the p_ tables; -1 also reads p_ but is not kept, so the next request asks
// again.
TEST_F(UserServiceDispatchTest, UserTypeIsAskedOnceAndChoosesTheReadTables) {
    const struct {
        std::vector<int32_t> answers;  // what the server answers, in turn
        int expectedQuestions;         // over three requests
        std::vector<std::string> tables;
    } cases[] = {
        {{0}, 1, {"x_CoUser", "x_CoUser", "x_CoUser"}},
        {{3}, 1, {"p_CoUser", "p_CoUser", "p_CoUser"}},
        // Offline: -1 stays unset and selects the p tables until a real answer.
        {{-1, -1, 0}, 3, {"p_CoUser", "p_CoUser", "x_CoUser"}},
        // A failed query answers 0: the x tables for the rest of the process.
        {{0, 3}, 1, {"x_CoUser", "x_CoUser", "x_CoUser"}},
    };
    for (const auto& c : cases) {
        // Forgets the type kept from the previous case, which would otherwise answer this one
        // without a question.
        userservice::ResetUserServiceState();
        int questions = 0;
        userservice::SetUserTypeQuery([&] {
            // Once the list is used up its last answer repeats, so a service that asks too often
            // fails on the number of questions and not on an index. With {-1, -1, 0} the three
            // requests ask three times and read p_, p_ and x_.
            const int32_t answer = c.answers[std::min<std::size_t>(questions, c.answers.size() - 1)];
            ++questions;
            return answer;
        });
        m_db->calls.clear();
        for (int i = 0; i < 3; ++i) Reply(1032);
        EXPECT_EQ(questions, c.expectedQuestions);
        ASSERT_EQ(m_db->calls.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(m_db->calls[i].sql, "Select * from " + c.tables[i]);
    }
}

TEST_F(UserServiceDispatchTest, ReadTablesOfTheTypeNameEveryReadingStatement) {
    userservice::ResetUserServiceState();
    userservice::SetUserTypeQuery([] { return 3; });
    Reply(1000, {"G1"});
    Reply(1002, {"XTROOT"});
    Reply(1031, {"SU1"});
    for (const std::string& sql : m_db->Sql()) {
        EXPECT_EQ(sql.find("x_"), std::string::npos) << sql;
        EXPECT_THAT(sql, HasSubstr("p_Co"));
    }
    // Statements are recorded in the order of the requests, so index 0 belongs to 1000 and index 1
    // to 1002.
    EXPECT_EQ(m_db->Sql()[0],
              "SELECT DISTINCT p_CoUser.*, p_CoDepartUser.UG_UserGrpID FROM p_CoUser LEFT OUTER JOIN p_CoDepartUser ON "
              "p_CoUser.SU_UserID = p_CoDepartUser.SU_UserID WHERE (p_CoDepartUser.UG_UserGrpID = 'G1') ORDER BY "
              "p_CoUser.SU_UserName");
    // Departments directly under XTROOT are those without a parent. The outer join leaves
    // UG_SubGrpID NULL for a department that no relation row names as a child, and the condition
    // picks just these.
    EXPECT_EQ(m_db->Sql()[1],
              "SELECT DISTINCT p_CoDepart.* FROM p_CoDepart LEFT OUTER JOIN p_CoDepartRelation ON "
              "p_CoDepart.UG_UserGrpID = p_CoDepartRelation.UG_SubGrpID WHERE (p_CoDepartRelation.UG_SubGrpID IS NULL)");
}

TEST_F(UserServiceDispatchTest, UnservedIdsShowTheirNumberAndLeaveTheReplyEmpty) {
    // Covers numbers on both sides of the served range and several gaps inside it. Such a request
    // still runs to result 0; the message box and the empty reply are what show it was not served.
    for (const int32_t id : {999, 1006, 1009, 1011, 1019, 1025, 1026, 1040}) {
        m_responder->clear();
        ServiceCall call(id);
        call.Text("x");
        EXPECT_EQ(call.Run(), 0);
        EXPECT_TRUE(call.AtEnd()) << id;
        EXPECT_THAT(MessageTexts(), ElementsAre("ServerRequest函数不支持 FuncID=" + std::to_string(id) + "的调用"));
        EXPECT_EQ(m_responder->messageBoxes()[0].flags, platform::MB_OK);
    }
    m_responder->clear();
    // A message without a header reads as id -1 and takes the same path as an unknown number.
    ServiceCall headerless{ServiceCall::NoHeader{}};
    EXPECT_EQ(headerless.Run(), 0);
    EXPECT_TRUE(headerless.AtEnd());
    EXPECT_THAT(MessageTexts(), ElementsAre("ServerRequest函数不支持 FuncID=-1的调用"));
    EXPECT_TRUE(m_db->calls.empty());
}

TEST_F(UserServiceDispatchTest, AnExceptionAnswersMinusThreeAlone) {
    // The empty text matches every statement, so whichever one a request runs first throws.
    m_db->ThrowWhen("");
    for (const int32_t id : {1000, 1001, 1004, 1005, 1013, 1022, 1023, 1029, 1031, 1032, 1033, 1035, 1037, 1039})
        EXPECT_THAT(Reply(id, {"G1", "SU1", "1"}), ElementsAre("-3")) << id;
    // Requests that carry a record need it here, since without one they answer their own failure
    // code before any statement runs.
    EXPECT_THAT(ReplyTo(1010, User("", "a")), ElementsAre("-3"));
    EXPECT_THAT(ReplyTo(1020, DepartInfo{}, {"XTROOT"}), ElementsAre("-3"));
    EXPECT_THAT(ReplyTo(1038, RightInfo{}), ElementsAre("-3"));
}

TEST_F(UserServiceDispatchTest, EveryStatementRunsOnTheUserDatabase) {
    Reply(1032);
    Reply(1013, {"SU1"});
    ASSERT_EQ(m_db->calls.size(), 2u);
    for (const auto& call : m_db->calls) EXPECT_EQ(call.dbName, "UserDB");
    // Deleting a user also removes the department memberships and manager rights, all in one call
    // to the database. These deletes name the tables without the x_ or p_ prefix of the reads.
    EXPECT_EQ(m_db->calls[1].sql,
              "DELETE FROM CoUser WHERE SU_UserID = 'SU1';DELETE FROM CoDepartUser WHERE SU_UserID = 'SU1';"
              "DELETE FROM CoManager WHERE SU_UserID = 'SU1'");
}

TEST_F(UserServiceDispatchTest, FailedQueriesAnswerLikeEmptyResults) {
    // Both spellings are needed, because the statement of 1032 begins with "Select". The failing
    // writes below need "DELETE" and "delete" for the same reason.
    m_db->FailWhen("SELECT");
    m_db->FailWhen("Select");
    const std::pair<int32_t, std::vector<std::string>> requests[] = {
        {1000, {"XTROOT0"}}, {1001, {"SU_IsDel = 0"}}, {1002, {"G1"}}, {1003, {"UG_IsDel = 0"}},
        {1004, {"SU1", "G1"}}, {1005, {"XTROOT"}}, {1027, {"RightType = 1"}}, {1030, {"SU1", "1"}},
        {1031, {"SU1"}}, {1032, {}}, {1035, {"SU1"}}, {1037, {"P1"}}, {1039, {"RightType = 1"}},
    };
    // By its code a failed query can't be told from an empty result, neither for lists nor for
    // yes-or-no questions.
    for (const auto& [id, texts] : requests) EXPECT_THAT(Reply(id, texts), ElementsAre("0")) << id;
}

// Failure codes differ by request and callers depend on them: deletes, flags and machine bindings
// answer 0, adding or changing a user, a department change, a membership or a manager answers -2,
// and a department whose own row can't be inserted answers -20.
TEST_F(UserServiceDispatchTest, FailedWritesAnswerTheirFailureCodes) {
    m_db->FailWhen("INSERT");
    m_db->FailWhen("UPDATE");
    m_db->FailWhen("DELETE");
    m_db->FailWhen("delete");
    EXPECT_THAT(Reply(1013, {"SU1"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1022, {"G1"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1023, {"G1", "SU1"}), ElementsAre("-2"));
    EXPECT_THAT(Reply(1024, {"G1", "SU1"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1029, {"4"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1034, {"SU1"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1036, {"SU1", "1"}), ElementsAre("0"));
    EXPECT_THAT(Reply(1033, {"SU1", "1", "mac"}), ElementsAre("0"));

    EXPECT_THAT(ReplyTo(1010, User("", "a")), ElementsAre("-2"));
    EXPECT_THAT(ReplyTo(1012, User("SU1", "a"), {}, {"4"}), ElementsAre("-2"));
    EXPECT_THAT(ReplyTo(1020, DepartInfo{}, {"XTROOT"}), ElementsAre("-20"));
    EXPECT_THAT(ReplyTo(1021, DepartInfo{}), ElementsAre("-2"));
    EXPECT_THAT(ReplyTo(1028, ManagerInfo{}), ElementsAre("-2"));
    EXPECT_THAT(ReplyTo(1038, RightInfo{}), ElementsAre("0"));
}

// Adding a department takes two inserts, first its row and then its relation to the parent. If the
// second fails, the first is undone by a delete, so no department is left without its relation
// row; -21 tells this case from -20.
TEST_F(UserServiceDispatchTest, ARelationRowThatFailsAnswersMinusTwentyOneAndTakesTheDepartmentBack) {
    m_db->FailWhen("INSERT INTO CoDepartRelation");
    EXPECT_THAT(ReplyTo(1020, DepartInfo{}, {"UG261201000001"}), ElementsAre("-21"));
    std::vector<std::string> writes;
    for (const auto& call : m_db->calls) {
        // Leaves out the queries that fetch new keys, so the order of the writes can be compared
        // on its own.
        if (!call.query) writes.push_back(call.sql);
    }
    const std::string deleteDepart = "DELETE FROM CoDepart WHERE UG_UserGrpID = ";
    ASSERT_THAT(writes, ElementsAre(StartsWith("INSERT INTO CoDepart ("), StartsWith("INSERT INTO CoDepartRelation"),
                                    StartsWith(deleteDepart)));
    // The new identifier is generated and not known beforehand, so it is cut from the delete and
    // then looked for in both inserts. The relation row names the parent first and the child
    // second.
    const std::string id = writes[2].substr(deleteDepart.size());
    EXPECT_THAT(writes[0], HasSubstr("VALUES (" + id + ", ")) << "the department row inserted is deleted again";
    EXPECT_THAT(writes[1], HasSubstr("'UG261201000001', " + id + ")"));
}

// New keys follow the highest one stored. A failed MAX query must not pass for an empty table,
// because numbering would then start over and collide with existing rows. Each request therefore
// fails with its usual code and writes nothing.
TEST_F(UserServiceDispatchTest, AFailedKeyQueryNeverReusesTheFirstKey) {
    // Identifier, code and key queries fail: nothing is inserted.
    m_db->FailWhen("MAX(");
    EXPECT_THAT(ReplyTo(1010, User("", "a")), ElementsAre("-2"));
    EXPECT_THAT(ReplyTo(1020, DepartInfo{}, {"XTROOT"}), ElementsAre("-20"));
    EXPECT_THAT(Reply(1023, {"G1", "SU1"}), ElementsAre("-2"));
    EXPECT_THAT(ReplyTo(1028, ManagerInfo{}), ElementsAre("-2"));
    EXPECT_THAT(Reply(1033, {"SU1", "1", "mac"}), ElementsAre("0"));
    for (const auto& call : m_db->calls) EXPECT_TRUE(call.query) << call.sql;
}

// The three deletes run in a fixed order and one that fails doesn't stop the others, so as much as
// possible is removed. The answer is 1 if all of them succeeded and 0 otherwise.
TEST_F(UserServiceDispatchTest, DepartmentDeleteRunsAllThreeAndAnswersOneOnlyWhenAllSucceeded) {
    const std::string statements[] = {
        "DELETE FROM CoDepart WHERE UG_UserGrpID = 'G1'",
        "DELETE FROM CoDepartRelation WHERE UG_ParentGrpID = 'G1'",
        "DELETE FROM CoDepartRelation WHERE UG_SubGrpID = 'G1'",
    };
    EXPECT_THAT(Reply(1022, {"G1"}), ElementsAre("1"));
    for (const std::string& failing : statements) {
        // A new database for each round starts without recorded calls and without the previous
        // failure. The service must be pointed to it, as it would go on using the old one.
        m_db = std::make_shared<RecordingServiceDatabase>();
        userservice::SetServiceDatabase(m_db);
        m_db->FailWhen(failing);
        EXPECT_THAT(Reply(1022, {"G1"}), ElementsAre("0")) << failing;
        EXPECT_THAT(m_db->Sql(), ElementsAre(statements[0], statements[1], statements[2]));
    }
}

// While the look-up fails, the service can't know whether the user already has a row, so it stops
// after that one query.
TEST_F(UserServiceDispatchTest, MachineBindingWritesNothingWhenItsLookUpFailed) {
    m_db->FailWhen("SELECT UI_ID FROM CoUserMac");
    EXPECT_THAT(Reply(1033, {"SU1", "1", "001a2b3c4d5e"}), ElementsAre("0"));
    EXPECT_THAT(m_db->Sql(), ElementsAre("SELECT UI_ID FROM CoUserMac WHERE SU_UserID = 'SU1'"));
}

TEST_F(UserServiceDispatchTest, ConditionsThatCouldEndTheStatementAnswerAnEmptyList) {
    // These four requests take a whole condition from the caller. One that is not plain gets the
    // answer of an empty list without reaching the database.
    for (const int32_t id : {1001, 1003, 1027, 1039}) {
        EXPECT_THAT(Reply(id, {"1=1; DELETE FROM CoUser"}), ElementsAre("0")) << id;
        EXPECT_THAT(Reply(id, {"1=1 --"}), ElementsAre("0")) << id;
    }
    EXPECT_TRUE(m_db->calls.empty());
    // Inside a quoted literal the semicolon is ordinary text, so the condition goes into the
    // statement unchanged.
    Reply(1001, {"SU_UserName = 'a;b'"});
    EXPECT_THAT(m_db->Sql(), ElementsAre("SELECT * FROM x_CoUser WHERE SU_UserName = 'a;b'"));
}

TEST_F(UserServiceDispatchTest, UserChangeSetsTheMaskedColumnsOnly) {
    // The mask follows the record as text. 20 is 16 + 4, two bits, and the statement sets two
    // columns, name and password; the login name in the record is not written.
    const std::vector<std::string> fields = ReplyTo(1012, User("SU261215000001", "O'Neil"), {}, {"20"});
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], "1");
    const CTeamadminInfo sent = User("SU261215000001", "O'Neil");
    // The apostrophe is doubled in the statement only, while the record goes back with the name as
    // it was sent.
    EXPECT_EQ(fields[1], std::string(reinterpret_cast<const char*>(&sent), sizeof sent)) << "echoed as received";
    EXPECT_THAT(m_db->Sql(), ElementsAre("UPDATE CoUser SET SU_UserName = 'O''Neil',SU_UserPwd = "
                                         "'900150983cd24fb0d6963f7d28e17f72' WHERE SU_UserID = 'SU261215000001'"));

    m_db->calls.clear();
    // Mask 129 is refused with -2 before a statement is built.
    EXPECT_THAT(ReplyTo(1012, User("SU261215000001", "a"), {}, {"129"}), ElementsAre("-2"));
    EXPECT_TRUE(m_db->calls.empty());
}

// Numbers are parsed from the start of the text and the rest is dropped: "5 or 1=1" becomes 5,
// "2); DELETE FROM CoManager" becomes 2, and "abc" becomes 0. The delete for manager 0 still runs
// and answers 1.
TEST_F(UserServiceDispatchTest, NumbersFromRequestsEnterAsParsedIntegers) {
    EXPECT_THAT(Reply(1029, {"abc"}), ElementsAre("1"));
    EXPECT_THAT(Reply(1036, {"SU1", "5 or 1=1"}), ElementsAre("1"));
    EXPECT_THAT(Reply(1030, {"SU1", "2); DELETE FROM CoManager"}), ElementsAre("0"));
    EXPECT_THAT(m_db->Sql(), ElementsAre("delete FROM CoManager where ManagerID = 0",
                                         "UPDATE CoUser SET SU_IsDel = 5 WHERE SU_UserID = 'SU1'",
                                         "SELECT ManagerID FROM CoManager WHERE SU_UserID = 'SU1' AND RightType = 2"));
}

TEST_F(UserServiceDispatchTest, RecordRequestsWithoutTheirRecordAnswerFailure) {
    const std::pair<int32_t, const char*> requests[] = {
        {1010, "-2"}, {1012, "-2"}, {1021, "-2"}, {1028, "-2"}, {1038, "0"},
    };
    for (const auto& [id, failure] : requests) {
        ServiceCall shortRecord(id);
        // 47 bytes are too few for any of these records. A short record and a missing one get the
        // same code as a failed write, and neither reaches the database.
        shortRecord.Bytes(std::string(47, 'x'));
        EXPECT_THAT(Reply(shortRecord), ElementsAre(failure)) << id;
        EXPECT_THAT(Reply(id), ElementsAre(failure)) << id;
    }
    EXPECT_THAT(Reply(1020, {"XTROOT"}), ElementsAre("-20"));
    EXPECT_TRUE(m_db->calls.empty());
}

TEST_F(UserServiceDispatchTest, NewManagerKeepsAnEmptyNameWhenTheLookUpFails) {
    // The highest stored key is 41, so the new manager gets 42.
    m_db->AnswerRows("MAX(ManagerID)", {{"MaxID"}, {{"41"}}});
    m_db->FailWhen("SELECT SU_UserName");
    ManagerInfo manager{};
    SetInfoText(manager.UserID, "SU1");
    // The name sent along must not come back. The service looks it up by user identifier, and when
    // this fails the field is emptied while the manager is still added.
    SetInfoText(manager.UserName, "stale");
    manager.RightType = 2;
    ServiceCall call(1028);
    call.With(manager);
    ASSERT_EQ(call.Run(), 0);
    EXPECT_EQ(call.NextText(), "1");
    const auto stored = call.NextRecord<ManagerInfo>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ManagerID, 42);
    EXPECT_EQ(GetInfoText(stored->UserName), "");
    EXPECT_EQ(stored->RightType, 2);
    // Index 0 is the key query, so the insert comes second. It stores no name, which is why a
    // failed name look-up doesn't prevent it.
    EXPECT_EQ(m_db->Sql()[1], "INSERT INTO CoManager (ManagerID, SU_UserID, RightType) VALUES (42, 'SU1', 2)");
}

}  // namespace

// The request wrappers as the dispatcher sees them: message ids, request
// fields and reply buffers, the offline guard, and how replies are read.

#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/client/userservice/ServiceReply.h"
#include "collab/client/userservice/ServiceDatabase.h"
#include "collab/client/userservice/UserServiceRecords.h"
#include "support/ServiceDatabaseFakes.h"
#include "collab/common/CMsgContent.h"

#include <gmock/gmock.h>

#include <deque>
#include <optional>

using ::testing::ElementsAre;

namespace {

// A request as the dispatcher received it.
struct DispatchedRequest {
    int32_t id = 0;
    std::vector<std::string> fields;
    uint32_t requestBytes = 0;
    uint32_t replyBytes = 0;
    std::string server;
    uint32_t port = 0;
};

// Takes the whole object, padding and the bytes behind each text's end included. Two records
// compare equal only if those match too, so the samples here start from {} before their texts are
// set.
template <class Record>
std::string RecordBytes(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The fields of a request's body: 32-bit length, bytes, a zero byte each.
std::vector<std::string> BodyFields(const CMsgContent& request) {
    std::vector<std::string> fields;
    const unsigned char* body = request.GetFifo().GetData();
    const uint32_t end = request.GetFifo().GetWritePosition();
    uint32_t at = 0;
    // A field takes at least five bytes, four for the length and one for the closing zero, so a
    // shorter remainder ends the walk. A request without a body gives an empty list.
    while (body && at + 5 <= end) {
        // The length is little-endian. The top byte is widened to unsigned before its shift,
        // because a value of 0x80 or more would otherwise reach the sign bit of an int. For "D1"
        // the bytes 02 00 00 00 give 2, the text starts at offset 4 and the next field at offset
        // 7.
        const uint32_t length = body[at] | body[at + 1] << 8 | body[at + 2] << 16 | uint32_t{body[at + 3]} << 24;
        // A length that runs past the write position ends the walk, and the fields read up to then
        // are kept. The expected field list of a test then fails to match instead of the loop
        // reading beyond the body.
        if (at + 5 + length > end) break;
        fields.emplace_back(reinterpret_cast<const char*>(body + at + 4), length);
        at += 5 + length;
    }
    return fields;
}

// Puts itself in the place of the transport: a wrapper's request lands in Dispatch, which stores
// it in m_requests and answers from m_replies. Tests queue replies with Answer before they call a
// wrapper, then look at its result and at the stored request.
class RequestWrappersTest : public ::testing::Test {
protected:
    void SetUp() override {
        userservice::ResetLoginState();
        // The wrappers take the server and port from this process-wide state, so the dispatcher
        // should receive exactly these two values. The reset before it drops what an earlier test
        // left, such as an offline mode.
        LoginState& state = userservice::CurrentLoginState();
        state.serverName = "collab.example";
        state.serverPort = 7001;
        userrequest::SetRequestDispatcher([this](const std::string& server, uint32_t port, CMsgContent& request,
                                                 CMsgContent& reply) { return Dispatch(server, port, request, reply); });
    }

    void TearDown() override {
        // The installed dispatcher captures this fixture, so it has to be removed before the
        // fixture is destroyed.
        userrequest::SetRequestDispatcher({});
        userservice::ResetLoginState();
    }

    // The request is stored before the failure check, so a transfer that fails is counted as well.
    // Both header sizes are taken before the answer is written, so replyBytes tells what the
    // wrapper itself had prepared.
    int Dispatch(const std::string& server, uint32_t port, CMsgContent& request, CMsgContent& reply) {
        m_requests.push_back(DispatchedRequest{request.GetMsgId(), BodyFields(request), request.GetHeaderSize(),
                                               reply.GetHeaderSize(), server, port});
        // A failed transfer returns -1, leaves the reply as the wrapper made it and takes nothing
        // from the queue.
        if (m_failTransfer) return -1;
        // With nothing queued the answer is a plain "0". Tests that look at the request alone can
        // therefore call a wrapper without preparing a reply.
        ServiceReply answer = m_replies.empty() ? ServiceReply("0") : m_replies.front();
        if (!m_replies.empty()) m_replies.pop_front();
        answer.WriteTo(reply);
        return 0;
    }

    // Replies are handed out in the order they were queued, one for each request that gets
    // through.
    void Answer(ServiceReply reply) { m_replies.push_back(std::move(reply)); }

    std::vector<DispatchedRequest> m_requests;
    std::deque<ServiceReply> m_replies;
    // Stays in force until a test changes it, unlike a queued reply, which serves one request.
    bool m_failTransfer = false;
};

CTeamadminInfo SampleUser() {
    CTeamadminInfo user{};
    SetInfoText(user.UserID, "SU261215000001");
    SetInfoText(user.UserName, "张三");
    SetInfoText(user.LoginName, "zhang");
    return user;
}

DepartInfo SampleDepart() {
    DepartInfo depart{};
    SetInfoText(depart.UserGrpID, "UG261215000001");
    SetInfoText(depart.UserGrpName, "勘察部");
    return depart;
}

// Runs each row three times: online, where exactly one request with the listed contents must go
// out, and in offline modes 1 and 2, where a guarded wrapper must return its own refusal value
// without asking. A new wrapper needs a row here with its id, fields, buffer size and guard.
TEST_F(RequestWrappersTest, EachWrapperSendsItsIdFieldsAndReplyBufferAndKeepsItsOfflineResult) {
    CTeamadminInfo user = SampleUser();
    DepartInfo depart = SampleDepart();
    ManagerInfo manager{};
    manager.ManagerID = 41;
    RightInfo right{};
    right.RightID1 = 3;
    int32_t count = 0;
    int32_t lock = 0;
    std::string a, b, c;
    CTeamadminInfo buffer[1]{};
    // Makes a list wrapper fit a call that returns int: the count for a list, 0 for null. The
    // wrapper runs as the argument, so count is already set when the body reads it.
    auto listed = [&count](const auto& records) { return records ? count : 0; };
    const std::string condition = "SU_LoginName = 'zhang'";

    struct Case {
        const char* name;
        std::function<int()> call;
        int32_t id;
        // The order is that of the request, which can differ from the order of the arguments:
        // IsUserInDepart("D1", "U1") sends U1 first, while AddDepartUser("D1", "U1") sends D1
        // first. An empty text travels as a single space, as the SetUserMacBinding row shows.
        std::vector<std::string> fields;
        // Part of what a wrapper promises: 1024 for replies with a code and a few texts, 1024000
        // for lists of users, and 10240 or 102400 for the other lists. CountUsers also prepares
        // 102400, though a number is all it reads.
        uint32_t replyBytes;
        bool guarded;        // offline modes refuse it without a request
        // Compared for guarded rows alone. The refusal value is not uniform: the user and
        // department writes 1010 to 1024 and ReadUsersByCondition give -1, the other guarded
        // wrappers 0, so callers can't test for one common value.
        int offlineResult;
    };
    // Expected record bytes are taken once, while this table is built, and the calls use the same
    // objects later. This works because the default "0" answer leaves user and depart unchanged.
    // Id 1001 appears twice, since two wrappers share that request.
    const Case cases[] = {
        {"GetDepartUsers", [&] { return listed(userrequest::GetDepartUsers("D1", count)); }, 1000, {"D1"}, 1024000, true, 0},
        {"GetUsersByCondition", [&] { return listed(userrequest::GetUsersByCondition(count, condition)); }, 1001,
         {condition}, 1024000, true, 0},
        {"ReadUsersByCondition", [&] { return userrequest::ReadUsersByCondition(1, condition, buffer); }, 1001,
         {condition}, 1024000, true, -1},
        {"GetSubDeparts", [&] { return listed(userrequest::GetSubDeparts(count, "XTROOT")); }, 1002, {"XTROOT"}, 102400,
         true, 0},
        {"GetDepartsByCondition", [&] { return listed(userrequest::GetDepartsByCondition(count, "1 = 1")); }, 1003,
         {"1 = 1"}, 102400, true, 0},
        {"IsUserInDepart", [&] { return userrequest::IsUserInDepart("D1", "U1"); }, 1004, {"U1", "D1"}, 1024, false, 0},
        {"GetSubDepartIds", [&] { return listed(userrequest::GetSubDepartIds("D1", count)); }, 1005, {"D1"}, 10240,
         false, 0},
        {"AddUser", [&] { return userrequest::AddUser(user); }, 1010, {RecordBytes(user)}, 1024, true, -1},
        {"ModifyUser", [&] { return userrequest::ModifyUser(user, 20); }, 1012, {RecordBytes(user), "20"}, 1024, true,
         -1},
        {"DeleteUser", [&] { return userrequest::DeleteUser("U1"); }, 1013, {"U1"}, 1024, true, -1},
        {"AddDepart", [&] { return userrequest::AddDepart("XTROOT", depart); }, 1020, {"XTROOT", RecordBytes(depart)},
         1024, true, -1},
        {"ModifyDepart", [&] { return userrequest::ModifyDepart(depart); }, 1021, {RecordBytes(depart)}, 1024, true, -1},
        {"DeleteDepart", [&] { return userrequest::DeleteDepart("D1"); }, 1022, {"D1"}, 1024, true, -1},
        {"AddDepartUser", [&] { return userrequest::AddDepartUser("D1", "U1"); }, 1023, {"D1", "U1"}, 1024, true, -1},
        {"RemoveDepartUser", [&] { return userrequest::RemoveDepartUser("D1", "U1"); }, 1024, {"D1", "U1"}, 1024, true,
         -1},
        {"GetManagers", [&] { return listed(userrequest::GetManagers(count, "RightType=3")); }, 1027, {"RightType=3"},
         102400, false, 0},
        {"AddManager", [&] { return userrequest::AddManager(manager); }, 1028, {RecordBytes(manager)}, 1024, false, 0},
        {"DeleteManager", [&] { return userrequest::DeleteManager(41); }, 1029, {"41"}, 1024, false, 0},
        {"HasManagerRight", [&] { return userrequest::HasManagerRight("U1", 3); }, 1030, {"U1", "3"}, 1024, true, 0},
        {"GetUserDepartIds", [&] { return listed(userrequest::GetUserDepartIds("U1", count)); }, 1031, {"U1"}, 102400,
         true, 0},
        {"CountUsers", [&] { return userrequest::CountUsers(count); }, 1032, {}, 102400, true, 0},
        {"SetUserMacBinding", [&] { return userrequest::SetUserMacBinding("U1", 1, ""); }, 1033, {"U1", "1", " "}, 1024,
         true, 0},
        {"ClearUserMac", [&] { return userrequest::ClearUserMac("U1"); }, 1034, {"U1"}, 1024, true, 0},
        {"GetUserMacBinding", [&] { return userrequest::GetUserMacBinding("U1", lock, a); }, 1035, {"U1"}, 1024, true, 0},
        {"SetUserDeleted", [&] { return userrequest::SetUserDeleted("U1", 1); }, 1036, {"U1", "1"}, 1024, true, 0},
        {"GetProductVersion", [&] { return userrequest::GetProductVersion("P1", a, b, c); }, 1037, {"P1"}, 1024, true, 0},
        {"SaveRight", [&] { return userrequest::SaveRight(right); }, 1038, {RecordBytes(right)}, 1024, true, 0},
        {"GetRights", [&] { return listed(userrequest::GetRights(count, "RoleType = 2")); }, 1039, {"RoleType = 2"},
         102400, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_requests.clear();
        // The previous row ended in offline mode 2, so the online part has to switch it off first.
        userservice::CurrentLoginState().offlineMode = 0;
        c.call();
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].id, c.id);
        EXPECT_EQ(m_requests[0].fields, c.fields);
        EXPECT_EQ(m_requests[0].requestBytes, 1024u);
        EXPECT_EQ(m_requests[0].replyBytes, c.replyBytes);
        EXPECT_EQ(m_requests[0].server, "collab.example");
        EXPECT_EQ(m_requests[0].port, 7001u);

        for (int mode : {1, 2}) {
            m_requests.clear();
            userservice::CurrentLoginState().offlineMode = mode;
            const int result = c.call();
            if (c.guarded) {
                EXPECT_EQ(result, c.offlineResult) << "offline mode " << mode;
                EXPECT_TRUE(m_requests.empty()) << "offline mode " << mode;
            } else {
                // An unguarded wrapper must still reach the dispatcher in both modes. Its result
                // is left unchecked here, as it depends on the reply and not on the mode.
                EXPECT_EQ(m_requests.size(), 1u) << "offline mode " << mode << " still asks";
            }
        }
    }
}

// A list reply is a count as text followed by one block with all records. The wrapper returns the
// list if the block matches the count, and otherwise null with count 0, whatever the reason.
TEST_F(RequestWrappersTest, ListsAreReadOnlyWhenTheReplyHoldsExactlyTheCountedRecords) {
    const CTeamadminInfo first = SampleUser();
    CTeamadminInfo second = SampleUser();
    SetInfoText(second.UserID, "SU261215000002");
    const std::string both = RecordBytes(first) + RecordBytes(second);

    Answer(ServiceReply("2").Bytes(both.data(), both.size()));
    // Starts at a value that no outcome here produces, so a count the wrapper forgot to write
    // would show.
    int32_t count = -1;
    const auto users = userrequest::GetDepartUsers("D1", count);
    ASSERT_TRUE(users);
    EXPECT_EQ(count, 2);
    // Reading the second element checks that the block was split at the record size, which the
    // first one alone would not show.
    EXPECT_EQ(GetInfoText(users[1].UserID), "SU261215000002");
    EXPECT_EQ(GetInfoText(users[0].UserName), "张三");

    struct Case {
        const char* name;
        ServiceReply reply;
    };
    // Each reply is damaged in its own way. The first counts 3 but carries 2 records. The second
    // has the largest 32-bit count, which overflows 32 bits once it is multiplied by a record
    // size, so the check must not rely on such a product.
    const Case broken[] = {
        {"count beyond the records", ServiceReply("3").Bytes(both.data(), both.size())},
        {"huge count without records", ServiceReply("2147483647")},
        {"no count", ServiceReply()},
        {"count 0", ServiceReply("0")},
        {"text instead of a count", ServiceReply("abc")},
    };
    for (const Case& c : broken) {
        Answer(c.reply);
        count = -1;
        EXPECT_FALSE(userrequest::GetDepartUsers("D1", count)) << c.name;
        EXPECT_EQ(count, 0) << c.name;
    }
    m_failTransfer = true;
    EXPECT_FALSE(userrequest::GetDepartUsers("D1", count));
}

// Null with count 0 has several causes, and the optional last argument separates them: "0" is a
// genuine empty answer, while a negative code, a count that doesn't fit, a failed transfer and an
// offline refusal all set failed.
TEST_F(RequestWrappersTest, ListsTellAFailedRequestFromAnEmptyAnswer) {
    const std::string one = RecordBytes(SampleUser());
    // Gives the four list wrappers one shape, so that each row below can run against every one of
    // them. The returned lists differ in type and are reduced to whether there is one.
    const auto ask = [](int which, int32_t& count, bool& failed) -> bool {
        switch (which) {
        case 0: return userrequest::GetDepartUsers("D1", count, &failed) != nullptr;
        case 1: return userrequest::GetUsersByCondition(count, "1 = 1", &failed) != nullptr;
        case 2: return userrequest::GetSubDeparts(count, "XTROOT", &failed) != nullptr;
        default: return userrequest::GetDepartsByCondition(count, "1 = 1", &failed) != nullptr;
        }
    };
    struct Case {
        const char* name;
        std::optional<ServiceReply> reply;  // none: the transfer fails
        int offlineMode;
        bool failed;
    };
    const Case cases[] = {
        {"none", ServiceReply("0"), 0, false},
        {"an exception", ServiceReply("-3"), 0, true},
        {"count beyond the records", ServiceReply("100000").Bytes(one.data(), one.size()), 0, true},
        {"not served", std::nullopt, 0, true},
        {"refused offline", ServiceReply("0"), 1, true},
    };
    for (int which = 0; which < 4; ++which) {
        for (const Case& c : cases) {
            userservice::CurrentLoginState().offlineMode = c.offlineMode;
            m_failTransfer = !c.reply;
            if (c.reply) Answer(*c.reply);
            int32_t count = -1;
            // Starts as the opposite of what is expected, so a wrapper that leaves the flag alone
            // fails the row in either direction.
            bool failed = !c.failed;
            EXPECT_FALSE(ask(which, count, failed)) << c.name << " " << which;
            EXPECT_EQ(count, 0) << c.name << " " << which;
            EXPECT_EQ(failed, c.failed) << c.name << " " << which;
            // The offline row sends no request, so its reply is still queued. Without this it
            // would answer the first row of the next wrapper.
            m_replies.clear();
        }
    }
    // The last row left offline mode 1 behind, in which the successful call below would be
    // refused.
    userservice::CurrentLoginState().offlineMode = 0;
    m_failTransfer = false;
    Answer(ServiceReply("1").Bytes(one.data(), one.size()));
    int32_t count = 0;
    // Set beforehand, so success has to clear the flag and not merely leave it alone.
    bool failed = true;
    EXPECT_TRUE(ask(0, count, failed));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(failed);
}

// Runs wrapper and service together. Since the code is "0" in both cases, the failure has to reach
// the caller's flag by another way than the count in the reply.
TEST_F(RequestWrappersTest, ListsTellAFailedQueryOfTheServiceFromAnEmptyResult) {
    // The service itself answers: a failed query reads "0" like an empty result.
    userrequest::SetRequestDispatcher({});
    userservice::ResetUserServiceState();
    // A fixed user type keeps the service from asking a server for it.
    userservice::SetUserTypeQuery([] { return 0; });
    const auto database = std::make_shared<userservicetest::RecordingServiceDatabase>();
    userservice::SetServiceDatabase(database);
    int32_t count = -1;
    bool failed = true;
    EXPECT_FALSE(userrequest::GetSubDeparts(count, "XTROOT", &failed));
    EXPECT_FALSE(failed) << "no departments";
    // From here on statements that mention CoDepart fail. The same request is repeated, so the
    // flag's change comes from the database alone.
    database->FailWhen("CoDepart");
    EXPECT_FALSE(userrequest::GetSubDeparts(count, "XTROOT", &failed));
    EXPECT_TRUE(failed) << "the query failed";
    EXPECT_EQ(count, 0);
    // One statement per request: the failed query is recorded too and is not tried a second time.
    ASSERT_EQ(database->calls.size(), 2u);
    // The database and the service state outlive the test, and TearDown resets neither of them.
    userservice::SetServiceDatabase(nullptr);
    userservice::ResetUserServiceState();
}

TEST_F(RequestWrappersTest, ReadUsersByConditionFillsTheCallersBufferOnlyForItsOwnCount) {
    const CTeamadminInfo user = SampleUser();
    const std::string one = RecordBytes(user);
    CTeamadminInfo buffer[2]{};
    SetInfoText(buffer[0].UserName, "untouched");

    Answer(ServiceReply("1").Bytes(one.data(), one.size()));
    // Asking for 2 users while the reply holds 1 gives 0, not a partly filled buffer. The caller's
    // count must equal the server's, so it has to be known beforehand.
    EXPECT_EQ(userrequest::ReadUsersByCondition(2, "1 = 1", buffer), 0) << "the server holds another number of users";
    EXPECT_EQ(GetInfoText(buffer[0].UserName), "untouched");

    Answer(ServiceReply("1").Bytes(one.data(), one.size()));
    EXPECT_EQ(userrequest::ReadUsersByCondition(1, "1 = 1", buffer), 1);
    EXPECT_EQ(GetInfoText(buffer[0].UserID), "SU261215000001");
    // A missing buffer gives 0. No reply is queued here, so a request would get the default "0" as
    // well.
    EXPECT_EQ(userrequest::ReadUsersByCondition(1, "1 = 1", nullptr), 0);
}

// The wrappers reduce the reply's code to 1 or 0, but with different tests. DeleteUser takes "2"
// as success because it is above 0, while HasManagerRight turns the same "2" into 0 because it
// accepts exactly 1.
TEST_F(RequestWrappersTest, CodesAreTestedAsEachWrapperSays) {
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* code;
        int result;
    };
    const Case cases[] = {
        {"DeleteUser counts any code above 0", [] { return userrequest::DeleteUser("U1"); }, "2", 1},
        {"DeleteUser refuses 0", [] { return userrequest::DeleteUser("U1"); }, "0", 0},
        {"DeleteUser refuses -2", [] { return userrequest::DeleteUser("U1"); }, "-2", 0},
        {"HasManagerRight wants exactly 1", [] { return userrequest::HasManagerRight("U1", 3); }, "2", 0},
        {"HasManagerRight", [] { return userrequest::HasManagerRight("U1", 3); }, "1", 1},
        {"IsUserInDepart", [] { return userrequest::IsUserInDepart("D1", "U1"); }, "1", 1},
        {"ClearUserMac wants exactly 1", [] { return userrequest::ClearUserMac("U1"); }, "3", 0},
    };
    for (const Case& c : cases) {
        Answer(ServiceReply(c.code));
        EXPECT_EQ(c.call(), c.result) << c.name;
    }
}

TEST_F(RequestWrappersTest, WritesReadTheStoredRecordBack) {
    CTeamadminInfo stored = SampleUser();
    SetInfoText(stored.UserCode, "20260001");
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "张三");
    // On success the record in the reply replaces the caller's, which is how a new user learns the
    // identifier and code given by the service. The caller passed a name and nothing else.
    Answer(ServiceReply("1").Record(stored));
    EXPECT_EQ(userrequest::AddUser(user), 1);
    EXPECT_EQ(GetInfoText(user.UserID), "SU261215000001");
    EXPECT_EQ(GetInfoText(user.UserCode), "20260001");

    CTeamadminInfo refused{};
    SetInfoText(refused.UserName, "李四");
    // Code -2 becomes result 0, and the caller's record keeps its name and its empty identifier.
    Answer(ServiceReply("-2"));
    EXPECT_EQ(userrequest::AddUser(refused), 0);
    EXPECT_EQ(GetInfoText(refused.UserName), "李四");
    EXPECT_EQ(GetInfoText(refused.UserID), "");
}

TEST_F(RequestWrappersTest, TextRepliesTurnASingleSpaceIntoAnEmptyText) {
    Answer(ServiceReply("1").Text("0").Text(""));
    int32_t lock = -1;
    // Starts non-empty, so the empty result below must have been written by the wrapper.
    std::string address = "x";
    EXPECT_EQ(userrequest::GetUserMacBinding("U1", lock, address), 1);
    EXPECT_EQ(lock, 0);
    EXPECT_EQ(address, "");

    Answer(ServiceReply("1").Text("2.1.0").Text("http://update.example/setup").Text(""));
    std::string version, path, notes = "x";
    EXPECT_EQ(userrequest::GetProductVersion("P1", version, path, notes), 1);
    EXPECT_EQ(version, "2.1.0");
    EXPECT_EQ(path, "http://update.example/setup");
    EXPECT_EQ(notes, "");

    // For CountUsers the code is the count itself: "12" gives result 1 and count 12. A count of 0
    // gives result 0, the same value as an offline refusal, so the result alone doesn't tell the
    // two apart.
    Answer(ServiceReply("12"));
    int32_t count = 0;
    EXPECT_EQ(userrequest::CountUsers(count), 1);
    EXPECT_EQ(count, 12);
    Answer(ServiceReply("0"));
    EXPECT_EQ(userrequest::CountUsers(count), 0);
}

// The result tells whether the text was stored whole: 1 for whole, 0 for cut or for a null field.
// The limit counts bytes without the terminator.
TEST(CopyTextToField, CopiesWholeTextsAndCutsLongOnesAtACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t maxLength;
        std::string stored;
        int result;
    };
    // "ab张三" takes 6 bytes, two for each Chinese character. With limit 3 the first one would be
    // split, so the copy stops at "ab"; with limit 6 everything fits. A text ends at its first
    // zero byte, and what follows it does not count as cut.
    const Case cases[] = {
        {"abcdefghijklmnopqrst", 14, "abcdefghijklmn", 0},
        {"abcdefghijklmn", 14, "abcdefghijklmn", 1},
        {"ab张三", 3, "ab", 0},
        {"ab张三", 6, "ab张三", 1},
        {std::string("ab\0cd", 5), 14, "ab", 1},
        {"", 14, "", 1},
    };
    for (const Case& c : cases) {
        char field[16];
        // Filling the field first makes a missing terminator visible, as the comparison would read
        // on into the x bytes.
        std::memset(field, 'x', sizeof field);
        EXPECT_EQ(CopyTextToField(field, c.text, c.maxLength), c.result) << c.text;
        EXPECT_EQ(std::string(field), c.stored) << c.text;
    }
    EXPECT_EQ(CopyTextToField(nullptr, "a", 14), 0);
}

}  // namespace

// Slots, failed transfers, non-200 replies and the library-wide calls.
#include "net/http/Webrelay.h"
#include "net/http/WebrelayApp.h"
#include "net/http/tests/WebrelayTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using webrelaytest::RefusingPort;
using webrelaytest::ScriptedReply;

// Runs the relay's calls against a scripted local server and checks what a caller gets when slots
// run out, the server answers 500, a body stops early, a port refuses or the session record is
// damaged. Three results matter: the return code, the reply message, whose write position stays 0
// when nothing was written, and the message boxes shown. Where a test logs in first, that login is
// entry 0 of the server's request list, so later indexes count from it. Connection numbers in that
// list tell whether a slot kept its handle or opened a new one.
TEST_F(WebrelayTest, AFifthConcurrentRequestFailsAtOnceAndSlotsComeBack) {
    LoginWithToken("t");
    // Set after the login, so the login itself is not held; the final true makes the server hold
    // the replies that follow until ReleaseHeld.
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "rows", 0, true});
    std::vector<std::future<int>> running;
    for (int i = 0; i < 4; ++i) {
        running.push_back(std::async(std::launch::async, [this, i] {
            Message reply;
            return Database(200, "select 1", TempPath("r" + std::to_string(i) + ".txt"), reply.msg);
        }));
    }
    // Without this wait the fifth call could run before the four threads have taken their slots,
    // and would then be held instead of refused.
    ASSERT_TRUE(m_server.WaitForHeld(4));
    Message fifth;
    EXPECT_EQ(Database(200, "select 1", TempPath("r5.txt"), fifth.msg), -1);
    Message typeReply;
    // Slots are shared by the kinds of request: four database calls also leave none for a
    // user-type query.
    EXPECT_EQ(UserType(typeReply.msg), -1);
    EXPECT_EQ(m_server.Requests().size(), 5u);  // the login and the four held requests

    m_server.ReleaseHeld();
    // get() waits until the call has returned and its slot is free, so the request below cannot
    // meet a full set.
    for (auto& result : running) EXPECT_EQ(result.get(), 0);
    Message after;
    EXPECT_EQ(Database(200, "select 1", TempPath("r6.txt"), after.msg), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WebrelayTest, ServerErrorsFailWithoutMessageAndTheNextRequestConnectsAnew) {
    LoginWithToken("t");
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "3"});
    Message first;
    ASSERT_EQ(Database(200, "select 1", TempPath("r.txt"), first.msg), 0);
    Message second;
    ASSERT_EQ(Database(200, "select 1", TempPath("r.txt"), second.msg), 0);
    // A successful request keeps its connection for the next one.
    auto requests = m_server.Requests();
    EXPECT_EQ(requests[2].connection, requests[1].connection);

    // The header still says SUCCESS, so only the HTTP status can turn this reply into a failure.
    const ScriptedReply failure{500, "Internal Server Error", {"OpStatus: SUCCESS"}, "oops"};
    m_server.QueueReply(failure);
    Message dbReply;
    // The file exists from the two successful calls above, so its absence afterwards shows that an
    // older result is removed too.
    EXPECT_EQ(Database(200, "select 1", TempPath("r.txt"), dbReply.msg), -1);
    EXPECT_EQ(dbReply.msg.GetFifo().GetWritePosition(), 0u);
    // The error page is no result: the result file is gone.
    EXPECT_FALSE(std::filesystem::exists(TempPath("r.txt")));
    m_server.QueueReply(failure);
    Message typeReply;
    EXPECT_EQ(UserType(typeReply.msg), -1);
    EXPECT_EQ(typeReply.msg.GetFifo().GetWritePosition(), 0u);
    m_server.QueueReply(failure);
    Message loginReply;
    EXPECT_EQ(Login(loginReply.msg), -1);
    EXPECT_EQ(loginReply.msg.GetFifo().GetWritePosition(), 0u);
    EXPECT_TRUE(Messages().empty());

    // Each failure released the slot's handle: every later request came on a new connection.
    Message next;
    ASSERT_EQ(UserType(next.msg), 0);
    requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 7u);
    // Entry 0 is the login, 1 and 2 the good queries, 3 to 5 the failures and 6 the final query.
    // The loop starts at 4 because entry 3 follows a success and may reuse that connection.
    for (std::size_t i = 4; i < requests.size(); ++i) EXPECT_NE(requests[i].connection, requests[i - 1].connection);
}

TEST_F(WebrelayTest, ResultCutOffInTheBodyLeavesNoFile) {
    LoginWithToken("t");
    const std::string resultFile = TempPath("cut/r.txt");
    // A folder of its own lets the emptiness check below also catch a partial file under another
    // name.
    std::filesystem::create_directories(TempPath("cut"));
    std::ofstream(resultFile) << "an older result";
    ScriptedReply cutOff{200, "OK", {"OpStatus: SUCCESS"}, std::string(300000, 'r')};
    // The server stops after 200000 of the 300000 bytes; status and header look good, so only the
    // missing bytes can cause the failure.
    cutOff.cutBodyAt = 200000;
    m_server.QueueReply(cutOff);
    Message reply;
    EXPECT_EQ(Database(200, "select 1", resultFile, reply.msg), -1);
    EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(TempPath("cut"))) << "neither the result nor a part of it is left";
}

TEST_F(WebrelayTest, RefusedConnectionsShowTheMessageAndReturnTheirResults) {
    LoginWithToken("t");
    const uint16_t port = RefusingPort();
    const std::wstring prefix = L"无法访问协同Web服务!  ( http://127.0.0.1:" + std::to_wstring(port) + L"/api/";

    Message loginReply;
    // A refused connection gives -2 for the login and the user-type query, but -1 for the database
    // call.
    EXPECT_EQ(HttpworkLogin(7, "Teamlogin", TestUser(), m_host, port, loginReply.msg), -2);
    Message dbReply;
    EXPECT_EQ(Database(200, "select 1", TempPath("r.txt"), dbReply.msg, 0, port), -1);
    EXPECT_FALSE(std::filesystem::exists(TempPath("r.txt")));
    Message typeReply;
    EXPECT_EQ(UserType(typeReply.msg, port), -2);

    // The boxes come in call order, one for each call, each naming the full address that was
    // tried.
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{prefix + L"Account/Login )", prefix + L"RkDbOp/FillStream )",
                                                     prefix + L"Account/GetUserType )"}));
    for (const auto& box : m_responder->messageBoxes()) EXPECT_EQ(box.flags, platform::MB_OK);
    for (Message* reply : {&loginReply, &dbReply, &typeReply}) EXPECT_EQ(reply->msg.GetFifo().GetWritePosition(), 0u);

    // The failed login left no login behind.
    char token[kWebrelayTokenSize];
    // The login at the top had succeeded, so -1 here means the failed one dropped the earlier
    // token.
    EXPECT_EQ(HttpworkLoginToken(token), -1);
}

TEST_F(WebrelayTest, DamagedSessionRecordStopsEveryTransfer) {
    GetWebrelayApp().Session().DamageGuardForTest();
    Message request;
    request.msg.SetMsgId(1040);
    Message reply;
    EXPECT_EQ(HttpworkTransMsg(m_host, m_server.Port(), request.msg, reply.msg, 0), -1);
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"对不起，程序出现错误！ 建议重新启动该程序。"}));
    // The record is checked before the network is touched: the server saw no connection at all.
    EXPECT_EQ(m_server.Connections(), 0);
    // Setting the record up again is enough for the same request to go through.
    GetWebrelayApp().Session().SetUp();
    EXPECT_EQ(HttpworkTransMsg(m_host, m_server.Port(), request.msg, reply.msg, 0), 0);
}

TEST_F(WebrelayTest, LoginReleasesTheHandlesOfFreeSlots) {
    LoginWithToken("t");
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "3"});
    Message reply;
    ASSERT_EQ(UserType(reply.msg), 0);
    LoginWithToken("t2");
    Message again;
    ASSERT_EQ(UserType(again.msg), 0);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // The user-type query reused the first login's connection; the second
    // login opened a new one.
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_NE(requests[2].connection, requests[1].connection);
    // The connection opened by the second login is kept in turn for the query after it.
    EXPECT_EQ(requests[3].connection, requests[2].connection);
}

TEST_F(WebrelayTest, LibraryWideCallsKeepTheirFixedAnswers) {
    EXPECT_EQ(HttpworkTransInit(), 0);
    EXPECT_EQ(NET_HttpworkTransInit(), 0);
    EXPECT_EQ(HttpworkTransFini(), 0);
    for (int state : {-1, 0, 1, 2}) {
        Http_SetNetworkBadState(state);
        // The state just set is not read back: the answer is 0 for each value tried.
        EXPECT_EQ(Http_GetNetworkBadState(state), 0);
    }
    // The transport still works after HttpworkTransFini.
    LoginWithToken("t");
}

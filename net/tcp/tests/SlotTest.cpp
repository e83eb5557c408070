// Connection slots: the pool, connecting and greeting, and the failures
// reported through the message sink.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

using collabtest::PeerReply;
using collabtest::PeerRequest;

TEST_F(SockrelayTest, FiveConcurrentRequestsUseFourSlotsAndRefuseTheFifth) {
    m_peer.SetHandler([](const PeerRequest& request) {
        PeerReply reply = collabtest::CollabTestPeer::EmptyReply(request);
        // Held until the fifth request has its answer (EndDelays below): a
        // fixed short delay would let a slot come free first on a busy machine.
        reply.delayMs = 30000;
        return reply;
    });
    std::array<int, 5> results{};
    std::array<std::chrono::milliseconds, 5> took{};
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) {
        // The index is copied because the loop goes on changing it, while the arrays are shared by
        // reference. Each thread writes only its own element and the elements are read after the
        // joins, so no lock is needed.
        threads.emplace_back([&, i] {
            CAutoBuf requestBlock(1024), replyBlock(1024);
            CMsgContent request(requestBlock), reply(replyBlock);
            request.SetMsgId(20);
            auto start = std::chrono::steady_clock::now();
            results[i] = Send(request, reply);
            took[i] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        });
        if (i == 3) {
            // Four requests at the peer mean four slots in use before the fifth thread starts.
            // This is an EXPECT because an ASSERT would leave the test with threads not joined,
            // which ends the process.
            EXPECT_TRUE(m_peer.WaitForRequests(4, 20000)) << "four requests reach the slow peer";
        }
    }
    // The four replies wait until the fifth request has its answer.
    threads[4].join();
    // Only now may the held replies go out; released before the join, they could free a slot for
    // the fifth request.
    m_peer.EndDelays();
    for (auto& thread : threads) {
        // The fifth thread is already joined, and joining it again would throw.
        if (thread.joinable()) thread.join();
    }
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 4);
    EXPECT_EQ(results[4], -1) << "the fifth finds no free slot";
    EXPECT_LT(took[4].count(), 1000) << "and does not wait for one";
    EXPECT_EQ(m_peer.ConnectionCount(), 4);
    for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(IsSlotConnected(slot)) << slot;
    // Lending and connection are separate: all four slots are back in the pool while their
    // connections stay open.
    EXPECT_EQ(ConnectionPool().GetResCount(), 4);
}

// The pool lends the slot added last. Slot 3 goes out, comes back on top and is lent again, so the
// other slots are never needed.
TEST_F(SockrelayTest, RequestsOneAtATimeAllTravelOnSlotThree) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    for (int i = 0; i < 3; ++i) {
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(21);
        ASSERT_EQ(Send(request, reply), 0);
    }
    EXPECT_EQ(m_peer.ConnectionCount(), 1) << "a connected slot stays connected between requests";
    EXPECT_TRUE(IsSlotConnected(3));
    EXPECT_FALSE(IsSlotConnected(2));
}

TEST_F(SockrelayTest, MissingGreetingFailsTheConnection) {
    m_peer.SetGreeting(false);
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(22);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(request, reply), -2);
    // The client has to wait for the greeting before it gives up. An early failure would mean it
    // did not wait, as with a refused connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(Messages(), std::vector<std::string>{"与服务器通信时出错，请联系系统管理员"});
    EXPECT_FALSE(IsSlotConnected(3));
}

TEST_F(SockrelayTest, UnreachableServerFailsWithItsNameInTheMessage) {
    // Starting and stopping a peer yields a port number that was free a moment ago, so the
    // connection is refused at once.
    collabtest::CollabTestPeer closed;
    ASSERT_TRUE(closed.Start());
    const uint16_t port = closed.Port();
    closed.Stop();  // nothing listens there any more
    struct Case {
        std::string server;
        int dispMsg;
        std::vector<std::string> messages;
    };
    // The cases are a refused connection, an empty server name, which leaves a blank before the
    // colon, and dispMsg 0, which silences the message but not the error code.
    const Case cases[] = {
        {m_host, 1, {"无法连接到协同服务器!  ( 127.0.0.1:" + std::to_string(port) + " )"}},
        {"", 1, {"无法连接到协同服务器!  ( :" + std::to_string(port) + " )"}},
        {m_host, 0, {}},
    };
    for (const Case& c : cases) {
        m_responder->clear();
        sockrelay::Options().dispMsg = c.dispMsg;
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(23);
        EXPECT_EQ(NetworkTransMsg(c.server, port, request, reply), -2) << c.server;
        EXPECT_EQ(Messages(), c.messages) << c.server;
        // Checked after every case, since a slot lost on each failure would soon leave the pool
        // empty.
        EXPECT_EQ(ConnectionPool().GetResCount(), 4) << "the slot went back to the pool";
    }
}

TEST_F(SockrelayTest, MissingUploadFileKeepsTheConnection) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent first(requestBlock), reply(replyBlock);
    first.SetMsgId(24);
    ASSERT_EQ(Send(first, reply), 0);

    CMsgContent request(requestBlock);
    request.SetMsgId(24);
    auto missing = std::filesystem::temp_directory_path() / UniqueName("missing");
    request.SetLocalFile(missing.c_str(), 1);
    // The result is -1 and not the -2 of a failed connection: the request fails on its own file,
    // and the connected slot stays usable.
    EXPECT_EQ(Send(request, reply), -1);
    EXPECT_TRUE(IsSlotConnected(3));

    CMsgContent again(requestBlock);
    again.SetMsgId(24);
    EXPECT_EQ(Send(again, reply), 0);
    EXPECT_EQ(m_peer.ConnectionCount(), 1) << "no new connection, no new greeting";
}

TEST_F(SockrelayTest, DisconnectRefusesSlotsOutsideTheRequestSlots) {
    EXPECT_EQ(CClientThread::Disconnect(4), -1);
    EXPECT_EQ(CClientThread::Disconnect(-1), -1);
    // Slot 2 is within the range 0 to 3 but has no connection, so the answer is the same -1 as for
    // a slot outside it.
    EXPECT_EQ(CClientThread::Disconnect(2), -1) << "not connected";
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    EXPECT_EQ(CClientThread::NetworkTransMsg(m_host, m_peer.Port(), request, reply, 4), -1);
    // Slot 4 was refused before any connection was tried.
    EXPECT_EQ(m_peer.ConnectionCount(), 0);
}

// The pool works as a stack and answers -1 when empty. After adding 0 to 3 it lends 3, then 2; the
// returned 3 is lent next, and 0 and 1 remain, which gives the final count of 2.
TEST_F(SockrelayTest, PoolLendsTheLastSlotAdded) {
    CConnRes pool;
    EXPECT_EQ(pool.GetRes(), -1);
    for (int slot : {0, 1, 2, 3}) pool.AddRes(slot);
    EXPECT_EQ(pool.GetResCount(), 4);
    EXPECT_EQ(pool.GetRes(), 3);
    EXPECT_EQ(pool.GetRes(), 2);
    pool.PutRes(3);
    EXPECT_EQ(pool.GetRes(), 3);
    EXPECT_EQ(pool.GetResCount(), 2);
}

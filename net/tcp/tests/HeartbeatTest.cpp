// The heartbeat of the connected slots, the probe on slot 4 and the network
// state they keep; each tick is driven directly.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"

using collabtest::CollabTestPeer;
using collabtest::HeartbeatMode;

namespace {

// Carries out one exchange with an empty message of the given id. The ASSERT ends this helper
// alone: a failed exchange marks the test as failed, but the caller's next lines still run.
void SendOne(SockrelayTest*, const std::string& host, uint16_t port, uint32_t id) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(id);
    ASSERT_EQ(NetworkTransMsg(host, port, request, reply), 0);
}

}  // namespace

TEST_F(SockrelayTest, TickWithoutConnectionsSendsNothing) {
    EXPECT_EQ(NetworkHearBeat(), 0);
    EXPECT_EQ(m_peer.ConnectionCount(), 0);
    EXPECT_EQ(NetworkIsBadState(0), 0);
}

TEST_F(SockrelayTest, HeartbeatPacketOfAConnectedSlot) {
    SendOne(this, m_host, m_peer.Port(), 30);
    // The peer records the whole byte stream of a connection, so the length before the tick marks
    // where the heartbeat begins.
    const std::size_t before = m_peer.Received(0).size();
    ASSERT_EQ(NetworkHearBeat(), 0);
    // A 10-byte little-endian header, then 16 bytes of text: 0x00030000, the 16-bit ID 0x2714
    // (10004) and the length 0x10 (16). The explicit count of 10 is needed because the literal
    // starts with a zero byte, where a plain conversion to std::string would stop.
    const std::string heartbeat = std::string("\x00\x00\x03\x00\x14\x27\x10\x00\x00\x00", 10) + "Heart_beat_HEART";
    EXPECT_EQ(m_peer.Received(0).substr(before), heartbeat) << "ID 10004: the counter after one exchange is 4";
    EXPECT_EQ(m_peer.HeartbeatCount(), 1);
    EXPECT_EQ(CClientThread::Slot(3).counter, 5);
    SendOne(this, m_host, m_peer.Port(), 30);  // the slot still speaks in step
}

TEST_F(SockrelayTest, WrongHeartbeatAnswerLeavesTheStateGood) {
    SendOne(this, m_host, m_peer.Port(), 31);
    m_peer.SetHeartbeatMode(HeartbeatMode::WrongId);
    EXPECT_EQ(CClientThread::HeartBeat(3), -1);
    EXPECT_EQ(CClientThread::HeartBeat(2), -1) << "not connected";
    EXPECT_EQ(CClientThread::HeartBeat(4), -1) << "out of range";
    EXPECT_EQ(NetworkHearBeat(), 0);
    EXPECT_EQ(NetworkIsBadState(0), 0);
}

TEST_F(SockrelayTest, DeadServerTurnsTheStateBadAndItsReturnGood) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);

    m_peer.Refuse();
    // The tick returns 0 even when it turns the state bad, so the outcome has to be read with
    // NetworkIsBadState.
    ASSERT_EQ(NetworkHearBeat(), 0);
    EXPECT_EQ(NetworkIsBadState(0), 1);
    EXPECT_EQ(sockrelay::LoginSlot().load(), -1);
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(200);
    EXPECT_EQ(Send(request, reply), -1);

    ASSERT_EQ(NetworkHearBeat(), 0);  // still refused: the probe fails
    EXPECT_EQ(NetworkIsBadState(0), 1);

    ASSERT_TRUE(m_peer.Resume());
    ASSERT_EQ(NetworkHearBeat(), 0);
    EXPECT_EQ(NetworkIsBadState(0), 0) << "the probe was answered and the login completed";
    EXPECT_EQ(m_peer.ProbeCount(), 1);
    auto requests = m_peer.Requests();
    // The test logged in once, before the refusal. A message 0 as the last request therefore comes
    // from the tick, which logs in again by itself after an answered probe.
    EXPECT_EQ(requests.back().MsgId(), 0u);

    CMsgContent again(requestBlock);
    again.SetMsgId(200);
    EXPECT_EQ(Send(again, reply), 0);
}

TEST_F(SockrelayTest, ProbeIdStaysTheSameOnOneConnection) {
    SetServerInfo(m_host, m_peer.Port());
    // Sets the bad state by hand, with no request sent before, so the tick goes to the probe and
    // the first connection the peer sees is the probe's.
    NetworkBadState(1);
    for (int tick = 0; tick < 2; ++tick) ASSERT_EQ(NetworkHearBeat(), 0);
    // Nothing is stored but the server: the login after each probe has no
    // subsystem name and fails, so the state stays bad.
    EXPECT_EQ(NetworkIsBadState(0), 1);
    EXPECT_EQ(m_peer.ProbeCount(), 2);
    EXPECT_EQ(m_peer.ConnectionCount(), 1) << "slot 4 is kept between probes";
    // The ID bytes 20 4E are 0x4E20, that is 20000. Both probes carry it, whereas a heartbeat on a
    // request slot moves the counter on, as from 4 to 5 above.
    const std::string probe = std::string("\x00\x00\x03\x00\x20\x4E\x10\x00\x00\x00", 10) + "Heart_beat_HEART";
    EXPECT_EQ(m_peer.Received(0), probe + probe);
}

TEST_F(SockrelayTest, SilentServerStillAcceptingKeepsTheStateGood) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);
    // The heartbeat gets no answer here, but the peer still listens, unlike after Refuse(). That
    // difference decides between a good and a bad state.
    m_peer.SetHeartbeatMode(HeartbeatMode::Close);
    ASSERT_EQ(NetworkHearBeat(), 0);
    EXPECT_EQ(NetworkIsBadState(0), 0) << "a plain connect still reaches the server";
}

TEST_F(SockrelayTest, ProbeShowsNoMessages) {
    SetServerInfo(m_host, m_peer.Port());
    NetworkBadState(1);
    m_peer.SetGreeting(false);
    ASSERT_EQ(NetworkHearBeat(), 0);
    EXPECT_EQ(m_peer.ProbeCount(), 0) << "slot 4 was never greeted";
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(NetworkIsBadState(0), 1);
}

/*
 * Surrounds each transport test with a known state and gives it helpers to talk to the peer. Setup
 * starts the transport, resets it, installs the message box recorder and then starts the peer;
 * teardown stops the peer before it resets the transport again. The helpers write a request into a
 * local block, send it to the peer's current port and read the text fields of the reply. The reset
 * acts on state shared by the whole process, so tests of this class have to run one after another.
 */
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/SockrelayApp.h"
#include "platform/os/TextCodec.h"

#include <unistd.h>

#include <chrono>
#include <thread>

void SockrelayTest::SetUp() {
    // The library's own first heartbeat runs once at load; it is let finish
    // so that it cannot meet a test's connections.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wait gives up after ten seconds, so setup goes on without a tick rather than hanging.
    while (GetSockrelayApp().GetTimer().GetTickCount() < 1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed ASSERT leaves SetUp early, but GoogleTest still runs TearDown, which therefore
    // meets a peer never started and an empty m_sink.
    ASSERT_EQ(NetworkTransInit(), 0);
    ResetTransport();
    m_responder = std::make_shared<platform::ScriptedPromptResponder>();
    m_sink = std::make_unique<platform::ScopedPromptSink>(m_responder);
    ASSERT_TRUE(m_peer.Start());
}

void SockrelayTest::TearDown() {
    m_peer.Stop();
    ResetTransport();
    // The sink goes last, so a message box raised during the reset still reaches the responder.
    m_sink.reset();
}

void SockrelayTest::ResetTransport() {
    sockrelay::DisconnectFreeSlots();
    // Between tests no slot is lent: the pool gets back its first order.
    while (ConnectionPool().GetRes() >= 0) {
    }
    // The pool was drained first, so no slot is entered twice; the slots return in ascending order
    // from 0.
    for (int slot = 0; slot < CClientThread::kRequestSlots; ++slot) ConnectionPool().AddRes(slot);
    CClientThread::NetworkTransClose(CClientThread::kProbeSlot);
    sockrelay::ClearLoginState();
    sockrelay::BadNetState() = 0;
    sockrelay::Options().dispMsg = 1;
    sockrelay::Options().timeoutSec = 30;
    sockrelay::Options().autoLink = 1;
}

int SockrelayTest::Send(const CMsgContent& request, CMsgContent& reply) { return Send(m_host, request, reply); }

int SockrelayTest::Send(const std::string& server, const CMsgContent& request, CMsgContent& reply) {
    return NetworkTransMsg(server, m_peer.Port(), request, reply);
}

CTeamadminInfo SockrelayTest::TestUser() {
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "zhang");
    SetInfoText(user.UserName, "张三");
    SetInfoText(user.UserPwd, "0123456789abcdef0123456789abcdef");
    SetInfoText(user.MAC, "001122334455");
    return user;
}

// The peer's default handler replies without fields, so a test sets LoginHandler before it calls
// this.
int SockrelayTest::Login(CMsgContent& reply, const char* subsystem) {
    return NetworkLogin(7, subsystem, TestUser(), m_host, m_peer.Port(), reply);
}

std::vector<std::string> SockrelayTest::ReadOption(const std::string& name) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(static_cast<uint32_t>(-1));
    request.WriteString(name.c_str());
    // EXPECT is used because ASSERT cannot leave a function that returns a value; after a failure
    // the fields are still read.
    EXPECT_EQ(Send(request, reply), 0);
    return TextFields(reply);
}

std::string SockrelayTest::SetOption(const std::string& name, const std::string& value) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(static_cast<uint32_t>(-2));
    request.WriteString(name.c_str());
    request.WriteString(value.c_str());
    EXPECT_EQ(Send(request, reply), 0);
    auto fields = TextFields(reply);
    // A reply without fields and one whose first field is empty both give an empty string.
    return fields.empty() ? std::string() : fields.front();
}

std::vector<std::string> SockrelayTest::Messages() const {
    std::vector<std::string> texts;
    for (const auto& box : m_responder->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
    return texts;
}

std::vector<std::string> SockrelayTest::TextFields(CMsgContent& message) {
    std::vector<std::string> fields;
    for (;;) {
        int error = 0;
        std::string text = message.ReadString(&error);
        if (error != 0) break;
        fields.push_back(text);
    }
    return fields;
}

std::string UniqueName(const std::string& stem) {
    static int serial = 0;
    // The process id separates parallel test processes and the counter separates calls: "log" in
    // process 812 gives "log_812_1", then "log_812_2".
    return stem + "_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
}

// The socket functions of the user client against loopback sockets.

#include "collab/client/ServerSockets.h"
#include "net/http/tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace {

// Port 0 lets the system choose a free port, and getsockname tells which one it chose. No accept
// is needed: the system completes a connection to a listening socket by itself.
TEST(ServerSockets, ProbeServerConnectsToAListenerAndNotToAClosedPort) {
    int listener = -1;
    ASSERT_TRUE(teamlogin::CreateTcpSocket(listener, SOCK_STREAM));
    ASSERT_TRUE(teamlogin::BindSocket(listener, "127.0.0.1", 0));
    ASSERT_TRUE(teamlogin::ListenSocket(listener));
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const uint32_t port = ntohs(address.sin_port);

    EXPECT_EQ(teamlogin::ProbeServer("127.0.0.1", port), 1);
    EXPECT_EQ(teamlogin::ProbeServer("localhost", port), 1);
    EXPECT_TRUE(teamlogin::CloseSocket(listener));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(teamlogin::ProbeServer("127.0.0.1", webrelaytest::RefusingPort()), 0);
    EXPECT_EQ(teamlogin::ProbeServer("", port), 0) << "a name that does not resolve";
    // 70000 does not fit into 16 bits; cut to them it would become 4464, so it has to be refused
    // before connecting.
    EXPECT_EQ(teamlogin::ProbeServer("127.0.0.1", 70000), 0);
    // Together the three failures must take less than three full timeouts, so they may not all
    // wait theirs out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3 * teamlogin::kProbeConnectTimeoutMs / 1000));
}

TEST(ServerSockets, SendAllAndReceiveAllMoveWholeBuffersAndStopOnAClosedPeer) {
    int pair[2];
    // The pair is non-blocking, so both functions have to wait for readiness themselves when the
    // socket is full or empty.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    const std::string message(200000, 'm');
    std::string received(message.size(), '\0');
    uint32_t sent = 0;
    uint32_t got = 0;
    // A second thread reads because the message may exceed the socket's buffer, and SendAll would
    // then wait for a reader until its time ran out.
    std::thread reader([&] { teamlogin::ReceiveAll(pair[1], received.data(), static_cast<uint32_t>(received.size()), got, 5000); });
    EXPECT_TRUE(teamlogin::SendAll(pair[0], message.data(), static_cast<uint32_t>(message.size()), sent, 5000));
    // Joining comes first because the reader thread writes got and received.
    reader.join();
    EXPECT_EQ(sent, message.size());
    EXPECT_EQ(got, message.size());
    EXPECT_EQ(received, message);

    EXPECT_TRUE(teamlogin::ShutdownSocket(pair[0]));
    char byte = 0;
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint32_t once = 1;
    EXPECT_TRUE(teamlogin::ReceiveOverlapped(pair[1], &byte, 1, once, 1000));
    EXPECT_EQ(once, 0u) << "the peer closed";
    // The same end of stream is a failure here, because ReceiveAll was asked for one byte and got
    // none.
    EXPECT_FALSE(teamlogin::ReceiveAll(pair[1], &byte, 1, once, 1000));
    EXPECT_EQ(once, 0u);
    teamlogin::CloseSocket(pair[0]);
    teamlogin::CloseSocket(pair[1]);
}

TEST(ServerSockets, ResolveHostAddressGivesADottedAddressOrNothing) {
    EXPECT_EQ(teamlogin::ResolveHostAddress("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(teamlogin::ResolveHostAddress("localhost"), "127.0.0.1");
    EXPECT_EQ(teamlogin::ResolveHostAddress(""), "");
    // The path is that of the library holding the function, not of the test program.
    EXPECT_EQ(teamlogin::GetModuleFilePath().filename(), "Teamlogin.so");
}

}  // namespace

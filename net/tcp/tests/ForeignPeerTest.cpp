// The TCP transport pointed at a port where another kind of server listens,
// as when the server type is probed on the web service's port or a setting
// names the wrong port: real servers (Python's http.server, which waits for
// a request, and pyftpdlib, which greets first) started as child processes
// on loopback. Whatever they send, a request fails within the time-outs and
// nothing of their bytes becomes a reply.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "collab/common/CAutoBuf.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/tests/LoopbackServers.h"


#include <chrono>
#include <filesystem>
#include <thread>

namespace {

constexpr char kPython[] = "/usr/bin/python3";

// Serves argv[1] on loopback port argv[2] over FTP (anonymous, read only).
constexpr char kFtpScript[] = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
FTPServer(("127.0.0.1", int(sys.argv[2])), handler).serve_forever()
)PY";

// A server of another protocol on a free loopback port; null (with `error`)
// when it cannot be started.
std::unique_ptr<platform::ChildProcess> StartForeignServer(bool ftp, const std::filesystem::path& folder,
                                                           uint16_t& port, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(kPython, ec)) {
        error = std::string(kPython) + " is not installed";
        return nullptr;
    }
    platform::ChildProcess::Options options;
    options.quiet = true;
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = freeLoopbackPort();
        const std::vector<std::string> arguments =
            ftp ? std::vector<std::string>{"-c", kFtpScript, folder.string(), std::to_string(port)}
                : std::vector<std::string>{"-m", "http.server", "--bind", "127.0.0.1", "--directory", folder.string(),
                                           std::to_string(port)};
        auto server = platform::ChildProcess::start(kPython, arguments, options, &error);
        if (!server) return nullptr;
        for (int wait = 0; wait < 500 && server->isRunning(); ++wait) {
            if (loopbackPortAccepts(port)) return server;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    error = ftp ? "the FTP server did not start (is python3-pyftpdlib installed?)" : "http.server did not start";
    return nullptr;
}

}  // namespace

TEST_F(SockrelayTest, AServerOfAnotherProtocolOnThePortIsAFailureWithinTheTimeouts) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / UniqueName("foreign");
    std::filesystem::create_directories(folder);
    const struct {
        const char* server;
        bool ftp;
    } cases[] = {{"web server, silent until asked", false}, {"FTP server, greets first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        uint16_t port = 0;
        std::string error;
        auto server = StartForeignServer(c.ftp, folder, port, error);
        if (!server) {
            std::filesystem::remove_all(folder);
            GTEST_SKIP() << "no " << c.server << " to test against: " << error;
        }
        // The probe (message 3) and an ordinary request (message 15).
        for (const uint32_t id : {3u, 15u}) {
            SCOPED_TRACE(id);
            ResetTransport();
            ASSERT_EQ(SetOption("timeout", "2"), "1");
            CAutoBuf requestBlock(1024), replyBlock(1024);
            CMsgContent request(requestBlock), reply(replyBlock);
            request.SetMsgId(id);
            request.WriteString("hello");
            const auto start = std::chrono::steady_clock::now();
            EXPECT_NE(NetworkTransMsg(m_host, port, request, reply), 0);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The greeting is waited for 2 s, every later receive for the 2 s time-out.
            EXPECT_LT(seconds, 8.0);
            EXPECT_TRUE(TextFields(reply).empty()) << "nothing of the server's bytes is a reply";
        }
    }
    std::filesystem::remove_all(folder);
}

#include "net/call/tests/support/LoopbackFtpServer.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace netcalltest {

namespace {

// Serves argv[1] to user argv[2] with password argv[3] on a free loopback
// port, written to the file argv[4] once listening; ends when its parent
// process is gone.
constexpr char kServerScript[] = R"(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, port_file = sys.argv[1:5]
parent = os.getppid()
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "auth_failed_timeout": 0})
server = FTPServer(("127.0.0.1", 0), handler)
with open(port_file + ".part", "w") as out:
    out.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".part", port_file)
while os.getppid() == parent:
    server.serve_forever(timeout=0.2, blocking=False)
server.close_all()
)";

constexpr char kPython[] = "/usr/bin/python3";

}  // namespace

LoopbackFtpServer::LoopbackFtpServer(std::filesystem::path root) : m_root(std::move(root)) {}

LoopbackFtpServer::~LoopbackFtpServer() = default;

bool LoopbackFtpServer::Start(std::string* error) {
    std::filesystem::create_directories(m_root);
    const std::filesystem::path portFile = m_root.parent_path() / (m_root.filename().string() + ".port");
    std::filesystem::remove(portFile);
    platform::ChildProcess::Options options;
    options.quiet = true;
    m_process = platform::ChildProcess::start(
        kPython, {"-c", kServerScript, m_root.string(), kUser, kPassword, portFile.string()}, options, error);
    if (!m_process) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) {
            m_port = static_cast<uint16_t>(port);
            return true;
        }
        if (!m_process->isRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (error) *error = "the FTP server did not start (is python3-pyftpdlib installed?)";
    m_process.reset();
    return false;
}

}  // namespace netcalltest

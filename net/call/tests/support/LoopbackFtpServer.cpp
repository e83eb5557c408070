#include "net/call/tests/support/LoopbackFtpServer.h"

#include "platform/os/tests/LoopbackServers.h"

#include <chrono>

namespace netcalltest {

namespace {

// Serves argv[1] to user argv[2] with password argv[3] on a free loopback
// port, written to the file argv[4] once listening; ends when its parent
// process is gone. argv[5]: 1 for multi-line greeting and login answers;
// argv[6]: bytes a second of each data connection (0 for no limit); argv[7]:
// 1 to refuse EPSV; argv[8]: the address PASV answers name (empty: the
// server's own).
constexpr char kServerScript[] = R"(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, port_file = sys.argv[1:5]
multi_line, rate, without_epsv = sys.argv[5] == "1", int(sys.argv[6]), sys.argv[7] == "1"
passive_address = sys.argv[8]
parent = os.getppid()
login_message = "Welcome.\r\n230-Quota: none.\r\n" + "=" * 80 if multi_line else "Login successful."
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT", msg_login=login_message)
attributes = {"authorizer": authorizer, "auth_failed_timeout": 0}
if multi_line:
    attributes["banner"] = "Test server ready.\r\n220-Authorised use only.\r\n" + "-" * 80
if rate:
    attributes["dtp_handler"] = type("Dtp", (ThrottledDTPHandler,), {"read_limit": rate, "write_limit": rate})
if passive_address:
    attributes["masquerade_address"] = passive_address
if without_epsv:
    attributes["proto_cmds"] = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "EPSV"}
handler = type("Handler", (FTPHandler,), attributes)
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

LoopbackFtpServer::LoopbackFtpServer(std::filesystem::path root, Options options)
    : m_root(std::move(root)), m_options(options) {}

void LoopbackFtpServer::Kill() {
    if (m_process) m_process->terminate();
}

LoopbackFtpServer::~LoopbackFtpServer() = default;

bool LoopbackFtpServer::Start(std::string* error) {
    std::filesystem::create_directories(m_root);
    const std::filesystem::path portFile = m_root.parent_path() / (m_root.filename().string() + ".port");
    std::filesystem::remove(portFile);
    platform::ChildProcess::Options options;
    options.quiet = true;
    m_process = platform::ChildProcess::start(
        kPython, {"-c", kServerScript, m_root.string(), kUser, kPassword, portFile.string(), m_options.multiLineReplies ? "1" : "0",
                  std::to_string(m_options.bytesPerSecond), m_options.withoutEpsv ? "1" : "0",
                  m_options.passiveAddress}, options, error);
    if (!m_process) return false;
    m_port = waitForPortFile(*m_process, portFile, std::chrono::milliseconds(50));
    if (m_port != 0) return true;
    if (error) *error = "the FTP server did not start (is python3-pyftpdlib installed?)";
    m_process.reset();
    return false;
}

}  // namespace netcalltest

#pragma once

#include "platform/os/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// A real FTP server on 127.0.0.1 for tests: Debian's pyftpdlib (run by the
// system's /usr/bin/python3) serving `root` to one user on a free port,
// without TLS. The server ends with the object, and by itself when the test
// process is gone.
namespace netcalltest {

class LoopbackFtpServer {
public:
    static constexpr char kUser[] = "tester";
    static constexpr char kPassword[] = "pw-for-tests";

    explicit LoopbackFtpServer(std::filesystem::path root);
    ~LoopbackFtpServer();
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    // Starts the server and waits until it listens: false (with `error`)
    // when it cannot, e.g. when pyftpdlib is not installed.
    bool Start(std::string* error);

    uint16_t Port() const { return m_port; }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
};

}  // namespace netcalltest

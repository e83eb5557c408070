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

    // How the server behaves beyond plain FTP.
    struct Options {
        // The greeting and the login answer as multi-line replies, some of
        // their inner lines starting with the reply's code and a hyphen.
        bool multiLineReplies = false;
        // Data connections carry at most this many bytes a second (0: no limit).
        int bytesPerSecond = 0;
        // EPSV is refused as an unknown command, as older servers do.
        bool withoutEpsv = false;
        // The address PASV answers name, as a server behind address
        // translation names its outside address (empty: its own).
        std::string passiveAddress;
    };

    explicit LoopbackFtpServer(std::filesystem::path root);
    LoopbackFtpServer(std::filesystem::path root, Options options);
    ~LoopbackFtpServer();
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    // Starts the server and waits until it listens: false (with `error`)
    // when it cannot, e.g. when pyftpdlib is not installed.
    bool Start(std::string* error);

    uint16_t Port() const { return m_port; }
    // Ends the server at once, as a crash or a cut line would, mid-transfer or not.
    void Kill();
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    Options m_options;
    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
};

}  // namespace netcalltest

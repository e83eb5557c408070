#pragma once

#include "platform/os/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace webrelaytest {

// A web service built on Python's own HTTP/1.1 server (http.server of the
// system's /usr/bin/python3), run as a child process on a free loopback port:
// its keep-alive, Expect: 100-continue and close-delimited replies are the
// standard library's, the collaboration endpoints are scripted on top. The
// login accepts user "u" of subsystem 7 and hands out kToken; database
// requests need that token and answer by their database name (see the
// script: "length", "chunked", "close", "http10", "folded", "slow", "cut",
// "cutchunked", "gzip", "redirect", "expect", "error"), their statement
// giving a size where one is needed. "dropnext" arms the server to read
// the next request that comes on a kept connection and close that
// connection without answering; "seen" answers in OpResult how many requests
// arrived since the arming. The result rows of n bytes are
// ResultRows(n). A kept connection that stays idle for `idleSeconds` is
// closed by the server. The server ends with the object, and by itself when
// the test process is gone.
class PythonHttpPeer {
public:
    static constexpr char kToken[] = "real-peer-token";

    PythonHttpPeer(std::filesystem::path folder, double idleSeconds);
    ~PythonHttpPeer();
    PythonHttpPeer(const PythonHttpPeer&) = delete;
    PythonHttpPeer& operator=(const PythonHttpPeer&) = delete;

    // Starts the server and waits until it listens: false (with `error`)
    // when it cannot, e.g. when /usr/bin/python3 is absent.
    bool Start(std::string* error);

    uint16_t Port() const { return m_port; }

    // The bytes of a result of `size` bytes as the server sends it.
    static std::string ResultRows(std::size_t size);

private:
    std::filesystem::path m_folder;
    double m_idleSeconds;
    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
};

}  // namespace webrelaytest

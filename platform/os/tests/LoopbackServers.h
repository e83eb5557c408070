#pragma once

// Shared by the tests that start real servers (Python's, pyftpdlib, nginx)
// as child processes on loopback: a port to give a server that cannot pick
// its own, whether a port accepts connections yet, and the wait for the port
// that a server writes to a file once it listens.

#include "platform/os/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

inline sockaddr_in loopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A loopback port that was free a moment ago; 0 when none could be had.
inline uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

inline bool loopbackPortAccepts(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in address = loopbackAddress(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The port that `server` writes to `portFile` once it listens, read every
// `poll` for up to 20 s; 0 when the server ended or did not write it in time.
inline uint16_t waitForPortFile(platform::ChildProcess& server, const std::filesystem::path& portFile,
                                std::chrono::milliseconds poll) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0 && port <= 65535) return static_cast<uint16_t>(port);
        if (!server.isRunning()) break;
        std::this_thread::sleep_for(poll);
    }
    return 0;
}

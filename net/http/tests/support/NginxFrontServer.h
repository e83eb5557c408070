#pragma once

#include "platform/os/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace webrelaytest {

// Debian's nginx (/usr/sbin/nginx) as the front server of a web service, the
// way services are deployed behind one: one foreground process on a free
// loopback port, its configuration, logs and temporary files in `folder`,
// passing /api/ on to the service at `servicePort` over HTTP/1.1 with kept
// connections. It compresses replies with gzip for clients that accept it
// (chunked, as nginx does for replies it compresses on the fly), takes
// request bodies up to 16 MiB and closes a client connection idle for one
// second. The server ends with the object.
class NginxFrontServer {
public:
    NginxFrontServer(std::filesystem::path folder, uint16_t servicePort);
    ~NginxFrontServer();
    NginxFrontServer(const NginxFrontServer&) = delete;
    NginxFrontServer& operator=(const NginxFrontServer&) = delete;

    // Starts the server and waits until it accepts connections: false (with
    // `error`) when it cannot, e.g. when nginx is not installed.
    bool Start(std::string* error);

    uint16_t Port() const { return m_port; }

private:
    std::filesystem::path m_folder;
    uint16_t m_servicePort;
    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
};

}  // namespace webrelaytest

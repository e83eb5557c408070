/*
 * Runs nginx as a child process in front of a service on another loopback port. Start picks a free
 * port, writes a configuration naming it and the service's port, launches nginx and polls the port
 * until it accepts a connection. Since another process can take the port before nginx binds it, an
 * nginx that exits early leads to a new port and a rewritten configuration, up to five times.
 */
#include "net/http/tests/support/NginxFrontServer.h"

#include "platform/os/tests/LoopbackServers.h"


#include <chrono>
#include <fstream>
#include <thread>

namespace webrelaytest {

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

// Without "daemon off" nginx would fork and its first process exit, so the child being watched
// would look dead. The empty Connection header replaces the "close" nginx sends upstream by
// default, which would defeat "keepalive 4".
std::string Configuration(const std::filesystem::path& folder, uint16_t port, uint16_t servicePort) {
    const std::string dir = folder.string();
    return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\n"
           "error_log " + dir + "/error.log warn;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "  access_log off;\n"
           "  client_body_temp_path " + dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n"
           "  fastcgi_temp_path " + dir + "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n"
           "  scgi_temp_path " + dir + "/scgi;\n"
           "  keepalive_timeout 1s;\n  client_max_body_size 16m;\n"
           "  gzip on;\n  gzip_proxied any;\n  gzip_types *;\n  gzip_min_length 1;\n"
           "  upstream service { server 127.0.0.1:" + std::to_string(servicePort) + "; keepalive 4; }\n"
           "  server {\n"
           "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
           "    location /api/ {\n"
           "      proxy_pass http://service;\n      proxy_http_version 1.1;\n"
           "      proxy_set_header Connection \"\";\n"
           "    }\n"
           "  }\n"
           "}\n";
}

}  // namespace

NginxFrontServer::NginxFrontServer(std::filesystem::path folder, uint16_t servicePort)
    : m_folder(std::move(folder)), m_servicePort(servicePort) {}

NginxFrontServer::~NginxFrontServer() = default;

bool NginxFrontServer::Start(std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(kNginx, ec)) {
        if (error) *error = std::string(kNginx) + " is not installed (Debian package nginx)";
        return false;
    }
    std::filesystem::create_directories(m_folder);
    // A port taken by someone else between the choice and nginx's bind: try another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();  // nginx cannot be asked to pick one
        const std::filesystem::path conf = m_folder / "nginx.conf";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // nginx reads it; a retry overwrites it.
        std::ofstream(conf) << Configuration(m_folder, m_port, m_servicePort);
        platform::ChildProcess::Options options;
        options.quiet = true;
        m_process = platform::ChildProcess::start(
            kNginx, {"-p", m_folder.string(), "-e", (m_folder / "error.log").string(), "-c", conf.string()}, options,
            error);
        if (!m_process) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // An nginx that fails to bind exits, which ends this wait long before the 20 seconds each
        // attempt may take.
        while (m_process->isRunning() && std::chrono::steady_clock::now() < deadline) {
            if (loopbackPortAccepts(m_port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_process.reset();
    }
    if (error) *error = "nginx did not start; see " + (m_folder / "error.log").string();
    m_port = 0;
    return false;
}

}  // namespace webrelaytest

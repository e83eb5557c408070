// Throughput of database results of 1 MB, 50 MB and 200 MB fetched through
// the HTTP transport from the loopback server into a result file, each
// iteration timed next to curl fetching the same reply into a file: libcurl
// in this process over a connection kept open (as the transport keeps its
// own), and the curl program (which starts a process and connects anew each
// time). Each side's time runs from the request to the result file written
// and closed. Every side fetches once untimed first, and which side goes
// first turns from one iteration to the next, so that none always meets the
// memory and page cache another has just given back. The counters give the
// rates and the ratios (transport / reference); the time column is the
// transport's request. The warm-up checks that the transport and libcurl
// each make one request (and one connection, kept) for a fetch. The largest
// result stays under the 256 MiB the transport takes into a result file.
#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/http/Webrelay.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "platform/os/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr uint64_t kMegabyte = 1000u * 1000u;
constexpr char kDbBody[] = "{\"nFuncId\":200,\"strDbName\":\"PLATDB\",\"strSql\":\"select 1\"}";
using Clock = std::chrono::steady_clock;

std::shared_ptr<const std::string> ResultBytes(uint64_t bytes) {
    static std::map<uint64_t, std::shared_ptr<const std::string>> made;
    auto& data = made[bytes];
    if (!data) {
        auto fresh = std::make_shared<std::string>(bytes, '\0');
        for (std::size_t i = 0; i < fresh->size(); ++i) (*fresh)[i] = static_cast<char>('a' + (i * 2654435761u >> 24) % 26);
        data = std::move(fresh);
    }
    return data;
}

std::filesystem::path ScratchPath(const std::string& stem) {
    return std::filesystem::temp_directory_path() / ("webrelay_bench_" + std::to_string(getpid()) + "_" + stem);
}

// The server, answering logins with a token and database requests with the
// current result.
webrelaytest::LoopbackHttpServer& Server(std::shared_ptr<const std::string> result = nullptr) {
    static webrelaytest::LoopbackHttpServer server;
    static std::shared_ptr<const std::string> current;
    if (result) current = std::move(result);
    static const bool started = [] {
        server.SetResponder([](const webrelaytest::RecordedRequest& request) {
            webrelaytest::ScriptedReply reply{200, "OK", {"OpStatus: SUCCESS"}, {}};
            if (request.requestLine.find("Account/Login") != std::string::npos) {
                reply.body = R"({"AccessToken":"bench","UserId":"U1","Password":"p"})";
            } else {
                reply.headers.push_back("OpResult: 1");
                reply.sharedBody = current;
            }
            return std::optional<webrelaytest::ScriptedReply>(reply);
        });
        return true;
    }();
    (void)started;
    return server;
}

size_t WriteCurlPiece(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// libcurl posting the database request and writing the reply into `path`:
// seconds, or -1 on failure.
double LibcurlFetch(CURL* handle, const std::string& url, const std::filesystem::path& path) {
    const auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return -1;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kDbBody);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteCurlPiece);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    const bool ok = curl_easy_perform(handle) == CURLE_OK;
    if (std::fclose(file) != 0 || !ok) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The curl program doing the same: seconds, or -1 on failure.
double CurlProgramFetch(const std::string& url, const std::filesystem::path& path) {
    const auto start = Clock::now();
    auto curl = platform::ChildProcess::start("curl", {"-s", "-f", "-o", path.string(), "--data-binary", kDbBody, url});
    if (!curl || !curl->wait(120000) || curl->exitCode() != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_WebrelayResultFile(benchmark::State& state) {
    const uint64_t bytes = static_cast<uint64_t>(state.range(0)) * kMegabyte;
    webrelaytest::LoopbackHttpServer& server = Server(ResultBytes(bytes));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/";
    if (HttpworkTransInit() != 0) state.SkipWithError("init failed");
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "u");
    CAutoBuf loginBlock(4096);
    CMsgContent loginReply(loginBlock);
    if (HttpworkLogin(7, "Teamlogin", user, "127.0.0.1", server.Port(), loginReply) != 0) state.SkipWithError("login failed");

    const auto ourFile = ScratchPath("result.txt");
    const auto curlFile = ScratchPath("curl.txt");
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    CURL* handle = easy.get();
    double ours = 0, libcurl = 0, program = 0;
    // One request through the transport into its result file (removed afterwards): seconds, or -1.
    auto fetch = [&] {
        CAutoBuf requestBlock(4096), replyBlock(4096);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(200);
        request.WriteString("PLATDB");
        request.WriteString("select 1");
        reply.SetLocalFile(ourFile.c_str(), 1);
        const auto start = Clock::now();
        const bool ok = HttpworkTransMsg("127.0.0.1", server.Port(), request, reply, 0) == 0 &&
                        std::filesystem::file_size(ourFile) == bytes;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::filesystem::remove(ourFile);
        return ok ? seconds : -1.0;
    };
    auto viaLibcurl = [&] {
        const double seconds = LibcurlFetch(handle, base + "RkDbOp/FillStream", curlFile);
        std::filesystem::remove(curlFile);
        return seconds;
    };
    auto viaProgram = [&] {
        const double seconds = CurlProgramFetch(base + "RkDbOp/FillStream", curlFile);
        std::filesystem::remove(curlFile);
        return seconds;
    };
    // Each side's first fetch opens its connection; the second must make one request over it.
    if (fetch() < 0 || viaLibcurl() < 0 || viaProgram() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    auto isOneRequest = [&](auto& side) {
        const std::size_t requests = server.Requests().size();
        const int connections = server.Connections();
        return side() >= 0 && server.Requests().size() == requests + 1 && server.Connections() == connections;
    };
    if (!isOneRequest(fetch) || !isOneRequest(viaLibcurl)) {
        state.SkipWithError("a fetch is not one request over a kept connection");
        return;
    }
    int turn = 0;
    for (auto _ : state) {
        double seconds = 0, withLibcurl = 0, withProgram = 0;
        // The three in turn: ours first, then libcurl first, then the program first.
        for (int k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
            case 0: seconds = fetch(); break;
            case 1: withLibcurl = viaLibcurl(); break;
            default: withProgram = viaProgram(); break;
            }
        }
        turn = (turn + 1) % 3;
        if (seconds < 0) state.SkipWithError("transfer failed");
        if (withLibcurl < 0 || withProgram < 0) state.SkipWithError("curl failed");
        state.SetIterationTime(std::max(seconds, 1e-9));
        ours += seconds;
        libcurl += withLibcurl;
        program += withProgram;
    }
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes) / 1e6;
    state.counters["MB/s"] = total / ours;
    state.counters["libcurl MB/s"] = total / libcurl;
    state.counters["curl MB/s"] = total / program;
    state.counters["vs libcurl"] = libcurl / ours;
    state.counters["vs curl"] = program / ours;
}
BENCHMARK(BM_WebrelayResultFile)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

#pragma once

#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A test of the HTTP transport against a fresh loopback server: the transport
// is started (once per process), message boxes go to a recording responder
// and result files go to a private temporary folder.
class WebrelayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A message over a fresh block of `size` bytes.
    struct Message {
        explicit Message(uint32_t size = 8192) : buffer(size), msg(buffer) {}
        CAutoBuf buffer;
        CMsgContent msg;
    };

    // The login of `user` with subsystem 7 "协同平台" to the loopback server.
    int Login(CMsgContent& reply, const char* subsystem = "协同平台");
    // A login the server accepts with token `token`.
    void LoginWithToken(const std::string& token);

    // A database request with id `msgId`, database "PLATDB" and `sql`, sent
    // with the reply's local file set to `resultFile` (none when empty).
    int Database(int msgId, const std::string& sql, const std::string& resultFile, CMsgContent& reply,
                 int compress = 0, uint16_t port = 0);

    // The user-type query (message 1025).
    int UserType(CMsgContent& reply, uint16_t port = 0);

    // The texts of the message boxes shown so far.
    std::vector<std::wstring> Messages() const;

    // The user of the logins: login name "u", the digest of "secret", no user id.
    static CTeamadminInfo TestUser();

    // A path in the test's folder.
    std::string TempPath(const std::string& name) const;

    static std::string ReadFile(const std::string& path);

    // The three fields of a database reply; the third is "" when absent.
    struct DbReply {
        std::string status;
        std::string result;
        std::string file;
    };
    static DbReply ReadDbReply(CMsgContent& reply);

    webrelaytest::LoopbackHttpServer m_server;
    std::shared_ptr<platform::ScriptedPromptResponder> m_responder;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
    std::filesystem::path m_folder;
    const std::string m_host = "127.0.0.1";
};

// The header lines of `request` that are among `names`, in the order sent.
std::vector<std::string> HeadersAmong(const webrelaytest::RecordedRequest& request,
                                      const std::vector<std::string>& names);

// The bytes of a little-endian 32-bit number.
std::string Le32(int32_t value);

#pragma once

#include "LinkrelayTestSupport.h"
#include "net/call/tests/support/PeerSqlEngine.h"

#include "collab/common/CMsgContent.h"

#include <functional>
#include <string>
#include <vector>

namespace netcalltest {

// The settings query the layer sends before its first query.
inline const std::string kSettingsSql =
    "select CI_ServerSetCache,CI_ServerCompress,CI_DefaultSelectCompress,CI_DefaultDisplayCompress,"
    "CI_DefaultDisplayDomain from RkCoMis.dbo.CoD_sys_BaseInfo";

// One request as a transport received it.
struct SentMessage {
    bool http = false;
    int compress = 0;
    std::string server;
    uint32_t port = 0;
    int32_t id = 0;
    std::string name;  // the header's name field up to its first zero byte
    std::string nameField;  // all 256 bytes of the header's name field
    std::string localFile;
    int mode = 0;      // the local file's mode (second file flag)
    int transfer = 0;  // the transfer flag (first file flag)
    std::string replyFile;  // the local file named on the reply
    int replyMode = 0;
    std::vector<std::string> fields;
};

// The fields of a message's body, in order.
std::vector<std::string> BodyFields(const CMsgContent& msg);
// A 4-byte little-endian field.
std::string Le32Field(int32_t value);

// A transport in place of the TCP and HTTP clients: records each request and
// answers through a handler (by default the link options are answered as the
// TCP client does, "dispmsg" being "1", and every other request fails with -1).
class ScriptedTransport {
public:
    using Handler = std::function<int(const SentMessage&, CMsgContent&)>;

    // Puts this transport in place of the real ones; the destructor puts them back.
    ScriptedTransport();
    ~ScriptedTransport();

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    void SetBadState(int state) { m_bad = state; }
    int BadState() const { return m_bad; }
    int BadStateSets() const { return m_badSets; }

    std::vector<SentMessage> sent;

    // The requests other than link options.
    std::vector<SentMessage> Requests() const;

private:
    int Answer(SentMessage message, CMsgContent& reply);

    Handler m_handler;
    int m_bad = 0;
    int m_badSets = 0;
    std::string m_dispMsg = "1";
};

// Answers a query: "SUCCESS", 0 and either "MEMORY" with the bytes, or
// "FILE" with the bytes written to the reply's local file first.
int AnswerQuery(const SentMessage& request, CMsgContent& reply, const std::string& bytes, bool memory,
                const std::string& status = "SUCCESS");

// The settings row as the server's table gives it.
QueryTable SettingsTable(const std::string& setCache, const std::string& compress, const std::string& selectCompress,
                         const std::string& displayCompress, const std::string& displayDomain);

// Files in a folder (names).
std::vector<std::string> FilesIn(const std::filesystem::path& folder);

}  // namespace netcalltest

#include <gtest/gtest.h>

#include <memory>

namespace netcalltest {

// A fresh layer for each test: no stored server, settings due, the module
// folder (with "Sockrelay.ini") and the result folder inside a scratch
// folder, and the scripted transport in place.
class NetCallFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes [Basic] ServerType into the module folder's "Sockrelay.ini".
    void WriteServerType(const std::string& type);
    std::filesystem::path ModuleDir() const { return m_scratch.path() / "module"; }
    std::filesystem::path ResultDir() const { return m_scratch.path() / "results"; }

    ScratchFolder m_scratch;
    std::unique_ptr<ScriptedTransport> m_transport;
};

// The layer pointed at a TCP server (10.1.2.3:9100, type "TCP_IP" in the
// settings file) that answers every request "SUCCESS": the failure reports
// of the transfer wrappers reach its server log.
class ServerLogFixture : public NetCallFixture {
protected:
    void SetUp() override;

    // The texts sent to the server log (message 4, kind 3) since the last
    // call, in order.
    std::vector<std::string> TakeServerLog();
};

}  // namespace netcalltest

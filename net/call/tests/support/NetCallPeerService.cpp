/*
 * Plays the server side of the net call layer for tests: database requests that come over TCP or
 * HTTP run on a PeerSqlEngine, and its results go back as status fields and XML.
 * PrepareNetCallLayer comes first, as it writes the ini file and resets state shared by the whole
 * process; StartLoggedInPeer then starts the peer, logs in and points CBqsServer at its port.
 * NetCallPeerSession does both in that order and undoes them when it is destroyed. SQL arrives in
 * GBK over TCP and is converted to UTF-8 for the engine, while the HTTP form passes on the JSON
 * string as it is.
 */
#include "net/call/tests/support/NetCallPeerService.h"

#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/call/BqsDatabase.h"
#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/call/tests/support/PeerFileStore.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/TextCodec.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace netcalltest {

using collabtest::CollabTestPeer;
using collabtest::MakeReply;
using collabtest::ReplyImage;

// Chooses by message id and field count together: a known id with the wrong number of fields falls
// through to the empty reply at the end. The SQL starts at field 1, or at field 2 for id 310.
collabtest::PeerReply AnswerNetCallRequest(PeerSqlEngine& engine, const collabtest::PeerRequest& request) {
    const uint32_t id = request.MsgId();
    const std::vector<std::string> fields = request.Fields();
    if (id == 3) return MakeReply(ReplyImage(3).Text("SUCCESS").Image());
    if ((id == 200 || id == 210) && fields.size() == 2) {
        QueryTable table;
        if (!engine.Query(platform::gbkToUtf8(fields[1]), table)) {
            return MakeReply(ReplyImage(id).Text("DBERROR").Int(9).Image());
        }
        const std::string xml = id == 210 ? webrelaytest::Gzip(RowsetXml(table)) : RowsetXml(table);
        const char* status = id == 210 ? "SUCCESS_COMPRESS" : "SUCCESS";
        // The size announced is that of the bytes that follow, so for id 210 it is the compressed
        // size.
        const std::string image = ReplyImage(id).Text(status).Int(0).Text("FILE").Image(static_cast<uint32_t>(xml.size()));
        return MakeReply(image, xml);
    }
    if (id == 710) {
        const std::string connection = engine.ConnectionString();
        ReplyImage image(id);
        image.Text(connection.empty() ? "0" : "1");
        if (!connection.empty()) image.Text(connection);
        return MakeReply(image.Image());
    }
    if (id == 300 && fields.size() == 2) {
        // Only a negative result is a failure; a statement that changes no rows still answers
        // SUCCESS.
        return MakeReply(ReplyImage(id).Text(engine.Execute(platform::gbkToUtf8(fields[1])) >= 0 ? "SUCCESS" : "FAIL").Image());
    }
    if (id == 310 && fields.size() >= 2) {
        int changed = 0;
        // Stops at the first failing statement, and nothing here takes back the earlier ones.
        // Three statements that change 1, 0 and 2 rows answer count 3 and changed 3; no statements
        // at all answer SUCCESS with two zeros.
        for (std::size_t i = 2; i < fields.size(); ++i) {
            const int n = engine.Execute(platform::gbkToUtf8(fields[i]));
            if (n < 0) return MakeReply(ReplyImage(id).Text("FAIL").Image());
            changed += n;
        }
        const uint32_t count = static_cast<uint32_t>(fields.size() - 2);
        return MakeReply(ReplyImage(id).Text("SUCCESS").Int(count).Int(static_cast<uint32_t>(changed)).Image());
    }
    return CollabTestPeer::EmptyReply(request);
}

std::optional<webrelaytest::ScriptedReply> AnswerHttpDatabaseRequest(PeerSqlEngine& engine,
                                                                     const webrelaytest::RecordedRequest& request) {
    // A match at position 0 only, and the space after the path keeps longer paths out. No value
    // means that the request is not answered here, which also holds for a body that is not a JSON
    // object.
    if (request.requestLine.rfind("POST /api/RkDbOp/FillStream ", 0) != 0) return std::nullopt;
    Json::Value body;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = request.body.data();
    if (!reader->parse(begin, begin + request.body.size(), &body, nullptr) || !body.isObject()) return std::nullopt;
    const int funcId = body.get("nFuncId", 0).asInt();
    const std::string sql = body.get("strSql", "").asString();
    if (funcId == 300) {
        const char* status = engine.Execute(sql) >= 0 ? "OpStatus: SUCCESS" : "OpStatus: FAIL";
        return webrelaytest::ScriptedReply{200, "OK", {status, "OpResult: 0"}, ""};
    }
    // Any id other than 300, a missing one included, is run as a query. The result goes out in the
    // schema form, not the rowset form used over TCP.
    QueryTable table;
    if (!engine.Query(sql, table)) return webrelaytest::ScriptedReply{200, "OK", {"OpStatus: DBERROR", "OpResult: 9"}, ""};
    return webrelaytest::ScriptedReply{200, "OK", {"OpStatus: SUCCESS", "OpResult: 0"}, SchemaXml(table)};
}

bool StartLoggedInPeer(collabtest::CollabTestPeer& peer, PeerSqlEngine& engine, PeerFileStore* files) {
    if (NetworkTransInit() != 0) return false;
    // Set before the peer starts, so that the login below already finds it. The handler keeps a
    // reference to the engine and the files pointer, so both must outlive the peer's service;
    // files gets the first chance to answer.
    peer.SetHandler(collabtest::CollabTestPeer::LoginHandler(7, "", [&engine, files](const collabtest::PeerRequest& r) {
        collabtest::PeerReply reply;
        if (files != nullptr && files->Answer(r, reply)) return reply;
        return AnswerNetCallRequest(engine, r);
    }));
    if (!peer.Start()) return false;
    CTeamadminInfo user{};
    std::snprintf(user.LoginName, sizeof user.LoginName, "%s", "tester");
    CAutoBuf block(1024);
    CMsgContent reply(block);
    // Both checks are needed: the call can succeed while the peer's answer is something other than
    // SUCCESS.
    if (NetworkLogin(7, "Teamlogin", user, "127.0.0.1", peer.Port(), reply) != 0 || reply.ReadString() != "SUCCESS") {
        return false;
    }
    CBqsServer::SetConinfo("127.0.0.1", peer.Port());
    return true;
}

NetCallPeerSession::NetCallPeerSession(const std::filesystem::path& folder, PeerSqlEngine& engine)
    : m_folder(folder), m_engine(engine) {}

bool NetCallPeerSession::Start() {
    PrepareNetCallLayer(m_folder, "TCP_IP");
    return StartLoggedInPeer(m_peer, m_engine);
}

void PrepareNetCallLayer(const std::filesystem::path& folder, const std::string& serverType) {
    std::filesystem::create_directories(folder / "module");
    std::filesystem::create_directories(folder / "results");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // module folder is set.
    std::ofstream(folder / "module" / "Sockrelay.ini", std::ios::trunc) << "[Basic]\nServerType=" << serverType << "\n";
    linkrelay::ResetTransports();
    linkrelay::SetModuleFolder(folder / "module");
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    CBqsDatabase::SetFileTempInfo(((folder / "results").string() + "/").c_str(), "rkcd", "tmp");
}

NetCallPeerSession::~NetCallPeerSession() {
    // The peer stops first, since its handler uses the engine and the resets below clear the state
    // of the connections to it.
    m_peer.Stop();
    ResetNetCallLayer();
}

void ResetNetCallLayer() {
    sockrelay::DisconnectFreeSlots();
    sockrelay::ClearLoginState();
    // BadNetState gives a reference, so this assignment clears the shared value itself.
    sockrelay::BadNetState() = 0;
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    CBqsDatabase::Ini();
    linkrelay::SetModuleFolder({});
}

}  // namespace netcalltest

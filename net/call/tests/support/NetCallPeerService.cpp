#include "net/call/tests/support/NetCallPeerService.h"

#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/call/BqsDatabase.h"
#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/TextCodec.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace netcalltest {

using collabtest::CollabTestPeer;
using collabtest::MakeReply;
using collabtest::ReplyImage;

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
        const std::string image = ReplyImage(id).Text(status).Int(0).Text("FILE").Image(static_cast<uint32_t>(xml.size()));
        return MakeReply(image, xml);
    }
    if (id == 300 && fields.size() == 2) {
        return MakeReply(ReplyImage(id).Text(engine.Execute(platform::gbkToUtf8(fields[1])) >= 0 ? "SUCCESS" : "FAIL").Image());
    }
    if (id == 310 && fields.size() >= 2) {
        int changed = 0;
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

webrelaytest::ScriptedReply AnswerNetCallHttpRequest(PeerSqlEngine& engine,
                                                     const webrelaytest::RecordedRequest& request) {
    Json::Value body;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(request.body);
    if (request.requestLine.find("/api/RkDbOp/FillStream") == std::string::npos ||
        !Json::parseFromStream(builder, in, &body, &errors) || !body.isObject()) {
        return {404, "Not Found", {}, ""};
    }
    const int funcId = body.get("nFuncId", 0).asInt();
    const std::string sql = body.get("strSql", "").asString();
    auto status = [](const char* value) { return std::vector<std::string>{std::string("OpStatus: ") + value, "OpResult: 0"}; };
    if (funcId == 200 || funcId == 210) {
        QueryTable table;
        if (!engine.Query(sql, table)) return {200, "OK", status("DBERROR"), ""};
        return {200, "OK", status("SUCCESS"), SchemaXml(table)};
    }
    if (funcId == 300) return {200, "OK", status(engine.Execute(sql) >= 0 ? "SUCCESS" : "FAIL"), ""};
    return {404, "Not Found", {}, ""};
}

bool StartLoggedInPeer(collabtest::CollabTestPeer& peer, PeerSqlEngine& engine) {
    if (NetworkTransInit() != 0) return false;
    peer.SetHandler(collabtest::CollabTestPeer::LoginHandler(
        7, "", [&engine](const collabtest::PeerRequest& r) { return AnswerNetCallRequest(engine, r); }));
    if (!peer.Start()) return false;
    CTeamadminInfo user{};
    std::snprintf(user.LoginName, sizeof user.LoginName, "%s", "tester");
    CAutoBuf block(1024);
    CMsgContent reply(block);
    if (NetworkLogin(7, "Teamlogin", user, "127.0.0.1", peer.Port(), reply) != 0 || reply.ReadString() != "SUCCESS") {
        return false;
    }
    CBqsServer::SetConinfo("127.0.0.1", peer.Port());
    return true;
}

NetCallPeerSession::NetCallPeerSession(const std::filesystem::path& folder, PeerSqlEngine& engine)
    : m_folder(folder), m_engine(engine) {}

namespace {

// Points the net-call layer at a module folder whose settings name the
// transport `serverType`, with its result files in a folder beside it.
void SetUpNetCallFolders(const std::filesystem::path& folder, const char* serverType) {
    std::filesystem::create_directories(folder / "module");
    std::filesystem::create_directories(folder / "results");
    std::ofstream(folder / "module" / "Sockrelay.ini", std::ios::trunc) << "[Basic]\nServerType=" << serverType << "\n";
    linkrelay::ResetTransports();
    linkrelay::SetModuleFolder(folder / "module");
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    CBqsDatabase::SetFileTempInfo(((folder / "results").string() + "/").c_str(), "rkcd", "tmp");
}

}  // namespace

bool NetCallPeerSession::Start() {
    SetUpNetCallFolders(m_folder, "TCP_IP");
    return StartLoggedInPeer(m_peer, m_engine);
}

NetCallHttpSession::NetCallHttpSession(const std::filesystem::path& folder, PeerSqlEngine& engine) {
    SetUpNetCallFolders(folder, "WEB_IIS");
    m_server.SetResponder(
        [&engine](const webrelaytest::RecordedRequest& request) { return AnswerNetCallHttpRequest(engine, request); });
    CBqsServer::SetConinfo("127.0.0.1", m_server.Port());
}

NetCallHttpSession::~NetCallHttpSession() {
    m_server.SetResponder(nullptr);
    ResetNetCallLayer();
}

NetCallPeerSession::~NetCallPeerSession() {
    m_peer.Stop();
    ResetNetCallLayer();
}

void ResetNetCallLayer() {
    sockrelay::DisconnectFreeSlots();
    sockrelay::ClearLoginState();
    sockrelay::BadNetState() = 0;
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    CBqsDatabase::Ini();
    linkrelay::SetModuleFolder({});
}

}  // namespace netcalltest

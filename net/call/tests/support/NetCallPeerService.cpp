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

#include <cstdio>
#include <fstream>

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
    if (id == 710) {
        const std::string connection = engine.ConnectionString();
        ReplyImage image(id);
        image.Text(connection.empty() ? "0" : "1");
        if (!connection.empty()) image.Text(connection);
        return MakeReply(image.Image());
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

bool StartLoggedInPeer(collabtest::CollabTestPeer& peer, PeerSqlEngine& engine, PeerFileStore* files) {
    if (NetworkTransInit() != 0) return false;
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
    if (NetworkLogin(7, "Teamlogin", user, "127.0.0.1", peer.Port(), reply) != 0 || reply.ReadString() != "SUCCESS") {
        return false;
    }
    CBqsServer::SetConinfo("127.0.0.1", peer.Port());
    return true;
}

NetCallPeerSession::NetCallPeerSession(const std::filesystem::path& folder, PeerSqlEngine& engine)
    : m_folder(folder), m_engine(engine) {}

bool NetCallPeerSession::Start() {
    std::filesystem::create_directories(m_folder / "module");
    std::filesystem::create_directories(m_folder / "results");
    std::ofstream(m_folder / "module" / "Sockrelay.ini", std::ios::trunc) << "[Basic]\nServerType=TCP_IP\n";
    linkrelay::ResetTransports();
    linkrelay::SetModuleFolder(m_folder / "module");
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    CBqsDatabase::SetFileTempInfo(((m_folder / "results").string() + "/").c_str(), "rkcd", "tmp");
    return StartLoggedInPeer(m_peer, m_engine);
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

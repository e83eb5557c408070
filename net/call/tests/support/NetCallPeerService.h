#pragma once

#include "net/call/tests/support/PeerSqlEngine.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <optional>

// The database side of the collaboration server for a TCP test peer: answers
// the requests of the net-call layer from a PeerSqlEngine.
namespace netcalltest {

// Answers one request as the server does: the probe (message 3) with
// "SUCCESS"; a query (200, or 210 for a gzip-packed answer) with its rows in
// the rowset form as the reply's file, or "DBERROR" when it fails; a
// statement text (300) with "SUCCESS" or "FAIL"; the connection string of a
// database (710) with "1" and the engine's string, or "0" when it has none; a batch (310) with
// "SUCCESS", the statement count and the changed rows, or "FAIL" at the first
// failing statement. Statements arrive in GBK and run as UTF-8. Any other
// message gets an empty reply.
collabtest::PeerReply AnswerNetCallRequest(PeerSqlEngine& engine, const collabtest::PeerRequest& request);

// Answers a database operation of the HTTP transport ("RkDbOp/FillStream",
// a JSON body with "nFuncId", "strDbName" and "strSql" in UTF-8) as the web
// service does: a query with its rows in the schema form and the headers
// "OpStatus: SUCCESS" and "OpResult: 0", or "OpStatus: DBERROR" when it
// fails; a statement text (300) with "OpStatus: SUCCESS" or "FAIL". Any other
// request: none (the server's default reply goes).
std::optional<webrelaytest::ScriptedReply> AnswerHttpDatabaseRequest(PeerSqlEngine& engine,
                                                                     const webrelaytest::RecordedRequest& request);

}  // namespace netcalltest

#include <filesystem>

namespace netcalltest {

class PeerFileStore;

// Starts `peer` on 127.0.0.1 answering the login, the file, folder and
// id-file requests from `files` when given, and through
// AnswerNetCallRequest the database requests from `engine`; logs the TCP
// transport in to it and points the net-call layer at it. False when the
// peer cannot listen or the login fails.
bool StartLoggedInPeer(collabtest::CollabTestPeer& peer, PeerSqlEngine& engine, PeerFileStore* files = nullptr);

// Points the net-call layer at a module folder inside `folder` whose
// "Sockrelay.ini" names `serverType`, and at a result folder beside it, with
// the layer's server state and settings as they are at load.
void PrepareNetCallLayer(const std::filesystem::path& folder, const std::string& serverType);

// Drops the transport's login and slots and puts the net-call layer's server
// state, settings and module folder back as they are at load.
void ResetNetCallLayer();

// The net-call layer logged in to a TCP test peer on 127.0.0.1 whose database
// requests the engine answers (AnswerNetCallRequest). The layer's module
// folder (with "Sockrelay.ini" naming the TCP transport) and its result
// folder are made inside `folder`. Start() sets the layer up in them and
// starts the peer (StartLoggedInPeer); the destructor stops the peer and puts the
// transports and the layer's settings back as they were at load.
class NetCallPeerSession {
public:
    NetCallPeerSession(const std::filesystem::path& folder, PeerSqlEngine& engine);
    ~NetCallPeerSession();
    NetCallPeerSession(const NetCallPeerSession&) = delete;
    NetCallPeerSession& operator=(const NetCallPeerSession&) = delete;

    // True when the peer listens and the login succeeded.
    bool Start();
    collabtest::CollabTestPeer& Peer() { return m_peer; }

private:
    std::filesystem::path m_folder;
    PeerSqlEngine& m_engine;
    collabtest::CollabTestPeer m_peer;
};

}  // namespace netcalltest

#pragma once

#include "net/call/tests/support/PeerSqlEngine.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

// The database side of the collaboration server for a TCP test peer: answers
// the requests of the net-call layer from a PeerSqlEngine.
namespace netcalltest {

// Answers one request as the server does: the probe (message 3) with
// "SUCCESS"; a query (200, or 210 for a gzip-packed answer) with its rows in
// the rowset form as the reply's file, or "DBERROR" when it fails; a
// statement text (300) with "SUCCESS" or "FAIL"; a batch (310) with
// "SUCCESS", the statement count and the changed rows, or "FAIL" at the first
// failing statement. Statements arrive in GBK and run as UTF-8. Any other
// message gets an empty reply.
collabtest::PeerReply AnswerNetCallRequest(PeerSqlEngine& engine, const collabtest::PeerRequest& request);

// Answers one database request of the HTTP transport as the web service
// does: the JSON body names the request (nFuncId) and carries the statement
// (strSql, UTF-8). A query (200 or 210) gets its rows in the schema form with
// "OpStatus: SUCCESS", or "OpStatus: DBERROR" when it fails; a statement
// text (300) "OpStatus: SUCCESS" or "OpStatus: FAIL". Anything else gets 404.
webrelaytest::ScriptedReply AnswerNetCallHttpRequest(PeerSqlEngine& engine, const webrelaytest::RecordedRequest& request);

}  // namespace netcalltest

#include <filesystem>

namespace netcalltest {

// Starts `peer` on 127.0.0.1 answering the login and, through
// AnswerNetCallRequest, the database requests from `engine`; logs the TCP
// transport in to it and points the net-call layer at it. False when the
// peer cannot listen or the login fails.
bool StartLoggedInPeer(collabtest::CollabTestPeer& peer, PeerSqlEngine& engine);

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

// The net-call layer pointed at the loopback HTTP server, which answers its
// database requests from the engine (AnswerNetCallHttpRequest): the layer's
// module folder (with "Sockrelay.ini" naming the HTTP transport) and result
// folder are made inside `folder`. The constructor sets the layer up and
// starts the server; the destructor stops it and puts the transports and the
// layer's settings back as they were at load.
class NetCallHttpSession {
public:
    NetCallHttpSession(const std::filesystem::path& folder, PeerSqlEngine& engine);
    ~NetCallHttpSession();
    NetCallHttpSession(const NetCallHttpSession&) = delete;
    NetCallHttpSession& operator=(const NetCallHttpSession&) = delete;

    webrelaytest::LoopbackHttpServer& Server() { return m_server; }

private:
    webrelaytest::LoopbackHttpServer m_server;
};

}  // namespace netcalltest

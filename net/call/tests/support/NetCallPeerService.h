#pragma once

#include "net/call/tests/support/PeerSqlEngine.h"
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

}  // namespace netcalltest

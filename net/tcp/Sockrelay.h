#pragma once

#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/tcp/SockrelayExport.h"

#include <cstdint>
#include <string>

// The exported interface of Sockrelay, the transport that carries one request
// message of the collaboration libraries to the collaboration server and
// fills the reply. Each of NetworkTransMsg, NetworkLogin, NetworkTransInit and
// NetworkHearBeat reads the working mode afresh from "Sockrelay.ini" beside
// the library ([Basic] WorkingMode, "NET" by default): "NET" (any case) runs
// the TCP transport (the NET_ functions), any other value the in-process
// local server (the LOCAL_ functions).
//
// Results: 0 success, -1 failure, -2 the connection could not be made.
// The request's length fields are filled by the transport before it is sent.

// Sends `request` to `server`:`port` and fills `reply`.
SOCKRELAY_API int NetworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request,
                                  CMsgContent& reply);

// Logs in with the user record; 0 when the login exchange completed, whatever
// the server answered (the caller reads the answer from `reply`).
SOCKRELAY_API int NetworkLogin(int subsystemId, const char* subsystemName, const CTeamadminInfo& user,
                               const std::string& server, uint32_t port, CMsgContent& reply);

// Starts the transport (once per process): 0, or -1 when it cannot start.
SOCKRELAY_API int NetworkTransInit();

// Does nothing: the transport is finished when the library unloads. 0.
SOCKRELAY_API int NetworkTransFini();

// One heartbeat of the TCP transport (also run by the library's timer every
// 30 seconds); 0. Does nothing in the local working mode.
SOCKRELAY_API int NetworkHearBeat();

// The network state (1 bad, 0 good); with `check` set it is first tested by
// a plain connect to the stored server.
SOCKRELAY_API int NetworkIsBadState(int check);

// Marks the network bad (1) or good (any other value).
SOCKRELAY_API void NetworkBadState(int state);

// Stores a subsystem id that no operation reads; 0.
SOCKRELAY_API int SetSubSystemID(int id);

// Stores the subsystem id and the name an automatic login sends; 0.
SOCKRELAY_API int SetSubSystemInfo(int id, const char* name);

// Stores the user record an automatic login sends; 0.
SOCKRELAY_API int SetUserInfo(const CTeamadminInfo& user);

// Stores the server and port that the heartbeat, the automatic login and the
// network-state check use; 0.
SOCKRELAY_API int SetServerInfo(const std::string& server, uint32_t port);

// The in-process local server, selected by the working mode; its settings
// files and server libraries lie in this library's folder.
// LOCAL_NetworkTransMsg: the local dispatch's result (0 for a handled file
// message, -1 refused or no function, else the server function's result).
// LOCAL_NetworkLogin: 0; the reply holds what the login function wrote.
// LOCAL_NetworkTransInit: reads the library list, loads the server libraries
// and reads the file store; 0. LOCAL_NetworkTransFini: unloads the server
// libraries; -1.
SOCKRELAY_API int LOCAL_NetworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request,
                                        CMsgContent& reply);
SOCKRELAY_API int LOCAL_NetworkLogin(int subsystemId, const char* subsystemName, const CTeamadminInfo& user,
                                     const std::string& server, uint32_t port, CMsgContent& reply);
SOCKRELAY_API int LOCAL_NetworkTransInit();
SOCKRELAY_API int LOCAL_NetworkTransFini();

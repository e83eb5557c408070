#pragma once

#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/tcp/SockrelayExport.h"

#include <atomic>
#include <cstdint>
#include <string>

// The TCP transport's entry points and the process-wide state they share:
// the link options, the network state, the login and the download folder.
// Every value that several threads read and write is atomic or locked.
namespace sockrelay {

// Link options, read and set through the reserved message ids -1 and -2.
struct LinkOptions {
    std::atomic<int> dispMsg{1};      // "dispmsg": show the transport's message boxes
    std::atomic<int> timeoutSec{30};  // "timeout": seconds of every send and receive of an exchange
    std::atomic<int> autoLink{1};     // "autolink": log in again after a dropped link
};
SOCKRELAY_API LinkOptions& Options();

// The network state: 1 while the server is taken to be unreachable.
SOCKRELAY_API std::atomic<int>& BadNetState();

// The logged-in flag and the login slot (-1 for none).
SOCKRELAY_API std::atomic<int>& LoggedIn();
SOCKRELAY_API std::atomic<int>& LoginSlot();

// Time-out of the sends and receives of an exchange, in ms.
SOCKRELAY_API uint32_t ExchangeTimeoutMs();

// The folder a reply's file is written to when the server names it; empty
// before the transport starts.
SOCKRELAY_API std::string DownloadFolder();

// Shows a transport message box (GBK text) while "dispmsg" is on.
void ShowTransportMessage(const char* text);

// The login values kept for the automatic login and the heartbeat.
struct StoredLogin {
    int subsystemId = 0;
    std::string subsystemName;
    std::string server;
    uint32_t port = 0;
    CTeamadminInfo user{};
};
// A copy of the stored login, taken under its lock.
SOCKRELAY_API StoredLogin GetStoredLogin();
void SetStoredSubsystem(int id, const char* name);
void SetStoredServer(const std::string& server, uint32_t port);
void SetStoredUser(const CTeamadminInfo& user);

// The login exchange: message 0 with the subsystem id, name, " " and the
// user record on a free slot, which becomes the login slot; a "SUCCESS"
// answer stores the login record. 0 when the exchange completed, whatever
// the answer; -1 without a subsystem name or a free slot; else the failure
// of the exchange.
SOCKRELAY_API int LoginExchange(int subsystemId, const char* subsystemName, const CTeamadminInfo& user,
                                const std::string& server, uint32_t port, CMsgContent& reply);

// 1 when the link is taken to be up, 0 when not (see the transport's rules).
SOCKRELAY_API int IsLinkOK(int probe);

// 1 when the request's local file can be sent, -1 when not; a file held by
// another writer is copied to a private temporary file whose path goes to
// `copyPath` and into the request.
SOCKRELAY_API int CheckForRead(CMsgContent& request, std::string& copyPath);

// 1 when the reply's local file can be written, -1 when not.
SOCKRELAY_API int CheckForWrite(CMsgContent& reply);

// Copies `source` to a new private temporary file; its path goes to `copyPath`.
SOCKRELAY_API int MakeUploadCopy(const std::string& source, std::string& copyPath);

// Closes every request slot that is not lent out.
SOCKRELAY_API int DisconnectFreeSlots();

// Clears the login state and the stored login (for tests and the unload).
SOCKRELAY_API void ClearLoginState();

}  // namespace sockrelay

SOCKRELAY_API int NET_NetworkTransInit();
SOCKRELAY_API int NET_NetworkTransFini();
SOCKRELAY_API int NET_NetworkLogin(int subsystemId, const char* subsystemName, const CTeamadminInfo& user,
                                   const std::string& server, uint32_t port, CMsgContent& reply);
SOCKRELAY_API int NET_NetworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request,
                                      CMsgContent& reply);
SOCKRELAY_API int NET_NetworkHeartBeat();
SOCKRELAY_API int NET_GetNetworkBadState(int check);
SOCKRELAY_API void NET_SetNetworkBadState(int state);

#pragma once

#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/http/WebrelayExport.h"

#include <cstdint>
#include <string>

// The exported interface of Webrelay, the transport that carries one request
// message of the collaboration libraries to the collaboration web service
// over HTTP. It keeps the calling contract of the TCP transport Sockrelay, so
// that a caller can choose either by the server's type. Server and port are
// given with every call; the library keeps only the bearer token of the last
// login between calls.
//
// Results: 0 when the web service answered with HTTP status 200 (its own
// verdict is in the reply message); -1 or -2 for a transport failure, and
// then nothing is appended to the reply.

// Size of the bearer-token field that HttpworkLoginToken copies out.
inline constexpr uint32_t kWebrelayTokenSize = 500;

// Sends one request message: message 1025 asks the user type, 1040 does
// nothing, every other id is a database operation whose result rows go to
// the reply's local file. `compress` 1 accepts a gzip-compressed result.
WEBRELAY_API int HttpworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request,
                                  CMsgContent& reply, int compress);

// Logs the user in; on success the reply holds "SUCCESS" and a 288-byte user
// record, on refusal the server's status text. An empty subsystem name logs
// out: the token is forgotten and the result is -1.
WEBRELAY_API int HttpworkLogin(int subSystemId, const char* subSystemName, const CTeamadminInfo& user,
                               const std::string& server, uint32_t port, CMsgContent& reply);

// Starts the transfer library and the four request slots, once per process;
// 0, or -1 when the transfer library cannot start.
WEBRELAY_API int HttpworkTransInit();

// Does nothing: 0.
WEBRELAY_API int HttpworkTransFini();

// Copies the 500-byte bearer-token field into `buffer` (at least 500 bytes):
// 0, or -1 (buffer untouched) when no login call has succeeded.
WEBRELAY_API int HttpworkLoginToken(char* buffer);

// The network-mode functions the Httpwork exports forward to.
WEBRELAY_API int NET_HttpworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request,
                                      CMsgContent& reply, int compress);
WEBRELAY_API int NET_HttpworkLogin(int subSystemId, const char* subSystemName, const CTeamadminInfo& user,
                                   const std::string& server, uint32_t port, CMsgContent& reply);
WEBRELAY_API int NET_HttpworkTransInit();
// Shuts the transfer library down: 0. A later NET_HttpworkTransInit does not start it again.
WEBRELAY_API int NET_HttpworkTransFini();

// The HTTP transport keeps no bad-network state: always 0.
WEBRELAY_API int Http_GetNetworkBadState(int recheck);
// Does nothing.
WEBRELAY_API void Http_SetNetworkBadState(int state);

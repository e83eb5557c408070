#pragma once

#include <cstdint>
#include <string>

class CMsgContent;

// Answers one user-service request (message ids 1000-1039) in the user
// client's own process instead of sending it to the server: the handler of
// the request's id runs its SQL on the logical database "UserDB" and writes
// its reply fields into `reply`, which the caller supplies empty. The server
// name and port are accepted and not used. An id without a handler (outside
// 1000-1039, or 1006-1009, 1011, 1014-1019, 1025, 1026, or -1 for a message
// without a header) shows "ServerRequest函数不支持 FuncID=%d的调用" in a
// message box and leaves the reply empty; a handler that meets an exception
// answers the single field "-3". The first request of the process asks the
// user type (userservice::SetUserTypeQuery). Always 0: the outcome is told by
// the reply alone.
int ServerRequest(const std::string& server, uint32_t port, CMsgContent& request, CMsgContent& reply);

#pragma once

#include "net/call/NetCallMessage.h"

#include <initializer_list>
#include <string>

// The steps that the server, file, folder, id-file and directory requests
// share: the offline check, the send to the stored server over TCP and the
// texts their fields use.
namespace linkrelay {

// True while the offline cache state is 2 (the network was found bad): the
// requests then send nothing and answer their fixed offline values.
bool IsOffline();

// Sends the exchange's request over TCP to the server and port stored by
// CBqsServer::SetConinfo; the transport's result.
int SendToStoredServer(NetCallExchange& x);

// True when the path fits the 1025-byte local-file buffer of a message
// whole: a longer one would be cut there and name another file.
bool FitsLocalFileBuffer(const char* path);

// The answer of a whole-file transfer (its first text): 0 on "SUCCESS", else 1.
int TransferAnswer(CMsgContent& reply);

// Sends a download request whose reply writes `localFile` and reads its
// answer: 0 on "SUCCESS"; a refusal deletes the local file (also one that
// was there before) and gives 2 for "FAILURE", 1 for any other text; the
// transport's non-zero result as it is. An empty path, or one the message
// cannot hold whole, gives -1 before sending: only the caller's path is
// ever written.
int DownloadToLocalFile(NetCallExchange& x, const char* localFile);

// Sends message `msgId` with the texts as fields (buffers of 10240 and
// 512000 bytes; an empty text gives no field, as the message class has it)
// and reads the answer's first text as a number; 0 when the transport fails
// with -1 (any other transport result still reads the reply, whose missing
// field reads 0).
int32_t AskNumber(int32_t msgId, std::initializer_list<std::string> texts);

// The flag text of a request: "1" for a non-zero flag, "0" for zero.
inline const char* FlagText(int flag) { return flag != 0 ? "1" : "0"; }

}  // namespace linkrelay

// The download library of the user client's update check: BasicDownload
// fetches one file of the server's update area (its file store) into a local
// path over the net-call layer's file transfer (message 101).

#include "net/call/BqsFile.h"
#include "net/call/BqsServer.h"

// 0 when the whole file arrived at `localPath`, else the transfer's non-zero
// result (a refused transfer leaves no local file).
extern "C" __attribute__((visibility("default"))) int BasicDownload(const char* server, int port,
                                                                    const char* remotePath, const char* localPath) {
    if (!server || !remotePath || !localPath || !*remotePath || !*localPath) return -1;
    CBqsServer::SetConinfo(server, port);
    return CBqsFile::DownLoadServerFile(localPath, remotePath);
}

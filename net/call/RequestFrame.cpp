#include "net/call/RequestFrame.h"

#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/call/SqlCache.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace linkrelay {

bool IsOffline() { return CSqlCache::Instance().GetState() == 2; }

int SendToStoredServer(NetCallExchange& x) {
    return SendTcp(CBqsServer::GetServerName(), CBqsServer::GetServerPort(), x.request, x.reply);
}

bool FitsLocalFileBuffer(const char* path) {
    return path != nullptr && std::strlen(path) < CMsgContent::kLocalFileSize;
}

int TransferAnswer(CMsgContent& reply) { return reply.ReadString() == "SUCCESS" ? 0 : 1; }

int DownloadToLocalFile(NetCallExchange& x, const char* localFile) {
    if (!FitsLocalFileBuffer(localFile) || localFile[0] == '\0') return -1;
    // A local file the user made read-only cannot take the download: it is
    // refused as the transport refuses a file that does not open for
    // writing, before anything is sent, and neither written nor deleted.
    if (platform::isReadOnlyFile(platform::pathFromGbk(localFile))) return -1;
    x.request.SetTransferFlag(0);
    x.reply.SetLocalFile(localFile, 1);
    const int result = SendToStoredServer(x);
    if (result != 0) return result;
    const std::string answer = x.reply.ReadString();
    std::error_code ec;
    const std::filesystem::path local = platform::pathFromGbk(localFile);
    if (answer == "SUCCESS") {
        // The transport leaves no file for a reply without file bytes: the
        // server's file is empty, and so is its download.
        if (std::filesystem::exists(local, ec)) return 0;
        std::ofstream(local, std::ios::binary);
        return std::filesystem::is_regular_file(local, ec) ? 0 : 1;
    }
    std::filesystem::remove(local, ec);
    return answer == "FAILURE" ? 2 : 1;
}

int32_t AskNumber(int32_t msgId, std::initializer_list<std::string> texts) {
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(static_cast<uint32_t>(msgId));
    for (const std::string& text : texts) x.request.WriteString(text.c_str());
    if (SendToStoredServer(x) == -1) return 0;
    return ReadNumberField(x.reply);
}

}  // namespace linkrelay

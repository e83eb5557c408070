/*
 * Uploads, downloads, deletes, copies and looks up server files known by a store name and a
 * numeric id. AddressById puts that address in the request header for whole-file requests, while
 * the others write id and store as body fields. The CBqsIdFileEx requests share SendExRequest and
 * return the server's number: above 0 the results follow in the reply, otherwise an error text
 * does. GetIdFilePath sends nothing and computes a folder path from the id alone.
 */
#include "net/call/BqsIdFile.h"

#include "net/call/RequestFrame.h"

#include <cstdio>

using namespace linkrelay;

namespace {

// The Ex requests' buffers and their text for a failed transport.
constexpr uint32_t kIdFileExBuffer = 10240;
constexpr char kCallFailedText[] = "调用函数失败";

// A whole-file request by id: the store and id in the header's name field.
void AddressById(NetCallExchange& x, int32_t msgId, const char* store, int fileId) {
    x.request.SetMsgId(static_cast<uint32_t>(msgId));
    // A negative id leaves the name field zero; the request still goes out.
    x.request.SetIdName(store ? store : "", fileId);
}

// Sends an Ex request: false, with the error text set, when the transport
// fails with -1.
bool SendExRequest(NetCallExchange& x, std::string& error) {
    // Any result but -1 counts as sent, and `error` is then left as it was. Callers must therefore
    // judge by the returned number, not by whether the text is empty.
    if (SendToStoredServer(x) != -1) return true;
    error = kCallFailedText;
    return false;
}

// The checksum answer of 6031 and 6032.
int ReadChecksumAnswer(NetCallExchange& x, std::string& crc, int& size, std::string& error) {
    // A failed transport and a server answer of 0 both return 0; the error text tells them apart.
    if (!SendExRequest(x, error)) return 0;
    const int32_t n = ReadNumberField(x.reply);
    if (n > 0) {
        // The fields must be read in this order: number, checksum, size. When the size cannot be
        // read, `size` keeps the caller's value although the checksum is set and the positive
        // number is returned.
        crc = x.reply.ReadString();
        int32_t value = 0;
        if (ReadInt32(x.reply, value) == 0) size = value;
    } else {
        error = x.reply.ReadString();
    }
    return n;
}

}  // namespace

int CBqsIdFile::UpLoadFileToServerByFileID(const char* localFile, const char* store, int fileId) {
    if (IsOffline()) return 0;
    // The path is checked before SetLocalFile is reached, so a path that does not fit is refused
    // with nothing sent.
    if (!FitsLocalFileBuffer(localFile)) return -1;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    AddressById(x, 130, store, fileId);
    x.request.SetLocalFile(localFile, 1);
    x.request.SetTransferFlag(0);
    const int result = SendToStoredServer(x);
    // The reply is read only after a send result of 0; any other result goes to the caller
    // unchanged.
    if (result != 0) return result;
    return TransferAnswer(x.reply);
}

int CBqsIdFile::DownLoadServerFileByFileID(const char* localFile, const char* store, int fileId) {
    if (IsOffline()) return 0;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    AddressById(x, 131, store, fileId);
    // The exchange is handed over unsent; DownloadToLocalFile does the rest and supplies the
    // result.
    return DownloadToLocalFile(x, localFile);
}

int CBqsIdFile::DeleteServerFileByFileID(const char* store, int fileId) {
    if (IsOffline()) return 0;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    AddressById(x, 730, store, fileId);
    const int result = SendToStoredServer(x);
    if (result != 0) return result;
    return TransferAnswer(x.reply);
}

int CBqsIdFile::CopyIdFile(int sourceId, const char* sourceStore, int targetId, const char* targetStore) {
    if (IsOffline()) return 0;
    NetCallExchange x(kDatabaseBuffer, kDatabaseBuffer);
    x.request.SetMsgId(140);
    // A copy has two addresses, so both go in the body, each id before its store, source before
    // target.
    WriteInt32(x.request, sourceId);
    x.request.WriteString(sourceStore ? sourceStore : "");
    WriteInt32(x.request, targetId);
    x.request.WriteString(targetStore ? targetStore : "");
    x.request.SetTransferFlag(0);
    const int result = SendToStoredServer(x);
    if (result != 0) return result;
    if (x.reply.ReadString() == "SUCCESS") return 0;
    // Starting at 0 matters for the test below, which treats a missing cause and a cause of 0
    // alike: a cause of 5 is returned as 5, a cause of 0 as -1.
    int32_t cause = 0;
    // A refusal is never 0: without a cause it is -1.
    if (ReadInt32(x.reply, cause) != 0 || cause == 0) return -1;
    return cause;
}

int CBqsIdFile::IsIdFileExist(const char* store, int fileId) {
    if (IsOffline()) return 0;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(150);
    WriteInt32(x.request, fileId);
    x.request.WriteString(store ? store : "");
    // A failed send also gives 0, so 0 means that the file was not confirmed, not that it is
    // surely absent.
    if (SendToStoredServer(x) != 0) return 0;
    return x.reply.ReadString() == "SUCCESS" ? 1 : 0;
}

// Pads the id to at least seven digits, splits off folders from all but the last two, and appends
// the unpadded id as the last folder. Id 1234567 gives "1/23/45/1234567/", and id 42, padded to
// 0000042, gives "0/00/00/42/".
std::string CBqsIdFile::GetIdFilePath(int fileId) {
    // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", fileId);
    const std::string id(digits);
    std::string path;
    for (std::size_t i = 0; i < id.size(); ++i) {
        path += id[i];
        // Counting from the right keeps the later groups at two digits, so a longer id only widens
        // the first folder: 12345678 gives "12/34/56/12345678/".
        const std::size_t left = id.size() - i - 1;
        if (left == 6 || left == 4 || left == 2) path += '/';
        // The last two digits make no folder of their own, so ids 1234500 to 1234599 share
        // "1/23/45/".
        if (left == 2) break;
    }
    return path + std::to_string(fileId) + "/";
}

int CBqsIdFileEx::CopyPackFileToIdFile(const std::string& pack, const std::string& entry, int number,
                                       const std::string& store, int fileId, std::string& error) {
    if (IsOffline()) return 0;
    NetCallExchange x(kIdFileExBuffer, kIdFileExBuffer);
    x.request.SetMsgId(6030);
    x.request.WriteString(pack.c_str());
    x.request.WriteString(entry.c_str());
    WriteInt32(x.request, number);
    x.request.WriteString(store.c_str());
    WriteInt32(x.request, fileId);
    if (!SendExRequest(x, error)) return 0;
    const int32_t n = ReadNumberField(x.reply);
    // The text is read only for an answer below 1; on success `error` keeps whatever the caller
    // had in it.
    if (n < 1) error = x.reply.ReadString();
    return n;
}

int CBqsIdFileEx::GetPackFileCRC(const std::string& pack, const std::string& entry, int number, std::string& crc,
                                 int& size, std::string& error) {
    if (IsOffline()) return 0;
    // Cleared before sending, so a failed call leaves no old checksum behind. `size` is not reset
    // and counts only after a positive answer.
    crc.clear();
    NetCallExchange x(kIdFileExBuffer, kIdFileExBuffer);
    x.request.SetMsgId(6031);
    x.request.WriteString(pack.c_str());
    x.request.WriteString(entry.c_str());
    WriteInt32(x.request, number);
    return ReadChecksumAnswer(x, crc, size, error);
}

int CBqsIdFileEx::GetIDFileCRC(const std::string& store, int fileId, std::string& crc, int& size,
                               std::string& error) {
    if (IsOffline()) return 0;
    crc.clear();
    NetCallExchange x(kIdFileExBuffer, kIdFileExBuffer);
    x.request.SetMsgId(6032);
    x.request.WriteString(store.c_str());
    WriteInt32(x.request, fileId);
    // From here on the answer is handled as for GetPackFileCRC; only the message number and the
    // address differ.
    return ReadChecksumAnswer(x, crc, size, error);
}

int CBqsIdFileEx::GetIDFileSavePath(const std::string& store, int fileId, std::string& path, std::string& error) {
    if (IsOffline()) return 0;
    path.clear();
    NetCallExchange x(kIdFileExBuffer, kIdFileExBuffer);
    x.request.SetMsgId(6033);
    x.request.WriteString(store.c_str());
    WriteInt32(x.request, fileId);
    if (!SendExRequest(x, error)) return 0;
    const int32_t n = ReadNumberField(x.reply);
    // The same reply field holds either the path or the error text, and the sign of the number
    // alone tells which.
    if (n > 0) {
        path = x.reply.ReadString();
    } else {
        error = x.reply.ReadString();
    }
    return n;
}

/*
 * Turns file operations on the server into single request and reply exchanges. Each operation
 * first checks for the offline state, then sets the message number, writes its fields in a fixed
 * order, sends, and reduces the reply to a small result code. Requests made only of texts and
 * answered by a number go through AskNumber; the others build their own exchange. Success is 0 for
 * upload, delete and download but 1 for everything else, so results of the two groups must not be
 * mixed.
 */
#include "net/call/BqsFile.h"

#include "net/call/RequestFrame.h"
#include "platform/os/Folders.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

using namespace linkrelay;

namespace {

// The request block of the extended-information messages.
constexpr uint32_t kExtInfoRequestBuffer = 204800;

}  // namespace

int CBqsFile::UpLoadFileToServer(const char* localFile, const char* serverFile) {
    if (IsOffline()) return 0;
    // Checked before the path is put into the request; the result is the same -1 that the
    // transport can give, so callers cannot tell the two apart.
    if (!FitsLocalFileBuffer(localFile)) return -1;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(100);
    x.request.SetName(serverFile ? serverFile : "");
    x.request.SetLocalFile(localFile, 1);
    x.request.SetTransferFlag(0);
    const int result = SendToStoredServer(x);
    // The reply is interpreted only after the transport reported 0; any other result goes to the
    // caller unchanged.
    if (result != 0) return result;
    return TransferAnswer(x.reply);
}

int CBqsFile::DeleteServerFile(const char* serverFile) {
    if (IsOffline()) return 0;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(700);
    x.request.SetName(serverFile ? serverFile : "");
    const int result = SendToStoredServer(x);
    if (result != 0) return result;
    return TransferAnswer(x.reply);
}

int CBqsFile::DownLoadServerFile(const char* localFile, const char* serverFile) {
    if (IsOffline()) return 0;
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(101);
    x.request.SetName(serverFile ? serverFile : "");
    // Sending, writing the local file and judging the answer all happen in this helper, so nothing
    // is left to read from the reply here.
    return DownloadToLocalFile(x, localFile);
}

int CBqsFile::GetFileInfor(const std::string& serverFile, CJoinbaseSvrFileInfo* info) {
    if (IsOffline()) return 1;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6007);
    x.request.WriteString(serverFile.c_str());
    // Only -1 ends the call here. With any other transport result the number in the reply decides.
    if (SendToStoredServer(x) == -1) return 0;
    if (ReadNumberField(x.reply) <= 0) return 0;
    // The record is read into a local copy first, so a short reply cannot leave the caller's
    // record half filled. The result is still 1 in that case, so 1 alone does not prove that the
    // record was written.
    CJoinbaseSvrFileInfo read;
    if (info != nullptr && x.reply.ReadBytes(read.bytes, sizeof read.bytes) == 0) *info = read;
    return 1;
}

int CBqsFile::CopyOneFile(const std::string& source, const std::string& target) {
    if (IsOffline()) return 1;
    // Copying needs exactly 1, whereas RenOneFile accepts any positive number: an answer of 2 is a
    // failure here and a success there.
    return AskNumber(6011, {source, target}) == 1 ? 1 : 0;
}

int CBqsFile::RenOneFile(const std::string& oldName, const std::string& newName) {
    if (IsOffline()) return 1;
    return AskNumber(6005, {oldName, newName}) > 0 ? 1 : 0;
}

int CBqsFileEx::CreateRemoteFileSnap(const std::string& file, const std::string& snapshot, int n) {
    if (IsOffline()) return 1;
    // The number travels as a text field, unlike the type and length of the extended-information
    // messages, which are written as 32-bit integers.
    return AskNumber(6012, {file, snapshot, std::to_string(n)}) > 0 ? 1 : 0;
}

int CBqsFileEx::SetFileOwner(const std::string& file, const std::string& owner) {
    if (IsOffline()) return 1;
    // Arguments are checked after the offline test, so an empty text offline still gives 1.
    if (file.empty() || owner.empty()) return 0;
    return AskNumber(6022, {file, owner}) > 0 ? 1 : 0;
}

int CBqsFileEx::GetWriteFileUserName(const std::string& file, std::string& userName) {
    if (IsOffline()) return 1;
    if (file.empty()) return 0;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6025);
    x.request.WriteString(file.c_str());
    if (SendToStoredServer(x) == -1) return 0;
    // The name is read only after the number 1, which keeps the caller's string unchanged on a
    // refusal.
    if (ReadNumberField(x.reply) != 1) return 0;
    x.reply.ReadStringTo(userName);
    return 1;
}

int CBqsFileEx::SetFileProp(const std::string& file, const std::string& property, const std::string& value) {
    if (IsOffline()) return 1;
    if (file.empty() || property.empty() || value.empty()) return 0;
    return AskNumber(6026, {file, property, value}) > 0 ? 1 : 0;
}

int CBqsFileEx::SetFileExtInfo(const std::string& file, int type, int length, const unsigned char* data) {
    if (IsOffline()) return 1;
    // Types 0 to 9 and lengths 0 to 102400 pass. The upper length limit leaves half of the
    // 204800-byte request block for the file name and the two numbers.
    if (file.empty() || type < 0 || type >= kExtInfoTypes || length < 0 || length > kMaxExtInfo) return 0;
    // Null data is accepted only with length 0, which is how UpLoadFileToExtInfo clears a block.
    if (length > 0 && data == nullptr) return 0;
    NetCallExchange x(kExtInfoRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6027);
    x.request.WriteString(file.c_str());
    WriteInt32(x.request, type);
    WriteInt32(x.request, length);
    if (length > 0) x.request.WriteBytes(data, static_cast<uint32_t>(length));
    if (SendToStoredServer(x) == -1) return 0;
    return ReadNumberField(x.reply) > 0 ? 1 : 0;
}

int CBqsFileEx::GetFileExtInfo(const std::string& file, int type, int& length, unsigned char* data) {
    if (IsOffline()) return 1;
    // Set before any check, so that every later return of 0 leaves the length at 0.
    length = 0;
    if (file.empty() || type < 0 || type >= kExtInfoTypes) return 0;
    NetCallExchange x(kExtInfoRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6028);
    x.request.WriteString(file.c_str());
    WriteInt32(x.request, type);
    if (SendToStoredServer(x) == -1) return 0;
    if (ReadNumberField(x.reply) <= 0) return 0;
    int32_t announced = 0;
    if (ReadInt32(x.reply, announced) != 0) return 0;
    // No stored block is larger than 102400 bytes, the size of the caller's
    // buffer: a reply announcing more is refused before anything is written.
    if (announced < 0 || announced > kMaxExtInfo) return 0;
    // An announced size of 0 is a success with an empty block, for which the data pointer may be
    // null.
    if (announced > 0) {
        if (data == nullptr) return 0;
        if (x.reply.ReadBytes(data, static_cast<uint32_t>(announced)) != 0) return 0;
    }
    // The size is handed over last, once all announced bytes have arrived.
    length = announced;
    return 1;
}

int CBqsFileEx::UpLoadFileToExtInfo(const std::string& localFile, const std::string& file, int type) {
    if (IsOffline()) return 1;
    const std::filesystem::path path = platform::pathFromGbk(localFile);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // The size is asked only for a regular file; for anything else it stays 0 and the range test
    // below fails.
    const bool regular = !ec && std::filesystem::is_regular_file(status);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
    if (regular && !ec && size >= 1 && size <= static_cast<std::uintmax_t>(kMaxExtInfo)) {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
        // The whole file must be read. If it shrank after its size was taken, the read falls short
        // and control drops to the clearing call below instead of sending part of it.
        if (in && std::fread(buffer.data(), 1, buffer.size(), in.get()) == buffer.size()) {
            return SetFileExtInfo(file, type, static_cast<int>(buffer.size()), buffer.data());
        }
    }
    // Every local problem ends here and still sends a request, so a result of 1 can mean that the
    // block was cleared rather than stored.
    return SetFileExtInfo(file, type, 0, nullptr);
}

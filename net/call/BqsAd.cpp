/*
 * Carries out directory requests as one exchange each with the stored server. Queries build their
 * own request and share QueryDirectory, which reads a count and then that many fixed-size records.
 * Commands turn their arguments into text and boil the reply down to one number. Nothing is kept
 * between calls, so they need no particular order.
 */
#include "net/call/BqsAd.h"

#include "net/call/RequestFrame.h"
#include "platform/os/TextCodec.h"

#include <memory>

using namespace linkrelay;

namespace {

// A directory query: the records of a positive count that the reply holds
// whole; null otherwise (a refusal's explanation is dropped).
CJoinbaseSvrADObjInfo* QueryDirectory(NetCallExchange& x, int& count) {
    if (SendToStoredServer(x) == -1) return nullptr;
    const int32_t n = ReadNumberField(x.reply);
    // Zero and negative numbers end alike, so an empty directory and a refusal both reach the
    // caller as null.
    if (n <= 0) return nullptr;
    std::unique_ptr<CJoinbaseSvrADObjInfo[]> records = ReadRecordArray<CJoinbaseSvrADObjInfo>(x.reply, n);
    if (!records) return nullptr;
    // Written only once the records are in hand, so a non-null array and its count belong
    // together.
    count = n;
    return records.release();
}

CJoinbaseSvrADObjInfo* QueryDirectoryByText(int32_t msgId, const std::string& text, int& count) {
    // Cleared before the send, so a failed query leaves 0 here instead of the caller's old value.
    count = 0;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(static_cast<uint32_t>(msgId));
    x.request.WriteString(text.c_str());
    return QueryDirectory(x, count);
}

// A directory command: the server's positive number, else 0.
int DirectoryCommand(int32_t msgId, std::initializer_list<std::string> texts) {
    const int32_t n = AskNumber(msgId, texts);
    // A refusal of -3 becomes 0, while 7 stays 7.
    return n > 0 ? n : 0;
}

// The text with every single-byte "\" turned into "/" (a GBK trail byte
// 0x5C is part of its character and stays).
std::string ForwardSlashes(const std::string& gbk) {
    std::string out = gbk;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Skips the trail byte: in 0x81 0x5C 0x5C only the last byte changes. A lead byte at the
        // very end has no trail byte and is kept as it is.
        if (platform::isGbkLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
            ++i;
        } else if (out[i] == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

}  // namespace

CJoinbaseSvrADObjInfo* CBqsAd::GetADGroupInfo(const std::string& text, int& count) {
    return QueryDirectoryByText(6015, text, count);
}

CJoinbaseSvrADObjInfo* CBqsAd::GetADGroupUserInfo(const std::string& text, int& count) {
    return QueryDirectoryByText(6016, text, count);
}

CJoinbaseSvrADObjInfo* CBqsAd::GetADUserInfo(int& count) {
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6020);
    return QueryDirectory(x, count);
}

int CBqsAd::CreateADDepart(int n) { return DirectoryCommand(6017, {std::to_string(n)}); }

int CBqsAd::AddADGroup(const std::string& text, int a, int b) {
    return DirectoryCommand(6018, {text, std::to_string(a), std::to_string(b)});
}

int CBqsAd::AddADGroupUsers(const std::string& text1, const std::string& text2, int n) {
    return DirectoryCommand(6019, {text1, ForwardSlashes(text2), std::to_string(n)});
}

int CBqsAd::AddADUser(const std::string& text1, const std::string& text2, int mode) {
    if (mode < 0 || mode > 2) return 0;
    return DirectoryCommand(6021, {text1, text2, std::to_string(mode)});
}

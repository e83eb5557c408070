/*
 * Sends the folder requests of the server's file store as numbered messages and turns each reply
 * into an array, a 1 or 0, a number or a filled buffer. A member first leaves when IsOffline
 * holds, then writes its fields in a fixed order and reads the reply in the order the server wrote
 * it. Listings end in ListRecords, sharing calls in ShareAnswer, and simple changes in AskNumber.
 * The members keep no state between calls: the exchange lives on the stack, and what outlives it
 * is the returned array or the caller's buffer.
 */
#include "net/call/BqsFolder.h"

#include "net/call/RequestFrame.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using namespace linkrelay;

namespace {

// A listing request: the record array of the answer, null when the server
// has none or the reply does not hold exactly its count of records; `count`
// is set only for an array.
template <typename Record>
Record* ListRecords(NetCallExchange& x, int& count) {
    // Only -1 ends the listing here; any other send result goes on to the reply.
    if (SendToStoredServer(x) == -1) return nullptr;
    const int32_t n = ReadNumberField(x.reply);
    std::unique_ptr<Record[]> records = ReadRecordArray<Record>(x.reply, n);
    if (!records) return nullptr;
    count = n;
    // Until this point the smart pointer frees the array on an early return; release hands that
    // duty to the caller.
    return records.release();
}

// The answer of sharing requests: a refusal with an explanation (-3) shows
// the explanation to the user.
int ShareAnswer(NetCallExchange& x) {
    if (SendToStoredServer(x) == -1) return 0;
    const int32_t n = ReadNumberField(x.reply);
    if (n > 0) return 1;
    // The explanation is the field after the number, so it can be read only now. An answer of 2
    // gives 1, an answer of -1 gives 0 silently, and -3 gives 0 after the box.
    if (n == -3) platform::messageBoxGbk(x.reply.ReadString(), "", platform::MB_OK);
    return 0;
}

}  // namespace

void CRkBqsBuf::Free() {
    // Deleting null does nothing, so an empty buffer may be freed again; the null set below keeps
    // the destructor from deleting the same bytes twice.
    delete[] data;
    data = nullptr;
    size = 0;
}

int CRkBqsBuf::Alloc(int32_t n) {
    Free();
    // This test must come before the cast to unsigned below, which would turn -1 into 4294967295
    // bytes.
    if (n < 1) return 0;
    // The nothrow form gives null instead of an exception, so a lack of memory reaches the caller
    // as 0. The size is set only once the memory is there.
    data = new (std::nothrow) unsigned char[static_cast<uint32_t>(n)];
    if (data == nullptr) return 0;
    size = n;
    return 1;
}

// A failed call leaves `count` as the caller had it, so the returned pointer, not the count, tells
// whether there are records.
CJoinbaseSvrFolderInfo* CBqsFolder::GetChildFolderInfo(int& count, const std::string& folder) {
    if (IsOffline()) return nullptr;
    NetCallExchange x(kServerRequestBuffer, kDatabaseBuffer);
    x.request.SetMsgId(6001);
    x.request.WriteString(folder.c_str());
    return ListRecords<CJoinbaseSvrFolderInfo>(x, count);
}

CJoinbaseSvrFileInfo* CBqsFolder::GetMatchFilesInFolder(const std::string& folder, const std::string& pattern,
                                                        int& count, int flag) {
    if (IsOffline()) return nullptr;
    // Set after the offline test and before sending: an offline call leaves the count alone, while
    // a failed request leaves 0.
    count = 0;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6002);
    x.request.WriteString(folder.c_str());
    x.request.WriteString(pattern.c_str());
    x.request.WriteString(FlagText(flag));
    return ListRecords<CJoinbaseSvrFileInfo>(x, count);
}

CJoinbaseSvrFileInfo* CBqsFolder::GetFilesInFolder(const std::string& folder, int& count, int flag) {
    return GetMatchFilesInFolder(folder, "*.*", count, flag);
}

int CBqsFolder::NewOneFolder(const std::string& folder) {
    if (IsOffline()) return 0;
    // The server's number is reduced to 1 or 0 here, so its exact value does not reach the caller.
    return AskNumber(6003, {folder}) > 0 ? 1 : 0;
}

int CBqsFolder::DelOneFolder(const std::string& folder) {
    if (IsOffline()) return 0;
    return AskNumber(6004, {folder}) > 0 ? 1 : 0;
}

int CBqsFolder::RenOneFolder(const std::string& oldName, const std::string& newName) {
    if (IsOffline()) return 0;
    // The two names carry no label in this call, only their order: the old name must stay first.
    return AskNumber(6005, {oldName, newName}) > 0 ? 1 : 0;
}

CJoinbaseSvrFolderRightsInfo* CBqsFolderEx::GetRightsofFolder(const std::string& folder, int& count) {
    if (IsOffline()) return nullptr;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6010);
    x.request.WriteString(folder.c_str());
    return ListRecords<CJoinbaseSvrFolderRightsInfo>(x, count);
}

int CBqsFolderEx::GetCurUserRightsofFolder(const std::string& folder, const std::vector<std::string>* names) {
    // The null test must stand before the empty test, which follows the pointer.
    if (IsOffline() || names == nullptr || names->empty()) return 0;
    // Names past the limit are dropped without notice: of 60 names the first 50 are sent.
    const std::size_t count = std::min<std::size_t>(names->size(), kMaxRightNames);
    // The records start as zeros, and this supplies the terminator that the memcpy below does not
    // copy: a name of at most 127 bytes leaves byte 127 zero. Bytes 128-135 go out as zeros too.
    std::vector<CJoinbaseSvrFolderRightsInfo> slots(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = platform::cutGbk((*names)[i], kMaxRightNameBytes);
        std::memcpy(slots[i].bytes, name.data(), name.size());
    }
    NetCallExchange x(51200, kServerReplyBuffer);
    x.request.SetMsgId(6014);
    x.request.WriteString(folder.c_str());
    x.request.WriteString(std::to_string(count).c_str());
    // The records go out as one block whose length must match the count text before it: 3 names
    // give "3" and 3 * 136 = 408 bytes, the full 50 give 6800.
    x.request.WriteBytes(slots.data(), static_cast<uint32_t>(count * sizeof(CJoinbaseSvrFolderRightsInfo)));
    if (SendToStoredServer(x) == -1) return 0;
    const int32_t n = ReadNumberField(x.reply);
    // A negative answer becomes 0, so 0 may mean the server's own 0, a refusal, a failed send or a
    // call that was never sent.
    return n >= 0 ? n : 0;
}

int CBqsFolderEx::SetFolderRight(const std::string& folder, const std::string& name, int right1, int right2,
                                 int right3) {
    if (IsOffline() || name.empty()) return 0;
    // AskNumber takes texts, so the rights are formatted as decimals: a right of -1 travels as
    // "-1".
    return AskNumber(6013, {folder, name, std::to_string(right1), std::to_string(right2), std::to_string(right3)}) > 0
               ? 1
               : 0;
}

int CBqsFolderEx::ShareFolder(const std::string& folder, const std::string& link, int flag) {
    if (IsOffline() || link.empty()) return 0;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6023);
    x.request.WriteString(folder.c_str());
    x.request.WriteString(link.c_str());
    x.request.WriteString(FlagText(flag));
    return ShareAnswer(x);
}

int CBqsFolderEx::DelLinkSession(const std::string& link) {
    if (IsOffline() || link.empty()) return 0;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6024);
    x.request.WriteString(link.c_str());
    return ShareAnswer(x);
}

int CBqsFolderEx::GetMatchFilesInFolderEx(const std::string& folder, const std::string& pattern, int& count,
                                          int flag, int mode, int first, int last, CRkBqsBuf* buf) {
    if (IsOffline()) return 0;
    count = 0;
    // With `first` 5, a `last` of -1 passes and a `last` of 3 fails. Any `last` below -1 fails as
    // well, since `first` is at least 0.
    if (mode < 0 || first < 0 || (last != -1 && first > last) || buf == nullptr) return 0;
    NetCallExchange x(kServerRequestBuffer, kDatabaseBuffer);
    x.request.SetMsgId(6029);
    x.request.WriteString(folder.c_str());
    x.request.WriteString(pattern.c_str());
    x.request.WriteString(FlagText(flag));
    WriteInt32(x.request, mode);
    WriteInt32(x.request, first);
    WriteInt32(x.request, last);
    if (SendToStoredServer(x) == -1) return 0;
    const int32_t n = ReadNumberField(x.reply);
    if (n <= 0) return 0;
    // The count is stored before the bytes are checked, so a return of 0 can come with a positive
    // count: 12 entries announced with a wrong byte length give `count` 12 and result 0.
    count = n;
    const int32_t m = ReadNumberField(x.reply);
    // The buffer is allocated only for a field that holds the announced bytes.
    uint32_t length = 0;
    // The sign test comes first so that the cast of `m` is exact. A mismatch returns before Alloc,
    // so `buf` still holds what it held before the call.
    if (m <= 0 || !NextFieldLength(x.reply, length) || length != static_cast<uint32_t>(m)) return 0;
    if (buf->Alloc(m) == 0) return 0;
    if (x.reply.ReadBytes(buf->data, length) != 0) {
        // Drops the new memory after a failed read, so the caller does not find a sized buffer
        // with incomplete bytes.
        buf->Free();
        return 0;
    }
    return 1;
}

int CBqsFolderEx::GetFilesInFolderEx(const std::string& folder, int& count, int flag, int mode, int first, int last,
                                     CRkBqsBuf* buf) {
    return GetMatchFilesInFolderEx(folder, "*.*", count, flag, mode, first, last, buf);
}

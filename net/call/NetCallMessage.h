#pragma once

#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

// One request of the net-call layer and its reply, each a message over its
// own block, owned by the calling function.
namespace linkrelay {

struct NetCallExchange {
    NetCallExchange(uint32_t requestSize, uint32_t replySize)
        : requestBlock(requestSize), replyBlock(replySize), request(requestBlock), reply(replyBlock) {}

    CAutoBuf requestBlock;
    CAutoBuf replyBlock;
    CMsgContent request;
    CMsgContent reply;
};

// Request and reply sizes of the request families.
inline constexpr uint32_t kSmallBuffer = 1024;
inline constexpr uint32_t kServerRequestBuffer = 10240;
inline constexpr uint32_t kServerReplyBuffer = 512000;
inline constexpr uint32_t kDatabaseBuffer = 1048576;

// Writes a 32-bit number as a 4-byte little-endian field.
int WriteInt32(CMsgContent& msg, int32_t value, int* pError = nullptr);
// Reads a 4-byte field as a 32-bit number: 0, or -1 (value unchanged).
int ReadInt32(CMsgContent& msg, int32_t& value);

// The next text field read as a decimal number (leading sign and digits, as
// atol); 0 when the field cannot be read.
int32_t ReadNumberField(CMsgContent& msg);

// The length of the next complete field of a received message, without
// taking it: false when no complete field is left.
bool NextFieldLength(const CMsgContent& msg, uint32_t& length);

// Takes the next field as `count` records of `Record` (a byte record) when
// it holds exactly count x sizeof(Record) bytes; null (nothing allocated,
// nothing taken) otherwise. A server's count thus never sizes an allocation
// beyond what the reply holds.
template <typename Record>
std::unique_ptr<Record[]> ReadRecordArray(CMsgContent& msg, int32_t count) {
    uint32_t length = 0;
    if (count <= 0 || !NextFieldLength(msg, length)) return nullptr;
    if (length % sizeof(Record) != 0 || length / sizeof(Record) != static_cast<uint32_t>(count)) return nullptr;
    std::unique_ptr<Record[]> records(new (std::nothrow) Record[static_cast<uint32_t>(count)]);
    if (!records || msg.ReadBytes(records.get(), length) != 0) return nullptr;
    return records;
}

}  // namespace linkrelay

#pragma once

#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"

#include <cstdint>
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

}  // namespace linkrelay

/*
 * Reads and writes the number fields of net-call messages and looks ahead at the length of a
 * field. The binary numbers pass through a four-byte little-endian buffer, so the byte order of
 * the machine does not matter.
 */
#include "net/call/NetCallMessage.h"

#include "collab/common/MsgByteOrder.h"
#include "platform/os/DecimalText.h"

namespace linkrelay {

int WriteInt32(CMsgContent& msg, int32_t value, int* pError) {
    unsigned char bytes[4];
    collab::StoreLe32(bytes, static_cast<uint32_t>(value));
    return msg.WriteBytes(bytes, sizeof bytes, pError);
}

int ReadInt32(CMsgContent& msg, int32_t& value) {
    unsigned char bytes[4];
    if (msg.ReadBytes(bytes, sizeof bytes) != 0) return -1;
    value = static_cast<int32_t>(collab::LoadLe32(bytes));
    return 0;
}

int32_t ReadNumberField(CMsgContent& msg) {
    std::string text;
    if (msg.ReadStringTo(text) != 0) return 0;
    return platform::readDecimalInt(text);
}

bool NextFieldLength(const CMsgContent& msg, uint32_t& length) {
    const CFIFOClass& fifo = msg.GetFifo();
    const unsigned char* data = fifo.GetData();
    const uint32_t at = fifo.GetReadPosition();
    const uint32_t end = fifo.GetWritePosition();
    // A field takes its length plus 5 bytes, four of them the length itself.
    if (data == nullptr || end > fifo.GetCapacity() || at > end || end - at < 5) return false;
    const uint32_t n = collab::LoadLe32(data + at);
    // Subtracting avoids the overflow that n + 5 could have with a huge received length.
    if (n > end - at - 5) return false;
    length = n;
    return true;
}

}  // namespace linkrelay

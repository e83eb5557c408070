#pragma once

#include <cstdint>

// The 10-byte header that starts every packet of the collaboration protocol,
// laid over a caller's buffer: a 32-bit type, a 16-bit ID and a 32-bit
// information length, little-endian and packed, followed by the information.
// A header attached to nothing reads as ID 0 and length 0 and ignores writes.
class TConfirmData {
public:
    static constexpr uint32_t kHeadLen = 10;
    // The type of every packet the client sends.
    static constexpr uint32_t kClientType = 0x30000;

    TConfirmData() = default;
    explicit TConfirmData(unsigned char* buffer) { Attach(buffer); }

    // Lays the header over `buffer` (at least 10 bytes; null detaches).
    void Attach(unsigned char* buffer);

    // Always 10.
    static uint32_t GetHeadLen() { return kHeadLen; }

    void SetType(uint32_t type);
    uint32_t GetType() const;
    void SetID(uint16_t id);
    uint16_t GetID() const;
    void SetInfoLen(uint32_t length);
    uint32_t GetInfoLen() const;

    // The information after the header (null when detached).
    unsigned char* GetInfo() const { return m_pInfo; }

    // 10 plus the information length.
    uint32_t GetPackLen() const { return kHeadLen + GetInfoLen(); }

private:
    unsigned char* m_pType = nullptr;
    unsigned char* m_pID = nullptr;
    unsigned char* m_pInfoLen = nullptr;
    unsigned char* m_pInfo = nullptr;
};

// Texts of the control packets.
namespace relay {
inline constexpr char kNextText[] = "next";                  // greeting, acknowledgement, next
inline constexpr char kInitText[] = "INIT_init_INIT";        // first packet of a request
inline constexpr char kEndText[] = "END_end_END";            // last packet of each direction
inline constexpr char kHeartbeatText[] = "Heart_beat_HEART";  // heartbeat and its answer
inline constexpr uint32_t kGreetingLen = 14;
inline constexpr uint32_t kInitLen = 29;
inline constexpr uint32_t kAckLen = 19;
inline constexpr uint32_t kNextLen = 14;
inline constexpr uint32_t kEndLen = 21;
inline constexpr uint32_t kHeartbeatLen = 26;

// Writes a packet of type 0x30000 with `id` and `info` (`length` bytes) into
// `buffer` (at least 10 + length bytes); answers the packet length.
uint32_t BuildPacket(unsigned char* buffer, uint16_t id, const void* info, uint32_t length);
}  // namespace relay

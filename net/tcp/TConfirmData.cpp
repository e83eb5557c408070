/*
 * Reads and writes a packet header in place in the caller's buffer and assembles whole packets
 * through it. The buffer is not owned and must outlive the header's use.
 */
#include "net/tcp/TConfirmData.h"

#include "collab/common/MsgByteOrder.h"

#include <cstring>

void TConfirmData::Attach(unsigned char* buffer) {
    m_pType = buffer;
    // The offsets follow from a 4-byte type and a 2-byte ID; the length at 6 is not 4-byte
    // aligned, so the fields stay byte pointers.
    m_pID = buffer ? buffer + 4 : nullptr;
    m_pInfoLen = buffer ? buffer + 6 : nullptr;
    m_pInfo = buffer ? buffer + kHeadLen : nullptr;
}

void TConfirmData::SetType(uint32_t type) {
    if (m_pType) collab::StoreLe32(m_pType, type);
}

uint32_t TConfirmData::GetType() const { return m_pType ? collab::LoadLe32(m_pType) : 0; }

void TConfirmData::SetID(uint16_t id) {
    if (!m_pID) return;
    // Low byte first: 0x1234 is stored as 34 12.
    m_pID[0] = static_cast<unsigned char>(id);
    m_pID[1] = static_cast<unsigned char>(id >> 8);
}

uint16_t TConfirmData::GetID() const {
    return m_pID ? static_cast<uint16_t>(m_pID[0] | (m_pID[1] << 8)) : 0;
}

void TConfirmData::SetInfoLen(uint32_t length) {
    if (m_pInfoLen) collab::StoreLe32(m_pInfoLen, length);
}

uint32_t TConfirmData::GetInfoLen() const { return m_pInfoLen ? collab::LoadLe32(m_pInfoLen) : 0; }

namespace relay {

uint32_t BuildPacket(unsigned char* buffer, uint16_t id, const void* info, uint32_t length) {
    TConfirmData header(buffer);
    header.SetType(TConfirmData::kClientType);
    header.SetID(id);
    header.SetInfoLen(length);
    // Information already built in place, at `buffer` + 10, is left alone; memmove also allows a
    // source that overlaps the packet.
    if (length > 0 && info != header.GetInfo()) std::memmove(header.GetInfo(), info, length);
    return header.GetPackLen();
}

}  // namespace relay

#include "collab/common/CMsgContent.h"

#include "collab/common/MsgByteOrder.h"

#include <cstring>
#include <exception>
#include <limits>

namespace {

int Report(int* pError, int result) {
    if (pError) *pError = result;
    return result;
}

bool HasPending(const int* pError) { return pError && *pError != 0; }

}  // namespace

CMsgContentBase::CMsgContentBase() : m_file(kOverflowGrowBytes) {}

CMsgContentBase::~CMsgContentBase() {
    try {
        m_file.Close();
    } catch (...) {
    }
    m_fifo.Reset();
}

int CMsgContentBase::AttachBuffer(unsigned char* block, uint32_t size) {
    if (block == nullptr || size <= kHeaderSize) return -1;
    m_pHeader = block;
    m_nHeaderSize = size;
    m_pMsgId = block + kMsgIdOffset;
    m_pTotalLength = block + kTotalLengthOffset;
    m_pMsgLength = block + kMsgLengthOffset;
    m_pFlag = block + kFlagOffset;
    m_pName = reinterpret_cast<char*>(block + kNameOffset);
    m_pBody = block + kHeaderSize;
    m_fifo.Attach(m_pBody, size - kHeaderSize);
    std::memset(block, 0, size);
    return 0;
}

int CMsgContentBase::SetMsgId(uint32_t id) {
    if (!m_pMsgId) return -1;
    collab::StoreLe32(m_pMsgId, id);
    return 0;
}

int32_t CMsgContentBase::GetMsgId() const {
    return m_pMsgId ? static_cast<int32_t>(collab::LoadLe32(m_pMsgId)) : -1;
}

uint32_t CMsgContentBase::GetTotalLength() const { return m_pTotalLength ? collab::LoadLe32(m_pTotalLength) : 0; }

int CMsgContentBase::SetTotalLength(uint32_t length) {
    if (!m_pTotalLength) return -1;
    collab::StoreLe32(m_pTotalLength, length);
    return 0;
}

uint32_t CMsgContentBase::GetMsgLength() const { return m_pMsgLength ? collab::LoadLe32(m_pMsgLength) : 0; }

int CMsgContentBase::SetMsgLength(uint32_t length) {
    if (!m_pMsgLength) return -1;
    collab::StoreLe32(m_pMsgLength, length);
    return 0;
}

uint32_t CMsgContentBase::GetWireSize() const { return m_pHeader ? GetTotalLength() + 13 : 0; }

void CMsgContentBase::BeginOverflow() {
    if (m_file.GetLength() != 0) return;
    m_file.SetLength(kOverflowReserve);
    m_file.SeekToEnd();
}

void CMsgContentBase::MoveBodyToOverflow() {
    if (m_fifo.IsInvalid()) throw CRkFileException(CRkFileException::generic, "the body cursor is invalid");
    uint32_t read = m_fifo.GetReadPosition();
    uint32_t write = m_fifo.GetWritePosition();
    if (write > read) {
        m_file.SeekToEnd();
        m_file.Write(m_fifo.GetData() + read, write - read);
    }
    m_fifo.Reset();
}

void CMsgContentBase::AppendOverflowField(const unsigned char* data, uint32_t length) {
    unsigned char prefix[4];
    collab::StoreLe32(prefix, length);
    const unsigned char terminator = 0;
    m_file.Write(prefix, sizeof prefix);
    m_file.Write(data, length);
    m_file.Write(&terminator, 1);
}

int CMsgContentBase::AppendField(const unsigned char* data, uint32_t length, bool isText, int* pError) {
    if (HasPending(pError)) return *pError;
    int result = isText ? m_fifo.WriteString(reinterpret_cast<const char*>(data), pError)
                        : m_fifo.WriteBytes(data, length, pError);
    if (result == 0 || result == -1) return result;
    // Detached: no block, or the body already went to the overflow file.
    if (result == 2) return Report(pError, -1);
    try {
        BeginOverflow();
        MoveBodyToOverflow();
        AppendOverflowField(data, length);
    } catch (const std::exception&) {
        return Report(pError, -1);
    }
    return Report(pError, 0);
}

int CMsgContentBase::WriteString(const char* text, int* pError) {
    if (HasPending(pError)) return *pError;
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return Report(pError, -1);
    return AppendField(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length), true, pError);
}

int CMsgContentBase::WriteBytes(const void* data, uint32_t length, int* pError) {
    return AppendField(static_cast<const unsigned char*>(data), length, false, pError);
}

int CMsgContentBase::ReadBytes(void* dest, uint32_t length, int* pError) {
    if (HasPending(pError)) return *pError;
    return m_fifo.ReadBytes(dest, length, pError);
}

int CMsgContentBase::ReadStringTo(std::string& text, int* pError) {
    if (HasPending(pError)) return *pError;
    return m_fifo.ReadStringTo(text, pError);
}

std::string CMsgContentBase::ReadString(int* pError) {
    if (HasPending(pError)) return {};
    return m_fifo.ReadString(pError);
}

CMsgContent::CMsgContent(CAutoBuf& buffer) {
    m_pLocalFile = new char[kLocalFileSize]();
    AttachBuffer(buffer.GetBuffer(), buffer.GetSize());
}

CMsgContent::~CMsgContent() { delete[] m_pLocalFile; }

int CMsgContent::SetLocalFile(const char* name, unsigned char keep) {
    if (name == nullptr || m_pLocalFile == nullptr) return -1;
    std::memset(m_pLocalFile, 0, kLocalFileSize);
    std::strncpy(m_pLocalFile, name, kLocalFileSize - 1);
    m_bSecondFileFlag = keep;
    return 0;
}

/*
 * Builds and reads messages that consist of a fixed header and a body of fields in one borrowed
 * block. The header accessors work through pointers into that block, and null pointers mark a
 * message that has no block. Fields pass through the body cursor; one that does not fit sends the
 * unread body to m_file, and from then on the image is read from there. For a message built from
 * fields, PrepareForSend belongs after the last write and before ReadImage, because it sets the
 * lengths that bound the image.
 */
#include "collab/common/CMsgContent.h"

#include "collab/common/MsgByteOrder.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace {

int Report(int* pError, int result) {
    if (pError) *pError = result;
    return result;
}

bool HasPending(const int* pError) { return pError && *pError != 0; }

}  // namespace

CMsgContentBase::CMsgContentBase() : m_file(kOverflowGrowBytes) {}

// An exception leaving a destructor would end the program, so a failing Close is swallowed. The
// block is not freed, as it belongs to the caller.
CMsgContentBase::~CMsgContentBase() {
    try {
        m_file.Close();
    } catch (...) {
    }
    m_fifo.Reset();
}

// These pointers alias the caller's block, so the block must stay in place for as long as the
// message is used.
void CMsgContentBase::LayHeaderOver(unsigned char* block, uint32_t size) {
    m_pHeader = block;
    m_nHeaderSize = size;
    m_pMsgId = block + kMsgIdOffset;
    m_pTotalLength = block + kTotalLengthOffset;
    m_pMsgLength = block + kMsgLengthOffset;
    m_pFlag = block + kFlagOffset;
    m_pName = reinterpret_cast<char*>(block + kNameOffset);
    m_pBody = block + kHeaderSize;
}

// For a new message: the size must exceed the header, so that the body has at least one byte, and
// header and body are zeroed.
int CMsgContentBase::AttachBuffer(unsigned char* block, uint32_t size) {
    if (block == nullptr || size <= kHeaderSize) return -1;
    LayHeaderOver(block, size);
    m_fifo.Attach(m_pBody, size - kHeaderSize);
    std::memset(block, 0, size);
    return 0;
}

// For a block that already holds a message: nothing is cleared, and a block of just the header is
// accepted as one with an empty body. The write position starts at 0, so the caller has to set it
// before fields can be read.
int CMsgContentBase::AttachImage(unsigned char* block, uint32_t size) {
    if (block == nullptr || size < kHeaderSize) return -1;
    LayHeaderOver(block, size);
    m_fifo.AttachImage(m_pBody, size - kHeaderSize);
    return 0;
}

// Zeroes header and body but leaves the cursor's positions as they are, which is why ResetForReply
// attaches the cursor again afterwards.
int CMsgContentBase::ClearBuffer() {
    if (!m_pHeader) {
        try {
            m_file.Close();
        } catch (...) {
        }
        return -1;
    }
    std::memset(m_pHeader, 0, m_nHeaderSize);
    return 0;
}

int CMsgContentBase::SetBody(const void* data, uint32_t length) {
    if (data == nullptr || length == 0 || !m_pHeader || length >= GetBodyCapacity()) return -1;
    // A caller that filled the body area in place passes the body pointer itself; clearing would
    // then destroy the data, so both steps are skipped.
    if (data != m_pBody) {
        std::memset(m_pBody, 0, GetBodyCapacity());
        std::memmove(m_pBody, data, length);
    }
    collab::StoreLe32(m_pTotalLength, length);
    return 0;
}

// Sets the message length (header part and fields) and the total length, which adds the bytes of a
// file sent after them. A body of 100 bytes in the block gives a message length of 356, and a file
// of 1000 bytes makes the total 1356.
int CMsgContentBase::PrepareForSend(uint32_t fileLength) {
    if (!m_pHeader) return -1;
    const bool overflowed = m_file.GetLength() > kOverflowReserve;
    uint64_t msgLength = overflowed ? uint64_t{m_file.GetLength()} - 23 : 256 + uint64_t{m_fifo.GetWritePosition()};
    uint64_t total = msgLength + fileLength;
    // GetWireSize adds 13 to the total, so the limit leaves room for that without wrapping 32
    // bits.
    if (total > std::numeric_limits<uint32_t>::max() - 13u) return -1;
    if (overflowed) {
        try {
            // The front of the file was only reserved by BeginOverflow. It is filled here with the
            // zeroed packet head and the header, where ReadImage expects the header right after
            // kPacketHeadLen bytes.
            const unsigned char zeros[kPacketHeadLen] = {};
            m_file.SeekToBegin();
            m_file.Write(zeros, kPacketHeadLen);
            // The header copy carries the lengths set below.
            collab::StoreLe32(m_pMsgLength, static_cast<uint32_t>(msgLength));
            collab::StoreLe32(m_pTotalLength, static_cast<uint32_t>(total));
            m_file.Write(m_pHeader, kHeaderSize);
            // Writing the header moved the file position to the front; going back to the end keeps
            // a later write from landing on the body.
            m_file.SeekToEnd();
        } catch (const std::exception&) {
            return -1;
        }
    }
    collab::StoreLe32(m_pMsgLength, static_cast<uint32_t>(msgLength));
    collab::StoreLe32(m_pTotalLength, static_cast<uint32_t>(total));
    return 0;
}

uint32_t CMsgContentBase::GetInBufferSize() const {
    if (!m_pHeader) return 0;
    uint64_t size = uint64_t{GetMsgLength()} + 13;
    uint64_t held = m_file.GetLength() > kOverflowReserve ? m_file.GetLength() - kPacketHeadLen : m_nHeaderSize;
    // The length field may claim more than is stored, so the smaller value wins and ReadImage
    // stays within the memory it copies from.
    return static_cast<uint32_t>(size < held ? size : held);
}

// Copies part of the image and tells through `copied` how much there was. With 369 bytes held and
// a wire size of 1369, offset 300 and count 100 give 69 bytes, and offset 400 gives 0 bytes but
// still result 0. The rest of the wire size is the file that follows, which is not read here.
int CMsgContentBase::ReadImage(uint32_t offset, void* dest, uint32_t count, uint32_t* copied) const {
    if (copied) *copied = 0;
    if (!m_pHeader || dest == nullptr || offset > GetWireSize()) return -1;
    uint32_t held = GetInBufferSize();
    uint32_t wire = GetWireSize();
    uint32_t available = held < wire ? held : wire;
    uint32_t n = offset < available ? available - offset : 0;
    if (count < n) n = count;
    if (n > 0) {
        if (m_file.GetLength() > kOverflowReserve) {
            std::memcpy(dest, m_file.GetBufferData() + kPacketHeadLen + offset, n);
        } else {
            std::memcpy(dest, m_pHeader + offset, n);
        }
    }
    if (copied) *copied = n;
    return 0;
}

int CMsgContentBase::SetMsgId(uint32_t id) {
    if (!m_pMsgId) return -1;
    collab::StoreLe32(m_pMsgId, id);
    return 0;
}

// The answer -1 means either that there is no block or that the stored id has all bits set.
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

// Leaves kOverflowReserve bytes free at the front for PrepareForSend. A file longer than this
// reserve is the sign used elsewhere that the message has overflowed.
void CMsgContentBase::BeginOverflow() {
    if (m_file.GetLength() != 0) return;
    m_file.SetLength(kOverflowReserve);
    m_file.SeekToEnd();
}

// Copies the unread fields as raw bytes, since they already have the stored form; fields already
// taken are left behind. Resetting the cursor afterwards makes later reads answer -1.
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

// Writes the same form as CFIFOClass::Append (length, data, zero byte), so moved and added fields
// follow each other without a seam.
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
    // Only result 1 gets here: the field is valid but the block is full. The order puts the
    // reserve first, then the earlier fields, then this one, which keeps the fields in sequence.
    try {
        BeginOverflow();
        MoveBodyToOverflow();
        AppendOverflowField(data, length);
    } catch (const std::exception&) {
        return Report(pError, -1);
    }
    // The cursor has already stored 1 in the slot, so the 0 must replace it or the caller's next
    // call would be skipped.
    return Report(pError, 0);
}

int CMsgContentBase::WriteString(const char* text, int* pError) {
    if (HasPending(pError)) return *pError;
    std::size_t length = text ? std::strlen(text) : 0;
    // The length is checked at full width, before the cast below could cut it to a small,
    // valid-looking number.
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

// If the buffer is too small for a header and a body, the message stays without a block and its
// header setters answer -1.
CMsgContent::CMsgContent(CAutoBuf& buffer) {
    m_pLocalFile = new char[kLocalFileSize]();
    AttachBuffer(buffer.GetBuffer(), buffer.GetSize());
}

CMsgContent::CMsgContent(unsigned char* block, uint32_t size) {
    m_pLocalFile = new char[kLocalFileSize]();
    if (AttachImage(block, size) != 0) return;
    uint32_t msgLength = GetMsgLength();
    // A message length of exactly 256 covers no fields, so the total length is used instead: with
    // a total of 356 the body is 100 bytes. Any other value counts directly, so 300 gives 44.
    uint32_t length = msgLength == 256 ? GetTotalLength() : msgLength;
    // A length below 256 or a body larger than the block leaves the write position at 0, and the
    // message then reads as having no fields.
    if (length < 256 || GetFifo().SetWritePosition(length - 256) != 0) GetFifo().SetWritePosition(0);
}

CMsgContent::~CMsgContent() { delete[] m_pLocalFile; }

int CMsgContent::ResetForReply() {
    // The name and the flag are copied first because SetLocalFile below overwrites both. Flag 0
    // marks a local file that goes away with the old content.
    std::string previous = m_pLocalFile ? std::string(m_pLocalFile) : std::string();
    const bool wasTemporary = m_bSecondFileFlag == 0;
    if (ClearBuffer() == -1) return -1;
    // The last byte of the body area is kept free, as in a new message.
    GetFifo().Attach(GetBody(), GetBodyCapacity() > 0 ? GetBodyCapacity() - 1 : 0);
    SetLocalFile("", 1);
    if (wasTemporary && !previous.empty()) {
        // A failed removal, such as a file that is already gone, is ignored through the error code
        // and does not affect the reply.
        std::error_code ec;
        std::filesystem::remove(platform::pathFromGbk(previous), ec);
    }
    return 0;
}

// Longer names are cut to kLocalFileSize - 1 bytes, which keeps the final zero. The buffer is
// cleared before the copy, so `name` must not point into it. The file named before is not removed.
int CMsgContent::SetLocalFile(const char* name, unsigned char keep) {
    if (name == nullptr || m_pLocalFile == nullptr) return -1;
    std::memset(m_pLocalFile, 0, kLocalFileSize);
    std::strncpy(m_pLocalFile, name, kLocalFileSize - 1);
    m_bSecondFileFlag = keep;
    return 0;
}

int CMsgContent::SetName(const char* name) {
    char* field = GetName();
    if (field == nullptr || name == nullptr) return -1;
    std::memset(field, 0, kNameSize);
    // Copies at most kNameSize - 1 bytes into the cleared field, so the name always ends in a
    // zero.
    std::memcpy(field, name, strnlen(name, kNameSize - 1));
    return 0;
}

int CMsgContent::SetIdName(const char* name, int32_t id) {
    char* field = GetName();
    if (field == nullptr || name == nullptr) return -1;
    std::memset(field, 0, kNameSize);
    // A negative id stores neither name nor id: the field stays all zeros and the call still
    // succeeds.
    if (id < 0) return 0;
    std::memcpy(field, name, strnlen(name, kIdNameChars));
    // The id is stored in binary, little-endian, inside the name field, so the name is limited to
    // kIdNameChars characters.
    collab::StoreLe32(reinterpret_cast<unsigned char*>(field) + kIdOffsetInName, static_cast<uint32_t>(id));
    return 0;
}

int CMsgContent::SetTransferFlag(unsigned char flag) {
    SetFirstFileFlag(flag);
    return 0;
}

// On -1 the field stays in the queue. On -2 the write to the file fell short after the field had
// been taken and wiped, so it cannot be read again.
int CMsgContent::ReadFieldToFile(std::FILE* file) {
    CFIFOClass& fifo = GetFifo();
    if (file == nullptr || fifo.IsInvalid() || fifo.GetData() == nullptr) return -1;
    const uint32_t readPos = fifo.GetReadPosition();
    const uint32_t writePos = fifo.GetWritePosition();
    // A complete field: 4 length bytes, the bytes and the terminating zero.
    if (writePos < readPos || writePos - readPos < 5) return -1;
    const uint32_t length = collab::LoadLe32(fifo.GetData() + readPos);
    // The length is checked before the allocation below, so a damaged value cannot request a huge
    // vector. With 20 unread bytes the largest accepted length is 15.
    if (length == 0 || length > writePos - readPos - 5) return -1;
    std::vector<unsigned char> bytes(length);
    if (fifo.ReadBytes(bytes.data(), length) != 0) return -1;
    return std::fwrite(bytes.data(), 1, length, file) == length ? 0 : -2;
}

#pragma once

#include "collab/common/CAutoBuf.h"
#include "collab/common/CFIFOClass.h"
#include "collab/common/CRkMemFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A request to the collaboration server or its reply, laid over a caller's
// block: a 269-byte header (message id, total length, message length, flag,
// 256-byte name) followed by a body of length-prefixed fields. When a field no
// longer fits the block, the body moves once into an owned memory file after
// 279 reserved bytes (10 for the packet header, 269 for a copy of the header).
//
// Every field operation takes, last, an optional error slot: a non-zero value
// on entry makes it return that value without acting (ReadString: an empty
// string); otherwise its result is stored there, so a series of calls is
// tested once at the end. Results: 0 done, -1 failed (no block, bad argument,
// nothing left to read, a field of another length or kind, a write after the
// overflow, a failure of the overflow file). A failed call moves no position.
//
// The member layout is shared by every library that compiles these classes in,
// because a message built by one library is read and filled by another.
class CMsgContentBase {
public:
    // Offsets and sizes of the message image.
    static constexpr uint32_t kMsgIdOffset = 0;
    static constexpr uint32_t kTotalLengthOffset = 4;
    static constexpr uint32_t kMsgLengthOffset = 8;
    static constexpr uint32_t kFlagOffset = 12;
    static constexpr uint32_t kNameOffset = 13;
    static constexpr uint32_t kNameSize = 256;
    static constexpr uint32_t kHeaderSize = 269;
    // Length of the TCP transport's packet header, reserved at the start of
    // the overflow file.
    static constexpr uint32_t kPacketHeadLen = 10;
    static constexpr uint32_t kOverflowReserve = kPacketHeadLen + kHeaderSize;
    static constexpr uint32_t kOverflowGrowBytes = 4096;

    CMsgContentBase();
    virtual ~CMsgContentBase();
    CMsgContentBase(const CMsgContentBase&) = delete;
    CMsgContentBase& operator=(const CMsgContentBase&) = delete;

    // Lays the header over `block`, points the body cursor at byte 269 onward
    // and zero-fills the whole block; -1 (nothing attached) when the block is
    // null or smaller than 270 bytes, else 0.
    int AttachBuffer(unsigned char* block, uint32_t size);

    // Stores the message id at offset 0; -1 when no block is attached.
    int SetMsgId(uint32_t id);

    // Appends a text field (the bytes of the NUL-terminated `text`); an empty
    // or missing text is refused with -1.
    int WriteString(const char* text, int* pError = nullptr);

    // Appends a byte field of `length` bytes (at least 1).
    int WriteBytes(const void* data, uint32_t length, int* pError = nullptr);

    // Takes the next field into `dest` when its length equals `length`; the
    // field's bytes are wiped in the block.
    int ReadBytes(void* dest, uint32_t length, int* pError = nullptr);

    // Takes the next field as text into `text` (left as it was on failure).
    int ReadStringTo(std::string& text, int* pError = nullptr);

    // Takes the next field as text; empty on failure or with a pending error.
    std::string ReadString(int* pError = nullptr);

    // The message id, or -1 when no block is attached.
    int32_t GetMsgId() const;

    // The caller's block, null when none is attached.
    unsigned char* GetHeader() const { return m_pHeader; }

    // The block's size (0 when none is attached).
    uint32_t GetHeaderSize() const { return m_nHeaderSize; }

    // The total length field (0 without a block) and its setter (-1 without a block).
    uint32_t GetTotalLength() const;
    int SetTotalLength(uint32_t length);

    // The message length field (0 without a block) and its setter (-1 without a block).
    uint32_t GetMsgLength() const;
    int SetMsgLength(uint32_t length);

    // Total length plus 13: the bytes the message takes on the wire; 0 without a block.
    uint32_t GetWireSize() const;

    // The 256-byte name area of the header (null without a block).
    char* GetName() const { return m_pName; }

    // The body area (byte 269 of the block; null without a block) and its size.
    unsigned char* GetBody() const { return m_pBody; }
    uint32_t GetBodyCapacity() const { return m_pHeader ? m_nHeaderSize - kHeaderSize : 0; }

    // Zero-fills the whole block: 0. Without a block the overflow file is
    // closed instead: -1.
    int ClearBuffer();

    // Copies `length` bytes of `data` into the body area (zero-filling it
    // first, unless `data` already is the body) and sets the total length
    // field to `length`: 0. -1 when data is null, length is 0, no block is
    // attached or length is not below the body capacity.
    int SetBody(const void* data, uint32_t length);

    // Sets the two length fields before the message is sent: message length
    // 256 + body length (the overflow file's length minus 23 once the body
    // overflowed), total length the message length plus `fileLength`, the
    // bytes of a file sent after the body. An overflowed message also gets
    // 10 zero bytes and a copy of its header at the start of its overflow
    // file. -1 without a block, when the total would pass 4 GiB or when the
    // overflow file fails; else 0.
    int PrepareForSend(uint32_t fileLength);

    // The bytes of the message image that lie in memory (in the block, or
    // after the 10 reserved bytes of the overflow file once it overflowed):
    // the message length plus 13, never more than the memory holds.
    uint32_t GetInBufferSize() const;

    // Copies up to `count` bytes of the image from `offset` into `dest` and
    // gives the count copied: min(count, wire size - offset), cut to the
    // bytes that lie in memory. -1 when the offset lies beyond the wire
    // size or dest is null; else 0.
    int ReadImage(uint32_t offset, void* dest, uint32_t count, uint32_t* copied) const;

    // True once the body moved into the overflow file.
    bool IsOverflowed() const { return m_file.GetLength() > 0; }

    // The body cursor and the overflow file, for the transports.
    CFIFOClass& GetFifo() { return m_fifo; }
    const CFIFOClass& GetFifo() const { return m_fifo; }
    CRkMemFile& GetOverflowFile() { return m_file; }
    const CRkMemFile& GetOverflowFile() const { return m_file; }

protected:
    // Lays the header over an image already in `block` without clearing it:
    // -1 (nothing attached) when the block is null or smaller than 269
    // bytes. The body cursor is attached over the body area without
    // clearing it, with both positions 0.
    int AttachImage(unsigned char* block, uint32_t size);

    // Overflow steps of a write that did not fit; each throws on failure.
    void BeginOverflow();
    void MoveBodyToOverflow();
    void AppendOverflowField(const unsigned char* data, uint32_t length);

private:
    // Points the header fields into `block` (of `size` bytes, at least a header).
    void LayHeaderOver(unsigned char* block, uint32_t size);
    int AppendField(const unsigned char* data, uint32_t length, bool isText, int* pError);

    CFIFOClass m_fifo;
    CRkMemFile m_file;
    unsigned char* m_pHeader = nullptr;
    uint32_t m_nHeaderSize = 0;
    unsigned char* m_pMsgId = nullptr;
    unsigned char* m_pTotalLength = nullptr;
    unsigned char* m_pMsgLength = nullptr;
    unsigned char* m_pFlag = nullptr;
    char* m_pName = nullptr;
    unsigned char* m_pBody = nullptr;
};

// A message with the file-transfer attributes the transports use: the name of
// a local file sent after the body or written from a reply, and two flags
// that govern its handling. No field operation reads them.
class CMsgContent : public CMsgContentBase {
public:
    static constexpr uint32_t kLocalFileSize = 1025;
    // The name field of a stored file's message: the name's bytes and the
    // offset of its 32-bit id (see SetIdName).
    static constexpr uint32_t kIdNameChars = 251;
    static constexpr uint32_t kIdOffsetInName = 252;

    // Builds the message over the caller's block (zero-filling it). A null or
    // too small block is refused silently: every operation then fails with -1.
    explicit CMsgContent(CAutoBuf& buffer);

    // Builds a message that reads an image already in `block` (a received
    // reply): nothing is cleared; the block is refused only when it is null
    // or smaller than 269 bytes. The body cursor reads from position 0 up to
    // the message length minus 256 (the total length minus 256 when the
    // message length is exactly 256); an image whose lengths do not fit the
    // block leaves the body empty.
    CMsgContent(unsigned char* block, uint32_t size);

    ~CMsgContent() override;

    // Prepares a reply for filling: clears the block, attaches the body
    // cursor over the body area less its last byte, empties the local file
    // name (keep flag 1) and deletes the file the previous reply left when
    // that file was temporary (second file flag 0). -1 without a block.
    int ResetForReply();

    // The local file name (1025 bytes, NUL-terminated).
    char* GetLocalFile() const { return m_pLocalFile; }

    // Zero-fills the local file name, copies up to 1024 bytes of `name` into it
    // and stores `keep` as the second file flag; -1 when `name` is null.
    int SetLocalFile(const char* name, unsigned char keep);

    // The first file flag (1 in a new message) and its setter.
    unsigned char GetFirstFileFlag() const { return m_bFirstFileFlag; }
    void SetFirstFileFlag(unsigned char flag) { m_bFirstFileFlag = flag; }

    // The second file flag: the keep flag of the named local file (1 in a new message).
    unsigned char GetSecondFileFlag() const { return m_bSecondFileFlag; }

    // Copies at most 255 bytes of `name` into the header's 256-byte name
    // field, zero-filled first: 0; -1 without a block or with a null name.
    int SetName(const char* name);

    // Writes a stored file's name and id into the header's name field: the
    // name (at most 251 bytes) at bytes 0-250 and the id as a 32-bit
    // little-endian number at bytes 252-255; a negative id leaves the whole
    // field zero. 0; -1 without a block or with a null name.
    int SetIdName(const char* name, int32_t id);

    // Stores the transfer flag (the first file flag); database requests set 0.
    int SetTransferFlag(unsigned char flag);

    // Takes the next field and writes its bytes to the open `file`, wiping
    // the field in the body: 0; -1 (nothing taken) when no complete field is
    // left or the file is null, -2 (the field taken) when the write failed.
    int ReadFieldToFile(std::FILE* file);

private:
    char* m_pLocalFile = nullptr;
    unsigned char m_bFirstFileFlag = 1;
    unsigned char m_bSecondFileFlag = 1;
};

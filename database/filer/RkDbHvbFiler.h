#pragma once

#include "database/filer/HvDbFilerController.h"
#include "database/filer/RkDbByteFiler.h"
#include "database/filer/RkDbFileMemFiler.h"

#include <memory>
#include <string>
#include <vector>

class HvbInflateAhead;
class RkDbObject;

// The binary filer of the model files over a C file (controller().mFile),
// which the caller opens, hands in and closes. It also moves whole objects as
// records: the data that the object files out, staged in a memory filer and
// written raw or zlib-compressed after its length.
//
// A reader that reads a whole file brackets the reading with beginRead() and
// endRead(): the filer then reads the file in large blocks of its own and
// keeps the position and the file's size itself, so that a value read costs
// no call into the C library. The zlib streams are made once per filer and
// reset for every record.
class MUROVANTEX_API RkDbHvbFiler : public RkDbByteFiler {
    HVRX_DECLARE_MEMBERS(RkDbHvbFiler)

public:
    // The largest uncompressed object record a read accepts, in bytes.
    static constexpr int32_t kMaxObjectDataLength = 512 * 1024 * 1024;

    // Creates the controller (no file) and the memory filer.
    RkDbHvbFiler();
    // Deletes the controller and the memory filer; the file stays open.
    ~RkDbHvbFiler() override;
    RkDbHvbFiler(const RkDbHvbFiler&) = delete;
    RkDbHvbFiler& operator=(const RkDbHvbFiler&) = delete;

    Vand::ErrorStatus seek(int32_t offset, int origin) override;
    int32_t tell() const override;
    int64_t remainingBytes() const override;
    // As the byte filer's; while reading buffered, a value that the read
    // block holds is taken from it directly (a record's framing is read
    // value by value, some five values a record).
    Vand::ErrorStatus readInt16(int16_t* value) override;
    Vand::ErrorStatus readInt32(int32_t* value) override;

    // The controller; its file member is the file read and written.
    HvDbFilerController* controller() const { return mController; }
    // The memory filer that stages object data.
    RkDbFileMemFiler* memFiler() const { return mMemFiler; }
    // The block of the file that buffered reading reads at a time, unless
    // beginRead() is told otherwise.
    static constexpr size_t kReadBlockBytes = 256 * 1024;
    // Reads the controller's file through the filer's own buffer from its
    // current position until endRead(); nothing else may move the file's
    // position meanwhile. The buffer is filled `blockBytes` at a time (more
    // when a single read needs more): a reader that looks only at the first
    // bytes of a file asks for a small block, rather than have the file's
    // first 256 KiB copied in to read a header. False (the filer reads value
    // by value as before) when there is no file or its size cannot be told.
    bool beginRead(size_t blockBytes = kReadBlockBytes);
    // Ends buffered reading and leaves the file's position where reading stopped.
    void endRead();
    // While reading buffered: when the next `count` bytes of the file are
    // exactly `bytes`, moves past them and answers true. Otherwise, and when
    // not reading buffered, moves nothing and answers false. The status is
    // left as it is either way.
    bool skipIfNext(const uint8_t* bytes, size_t count);
    // While reading buffered: inflates the compressed records that follow
    // the position (at most `maxRecords` of them) ahead on a second thread,
    // when the machine runs more than one thread at a time. Reading stays as
    // it is: the same records are read, checked, dropped and logged in the
    // same order on the reading thread; only their inflating has been done.
    // The thread stops at endRead(). False when it was not started.
    bool inflateAhead(uint64_t maxRecords);
    // Records of the current or last buffered read whose inflated bytes came
    // from the thread that inflates ahead.
    int64_t recordsInflatedAhead() const { return mInflatedAhead; }
    // True once a write to the file failed; cleared by clearWriteFailure().
    bool writeFailed() const { return mWriteFailed; }
    // Bytes written to the file through this filer since resetWrittenBytes().
    int64_t writtenBytes() const { return mWrittenBytes; }
    // Starts the count of written bytes again at 0.
    void resetWrittenBytes() { mWrittenBytes = 0; }
    // Forgets earlier write failures.
    void clearWriteFailure() { mWriteFailed = false; }

    // The object-data operations answer eInvalidInput for a null object before
    // transferring anything.

    // Files the object out into the emptied memory filer; answers the byte count (-1 for null).
    int32_t GetObjectDataLength(const RkDbObject* object);
    // Writes GetObjectDataLength(object) as int32.
    Vand::ErrorStatus writeObjectDataLength(const RkDbObject* object);
    // Writes int16 2 and then writeCompressData1(object).
    Vand::ErrorStatus writeObjectData(const RkDbObject* object);
    // Compresses the bytes staged in the memory filer (zlib level 9) and writes
    // int32 C and the C bytes; the memory file is left empty.
    Vand::ErrorStatus writeCompressData1(const RkDbObject* object);
    // The older record form: int16 0, int16 0, writeCompressData1, int16 0, int16 0.
    Vand::ErrorStatus writeCompressData(const RkDbObject* object);
    // Files the object out and answers the length its data compresses to,
    // writing nothing to the file (-1 for null or a failed compression).
    int32_t GetObjectDataCompressLength(const RkDbObject* object);
    // Reads the int32 data length.
    Vand::ErrorStatus readObjectDataLength(int32_t* length);
    // Reads the int16 record version: 2 reads readCompressObjectData1, 1
    // readCompressObjectData, anything else answers eNewerVersion.
    Vand::ErrorStatus readObjectDataByVersion(RkDbObject* object, int32_t length);
    // Reads int32 C and C bytes, which must inflate to exactly `length` bytes,
    // and files the object in from them. A record that does not is consumed
    // and dropped: eInvalidInput, the object untouched.
    Vand::ErrorStatus readCompressObjectData1(RkDbObject* object, int32_t length);
    // Reads two int16, then as readCompressObjectData1, then two int16.
    Vand::ErrorStatus readCompressObjectData(RkDbObject* object, int32_t length);
    // Reads `length` raw bytes and files the object in from them; a record
    // that the file does not hold in full is consumed and dropped (eInvalidInput).
    Vand::ErrorStatus readObjectData(RkDbObject* object, int32_t length);

    // Why the last record read by readCompressObjectData1,
    // readCompressObjectData or readObjectData was not handed to its object.
    enum class RecordFault {
        // It was handed over (what the object made of it is the result).
        kNone,
        // Its lengths do not fit the file: a length out of range, or bytes the file does not hold.
        kFraming,
        // Its compressed bytes do not inflate to exactly the announced length.
        kInflate,
        // No memory for its data.
        kNoMemory,
    };
    RecordFault lastRecordFault() const { return mLastRecordFault; }

protected:
    bool readRaw(void* data, size_t count) override;
    void writeRaw(const void* data, size_t count) override;
    void skipRaw(size_t count) override;

private:
    struct ZlibStreams;

    // Compresses the staged bytes into mCompressed; its length, or -1 when zlib
    // fails. The staged length goes to `stagedLength` when given.
    int64_t compressStaged(int32_t* stagedLength = nullptr);
    // Files the object in from the memory filer's content.
    Vand::ErrorStatus fileInFromStaged(RkDbObject* object);
    // True while beginRead() holds the controller's file.
    bool buffered() const { return mReadFile && mReadFile == mController->mFile; }
    // The next `count` bytes of the buffered file, valid until the next read;
    // null (nothing consumed) when the file does not hold them.
    const uint8_t* takeBytes(size_t count);
    // As takeBytes when the read block holds the bytes; null (nothing
    // consumed, nothing read) otherwise, and when not reading buffered.
    const uint8_t* takeHeldBytes(size_t count) {
        if (!buffered() || mReadPosition < mWindowStart) return nullptr;
        const uint64_t offset = static_cast<uint64_t>(mReadPosition - mWindowStart);
        if (offset + count > mWindowLength || mReadPosition + static_cast<int64_t>(count) > mReadSize) return nullptr;
        mReadPosition += static_cast<int64_t>(count);
        return mWindow.get() + offset;
    }
    // As takeBytes, consuming nothing.
    const uint8_t* peekBytes(size_t count);
    // Reads the file from the position into the buffer, at least `count` bytes.
    bool fillWindow(size_t count);
    // Reads `count` record bytes into `target`: false (filer failed) when the file does not hold them.
    bool readRecordBytes(uint8_t* target, size_t count);

    HvDbFilerController* mController;
    RkDbFileMemFiler* mMemFiler;
    bool mWriteFailed = false;
    int64_t mWrittenBytes = 0;
    RecordFault mLastRecordFault = RecordFault::kNone;
    std::unique_ptr<ZlibStreams> mZlib;
    std::unique_ptr<HvbInflateAhead> mAhead;
    int64_t mInflatedAhead = 0;
    std::vector<uint8_t> mCompressed;
    // Buffered reading: the file, its size, the position, and the block of
    // the file held in mWindow (from mWindowStart, mWindowLength bytes).
    FILE* mReadFile = nullptr;
    int64_t mReadSize = 0;
    int64_t mReadPosition = 0;
    int64_t mWindowStart = 0;
    size_t mWindowLength = 0;
    std::unique_ptr<uint8_t[]> mWindow;
    size_t mWindowCapacity = 0;
    // The bytes the buffer is filled with at a time (beginRead()).
    size_t mBlockBytes = kReadBlockBytes;
};

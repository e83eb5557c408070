#pragma once

#include "database/filer/HvDbFilerController.h"
#include "database/filer/RkDbByteFiler.h"
#include "database/filer/RkDbFileMemFiler.h"

class RkDbObject;

// The binary filer of the model files over a C file (controller().mFile),
// which the caller opens, hands in and closes. It also moves whole objects as
// records: the data that the object files out, staged in a memory filer and
// written raw or zlib-compressed after its length.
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

    // The controller; its file member is the file read and written.
    HvDbFilerController* controller() const { return mController; }
    // The memory filer that stages object data.
    RkDbFileMemFiler* memFiler() const { return mMemFiler; }
    // True once a write to the file failed; cleared by clearWriteFailure().
    bool writeFailed() const { return mWriteFailed; }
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

protected:
    bool readRaw(void* data, size_t count) override;
    void writeRaw(const void* data, size_t count) override;
    void skipRaw(size_t count) override;

private:
    // Compresses the staged bytes, whose count goes to `length`; false when zlib fails.
    bool compressStaged(std::vector<uint8_t>& compressed, int32_t& length);
    // Files the object in from `count` bytes through the memory filer.
    Vand::ErrorStatus fileInFromBytes(RkDbObject* object, const uint8_t* data, size_t count);

    HvDbFilerController* mController;
    RkDbFileMemFiler* mMemFiler;
    bool mWriteFailed = false;
};

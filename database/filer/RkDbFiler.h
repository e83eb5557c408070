#pragma once

#include "database/DbObjectId.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "database/filer/RkMemFile.h"
#include "runtime/HvRxObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

class RkGePoint;
class RkGeVector;
class RkGeDriverPathPoint;

// The channel through which database objects file their fields, one typed
// value at a time. The binary filers write little-endian values and strings
// as a uint64 count of UTF-16 units (the terminating NUL counted) followed by
// the units; identifiers are filed as their 32-bit integer.
//
// Reads never run past the data: a value that is not all there leaves its
// target unchanged, and a count that exceeds the bytes that remain is not
// followed. Either marks the filer as failed, so that filerStatus() answers
// eInvalidInput until the status is reset or new data is loaded.
class MUROVANTEX_API RkDbFiler : public HvRxObject {
    HVRX_DECLARE_MEMBERS(RkDbFiler)

public:
    ~RkDbFiler() override = default;

    // eOk, or eInvalidInput after a read found malformed or missing data.
    virtual Vand::ErrorStatus filerStatus() const { return mStatus; }
    // The filer type; always eOk.
    virtual Vand::ErrorStatus filerType() const { return Vand::eOk; }
    // Records a failure status (eOk clears it).
    virtual void setFilerStatus(Vand::ErrorStatus status) { mStatus = status; }
    // Clears the failure status.
    virtual void resetFilerStatus() { mStatus = Vand::eOk; }
    // When the filer has not failed and holds at least `count` more bytes,
    // reads them into `bytes` and answers whether that read kept the filer
    // sound; otherwise reads nothing and answers false. For fields that
    // every object read files in: taken in one read, and decoded with
    // int32At and uint16At, they are the values that reading them one by one
    // gives.
    bool readWhole(void* bytes, uint32_t count) {
        // Inline for a filer over one memory file: every object read takes
        // a few such fields, each otherwise three calls into the filer.
        if (!mWholeSource || !bytes) return readWholeThroughFiler(bytes, count);
        if (mStatus != Vand::eOk || mWholeSource->remaining() < count) return false;
        mWholeSource->read(bytes, count);
        return true;
    }
    // The int32 and uint16 that filed bytes hold (little-endian).
    static int32_t int32At(const uint8_t* bytes) {
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                    (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    }
    static uint16_t uint16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
    // Answers eOk and leaves both arguments unchanged.
    virtual Vand::ErrorStatus dwgVersion(KtDb::KtDbFileVersion& /*version*/,
                                         KtDb::MaintenanceReleaseVersion& /*maintenance*/) const {
        return Vand::eOk;
    }

    virtual Vand::ErrorStatus readObjectId(DbObjectId* id) = 0;
    virtual Vand::ErrorStatus writeObjectId(const DbObjectId& id) = 0;
    virtual Vand::ErrorStatus readChar(wchar_t* value) = 0;
    virtual Vand::ErrorStatus writeChar(wchar_t value) = 0;
    // Reads a string into `buffer` of `capacity` characters (NUL included): the
    // whole string is consumed and cut to capacity - 1 characters.
    virtual Vand::ErrorStatus readString(wchar_t* buffer, size_t capacity) = 0;
    // Transfers nothing in every filer of this library; the pointer stays as it is.
    virtual Vand::ErrorStatus readString(wchar_t** /*text*/) { return Vand::eOk; }
    // Writes a string; null is written as the empty text.
    virtual Vand::ErrorStatus writeString(const wchar_t* text) = 0;
    // Transfer nothing.
    virtual Vand::ErrorStatus readDbHandle(DbHandle* /*handle*/) { return Vand::eOk; }
    virtual Vand::ErrorStatus writeDbHandle(const DbHandle& /*handle*/) { return Vand::eOk; }
    virtual Vand::ErrorStatus readInt32(int32_t* value) = 0;
    virtual Vand::ErrorStatus writeInt32(int32_t value) = 0;
    virtual Vand::ErrorStatus readInt16(int16_t* value) = 0;
    virtual Vand::ErrorStatus writeInt16(int16_t value) = 0;
    virtual Vand::ErrorStatus readUInt32(uint32_t* value) = 0;
    virtual Vand::ErrorStatus writeUInt32(uint32_t value) = 0;
    virtual Vand::ErrorStatus readUInt64(uint64_t* value) = 0;
    virtual Vand::ErrorStatus writeUInt64(uint64_t value) = 0;
    virtual Vand::ErrorStatus readUInt16(uint16_t* value) = 0;
    virtual Vand::ErrorStatus writeUInt16(uint16_t value) = 0;
    virtual Vand::ErrorStatus readUInt8(uint8_t* value) = 0;
    virtual Vand::ErrorStatus writeUInt8(uint8_t value) = 0;
    // A 32-bit int used as a flag.
    virtual Vand::ErrorStatus readBoolean(int32_t* value) = 0;
    virtual Vand::ErrorStatus writeBoolean(int32_t value) = 0;
    // A one-byte bool.
    virtual Vand::ErrorStatus readBool(bool* value) = 0;
    virtual Vand::ErrorStatus writeBool(bool value) = 0;
    virtual Vand::ErrorStatus readDouble(double* value) = 0;
    virtual Vand::ErrorStatus writeDouble(double value) = 0;
    // x, y and z as three doubles.
    virtual Vand::ErrorStatus readPoint3d(RkGePoint* point) = 0;
    virtual Vand::ErrorStatus writePoint3d(const RkGePoint& point);
    // Eight doubles in declaration order.
    virtual Vand::ErrorStatus readDriverPathPoint(RkGeDriverPathPoint* point) = 0;
    virtual Vand::ErrorStatus writeDriverPathPoint(const RkGeDriverPathPoint& point);
    // Transfer nothing: a class that files a vector files its three doubles itself.
    virtual Vand::ErrorStatus readVector3d(RkGeVector* /*vector*/) { return Vand::eOk; }
    virtual Vand::ErrorStatus writeVector3d(const RkGeVector& /*vector*/) { return Vand::eOk; }
    virtual Vand::ErrorStatus readBytes(void* data, uint32_t count) = 0;
    virtual Vand::ErrorStatus writeBytes(const void* data, uint32_t count) = 0;
    // Transfer nothing.
    virtual Vand::ErrorStatus readAddress(void** /*address*/) { return Vand::eOk; }
    virtual Vand::ErrorStatus writeAddress(const void* /*address*/) { return Vand::eOk; }
    // Moves the position: origin 0 from the start, 1 from the position, 2 from the end.
    virtual Vand::ErrorStatus seek(int32_t offset, int origin) = 0;
    // The position (the memory filer answers the length of its content).
    virtual int32_t tell() const = 0;
    // Bytes left to read, or -1 when the filer cannot tell; readers bound
    // counts read from the data with it.
    virtual int64_t remainingBytes() const = 0;

    // Reads a string of at most `maxChars` characters into `text`.
    Vand::ErrorStatus readString(std::wstring& text, size_t maxChars);
    // Reads `count` int16 words whose values are not wanted (the reserved
    // words of the object fields), exactly as `count` readInt16 calls would:
    // a filer that holds them all (it tells its remaining bytes: the binary
    // filers) takes them in one read, and one that runs out among them or
    // cannot tell reads them word by word, failing where that read fails.
    void readReservedWords(int count) {
        // Inline for a filer over one memory file, as readWhole.
        constexpr int kBlockWords = 16;
        if (mWholeSource && count > 0 && count <= kBlockWords &&
            mWholeSource->remaining() >= 2 * static_cast<size_t>(count)) {
            uint8_t words[2 * kBlockWords];
            mWholeSource->read(words, 2 * static_cast<size_t>(count));
            return;
        }
        readReservedWordsThroughFiler(count);
    }

protected:
    RkDbFiler() = default;

    // The failure status that filerStatus() answers.
    Vand::ErrorStatus mStatus = Vand::eOk;
    // The memory file that holds all of the filer's bytes, set only by a
    // filer whose status, remaining bytes and byte reads are this class's
    // mStatus and that file's remaining bytes and reads (the memory filer,
    // a final class): readWhole and readReservedWords then take their bytes
    // from it directly, with the same results as through those calls.
    RkMemFile* mWholeSource = nullptr;

private:
    bool readWholeThroughFiler(void* bytes, uint32_t count);
    void readReservedWordsThroughFiler(int count);
};

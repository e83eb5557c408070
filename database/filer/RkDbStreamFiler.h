#pragma once

#include "database/filer/HvDbFilerController.h"
#include "database/filer/RkDbFiler.h"

// A filer that writes the values as text on a wide stream, each followed by a
// line break, and reads them back with the stream's extraction. The caller
// attaches the stream (controller().mStream) and, for seek and tell, a C file.
// Characters, bytes, handles, vectors and addresses are not transferred.
class MUROVANTEX_API RkDbStreamFiler : public RkDbFiler {
    HVRX_DECLARE_MEMBERS(RkDbStreamFiler)

public:
    using RkDbFiler::readString;

    // Creates the controller; no stream and no file.
    RkDbStreamFiler();
    // Deletes the controller.
    ~RkDbStreamFiler() override;
    RkDbStreamFiler(const RkDbStreamFiler&) = delete;
    RkDbStreamFiler& operator=(const RkDbStreamFiler&) = delete;

    // The controller holding the stream and the C file.
    HvDbFilerController* controller() const { return mController; }

    Vand::ErrorStatus readObjectId(DbObjectId* id) override;
    Vand::ErrorStatus writeObjectId(const DbObjectId& id) override;
    Vand::ErrorStatus readChar(wchar_t*) override { return Vand::eOk; }
    Vand::ErrorStatus writeChar(wchar_t) override { return Vand::eOk; }
    // Reads the count and then one whitespace-delimited word.
    Vand::ErrorStatus readString(wchar_t* buffer, size_t capacity) override;
    // Writes the count (length + 1), a line break, the text and a line break.
    Vand::ErrorStatus writeString(const wchar_t* text) override;
    Vand::ErrorStatus readInt32(int32_t* value) override;
    Vand::ErrorStatus writeInt32(int32_t value) override;
    Vand::ErrorStatus readInt16(int16_t* value) override;
    Vand::ErrorStatus writeInt16(int16_t value) override;
    Vand::ErrorStatus readUInt32(uint32_t* value) override;
    Vand::ErrorStatus writeUInt32(uint32_t value) override;
    Vand::ErrorStatus readUInt64(uint64_t* value) override;
    Vand::ErrorStatus writeUInt64(uint64_t value) override;
    Vand::ErrorStatus readUInt16(uint16_t* value) override;
    Vand::ErrorStatus writeUInt16(uint16_t value) override;
    Vand::ErrorStatus readUInt8(uint8_t* value) override;
    Vand::ErrorStatus writeUInt8(uint8_t value) override;
    Vand::ErrorStatus readBoolean(int32_t* value) override;
    Vand::ErrorStatus writeBoolean(int32_t value) override;
    Vand::ErrorStatus readBool(bool* value) override;
    Vand::ErrorStatus writeBool(bool value) override;
    Vand::ErrorStatus readDouble(double* value) override;
    Vand::ErrorStatus writeDouble(double value) override;
    Vand::ErrorStatus readPoint3d(RkGePoint* point) override;
    Vand::ErrorStatus readDriverPathPoint(RkGeDriverPathPoint* point) override;
    Vand::ErrorStatus readBytes(void*, uint32_t) override { return Vand::eOk; }
    Vand::ErrorStatus writeBytes(const void*, uint32_t) override { return Vand::eOk; }
    // Seek and tell act on the controller's C file.
    Vand::ErrorStatus seek(int32_t offset, int origin) override;
    int32_t tell() const override;
    // A text stream cannot tell: -1.
    int64_t remainingBytes() const override { return -1; }

private:
    template <typename T>
    Vand::ErrorStatus extract(T* value);
    template <typename T>
    Vand::ErrorStatus insert(const T& value);

    HvDbFilerController* mController;
};

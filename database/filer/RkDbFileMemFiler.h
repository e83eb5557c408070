#pragma once

#include "database/filer/HvDbFilerController.h"
#include "database/filer/RkDbByteFiler.h"
#include "database/filer/RkMemFile.h"

// The binary filer over an in-memory file. The file filer stages every
// object's data in one, and cloning files an object out and into another
// through one. Final: the filer's whole-field reads rely on its status,
// remaining bytes and byte reads being the ones defined here and in its bases.
class MUROVANTEX_API RkDbFileMemFiler final : public RkDbByteFiler {
    HVRX_DECLARE_MEMBERS(RkDbFileMemFiler)

public:
    // Creates the memory file (grow size 1024 bytes) and the controller that points at it.
    RkDbFileMemFiler();
    // Deletes the memory file and the controller.
    ~RkDbFileMemFiler() override;
    RkDbFileMemFiler(const RkDbFileMemFiler&) = delete;
    RkDbFileMemFiler& operator=(const RkDbFileMemFiler&) = delete;

    // Moves the memory file's position.
    Vand::ErrorStatus seek(int32_t offset, int origin) override;
    // The length of the memory file's content (the end, not the position).
    int32_t tell() const override;
    int64_t remainingBytes() const override;

    // The memory file.
    RkMemFile* MemFile() const { return mMemFile; }
    // The controller whose memory-file member is the memory file.
    HvDbFilerController* controller() const { return mController; }

    // Discards the content and clears the failure status.
    void emptyMemFile();
    // Replaces the content by `count` bytes, seeks to the start and clears the failure status.
    void loadMemFile(const void* data, size_t count);

protected:
    bool readRaw(void* data, size_t count) override;
    void writeRaw(const void* data, size_t count) override;
    void skipRaw(size_t count) override;

private:
    // Takes the memory file, which the byte filer reads values from in place.
    explicit RkDbFileMemFiler(RkMemFile* memFile);

    RkMemFile* mMemFile;
    HvDbFilerController* mController;
};

/*
 * Keeps the filed values in one memory file that the byte encoding, the inline whole-field reads
 * and the controller all reach through the same pointer. Raw reads compare the remaining bytes
 * first, and replacing or emptying the content also clears a recorded failure, so one filer can
 * serve record after record.
 */
#include "database/filer/RkDbFileMemFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(RkDbFileMemFiler, RkDbFiler, 1)

RkDbFileMemFiler::RkDbFileMemFiler() : RkDbFileMemFiler(new RkMemFile(1024)) {}

RkDbFileMemFiler::RkDbFileMemFiler(RkMemFile* memFile)
    : RkDbByteFiler(memFile), mMemFile(memFile), mController(new HvDbFilerController()) {
    mController->mMemFile = mMemFile;
    mWholeSource = mMemFile;
}

RkDbFileMemFiler::~RkDbFileMemFiler() {
    delete mMemFile;
    delete mController;
}

Vand::ErrorStatus RkDbFileMemFiler::seek(int32_t offset, int origin) {
    mMemFile->seek(offset, origin);
    return Vand::eOk;
}

// Unaffected by seek: after seek(0, 0) it still gives the full content size.
int32_t RkDbFileMemFiler::tell() const { return static_cast<int32_t>(mMemFile->length()); }

int64_t RkDbFileMemFiler::remainingBytes() const { return static_cast<int64_t>(mMemFile->remaining()); }

void RkDbFileMemFiler::emptyMemFile() {
    mMemFile->empty();
    resetFilerStatus();
}

void RkDbFileMemFiler::loadMemFile(const void* data, size_t count) {
    mMemFile->assign(data, count);
    resetFilerStatus();
}

bool RkDbFileMemFiler::readRaw(void* data, size_t count) {
    if (mMemFile->remaining() < count) return false;
    mMemFile->read(data, count);
    return true;
}

void RkDbFileMemFiler::writeRaw(const void* data, size_t count) { mMemFile->write(data, count); }

void RkDbFileMemFiler::skipRaw(size_t count) {
    // Clamped to the end: skipping 10 bytes with 4 left moves 4.
    size_t step = count < mMemFile->remaining() ? count : mMemFile->remaining();
    mMemFile->seek(static_cast<int64_t>(step), 1);
}

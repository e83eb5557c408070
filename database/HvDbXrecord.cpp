/*
 * Stores a chain of result buffers in a database object and files it as a count followed by the
 * buffers. The record works on its own copy of a chain given to it, while rbChain lends out the
 * internal one. The iterator class is registered here but walks nothing.
 */
#include "database/HvDbXrecord.h"

#include "database/filer/RkDbFiler.h"
#include "database/resbuf.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbXrecord, RkDbObject, 3071)

HVRX_DEFINE_MEMBERS(HvDbXrecordIterator)
void HvDbXrecordIterator::rxInit() {
    hvrxRegisterClassRecord(&HvDbXrecordIterator::gpDesc, L"HvDbXrecordIterator", L"HvRxObject", 0, 0, 0, nullptr,
                            nullptr, nullptr);
}

HvDbXrecordIterator::HvDbXrecordIterator(const HvDbXrecord*) {}

HvDbXrecord::HvDbXrecord() = default;

HvDbXrecord::~HvDbXrecord() { acutRelRb(mChain); }

Vand::ErrorStatus HvDbXrecord::setFromRbChain(const resbuf& first, HvDbDatabase*) {
    // Copying comes before releasing, so `first` may belong to the record's own chain.
    resbuf* copy = rkCopyResbufChain(&first);
    acutRelRb(mChain);
    mChain = copy;
    mCount = static_cast<int16_t>(acutRbLength(mChain));
    return Vand::eOk;
}

Vand::ErrorStatus HvDbXrecord::rbChain(resbuf*& chain, HvDbDatabase*) const {
    // The pointer is good until the chain is replaced by setFromRbChain or fileInFields, or the
    // record is destroyed.
    chain = mChain;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbXrecord::getClassID(void*) const { return Vand::eOk; }

Vand::ErrorStatus HvDbXrecord::subClose() { return Vand::eOk; }

Vand::ErrorStatus HvDbXrecord::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    filer->writeInt16(kVersion);
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    // Counted from the chain rather than taken from mCount. It precedes the buffers because the
    // reader passes it on to learn how many to take.
    int16_t count = static_cast<int16_t>(acutRbLength(mChain));
    filer->writeInt16(count);
    for (const resbuf* buffer = mChain; buffer; buffer = buffer->rbnext) rkFileOutResbuf(filer, buffer);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbXrecord::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    if (version != kVersion) return filer->filerStatus();
    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t count = 0;
    filer->readInt16(&count);
    if (count > 0) {
        resbuf* chain = rkFileInResbufChain(filer, count);
        // The old chain is released only once a new one exists; when none could be read, chain and
        // count stay unchanged.
        if (chain) {
            acutRelRb(mChain);
            mChain = chain;
            mCount = count;
        }
    }
    return filer->filerStatus();
}

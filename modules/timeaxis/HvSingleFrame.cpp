/*
 * Applies one stored display state to the entities of a shared record list, and files that state.
 * Filing keeps only whether a list was bound, not the list itself. Reading a record therefore
 * leaves the binding as it was, and a new object needs BindData before ChangeState does anything.
 */
#include "modules/timeaxis/HvSingleFrame.h"

#include "database/filer/RkDbFiler.h"
#include "modules/timeaxis/TimeAxisSupport.h"
#include "runtime/HvRxClass.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSingleFrame, RkDbEntity, 1)

void HvSingleFrame::ChangeState() {
    if (!mRecords) return;
    for (const HvFrameData& record : *mRecords)
        chronotrack::applyEntityState(record.object, mTransparency, mWink, mVisible);
}

Vand::ErrorStatus HvSingleFrame::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    chronotrack::writeRecordStart(filer, L"SingleFrame");
    filer->writeInt32(mTransparency);
    filer->writeBool(mWink);
    filer->writeBool(mVisible);
    filer->writeBool(mStartMark);
    filer->writeBool(mEndMark);
    filer->writeBool(mRecords != nullptr);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSingleFrame::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = chronotrack::readRecordStart(filer);
    if (status != Vand::eOk) return status;
    filer->readInt32(&mTransparency);
    filer->readBool(&mWink);
    filer->readBool(&mVisible);
    filer->readBool(&mStartMark);
    filer->readBool(&mEndMark);
    bool hasRecords = false;
    filer->readBool(&hasRecords);
    // The filer's status is checked once, after the last read, so on failure some fields may
    // already have changed.
    return filer->filerStatus() == Vand::eOk ? Vand::eOk : Vand::eInvalidInput;
}

/*
 * Owns an ordered list of actions and files it together with the axis's name and flags. A separate
 * action count runs beside the list: inserting and removing adjust both, but reading a record
 * takes the count from the file, so the two can differ. Access by index therefore has to satisfy
 * both numbers. Filing and state recovery walk the list itself and pass the work on to each
 * action.
 */
#include "modules/timeaxis/HvTimeAxis.h"

#include "database/filer/RkDbFiler.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/TimeAxisSupport.h"
#include "runtime/HvRxClass.h"

#include <utility>

HVRX_DEFINE_CONCRETE_CLASS(HvTimeAxis, RkDbEntity, 1)

namespace {

// The least bytes of an action record: version, type, three flags, name,
// frame count and default-id count.
constexpr int64_t kMinActionRecordBytes = 2 + 2 * chronotrack::kMinStringBytes + 3 + 4 + 4;

}  // namespace

HvTimeAxis::HvTimeAxis() = default;

HvTimeAxis::~HvTimeAxis() = default;

bool HvTimeAxis::Insert(HvAction* action) {
    if (!action) return false;
    mActions.emplace_back(action);
    // Added in 64 bits, because a count read from a file may already be the largest int32 value.
    mActionCount = chronotrack::clampToInt(int64_t{mActionCount} + 1);
    return true;
}

bool HvTimeAxis::InsertAt(HvAction* action, int index) {
    // The list size is checked too, since the count may exceed it. With a count of 5 and 2 actions
    // held, index 2 still inserts at the end, while index 3 would point past it and is refused.
    if (!action || index < 0 || index >= mActionCount || index > GetSize()) return false;
    mActions.emplace(mActions.begin() + index, action);
    mActionCount = chronotrack::clampToInt(int64_t{mActionCount} + 1);
    return true;
}

bool HvTimeAxis::Remove(int index) {
    if (!insideCount(index)) return false;
    mActions.erase(mActions.begin() + index);
    mActionCount = chronotrack::clampToInt(int64_t{mActionCount} - 1);
    return true;
}

bool HvTimeAxis::Remove(HvAction* action) {
    for (auto it = mActions.begin(); action && it != mActions.end(); ++it) {
        if (it->get() != action) continue;
        // The pointer is released before the erase; otherwise erasing the element would delete the
        // action that the caller is about to own.
        it->release();
        mActions.erase(it);
        mActionCount = chronotrack::clampToInt(int64_t{mActionCount} - 1);
        return true;
    }
    return false;
}

bool HvTimeAxis::RemoveAll() {
    mActions.clear();
    mActionCount = 0;
    return true;
}

void HvTimeAxis::Swap(int i, int j) {
    if (!insideCount(i) || !insideCount(j)) return;
    std::swap(mActions[static_cast<size_t>(i)], mActions[static_cast<size_t>(j)]);
}

HvAction* HvTimeAxis::GetAction(int index) const {
    return insideCount(index) ? mActions[static_cast<size_t>(index)].get() : nullptr;
}

bool HvTimeAxis::HoldsAction(const HvAction* action) const {
    for (const auto& held : mActions) {
        if (action && held.get() == action) return true;
    }
    return false;
}

bool HvTimeAxis::HoldsFrame(const HvFrame* frame) const {
    for (const auto& held : mActions) {
        // GetFrameIndex gives a negative index for a frame that the action does not hold.
        if (frame && held->GetFrameIndex(frame) >= 0) return true;
    }
    return false;
}

void HvTimeAxis::RecoverOriginState() {
    for (const auto& action : mActions) action->RecoverOriginState();
}

bool HvTimeAxis::BindActionDefault(const HvDbObjectIdArray& ids, int index) {
    HvAction* action = GetAction(index);
    if (!action) return false;
    action->BindDefaultId(ids);
    return true;
}

Vand::ErrorStatus HvTimeAxis::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    chronotrack::writeRecordStart(filer, L"TimeAxis");
    filer->writeInt32(mActionCount);
    filer->writeBool(mCurrent);
    filer->writeBool(mLock);
    filer->writeString(mName.c_str());
    // The list length is written apart from the action count, as it tells the reader how many
    // action records follow.
    filer->writeInt32(GetSize());
    for (const auto& action : mActions) {
        Vand::ErrorStatus status = action->fileOut(filer);
        if (status != Vand::eOk) return status;
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvTimeAxis::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = chronotrack::readRecordStart(filer);
    if (status != Vand::eOk) return status;
    filer->readInt32(&mActionCount);
    filer->readBool(&mCurrent);
    filer->readBool(&mLock);
    if (!chronotrack::readBoundedText(filer, chronotrack::kNameRoom, mName)) return Vand::eInvalidInput;
    int32_t count = 0;
    if (!chronotrack::readRecordCount(filer, kMinActionRecordBytes, count)) return Vand::eInvalidInput;
    for (int32_t i = 0; i < count; ++i) {
        auto action = std::make_unique<HvAction>();
        status = action->fileIn(filer);
        // An action joins the list only once it is read in full. On failure the half-read one is
        // deleted, while those read before it stay in the axis.
        if (status != Vand::eOk) return status;
        mActions.push_back(std::move(action));
    }
    return Vand::eOk;
}

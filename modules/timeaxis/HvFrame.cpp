/*
 * Keeps a range of positions, the single frames for them and the records of the bound entities.
 * Positions turn into list indices by subtracting the start, so start, end and length have to
 * change together. Binding runs from CreateSingle through BindData, which stores the entities'
 * present state in the records, to rebuildSingles, which makes one single frame per position, all
 * sharing those records. InitFrame must come before CreateSingle, because the length decides how
 * many are made. ChangeState then applies the single frames, and RecoverOriginState goes back to
 * the recorded state.
 */
#include "modules/timeaxis/HvFrame.h"

#include "database/filer/RkDbFiler.h"
#include "modules/timeaxis/HvSingleFrame.h"
#include "modules/timeaxis/TimeAxisSupport.h"
#include "runtime/HvRxClass.h"

HVRX_DEFINE_CONCRETE_CLASS(HvFrame, RkDbEntity, 1)

namespace {

// Bytes of one bound record in the file: int32 id, int32 transparency, two bools.
constexpr int64_t kFrameRecordBytes = 10;
// The transparency of a record whose value cannot be read.
constexpr int32_t kUnreadTransparency = 100;

}  // namespace

HvFrame::HvFrame() = default;

// Stands here because HvSingleFrame is only declared in the header, and its deletion needs the
// complete type.
HvFrame::~HvFrame() = default;

void HvFrame::InitFrame(int start, int end, bool blank) {
    mStart = start;
    mEnd = end;
    // From 5 to 9 gives 9 - 5 + 1 = 5, and an end just below the start gives 0. The 64-bit sum
    // cannot overflow before it is clamped.
    mLength = chronotrack::clampToInt(int64_t{end} - start + 1);
    // Only sets the flag: a frame that is already crucial stays so when `blank` is true.
    if (!blank) mCrucial = true;
}

bool HvFrame::IsIn(int pos) const { return int64_t{pos} < int64_t{mStart} + mLength; }

HvSingleFrame* HvFrame::GetSingle(int pos) const {
    // With start 5, position 7 gives index 2; a position before the start gives a negative index
    // and so null.
    const int64_t index = int64_t{pos} - mStart;
    if (index < 0 || index >= static_cast<int64_t>(mSingles.size())) return nullptr;
    return mSingles[static_cast<size_t>(index)].get();
}

HvSingleFrame* HvFrame::GetStart() const { return mSingles.empty() ? nullptr : mSingles.front().get(); }

HvSingleFrame* HvFrame::GetEnd() const { return mSingles.empty() ? nullptr : mSingles.back().get(); }

// Splitting [0, 9] at 4 moves the single frames with indices 4 to 9 and makes `other` [4, 9] with
// length 6, while this frame keeps [0, 3] with length 4. A blank frame has nothing to move, so
// only the ranges change. `other` should be new, because the moved single frames are appended to
// its list.
void HvFrame::SplitFrame(HvFrame* other, int pos) {
    if (!other || other == this) return;
    const int64_t first = int64_t{pos} - mStart;
    if (first >= 0 && first < static_cast<int64_t>(mSingles.size())) {
        auto from = mSingles.begin() + first;
        (*from)->mStartMark = true;
        // Marked before the loop, since moving leaves null pointers in this list until they are
        // erased.
        mSingles.back()->mEndMark = true;
        for (auto it = from; it != mSingles.end(); ++it) other->mSingles.push_back(std::move(*it));
        mSingles.erase(from, mSingles.end());
    }
    other->mStart = pos;
    // Has to read the old end before this frame's own end is cut below.
    other->mEnd = mEnd;
    other->mLength = chronotrack::clampToInt(int64_t{mEnd} - pos + 1);
    other->mCrucial = true;
    mEnd = chronotrack::clampToInt(int64_t{pos} - 1);
    mLength = chronotrack::clampToInt(int64_t{pos} - mStart);
}

void HvFrame::rebuildSingles(int count, const HvFrameDataRef& records, bool visible, bool wink,
                             int32_t transparency) {
    // A count of zero or less leaves the frame without single frames, which is why the marks below
    // are set only on a list that is not empty.
    mSingles.clear();
    for (int i = 0; i < count; ++i) {
        auto single = std::make_unique<HvSingleFrame>();
        single->BindData(records);
        single->Visible(visible);
        single->Wink(wink);
        single->Transparency(transparency);
        mSingles.push_back(std::move(single));
    }
    if (mSingles.empty()) return;
    mSingles.front()->mStartMark = true;
    mSingles.back()->mEndMark = true;
}

// A blank frame just takes the new range, as it has no state to carry over.
void HvFrame::ChangeFrameLength(int start, int end) {
    if (mSingles.empty()) {
        InitFrame(start, end, true);
        return;
    }
    const HvSingleFrame& first = *mSingles.front();
    if (!first.GetBindData()) return;
    // The records and the three values are copied now because rebuildSingles destroys the single
    // frame that `first` refers to.
    auto copy = std::make_shared<HvFrameDataArray>(*first.GetBindData());
    const bool visible = first.Visible();
    const bool wink = first.Wink();
    const int32_t transparency = first.Transparency();
    // Passing true for `blank` only keeps InitFrame from setting the crucial flag; it removes
    // nothing, and mLength is ready for the rebuild.
    InitFrame(start, end, true);
    rebuildSingles(mLength, copy, visible, wink, transparency);
}

// In a frame of length 5, three ids give three records and five single frames sharing them. The
// given state goes to the single frames only; the records get the state that the entities have at
// this moment.
void HvFrame::CreateSingle(const HvDbObjectIdArray& ids, bool visible, bool wink, int transparency) {
    auto records = std::make_shared<HvFrameDataArray>();
    records->reserve(static_cast<size_t>(ids.length()));
    for (int32_t i = 0; i < ids.length(); ++i) {
        HvFrameData record;
        record.object = ids[i];
        records->push_back(record);
    }
    mSingles.clear();
    BindData(records);
    rebuildSingles(mLength, mRecords, visible, wink, transparency);
}

void HvFrame::BindData(HvFrameDataRef records) {
    mRecords = std::move(records);
    // An empty or null list does not clear a crucial flag set earlier.
    if (mRecords && !mRecords->empty()) mCrucial = true;
    BindDataOriginState(mRecords.get());
}

void HvFrame::BindDataOriginState(HvFrameDataArray* records) {
    if (!records) return;
    for (HvFrameData& record : *records) chronotrack::readEntityState(record);
}

// Works from the frame's own records, not from the copy that single frames hold after a change of
// length.
void HvFrame::RecoverOriginState() {
    if (!mRecords) return;
    for (const HvFrameData& record : *mRecords)
        chronotrack::applyEntityState(record.object, record.transparency, record.wink, record.visible);
}

void HvFrame::ChangeState() {
    for (const auto& single : mSingles) single->ChangeState();
}

// Removing position 7 from [5, 9] erases index 2; the single frame of 8 then stands for 7, and the
// range becomes [5, 8] with length 4. A blank frame has nothing to erase but still gets shorter.
bool HvFrame::RemoveSingleFrame(int pos) {
    const int64_t index = int64_t{pos} - mStart;
    if (index < 0) return false;
    if (index < static_cast<int64_t>(mSingles.size())) mSingles.erase(mSingles.begin() + index);
    mLength = chronotrack::clampToInt(int64_t{mLength} - 1);
    mEnd = chronotrack::clampToInt(int64_t{mEnd} - 1);
    return true;
}

void HvFrame::ClearSingleFrame() { mSingles.clear(); }

Vand::ErrorStatus HvFrame::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    chronotrack::writeRecordStart(filer, L"Frame");
    filer->writeBool(mCrucial);
    filer->writeInt32(mLength);
    filer->writeBool(mGradient);
    filer->writeBool(mCurrent);
    filer->writeInt32(mStart);
    filer->writeInt32(mEnd);
    // No count is written for the single frames; the reader recognises each one by the start of
    // its record.
    for (const auto& single : mSingles) {
        Vand::ErrorStatus status = single->fileOut(filer);
        if (status != Vand::eOk) return status;
    }
    // Tells a missing list from an empty one, which is written as true with a count of 0.
    filer->writeBool(mRecords != nullptr);
    if (!mRecords) return filer->filerStatus();
    filer->writeInt32(static_cast<int32_t>(mRecords->size()));
    for (const HvFrameData& record : *mRecords) {
        filer->writeInt32(record.object.asIntId());
        filer->writeInt32(record.transparency);
        filer->writeBool(record.wink);
        filer->writeBool(record.visible);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvFrame::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = chronotrack::readRecordStart(filer);
    if (status != Vand::eOk) return status;
    filer->readBool(&mCrucial);
    filer->readInt32(&mLength);
    filer->readBool(&mGradient);
    filer->readBool(&mCurrent);
    filer->readInt32(&mStart);
    filer->readInt32(&mEnd);
    if (filer->filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    // Every operation keeps length = end - start + 1: numbers that disagree
    // are damage, and a length taken from them would size the single frames
    // that binding makes.
    if (int64_t{mEnd} - mStart + 1 != mLength) return Vand::eInvalidInput;

    // The writer writes the single frames it holds, which a blank frame or a
    // crucial frame never bound does not match with its length: the records
    // present are read, whatever the length says.
    mSingles.clear();
    // The limit is tested inside the loop, so that a damaged stream cannot make the list grow past
    // the length.
    while (chronotrack::nextRecordIs(filer, u"SingleFrame")) {
        auto single = std::make_unique<HvSingleFrame>();
        status = single->fileIn(filer);
        if (status != Vand::eOk) return status;
        mSingles.push_back(std::move(single));
        // A frame holds no single frame or one per position.
        if (mSingles.size() > static_cast<size_t>(std::max(mLength, 0))) return Vand::eInvalidInput;
    }
    // With length 5, either no single frame or exactly five are accepted; three would leave
    // positions without one.
    if (!mSingles.empty() && mSingles.size() != static_cast<size_t>(mLength)) return Vand::eInvalidInput;

    bool hasRecords = false;
    filer->readBool(&hasRecords);
    if (filer->filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    mRecords.reset();
    // A frame without records is complete here, and its single frames get none bound.
    if (!hasRecords) return Vand::eOk;
    int32_t count = 0;
    if (!chronotrack::readRecordCount(filer, kFrameRecordBytes, count)) return Vand::eInvalidInput;
    // Grown as records are read: a count is only checked against the bytes
    // left when the stream can tell them.
    auto records = std::make_shared<HvFrameDataArray>();
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        HvFrameData record;
        record.transparency = kUnreadTransparency;
        filer->readInt32(&id);
        filer->readInt32(&record.transparency);
        filer->readBool(&record.wink);
        filer->readBool(&record.visible);
        if (filer->filerStatus() != Vand::eOk) return Vand::eInvalidInput;
        record.object = chronotrack::liveObjectId(id);
        records->push_back(record);
    }
    // Assigned directly, because BindData would replace the states just read with the present
    // state of the entities.
    mRecords = records;
    // Only now is the list complete, and the single frames read earlier all share it.
    for (const auto& single : mSingles) single->BindData(mRecords);
    return Vand::eOk;
}

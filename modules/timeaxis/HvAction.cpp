/*
 * Keeps the frames of one timeline row, finds them by position and edits them. A lookup takes the
 * first frame in list order that ends at or after the position, so it gives the expected frame
 * only while the list is ordered by start. Some methods sort the list first, which can make list
 * indices obtained earlier point at other frames. Edits usually find a frame by position, let it
 * change its own range and put a new frame right behind it. Filing writes the flags and name, then
 * the frames, then the default ids, and reading follows the same order.
 */
#include "modules/timeaxis/HvAction.h"

#include "database/filer/RkDbFiler.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/TimeAxisSupport.h"
#include "runtime/HvRxClass.h"

#include <algorithm>

HVRX_DEFINE_CONCRETE_CLASS(HvAction, RkDbEntity, 1)

namespace {

// The least bytes of a frame record: version, type, crucial, length,
// gradient, current, start, end and the has-records flag.
constexpr int64_t kMinFrameRecordBytes = 2 + chronotrack::kMinStringBytes + 1 + 4 + 1 + 1 + 4 + 4 + 1;
// Bytes of one default id.
constexpr int64_t kDefaultIdBytes = 4;

}  // namespace

HvAction::HvAction() : mDefaultIds(0, 8) {}

// Defined here because the header only declares HvFrame, and deleting the owned frames needs the
// complete type.
HvAction::~HvAction() = default;

bool HvAction::Insert(HvFrame* frame) {
    if (!frame) return false;
    mFrames.emplace_back(frame);
    return true;
}

// The list is not sorted here, so the caller's index decides which frame a later lookup meets
// first.
bool HvAction::InsertAt(HvFrame* frame, int index) {
    if (!frame || index < 0 || index > GetSize()) return false;
    mFrames.emplace(mFrames.begin() + index, frame);
    return true;
}

// IsIn tests only the upper bound, so the order decides. With frames [0, 4] and [5, 9], position 7
// fails the first test (7 < 5) and passes the second (7 < 10), giving index 1. In reverse order,
// position 3 would find [5, 9].
int HvAction::IsInFrame(int pos) const {
    for (size_t i = 0; i < mFrames.size(); ++i) {
        if (mFrames[i] && mFrames[i]->IsIn(pos)) return static_cast<int>(i);
    }
    return -1;
}

HvFrame* HvAction::GetFrame(int pos) const { return GetFrameByIndex(IsInFrame(pos)); }

HvFrame* HvAction::GetFrameByIndex(int index) const {
    if (index < 0 || index >= GetSize()) return nullptr;
    return mFrames[static_cast<size_t>(index)].get();
}

int HvAction::GetFrameIndex(const HvFrame* frame) const {
    for (size_t i = 0; i < mFrames.size(); ++i) {
        if (mFrames[i].get() == frame) return static_cast<int>(i);
    }
    return -1;
}

HvSingleFrame* HvAction::GetSingle(int pos) const {
    HvFrame* frame = GetFrame(pos);
    // A position in a gap finds the frame behind the gap, whose own GetSingle then answers null
    // because the position lies before its start.
    return frame ? frame->GetSingle(pos) : nullptr;
}

bool HvAction::SortByStart() {
    std::stable_sort(mFrames.begin(), mFrames.end(), [](const auto& a, const auto& b) {
        return a->StartIndex() < b->StartIndex();
    });
    return true;
}

int HvAction::GetMaxPos() {
    SortByStart();
    // This is the end of the frame that starts last, which is the greatest end as long as the
    // frames do not overlap.
    return mFrames.empty() ? -1 : mFrames.back()->EndIndex();
}

// With frames [0, 4], [5, 9], [12, 15] and position 10, `before` moves from the first to the
// second frame, and the third becomes `after` because 10 < 12.
bool HvAction::GetCrucialFrame(int pos, HvFrame*& before, HvFrame*& after) {
    SortByStart();
    before = nullptr;
    after = nullptr;
    for (const auto& frame : mFrames) {
        if (frame->EndIndex() < pos) before = frame.get();
        if (before && pos < frame->StartIndex()) {
            after = frame.get();
            break;
        }
    }
    return true;
}

HvFrame* HvAction::SplitFrame(HvFrame* frame, int pos) {
    // IsIn accepts positions before the start, so the start needs its own test.
    if (!frame || !frame->IsIn(pos) || pos < frame->StartIndex()) return nullptr;
    auto* part = new HvFrame();
    frame->SplitFrame(part, pos);
    return part;
}

HvFrame* HvAction::insertNew(std::unique_ptr<HvFrame> frame, int index) {
    HvFrame* inserted = frame.get();
    mFrames.insert(mFrames.begin() + index, std::move(frame));
    return inserted;
}

// With a last frame ending at 4 and position 9, the new frame is [5, 9]; in an empty action it is
// [0, 9].
HvFrame* HvAction::insertAfterEnd(int pos, bool blank) {
    HvFrame* before = nullptr;
    HvFrame* after = nullptr;
    GetCrucialFrame(pos, before, after);
    auto frame = std::make_unique<HvFrame>();
    if (!before) {
        frame->InitFrame(0, pos, blank);
        return insertNew(std::move(frame), 0);
    }
    frame->InitFrame(chronotrack::clampToInt(int64_t{before->EndIndex()} + 1), pos, blank);
    // The index is looked up after GetCrucialFrame has sorted the list, so it fits the new order.
    return insertNew(std::move(frame), GetFrameIndex(before) + 1);
}

HvFrame* HvAction::InsertCrucial(int pos) {
    const int index = IsInFrame(pos);
    if (index < 0) return insertAfterEnd(pos, false);
    // SplitFrame hands over a frame that nobody owns yet; the unique_ptr holds it until the list
    // takes it.
    std::unique_ptr<HvFrame> part(SplitFrame(mFrames[static_cast<size_t>(index)].get(), pos));
    if (!part) return nullptr;
    return insertNew(std::move(part), index + 1);
}

HvFrame* HvAction::InsertBlank(int pos) {
    const int index = IsInFrame(pos);
    if (index < 0) return insertAfterEnd(pos, true);
    HvFrame* old = mFrames[static_cast<size_t>(index)].get();
    if (pos < old->StartIndex()) return nullptr;
    auto frame = std::make_unique<HvFrame>();
    // Takes the old end before the next step shortens the old frame. With [0, 9] and position 4,
    // the blank frame gets [4, 9] and the old one is cut to [0, 3].
    frame->InitFrame(pos, old->EndIndex(), true);
    old->ChangeFrameLength(old->StartIndex(), pos - 1);
    return insertNew(std::move(frame), index + 1);
}

// With frames [0, 4] and [5, 9], moving from 6 to 8 is allowed: 8 lies in the second frame and 8 +
// 5 = 13 lies past both. The shift of 2 gives [7, 11]. The length stays, and the single frames
// move along because their index counts from the start.
bool HvAction::MoveFrame(int from, int to) {
    HvFrame* frame = GetFrame(from);
    if (!frame || IsInFrame(to) < 0) return false;
    if (IsInFrame(chronotrack::clampToInt(int64_t{to} + frame->Length())) >= 0) return false;
    const int64_t shift = int64_t{to} - from;
    frame->StartIndex(chronotrack::clampToInt(frame->StartIndex() + shift));
    frame->EndIndex(chronotrack::clampToInt(frame->EndIndex() + shift));
    SortByStart();
    return true;
}

bool HvAction::ChangeFrameLength(int pos, int start, int end) {
    // Found before the neighbours change, since afterwards the same position could lead to another
    // frame. With [0, 4], [5, 9], [10, 14], position 6 and the new range [3, 11], the neighbours
    // become [0, 3] and [11, 14].
    HvFrame* frame = GetFrame(pos);
    if (!frame) return false;
    if (HvFrame* atStart = GetFrame(start)) atStart->ChangeFrameLength(atStart->StartIndex(), start);
    if (HvFrame* atEnd = GetFrame(end)) atEnd->ChangeFrameLength(end, atEnd->EndIndex());
    frame->ChangeFrameLength(start, end);
    return true;
}

bool HvAction::Remove(int index) {
    if (index < 0 || index >= GetSize()) return false;
    mFrames.erase(mFrames.begin() + index);
    return true;
}

bool HvAction::Remove(HvFrame* frame) {
    const int index = frame ? GetFrameIndex(frame) : -1;
    if (index < 0) return false;
    // Gives up ownership first; erasing the entry would otherwise delete the frame that the caller
    // is to keep.
    mFrames[static_cast<size_t>(index)].release();
    mFrames.erase(mFrames.begin() + index);
    return true;
}

bool HvAction::RemoveSingleFrame(int pos) {
    HvFrame* frame = GetFrame(pos);
    return frame && frame->RemoveSingleFrame(pos);
}

bool HvAction::RemoveAll() {
    mFrames.clear();
    return true;
}

// The exchange lasts only until the next sort when the two frames have different starts.
void HvAction::Swap(int i, int j) {
    if (i < 0 || j < 0 || i >= GetSize() || j >= GetSize()) return;
    std::swap(mFrames[static_cast<size_t>(i)], mFrames[static_cast<size_t>(j)]);
}

bool HvAction::BindFrameData(int pos, const HvDbObjectIdArray& ids, bool visible, bool wink, int transparency) {
    HvFrame* frame = GetFrame(pos);
    if (!frame) return false;
    frame->CreateSingle(ids, visible, wink, transparency);
    return true;
}

void HvAction::RecoverOriginState() {
    // Where several crucial frames record the same entity, the state applied by the last of them
    // in the list remains.
    for (const auto& frame : mFrames) {
        if (frame->IsCrucial()) frame->RecoverOriginState();
    }
}

Vand::ErrorStatus HvAction::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    chronotrack::writeRecordStart(filer, L"Action");
    filer->writeBool(mCurrent);
    filer->writeBool(mLock);
    filer->writeBool(mVisible);
    filer->writeString(mName.c_str());
    filer->writeInt32(GetSize());
    for (const auto& frame : mFrames) {
        // Stops at the first frame that fails, so the default ids are not written after an
        // incomplete frame list.
        Vand::ErrorStatus status = frame->fileOut(filer);
        if (status != Vand::eOk) return status;
    }
    filer->writeInt32(mDefaultIds.length());
    for (int32_t i = 0; i < mDefaultIds.length(); ++i) filer->writeInt32(mDefaultIds[i].asIntId());
    return filer->filerStatus();
}

Vand::ErrorStatus HvAction::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = chronotrack::readRecordStart(filer);
    if (status != Vand::eOk) return status;
    filer->readBool(&mCurrent);
    filer->readBool(&mLock);
    filer->readBool(&mVisible);
    if (!chronotrack::readBoundedText(filer, chronotrack::kNameRoom, mName)) return Vand::eInvalidInput;

    int32_t frameCount = 0;
    // The count is tested against the smallest possible frame record, so that a damaged count can
    // be refused before frames are built for it.
    if (!chronotrack::readRecordCount(filer, kMinFrameRecordBytes, frameCount)) return Vand::eInvalidInput;
    for (int32_t i = 0; i < frameCount; ++i) {
        auto frame = std::make_unique<HvFrame>();
        status = frame->fileIn(filer);
        if (status != Vand::eOk) return status;
        mFrames.push_back(std::move(frame));
    }

    int32_t idCount = 0;
    if (!chronotrack::readRecordCount(filer, kDefaultIdBytes, idCount)) return Vand::eInvalidInput;
    for (int32_t i = 0; i < idCount; ++i) {
        int32_t id = 0;
        filer->readInt32(&id);
        // Tested for each id, so that a stream that ends early does not add ids that were never
        // read.
        if (filer->filerStatus() != Vand::eOk) return Vand::eInvalidInput;
        mDefaultIds.append(chronotrack::liveObjectId(id));
    }
    return Vand::eOk;
}

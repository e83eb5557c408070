#pragma once

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "modules/timeaxis/ChronotrackExport.h"

#include <memory>
#include <string>
#include <vector>

class HvFrame;
class HvSingleFrame;

// One line of a time axis: a named sequence of frames that cover the timeline
// positions from 0 on, a set of default entity ids and the current, lock and
// visible flags. Lookups by position take the first frame in list order whose
// end is at or after the position.
class CHRONOTRACK_API HvAction : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvAction)

public:
    // No frames, not current, not locked, visible, no name, no default ids.
    HvAction();
    // Deletes the frames.
    ~HvAction() override;
    HvAction(const HvAction&) = delete;
    HvAction& operator=(const HvAction&) = delete;

    // Appends a frame, which the action then owns; false for null.
    bool Insert(HvFrame* frame);
    // Inserts a frame before `index` (0 to GetSize()); false for null or another index.
    bool InsertAt(HvFrame* frame, int index);
    // List index of the first frame whose IsIn(pos) is true; -1 when none.
    int IsInFrame(int pos) const;
    // The frame at IsInFrame(pos), or null.
    HvFrame* GetFrame(int pos) const;
    // The frame at a list index, or null outside 0 to GetSize() - 1.
    HvFrame* GetFrameByIndex(int index) const;
    // List index of the frame, -1 when absent.
    int GetFrameIndex(const HvFrame* frame) const;
    // The single frame of pos in the frame of pos, or null.
    HvSingleFrame* GetSingle(int pos) const;
    int GetSize() const { return static_cast<int>(mFrames.size()); }
    // Orders the frames by start; frames with the same start keep their order. True.
    bool SortByStart();
    // Sorts, then the last frame's end; -1 without frames.
    int GetMaxPos();
    // Sorts; `before` becomes the last frame ending below pos and `after` the
    // first frame after it starting above pos (found only when `before` is).
    // True.
    bool GetCrucialFrame(int pos, HvFrame*& before, HvFrame*& after);
    // A new frame (not in the list) holding the part of `frame` from pos on;
    // null when pos is not inside the frame.
    HvFrame* SplitFrame(HvFrame* frame, int pos);
    // A crucial frame ending at pos: after the last frame when pos lies past
    // every frame (from 0 when there is none), else split off the frame that
    // holds pos. Null when nothing was inserted.
    HvFrame* InsertCrucial(int pos);
    // The same with a blank frame; a frame that holds pos is shortened to end
    // before it. Null when nothing was inserted.
    HvFrame* InsertBlank(int pos);
    // Shifts the frame holding `from` by to - from, allowed only when `to`
    // lies in a frame and to plus the frame's length lies past every frame.
    bool MoveFrame(int from, int to);
    // Re-sizes the frame of pos to [start, end]; the frames holding start and
    // end keep those boundary positions. False when no frame holds pos.
    bool ChangeFrameLength(int pos, int start, int end);
    // Deletes the frame at a list index; false outside the list.
    bool Remove(int index);
    // Unlinks the frame without deleting it (the caller owns it then); false
    // for null or a frame not in the list.
    bool Remove(HvFrame* frame);
    // RemoveSingleFrame(pos) of the frame of pos; false when there is none.
    bool RemoveSingleFrame(int pos);
    // Deletes every frame. True.
    bool RemoveAll();
    // Exchanges two list entries; nothing unless both indices are in the list.
    void Swap(int i, int j);
    // CreateSingle on the frame of pos; false when there is none.
    bool BindFrameData(int pos, const HvDbObjectIdArray& ids, bool visible, bool wink, int transparency);
    // Replaces the default ids by a copy of `ids` / answers a copy of them.
    void BindDefaultId(const HvDbObjectIdArray& ids) { mDefaultIds = ids; }
    HvDbObjectIdArray BindDefaultId() const { return mDefaultIds; }
    // RecoverOriginState of every crucial frame, in list order.
    void RecoverOriginState();
    // Have no effect.
    void Update() {}
    void AddCrucialFrame(int) {}

    bool IsCurrent() const { return mCurrent; }
    void SetCurrent(bool current) { mCurrent = current; }
    bool IsLock() const { return mLock; }
    void Lock(bool lock) { mLock = lock; }
    bool IsVisible() const { return mVisible; }
    void Visible(bool visible) { mVisible = visible; }
    const wchar_t* GetName() const { return mName.c_str(); }
    // Null gives the empty name.
    void SetName(const wchar_t* name) { mName = name ? name : L""; }

    // The action record: int16 1, "Action", current, lock, visible, name,
    // the frame count and the frame records, the default-id count and the
    // ids as int32.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Names are read into room for 128 characters and ids bound to the
    // working database's entities. eNewerVersion for a version above 1,
    // eInvalidInput for damaged data.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    // Inserts at `index` and answers the frame.
    HvFrame* insertNew(std::unique_ptr<HvFrame> frame, int index);
    // Inserts a new frame ending at pos after the last frame before pos (at 0 when none).
    HvFrame* insertAfterEnd(int pos, bool blank);

    std::vector<std::unique_ptr<HvFrame>> mFrames;
    bool mCurrent = false;
    bool mLock = false;
    bool mVisible = true;
    std::wstring mName;
    HvDbObjectIdArray mDefaultIds;
};

#pragma once

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "modules/timeaxis/ChronotrackExport.h"
#include "modules/timeaxis/HvFrameData.h"

#include <cstdint>
#include <memory>
#include <vector>

class HvSingleFrame;

// A run of timeline positions from its start to its end, with one single
// frame per position (index i belongs to position start + i) and the records
// of the entities bound to it. A frame without single frames is blank; a
// crucial frame is a key frame.
class CHRONOTRACK_API HvFrame : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvFrame)

public:
    // An empty frame: positions 0 to 0 with length 0, no single frames, no records.
    HvFrame();
    // Deletes the single frames; the records go with their last holder.
    ~HvFrame() override;
    HvFrame(const HvFrame&) = delete;
    HvFrame& operator=(const HvFrame&) = delete;

    // Sets start and end, length = end - start + 1; unless `blank`, the frame
    // becomes crucial.
    void InitFrame(int start, int end, bool blank);
    // True when pos < start + length (there is no test against the start).
    bool IsIn(int pos) const;
    // True when the frame holds no single frame.
    bool IsBlank() const { return mSingles.empty(); }
    // The number of single frames held (0 or, in a sound frame, the length).
    int GetSingleCount() const { return static_cast<int>(mSingles.size()); }
    bool IsCrucial() const { return mCrucial; }
    bool IsGradient() const { return mGradient; }
    bool IsCurrent() const { return mCurrent; }
    void SetCurrent(bool current) { mCurrent = current; }
    // The mark that playback sets while it builds its play lists; not filed.
    bool Rendering() const { return mRendering; }
    void Rendering(bool rendering) { mRendering = rendering; }
    // Each setter changes its own field only.
    int StartIndex() const { return mStart; }
    void StartIndex(int start) { mStart = start; }
    int EndIndex() const { return mEnd; }
    void EndIndex(int end) { mEnd = end; }
    int Length() const { return mLength; }
    void Length(int length) { mLength = length; }

    // The single frame of position `pos`; null for a blank frame or a position outside the list.
    HvSingleFrame* GetSingle(int pos) const;
    // The first and the last single frame; null for a blank frame.
    HvSingleFrame* GetStart() const;
    HvSingleFrame* GetEnd() const;

    // Moves the part from `pos` on into `other`: its single frames (the first
    // moved one marked as start, the last as end), which keep their records;
    // `other` becomes the crucial frame [pos, end]; this frame ends at pos - 1.
    // The caller keeps start <= pos <= end.
    void SplitFrame(HvFrame* other, int pos);
    // New start and end. A frame with single frames rebuilds them from its
    // first single frame's state, all sharing a copy of that single frame's
    // records; when the first single frame has no records nothing changes.
    void ChangeFrameLength(int start, int end);
    // Binds the entities with their current state as origin state, makes the
    // frame crucial when there is at least one, and replaces the single frames
    // by `Length()` new ones with the given state.
    void CreateSingle(const HvDbObjectIdArray& ids, bool visible, bool wink, int transparency);
    // Takes the records over (replacing the previous ones), makes the frame
    // crucial when there is at least one, and records the entities' current
    // state into them.
    void BindData(HvFrameDataRef records);
    // Stores each entity's current state into its record; entities that
    // cannot be opened keep their record as it is.
    void BindDataOriginState(HvFrameDataArray* records);
    // The frame's own records, or null.
    HvFrameDataArray* GetBindData() const { return mRecords.get(); }
    // Puts every bound entity back into its recorded state.
    void RecoverOriginState();
    // ChangeState of every single frame in list order (the last one's state remains).
    void ChangeState();
    // False for pos < start. Otherwise deletes the single frame of pos when
    // there is one and shortens the frame by one position at its end.
    bool RemoveSingleFrame(int pos);
    // Deletes every single frame.
    void ClearSingleFrame();
    // Has no effect.
    void Update(int, int) {}

    // The frame record: int16 1, "Frame", crucial, length, gradient, current,
    // start, end, the single-frame records, whether records follow, then
    // their count and (int32 id, int32 transparency, bool wink, bool visible)
    // each.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads single-frame records as long as the next bytes start one; record
    // ids are bound to the working database's entities with those integer ids.
    // eNewerVersion for a version above 1, eInvalidInput for damaged data.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    // Replaces the single frames by `count` new ones with the state, sharing `records`.
    void rebuildSingles(int count, const HvFrameDataRef& records, bool visible, bool wink, int32_t transparency);

    std::vector<std::unique_ptr<HvSingleFrame>> mSingles;
    HvFrameDataRef mRecords;
    bool mCrucial = false;
    int32_t mLength = 0;
    bool mGradient = false;
    bool mRendering = false;
    bool mCurrent = false;
    int32_t mStart = 0;
    int32_t mEnd = 0;
};

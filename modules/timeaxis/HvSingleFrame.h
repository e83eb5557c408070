#pragma once

#include "database/RkDbEntity.h"
#include "modules/timeaxis/ChronotrackExport.h"
#include "modules/timeaxis/HvFrameData.h"

#include <cstdint>

// The display state that playback applies, at one position of a frame, to the
// entities bound to the frame: a transparency, a wink flag and a visible flag.
// A single frame is never appended to a database; it uses the entity filing
// protocol for its record in the animation file.
class CHRONOTRACK_API HvSingleFrame : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvSingleFrame)

public:
    // Transparency 0, not winking, visible, no marks, no records.
    HvSingleFrame() = default;
    HvSingleFrame(const HvSingleFrame&) = delete;
    HvSingleFrame& operator=(const HvSingleFrame&) = delete;

    void Transparency(int32_t transparency) { mTransparency = transparency; }
    int32_t Transparency() const { return mTransparency; }
    void Wink(bool wink) { mWink = wink; }
    bool Wink() const { return mWink; }
    void Visible(bool visible) { mVisible = visible; }
    bool Visible() const { return mVisible; }
    // Whether this is the first / the last single frame of its frame; the
    // owning frame sets the marks.
    bool IsStart() const { return mStartMark; }
    bool IsEnd() const { return mEndMark; }

    // Points the single frame at the records whose entities it changes (null: none).
    void BindData(HvFrameDataRef records) { mRecords = std::move(records); }
    // The records the single frame changes, or null.
    HvFrameDataArray* GetBindData() const { return mRecords.get(); }
    // The shared handle of the records, or null.
    const HvFrameDataRef& BindDataRef() const { return mRecords; }

    // Applies the state to every bound entity: transparency (low 16 bits),
    // wink or unwink, visible or invisible. Entities that cannot be opened
    // are skipped; without records nothing changes.
    void ChangeState();

    // The single-frame record: int16 1, "SingleFrame", int32 transparency,
    // bools wink, visible, start mark, end mark and whether records are bound.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // eNewerVersion for a version above 1, eInvalidInput for data that runs
    // short; the has-records flag is read and ignored.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    friend class HvFrame;

    int32_t mTransparency = 0;
    bool mWink = false;
    bool mVisible = true;
    bool mStartMark = false;
    bool mEndMark = false;
    HvFrameDataRef mRecords;
};

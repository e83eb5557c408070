#pragma once

#include "database/RkDbEntity.h"
#include "modules/timeaxis/ClipstoreExport.h"

#include <cstdint>
#include <string>

// The settings of an audio track: a file, a start time and a length. Kept
// only; no video uses it yet.
class CLIPSTORE_API HvAudio : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvAudio)

public:
    // No file, start 0:00, length 0.
    HvAudio() = default;

    void SetFileName(const std::wstring& file) { mFileName = file; }
    const std::wstring& GetFileName() const { return mFileName; }
    void SetSTimeMinute(int32_t minute) { mStartMinute = minute; }
    int32_t GetSTimeMinute() const { return mStartMinute; }
    void SetSTimeSecond(int32_t second) { mStartSecond = second; }
    int32_t GetSTimeSecond() const { return mStartSecond; }
    void SetVideoLength(int32_t length) { mLength = length; }
    int32_t GetVideoLength() const { return mLength; }

private:
    std::wstring mFileName;
    int32_t mStartMinute = 0;
    int32_t mStartSecond = 0;
    int32_t mLength = 0;
};

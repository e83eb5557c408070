#pragma once

#include "modules/timeaxis/ChronodemoExport.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Writes a RIFF AVI 1.0 file with one video stream of uncompressed bottom-up
// 24-bit frames (BI_RGB, handler "DIB "), every frame a key frame, and an
// idx1 index. The file is written beside the target under a temporary name
// and renamed over the target by close(), so a failed or unfinished
// recording never replaces a finished file.
class CHRONODEMO_API AviWriter {
public:
    // The file stops taking frames before it would grow past this size.
    static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

    // A writer whose files stay within `maxFileBytes`.
    explicit AviWriter(uint64_t maxFileBytes = kMaxFileBytes) : mMaxFileBytes(maxFileBytes) {}
    // Closes the file (see close()).
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Starts the file for frames of width x height pixels at rate/scale
    // frames per second; false (logged) when it cannot be created or the
    // values are out of range.
    bool open(const std::filesystem::path& target, int32_t width, int32_t height, uint32_t rate, uint32_t scale);
    // Appends one frame of height rows of width x 3 bytes, bottom row first;
    // false (logged, the first time only, for the size cap) when the file is
    // not open, the frame has the wrong size, the cap is reached or writing failed.
    bool appendFrame(const uint8_t* rows, size_t bytes);
    // Writes the index and the final sizes and renames the file over the
    // target; a file that failed is removed instead. False on failure.
    bool close();
    bool isOpen() const { return mFile != nullptr; }
    uint32_t frameCount() const { return static_cast<uint32_t>(mIndex.size()); }

private:
    bool writeHeaders();
    bool writeBytes(const void* data, size_t size);
    bool writeU32(uint32_t value);
    bool patchU32(long offset, uint32_t value);
    void fail(const std::string& what);

    uint64_t mMaxFileBytes;
    std::FILE* mFile = nullptr;
    std::filesystem::path mTarget;
    std::filesystem::path mTempPath;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mRate = 0;
    uint32_t mScale = 1;
    uint32_t mFrameBytes = 0;
    uint64_t mWritten = 0;
    // Offsets of the "movi" list's type and the frames (relative to it).
    long mMoviStart = 0;
    std::vector<uint32_t> mIndex;
    bool mFailed = false;
    bool mCapLogged = false;
};

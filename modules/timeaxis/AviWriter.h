#pragma once

#include "modules/timeaxis/ChronodemoExport.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class MsVideo1Compressor;

// Writes an AVI file with one video stream of 24-bit frames, compressed with
// MS Video 1 ("MSVC" at the stated quality 7500) or, where that compressor is
// not found or refuses the size, uncompressed (BI_RGB, handler "DIB ").
//
// The file is OpenDML (AVI 2.0): the frames go into RIFF lists of at most
// 1 GiB each, the first "AVI " and the rest "AVIX", every list's "movi" ends
// with a standard index ("ix00") that a super index ("indx") in the stream
// header points to, and "dmlh" holds the count of all frames. The first list
// also carries the old "idx1" index of its own frames, so that a player that
// knows AVI 1.0 only plays that part. The file is written beside the target
// under a temporary name and renamed over the target by close(), so a failed
// or unfinished recording never replaces a finished file.
class CHRONODEMO_API AviWriter {
public:
    // How the frames are stored.
    enum class Frames { Uncompressed, MsVideo1 };
    // The size each RIFF list stays within.
    static constexpr uint64_t kRiffBytes = uint64_t{1} << 30;
    // The RIFF lists one file can hold (the room of its super index).
    static constexpr uint32_t kMaxRiffs = 1024;
    // The quality the compressed stream states, of 10000.
    static constexpr uint32_t kQuality = 7500;

    // A writer whose RIFF lists stay within `riffBytes` (tests use less).
    explicit AviWriter(uint64_t riffBytes = kRiffBytes);
    // Closes the file (see close()).
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Starts the file for frames of width x height pixels at rate/scale
    // frames per second, stored as `wanted` asks where that can be done;
    // false (logged) when it cannot be created or the values are out of range.
    bool open(const std::filesystem::path& target, int32_t width, int32_t height, uint32_t rate, uint32_t scale,
              Frames wanted = Frames::MsVideo1);
    // How the file opened last stores its frames.
    Frames frames() const { return mFrames; }
    // Appends one frame of height rows of width x 3 bytes, bottom row first;
    // false (logged, the first time only, when the file is full) when the file
    // is not open, the frame has the wrong size, the super index is full or
    // writing failed.
    bool appendFrame(const uint8_t* rows, size_t bytes);
    // Writes the indexes and the final sizes and renames the file over the
    // target; a file that failed is removed instead. False on failure.
    bool close();
    bool isOpen() const { return mFile != nullptr; }
    uint32_t frameCount() const { return mTotalFrames; }

private:
    // One frame of the RIFF list being written.
    struct FrameEntry {
        uint64_t chunkAt;  // position of the frame's chunk header
        uint32_t size;     // its data bytes
        bool keyFrame;
    };
    // One standard index, as the super index names it.
    struct IndexEntry {
        uint64_t at;
        uint32_t size;
        uint32_t frames;
    };

    bool writeHeaders();
    bool startRiff(const char* type);
    bool finishRiff();
    bool writeFrameChunk(const uint8_t* data, uint32_t size, bool keyFrame);
    bool writeBytes(const void* data, size_t size);
    bool writeTag(const char* fourcc) { return writeBytes(fourcc, 4); }
    bool writeU16(uint16_t value);
    bool writeU32(uint32_t value);
    bool writeU64(uint64_t value);
    bool seekTo(uint64_t offset);
    bool patchU32(uint64_t offset, uint32_t value);
    bool patchIndexes();
    void fail(const std::string& what);

    uint64_t mRiffBytes;
    std::FILE* mFile = nullptr;
    std::unique_ptr<MsVideo1Compressor> mCompressor;
    Frames mFrames = Frames::Uncompressed;
    std::filesystem::path mTarget;
    std::filesystem::path mTempPath;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mRate = 0;
    uint32_t mScale = 1;
    uint32_t mRawFrameBytes = 0;  // an uncompressed frame with its rows padded to 4 bytes
    std::string mChunkId;         // "00db" or "00dc"
    uint64_t mWritten = 0;        // the file position
    // Positions of the header fields that close() fills in.
    uint64_t mAvihAt = 0;
    uint64_t mStrhAt = 0;
    uint64_t mIndxAt = 0;
    uint64_t mDmlhAt = 0;
    // The RIFF list being written: its size field and its "movi" list.
    uint64_t mRiffSizeAt = 0;
    uint64_t mMoviSizeAt = 0;
    uint64_t mMoviAt = 0;  // the "movi" type, which the indexes count from
    bool mFirstRiff = true;
    std::vector<FrameEntry> mRiffFrames;
    std::vector<IndexEntry> mIndexes;
    std::vector<uint8_t> mChunk;
    uint32_t mTotalFrames = 0;
    uint32_t mFirstRiffFrames = 0;
    uint32_t mLargestChunk = 0;
    bool mFailed = false;
    bool mFullLogged = false;
};

/*
 * Builds an AVI file in one pass, with zeros in the header fields whose values are known only at
 * the end. open() writes the headers and starts the first RIFF list, appendFrame() prepares a
 * frame and passes it to writeFrameChunk(), which begins a new list when the current one would
 * grow too large, and close() patches the headers and renames the file. mWritten mirrors the file
 * position, so output has to go through writeBytes() and seekTo(). The first write or seek error
 * sets mFailed; nothing more is written then and close() removes the file.
 */
#include "modules/timeaxis/AviWriter.h"

#include "database/KtLogger.h"
#include "modules/timeaxis/MsVideo1Compressor.h"
#include "platform/os/FileReplace.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace {

constexpr uint32_t kAviHasIndex = 0x10;
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr uint32_t kNotKeyFrameBit = 0x80000000u;
// The bytes of the header chunks.
constexpr uint32_t kAvihBytes = 56;
constexpr uint32_t kStrhBytes = 56;
constexpr uint32_t kStrfBytes = 40;
// After 24 bytes of header, each list gets 8 bytes for the position of its standard index, 4 for
// that index's size and 4 for its frames. With 1024 lists this makes 16408 bytes, reserved in full
// because the frames that follow cannot be moved later.
constexpr uint32_t kIndxBytes = 24 + 16 * AviWriter::kMaxRiffs;
constexpr uint32_t kDmlhBytes = 248;
// A standard index: its header, then 8 bytes a frame.
constexpr uint32_t kIxHeaderBytes = 24;

void logAvi(const std::string& text) {
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "AviWriter", "%s", text.c_str());
}

uint32_t clampToU32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

AviWriter::AviWriter(uint64_t riffBytes) : mRiffBytes(riffBytes) {}

AviWriter::~AviWriter() { close(); }

void AviWriter::fail(const std::string& what) {
    if (!mFailed) logAvi(what + ": " + mTarget.string());
    mFailed = true;
}

bool AviWriter::writeBytes(const void* data, size_t size) {
    if (mFailed || !mFile) return false;
    if (std::fwrite(data, 1, size, mFile) != size) {
        fail("cannot write the video file");
        return false;
    }
    mWritten += size;
    return true;
}

bool AviWriter::writeU16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return writeBytes(bytes, 2);
}

bool AviWriter::writeU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return writeBytes(bytes, 4);
}

bool AviWriter::writeU64(uint64_t value) {
    return writeU32(static_cast<uint32_t>(value)) && writeU32(static_cast<uint32_t>(value >> 32));
}

// Moves mWritten along with the file, since the next position to remember or patch is computed
// from it.
bool AviWriter::seekTo(uint64_t offset) {
    if (mFailed || !mFile) return false;
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(mFile, static_cast<off_t>(offset), SEEK_SET) != 0) {
        fail("cannot complete the video file");
        return false;
    }
    mWritten = offset;
    return true;
}

bool AviWriter::patchU32(uint64_t offset, uint32_t value) {
    const uint64_t end = mWritten;
    return seekTo(offset) && writeU32(value) && seekTo(end);
}

bool AviWriter::open(const std::filesystem::path& target, int32_t width, int32_t height, uint32_t rate,
                     uint32_t scale, Frames wanted) {
    // Completes a recording that is still open. This has to come before the resets, because
    // close() needs the old target, frames and indexes.
    close();
    mTarget = target;
    mFailed = false;
    mFullLogged = false;
    mWritten = 0;
    mFirstRiff = true;
    mRiffFrames.clear();
    mIndexes.clear();
    mTotalFrames = 0;
    mFirstRiffFrames = 0;
    mLargestChunk = 0;
    mCompressor.reset();
    // The cap keeps the sizes within 32 bits: 16384 x 16384 pixels take 805306368 bytes
    // uncompressed, and both sides fit the 16-bit fields of "strh". A zero rate or scale is
    // refused because writeHeaders() divides by the one and patchIndexes() by the other.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || rate == 0 || scale == 0) {
        logAvi("bad video size or rate: " + target.string());
        return false;
    }
    // A video the user made read-only is not recorded over (it would only
    // fail at the end).
    if (platform::isReadOnlyFile(target)) {
        logAvi("the video file is read-only: " + target.string());
        return false;
    }
    mWidth = width;
    mHeight = height;
    mRate = rate;
    mScale = scale;
    // Rounds a row up to a multiple of 4 bytes: 5 pixels take 15 bytes, 15 + 3 with the two low
    // bits cleared gives 16, so 2 rows make 32.
    mRawFrameBytes = static_cast<uint32_t>(((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3}) *
                                           static_cast<uint64_t>(height));
    if (wanted == Frames::MsVideo1) {
        mCompressor = MsVideo1Compressor::create(width, height);
        if (!mCompressor) logAvi("no MS Video 1 compressor for this size; the frames are stored uncompressed: " +
                                 target.string());
    }
    mFrames = mCompressor ? Frames::MsVideo1 : Frames::Uncompressed;
    mChunkId = mCompressor ? "00dc" : "00db";
    // Beside the file the video replaces (the end of a link), with that
    // file's mode before the first frame is in it.
    const int fd = platform::createReplacement(target, mTempPath, platform::NewFile::Umask, ".part");
    mFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!mFile) {
        if (fd >= 0) {
            ::close(fd);
            std::error_code ignored;
            std::filesystem::remove(mTempPath, ignored);
        }
        logAvi("cannot create the video file: " + target.string());
        mCompressor.reset();
        return false;
    }
    // A failure here comes from a failed write, so mFailed is set and close() skips the indexes
    // and removes the temporary file.
    if (!writeHeaders() || !startRiff(nullptr)) {
        close();
        return false;
    }
    return true;
}

// The list sizes can be stated at once because the chunks have fixed lengths: "strl" counts its
// type and, for each chunk, 8 bytes of header plus the data, 16532 in all. Later patches go to
// fixed distances from the remembered positions, so the order of these writes must not change.
bool AviWriter::writeHeaders() {
    const bool compressed = mCompressor != nullptr;
    const uint32_t microSecondsPerFrame = clampToU32(uint64_t{1000000} * mScale / mRate);
    const uint32_t strlBytes = 4 + 8 + kStrhBytes + 8 + kStrfBytes + 8 + kIndxBytes;
    const uint32_t odmlBytes = 4 + 8 + kDmlhBytes;
    const uint32_t hdrlBytes = 4 + 8 + kAvihBytes + 8 + strlBytes + 8 + odmlBytes;
    bool ok = writeTag("RIFF");
    mRiffSizeAt = mWritten;
    ok = ok && writeU32(0) && writeTag("AVI ") && writeTag("LIST") && writeU32(hdrlBytes) && writeTag("hdrl");
    // avih: the frames of the first RIFF list, the sizes and rates close() knows.
    ok = ok && writeTag("avih") && writeU32(kAvihBytes);
    mAvihAt = mWritten;
    ok = ok && writeU32(microSecondsPerFrame) && writeU32(0) && writeU32(0) && writeU32(kAviHasIndex) &&
         writeU32(0) && writeU32(0) && writeU32(1) && writeU32(0) && writeU32(static_cast<uint32_t>(mWidth)) &&
         writeU32(static_cast<uint32_t>(mHeight)) && writeU32(0) && writeU32(0) && writeU32(0) && writeU32(0);
    ok = ok && writeTag("LIST") && writeU32(strlBytes) && writeTag("strl");
    ok = ok && writeTag("strh") && writeU32(kStrhBytes);
    mStrhAt = mWritten;
    ok = ok && writeTag("vids") && writeTag(compressed ? "MSVC" : "DIB ") && writeU32(0) && writeU16(0) &&
         writeU16(0) && writeU32(0) && writeU32(mScale) && writeU32(mRate) && writeU32(0) && writeU32(0) &&
         writeU32(0) && writeU32(compressed ? kQuality : 0xFFFFFFFFu) && writeU32(0) && writeU16(0) && writeU16(0) &&
         writeU16(static_cast<uint16_t>(mWidth)) && writeU16(static_cast<uint16_t>(mHeight));
    const uint32_t imageBytes = compressed ? static_cast<uint32_t>(mWidth) * static_cast<uint32_t>(mHeight) * 2
                                           : mRawFrameBytes;
    // The 40 appears twice, first as the chunk's size and then as the size field that begins the
    // bitmap header itself. The height is positive, which means rows stored bottom-up, the order
    // appendFrame() expects.
    ok = ok && writeTag("strf") && writeU32(kStrfBytes) && writeU32(kStrfBytes) &&
         writeU32(static_cast<uint32_t>(mWidth)) && writeU32(static_cast<uint32_t>(mHeight)) && writeU16(1) &&
         writeU16(compressed ? 16 : 24) && (compressed ? writeTag("CRAM") : writeU32(0)) && writeU32(imageBytes) &&
         writeU32(0) && writeU32(0) && writeU32(0) && writeU32(0);
    // The super index: room for every RIFF list's standard index.
    ok = ok && writeTag("indx") && writeU32(kIndxBytes);
    mIndxAt = mWritten;
    // The 4 is the length of an entry in 32-bit words. These fields take 24 bytes, which is why
    // patchIndexes() puts the entries at mIndxAt + 24 and their count at mIndxAt + 4.
    ok = ok && writeU16(4) && writeBytes("\0\0", 2) && writeU32(0) && writeTag(mChunkId.c_str()) && writeU32(0) &&
         writeU32(0) && writeU32(0);
    const std::vector<uint8_t> empty(16 * kMaxRiffs, 0);
    ok = ok && writeBytes(empty.data(), empty.size());
    ok = ok && writeTag("LIST") && writeU32(odmlBytes) && writeTag("odml") && writeTag("dmlh") && writeU32(kDmlhBytes);
    mDmlhAt = mWritten;
    const std::vector<uint8_t> dmlh(kDmlhBytes, 0);
    return ok && writeBytes(dmlh.data(), dmlh.size());
}

// Opens a "movi" list. A null type means that writeHeaders() has already begun the RIFF list, so
// its size position is kept. mMoviAt is taken before the tag is written, which puts the first
// frame's chunk at mMoviAt + 4.
bool AviWriter::startRiff(const char* type) {
    bool ok = true;
    if (type) {
        ok = writeTag("RIFF");
        mRiffSizeAt = mWritten;
        ok = ok && writeU32(0) && writeTag(type);
    }
    ok = ok && writeTag("LIST");
    mMoviSizeAt = mWritten;
    ok = ok && writeU32(0);
    mMoviAt = mWritten;
    mRiffFrames.clear();
    return ok && writeTag("movi");
}

// Ends the current list in an order the sizes depend on: the standard index belongs to "movi" and
// is written before that size is patched, while "idx1" follows "movi" but still counts for the
// RIFF size. A first list without frames gets an empty "idx1" and no standard index.
bool AviWriter::finishRiff() {
    const uint32_t frames = static_cast<uint32_t>(mRiffFrames.size());
    bool ok = true;
    if (frames > 0) {
        const uint64_t indexAt = mWritten;
        const uint32_t indexBytes = kIxHeaderBytes + 8 * frames;
        ok = writeTag("ix00") && writeU32(indexBytes) && writeU16(2) && writeBytes("\0\x01", 2) && writeU32(frames) &&
             writeTag(mChunkId.c_str()) && writeU64(mMoviAt) && writeU32(0);
        for (const FrameEntry& frame : mRiffFrames) {
            if (!ok) break;
            // Points at the data, 8 bytes behind the start of the chunk: the first frame of a list
            // is entered as 12 here but as 4 in "idx1", which points at the chunk header.
            ok = writeU32(static_cast<uint32_t>(frame.chunkAt + 8 - mMoviAt)) &&
                 writeU32(frame.size | (frame.keyFrame ? 0 : kNotKeyFrameBit));
        }
        // The super index counts the 8-byte chunk header too: 3 frames give 48 bytes of index and
        // an entry of 56.
        mIndexes.push_back({indexAt, 8 + indexBytes, frames});
    }
    ok = ok && patchU32(mMoviSizeAt, static_cast<uint32_t>(mWritten - mMoviSizeAt - 4));
    if (mFirstRiff) {
        // The AVI 1.0 index of the first list, for players that read no other.
        ok = ok && writeTag("idx1") && writeU32(16 * frames);
        for (const FrameEntry& frame : mRiffFrames) {
            if (!ok) break;
            ok = writeTag(mChunkId.c_str()) && writeU32(frame.keyFrame ? kIndexKeyFrame : 0) &&
                 writeU32(static_cast<uint32_t>(frame.chunkAt - mMoviAt)) && writeU32(frame.size);
        }
        mFirstRiffFrames = frames;
        mFirstRiff = false;
    }
    ok = ok && patchU32(mRiffSizeAt, static_cast<uint32_t>(mWritten - mRiffSizeAt - 4));
    mRiffFrames.clear();
    return ok;
}

bool AviWriter::writeFrameChunk(const uint8_t* data, uint32_t size, bool keyFrame) {
    // Chunks start at even positions, so 7 bytes are followed by a zero byte and occupy 8, while
    // the header still states 7.
    const uint32_t padded = size + (size & 1);
    const uint64_t frames = mRiffFrames.size() + 1;
    // The RIFF list with this frame, its standard index and, in the first
    // list, the old index must stay within the list's size.
    const uint64_t listEnd = mWritten + 8 + padded + 8 + kIxHeaderBytes + 8 * frames + (mFirstRiff ? 8 + 16 * frames : 0);
    // A first frame of 1000 bytes adds 8 + 1000 for its chunk, 8 + 24 + 8 for the standard index
    // and 8 + 16 for the old one, 1072 in all. A list without frames accepts its frame whatever
    // the size, since beginning another list would gain no room.
    if (!mRiffFrames.empty() && listEnd - mRiffSizeAt > mRiffBytes) {
        // The list that ends now and the one that begins each need a place in the super index.
        if (mIndexes.size() + 2 > kMaxRiffs) {
            // With 1022 finished lists two places are left and a new list may begin; with 1023 the
            // frame is refused. mFailed stays unset, so close() still completes the file.
            if (!mFullLogged) logAvi("the video file is full; further frames are left out: " + mTarget.string());
            mFullLogged = true;
            return false;
        }
        if (!finishRiff() || !startRiff("AVIX")) return false;
    }
    const uint64_t chunkAt = mWritten;
    static const uint8_t kZero = 0;
    const bool ok = writeTag(mChunkId.c_str()) && writeU32(size) && writeBytes(data, size) &&
                    (padded == size || writeBytes(&kZero, 1));
    if (!ok) return false;
    mRiffFrames.push_back({chunkAt, size, keyFrame});
    ++mTotalFrames;
    mLargestChunk = std::max(mLargestChunk, size);
    return true;
}

bool AviWriter::appendFrame(const uint8_t* rows, size_t bytes) {
    if (!mFile || mFailed) return false;
    const size_t rowBytes = static_cast<size_t>(mWidth) * 3;
    if (!rows || bytes != rowBytes * static_cast<size_t>(mHeight)) {
        logAvi("a frame of the wrong size was left out: " + mTarget.string());
        return false;
    }
    bool keyFrame = true;
    if (mCompressor) {
        if (!mCompressor->compress(rows, mChunk, keyFrame)) {
            logAvi("a frame could not be compressed and was left out: " + mTarget.string());
            return false;
        }
    } else {
        // Rows padded to 4 bytes, as a bitmap's are.
        const size_t stride = mRawFrameBytes / static_cast<size_t>(mHeight);
        // The zeros remain as padding where the copy does not reach, 1 byte a row at a width of 5.
        mChunk.assign(mRawFrameBytes, 0);
        for (int32_t row = 0; row < mHeight; ++row)
            std::copy_n(rows + static_cast<size_t>(row) * rowBytes, rowBytes,
                        mChunk.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * stride));
    }
    return writeFrameChunk(mChunk.data(), static_cast<uint32_t>(mChunk.size()), keyFrame);
}

bool AviWriter::patchIndexes() {
    const uint64_t end = mWritten;
    bool ok = seekTo(mIndxAt + 4) && writeU32(static_cast<uint32_t>(mIndexes.size())) && seekTo(mIndxAt + 24);
    for (const IndexEntry& index : mIndexes) {
        if (!ok) break;
        ok = writeU64(index.at) && writeU32(index.size) && writeU32(index.frames);
    }
    const uint32_t bytesPerSecond = clampToU32(uint64_t{mLargestChunk} * mRate / mScale);
    // avih: bytes a second, the first list's frames, the buffer a frame needs.
    ok = ok && seekTo(mAvihAt + 4) && writeU32(bytesPerSecond) && seekTo(mAvihAt + 16) &&
         writeU32(mFirstRiffFrames) && seekTo(mAvihAt + 28) && writeU32(mLargestChunk);
    // strh: every frame of the stream, and the buffer.
    ok = ok && seekTo(mStrhAt + 32) && writeU32(mTotalFrames) && writeU32(mLargestChunk);
    ok = ok && seekTo(mDmlhAt) && writeU32(mTotalFrames);
    return ok && seekTo(end);
}

// Returns false too when no file is open. The order matters: finishRiff() adds the last entry to
// mIndexes before patchIndexes() writes them, and the stream is closed before the rename.
bool AviWriter::close() {
    mCompressor.reset();
    if (!mFile) return false;
    bool ok = !mFailed && finishRiff() && patchIndexes();
    // Buffered data may reach the file only here, so a failure counts like a failed write.
    if (std::fclose(mFile) != 0) ok = false;
    mFile = nullptr;
    std::error_code error;
    if (ok && !platform::replaceFile(mTempPath, mTarget)) error.assign(errno, std::generic_category());
    if (!ok || error) {
        fail("the video file was not completed");
        std::filesystem::remove(mTempPath, error);
        return false;
    }
    return true;
}

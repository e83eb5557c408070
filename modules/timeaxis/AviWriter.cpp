#include "modules/timeaxis/AviWriter.h"

#include "database/KtLogger.h"

#include <system_error>

namespace {

// Offsets in the file of the fields that close() fills in.
constexpr long kRiffSizeAt = 4;
constexpr long kTotalFramesAt = 48;
constexpr long kStreamLengthAt = 140;
constexpr long kMoviSizeAt = 216;
constexpr uint32_t kAviHasIndex = 0x10;
constexpr uint32_t kIndexKeyFrame = 0x10;

void logAvi(const std::string& text) {
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "AviWriter", "%s", text.c_str());
}

}  // namespace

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

bool AviWriter::writeU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return writeBytes(bytes, 4);
}

bool AviWriter::patchU32(long offset, uint32_t value) {
    if (std::fseek(mFile, offset, SEEK_SET) != 0) {
        fail("cannot complete the video file");
        return false;
    }
    return writeU32(value);
}

bool AviWriter::open(const std::filesystem::path& target, int32_t width, int32_t height, uint32_t rate,
                     uint32_t scale) {
    close();
    mTarget = target;
    mFailed = false;
    mCapLogged = false;
    mIndex.clear();
    mWritten = 0;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || rate == 0 || scale == 0) {
        logAvi("bad video size or rate: " + target.string());
        return false;
    }
    mWidth = width;
    mHeight = height;
    mRate = rate;
    mScale = scale;
    mFrameBytes = static_cast<uint32_t>(((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3}) *
                                        static_cast<uint64_t>(height));
    mTempPath = target;
    mTempPath += ".part";
    mFile = std::fopen(mTempPath.c_str(), "wb");
    if (!mFile) {
        logAvi("cannot create the video file: " + target.string());
        return false;
    }
    if (!writeHeaders()) {
        close();
        return false;
    }
    return true;
}

bool AviWriter::writeHeaders() {
    auto tag = [this](const char* fourcc) { return writeBytes(fourcc, 4); };
    auto u16 = [this](uint16_t value) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        return writeBytes(bytes, 2);
    };
    const uint32_t microSecondsPerFrame =
        static_cast<uint32_t>(uint64_t{1000000} * mScale / mRate);
    bool ok = tag("RIFF") && writeU32(0) && tag("AVI ");
    // hdrl: avih (56 bytes) and one strl with strh (56) and strf (40).
    ok = ok && tag("LIST") && writeU32(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40) && tag("hdrl");
    ok = ok && tag("avih") && writeU32(56) && writeU32(microSecondsPerFrame) &&
         writeU32(static_cast<uint32_t>(uint64_t{mFrameBytes} * mRate / mScale)) && writeU32(0) &&
         writeU32(kAviHasIndex) && writeU32(0) /* total frames */ && writeU32(0) && writeU32(1) &&
         writeU32(mFrameBytes) && writeU32(static_cast<uint32_t>(mWidth)) &&
         writeU32(static_cast<uint32_t>(mHeight)) && writeU32(0) && writeU32(0) && writeU32(0) && writeU32(0);
    ok = ok && tag("LIST") && writeU32(4 + 8 + 56 + 8 + 40) && tag("strl");
    ok = ok && tag("strh") && writeU32(56) && tag("vids") && tag("DIB ") && writeU32(0) && u16(0) && u16(0) &&
         writeU32(0) && writeU32(mScale) && writeU32(mRate) && writeU32(0) && writeU32(0) /* length */ &&
         writeU32(mFrameBytes) && writeU32(0xFFFFFFFFu) && writeU32(0) && u16(0) && u16(0) &&
         u16(static_cast<uint16_t>(mWidth)) && u16(static_cast<uint16_t>(mHeight));
    ok = ok && tag("strf") && writeU32(40) && writeU32(40) && writeU32(static_cast<uint32_t>(mWidth)) &&
         writeU32(static_cast<uint32_t>(mHeight)) && u16(1) && u16(24) && writeU32(0) && writeU32(mFrameBytes) &&
         writeU32(0) && writeU32(0) && writeU32(0) && writeU32(0);
    ok = ok && tag("LIST") && writeU32(0) && tag("movi");
    mMoviStart = static_cast<long>(mWritten) - 4;
    return ok;
}

bool AviWriter::appendFrame(const uint8_t* rows, size_t bytes) {
    if (!mFile || mFailed) return false;
    const size_t rowBytes = static_cast<size_t>(mWidth) * 3;
    if (!rows || bytes != rowBytes * static_cast<size_t>(mHeight)) {
        logAvi("a frame of the wrong size was left out: " + mTarget.string());
        return false;
    }
    // The frame, the index entry it needs and the index chunk header must fit under the cap.
    const uint64_t after = mWritten + 8 + mFrameBytes + 8 + uint64_t{16} * (mIndex.size() + 1);
    if (after > mMaxFileBytes) {
        if (!mCapLogged) logAvi("the video file is full; further frames are left out: " + mTarget.string());
        mCapLogged = true;
        return false;
    }
    const uint32_t offset = static_cast<uint32_t>(mWritten - static_cast<uint64_t>(mMoviStart));
    const size_t padding = (mFrameBytes - rowBytes * static_cast<size_t>(mHeight)) / static_cast<size_t>(mHeight);
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    bool ok = writeBytes("00db", 4) && writeU32(mFrameBytes);
    for (int32_t row = 0; ok && row < mHeight; ++row)
        ok = writeBytes(rows + static_cast<size_t>(row) * rowBytes, rowBytes) && writeBytes(kZeros, padding);
    if (!ok) return false;
    mIndex.push_back(offset);
    return true;
}

bool AviWriter::close() {
    if (!mFile) return false;
    bool ok = !mFailed;
    const uint64_t moviEnd = mWritten;
    ok = ok && writeBytes("idx1", 4) && writeU32(static_cast<uint32_t>(16 * mIndex.size()));
    for (size_t i = 0; ok && i < mIndex.size(); ++i)
        ok = writeBytes("00db", 4) && writeU32(kIndexKeyFrame) && writeU32(mIndex[i]) && writeU32(mFrameBytes);
    const uint64_t total = mWritten;
    const uint32_t frames = static_cast<uint32_t>(mIndex.size());
    ok = ok && patchU32(kRiffSizeAt, static_cast<uint32_t>(total - 8)) && patchU32(kTotalFramesAt, frames) &&
         patchU32(kStreamLengthAt, frames) &&
         patchU32(kMoviSizeAt, static_cast<uint32_t>(moviEnd - static_cast<uint64_t>(mMoviStart)));
    if (std::fclose(mFile) != 0) ok = false;
    mFile = nullptr;
    std::error_code error;
    if (ok) std::filesystem::rename(mTempPath, mTarget, error);
    if (!ok || error) {
        fail("the video file was not completed");
        std::filesystem::remove(mTempPath, error);
        return false;
    }
    return true;
}

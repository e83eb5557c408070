#pragma once

#include "database/RkDbEntity.h"
#include "modules/timeaxis/ClipstoreExport.h"

#include <cstdint>
#include <string>

// How a video is to be compressed; kept with the video, read by nothing.
enum eCompressType : int32_t {
    kCompressNone = 0,
};

// The settings of a video made from a numbered sequence of bitmap images:
// image n is the format file (a path prefix) followed by n and ".bmp". A plain
// object, never appended to a database.
class CLIPSTORE_API HvVideo : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvVideo)

public:
    // 30 images per second, 1024 by 768 pixels, 28644 kbit/s, no format file,
    // no compression, start 0:00, length 0.
    HvVideo() = default;

    void SetFramerate(int32_t rate) { mFramerate = rate; }
    int32_t GetFramerate() const { return mFramerate; }
    void SetResolutionX(int32_t width) { mWidth = width; }
    int32_t GetResolutionX() const { return mWidth; }
    void SetResolutionY(int32_t height) { mHeight = height; }
    int32_t GetResolutionY() const { return mHeight; }
    // The bit rate in kilobits per second.
    void SetDecede(int32_t kbits) { mBitRate = kbits; }
    int32_t GetDecede() const { return mBitRate; }
    void SetFormatFile(const std::wstring& prefix) { mFormatFile = prefix; }
    const std::wstring& GetFormatFile() const { return mFormatFile; }
    void SetCompressType(eCompressType type) { mCompressType = type; }
    eCompressType GetCompressType() const { return mCompressType; }
    void SetSTimeMinute(int32_t minute) { mStartMinute = minute; }
    int32_t GetSTimeMinute() const { return mStartMinute; }
    void SetSTimeSecond(int32_t second) { mStartSecond = second; }
    int32_t GetSTimeSecond() const { return mStartSecond; }
    void SetVideoLength(int32_t length) { mLength = length; }
    int32_t GetVideoLength() const { return mLength; }

private:
    int32_t mFramerate = 30;
    int32_t mWidth = 1024;
    int32_t mHeight = 768;
    int32_t mBitRate = 28644;
    std::wstring mFormatFile;
    eCompressType mCompressType = kCompressNone;
    int32_t mStartMinute = 0;
    int32_t mStartSecond = 0;
    int32_t mLength = 0;
};

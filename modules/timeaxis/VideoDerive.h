#pragma once

#include "modules/timeaxis/AviWriter.h"
#include "modules/timeaxis/ChronodemoExport.h"
#include "modules/timeaxis/HvTimeAxisOb.h"

#include <cstdint>
#include <filesystem>
#include <vector>

class RkGsClassFactory;
class RkGsDevice;
class RkGsView;

// Records playback: for every played position (128) it renders the current
// document's scene into an off-screen view of 1024 x 768 pixels, writes the
// picture as the numbered bitmap "temp/temp-<n>.bmp" beside the program and
// appends it as a frame to "result.avi" in the current folder, which the
// destructor completes. Without a current document with a device and a scene
// model the recorder stays inactive.
//
// Update runs on the playback thread; the recorder must be removed from the
// scene manager, and playback must have ended, before it is deleted.
class CHRONODEMO_API VideoDerive : public HvTimeAxisOb {
public:
    // The numbered bitmaps go to `imageFolder` (created when missing); by
    // default the folder "temp" beside the program.
    explicit VideoDerive(std::filesystem::path imageFolder = defaultImageFolder());
    static std::filesystem::path defaultImageFolder();
    // Completes the AVI file and deletes the off-screen view and device.
    ~VideoDerive() override;
    VideoDerive(const VideoDerive&) = delete;
    VideoDerive& operator=(const VideoDerive&) = delete;

    void Update(CommandType kind, RkDbEntity* entity) override;
    // Whether the recorder has an off-screen view to render into.
    bool IsActive() const { return mDevice && mView; }
    // Frames written so far.
    uint32_t GetCount() const { return mCount; }
    // The folder the numbered bitmaps go to.
    const std::filesystem::path& GetImageFolder() const { return mImageFolder; }

private:
    // Opens the AVI file in the size of "temp.bmp" written now; nothing
    // when that picture is not written.
    void startRecording();
    // Has the view write its picture to `file`, removing any older file of
    // that name first; whether the view wrote it.
    bool captureFresh(const std::filesystem::path& file);

    RkGsDevice* mDevice = nullptr;
    RkGsClassFactory* mFactory = nullptr;
    RkGsDevice* mOffscreenDevice = nullptr;
    RkGsView* mView = nullptr;
    std::filesystem::path mImageFolder;
    AviWriter mAvi;
    std::vector<uint8_t> mFlipped;
    uint32_t mCount = 0;
    uint32_t mFrameRate = 24;
    int32_t mWidth = 1024;
    int32_t mHeight = 768;
};

#include "modules/timeaxis/VideoDerive.h"

#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/KtLogger.h"
#include "database/RkGsClassFactory.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "modules/timeaxis/BmpImage.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"

#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace {

std::wstring widePathOf(const std::filesystem::path& path) { return platform::utf8ToWide(path.string()); }

void logRecorder(const std::string& text) {
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "VideoDerive", "%s", text.c_str());
}

}  // namespace

std::filesystem::path VideoDerive::defaultImageFolder() { return platform::programFolder() / "temp"; }

VideoDerive::VideoDerive(std::filesystem::path imageFolder) : mImageFolder(std::move(imageFolder)) {
    std::error_code error;
    if (!std::filesystem::is_directory(mImageFolder, error)) std::filesystem::create_directories(mImageFolder, error);
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    if (!manager) return;
    mDevice = manager->device();
    if (!mDevice || !manager->model()) return;
    mFactory = manager->classFactory();
    if (!mFactory) return;
    // A device and view of the recorder's own: the document's stay as they are.
    mOffscreenDevice = mFactory->createOffscreenDevice();
    if (!mOffscreenDevice) return;
    mView = mFactory->createView(nullptr, nullptr);
    if (!mView) return;
    mOffscreenDevice->addView(mView);
    mView->attachModel(manager->model());
    mView->setUpOffscreenContext(RkGsRect{0, 0, mWidth, mHeight});
    // The new view's camera looks at nothing in particular: it takes the
    // camera of the document's view, so that the recording shows the model
    // as the user sees it.
    if (RkGsView* documentView = mDevice->viewAt(0)) {
        RkGePoint eye, target;
        RkGeVector up;
        {
            // One camera, not the eye of one frame of the redraw worker and
            // the target or up of the next.
            HvSceneChangeScope drawingHeld;
            documentView->eye(eye);
            documentView->target(target);
            documentView->upVector(up);
        }
        if (!(eye == target)) mView->setView(eye, target, up, 0, 0, 1);
    }
}

VideoDerive::~VideoDerive() {
    mAvi.close();
    mCount = 0;
    if (!mFactory) return;
    if (mView) {
        if (mOffscreenDevice) mOffscreenDevice->eraseView(mView);
        mFactory->deleteView(mView);
    }
    if (mOffscreenDevice) mFactory->deleteDevice(mOffscreenDevice);
}

bool VideoDerive::captureFresh(const std::filesystem::path& file) {
    // A picture left by an earlier recording must not pass for this one.
    std::error_code error;
    std::filesystem::remove(file, error);
    return mView->captureToFile(widePathOf(file).c_str());
}

void VideoDerive::startRecording() {
    const std::filesystem::path first = std::filesystem::current_path() / "temp.bmp";
    if (!captureFresh(first)) {
        logRecorder("the first picture was not written, no recording started: " + first.string());
        return;
    }
    BmpImage image;
    std::string error;
    if (!BmpImage::read(first, image, error)) {
        logRecorder(error);
        return;
    }
    // The stream takes the size of the first picture.
    mWidth = image.width;
    mHeight = image.height;
    mAvi.open(std::filesystem::current_path() / "result.avi", mWidth, mHeight, mFrameRate, 1);
}

void VideoDerive::Update(CommandType kind, RkDbEntity*) {
    if (kind != kCommandFramePlayed || !IsActive()) return;
    hvedCommand(L"redrawall");
    if (mCount == 0 && !mAvi.isOpen()) startRecording();
    const std::filesystem::path file = mImageFolder / ("temp-" + std::to_string(mCount) + ".bmp");
    BmpImage image;
    std::string error;
    if (!captureFresh(file)) {
        logRecorder("the picture was not written, the frame is left out: " + file.string());
    } else if (!BmpImage::read(file, image, error)) {
        logRecorder(error + "; the frame is left out");
    } else if (image.width != mWidth || image.height != mHeight) {
        logRecorder("a picture of another size is left out: " + file.string());
    } else {
        // Bottom row first, as the stream stores its frames.
        const size_t rowBytes = image.rowBytes();
        mFlipped.resize(image.pixels.size());
        for (int32_t d = 0; d < mHeight; ++d)
            std::memcpy(mFlipped.data() + static_cast<size_t>(d) * rowBytes,
                        image.pixels.data() + static_cast<size_t>(mHeight - 1 - d) * rowBytes, rowBytes);
        mAvi.appendFrame(mFlipped.data(), mFlipped.size());
    }
    ++mCount;
}

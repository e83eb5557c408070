#include "modules/timeaxis/HvMediaManager.h"

#include "database/KtLogger.h"
#include "modules/timeaxis/HvAudio.h"
#include "modules/timeaxis/HvVideo.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

HVRX_DEFINE_CONCRETE_CLASS(HvAudio, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(HvVideo, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(HvMediaManager, RkDbEntity, 1)

namespace {

constexpr const char* kEncoderProgram = "ffmpeg";

void logEncoderFailure(const std::string& what) {
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "HvMediaManager", "%s", what.c_str());
}

}  // namespace

HvMediaManager::HvMediaManager() = default;
HvMediaManager::~HvMediaManager() = default;

HvVideo* HvMediaManager::CreateVideo(const std::wstring& formatFile) {
    auto video = std::make_unique<HvVideo>();
    video->SetFormatFile(formatFile);
    mVideos.push_back(std::move(video));
    return mVideos.back().get();
}

HvVideo* HvMediaManager::GetVideoAt(int index) const {
    if (index < 0 || index >= GetVideoCount()) return nullptr;
    return mVideos[static_cast<size_t>(index)].get();
}

std::vector<std::string> HvMediaManager::EncoderArguments(const HvVideo& video, const std::wstring& output) {
    // Each path is one argument as it stands: no shell sees it, so blanks and
    // shell characters in it need no quoting.
    return {"-f",
            "image2",
            "-framerate",
            std::to_string(video.GetFramerate()),
            "-i",
            platform::wideToUtf8(video.GetFormatFile()) + "%d.bmp",
            "-b",
            std::to_string(video.GetDecede()) + "k",
            "-s",
            std::to_string(video.GetResolutionX()) + "x" + std::to_string(video.GetResolutionY()),
            platform::wideToUtf8(output),
            "-y"};
}

void HvMediaManager::DeriveVideo(const std::wstring& output) {
    if (mVideos.empty()) return;
    platform::ChildProcess::Options options;
    // No console: the encoder's output goes nowhere and it reads an empty input.
    options.quiet = true;
    options.standardInput = std::string();
    std::string error;
    auto encoder = platform::ChildProcess::start(kEncoderProgram, EncoderArguments(*mVideos.front(), output),
                                                 options, &error);
    if (!encoder) {
        logEncoderFailure(std::string("cannot start ") + kEncoderProgram + ": " + error);
        return;
    }
    while (!encoder->wait(60000)) {
    }
    if (encoder->exitCode().value_or(0) != 0)
        logEncoderFailure(std::string(kEncoderProgram) + " ended with " + std::to_string(*encoder->exitCode()));
}

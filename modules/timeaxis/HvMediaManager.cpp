#include "modules/timeaxis/HvMediaManager.h"

#include "database/KtLogger.h"
#include "modules/timeaxis/HvAudio.h"
#include "modules/timeaxis/HvVideo.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <filesystem>
#include <system_error>

HVRX_DEFINE_CONCRETE_CLASS(HvAudio, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(HvVideo, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(HvMediaManager, RkDbEntity, 1)

namespace {

constexpr const char* kEncoderProgram = "ffmpeg";
constexpr const wchar_t* kEncoderCaption = L"生成视频";

void logEncoder(const std::string& what) {
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "HvMediaManager", "%s", what.c_str());
}

// What is known of a file before the encoder runs, to tell afterwards
// whether the encoder wrote it.
struct FileState {
    bool exists = false;
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
};

FileState fileStateOf(const std::filesystem::path& file) {
    std::error_code error;
    FileState state;
    state.exists = std::filesystem::is_regular_file(file, error);
    if (!state.exists) return state;
    state.written = std::filesystem::last_write_time(file, error);
    state.size = std::filesystem::file_size(file, error);
    return state;
}

// Removes what an encoder that did not finish left at `file`: a file that is
// new or changed since `before`. A file it never touched stays.
void removeUnfinishedOutput(const std::filesystem::path& file, const FileState& before) {
    const FileState after = fileStateOf(file);
    if (!after.exists) return;
    if (before.exists && after.written == before.written && after.size == before.size) return;
    std::error_code error;
    std::filesystem::remove(file, error);
}

void showEncoderFailure(const std::wstring& text) {
    platform::messageBox(text, kEncoderCaption, platform::MB_OK | platform::MB_ICONERROR);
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
    // The file as the encoder names it, the text taken as it stands.
    const std::filesystem::path outputFile(platform::wideToUtf8(output));
    const FileState before = fileStateOf(outputFile);
    platform::ChildProcess::Options options;
    // No console: the encoder's output goes nowhere and it reads an empty input.
    options.quiet = true;
    options.standardInput = std::string();
    std::string error;
    auto encoder = platform::ChildProcess::start(kEncoderProgram, EncoderArguments(*mVideos.front(), output),
                                                 options, &error);
    if (!encoder) {
        logEncoder(std::string("cannot start ") + kEncoderProgram + ": " + error);
        showEncoderFailure(L"无法启动视频编码程序 ffmpeg，视频没有生成：\n" + platform::utf8ToWide(error));
        return;
    }
    // The user interface goes on while the encoder runs, and the user may stop it.
    platform::WaitRequest wait;
    wait.text = L"正在用 ffmpeg 生成视频，请稍候……\n" + output;
    wait.caption = kEncoderCaption;
    wait.waitStep = [&encoder](uint32_t timeoutMs) { return encoder->wait(timeoutMs); };
    if (!platform::waitCancellable(wait)) {
        encoder->terminate();
        removeUnfinishedOutput(outputFile, before);
        logEncoder("the video was cancelled: " + outputFile.string());
        return;
    }
    const int code = encoder->exitCode().value_or(-1);
    if (code == 0) return;
    removeUnfinishedOutput(outputFile, before);
    logEncoder(std::string(kEncoderProgram) + " ended with " + std::to_string(code));
    showEncoderFailure(L"视频编码程序 ffmpeg 出错（退出码 " + std::to_wstring(code) + L"），视频没有生成：\n" + output);
}

/*
 * Checks how a media manager turns numbered images into a video by running ffmpeg as a child
 * process. The tests steer which program runs by changing PATH: a script that records its
 * arguments, scripts that fail or hang, a folder without the program, or the installed encoder.
 * Messages and waits go to a scripted responder, so a test can read what the user would be told
 * and can cancel a run. The last test loads and unloads the module and checks its classes and
 * service entry.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/Clipstore.h"
#include "modules/timeaxis/HvAudio.h"
#include "modules/timeaxis/HvMediaManager.h"
#include "modules/timeaxis/HvVideo.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// The lines of a text file.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readTestFile(path));
    // A final newline adds no empty line, so the result has one entry for each argument the fake
    // encoder wrote.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A folder put first on PATH for the test; an "ffmpeg" in it that writes its
// arguments, one a line, to "argv.txt" beside itself.
class EncoderCallTest : public TimeAxisTest {
protected:
    void SetUp() override {
        TimeAxisTest::SetUp();
        const char* path = std::getenv("PATH");
        // getenv gives null when PATH is unset, and a std::string must not be built from null.
        mOldPath = path ? path : "";
        mArgvFile = mBin / "argv.txt";
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a changed PATH would reach the tests
        // that run later.
        setenv("PATH", mOldPath.c_str(), 1);
        TimeAxisTest::TearDown();
    }
    void installFakeEncoder() {
        const std::filesystem::path program = mBin / "ffmpeg";
        // The quoted "$@" keeps an argument with spaces whole: "/my videos/out file.avi" gives one
        // line, while a command line split at spaces would give two.
        writeTestFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + mArgvFile.string() +
                                   "\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // Put in front of the old PATH, so this ffmpeg is found before an installed one.
        setenv("PATH", (mBin.path().string() + ":" + mOldPath).c_str(), 1);
    }

    TestFolder mBin;
    std::filesystem::path mArgvFile;
    std::string mOldPath;
};

TEST_F(EncoderCallTest, ANewVideoAndAudioHaveTheDefaultSettings) {
    HvMediaManager manager;
    HvVideo* video = manager.CreateVideo(L"/images/temp-");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetFramerate(), 30);
    EXPECT_EQ(video->GetResolutionX(), 1024);
    EXPECT_EQ(video->GetResolutionY(), 768);
    EXPECT_EQ(video->GetDecede(), 28644);
    EXPECT_EQ(video->GetFormatFile(), L"/images/temp-");
    EXPECT_EQ(video->GetCompressType(), kCompressNone);
    EXPECT_EQ(video->GetSTimeMinute(), 0);
    EXPECT_EQ(video->GetSTimeSecond(), 0);
    EXPECT_EQ(video->GetVideoLength(), 0);
    HvAudio audio;
    EXPECT_EQ(audio.GetFileName(), L"");
    EXPECT_EQ(audio.GetSTimeMinute() + audio.GetSTimeSecond() + audio.GetVideoLength(), 0);

    manager.AddAudio(video, L"music.wav");
    EXPECT_EQ(manager.GetVideo(L"/images/temp-"), nullptr);
    EXPECT_FALSE(manager.Rebuild(0));
    EXPECT_EQ(manager.GetVideoCount(), 1);
    // The manager hands out the same object that CreateVideo returned, not a copy.
    EXPECT_EQ(manager.GetVideoAt(0), video);
}

TEST_F(EncoderCallTest, TheEncoderGetsEachPathAsOneArgument) {
    installFakeEncoder();
    struct Case {
        std::wstring prefix;
        std::wstring output;
    };
    // Plain paths, then spaces, then characters a shell would act on, then non-ASCII names that
    // must arrive as UTF-8.
    const Case cases[] = {
        {L"./temp/temp-", L"./temp/test.avi"},
        {L"/my videos/run 1/temp-", L"/my videos/out file.avi"},
        {L"/x;rm -rf y/$(touch z)/temp-", L"a;b `c`.avi"},
        {L"/图像/temp-", L"/视频/结果.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(c.prefix));
        // Without this, a run that started no encoder could pass on the arguments left by the case
        // before.
        std::filesystem::remove(mArgvFile);
        HvMediaManager manager;
        manager.CreateVideo(c.prefix);
        // Only the first video is encoded.
        manager.CreateVideo(L"/other/")->SetFramerate(5);
        manager.DeriveVideo(c.output);
        // The defaults show up here: rate 30, 28644 with "k" added, and 1024 by 768 joined with
        // "x". The prefix gets "%d.bmp", so "./temp/temp-" becomes "./temp/temp-%d.bmp". The
        // second video's rate of 5 must not appear. Reading the file straight away relies on
        // DeriveVideo returning only after the encoder has ended.
        EXPECT_EQ(fileLines(mArgvFile),
                  (std::vector<std::string>{"-f", "image2", "-framerate", "30", "-i",
                                            platform::wideToUtf8(c.prefix) + "%d.bmp", "-b", "28644k", "-s",
                                            "1024x768", platform::wideToUtf8(c.output), "-y"}));
    }
    EXPECT_FALSE(std::filesystem::exists(mBin / "z"));
}

// A prompt responder whose long waits end as the work ends, or are cancelled
// once `cancelWhen` holds; no wait outlasts 20 seconds.
class WaitingResponder : public platform::ScriptedPromptResponder {
public:
    // Left empty, it cancels nothing and only the time limit can end a wait early.
    std::function<bool()> cancelWhen;
    std::vector<std::wstring> waits;

    // Returns true once waitStep reports the work done. A cancel and a passed deadline both return
    // false, so the caller sees a timeout as a cancel.
    bool waitCancellable(const platform::WaitRequest& request) override {
        waits.push_back(request.text);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!request.waitStep(10)) {
            if ((cancelWhen && cancelWhen()) || std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }
};

// A stand-in encoder: `body` runs with $out set to the output file (the
// argument before the closing "-y").
void installEncoderScript(const std::filesystem::path& folder, const std::string& body) {
    // In the loop `out` trails one argument behind. With "... out.avi -y" the last pass sets out
    // to "out.avi" and prev to "-y".
    writeTestFile(folder / "ffmpeg",
                  "#!/bin/sh\nprev=\nout=\nfor a in \"$@\"; do out=\"$prev\"; prev=\"$a\"; done\n" + body);
    std::filesystem::permissions(folder / "ffmpeg", std::filesystem::perms::owner_all);
}

TEST_F(EncoderCallTest, NoVideoStartsNoEncoderAndAMissingEncoderIsReported) {
    auto prompts = std::make_shared<WaitingResponder>();
    platform::ScopedPromptSink sink(prompts);
    installFakeEncoder();
    HvMediaManager manager;
    manager.DeriveVideo(L"out.avi");
    EXPECT_FALSE(std::filesystem::exists(mArgvFile));
    EXPECT_TRUE(prompts->waits.empty());

    // Names a folder that is never created, so the lookup fails although the fake encoder still
    // lies in its parent.
    setenv("PATH", (mBin.path() / "empty").c_str(), 1);
    manager.CreateVideo(L"temp-");
    manager.DeriveVideo(L"out.avi");
    EXPECT_FALSE(std::filesystem::exists(mArgvFile));
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    // rfind with position 0 matches only at the start of the text. What follows the line break is
    // left unchecked.
    EXPECT_EQ(prompts->messageBoxes()[0].text.rfind(L"无法启动视频编码程序 ffmpeg，视频没有生成：\n", 0), 0u)
        << platform::wideToUtf8(prompts->messageBoxes()[0].text);
    EXPECT_EQ(prompts->messageBoxes()[0].caption, L"生成视频");
    EXPECT_TRUE(prompts->waits.empty());
}

// An encoder script first on PATH, the waits and messages going to a
// responder, and a video to encode into "out.avi" of a work folder.
class EncoderRunTest : public EncoderCallTest {
protected:
    void SetUp() override {
        // The base must run first: it saves the old PATH that the next line extends and TearDown
        // restores.
        EncoderCallTest::SetUp();
        setenv("PATH", (mBin.path().string() + ":" + mOldPath).c_str(), 1);
        manager.CreateVideo(L"temp-");
    }

    // Members are initialised in the order they are declared, and that order matters here: the
    // sink needs the responder, the output path needs the work folder, and its text needs the
    // path.
    std::shared_ptr<WaitingResponder> prompts = std::make_shared<WaitingResponder>();
    platform::ScopedPromptSink sink{prompts};
    TestFolder work;
    const std::filesystem::path output = work / "out.avi";
    const std::wstring outputText = platform::utf8ToWide(output.string());
    HvMediaManager manager;
};

TEST_F(EncoderRunTest, AFailingEncoderIsReportedWithItsExitCodeAndLeavesNoPartialFile) {
    // It wrote part of the video, then failed: the part goes.
    installEncoderScript(mBin.path(), "printf partial > \"$out\"\nexit 3\n");
    manager.DeriveVideo(outputText);
    EXPECT_FALSE(std::filesystem::exists(output));
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    // The exit code of the script, 3, and the full output path both belong in the message.
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"视频编码程序 ffmpeg 出错（退出码 3），视频没有生成：\n" + outputText);
    EXPECT_EQ(prompts->waits, std::vector<std::wstring>{L"正在用 ffmpeg 生成视频，请稍候……\n" + outputText});

    // It failed before it touched an earlier video: that one stays.
    writeTestFile(output, "an earlier video");
    installEncoderScript(mBin.path(), "exit 1\n");
    manager.DeriveVideo(outputText);
    // Together with the partial file above, this shows that a failure alone is no reason to delete
    // the output; a file the encoder left untouched must survive.
    EXPECT_EQ(readTestFile(output), "an earlier video");
    ASSERT_EQ(prompts->messageBoxes().size(), 2u);
    EXPECT_NE(prompts->messageBoxes()[1].text.find(L"（退出码 1）"), std::wstring::npos);
}

TEST_F(EncoderRunTest, ACancelledEncoderIsEndedAndItsPartialFileRemoved) {
    const std::filesystem::path pidFile = mBin / "pid.txt";
    // An encoder that writes part of the video and then never ends.
    installEncoderScript(mBin.path(), "printf partial > \"$out\"\necho $$ > \"" + pidFile.string() +
                                          ".tmp\"\nmv \"" + pidFile.string() + ".tmp\" \"" + pidFile.string() +
                                          "\"\nexec sleep 600\n");
    // The script writes the partial video before the pid file, so the cancel always finds a part
    // to remove. The pid is written under a temporary name and then moved, so the file is complete
    // once it can be seen. `exec` keeps the pid, which makes it that of the sleeping process
    // itself.
    prompts->cancelWhen = [&] { return std::filesystem::exists(pidFile); };
    const auto started = std::chrono::steady_clock::now();
    manager.DeriveVideo(outputText);
    // Below the responder's limit of 20 seconds, so a pass means the cancel ended the wait and not
    // the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    ASSERT_EQ(prompts->waits.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output)) << "the partial file is removed";
    EXPECT_TRUE(prompts->messageBoxes().empty()) << "the user cancelled: nothing to report";
    const pid_t pid = static_cast<pid_t>(std::stol(readTestFile(pidFile)));
    // Signal 0 sends nothing and only asks whether the process exists. A child that has ended but
    // was not waited for still counts as existing, so this also proves the reaping.
    EXPECT_NE(kill(pid, 0), 0) << "the encoder is ended and reaped";
}

// A 24-bit bitmap of 16 by 16 pixels in one colour.
std::string tinyBitmap(uint8_t shade) {
    std::string bytes = "BM";
    // Appends the low `count` bytes of the value, lowest first, the byte order of bitmap headers.
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // A row takes 16 * 3 = 48 bytes, already a multiple of 4, so the rows need no padding. The
    // data is 768 bytes and the file 54 + 768 = 822.
    const uint32_t dataSize = 16 * 16 * 3;
    put(54 + dataSize, 4), put(0, 4), put(54, 4), put(40, 4), put(16, 4), put(16, 4), put(1, 2), put(24, 2);
    put(0, 4), put(dataSize, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    // The first byte of each pixel, its blue part, carries the shade; the other two stay at 100.
    for (uint32_t i = 0; i < dataSize; ++i) bytes.push_back(static_cast<char>(i % 3 == 0 ? shade : 100));
    return bytes;
}

TEST_F(EncoderCallTest, TheRealEncoderMakesAVideoFromThreeImages) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg") || !std::filesystem::exists("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    // Puts the installed encoder first; this test doesn't call installFakeEncoder.
    setenv("PATH", ("/usr/bin:" + mOldPath).c_str(), 1);
    TestFolder work;
    std::filesystem::create_directories(work / "my images");
    // Numbered from 0 without gaps, as the "%d" pattern reads them, with shades 0, 80 and 160. The
    // folder name has a space to try the quoting on the real program as well.
    for (int n = 0; n < 3; ++n)
        writeTestFile(work / "my images" / ("temp-" + std::to_string(n) + ".bmp"), tinyBitmap(static_cast<uint8_t>(n * 80)));
    HvMediaManager manager;
    manager.CreateVideo(platform::utf8ToWide((work / "my images" / "temp-").string()));
    const std::filesystem::path output = work / "out video.avi";
    manager.DeriveVideo(platform::utf8ToWide(output.string()));
    ASSERT_TRUE(std::filesystem::exists(output));

    auto probe = platform::ChildProcess::start(
        "/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_type,width,height,nb_read_frames",
                             "-of", "csv=p=0", "-o", (work / "probe.txt").string(), output.string()});
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(probe->wait(60000));
    EXPECT_EQ(probe->exitCode(), 0);
    // One line means a single stream, with no sound. The 16 by 16 images come out at the default
    // size of 1024 by 768, and the three counted frames match the three images.
    EXPECT_EQ(fileLines(work / "probe.txt"), (std::vector<std::string>{"video,1024,768,3"}));
}

const std::vector<std::wstring> kMediaClasses = {L"HvAudio", L"HvVideo", L"HvMediaManager"};

using ClipstoreModuleTest = TimeAxisTest;

TEST_F(ClipstoreModuleTest, TheLoaderRegistersTheThreeClassesAndUnloadingRemovesThem) {
    auto* linker = HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
    ASSERT_NE(linker, nullptr);
    auto* classes = dynamic_cast<HvRxImpDictionary*>(hvrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    // Checked before the load, so that finding the class later proves the loader registered it.
    EXPECT_EQ(classes->at(L"HvVideo"), nullptr);
    ASSERT_TRUE(linker->loadModule(L"Clipstore.so", false, false));

    for (const std::wstring& name : kMediaClasses) {
        SCOPED_TRACE(platform::wideToUtf8(name));
        expectTimeAxisClassRecord(name, L"RkDbEntity");
    }
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    // An object put under the service name by hand, so that the null after the unload shows a
    // removal.
    services->atPut(kClipstoreServiceName, new HvAudio());

    ASSERT_TRUE(linker->unloadModule(L"Clipstore.so", false));
    for (const std::wstring& name : kMediaClasses) EXPECT_EQ(classes->at(name.c_str()), nullptr);
    EXPECT_EQ(services->at(kClipstoreServiceName), nullptr);
}

}  // namespace

#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/Clipstore.h"
#include "modules/timeaxis/HvAudio.h"
#include "modules/timeaxis/HvMediaManager.h"
#include "modules/timeaxis/HvVideo.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// The lines of a text file.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readTestFile(path));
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
        mOldPath = path ? path : "";
        mArgvFile = mBin / "argv.txt";
    }
    void TearDown() override {
        setenv("PATH", mOldPath.c_str(), 1);
        TimeAxisTest::TearDown();
    }
    void installFakeEncoder() {
        const std::filesystem::path program = mBin / "ffmpeg";
        writeTestFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + mArgvFile.string() +
                                   "\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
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
    EXPECT_EQ(manager.GetVideoAt(0), video);
}

TEST_F(EncoderCallTest, TheEncoderGetsEachPathAsOneArgument) {
    installFakeEncoder();
    struct Case {
        std::wstring prefix;
        std::wstring output;
    };
    const Case cases[] = {
        {L"./temp/temp-", L"./temp/test.avi"},
        {L"/my videos/run 1/temp-", L"/my videos/out file.avi"},
        {L"/x;rm -rf y/$(touch z)/temp-", L"a;b `c`.avi"},
        {L"/图像/temp-", L"/视频/结果.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(c.prefix));
        std::filesystem::remove(mArgvFile);
        HvMediaManager manager;
        manager.CreateVideo(c.prefix);
        // Only the first video is encoded.
        manager.CreateVideo(L"/other/")->SetFramerate(5);
        manager.DeriveVideo(c.output);
        EXPECT_EQ(fileLines(mArgvFile),
                  (std::vector<std::string>{"-f", "image2", "-framerate", "30", "-i",
                                            platform::wideToUtf8(c.prefix) + "%d.bmp", "-b", "28644k", "-s",
                                            "1024x768", platform::wideToUtf8(c.output), "-y"}));
    }
    EXPECT_FALSE(std::filesystem::exists(mBin / "z"));
}

TEST_F(EncoderCallTest, NoVideoStartsNoEncoderAndAMissingEncoderIsNoFailure) {
    installFakeEncoder();
    HvMediaManager manager;
    manager.DeriveVideo(L"out.avi");
    EXPECT_FALSE(std::filesystem::exists(mArgvFile));

    setenv("PATH", (mBin.path() / "empty").c_str(), 1);
    manager.CreateVideo(L"temp-");
    manager.DeriveVideo(L"out.avi");
    EXPECT_FALSE(std::filesystem::exists(mArgvFile));
}

// A 24-bit bitmap of 16 by 16 pixels in one colour.
std::string tinyBitmap(uint8_t shade) {
    std::string bytes = "BM";
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const uint32_t dataSize = 16 * 16 * 3;
    put(54 + dataSize, 4), put(0, 4), put(54, 4), put(40, 4), put(16, 4), put(16, 4), put(1, 2), put(24, 2);
    put(0, 4), put(dataSize, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    for (uint32_t i = 0; i < dataSize; ++i) bytes.push_back(static_cast<char>(i % 3 == 0 ? shade : 100));
    return bytes;
}

TEST_F(EncoderCallTest, TheRealEncoderMakesAVideoFromThreeImages) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg") || !std::filesystem::exists("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    setenv("PATH", ("/usr/bin:" + mOldPath).c_str(), 1);
    TestFolder work;
    std::filesystem::create_directories(work / "my images");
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
    EXPECT_EQ(fileLines(work / "probe.txt"), (std::vector<std::string>{"video,1024,768,3"}));
}

const std::vector<std::wstring> kMediaClasses = {L"HvAudio", L"HvVideo", L"HvMediaManager"};

using ClipstoreModuleTest = TimeAxisTest;

TEST_F(ClipstoreModuleTest, TheLoaderRegistersTheThreeClassesAndUnloadingRemovesThem) {
    auto* linker = HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
    ASSERT_NE(linker, nullptr);
    auto* classes = dynamic_cast<HvRxImpDictionary*>(hvrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->at(L"HvVideo"), nullptr);
    ASSERT_TRUE(linker->loadModule(L"Clipstore.so", false, false));

    for (const std::wstring& name : kMediaClasses) {
        SCOPED_TRACE(platform::wideToUtf8(name));
        expectTimeAxisClassRecord(name, L"RkDbEntity");
    }
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    services->atPut(kClipstoreServiceName, new HvAudio());

    ASSERT_TRUE(linker->unloadModule(L"Clipstore.so", false));
    for (const std::wstring& name : kMediaClasses) EXPECT_EQ(classes->at(name.c_str()), nullptr);
    EXPECT_EQ(services->at(kClipstoreServiceName), nullptr);
}

}  // namespace

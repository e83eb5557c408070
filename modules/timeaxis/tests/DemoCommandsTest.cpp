/*
 * Drives the timeline demo only through its editor commands, then judges them by the scene
 * manager, the recorder, the entities' states and the files left behind. The fixture loads the
 * module for each test and makes a temporary folder current, because the commands write into the
 * current folder. Playback runs on a thread of its own, so tests pause it, stop it or wait for it
 * before they rely on a position or a state. StopTimeAxis drops the manager, so a pointer fetched
 * earlier must not be used after it.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/Chronodemo.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/VideoDerive.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommand.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

// Asks the registry on every call, so no test holds a stack pointer across loading or unloading
// the module.
HvEdCommandStack* demoTestStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

HvRxImpDynamicLinker* demoTestLinker() {
    return HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
}

// The module loaded through the module loader, with the current folder in
// a temporary folder and views that write bitmaps.
class DemoCommandsTest : public TimeAxisTest {
protected:
    // The old folder is saved before the switch, and the switch comes before the module loads. If
    // loading fails, the test body is skipped but TearDown still runs.
    void SetUp() override {
        TimeAxisTest::SetUp();
        mOldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(mWork.path());
        world().writeCaptures = true;
        ASSERT_TRUE(demoTestLinker()->loadModule(L"Chronodemo.so", false, false));
    }
    // Calls hvedCommand directly instead of run(), because a test may have unloaded the module
    // already and the command would then not be found.
    void TearDown() override {
        // Ends what a test left playing (nothing once the module is unloaded).
        hvedCommand(L"StopTimeAxis");
        demoTestLinker()->unloadModule(L"Chronodemo.so", false);
        world().writeCaptures = false;
        // Leaves the temporary folder while it still exists; mWork is destroyed only after
        // TearDown.
        std::filesystem::current_path(mOldCurrent);
        std::error_code error;
        // These pictures go to the program folder, outside mWork, so they are removed by name. The
        // error_code overload keeps a missing file from throwing.
        for (int n = 0; n < 64; ++n)
            std::filesystem::remove(platform::programFolder() / "temp" / ("temp-" + std::to_string(n) + ".bmp"), error);
        TimeAxisTest::TearDown();
    }

    // Checks only that the command was found and ran, which also holds when it had nothing to do.
    static void run(const wchar_t* command) { EXPECT_EQ(hvedCommand(command), kHvedCommandRan) << command; }

    // Waits (up to 20 s) until playback has passed `position`, then pauses it.
    static void pauseAfter(int position) {
        // The playback thread moves on between the last look and the pause, so the held position
        // can be greater than the one asked for, and callers read it again.
        HvSceneManager* manager = chronodemo::sceneManager();
        ASSERT_NE(manager, nullptr);
        // 2000 rounds of 10 ms make the 20 s. On a timeout the loop just ends and the last
        // assertion reports it.
        for (int i = 0; i < 2000 && manager->GetCurrentPlayFrame() < position; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run(L"PauseTimeAxis");
        ASSERT_GE(manager->GetCurrentPlayFrame(), position);
    }

    // The number of pictures the views wrote.
    size_t captures() {
        // Counts over the whole call log so far, so it is useful as a difference between two
        // moments.
        size_t count = 0;
        for (const std::wstring& call : world().snapshot())
            if (call.find(L" captureToFile ") != std::wstring::npos) ++count;
        return count;
    }

    TestFolder mWork;
    std::filesystem::path mOldCurrent;
};

TEST_F(DemoCommandsTest, TheEightCommandsAreRegisteredAndUnloadingRemovesThem) {
    const std::vector<std::tuple<std::wstring, std::wstring, int>> expected = {
        {L"HVSDK_TIMEAXIS", L"Chronodemo", 1},         {L"HVSDK_SAVETIMEAXIS", L"SaveTimeAxis", 5},
        {L"HVSDK_LOADTIMEAXIS", L"LoadTimeAxis", 1},   {L"HVSDK_PAUSETIMEAXIS", L"PauseTimeAxis", 1},
        {L"HVSDK_CONTINUETIMEAXIS", L"ContinueTimeAxis", 1}, {L"HVSDK_STOPTIMEAXIS", L"StopTimeAxis", 1},
        {L"HVSDK_ENDVFW", L"EndVFW", 1},               {L"HVSDK_DERIVEVIDEO", L"DeriveWithFFMPEG", 1},
    };
    for (const auto& [global, local, flags] : expected) {
        // Looked up by global name, while the other tests run the commands by local name; both
        // must lead to the same command.
        HvEdCommand* command = demoTestStack()->lookupGlobal(global.c_str());
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(std::wstring(command->localName()), local);
        EXPECT_EQ(std::wstring(command->groupName()), L"HVSDK_TIMEAXIS");
        EXPECT_EQ(command->flags(), flags);
    }
    // TearDown unloads once more after this and ignores the answer.
    ASSERT_TRUE(demoTestLinker()->unloadModule(L"Chronodemo.so", false));
    for (const auto& [global, local, flags] : expected)
        EXPECT_EQ(demoTestStack()->lookupGlobal(global.c_str()), nullptr);
}

// With no entity in the drawing, Chronodemo runs but creates neither manager nor recorder, and the
// other commands must cope with that.
TEST_F(DemoCommandsTest, WithoutEntitiesOrAManagerTheCommandsDoNothing) {
    run(L"Chronodemo");
    EXPECT_EQ(chronodemo::sceneManager(), nullptr);
    EXPECT_EQ(chronodemo::recorder(), nullptr);
    // LoadTimeAxis is left out because it creates a manager even when there is no saved file.
    for (const wchar_t* command : {L"SaveTimeAxis", L"PauseTimeAxis", L"ContinueTimeAxis", L"EndVFW", L"StopTimeAxis"})
        run(command);
    EXPECT_FALSE(std::filesystem::exists(mWork / "Chronodemo"));
    EXPECT_FALSE(std::filesystem::exists(mWork / "result.avi"));
}

TEST_F(DemoCommandsTest, TheDemonstrationPlaysOnceAndStoppingCompletesTheRecording) {
    DbObjectId a = addEntity({3, false, true});
    run(L"Chronodemo");
    HvSceneManager* manager = chronodemo::sceneManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(chronodemo::recorder(), nullptr);
    EXPECT_EQ(manager->GetPlayFrameLength(), 240);
    pauseAfter(2);
    // Playback is held here, so the position can be compared for equality after the second run.
    const int paused = manager->GetCurrentPlayFrame();

    // A second run while playing neither rebuilds nor restarts.
    run(L"Chronodemo");
    EXPECT_EQ(chronodemo::sceneManager(), manager);
    EXPECT_EQ(manager->GetTimeAxisSize(), 1);
    EXPECT_TRUE(manager->IsPlaying());
    EXPECT_EQ(manager->GetPalyType(), kControlPause);
    EXPECT_EQ(manager->GetCurrentPlayFrame(), paused);

    run(L"ContinueTimeAxis");
    EXPECT_EQ(manager->GetPalyType(), kControlPlay);
    // Saving happens while playback is running again, not while it is held.
    run(L"SaveTimeAxis");
    EXPECT_TRUE(std::filesystem::exists(mWork / "Chronodemo"));

    run(L"StopTimeAxis");
    EXPECT_EQ(chronodemo::sceneManager(), nullptr);
    EXPECT_EQ(chronodemo::recorder(), nullptr);
    // The entity can be read without a wait, since stopping must have finished the restore before
    // the manager goes.
    EXPECT_EQ(stateOf(a), (EntityState{3, false, true}));
    EXPECT_TRUE(std::filesystem::exists(mWork / "temp.bmp"));
    EXPECT_TRUE(std::filesystem::exists(platform::programFolder() / "temp" / "temp-0.bmp"));
    // An AVI file is a RIFF container, so its first four bytes spell RIFF.
    const std::string avi = readTestFile(mWork / "result.avi");
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
}

TEST_F(DemoCommandsTest, AfterEndVfwTheNextDemonstrationPlaysWithoutRecording) {
    addEntity();
    run(L"Chronodemo");
    pauseAfter(1);
    HvSceneManager* manager = chronodemo::sceneManager();
    // Ends the playback and the recorder but keeps the manager, so the next Chronodemo plays the
    // same one.
    run(L"EndVFW");
    EXPECT_EQ(chronodemo::sceneManager(), manager);
    EXPECT_EQ(chronodemo::recorder(), nullptr);
    EXPECT_FALSE(manager->IsPlaying());
    EXPECT_TRUE(std::filesystem::exists(mWork / "result.avi"));

    // Taken after playback has ended, so no late picture of the first run can raise the count.
    const size_t before = captures();
    run(L"Chronodemo");
    EXPECT_TRUE(manager->IsPlaying());
    pauseAfter(3);
    EXPECT_EQ(captures(), before);
}

TEST_F(DemoCommandsTest, LoadingPlaysTheSavedAnimationOrNothing) {
    DbObjectId a = addEntity({5, false, true});
    // Without a file: no play lists, but the entities are hidden and shown again.
    run(L"LoadTimeAxis");
    HvSceneManager* manager = chronodemo::sceneManager();
    ASSERT_NE(manager, nullptr);
    // With no play lists the playback ends by itself; without the wait the entity could be read
    // while still hidden.
    manager->WaitForPlayback();
    EXPECT_EQ(manager->GetPlayFrameLength(), 0);
    EXPECT_EQ(stateOf(a), (EntityState{5, false, true}));

    run(L"StopTimeAxis");
    run(L"Chronodemo");
    pauseAfter(1);
    run(L"SaveTimeAxis");
    run(L"StopTimeAxis");
    ASSERT_TRUE(std::filesystem::exists(mWork / "Chronodemo"));

    run(L"LoadTimeAxis");
    // Fetched again because StopTimeAxis dropped the manager the old pointer named.
    manager = chronodemo::sceneManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetTimeAxisSize(), 1);
    EXPECT_EQ(manager->GetPlayFrameLength(), 240);
    EXPECT_TRUE(manager->IsPlaying());
    // Loading again replaces a playing manager safely.
    run(L"LoadTimeAxis");
    EXPECT_TRUE(chronodemo::sceneManager()->IsPlaying());
    run(L"StopTimeAxis");
    // The first values must survive two loads in a row, the second of which cut off a running
    // playback.
    EXPECT_EQ(stateOf(a), (EntityState{5, false, true}));
}

TEST_F(DemoCommandsTest, EncodingRunsTheEncoderOnTheRecordedImages) {
    TestFolder bin;
    const std::filesystem::path argv = bin / "argv.txt";
    // Stands in for the encoder: a shell script that writes each argument it gets on a line of its
    // own.
    writeTestFile(bin / "ffmpeg", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + argv.string() + "\"\n");
    std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned. An unset PATH counts
    // as empty.
    const std::string oldPath = path ? path : "";
    // The script's folder goes in front, so it is found before an installed ffmpeg.
    setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    run(L"DeriveWithFFMPEG");
    setenv("PATH", oldPath.c_str(), 1);
    std::vector<std::string> lines;
    // Read straight after the command, so the command must not return before the encoder has
    // finished.
    std::istringstream in(readTestFile(argv));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The %d must arrive unexpanded, since ffmpeg fills in the picture numbers itself; -y lets it
    // overwrite an older video.
    EXPECT_EQ(lines, (std::vector<std::string>{"-f", "image2", "-framerate", "30", "-i", "./temp/temp-%d.bmp", "-b",
                                               "28644k", "-s", "1024x768", "./temp/test.avi", "-y"}));
}

}  // namespace

/*
 * Follows an animation from bound frames to what is seen on each position. Pretreatment turns the
 * frames into one play list per position; Preview then starts a thread that hides the entities,
 * applies the lists in order and restores the entities at the end, while PreDeriveVideo makes the
 * run before it returns and writes an image per position. A spy registered as observer notes what
 * is announced and the state at that moment. Frames must be bound before Pretreatment, and
 * Pretreatment must run before playback. Results are read after WaitForPlayback, or while playback
 * is held.
 */
#include "TimeAxisTestSupport.h"

#include "database/tests/FakeGraphics.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvSingleFrame.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Hears notifications on the playback thread: the kind, the position being
// played and the watched entity's state at that moment; an optional hook runs
// on every 128.
class PlaybackSpy : public HvTimeAxisOb {
public:
    // One notification, with position and state copied at once, because both have changed by the
    // time a test looks.
    struct Heard {
        int kind;
        int position;
        EntityState state;
    };
    // The lock is still held while the hook runs, so a hook must not call clear(), kinds() or
    // playedPositions(): the mutex is not recursive. The entry is stored first, so a position that
    // stops playback is still in the list.
    void Update(CommandType kind, RkDbEntity*) override {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back({kind, manager->GetCurrentPlayFrame(), watched.isNull() ? EntityState{} : stateOfEntity()});
        if (kind == kCommandFramePlayed && onPlayed) onPlayed(manager->GetCurrentPlayFrame());
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        heard.clear();
    }
    // Answers a copy, so the caller can compare it without holding the lock.
    std::vector<int> kinds() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> out;
        for (const Heard& h : heard) out.push_back(h.kind);
        return out;
    }
    std::vector<int> playedPositions() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> out;
        for (const Heard& h : heard)
            if (h.kind == kCommandFramePlayed) out.push_back(h.position);
        return out;
    }
    EntityState stateOfEntity() const {
        auto* entity = RkDbEntity::cast(watched.object());
        // Transparency -1 sets an entity that cannot be opened apart from the states the tests
        // use.
        if (!entity) return {-1, false, false};
        return {entity->transparency(), entity->isWink() != 0, entity->visibility() == KtDb::kVisible};
    }

    // Must be set before the spy is registered, because Update uses it without a check.
    HvSceneManager* manager = nullptr;
    // Set before playback starts, since the playback thread reads it. When null, Heard gets a
    // default state.
    DbObjectId watched;
    std::function<void(int)> onPlayed;
    std::mutex mutex;
    // Tests that read this without the lock do so only after WaitForPlayback.
    std::vector<Heard> heard;
};

class PlaybackTest : public TimeAxisTest {
protected:
    void SetUp() override {
        TimeAxisTest::SetUp();
        mSpy.manager = &mManager;
        mManager.RegisterOb(&mSpy);
    }
    void TearDown() override {
        // Stop only asks for the end; the wait makes sure the thread is done before the spy is
        // removed, since Update runs on that thread.
        mManager.Stop();
        mManager.WaitForPlayback();
        mManager.RemoveOb(&mSpy);
        world().writeCaptures = false;
        TimeAxisTest::TearDown();
    }

    // One axis with one action, made current.
    HvAction* addAxisWithAction() {
        // The axis and the action are handed to the manager, and no test deletes them.
        auto* axis = new HvTimeAxis();
        auto* action = new HvAction();
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_TRUE(mManager.AddTimeAxis(axis));
        // AddAction and InsertCrucialFrame name no target, so the new axis and then the new action
        // must be current before the next step.
        mManager.SetCurrentTimeAxis(0);
        EXPECT_TRUE(mManager.AddAction(action));
        mManager.SetCurrentAction(0);
        return action;
    }
    // Crucial frames ending at `ends`, each bound to `ids` with (visible, transparency).
    void addBoundFrames(const HvDbObjectIdArray& ids, std::initializer_list<std::tuple<int, bool, int>> ends) {
        // Each frame starts right after the one before, so the ends must rise: 60 and 120 give 0
        // to 60 and 61 to 120.
        for (const auto& [end, visible, transparency] : ends) {
            ASSERT_NE(mManager.InsertCrucialFrame(end), nullptr);
            ASSERT_TRUE(mManager.BindFrameData(end, ids, visible, false, transparency));
        }
    }
    // An entity (transparency 3, shown) bound to one crucial frame ending at
    // `end`, played into the capture folder `folder`; answers the entity.
    DbObjectId prepareCapture(int end, const std::filesystem::path& folder) {
        DbObjectId entity = addEntity({3, false, true});
        addAxisWithAction();
        // The end position gets no play list, so an `end` of 3 gives three images, for positions 0
        // to 2.
        addBoundFrames(idArray({entity}), {{end, true, 10}});
        mManager.Pretreatment();
        // The folder need not exist yet; capturing creates it.
        mManager.SetCaptureFolder(folder);
        return entity;
    }
    // The sizes of the play lists.
    std::vector<size_t> listSizes() const {
        // Each size is the number of single frames applied at that position, so 0 means that
        // nothing changes there.
        std::vector<size_t> sizes;
        for (int i = 0; i < mManager.GetPlayFrameLength(); ++i) sizes.push_back(mManager.GetPlayList(i).size());
        return sizes;
    }
    void playToTheEnd(int fps) {
        // Drops what earlier runs left, so the checks see this playback alone.
        mSpy.clear();
        mManager.Preview(fps);
        mManager.WaitForPlayback();
    }

    HvSceneManager mManager;
    // Declared after the manager and therefore destroyed before it, which is why TearDown removes
    // it from the observers.
    PlaybackSpy mSpy;
};

TEST_F(PlaybackTest, EachBoundFrameIsAppliedOnceAtItsFirstPosition) {
    DbObjectId a = addEntity();
    addAxisWithAction();
    addBoundFrames(idArray({a}), {{60, true, 10}, {120, true, 70}, {180, false, 10}, {240, true, 10}});

    mManager.Pretreatment();
    // The largest end, 240, gives lists for 0 to 239. The frames start at 0, 61, 121 and 181, and
    // just those lists hold an entry.
    std::vector<size_t> expected(240, 0);
    for (int pos : {0, 61, 121, 181}) expected[static_cast<size_t>(pos)] = 1;
    EXPECT_EQ(listSizes(), expected);

    // Building again starts from clear rendering marks.
    mManager.Pretreatment();
    EXPECT_EQ(listSizes(), expected);
    mManager.ClearPlayData();
    EXPECT_EQ(mManager.GetPlayFrameLength(), 0);
}

TEST_F(PlaybackTest, AGradientFrameIsAppliedAtEachOfItsPositions) {
    DbObjectId a = addEntity();
    HvAction* action = addAxisWithAction();
    // An unbound frame on 0 to 9, so the bound one starts at 10 and the first ten lists stay
    // empty.
    ASSERT_NE(mManager.InsertCrucialFrame(9), nullptr);
    addBoundFrames(idArray({a}), {{14, true, 50}});
    HvFrame* frame = action->GetFrame(12);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->StartIndex(), 10);
    // Only animation files mark a frame as gradient: the byte after the
    // record start ("Frame"), the crucial flag and the length.
    std::string bytes = filedBytes(*frame);
    // The sum is 27. Its 2 * 6 is the type text in two-byte units, and the last two terms are the
    // crucial flag and the four-byte length.
    const size_t gradientAt = 2 + 8 + 2 * 6 + 1 + 4;
    // Guards the computed offset: a change in the layout fails here, not by flipping some other
    // byte.
    ASSERT_EQ(bytes[gradientAt], 0);
    bytes[gradientAt] = 1;
    // Read back into the same frame, which is already part of the action, so Pretreatment meets
    // the changed one.
    ASSERT_EQ(fileInBytes(*frame, bytes), Vand::eOk);
    ASSERT_TRUE(frame->IsGradient());

    mManager.Pretreatment();
    std::vector<size_t> expected(14, 0);
    for (int pos = 10; pos < 14; ++pos) expected[static_cast<size_t>(pos)] = 1;
    // Position 14 is the largest end: it gets no list.
    EXPECT_EQ(listSizes(), expected);
}

TEST_F(PlaybackTest, NoListsWithoutAxesOrFrames) {
    mManager.Pretreatment();
    EXPECT_EQ(mManager.GetPlayFrameLength(), 0);

    // An axis whose largest end is 0, and the default axis made way for it.
    HvTimeAxis* byDefault = mManager.GetCurrentTimeAxis();
    auto* axis = new HvTimeAxis();
    // An action without frames, which is why the largest end stays 0.
    axis->Insert(new HvAction());
    ASSERT_TRUE(mManager.AddTimeAxis(axis));
    mManager.GetCurrentAction()->SetName(L"unchanged");
    mManager.Pretreatment();
    EXPECT_EQ(mManager.GetCurrentTimeAxis(), axis);
    // Only the address is compared; the default axis may be gone by now and must not be used.
    EXPECT_NE(mManager.GetCurrentTimeAxis(), byDefault);
    EXPECT_EQ(mManager.GetPlayFrameLength(), 0);

    // Playback of nothing still hides and shows the entities.
    DbObjectId a = addEntity({5, false, true});
    mSpy.watched = a;
    playToTheEnd(1000);
    // No 128, as there is no position to play, but the restore (64) and the end (16) are still
    // announced.
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{64, 16}));
    EXPECT_EQ(stateOf(a), (EntityState{5, false, true}));
}

TEST_F(PlaybackTest, PlaybackHidesAppliesEveryPositionAndRestoresAtTheEnd) {
    DbObjectId a = addEntity({3, false, true});
    DbObjectId b = addEntity({4, false, false});
    addAxisWithAction();
    // Covers 0 to 2; the next frame covers 3 and 4. With 4 as the largest end, positions 0 to 3
    // are played.
    addBoundFrames(idArray({a}), {{2, true, 10}});
    ASSERT_NE(mManager.InsertCrucialFrame(4), nullptr);
    ASSERT_TRUE(mManager.BindFrameData(4, idArray({a}), true, false, 70));
    mManager.Pretreatment();
    ASSERT_EQ(mManager.GetPlayFrameLength(), 4);
    mSpy.watched = a;

    playToTheEnd(1000);
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{128, 128, 128, 128, 64, 16}));
    EXPECT_EQ(mSpy.playedPositions(), (std::vector<int>{0, 1, 2, 3}));
    std::vector<EntityState> states;
    for (const auto& h : mSpy.heard) states.push_back(h.state);
    EXPECT_EQ(states[0], (EntityState{10, false, true}));
    // Position 2 has nothing of its own to apply: the state set at position 0 simply lasts.
    EXPECT_EQ(states[2], (EntityState{10, false, true}));
    EXPECT_EQ(states[3], (EntityState{70, false, true}));
    // At the end every entity is visible and the bound ones have their origin state back.
    EXPECT_EQ(stateOf(a), (EntityState{3, false, true}));
    // This entity was hidden and never bound. It ends up visible because the end shows every
    // entity, not just the bound ones.
    EXPECT_EQ(stateOf(b), (EntityState{4, false, true}));
    EXPECT_FALSE(mManager.IsPlaying());
    EXPECT_EQ(mManager.GetCurrentPlayFrame(), 0);
    // A playback that runs out goes back to kControlPlay, while one that is stopped stays at
    // kControlStop.
    EXPECT_EQ(mManager.GetPalyType(), kControlPlay);
}

TEST_F(PlaybackTest, PreviewHidesEveryEntityBeforeTheFirstPosition) {
    DbObjectId a = addEntity({0, false, true});
    DbObjectId b = addEntity({0, false, true});
    addAxisWithAction();
    ASSERT_NE(mManager.InsertCrucialFrame(3), nullptr);
    addBoundFrames(idArray({b}), {{6, true, 20}});
    mManager.Pretreatment();
    // The watched entity is in no frame, so only the hiding at the start can explain that it is
    // invisible at the first position.
    mSpy.watched = a;
    playToTheEnd(1000);
    ASSERT_EQ(mSpy.playedPositions().size(), 6u);
    EXPECT_FALSE(mSpy.heard.front().state.visible);
    EXPECT_TRUE(stateOf(a).visible);
}

TEST_F(PlaybackTest, StopEndsAfterTheCurrentPositionAndStillRunsTheEnd) {
    DbObjectId a = addEntity({3, false, true});
    addAxisWithAction();
    addBoundFrames(idArray({a}), {{50, true, 10}});
    mManager.Pretreatment();
    // Stop is called here on the playback thread itself, so it must not wait for that thread to
    // end.
    mSpy.onPlayed = [this](int position) {
        if (position == 2) mManager.Stop();
    };
    playToTheEnd(1000);
    // Positions 0, 1 and 2 are played out of 50, then the restore and the end follow as in a full
    // run.
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{128, 128, 128, 64, 16}));
    EXPECT_EQ(stateOf(a), (EntityState{3, false, true}));
    EXPECT_EQ(mManager.GetPalyType(), kControlStop);
}

TEST_F(PlaybackTest, PauseHoldsAndContinueResumesWithTheNextPosition) {
    DbObjectId a = addEntity();
    addAxisWithAction();
    addBoundFrames(idArray({a}), {{8, true, 10}});
    mManager.Pretreatment();
    // Atomic because the playback thread sets it while the test thread polls it.
    std::atomic<bool> paused{false};
    mSpy.onPlayed = [&](int position) {
        if (position == 3) {
            // Pausing inside the notification of position 3 fixes where playback holds, which a
            // pause from the test thread could not.
            mManager.Pause();
            paused = true;
        }
    };
    mSpy.clear();
    mManager.Preview(1000);
    while (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A second start, or a capture, while playing changes nothing. The
    // redraw of the last position played may still be on its way from the
    // document's redraw worker: what is checked is that the capture made no
    // device, view or picture of its own.
    mManager.Preview(1);
    // Empties the call log, so the next take() holds just what was called from here on.
    world().take();
    EXPECT_FALSE(mManager.PreDeriveVideo(1000));
    for (const std::wstring& call : world().take()) {
        EXPECT_EQ(call.find(L"createOffscreenDevice"), std::wstring::npos) << call;
        EXPECT_EQ(call.find(L"createView"), std::wstring::npos) << call;
        EXPECT_EQ(call.find(L"setUpOffscreenContext"), std::wstring::npos) << call;
        EXPECT_EQ(call.find(L"captureToFile"), std::wstring::npos) << call;
    }
    // At 1000 positions a second, 30 ms would be enough to play the remaining four if the pause
    // did not hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(mManager.IsPlaying());
    EXPECT_EQ(mManager.GetPalyType(), kControlPause);
    EXPECT_EQ(mSpy.playedPositions(), (std::vector<int>{0, 1, 2, 3}));

    mManager.Continue();
    mManager.WaitForPlayback();
    // Resumes with 4: position 3 is not played twice and none is skipped.
    EXPECT_EQ(mSpy.playedPositions(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(mSpy.kinds().back(), 16);
}

TEST_F(PlaybackTest, StopWhilePausedEndsThePlayback) {
    DbObjectId a = addEntity();
    addAxisWithAction();
    addBoundFrames(idArray({a}), {{8, true, 10}});
    mManager.Pretreatment();
    mSpy.onPlayed = [this](int position) {
        if (position == 1) mManager.Pause();
    };
    mSpy.clear();
    mManager.Preview(1000);
    while (mManager.GetPalyType() != kControlPause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stop must also release a thread that is being held, or the wait below would never return.
    mManager.Stop();
    mManager.WaitForPlayback();
    // Positions 0 and 1 were played before the pause, and the six that were left are dropped.
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{128, 128, 64, 16}));
}

TEST_F(PlaybackTest, AnObserverOfTheEndCannotRestartOnThePlaybackThread) {
    DbObjectId a = addEntity();
    addAxisWithAction();
    addBoundFrames(idArray({a}), {{2, true, 10}});
    mManager.Pretreatment();
    // Asks for a new playback from inside a notification, when the current one has not quite
    // finished.
    struct Restarter : HvTimeAxisOb {
        HvSceneManager* manager = nullptr;
        void Update(CommandType kind, RkDbEntity*) override {
            if (kind == kCommandFrameChanged) manager->Preview(1000);
        }
    } restarter;
    restarter.manager = &mManager;
    mManager.RegisterOb(&restarter);
    playToTheEnd(1000);
    // Removed before the second run, which it would otherwise try to restart too, and before it
    // goes out of scope.
    mManager.RemoveOb(&restarter);
    EXPECT_FALSE(mManager.IsPlaying());
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{128, 128, 64, 16}));
    // The next start from the caller's thread plays again.
    playToTheEnd(1000);
    // The refused restart leaves nothing behind that would block or double a later start.
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{128, 128, 64, 16}));
}

TEST_F(PlaybackTest, DeletingAPlayingManagerWaitsForItsThread) {
    DbObjectId a = addEntity({3, false, true});
    // A manager of its own, because the fixture's cannot be deleted while a test runs. The axis is
    // built by hand, as the helpers work on mManager.
    auto manager = std::make_unique<HvSceneManager>();
    auto* axis = new HvTimeAxis();
    axis->Insert(new HvAction());
    ASSERT_TRUE(manager->AddTimeAxis(axis));
    manager->SetCurrentTimeAxis(0);
    manager->SetCurrentAction(0);
    // 1000 positions at 100 a second take about 10 seconds, so playback is surely still running
    // when the manager is deleted.
    ASSERT_NE(manager->InsertCrucialFrame(1000), nullptr);
    ASSERT_TRUE(manager->BindFrameData(1000, idArray({a}), true, false, 10));
    manager->Pretreatment();
    manager->Preview(100);
    ASSERT_TRUE(manager->IsPlaying());
    manager.reset();
    // Checked without a wait: the destructor must have let the thread restore the entity before it
    // returned.
    EXPECT_EQ(stateOf(a), (EntityState{3, false, true}));
}

TEST_F(PlaybackTest, CaptureWritesOneImagePerPositionIntoTheCaptureFolder) {
    TestFolder folder;
    DbObjectId a = prepareCapture(3, folder.path() / "capture");
    // Clears the calls made during the setup, so only those of the capture are matched below.
    world().take();
    mSpy.clear();

    world().writeCaptures = true;
    EXPECT_TRUE(mManager.PreDeriveVideo(1000));
    world().writeCaptures = false;
    std::vector<std::wstring> captures = world().matching(L"view");
    std::vector<std::wstring> files;
    // Keeps the part after the last slash, because the folder in front of it differs from run to
    // run.
    for (const std::wstring& call : captures)
        if (call.find(L"captureToFile ") != std::wstring::npos) files.push_back(call.substr(call.rfind(L'/') + 1));
    EXPECT_EQ(files, (std::vector<std::wstring>{L"temp-0.jpeg", L"temp-1.jpeg", L"temp-2.jpeg"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "capture"));
    // No observer hears the positions; the restore is announced, the end is not.
    EXPECT_EQ(mSpy.kinds(), (std::vector<int>{64}));
    EXPECT_EQ(stateOf(a), (EntityState{3, false, true}));
    EXPECT_FALSE(mManager.IsPlaying());
}

// A capture whose view writes no image answers false and leaves no image
// behind, not even one an earlier capture wrote under that name.
TEST_F(PlaybackTest, ACaptureWhoseImagesAreNotWrittenAnswersFalseAndLeavesNoOlderImage) {
    TestFolder folder;
    DbObjectId a = prepareCapture(2, folder.path() / "capture");
    // The first capture succeeds and leaves temp-0.jpeg and temp-1.jpeg, the very names that the
    // second one is meant to write.
    world().writeCaptures = true;
    ASSERT_TRUE(mManager.PreDeriveVideo(1000));
    ASSERT_TRUE(std::filesystem::exists(folder.path() / "capture" / "temp-1.jpeg"));

    world().writeCaptures = false;
    EXPECT_FALSE(mManager.PreDeriveVideo(1000));
    // If the old images stayed, a failed capture would look like a successful one to whoever reads
    // the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "capture" / "temp-0.jpeg"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "capture" / "temp-1.jpeg"));
    EXPECT_EQ(stateOf(a), (EntityState{3, false, true}));
    EXPECT_FALSE(mManager.IsPlaying());
    // Nothing to capture with: false as well.
    EXPECT_FALSE(mManager.PreDeriveVideo(0));
}

}  // namespace

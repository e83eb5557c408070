// Playback of a scene manager's animation: the play lists, the playback
// thread with pause, continue and stop, and the capture of every position
// into an image file.

#include "modules/timeaxis/HvSceneManager.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/KtLogger.h"
#include "database/RkDbEntity.h"
#include "database/RkGsClassFactory.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSingleFrame.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

// How long a paused loop sleeps before it looks at the play type again
// (Continue and Stop wake it at once).
constexpr std::chrono::milliseconds kPausedWait{50};

// Opens every entity of the working database for writing, sets its
// visibility (and takes its highlight away when hiding), and closes it.
// Entities that cannot be opened are skipped.
void showAllEntities(bool visible) {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* opened = nullptr;
        if (hvdbOpenRkDbEntity(opened, ids[i], KtDb::kForWrite, false) != Vand::eOk) continue;
        RkDbEntity* entity = RkDbEntity::cast(opened);
        if (!entity) {
            opened->close();
            continue;
        }
        entity->setVisibility(visible ? KtDb::kVisible : KtDb::kInvisible, 1);
        if (!visible) entity->unhighlight(0);
        entity->close();
    }
}

void redrawAll() { hvedCommand(L"redrawall"); }

}  // namespace

// ---- Play lists

void HvSceneManager::ClearPlayData() {
    if (mCurrentAxis) {
        for (int i = 0; i < mCurrentAxis->GetSize(); ++i) {
            HvAction* action = mCurrentAxis->GetAction(i);
            if (!action) continue;
            for (int f = 0; f < action->GetSize(); ++f)
                if (HvFrame* frame = action->GetFrameByIndex(f)) frame->Rendering(false);
        }
    }
    mPlayLists.clear();
    mPlayLength = 0;
}

namespace {

// One entry of a play list under construction: the position, the action's
// index (a list holds its single frames in action order) and the single frame.
struct PlayEntry {
    int position;
    int action;
    HvSingleFrame* single;
};

// Adds the entries of one action's frames at positions 0 to `count` - 1. A
// position belongs to the first frame in list order that holds it
// (`HvAction::IsInFrame`): frame k holds the positions from the largest
// start + length of the frames before it up to its own start + length - 1.
// So the work is in proportion to the frames and single frames the action
// holds, however far their positions reach.
void addActionEntries(HvAction& action, int actionIndex, int count, std::vector<PlayEntry>& entries) {
    int64_t taken = 0;  // positions below this belong to earlier frames
    for (int k = 0; k < action.GetSize(); ++k) {
        HvFrame* frame = action.GetFrameByIndex(k);
        if (!frame) continue;
        const int64_t past = int64_t{frame->StartIndex()} + frame->Length();
        const int64_t first = std::max<int64_t>(taken, 0);
        const int64_t last = std::min<int64_t>(past, count);  // one past the frame's last listed position
        taken = std::max(taken, past);
        if (first >= last) continue;
        if (frame->IsGradient()) {
            // Applied at each of its positions that holds a single frame.
            const int64_t singlesPast = int64_t{frame->StartIndex()} + frame->GetSingleCount();
            for (int64_t pos = std::max<int64_t>(first, frame->StartIndex()); pos < std::min(last, singlesPast); ++pos)
                entries.push_back({static_cast<int>(pos), actionIndex, frame->GetSingle(static_cast<int>(pos))});
        } else if (!frame->Rendering()) {
            // Applied once, at the first position it holds, when it has a single frame there.
            if (HvSingleFrame* single = frame->GetSingle(static_cast<int>(first)))
                entries.push_back({static_cast<int>(first), actionIndex, single});
            frame->Rendering(true);
        }
    }
}

}  // namespace

void HvSceneManager::Pretreatment() {
    if (mTimeAxes.empty()) return;
    mCurrentAxis = mTimeAxes.front().get();
    int maxPos = -1;
    for (int i = 0; i < mCurrentAxis->GetSize(); ++i)
        if (HvAction* action = mCurrentAxis->GetAction(i)) maxPos = std::max(maxPos, action->GetMaxPos());
    if (maxPos < 0) return;
    ClearPlayData();
    // Positions 0 to max - 1 each have a play list; only those that hold a
    // single frame are stored, so that a timeline that reaches far (a file
    // may say anything) costs no more than the frames it holds.
    std::vector<PlayEntry> entries;
    for (int i = 0; i < mCurrentAxis->GetSize(); ++i)
        if (HvAction* action = mCurrentAxis->GetAction(i)) addActionEntries(*action, i, maxPos, entries);
    std::stable_sort(entries.begin(), entries.end(), [](const PlayEntry& a, const PlayEntry& b) {
        return a.position != b.position ? a.position < b.position : a.action < b.action;
    });
    for (const PlayEntry& entry : entries) mPlayLists[entry.position].push_back(entry.single);
    mPlayLength = maxPos;
}

std::vector<HvSingleFrame*> HvSceneManager::GetPlayList(int index) const {
    const auto found = mPlayLists.find(index);
    return found == mPlayLists.end() ? std::vector<HvSingleFrame*>{} : found->second;
}

// ---- Playback

void HvSceneManager::setPlayType(ControlType type) {
    {
        std::lock_guard<std::mutex> lock(mPlayMutex);
        mPlayType = type;
    }
    mPlayWake.notify_all();
}

void HvSceneManager::Pause() { setPlayType(kControlPause); }
void HvSceneManager::Continue() { setPlayType(kControlPlay); }
void HvSceneManager::Stop() { setPlayType(kControlStop); }

void HvSceneManager::WaitForPlayback() {
    if (mPlayThread.joinable() && mPlayThread.get_id() != std::this_thread::get_id()) mPlayThread.join();
}

void HvSceneManager::Preview(int fps) {
    if (mPlaying || fps < 1) return;
    // An observer hearing the end of playback cannot start the next one on
    // the thread that is still ending.
    if (mPlayThread.joinable() && mPlayThread.get_id() == std::this_thread::get_id()) return;
    // A playback that ended is still finishing its last step: collect its thread.
    WaitForPlayback();
    showAllEntities(false);
    redrawAll();
    mFrameRate = fps;
    mPlayType = kControlPlay;
    mPlaying = true;
    // Preview has set the play type and the playing flag: a Stop that comes
    // before the thread runs must not be overwritten. The thread starts its
    // work only once it is stored: an observer it tells of the end may call
    // Preview on it, which must see that it is the playback thread (and not
    // start another into mPlayThread while this assignment is pending).
    std::lock_guard<std::mutex> stored(mPlayMutex);
    mPlayThread = std::thread([this] {
        { std::lock_guard<std::mutex> started(mPlayMutex); }
        playStarted();
    });
}

template <typename PositionDone>
void HvSceneManager::playLoop(PositionDone&& position) {
    const auto delay = std::chrono::milliseconds(1000 / std::max(mFrameRate, 1));
    const int count = GetPlayFrameLength();
    int i = 0;
    while (i < count) {
        const int type = mPlayType.load();
        if (type == kControlPlay || type == kControlPlayToo) {
            if (const auto found = mPlayLists.find(i); found != mPlayLists.end())
                for (HvSingleFrame* single : found->second)
                    if (single) single->ChangeState();
            redrawAll();
            mCurrentPlayFrame = i;
            position(i);
            ++i;
            std::this_thread::sleep_for(delay);
        } else if (type == kControlStop) {
            i = 0;
        } else {
            // Paused: wait, without spinning, for Continue or Stop.
            std::unique_lock<std::mutex> lock(mPlayMutex);
            mPlayWake.wait_for(lock, kPausedWait, [this] { return mPlayType.load() != kControlPause; });
        }
        if (mPlayType.load() == kControlStop) break;
    }
}

void HvSceneManager::finishPlayback() {
    mCurrentPlayFrame = 0;
    showAllEntities(true);
    RecoverOriginState();
    redrawAll();
}

void HvSceneManager::Play() {
    mPlaying = true;
    mPlayType = kControlPlay;
    playStarted();
}

void HvSceneManager::playStarted() {
    playLoop([this](int) { NotifyOb(kCommandFramePlayed, nullptr); });
    finishPlayback();
    mPlaying = false;
    NotifyOb(kCommandFrameChanged, nullptr);
}

// ---- Capture

bool HvSceneManager::PreDeriveVideo(int fps) {
    // The play lists and the play state belong to a running playback.
    if (fps < 1 || mPlaying) return false;
    mFrameRate = fps;
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    if (!manager || !manager->device() || !manager->model()) return false;
    // A device and view of our own from the class factory: the document's
    // own off-screen device stays as it is.
    RkGsClassFactory* factory = manager->classFactory();
    RkGsDevice* offscreen = factory ? factory->createOffscreenDevice() : nullptr;
    if (!offscreen) return false;
    RkGsView* view = factory->createView(nullptr, nullptr);
    if (view) offscreen->addView(view);
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    bool written = view != nullptr;
    if (view && ids.length() > 0) {
        view->attachModel(manager->model());
        view->setUpOffscreenContext(RkGsRect{0, 0, 1024, 768});
        const std::filesystem::path folder = mCaptureFolder;
        platform::createFolderPath(folder);
        mPlaying = true;
        mPlayType = kControlPlay;
        playLoop([&](int position) {
            std::filesystem::path file = folder / ("temp-" + std::to_string(position) + ".jpeg");
            // A picture left by an earlier capture must not pass for this one.
            std::error_code error;
            std::filesystem::remove(file, error);
            if (view->captureToFile(platform::utf8ToWide(file.string()).c_str())) return;
            written = false;
            KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "PreDeriveVideo",
                                          "the image of position %d was not written: %s", position,
                                          file.string().c_str());
        });
        finishPlayback();
        mPlaying = false;
    }
    if (view) {
        offscreen->eraseView(view);
        factory->deleteView(view);
    }
    factory->deleteDevice(offscreen);
    return written;
}

#pragma once

#include "database/HvApInterface.h"
#include "modules/timeaxis/ChronotrackExport.h"
#include "modules/timeaxis/HvTimeAxisOb.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class HvAction;
class HvFrame;
class HvSingleFrame;
class HvTimeAxis;
class RkDbHvbFiler;

// The play type of a scene manager's playback.
enum ControlType : int32_t {
    kControlPlay = 0,
    kControlPause = 1,
    // Played as kControlPlay; nothing sets it.
    kControlPlayToo = 2,
    kControlStop = 3,
    kControlIdle = 4,
};

// The entry object of the time axis: the time axes, a current axis, action
// and frame, and the editing operations on them. Every change is announced to
// the registered observers at once, or, inside a transaction, collected and
// announced at the commit. The manager writes and reads the animation file.
//
// The manager has no lock: its operations run on one thread. A default axis
// holding a default action serves as the current axis until one of the list
// is chosen; it is never filed. Removing the current axis, action or frame
// (or one holding it) makes the default axis and action current again, with
// no current frame.
class CHRONOTRACK_API HvSceneManager : public HvTimeAxisObSubject {
    HVRX_DECLARE_MEMBERS(HvSceneManager)

public:
    // The header string of the animation file.
    static constexpr const wchar_t* kFileHeader = L"RKMUROVANTEX VER02";

    // No time axis in the list; the default axis with its default action is current.
    HvSceneManager();
    // Stops a running playback and waits for its thread, then deletes the
    // time axes, the default axis and the play lists; observers are not deleted.
    ~HvSceneManager() override;
    HvSceneManager(const HvSceneManager&) = delete;
    HvSceneManager& operator=(const HvSceneManager&) = delete;

    // -- Time axes (notify 32 on a change, 64 on a new current axis)
    // Appends an axis, which the manager then owns; false for null or an axis it owns already.
    bool AddTimeAxis(HvTimeAxis* axis);
    // Deletes the axis at `index`; false outside the list.
    bool RemoveTimeAxis(int index);
    // Deletes every axis of the list. True.
    bool RemoveAllTimeAxis();
    // Exchanges two axes of the list; nothing unless both indices are in it.
    void SwapTimeAxis(int i, int j);
    // Makes the axis at `index` of the list current; other indices change nothing.
    void SetCurrentTimeAxis(int index);
    HvTimeAxis* GetCurrentTimeAxis() const { return mCurrentAxis; }
    // The number of axes in the list and the axis at `index` of it (null outside).
    int GetTimeAxisSize() const { return static_cast<int>(mTimeAxes.size()); }
    HvTimeAxis* GetTimeAxis(int index) const;

    // -- Actions of the current axis (notify 32 on a change, 64 on a new
    // current action, lock or visibility)
    bool AddAction(HvAction* action);
    bool InsertAction(HvAction* action, int index);
    bool RemoveAction(int index);
    bool RemoveAllAction();
    void SwapAction(int i, int j);
    // The current axis's list length; 0 without a current axis.
    int GetActionSize() const;
    // Makes the axis's action at `index` current (none for another index).
    void SetCurrentAction(int index);
    HvAction* GetCurrentAction() const { return mCurrentAction; }
    // Index of the first action of the current axis whose name equals `name`
    // without regard to ASCII case; -1 when none.
    int GetActionIndex(const wchar_t* name) const;
    // Replaces the default ids of the current axis's action at `index`; no notification.
    bool BindDefaultID(const HvDbObjectIdArray& ids, int index);
    void LockAction(bool lock);
    bool IsActionLock() const;
    void ActionVisible(bool visible);
    // Lock / Visible on every action of the current axis; outside a
    // transaction the notification 64 names no entity.
    void LockAction_All(bool lock);
    void ActionVisible_All(bool visible);

    // -- Frames of the current action (notify 32 on a change)
    HvFrame* InsertCrucialFrame(int pos);
    HvFrame* InsertBlankFrame(int pos);
    bool ChangeFrameLength(int pos, int start, int end);
    bool MoveFrame(int from, int to);
    bool BindFrameData(int pos, const HvDbObjectIdArray& ids, bool visible, bool wink, int transparency);
    // Deletes the frame at a list index of the current action.
    bool RemoveFrame(int index);
    bool RemoveSingleFrame(int pos);
    HvFrame* GetFrame(int pos) const;
    HvFrame* GetFrameByIndex(int index) const;
    bool GetCrucialFrame(int pos, HvFrame*& before, HvFrame*& after) const;
    // The current action's frame count; -1 without a current action.
    int GetFrameSize() const;
    // Makes the frame of `pos` current (none when no frame holds it) and
    // remembers pos; notifies 64, then 16.
    void SetCurrentFrame(int pos);
    HvFrame* GetCurretFrame() const { return mCurrentFrame; }
    unsigned int GetCurrentPos() const { return mCurrentPos; }

    // -- Observers and transactions
    // Appends an observer (no duplicate test; the manager does not own it).
    void RegisterOb(HvTimeAxisOb* observer) override;
    // Removes the first occurrence of an observer.
    void RemoveOb(HvTimeAxisOb* observer) override;
    using HvTimeAxisObSubject::NotifyOb;
    // Calls Update(kind, entity) of every observer, in registration order.
    void NotifyOb(CommandType kind, RkDbEntity* entity);
    // From here on notifications are collected (a second call changes nothing).
    void BeginTransaction();
    // Ends the transaction and announces what was collected: 64, 16 and 128
    // each once; 32 only when it is all that was collected (or with exactly
    // 1, 2, 4, 8 and 16); otherwise 1, 2, 4 and 8.
    void CommitTransaction();

    // Puts the bound entities of the current axis back into their recorded
    // state; notifies 64.
    void RecoverOriginState();
    // Has no effect.
    void InitFrameData(const HvDbObjectIdArray&) {}

    // -- Playback (the play lists are built on the caller's thread; one
    // playback thread at a time plays them)
    // Builds one play list per position 0 to (largest end position - 1) of
    // the first time axis, which becomes the current axis; nothing without an
    // axis or when no action has a frame.
    void Pretreatment();
    // Clears the rendering marks of the current axis's frames and deletes the play lists.
    void ClearPlayData();
    // Hides every entity of the working database, redraws and starts playing
    // the play lists at `fps` positions per second on a playback thread.
    // Nothing while playing, for fps below 1, or on the playback thread itself.
    void Preview(int fps);
    // The playback loop: applies each position's single frames, redraws and
    // notifies 128 per position; at the end shows every entity, restores the
    // origin state (64), redraws, clears the playing flag and notifies 16.
    // Run by the playback thread.
    void Play();
    // Set the play type to pause, play or stop; the loop heeds it before its next position.
    void Pause();
    void Continue();
    void Stop();
    // Waits until the playback thread (if one was started) has ended. Must
    // not be called from an observer running on that thread.
    void WaitForPlayback();
    ControlType GetPalyType() const { return static_cast<ControlType>(mPlayType.load()); }
    bool IsPlaying() const { return mPlaying.load(); }
    // The position being played; 0 outside playback.
    int GetCurrentPlayFrame() const { return mCurrentPlayFrame.load(); }
    int GetPlayFrameLength() const { return mPlayLength; }
    // The single frames of play list `index` (empty outside the lists).
    std::vector<HvSingleFrame*> GetPlayList(int index) const;
    // Plays the play lists synchronously into an off-screen view of the
    // current document's graphics and writes "temp-<position>.jpeg" per
    // position into the capture folder. Nothing for fps below 1, while
    // playing, or without graphics manager, device, scene model or off-screen device.
    // Answers true when every position's image was written (none is asked
    // without entities); false when nothing could be captured or an image
    // was not written (logged), whose file is then missing, never an older one.
    bool PreDeriveVideo(int fps);
    // The folder PreDeriveVideo writes into; by default "Chronotrack" in the
    // per-user temporary folder. Created when images are written.
    void SetCaptureFolder(const std::filesystem::path& folder) { mCaptureFolder = folder; }
    const std::filesystem::path& GetCaptureFolder() const { return mCaptureFolder; }

    // -- Animation file
    // Writes the header and the manager record into a temporary file beside
    // `path` and renames it over `path`: the old file stays when the file
    // cannot be written. eOk, or eCannotOpenFile (also logged).
    Vand::ErrorStatus Save(const wchar_t* path);
    // Appends the time axes of the file to the list, binding their ids to the
    // working database's entities with the same integer ids. eCannotOpenFile,
    // eBadFileHeader, eNewerVersion or eInvalidInput (damaged data) leave the
    // manager as it was; a failure is logged.
    Vand::ErrorStatus Open(const wchar_t* path);
    // The manager record: int16 1, "SceneManager", the axis count and the
    // time-axis records.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Appends the axes read, all or none (see Open).
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    // Sets the play type and wakes a paused loop.
    void setPlayType(ControlType type);
    // Plays positions until the lists end or a stop; `position` runs after
    // each position has been applied and redrawn.
    template <typename PositionDone>
    void playLoop(PositionDone&& position);
    // Play without setting the play type and the playing flag first.
    void playStarted();
    // The end of playback: position 0, every entity visible, origin state, redraw.
    void finishPlayback();
    // Save and Open without their log line.
    Vand::ErrorStatus writeAnimationFile(const wchar_t* path);
    Vand::ErrorStatus readAnimationFile(const wchar_t* path);
    // Adds `kind` to the pending set in a transaction, else notifies it with the current axis.
    void notify(CommandType kind);
    // Whether deleting `axis`, `action` or `frame` deletes the current axis, action or frame.
    bool holdsSelection(const HvTimeAxis* axis) const;
    bool holdsSelection(const HvAction* action) const;
    // Clears the current marks and makes the default axis and action current, with no frame.
    void selectDefaults();
    // Forgets the default action once it is no longer in the default axis.
    void checkDefaultAction();

    std::vector<std::unique_ptr<HvTimeAxis>> mTimeAxes;
    int32_t mCurrentAxisIndex = 0;
    uint32_t mCurrentPos = 0;
    HvTimeAxis* mCurrentAxis = nullptr;
    HvAction* mCurrentAction = nullptr;
    HvFrame* mCurrentFrame = nullptr;
    // Playback: the number of play lists, and the lists that are not empty by
    // position (they point at single frames owned by the frames).
    int mPlayLength = 0;
    std::map<int, std::vector<HvSingleFrame*>> mPlayLists;
    std::vector<HvTimeAxisOb*> mObservers;
    std::unique_ptr<HvTimeAxis> mDefaultAxis;
    HvAction* mDefaultAction = nullptr;
    std::unique_ptr<RkDbHvbFiler> mFiler;
    int32_t mFrameRate = 24;
    std::atomic<int32_t> mPlayType{kControlIdle};
    bool mInTransaction = false;
    std::atomic<int32_t> mCurrentPlayFrame{0};
    uint32_t mPendingNotifications = 0;
    std::atomic<bool> mPlaying{false};
    std::filesystem::path mCaptureFolder;
    // The playback thread and what wakes a paused loop.
    std::thread mPlayThread;
    std::mutex mPlayMutex;
    std::condition_variable mPlayWake;
};

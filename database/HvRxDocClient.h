#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "platform/os/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class HvDbDatabase;
class HvApImpDocument;

namespace platform {
class ThreadTimerService;
}

// A set of object ids, each with the database of its object; an id occurs once.
using HvRxIdSet = std::map<DbObjectId, HvDbDatabase*>;

// What a document client shares with its redraw worker: the wake event (a
// copy; the client owns it), the stop flag, and the drawing and idle flags.
// The worker may draw while drawing is allowed; it is idle while it does not
// draw. The worker's "may I draw? then I am busy" and the scene update's "is
// it idle? then hold drawing" are each one step under the record's mutex, so
// at most one of the two goes ahead.
class MUROVANTEX_API HvRxDocWorkerRecord {
public:
    HvRxDocWorkerRecord() = default;
    HvRxDocWorkerRecord(const HvRxDocWorkerRecord&) = delete;
    HvRxDocWorkerRecord& operator=(const HvRxDocWorkerRecord&) = delete;

    // The wake event the worker waits on, or null before the worker starts.
    platform::Event* wakeEvent() const { return mWakeEvent.load(); }
    // The client sets it as its worker starts and clears it before the event
    // goes; a hold that outlives the client then wakes nothing.
    void setWakeEvent(platform::Event* event);
    bool stopRequested() const { return mStop.load(); }
    void requestStop() { mStop.store(true); }
    // Whether the worker may draw (no scene update holds it back).
    bool drawingAllowed() const;
    // Whether the worker is not drawing.
    bool isIdle() const { return mIdle.load(); }

    // The worker: when drawing is allowed, marks the worker busy and answers
    // true; otherwise notes that a frame is owed and answers false.
    bool beginFrame();
    // The worker: the frame is drawn, the worker is idle again. `covered` is
    // what wakeUpsAsked() answered as the frame began: those are served.
    void endFrame(uint64_t covered);
    // The scene update: when the worker is idle, holds drawing back and
    // answers true; otherwise false and nothing changes.
    bool holdDrawingWhenIdle();
    // The scene update: waits (polling every millisecond) until the worker
    // is idle and holds drawing back.
    void waitIdleAndHoldDrawing();
    // The scene update: drawing is allowed again (once every hold is
    // released). The last release wakes the worker for a frame that it was
    // refused meanwhile: the redraw asked for then is drawn now, when
    // `documentCurrent` says that this record's document is the current one.
    // Otherwise the frame stays owed to it (a worker would draw the current
    // document instead) until it is current again (wakeForOwedFrame).
    void releaseDrawing(bool documentCurrent = true);
    // The document became current: a frame owed to it is drawn now, unless a
    // hold is in force (its last release draws it then). Answers whether the
    // worker was woken.
    bool wakeForOwedFrame();
    // The worker of this record drew another document (the current one) or
    // none: the wake-ups asked for so far of this record are not drawn, and
    // a frame stays owed to its document until it is current again.
    void oweWakeUps();

    // The wake-ups asked for so far (wake() counts them before it sets the event).
    void noteWakeUp();
    // The wake-ups up to `covered` (a wakeUpsAsked() answer) need no frame
    // any more: one began after them, or they were cleared.
    void markServed(uint64_t covered);
    uint64_t wakeUpsAsked() const;
    // Whether a redraw asked for is not drawn yet: a wake-up that no frame
    // began after, a frame that a hold keeps owed, or a frame in progress.
    bool redrawPending() const;

private:
    // Wakes the worker for the owed frame, mFlagMutex held; false without an event.
    bool wakeForOwedFrameLocked();

    std::atomic<platform::Event*> mWakeEvent{nullptr};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mIdle{true};
    mutable std::mutex mFlagMutex;
    // Scene updates holding drawing back; drawing is allowed at 0. A count,
    // so that an update nested in another does not allow drawing early.
    int mDrawingHolds = 0;
    // A frame the worker was woken for while drawing was held back.
    bool mFrameOwed = false;
    uint64_t mWakeUpsAsked = 0;
    // The wake-ups that a frame began after (and so has drawn, once it ended).
    uint64_t mWakeUpsServed = 0;
};

// What the database library keeps for one document that has graphics: the
// id sets the graphics system's pickers and highlighters fill, a point and
// an application name for the C interface, and the lock that guards opening
// objects and handing pending changes to the scene.
class MUROVANTEX_API HvRxDocClient {
public:
    // Application-name capacity, terminator included.
    static constexpr int kAppNameCapacity = 133;

    // The sets are empty, no timer runs and no worker exists yet.
    HvRxDocClient();
    // Stops the timer and the worker, and waits for the worker to end.
    virtual ~HvRxDocClient();
    HvRxDocClient(const HvRxDocClient&) = delete;
    HvRxDocClient& operator=(const HvRxDocClient&) = delete;

    HvRxIdSet& selectionSet() { return mSelection; }
    HvRxIdSet& hideSet() { return mHide; }
    HvRxIdSet& unselectionSet() { return mUnselection; }
    HvRxIdSet& unhideSet() { return mUnhide; }
    HvRxIdSet& winkSet() { return mWink; }
    HvRxIdSet& unwinkSet() { return mUnwink; }

    // The point stored by acedSetPoint.
    const double* point() const { return mPoint; }
    void setPoint(double x, double y, double z);

    // The lock held while objects are opened and pending lists handed over.
    platform::ReentrantLock& lock() { return mLock; }

    // The application name (at most 132 characters; a longer name is cut).
    const wchar_t* appName() const { return mAppName; }
    void setAppName(const wchar_t* name);

    // Empties the six sets and the application name (the model was reset).
    // The timer keeps running and keeps its id, so that detach still stops it.
    void reset();

    // Starts the wink timer on the thread-timer service in force with the
    // given period (a running one is stopped first); false when none started.
    bool startTimer(uint32_t periodMs);
    // Stops the wink timer when one runs.
    void stopTimer();
    // The wink timer's id, -1 when none runs.
    int32_t timerId() const { return mTimerId; }

    // Creates the wake event (auto-reset, not set) and starts the redraw
    // worker; false when a worker already runs.
    bool startWorker();
    // Resets and then sets the wake event; false when there is none.
    bool wake();
    // Resets the wake event when there is one, unless the worker is to stop;
    // answers the wake-ups asked for so far, which the frame about to begin serves.
    uint64_t clearWake();
    // Whether a redraw asked for of this document is not drawn yet (the
    // worker record's redrawPending).
    bool redrawPending() const { return mWorkerRecord->redrawPending(); }
    // Sets the worker's stop flag, wakes it and waits for it to end. Must not
    // be called from the worker itself.
    void stopWorker();
    // Whether the worker thread runs (started and not yet joined).
    bool workerRunning() const { return mWorkerThread.joinable(); }
    // The record shared with the worker (its flags).
    HvRxDocWorkerRecord* workerRecord() { return mWorkerRecord.get(); }
    // The same record, for a holder that may outlive the client (a
    // scene-change hold in force while the document closes).
    std::shared_ptr<HvRxDocWorkerRecord> sharedWorkerRecord() const { return mWorkerRecord; }

private:
    HvRxIdSet mSelection;
    HvRxIdSet mHide;
    HvRxIdSet mUnselection;
    HvRxIdSet mUnhide;
    HvRxIdSet mWink;
    HvRxIdSet mUnwink;
    double mPoint[3] = {0, 0, 0};
    platform::ReentrantLock mLock;
    wchar_t mAppName[kAppNameCapacity] = {};
    int32_t mTimerId = -1;
    // The service the timer was started on: it is stopped there.
    std::shared_ptr<platform::ThreadTimerService> mTimerService;
    std::shared_ptr<HvRxDocWorkerRecord> mWorkerRecord;
    std::unique_ptr<platform::Event> mWakeEvent;
    // Makes a stop request and a clearing of the wake event (which any
    // worker may do) one after the other, so the stop's wake-up is never lost.
    std::mutex mWakeMutex;
    std::thread mWorkerThread;
};

// The client of the document manager's current document, or null.
MUROVANTEX_API HvRxDocClient* hvCurrentDocClient();

// Held by a redraw worker while it picks the current document and draws its
// frame, and by the host client while it enters or removes a document
// client: a document whose client is gone is never drawn again.
MUROVANTEX_API std::mutex& hvDocFrameMutex();

// The wink timer's procedure: blinks the scene node of each entity of the
// current document client's wink set, then has "redrawall" draw the frame
// (or clears pending wake-ups when nothing blinked).
MUROVANTEX_API void hvWinkTimerProc();

// Marks the calling thread, while it lives, as one drawing a frame of a
// graphics view: the graphics system holds one around every frame it draws.
// Scopes nest.
class MUROVANTEX_API HvFrameDrawingScope {
public:
    HvFrameDrawingScope();
    ~HvFrameDrawingScope();
    HvFrameDrawingScope(const HvFrameDrawingScope&) = delete;
    HvFrameDrawingScope& operator=(const HvFrameDrawingScope&) = delete;
    // Whether the calling thread is drawing a frame.
    static bool active();
};

class RkGsDevice;

// Holds the current document's drawing back while it lives, so that the
// calling thread may change the scene the document draws: waits until no
// frame of the document is being drawn (polling every millisecond), holds
// the redraw worker back and stops the current device's rendering threads;
// when it ends, rendering and the worker go again, and a redraw asked for
// meanwhile is drawn. Without a current
// document client it holds nothing. Inside a frame on the calling thread (an
// event handler of the frame) it holds nothing either: that thread is the
// one drawing, and waiting would wait on itself. Scopes nest: an inner one
// holds the worker too, and leaves the rendering threads to the outermost,
// which stopped them and starts them again.
//
// The user's thread holds one around every change of what a frame reads:
// the scene and its render state, the camera (manipulator, view and
// projection matrices, viewport, the window's size) and the handlers' flags;
// and around every read of several values of the camera that must belong
// together (eye, target and up of a viewpoint or a saved file), which a frame
// of the redraw worker refreshes.
class MUROVANTEX_API HvSceneChangeScope {
public:
    HvSceneChangeScope();
    ~HvSceneChangeScope();
    HvSceneChangeScope(const HvSceneChangeScope&) = delete;
    HvSceneChangeScope& operator=(const HvSceneChangeScope&) = delete;
    // Whether the scope holds a worker back.
    bool holds() const { return mRecord != nullptr; }
    // Whether it holds the worker of the document client that is current
    // now: taking the hold handles the window messages that waited, and one
    // may have closed the document it began on (or made another current).
    bool holdsCurrentDocument() const;

    // Whether a scope holds drawing back on the calling thread now.
    static bool heldOnThisThread();
    // Work that must not run inside a hold: taking a hold handles the window
    // messages that waited, and one that replaces or closes the model (a new
    // document, an open, the window's close) would delete the entities whose
    // ids the code that took the hold still holds. Without a hold on the
    // calling thread, or without a message queue to post to, answers false
    // and the caller runs the work now. Otherwise keeps it and answers true:
    // when the outermost hold ends, what was kept is posted to the message
    // queue in the order it came, and runs from the event loop (a hold taken
    // again before then keeps it once more); work the queue no longer takes
    // by then runs as the outermost hold ends.
    static bool deferUntilReleased(std::function<void()> work);

private:
    // Kept while the scope lives: the document may close before it ends
    // (a window message handled inside it), and its end then lets go of a
    // record that no worker reads any more and resumes no device.
    std::shared_ptr<HvRxDocWorkerRecord> mRecord;
    RkGsDevice* mDevice = nullptr;
    std::weak_ptr<const void> mDeviceLifetime;
};

extern "C" {
// Hands the database's pending changes (null: the working database's) to its
// graphics model. Does nothing without a pending change, a current graphics
// device or a current document client; otherwise waits until the redraw
// worker is idle, holds it back, stops the device's rendering threads, hands
// over under the client's lock, and lets rendering and the worker go again.
// Asked for inside a frame (by an event handler of the frame), it only hands
// over under the lock, as HvUpdateElementEffect1: waiting for the worker or
// stopping the rendering threads would wait on the very thread that asks.
MUROVANTEX_API void HvUpdateElementEffect(HvDbDatabase* db);
// Only the hand-over under the current document client's lock, for the
// graphics system's handlers while a frame is being drawn.
MUROVANTEX_API void HvUpdateElementEffect1(HvDbDatabase* db);
}

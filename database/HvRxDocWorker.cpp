#include "database/HvRxDocClient.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "database/RkGsDevice.h"
#include "platform/os/Event.h"
#include "platform/os/MessagePump.h"
#include "platform/os/ThreadTimer.h"

#include <chrono>
#include <functional>
#include <vector>

namespace {

// The client of the current document, found while the frame mutex is held:
// the document (its address compared, never followed) must have a client
// in the host client's map, so it cannot be going away. `document`, when
// given, receives the document.
HvRxDocClient* currentClientWhileFrameHeld(const HvApImpDocument** document) {
    HvApDocImpManager* manager = hvDocManagerPtr();
    const HvApDocument* current = manager ? manager->curDocument() : nullptr;
    if (!current) return nullptr;
    for (const auto& entry : getHvRxClient()->docClients()) {
        if (static_cast<const HvApDocument*>(entry.first) != current) continue;
        if (document) *document = entry.first;
        return entry.second;
    }
    return nullptr;
}

// One wake-up of the worker: draws one frame of the current document's
// device unless the document is locked for writing or a scene update holds
// drawing back. Any document's worker draws the current document, so the
// frame is marked on the record of the document drawn, the one a scene
// change on the current document holds back. Answers false when the worker
// is to end. `own` is the record of the worker's own document: when that is
// not the document drawn, the redraws asked for of it stay owed to it.
bool drawOnWake(HvRxDocWorkerRecord* own) {
    std::lock_guard<std::mutex> frame(hvDocFrameMutex());
    const HvApImpDocument* document = nullptr;
    // No current document, or one whose client is already gone: nothing to draw.
    HvRxDocClient* drawn = currentClientWhileFrameHeld(&document);
    if (!drawn) {
        own->oweWakeUps();
        return true;
    }
    // The client cannot go while the frame mutex is held.
    HvRxDocWorkerRecord* record = drawn->workerRecord();
    // Woken for a document in the background: the current one is drawn, as
    // any wake-up draws it, and the background one's redraw waits for it to
    // be current again, when it is its picture that shows.
    if (record != own) own->oweWakeUps();
    // A document locked for writing is not drawn: the redraws asked for so
    // far are dropped, not kept waiting.
    if (document->myLockMode() == HvAp::kWrite) {
        record->markServed(record->wakeUpsAsked());
        return true;
    }
    // Held back: the frame is owed, and the hold's end wakes the worker for it.
    if (!record->beginFrame()) return true;
    // The wake-ups so far are served by this frame and coalesce into it. One
    // that comes while the frame is drawn may ask for a change the frame has
    // already passed (a camera set after the frame read it), so it stays and
    // the worker draws once more; cleared after the frame, it was lost and
    // the view showed the old picture until something else asked to redraw.
    const uint64_t covered = drawn->clearWake();
    if (RkGsDevice* device = document->device()) device->update();
    // A frame after which there is no current client ends the worker.
    const bool goOn = currentClientWhileFrameHeld(nullptr) != nullptr;
    record->endFrame(covered);
    return goOn;
}

void runWorker(HvRxDocWorkerRecord* record) {
    platform::Event* wakeEvent = record->wakeEvent();
    if (!wakeEvent) return;
    for (;;) {
        if (!wakeEvent->wait()) return;
        if (record->stopRequested()) return;
        if (!drawOnWake(record)) return;
    }
}

// Gives the database's graphics model the pending lists: onadd for the
// appended records and entities, then the modified, closed, appended-entity
// and appended-record lists (each emptied), and rebuilds the entity list.
void handOver(HvDbDatabase* db) {
    HvDbImpDatabase* imp = db->ImpDatabase();
    imp->addPass();
    imp->handOver();
    imp->rebuildEntityList();
}

HvDbDatabase* resolveDatabase(HvDbDatabase* db) {
    return db ? db : dbHostApplicationServices()->workingDatabase();
}

}  // namespace

void HvRxDocWorkerRecord::setWakeEvent(platform::Event* event) {
    // Under the flag mutex: the last hold's release sets the event it reads
    // there, and a client clearing it may delete the event right after.
    std::lock_guard<std::mutex> lock(mFlagMutex);
    mWakeEvent.store(event);
}

bool HvRxDocWorkerRecord::drawingAllowed() const {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    return mDrawingHolds == 0;
}

bool HvRxDocWorkerRecord::beginFrame() {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (mDrawingHolds != 0) {
        // The wake-up that asked for it is used up: without this note a
        // redraw asked for during any hold (one that only reads the camera
        // too) was never drawn.
        mFrameOwed = true;
        return false;
    }
    mIdle.store(false);
    return true;
}

void HvRxDocWorkerRecord::endFrame(uint64_t covered) {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (covered > mWakeUpsServed) mWakeUpsServed = covered;
    mIdle.store(true);
}

void HvRxDocWorkerRecord::markServed(uint64_t covered) {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (covered > mWakeUpsServed) mWakeUpsServed = covered;
}

void HvRxDocWorkerRecord::noteWakeUp() {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    ++mWakeUpsAsked;
}

uint64_t HvRxDocWorkerRecord::wakeUpsAsked() const {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    return mWakeUpsAsked;
}

bool HvRxDocWorkerRecord::redrawPending() const {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    const platform::Event* event = mWakeEvent.load();
    return mFrameOwed || !mIdle.load() || mWakeUpsServed < mWakeUpsAsked || (event && event->isSet());
}

bool HvRxDocWorkerRecord::holdDrawingWhenIdle() {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (!mIdle.load()) return false;
    ++mDrawingHolds;
    return true;
}

void HvRxDocWorkerRecord::waitIdleAndHoldDrawing() {
    while (!holdDrawingWhenIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HvRxDocWorkerRecord::releaseDrawing(bool documentCurrent) {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (mDrawingHolds > 0) --mDrawingHolds;
    // In the background the frame stays owed: woken now, the worker would
    // draw the current document for nothing and this one's redraw were lost.
    if (mDrawingHolds != 0 || !mFrameOwed || !documentCurrent) return;
    wakeForOwedFrameLocked();
}

bool HvRxDocWorkerRecord::wakeForOwedFrame() {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (mDrawingHolds != 0 || !mFrameOwed) return false;
    return wakeForOwedFrameLocked();
}

bool HvRxDocWorkerRecord::wakeForOwedFrameLocked() {
    platform::Event* event = mWakeEvent.load();
    if (!event) return false;
    mFrameOwed = false;
    ++mWakeUpsAsked;
    event->set();
    return true;
}

void HvRxDocWorkerRecord::oweWakeUps() {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    if (mWakeUpsServed >= mWakeUpsAsked) return;
    mWakeUpsServed = mWakeUpsAsked;
    mFrameOwed = true;
}

bool HvRxDocClient::startTimer(uint32_t periodMs) {
    stopTimer();
    std::shared_ptr<platform::ThreadTimerService> service = platform::threadTimerService();
    uint32_t id = service->start(periodMs, &hvWinkTimerProc);
    if (id == 0) return false;
    mTimerService = std::move(service);
    mTimerId = static_cast<int32_t>(id);
    return true;
}

void HvRxDocClient::stopTimer() {
    if (mTimerId == -1) return;
    if (mTimerService) mTimerService->stop(static_cast<uint32_t>(mTimerId));
    mTimerService.reset();
    mTimerId = -1;
}

bool HvRxDocClient::startWorker() {
    if (mWorkerThread.joinable()) return false;
    mWakeEvent = std::make_unique<platform::Event>(platform::Event::Reset::Automatic, false);
    mWorkerRecord->setWakeEvent(mWakeEvent.get());
    mWorkerThread = std::thread(&runWorker, mWorkerRecord.get());
    return true;
}

bool HvRxDocClient::wake() {
    std::lock_guard<std::mutex> lock(mWakeMutex);
    if (!mWakeEvent) return false;
    mWorkerRecord->noteWakeUp();
    mWakeEvent->reset();
    mWakeEvent->set();
    return true;
}

uint64_t HvRxDocClient::clearWake() {
    // Any document's worker clears the current client's event as its frame
    // begins; the wake-up of a stop request must survive that.
    std::lock_guard<std::mutex> lock(mWakeMutex);
    if (mWakeEvent && !mWorkerRecord->stopRequested()) mWakeEvent->reset();
    // Every wake-up counted before the event was reset is served by the
    // frame; one whose event is set after it stays pending with its event.
    return mWorkerRecord->wakeUpsAsked();
}

void HvRxDocClient::stopWorker() {
    {
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mWorkerRecord->requestStop();
    }
    wake();
    if (mWorkerThread.joinable()) mWorkerThread.join();
}

std::mutex& hvDocFrameMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

thread_local int tFrameDrawingDepth = 0;
// The scene-change scopes that hold drawing back on this thread.
thread_local int tSceneChangeDepth = 0;
// Work kept until the outermost of them ends, in the order it came.
thread_local std::vector<std::function<void()>> tDeferredWork;

// Posts what was kept to the message queue, in order. Posted work may be
// handled inside a hold taken since (its stop of the rendering threads
// handles what waits): it is kept again then. Work the queue no longer takes
// (its poster went meanwhile) runs here, drawing going again, rather than
// being lost.
void postDeferredWork() {
    std::vector<std::function<void()>> kept;
    kept.swap(tDeferredWork);
    for (std::function<void()>& work : kept) {
        const bool posted = platform::postMessage([work] {
            if (!HvSceneChangeScope::deferUntilReleased(work)) work();
        });
        if (!posted) work();
    }
}

}  // namespace

HvFrameDrawingScope::HvFrameDrawingScope() { ++tFrameDrawingDepth; }

HvFrameDrawingScope::~HvFrameDrawingScope() { --tFrameDrawingDepth; }

bool HvFrameDrawingScope::active() { return tFrameDrawingDepth > 0; }

HvSceneChangeScope::HvSceneChangeScope() {
    if (HvFrameDrawingScope::active()) return;
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return;
    mRecord = client->sharedWorkerRecord();
    mRecord->waitIdleAndHoldDrawing();
    // Only the outermost scope stops the rendering threads: stopping them
    // again inside would find none running, and the views would forget that
    // the outer scope is to start theirs again.
    if (tSceneChangeDepth++ == 0) {
        mDevice = hvCurrentGsDevice();
        if (mDevice) {
            mDeviceLifetime = mDevice->lifetime();
            mDevice->stopRendering();
        }
    }
}

HvSceneChangeScope::~HvSceneChangeScope() {
    // A device deleted meanwhile (its document closed) took its views and
    // their suspensions with it.
    if (mDevice && !mDeviceLifetime.expired()) mDevice->resumeRendering();
    if (!mRecord) return;
    --tSceneChangeDepth;
    // The current document may have changed during the hold (a preview
    // document took over, or the document closed).
    mRecord->releaseDrawing(holdsCurrentDocument());
    if (tSceneChangeDepth == 0 && !tDeferredWork.empty()) postDeferredWork();
}

bool HvSceneChangeScope::heldOnThisThread() { return tSceneChangeDepth > 0; }

bool HvSceneChangeScope::deferUntilReleased(std::function<void()> work) {
    if (!work || tSceneChangeDepth == 0 || !platform::hasMessagePoster()) return false;
    tDeferredWork.push_back(std::move(work));
    return true;
}

bool HvSceneChangeScope::holdsCurrentDocument() const {
    // The record is the scope's own, alive whatever became of its client; the
    // client looked up now is a live one.
    HvRxDocClient* current = hvCurrentDocClient();
    return mRecord && current && current->workerRecord() == mRecord.get();
}

void HvUpdateElementEffect(HvDbDatabase* db) {
    if (HvFrameDrawingScope::active()) {
        HvUpdateElementEffect1(db);
        return;
    }
    HvDbDatabase* const asked = db;
    db = resolveDatabase(asked);
    if (!db || !db->ImpDatabase()->hasPending()) return;
    if (!hvCurrentGsDevice()) return;
    if (!hvCurrentDocClient()) return;

    HvSceneChangeScope drawingHeld;
    // Stopping the rendering threads for the hold handles the window messages
    // that waited. One of them may have closed the document, and its client
    // and database with it: the client and the working database are looked
    // up again, and nothing is handed over for a document that is gone.
    if (!drawingHeld.holdsCurrentDocument()) return;
    HvRxDocClient* client = hvCurrentDocClient();
    db = resolveDatabase(asked);
    if (!db) return;
    std::lock_guard<platform::ReentrantLock> lock(client->lock());
    handOver(db);
}

void HvUpdateElementEffect1(HvDbDatabase* db) {
    db = resolveDatabase(db);
    if (!db) return;
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return;
    std::lock_guard<platform::ReentrantLock> lock(client->lock());
    handOver(db);
}

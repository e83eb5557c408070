#include "SceneTestSupport.h"
#include "ThreadCount.h"

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvRxClient.h"
#include "platform/os/MessagePump.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::wstring idsText(const std::wstring& head, const KtArray<RkDbObject*>& objects) {
    std::wstring text = head;
    for (int32_t i = 0; i < objects.length(); ++i) text += L" " + fakeDrawableName(objects[i]);
    return text;
}

std::wstring idsText(const std::wstring& head, const KtArray<RkDbEntity*>& entities) {
    std::wstring text = head;
    for (int32_t i = 0; i < entities.length(); ++i) text += L" " + fakeDrawableName(entities[i]);
    return text;
}

size_t indexOf(const std::vector<std::wstring>& calls, const std::wstring& call) {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return i;
    return calls.size();
}

// Counts the "redrawall" commands that start.
class RedrawCounter : public HvRxEventReactor {
public:
    void commandWillStart(const wchar_t* line) override {
        if (std::wstring(line) == L"redrawall") ++count;
    }
    int count = 0;
};

class DocumentClientTest : public SceneTest {
protected:
    // A document with one box that has a scene node (handed over once).
    BoxEntity* documentWithNodeBox() {
        newDocument();
        BoxEntity* box = addBox();
        HvUpdateElementEffect(nullptr);
        EXPECT_NE(box->gsNode(), nullptr);
        return box;
    }
    // Waits until the current client's worker is idle.
    bool waitIdle() {
        return world().waitFor([] { return client()->workerRecord()->isIdle(); });
    }
};

}  // namespace

TEST_F(DocumentClientTest, AttachStartsTheWinkTimerAndTheWorker) {
    newDocument();
    HvRxDocClient* docClient = client();
    ASSERT_NE(docClient, nullptr);
    EXPECT_NE(docClient->timerId(), -1);
    EXPECT_EQ(mTimers->period(static_cast<uint32_t>(docClient->timerId())), 800u);
    EXPECT_TRUE(docClient->workerRunning());
    EXPECT_TRUE(docClient->workerRecord()->isIdle());
    EXPECT_TRUE(docClient->workerRecord()->drawingAllowed());
}

TEST_F(DocumentClientTest, WinkingEntityBlinksOncePerTickAndTheWorkerDrawsOneFrame) {
    BoxEntity* box = documentWithNodeBox();
    auto* node = static_cast<FakeNode*>(box->gsNode());
    client()->winkSet()[box->objectId()] = workingDatabase();
    ASSERT_TRUE(waitIdle());
    int frames = world().updates;
    auto* editor = HvImpEditor::cast(hvrxSysRegistry()->at(L"HvEditor"));
    ASSERT_NE(editor, nullptr);
    RedrawCounter redraws;
    editor->addReactor(&redraws);

    for (int tick = 1; tick <= 2; ++tick) {
        EXPECT_EQ(mTimers->tick(), 1);
        EXPECT_EQ(node->blinks, tick);
        EXPECT_EQ(redraws.count, tick);
        ASSERT_TRUE(world().waitFor([&] { return world().updates >= frames + 1; }));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(world().updates, frames + 1) << "one wake-up draws one frame";
        frames = world().updates;
    }
    editor->removeReactor(&redraws);
}

TEST_F(DocumentClientTest, TickWithoutBlinkingEntityDrawsNothing) {
    newDocument();
    ASSERT_TRUE(waitIdle());
    // An empty set, then an entity without a scene node.
    for (bool withEntity : {false, true}) {
        if (withEntity) client()->winkSet()[addBox()->objectId()] = workingDatabase();
        world().take();
        int frames = world().updates;
        mTimers->tick();
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(world().updates, frames);
        EXPECT_TRUE(world().matching(L"node").empty());
    }
}

TEST_F(DocumentClientTest, RedrawAllHandsOverAndWakesTheWorker) {
    newDocument();
    BoxEntity* box = addBox();
    ASSERT_TRUE(waitIdle());
    int frames = world().updates;
    EXPECT_EQ(hvedCommand(L"redrawall"), kHvedCommandRan);
    EXPECT_NE(box->gsNode(), nullptr) << "the pending box reached the scene";
    EXPECT_FALSE(workingDatabase()->ImpDatabase()->hasPending());
    ASSERT_TRUE(world().waitFor([&] { return world().updates >= frames + 1; }));
}

TEST_F(DocumentClientTest, RedrawAllWithoutDocumentDoesNothing) {
    ASSERT_EQ(client(), nullptr);
    world().take();
    int frames = world().updates;
    EXPECT_EQ(hvedCommand(L"redrawall"), kHvedCommandRan);
    EXPECT_EQ(world().updates, frames);
    EXPECT_TRUE(world().snapshot().empty());
}

TEST_F(DocumentClientTest, UpdateWithNothingPendingReturnsWithoutWaitingForABusyWorker) {
    newDocument();
    HvUpdateElementEffect(nullptr);
    ASSERT_TRUE(waitIdle());
    HvDbDatabase* db = workingDatabase();
    ASSERT_FALSE(db->ImpDatabase()->hasPending());
    HvRxDocWorkerRecord* record = client()->workerRecord();
    ASSERT_TRUE(record->beginFrame());  // the worker seems to draw
    world().take();
    auto update = std::async(std::launch::async, [db] { HvUpdateElementEffect(db); });
    bool returned = update.wait_for(20s) == std::future_status::ready;
    record->endFrame(record->wakeUpsAsked());
    update.wait();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(world().matching(L"device").empty()) << "rendering was neither stopped nor resumed";
}

TEST_F(DocumentClientTest, UpdateWaitsForTheFrameAndHandsOverBetweenStopAndResume) {
    HvApDocument* document = newDocument();
    BoxEntity* modified = addBox();
    HvUpdateElementEffect(nullptr);
    modified->setOpenMode(KtDb::kForWrite);
    modified->close();
    BoxEntity* appended = addBox(RkGePoint(2, 2, 2), RkGePoint(3, 3, 3));
    addLayer(workingDatabase(), L"walls");
    HvDbImpDatabase* imp = workingDatabase()->ImpDatabase();

    // What the model must see, from the pending lists as they stand.
    const std::wstring model = modelOf(document)->name;
    const std::wstring device = deviceOf(document)->name;
    std::vector<std::wstring> expected{device + L" stopRendering"};
    for (int32_t i = 0; i < imp->mAppendedRecords.length(); ++i)
        expected.push_back(model + L" onadd " + fakeDrawableName(imp->mAppendedRecords[i]));
    for (int32_t i = 0; i < imp->mAppendedEntities.length(); ++i)
        expected.push_back(model + L" onadd " + fakeDrawableName(imp->mAppendedEntities[i]));
    expected.push_back(idsText(model + L" entities", imp->mModifiedEntities));
    expected.push_back(idsText(model + L" objects", imp->mClosedObjects));
    expected.push_back(idsText(model + L" entities", imp->mAppendedEntities));
    expected.push_back(idsText(model + L" objects", imp->mAppendedRecords));
    expected.push_back(device + L" resumeRendering");
    ASSERT_EQ(expected[1], model + L" onadd " + fakeDrawableName(imp->mAppendedRecords[0]));

    ASSERT_TRUE(waitIdle());
    world().updateDelayMs = 300;
    world().take();
    int frames = world().updates;
    client()->wake();
    // Usually caught mid-frame; on a slow machine the frame may be done already.
    ASSERT_TRUE(world().waitFor(
        [&] { return !client()->workerRecord()->isIdle() || world().updates > frames; }));
    HvUpdateElementEffect(nullptr);
    world().updateDelayMs = 0;

    std::vector<std::wstring> calls = world().take();
    size_t frame = indexOf(calls, device + L" update");
    size_t stop = indexOf(calls, device + L" stopRendering");
    ASSERT_LT(frame, calls.size());
    ASSERT_LT(stop, calls.size());
    EXPECT_LT(frame, stop) << "the update waited for the frame in progress";
    std::vector<std::wstring> handOver(calls.begin() + static_cast<long>(stop), calls.end());
    EXPECT_EQ(handOver, expected);

    EXPECT_FALSE(imp->hasPending());
    EXPECT_GE(imp->mEntities.find(modified), 0);
    EXPECT_GE(imp->mEntities.find(appended), 0);
    EXPECT_TRUE(client()->workerRecord()->drawingAllowed());
}

TEST_F(DocumentClientTest, SecondUpdateHandsOverWhileTheWorkerDraws) {
    newDocument();
    BoxEntity* box = addBox();
    ASSERT_TRUE(waitIdle());
    HvRxDocWorkerRecord* record = client()->workerRecord();
    ASSERT_TRUE(record->beginFrame());  // the worker seems to draw
    world().take();
    auto update = std::async(std::launch::async, [] { HvUpdateElementEffect1(nullptr); });
    bool returned = update.wait_for(20s) == std::future_status::ready;
    record->endFrame(record->wakeUpsAsked());
    update.wait();
    ASSERT_TRUE(returned);
    EXPECT_NE(box->gsNode(), nullptr);
    EXPECT_FALSE(workingDatabase()->ImpDatabase()->hasPending());
    EXPECT_TRUE(world().matching(L"device").empty()) << "rendering was not stopped";
}

// A wake-up that comes while a frame is drawn asks for a change the frame
// may already have passed (a camera set after the frame read it): the worker
// draws once more. Wake-ups still coalesce: however many came during the
// frame, one more frame follows, and nothing queues up.
TEST_F(DocumentClientTest, WakeUpsDuringAFrameGetOneMoreFrame) {
    newDocument();
    ASSERT_TRUE(waitIdle());
    const int frames = world().updates;
    world().updateDelayMs = 300;
    client()->wake();
    ASSERT_TRUE(world().waitFor([&] { return world().drawing.load(); }, 5000));
    for (int i = 0; i < 3; ++i) client()->wake();
    const bool wokenMidFrame = world().drawing;
    world().updateDelayMs = 0;
    EXPECT_TRUE(world().waitFor([&] { return world().updates >= frames + 2; }, 5000))
        << (wokenMidFrame ? "the wake-ups during the frame were dropped" : "no frame after the wake-ups");
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(world().updates, frames + 2) << "one frame for the wake-ups during the first";
}

// A redraw asked for while a scene change (or a read of the camera) holds
// drawing back is drawn once the last hold ends: the worker, woken during
// the hold, may not draw then, and its wake-up is used up.
TEST_F(DocumentClientTest, ARedrawAskedForDuringAHoldIsDrawnWhenTheLastHoldEnds) {
    newDocument();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(world().waitFor([] { return !client()->redrawPending(); }));
    const int frames = world().updates;
    platform::Event* wakeEvent = client()->workerRecord()->wakeEvent();
    ASSERT_NE(wakeEvent, nullptr);
    {
        HvSceneChangeScope outer;
        ASSERT_TRUE(outer.holds());
        {
            HvSceneChangeScope inner;
            client()->wake();
            // The worker takes the wake-up and is refused the frame.
            ASSERT_TRUE(world().waitFor([&] { return !wakeEvent->isSet(); }));
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(world().updates, frames) << "a frame was drawn during the hold";
        EXPECT_TRUE(client()->redrawPending());
    }
    EXPECT_TRUE(world().waitFor([&] { return world().updates > frames; }, 5000))
        << "the redraw asked for during the hold was never drawn";
    EXPECT_TRUE(world().waitFor([] { return !client()->redrawPending(); }, 5000));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(world().updates, frames + 1) << "one frame for the redraw";
}

// The document closes while a scene-change hold of its drawing is in force
// (a window message handled inside the hold closed it): its device and its
// client are gone when the hold ends, which touches neither, and the next
// document draws and is held as any other.
// A hand-over's hold stops the device's rendering, which handles the window
// messages that waited, and one of them closes the document: its client and
// its database are gone, and the hand-over touches neither. The next
// document hands over as any other.
TEST_F(DocumentClientTest, AHandOverWhoseHoldClosesTheDocumentTouchesNeitherItsClientNorItsDatabase) {
    newDocument();
    ASSERT_TRUE(waitIdle());
    addBox();
    ASSERT_TRUE(workingDatabase()->ImpDatabase()->hasPending());
    int pumped = 0;
    std::function<void()> replaced = platform::setMessagePump([&] {
        if (pumped++ == 0) manager()->closeDocument(manager()->curDocument());
    });
    HvUpdateElementEffect(nullptr);
    platform::setMessagePump(std::move(replaced));
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(client(), nullptr);

    newDocument();
    ASSERT_TRUE(waitIdle());
    BoxEntity* box = addBox();
    HvUpdateElementEffect(nullptr);
    EXPECT_NE(box->gsNode(), nullptr);
}

// Work that must not run inside a hold (a window message that would replace
// the model, handled as a hold stops the rendering threads) is kept until
// the outermost hold ends and is then posted to the message queue, in the
// order it came; it never runs inside the holds. Without a hold, or without a
// queue to post to, it is the caller's to run now; posted work handled
// inside a hold taken since is kept again. Work that the queue no longer
// takes when the holds end runs then rather than being lost.
TEST_F(DocumentClientTest, WorkKeptPastTheHoldsIsPostedInOrderWhenTheOutermostEnds) {
    newDocument();
    ASSERT_TRUE(waitIdle());
    std::vector<std::function<void()>> posted;
    const auto poster = [&posted](std::function<void()> work) {
        posted.push_back(std::move(work));
        return true;
    };
    auto replacedPoster = platform::setMessagePoster(poster);
    std::vector<int> ran;
    const auto defer = [&ran](int n) {
        return HvSceneChangeScope::deferUntilReleased([&ran, n] { ran.push_back(n); });
    };

    EXPECT_FALSE(HvSceneChangeScope::heldOnThisThread());
    EXPECT_FALSE(defer(0));
    int pumped = 0;
    std::function<void()> replacedPump = platform::setMessagePump([&] {
        if (pumped++ == 0) {
            EXPECT_TRUE(defer(1)) << "a message handled as the hold begins";
        }
    });
    {
        HvSceneChangeScope held;
        ASSERT_TRUE(held.holds());
        EXPECT_EQ(pumped, 1);
        EXPECT_TRUE(HvSceneChangeScope::heldOnThisThread());
        {
            HvSceneChangeScope inner;
            EXPECT_TRUE(defer(2));
        }
        EXPECT_TRUE(posted.empty()) << "posted as an inner hold ended";
        EXPECT_TRUE(defer(3));
    }
    platform::setMessagePump(std::move(replacedPump));
    EXPECT_FALSE(HvSceneChangeScope::heldOnThisThread());
    EXPECT_TRUE(ran.empty()) << "run as the holds ended";
    ASSERT_EQ(posted.size(), 3u);
    // The first posted is handled inside a hold taken since: kept again.
    std::vector<std::function<void()>> first;
    first.swap(posted);
    {
        HvSceneChangeScope held;
        first[0]();
        EXPECT_TRUE(ran.empty()) << "posted work run inside a hold";
    }
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    for (size_t i = 1; i < first.size(); ++i) first[i]();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    // No queue to post to: the caller runs the work.
    ran.clear();
    posted.clear();
    platform::setMessagePoster(nullptr);
    {
        HvSceneChangeScope held;
        EXPECT_FALSE(defer(4));
    }
    // The queue went during the hold: the kept work runs as the hold ends.
    platform::setMessagePoster(poster);
    {
        HvSceneChangeScope held;
        EXPECT_TRUE(defer(5));
        platform::setMessagePoster(nullptr);
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_EQ(ran, (std::vector<int>{5}));
    EXPECT_TRUE(posted.empty());
    platform::setMessagePoster(std::move(replacedPoster));
}

TEST_F(DocumentClientTest, AHoldThatOutlivesItsDocumentTouchesNothingOfItWhenItEnds) {
    HvApDocument* closing = newDocument();
    ASSERT_TRUE(waitIdle());
    const std::wstring closedDevice = deviceOf(closing)->name;
    {
        HvSceneChangeScope held;
        ASSERT_TRUE(held.holds());
        {
            // A nested hold ends after the close as well.
            HvSceneChangeScope inner;
            ASSERT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
            ASSERT_EQ(client(), nullptr);
        }
        world().take();
    }
    EXPECT_TRUE(world().matching(closedDevice).empty()) << "the hold's end reached the deleted device";

    HvApDocument* next = newDocument();
    ASSERT_TRUE(waitIdle());
    const std::wstring device = deviceOf(next)->name;
    const int frames = world().updates;
    world().take();
    {
        HvSceneChangeScope held;
        ASSERT_TRUE(held.holds());
        client()->wake();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(world().updates, frames) << "a frame was drawn during the hold";
    }
    EXPECT_TRUE(world().waitFor([&] { return world().updates > frames; }, 5000));
    const std::vector<std::wstring> calls = world().matching(device);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], device + L" stopRendering");
    EXPECT_EQ(calls[1], device + L" resumeRendering");
}

// Two documents: a redraw asked for of one is not drawn before the other is
// current (the user turned to it, or a preview document took over). It stays
// owed to its own document, whose picture it is, and is drawn once that is
// current again. Refused under a hold that ends after the change, it draws
// the current document for nothing neither; its worker woken after the
// change draws the current one, as any wake-up does.
TEST_F(DocumentClientTest, ARedrawOwedToABackgroundDocumentIsDrawnWhenItIsCurrentAgain) {
    struct Case {
        const char* what;
        bool underAHold;
        bool currentDrawn;
    };
    const Case cases[] = {
        {"refused under a hold that ends after the change", true, false},
        {"its worker woken after the change", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HvApDocument* first = newDocument();
        HvRxDocClient* firstClient = client();
        HvApDocument* second = newDocument();
        HvRxDocClient* secondClient = client();
        ASSERT_TRUE(world().waitFor([&] {
            return !firstClient->redrawPending() && !secondClient->redrawPending() &&
                   firstClient->workerRecord()->isIdle() && secondClient->workerRecord()->isIdle();
        }));
        const std::wstring firstDevice = deviceOf(first)->name;
        const std::wstring secondDevice = deviceOf(second)->name;
        platform::Event* wakeEvent = secondClient->workerRecord()->wakeEvent();
        world().take();
        if (c.underAHold) {
            HvSceneChangeScope held;
            ASSERT_TRUE(held.holds());
            secondClient->wake();
            // The worker takes the wake-up and is refused the frame.
            ASSERT_TRUE(world().waitFor([&] { return !wakeEvent->isSet(); }));
            std::this_thread::sleep_for(50ms);
            ASSERT_EQ(manager()->setCurDocument(first), Vand::eOk);
        } else {
            ASSERT_EQ(manager()->setCurDocument(first), Vand::eOk);
            secondClient->wake();
            ASSERT_TRUE(world().waitFor([&] { return !wakeEvent->isSet(); }));
        }
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(world().waitFor(
            [&] { return firstClient->workerRecord()->isIdle() && secondClient->workerRecord()->isIdle(); }));
        EXPECT_EQ(world().matching(firstDevice + L" update").size(), c.currentDrawn ? 1u : 0u);
        EXPECT_TRUE(world().matching(secondDevice + L" update").empty());
        EXPECT_FALSE(firstClient->redrawPending());
        EXPECT_TRUE(secondClient->redrawPending()) << "the owed redraw was forgotten";

        world().take();
        ASSERT_EQ(manager()->setCurDocument(second), Vand::eOk);
        EXPECT_TRUE(world().waitFor([&] { return !world().matching(secondDevice + L" update").empty(); }, 5000))
            << "the owed redraw was not drawn when its document was current again";
        EXPECT_TRUE(world().waitFor([&] { return !secondClient->redrawPending(); }, 5000));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(world().matching(secondDevice + L" update").size(), 1u);
        EXPECT_TRUE(world().matching(firstDevice + L" update").empty());
        // Current again without anything owed: nothing is drawn.
        world().take();
        ASSERT_EQ(manager()->setCurDocument(first), Vand::eOk);
        ASSERT_EQ(manager()->setCurDocument(second), Vand::eOk);
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(world().matching(L"device").empty());
        manager()->CloseAllDocument();
    }
}

TEST_F(DocumentClientTest, DocumentLockedForWritingIsNotDrawn) {
    auto* document = HvApImpDocument::cast(newDocument());
    ASSERT_TRUE(waitIdle());
    int frames = world().updates;
    document->SetLockMode(HvAp::kWrite);
    client()->wake();
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(world().updates, frames);

    document->SetLockMode(HvAp::kNotLocked);
    client()->wake();
    ASSERT_TRUE(world().waitFor([&] { return world().updates >= frames + 1; }));
}

TEST_F(DocumentClientTest, ClosingADocumentStopsItsTimerAndJoinsItsWorker) {
    const std::size_t before = threadCount();
    // With graphics, and a framework document without a view (no graphics).
    for (bool hasView : {true, false}) {
        ASSERT_EQ(manager()->newDocument(app().makeDocument(L"", hasView)), Vand::eOk);
        HvRxDocClient* docClient = client();
        ASSERT_NE(docClient, nullptr);
        EXPECT_TRUE(docClient->workerRunning());
        EXPECT_EQ(threadCount(), before + 1);
        EXPECT_EQ(mTimers->runningCount(), 1);
        docClient->reset();
        EXPECT_NE(docClient->timerId(), -1) << "reset keeps the timer's id";

        ASSERT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
        EXPECT_EQ(mTimers->runningCount(), 0);
        EXPECT_LE(threadCountDownTo(before), before);
        EXPECT_TRUE(getHvRxClient()->docClients().empty());
    }
}

TEST_F(DocumentClientTest, ShutdownWithOpenDocumentsLeavesNoWorker) {
    const std::size_t before = threadCount();
    newDocument();
    newDocument();
    EXPECT_EQ(threadCount(), before + 2);
    hvUninitialize();
    mStarted = false;
    EXPECT_EQ(mTimers->runningCount(), 0);
    EXPECT_LE(threadCountDownTo(before), before);
}

// The exit starts while a document's redraw worker is inside a frame whose
// key handler hands the working database's changes to the scene (the
// document took that database and does not own it): the worker is stopped,
// and its frame ends, before the database is deleted.
TEST_F(DocumentClientTest, ShutdownStopsEveryWorkerBeforeDeletingTheDatabaseItDrawsFrom) {
    HvApDocument* document = newDocument();
    HvDbDatabase* database = workingDatabase();
    ASSERT_EQ(document->database(), database);
    addBox();
    HvRxDocWorkerRecord* record = client()->workerRecord();
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<bool> entered{false};
    std::atomic<bool> databaseKept{false};
    std::atomic<bool> handedOver{false};
    world().frameHandler = [&] {
        if (std::this_thread::get_id() == uiThread || entered.exchange(true)) return;
        HvFrameDrawingScope drawing;
        // The handler is still busy when the exit asks this worker to stop.
        world().waitFor([&] { return record->stopRequested(); });
        databaseKept = workingDatabase() == database;
        // The box's record is still pending: the hand-over reads the database.
        if (database->ImpDatabase()->hasPending()) HvUpdateElementEffect(database);
        handedOver = true;
    };
    client()->wake();
    ASSERT_TRUE(world().waitFor([&] { return entered.load(); }));

    hvUninitialize();
    mStarted = false;
    world().frameHandler = nullptr;
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(databaseKept) << "the working database was deleted under the worker's frame";
}

// The C interface's set copies read the document client's sets while a
// hand-over in a redraw worker's frame moves ids between them (as the scene
// model does for every highlight it is handed): each copy is whole.
TEST_F(DocumentClientTest, SetCopiesAreWholeWhileAFrameHandsHighlightsOver) {
    constexpr int kBoxes = 32;
    constexpr int kRounds = 300;
    world().keepDocumentSets = true;
    newDocument();
    std::vector<DbObjectId> ids;
    for (int i = 0; i < kBoxes; ++i) ids.push_back(addBox(RkGePoint(i, 0, 0), RkGePoint(i + 1, 1, 1))->objectId());
    HvUpdateElementEffect(nullptr);

    std::atomic<bool> done{false};
    std::thread frame([&] {
        HvFrameDrawingScope drawing;
        for (int round = 0; round < kRounds; ++round) {
            for (const DbObjectId& id : ids) {
                RkDbObject* object = nullptr;
                if (hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false) != Vand::eOk) continue;
                const RkDbEntity* entity = RkDbEntity::cast(object);
                if (round % 2 == 0) entity->highlight(); else entity->unhighlight();
                object->close();
            }
            HvUpdateElementEffect(nullptr);
        }
        done = true;
    });
    int copies = 0;
    bool whole = true;
    HvDbObjectIdArray selected, unselected;
    while (!done && whole) {
        whole = acedGetCurrentSelectionSet(selected) == Vand::eOk &&
                acedGetCurrentUnSelectionSet(unselected) == Vand::eOk && selected.length() <= kBoxes &&
                unselected.length() <= kBoxes;
        ++copies;
    }
    frame.join();
    EXPECT_TRUE(whole) << "after " << copies << " copies";
    // The last round took every highlight away.
    ASSERT_EQ(acedGetCurrentUnSelectionSet(unselected), Vand::eOk);
    EXPECT_EQ(unselected.length(), kBoxes);
    ASSERT_EQ(acedGetCurrentSelectionSet(selected), Vand::eOk);
    EXPECT_EQ(selected.length(), 0);
}

// The user-interface thread walks the working database's entities (the
// panes' selection count does) while hand-overs in a redraw worker's frame
// rebuild the database's entity list: every walk sees every entity.
TEST_F(DocumentClientTest, EntityWalksAreWholeWhileAFrameHandsOver) {
    constexpr int kBoxes = 64;
    constexpr int kHandOvers = 2000;
    newDocument();
    for (int i = 0; i < kBoxes; ++i) addBox(RkGePoint(i, 0, 0), RkGePoint(i + 1, 1, 1));
    HvUpdateElementEffect(nullptr);
    HvDbDatabase* database = workingDatabase();

    std::atomic<bool> done{false};
    std::thread frame([&] {
        HvFrameDrawingScope drawing;
        for (int i = 0; i < kHandOvers; ++i) HvUpdateElementEffect(nullptr);
        done = true;
    });
    int walks = 0;
    int wrong = 0;
    while (!done) {
        HvDbBlockTableRecordIterator* iterator = nullptr;
        ASSERT_EQ(database->newEntityIterator(iterator), Vand::eOk);
        int count = 0;
        for (; !iterator->done(); iterator->step()) ++count;
        delete iterator;
        if (count != kBoxes) ++wrong;
        ++walks;
    }
    frame.join();
    EXPECT_EQ(wrong, 0) << "of " << walks << " walks";
}

TEST_F(DocumentClientTest, ClientOwnedOutsideTheHostStopsAndJoinsOnDelete) {
    const std::size_t before = threadCount();
    auto* own = new HvRxDocClient();
    ASSERT_TRUE(own->startTimer(800));
    ASSERT_TRUE(own->startWorker());
    EXPECT_FALSE(own->startWorker());
    EXPECT_TRUE(own->wake());
    delete own;
    EXPECT_EQ(mTimers->runningCount(), 0);
    EXPECT_LE(threadCountDownTo(before), before);
}

namespace {

// The index of the first call that holds `part`, or the number of calls.
size_t indexHolding(const std::vector<std::wstring>& calls, const std::wstring& part) {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].find(part) != std::wstring::npos) return i;
    return calls.size();
}

}  // namespace

// Changes of the scene made outside a hand-over wait for the frame in
// progress, and run while the device's rendering threads are stopped: the
// model reset (which takes every scene node away) and the wink timer's blink.
TEST_F(DocumentClientTest, SceneChangesOutsideAHandOverWaitForTheFrameInProgress) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::wstring changeCall;
    };
    const std::vector<Case> cases{
        {"model reset", [] { workingDatabase()->resetmodel(); }, L" ending"},
        {"wink blink", [this] { mTimers->tick(); }, L" blink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxEntity* box = documentWithNodeBox();
        client()->winkSet()[box->objectId()] = workingDatabase();
        const std::wstring device = deviceOf(manager()->curDocument())->name;
        ASSERT_TRUE(waitIdle());
        world().updateDelayMs = 300;
        world().take();
        int frames = world().updates;
        client()->wake();
        // Usually caught mid-frame; on a slow machine the frame may be done already.
        ASSERT_TRUE(world().waitFor([&] { return world().drawing.load() || world().updates > frames; }));
        c.change();
        world().updateDelayMs = 0;

        const std::vector<std::wstring> calls = world().take();
        const size_t frame = indexOf(calls, device + L" update");
        const size_t stop = indexOf(calls, device + L" stopRendering");
        const size_t change = indexHolding(calls, c.changeCall);
        const size_t resume = indexOf(calls, device + L" resumeRendering");
        ASSERT_LT(resume, calls.size());
        EXPECT_LT(frame, stop) << "the change waited for the frame in progress";
        EXPECT_LT(stop, change);
        EXPECT_LT(change, resume);
        EXPECT_TRUE(client()->workerRecord()->drawingAllowed());
        ASSERT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
    }
}

// Any document's worker draws the current document: its frame holds back a
// hand-over of the current document as the current document's own worker does.
TEST_F(DocumentClientTest, AnotherDocumentsWorkerDrawingTheCurrentDocumentHoldsTheHandOverBack) {
    newDocument();
    HvRxDocClient* first = client();
    HvApDocument* current = newDocument();
    ASSERT_NE(client(), first);
    addBox();
    ASSERT_TRUE(world().waitFor(
        [&] { return first->workerRecord()->isIdle() && client()->workerRecord()->isIdle(); }));
    world().updateDelayMs = 300;
    world().take();
    first->wake();
    // The frame is marked on the record of the document drawn.
    ASSERT_TRUE(world().waitFor([&] { return !client()->workerRecord()->isIdle(); }, 5000));
    HvUpdateElementEffect(nullptr);
    world().updateDelayMs = 0;

    const std::wstring device = deviceOf(current)->name;
    const std::vector<std::wstring> calls = world().take();
    const size_t frame = indexOf(calls, device + L" update");
    const size_t stop = indexOf(calls, device + L" stopRendering");
    ASSERT_LT(stop, calls.size());
    EXPECT_LT(frame, stop) << "the hand-over waited for the other worker's frame";
    EXPECT_FALSE(workingDatabase()->ImpDatabase()->hasPending());
}

// The pending lists grow under the client's lock, which every hand-over
// holds while it reads and empties them (one inside a frame of the redraw
// worker too): closing an object opened for writing waits for a hand-over
// in progress instead of growing a list it is reading.
TEST_F(DocumentClientTest, ClosingAnObjectOpenedForWritingWaitsForAHandOverInProgress) {
    newDocument();
    BoxEntity* box = addBox();
    HvUpdateElementEffect(nullptr);
    HvDbImpDatabase* imp = workingDatabase()->ImpDatabase();
    HvDbLayerTable* layers = nullptr;
    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<void()> close;
        std::function<int32_t()> pending;
    };
    const std::vector<Case> cases{
        {"entity", [box] { box->setOpenMode(KtDb::kForWrite); }, [box] { box->close(); },
         [imp] { return imp->mModifiedEntities.length(); }},
        {"layer table",
         [&layers] { ASSERT_EQ(workingDatabase()->getLayerTable(layers, KtDb::kForWrite), Vand::eOk); },
         [&layers] { layers->close(); }, [imp] { return imp->mClosedObjects.length(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_FALSE(imp->hasPending());
        std::promise<void> holding;
        std::promise<void> release;
        std::thread handOver([&] {
            std::lock_guard<platform::ReentrantLock> lock(client()->lock());
            holding.set_value();
            release.get_future().wait();
        });
        holding.get_future().wait();
        auto closing = std::async(std::launch::async, c.close);
        const bool waited = closing.wait_for(100ms) == std::future_status::timeout;
        release.set_value();
        handOver.join();
        closing.get();
        EXPECT_TRUE(waited) << "the list grew while the hand-over held the lock";
        EXPECT_EQ(c.pending(), 1);
        HvUpdateElementEffect(nullptr);
    }
}

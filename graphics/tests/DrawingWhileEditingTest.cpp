// The document's redraw worker draws while the user's thread changes the
// scene: erases, adds, hides, highlights and moves entities, resets the
// model or opens a scene file in its place. Needs an X server.
#include "GraphicsTestSupport.h"
#include "X11TestWindow.h"

#include "database/HvApDocImpManager.h"
#include "database/HvApDocument.h"
#include "database/HvApInterface.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSpBox.h"

#include <osg/NodeCallback>
#include <osg/ShapeDrawable>
#include <osg/Viewport>
#include <osgGA/CameraManipulator>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Wakes the current document's redraw worker again and again, so that it
// draws one frame after the other, until it is deleted.
class ContinuousWaker {
public:
    explicit ContinuousWaker(HvRxDocClient* client)
        : mThread([this, client] {
              while (!mStop.load()) {
                  client->wake();
                  std::this_thread::yield();
              }
          }) {}
    ~ContinuousWaker() {
        mStop.store(true);
        mThread.join();
    }
    ContinuousWaker(const ContinuousWaker&) = delete;
    ContinuousWaker& operator=(const ContinuousWaker&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

RkDbEntity* addBox(HvDbDatabase* db, double x) {
    auto* box = new HvSpBox();
    box->Center(RkGePoint(x, 0, 0));
    box->LengthX(1);
    box->LengthY(1);
    box->LengthZ(1);
    box->setColor(HvDbCmColor(200, 40, 40));
    box->ChangeAttribute(1);
    EXPECT_EQ(db->addKtDbEntity(box), Vand::eOk);
    box->close();
    return box;
}

// Opens the entity for writing, lets `change` change it and closes it, as
// the viewer's commands do.
template <typename Change>
void changeEntity(const DbObjectId& id, Change change) {
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false) != Vand::eOk) return;
    if (RkDbEntity* entity = RkDbEntity::cast(object)) {
        change(entity);
        entity->close();
    }
}

// Where the worker's cull traversal and the test's thread meet: the cull,
// on reaching the node that carries PauseInCull, says so and waits until
// the test has asked for its change and the change has returned, or for a
// tenth of a second when the change waits for the frame (as it must).
struct CullMeeting {
    std::mutex mutex;
    std::condition_variable changed;
    bool culling = false;
    bool changeAsked = false;
    bool changeReturned = false;
    // Whether the change had returned when the cull went on: it was made
    // while the frame was in progress.
    bool returnedDuringCull = false;
    bool cullWentOn = false;
    // Called by the cull when it stops and again when it goes on, when set.
    std::function<void()> onStop;
    std::function<void()> onGoOn;
};

class PauseInCull : public osg::NodeCallback {
public:
    explicit PauseInCull(CullMeeting* meeting) : mMeeting(meeting) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override {
        // A change that went ahead has freed this callback with the node.
        CullMeeting* meeting = mMeeting;
        {
            std::unique_lock<std::mutex> lock(meeting->mutex);
            if (!meeting->culling) {
                meeting->culling = true;
                if (meeting->onStop) meeting->onStop();
                meeting->changed.notify_all();
                meeting->changed.wait(lock, [meeting] { return meeting->changeAsked; });
                meeting->returnedDuringCull =
                    meeting->changed.wait_for(lock, 100ms, [meeting] { return meeting->changeReturned; });
                if (meeting->onGoOn) meeting->onGoOn();
                meeting->cullWentOn = true;
                meeting->changed.notify_all();
            }
        }
        visitor->traverse(*node);
    }

private:
    CullMeeting* mMeeting;
};

// Counts the frames that cull the node it is set on.
class CountCulls : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override {
        ++mCount;
        traverse(node, visitor);
    }
    int count() const { return mCount.load(); }

private:
    std::atomic<int> mCount{0};
};

// A document on a window of its own, seen from where its boxes (along x
// from 0 to 16) are in view.
class DrawingWhileEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mWindow.valid());
        mSession = std::make_unique<ModelSession>(renderModelProgram(), mWindow.handle());
        ASSERT_TRUE(mSession->ready()) << mSession->error();
        mClient = hvCurrentDocClient();
        ASSERT_NE(mClient, nullptr);
        ASSERT_TRUE(mClient->workerRunning());
        mView = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        ASSERT_NE(mView, nullptr);
        mView->setView(RkGePoint(8, -20, 12), RkGePoint(8, 0, 0), RkGeVector(0, 0, 1), 0, 0, 0);
    }
    void TearDown() override { mSession.reset(); }

    HvDbDatabase* db() const { return mSession->database(); }
    // How many entities the working database holds.
    int entityCount() const {
        HvDbBlockTableRecordIterator* iterator = nullptr;
        if (db()->newEntityIterator(iterator) != Vand::eOk || !iterator) return -1;
        std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
        int count = 0;
        for (iterator->start(); !iterator->done(); iterator->step()) ++count;
        return count;
    }

    // Has the worker stop in the middle of culling `group` in its next
    // frame, runs `change` on this thread meanwhile and lets the worker go
    // on once the change returns (or after a tenth of a second when the
    // change waits for the frame). False when no frame reached the group.
    bool changeWhileCulling(osg::Group* group, CullMeeting& meeting, const std::function<void()>& change) {
        {
            HvSceneChangeScope drawingHeld;
            if (!drawingHeld.holds()) return false;
            group->setCullCallback(new PauseInCull(&meeting));
        }
        {
            // The worker may be between frames, or in one that began before
            // the callback was set: wake until a frame reaches the node.
            std::unique_lock<std::mutex> lock(meeting.mutex);
            for (int tries = 0; !meeting.culling && tries < 2000; ++tries) {
                lock.unlock();
                mClient->wake();
                lock.lock();
                meeting.changed.wait_for(lock, 10ms, [&] { return meeting.culling; });
            }
            if (!meeting.culling) return false;
            meeting.changeAsked = true;
            meeting.changed.notify_all();
        }
        change();
        std::unique_lock<std::mutex> lock(meeting.mutex);
        meeting.changeReturned = true;
        meeting.changed.notify_all();
        // The cull goes on, with returnedDuringCull saying how it found the change.
        meeting.changed.wait(lock, [&] { return meeting.cullWentOn; });
        return true;
    }
    unsigned frameNumber() const { return mView->kernel()->getFrameStamp()->getFrameNumber(); }

    // What a frame reads of the main camera: its view and projection
    // matrices and its viewport.
    struct CameraState {
        osg::Matrixd view;
        osg::Matrixd projection;
        osg::Vec4d viewport;
        bool operator==(const CameraState&) const = default;
    };
    CameraState cameraState() const {
        const osg::Camera* camera = mView->kernel()->getCamera();
        const osg::Viewport* viewport = camera->getViewport();
        return {camera->getViewMatrix(), camera->getProjectionMatrix(),
                viewport ? osg::Vec4d(viewport->x(), viewport->y(), viewport->width(), viewport->height())
                         : osg::Vec4d()};
    }
    // Whether the camera, read while no frame is drawn, is the one the
    // camera manipulator gives.
    bool cameraFollowsManipulator() const {
        HvSceneChangeScope drawingHeld;
        const osgGA::CameraManipulator* manipulator = mView->kernel()->getCameraManipulator();
        return manipulator && mView->kernel()->getCamera()->getViewMatrix() == manipulator->getInverseMatrix();
    }

    TestWindow mWindow{320, 240};
    std::unique_ptr<ModelSession> mSession;
    HvRxDocClient* mClient = nullptr;
    RkGsOsgView* mView = nullptr;
};

// Changes that take the entities' scene groups away on the user's thread
// wait for the frame that is culling them: a model reset and a scene file
// opened in place of the scene.
TEST_F(DrawingWhileEditingTest, ChangesThatFreeTheSceneWaitForTheFrameThatIsCullingIt) {
    TestFolder folder;
    const fs::path sceneFile = folder / "other.osg";
    osg::ref_ptr<osg::Geode> otherScene = new osg::Geode();
    otherScene->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 2.0f)));
    ASSERT_TRUE(writeSceneNode(*otherScene, sceneFile));
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The scene file goes last: the model's groups stay out of the scene after it.
    const std::vector<Case> cases{
        {"model reset", [this] { db()->resetmodel(); }},
        {"scene file opened",
         [&] {
             responder->queueFileName(sceneFile.wstring());
             mView->openSceneFile();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RkDbEntity*> boxes;
        for (int i = 0; i < 12; ++i) boxes.push_back(addBox(db(), i * 1.5));
        hvedCommand(L"redrawall");
        auto* node = dynamic_cast<RkGsOsgNode*>(boxes.front()->gsNode());
        ASSERT_TRUE(node && node->getOsgGroup());

        // The worker stops in the middle of culling a group the change frees.
        CullMeeting meeting;
        ASSERT_TRUE(changeWhileCulling(node->getOsgGroup(), meeting, c.change));
        EXPECT_FALSE(meeting.returnedDuringCull);

        // The changed scene draws.
        const unsigned before = frameNumber();
        hvedCommand(L"redrawall");
        mView->update();
        EXPECT_GT(frameNumber(), before);
        EXPECT_EQ(countNamed(mView->kernel()->sceneGroup(), "layerSecondGroup"), 0);
    }
}

TEST_F(DrawingWhileEditingTest, TheWorkerDrawsWhileEntitiesAreErasedAddedAndChanged) {
    std::vector<DbObjectId> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back(addBox(db(), i * 1.5)->objectId());
    hvedCommand(L"redrawall");

    const unsigned before = frameNumber();
    {
        ContinuousWaker waker(mClient);
        for (int round = 0; round < 10; ++round) {
            // Erased as the delete command erases them, then new ones.
            for (size_t i = 0; i < 4; ++i) changeEntity(boxes[i], [](RkDbEntity* entity) { entity->erase(1); });
            hvedCommand(L"redrawall");
            boxes.erase(boxes.begin(), boxes.begin() + 4);
            for (int i = 0; i < 4; ++i) boxes.push_back(addBox(db(), (round * 4 + i) % 12 * 1.5)->objectId());
            hvedCommand(L"redrawall");
            changeEntity(boxes[0], [](RkDbEntity* entity) { entity->setVisibility(KtDb::kInvisible); });
            changeEntity(boxes[1], [](RkDbEntity* entity) { entity->highlight(); });
            changeEntity(boxes[2], [round](RkDbEntity* entity) {
                RkGeMatrix moved;
                moved.setTranslation(RkGeVector(0, 0, round % 3));
                entity->transformBy(moved);
            });
            hvedCommand(L"redrawall");
        }
    }
    EXPECT_GT(frameNumber(), before) << "the worker drew meanwhile";
    // Twelve boxes stand in the scene, each once.
    int drawn = 0;
    for (const DbObjectId& id : boxes) {
        auto* entity = RkDbEntity::cast(id.object());
        auto* node = entity ? dynamic_cast<RkGsOsgNode*>(entity->gsNode()) : nullptr;
        osg::Group* group = node ? node->getOsgGroup() : nullptr;
        if (group && group->getNumParents() == 1) ++drawn;
    }
    EXPECT_EQ(drawn, 12);
}

// Changes of the render state the frame reads (wireframe and fill, face
// culling, the block's colour) wait for the frame in progress: none is made
// while the worker culls.
TEST_F(DrawingWhileEditingTest, RenderStateChangesWaitForTheFrameInProgress) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const uint32_t blue = 0xff0000;
    const std::vector<Case> cases{
        {"wireframe", [this] { mView->setWorkMode(2); }},
        {"filled", [this] { mView->setWorkMode(8); }},
        {"front faces culled", [this] { mView->setFrontFaceCulling(1); }},
        {"back faces culled", [this] { mView->setBackFaceCulling(1); }},
        {"no culling", [this] {
             mView->setFrontFaceCulling(0);
             mView->setBackFaceCulling(0);
         }},
        {"block colour", [this, &blue] { mView->setBlockColor(&blue); }},
    };
    RkDbEntity* box = addBox(db(), 0);
    hvedCommand(L"redrawall");
    auto* node = dynamic_cast<RkGsOsgNode*>(box->gsNode());
    ASSERT_TRUE(node && node->getOsgGroup());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CullMeeting meeting;
        const bool culled = changeWhileCulling(node->getOsgGroup(), meeting, c.change);
        {
            HvSceneChangeScope drawingHeld;
            node->getOsgGroup()->setCullCallback(nullptr);
        }
        ASSERT_TRUE(culled);
        EXPECT_FALSE(meeting.returnedDuringCull) << "the change was made while the frame culled";
    }
    // The states asked for are drawn.
    mView->setWorkMode(2);
    const unsigned before = frameNumber();
    mView->update();
    EXPECT_GT(frameNumber(), before);
    osg::StateSet* state = mView->kernel()->sceneGroup()->getStateSet();
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state->getAttribute(osg::StateAttribute::POLYGONMODE), nullptr);
}

// Camera changes made on the user's thread while the worker draws a frame
// (zoom all, a zoom to extents, a centring, the view's area, the manipulator
// of a path recording) wait for that frame: it draws the old camera whole,
// none of it changed under it. The changed camera then draws with the frame
// that the change, as the program makes it, asks for, and no further wake-up.
TEST_F(DrawingWhileEditingTest, CameraChangesWaitForTheFrameInProgressAndTheNewCameraDraws) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The view's area and the manipulator go last: they stay as changed.
    const std::vector<Case> cases{
        {"zoom all",
         [this] {
             mView->home(1.0);
             hvedCommand(L"redrawall");
         }},
        {"zoom to extents", [this] { mView->zoomExtents(RkGePoint(0, -1, -1), RkGePoint(4, 1, 1)); }},
        {"centre on a point",
         [this] {
             mView->centerOnPoint(12, 0, 0);
             hvedCommand(L"redrawall");
         }},
        {"view area",
         [this] {
             mView->setViewArea(0, 0, 200, 100);
             mView->applyViewArea();
             hvedCommand(L"redrawall");
         }},
        {"path recording",
         [this] {
             mView->startPathRecording();
             hvedCommand(L"redrawall");
         }},
    };
    std::vector<RkDbEntity*> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back(addBox(db(), i * 1.5));
    hvedCommand(L"redrawall");
    auto* node = dynamic_cast<RkGsOsgNode*>(boxes.front()->gsNode());
    ASSERT_TRUE(node && node->getOsgGroup());
    // The frames, whichever thread draws them, counted where they cull the scene.
    osg::ref_ptr<CountCulls> frames = new CountCulls();
    osg::Group* scene = mView->kernel()->sceneGroup();
    {
        HvSceneChangeScope drawingHeld;
        scene->setCullCallback(frames);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A view from afar, drawn, so that every change moves the camera.
        mView->setView(RkGePoint(8, -60, 30), RkGePoint(8, 0, 0), RkGeVector(0, 0, 1), 0, 0, 0);
        ASSERT_TRUE(cameraFollowsManipulator());
        CameraState before;
        {
            HvSceneChangeScope drawingHeld;
            before = cameraState();
        }
        CullMeeting meeting;
        CameraState atStop, atGoOn;
        int stoppedFrame = 0;
        meeting.onStop = [&] { atStop = cameraState(); };
        meeting.onGoOn = [&] {
            atGoOn = cameraState();
            stoppedFrame = frames->count();
        };
        const bool culled = changeWhileCulling(node->getOsgGroup(), meeting, c.change);
        {
            HvSceneChangeScope drawingHeld;
            node->getOsgGroup()->setCullCallback(nullptr);
        }
        ASSERT_TRUE(culled);
        EXPECT_FALSE(meeting.returnedDuringCull) << "the camera was changed while the frame culled";
        EXPECT_TRUE(atStop == atGoOn) << "the frame's camera changed under it";
        EXPECT_TRUE(atStop == before) << "the frame drew neither the old camera nor the new one";

        // A frame follows that draws the changed camera.
        bool drawn = false;
        for (int tries = 0; tries < 300 && !drawn; ++tries) {
            drawn = frames->count() > stoppedFrame && cameraFollowsManipulator();
            if (!drawn) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(drawn) << "no frame drew the changed camera";
        HvSceneChangeScope drawingHeld;
        EXPECT_FALSE(cameraState() == before) << "the change left the camera as it was";
    }
    HvSceneChangeScope drawingHeld;
    scene->setCullCallback(nullptr);
}

// A change made inside another (a command that holds drawing back around a
// camera change that holds it too) leaves the rendering threads to the
// outer one: they stay stopped until it ends, and then run again.
TEST_F(DrawingWhileEditingTest, ANestedChangeLeavesTheRenderingThreadToTheOuterOne) {
    mView->startRendering();
    ASSERT_TRUE(mView->hasRenderingThread());
    {
        HvSceneChangeScope outer;
        ASSERT_TRUE(outer.holds());
        EXPECT_FALSE(mView->hasRenderingThread());
        {
            HvSceneChangeScope inner;
            EXPECT_TRUE(inner.holds());
            EXPECT_FALSE(mView->hasRenderingThread());
        }
        EXPECT_FALSE(mView->hasRenderingThread()) << "rendering went on inside the outer change";
    }
    EXPECT_TRUE(mView->hasRenderingThread()) << "the rendering thread stopped for the changes did not run again";
    // A single frame ends the continuous drawing.
    mView->update();
    EXPECT_FALSE(mView->hasRenderingThread());
}

// A document given a new database deletes the one it owned, with every
// entity and scene node: not while a frame culls them.
TEST_F(DrawingWhileEditingTest, ReplacingTheDocumentsDatabaseWaitsForTheFrameCullingIt) {
    HvApDocument* document = hvDocManagerPtr()->curDocument();
    ASSERT_NE(document, nullptr);
    document->SetCurDbForDocument(nullptr);  // from now on the document owns its database
    std::vector<RkDbEntity*> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back(addBox(db(), i * 1.5));
    hvedCommand(L"redrawall");
    auto* node = dynamic_cast<RkGsOsgNode*>(boxes.front()->gsNode());
    ASSERT_TRUE(node && node->getOsgGroup());
    // The group may outlive its entity in the scene: it is kept, and freed of
    // the pausing callback before the meeting goes.
    osg::ref_ptr<osg::Group> group = node->getOsgGroup();
    ASSERT_EQ(entityCount(), 12);

    CullMeeting meeting;
    const bool culled =
        changeWhileCulling(group.get(), meeting, [document] { document->SetCurDbForDocument(nullptr); });
    {
        HvSceneChangeScope drawingHeld;
        group->setCullCallback(nullptr);
    }
    ASSERT_TRUE(culled);
    EXPECT_FALSE(meeting.returnedDuringCull);
    // The document holds another, empty database (the heap may give it the
    // old one's address).
    EXPECT_EQ(entityCount(), 0);

    // The new, empty database draws.
    addBox(db(), 3);
    const unsigned before = frameNumber();
    hvedCommand(L"redrawall");
    mView->update();
    EXPECT_GT(frameNumber(), before);
}

}  // namespace

// The document's redraw worker draws frame after frame while the user's
// thread erases, adds, hides, highlights and moves entities. Needs an X server.
#include "GraphicsTestSupport.h"
#include "X11TestWindow.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSpBox.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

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

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

DbObjectId addBox(HvDbDatabase* db, double x) {
    auto* box = new HvSpBox();
    box->Center(RkGePoint(x, 0, 0));
    box->LengthX(1);
    box->LengthY(1);
    box->LengthZ(1);
    box->setColor(HvDbCmColor(200, 40, 40));
    box->ChangeAttribute(1);
    DbObjectId id;
    EXPECT_EQ(db->addKtDbEntity(id, box), Vand::eOk);
    box->close();
    return id;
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

TEST(DrawingWhileEditingTest, TheWorkerDrawsWhileEntitiesAreErasedAddedAndChanged) {
    TestWindow window(320, 240);
    ASSERT_TRUE(window.valid());
    ModelSession session(renderModelProgram(), window.handle());
    ASSERT_TRUE(session.ready()) << session.error();
    HvDbDatabase* db = session.database();
    HvRxDocClient* client = hvCurrentDocClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->workerRunning());
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_NE(view, nullptr);

    std::vector<DbObjectId> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back(addBox(db, i * 1.5));
    hvedCommand(L"redrawall");
    view->setView(RkGePoint(8, -20, 12), RkGePoint(8, 0, 0), RkGeVector(0, 0, 1), 0, 0, 0);

    {
        ContinuousWaker waker(client);
        for (int round = 0; round < 60; ++round) {
            // Erased as the delete command erases them.
            for (size_t i = 0; i < 4; ++i) changeEntity(boxes[i], [](RkDbEntity* entity) { entity->erase(1); });
            hvedCommand(L"redrawall");
            boxes.erase(boxes.begin(), boxes.begin() + 4);
            for (int i = 0; i < 4; ++i) boxes.push_back(addBox(db, (round * 4 + i) % 12 * 1.5));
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
    EXPECT_EQ(countNamed(view->kernel()->sceneGroup(), "layerSecondGroup"), 1);
}

}  // namespace

namespace {

TEST(DrawingWhileEditingTest, TheWorkerDrawsWhileTheModelIsReset) {
    TestWindow window(320, 240);
    ASSERT_TRUE(window.valid());
    ModelSession session(renderModelProgram(), window.handle());
    ASSERT_TRUE(session.ready()) << session.error();
    HvDbDatabase* db = session.database();
    HvRxDocClient* client = hvCurrentDocClient();
    ASSERT_NE(client, nullptr);
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_NE(view, nullptr);
    view->setView(RkGePoint(8, -20, 12), RkGePoint(8, 0, 0), RkGeVector(0, 0, 1), 0, 0, 0);
    const unsigned firstFrame = view->kernel()->getFrameStamp()->getFrameNumber();
    {
        ContinuousWaker waker(client);
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 12; ++i) addBox(db, i * 1.5);
            hvedCommand(L"redrawall");
            db->resetmodel();
            hvedCommand(L"redrawall");
        }
    }
    std::printf("frames %u\n", view->kernel()->getFrameStamp()->getFrameNumber() - firstFrame);
}

}  // namespace

/*
 * Checks the solidpanel commands that append shapes, build a spatial index, load model files,
 * render off screen and write slices. Questions a command asks are answered by a scripted
 * responder, whose answers must be queued before the command runs and which also records each
 * dialog for later checks. The commands' results are then read from the model, from the database's
 * index manager, from the calls recorded by the fake views or from the files on disk. Folders and
 * file names for images and slices come from the user settings, which the tests set before the
 * run.
 */
#include "PluginsTestSupport.h"

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/RkDbEntity.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSp3ds.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpIve.h"
#include "spatial/HvOctfinder.h"
#include "spatial/HvOctreeIndex.h"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace {

// One letter is content enough, since the tests compare the paths taken and not a model read from
// the file.
void writeTileFile(const fs::path& file) {
    fs::create_directories(file.parent_path());
    writeTestFile(file, "x");
}

class SolidpanelShapesTest : public PluginsTest {
protected:
    void SetUp() override {
        PluginsTest::SetUp();
        ASSERT_TRUE(loadSolidpanel());
        // The sink is replaced for the whole process, so the former one is kept and put back in
        // TearDown.
        mPreviousSink = platform::setPromptSink(mPrompts);
    }
    void TearDown() override {
        // The former sink returns before the base class takes its own setup down.
        platform::setPromptSink(mPreviousSink);
        PluginsTest::TearDown();
    }
    // Shared between the fixture, which queues answers and reads the record, and the platform
    // layer, which asks it.
    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts = std::make_shared<platform::ScriptedPromptResponder>();
    std::shared_ptr<platform::PromptSink> mPreviousSink;
};

TEST_F(SolidpanelShapesTest, SampleShapesCarryTheirSizesAndTheRandomOnesFollowTheRunTimeSequence) {
    EXPECT_EQ(hvedCommand(L"HELLO"), kHvedCommandRan);
    ASSERT_EQ(mPrompts->messageBoxes().size(), 1u);
    EXPECT_EQ(mPrompts->messageBoxes()[0].text, L"Hello, Rk Murovantex 1.0!");

    hvedCommand(L"drawshape");
    hvedCommand(L"drawSolidpartsAll");
    // Entities come back in the order they were appended: the cylinder of drawshape first, then
    // the combo of drawSolidpartsAll.
    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 2u);
    auto* cylinder = HvSpCylinder::cast(entities[0]);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->Radius(), 50);
    EXPECT_EQ(cylinder->Height(), 200);
    EXPECT_EQ(cylinder->color().red(), 165);
    EXPECT_EQ(cylinder->color().green(), 65);
    EXPECT_EQ(cylinder->color().blue(), 3);
    auto* combo = HvSpComboX::cast(entities[1]);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Center().x, 600);
    EXPECT_EQ(combo->LengthX(), 50);
    EXPECT_EQ(combo->LengthZ(), 70);
    EXPECT_EQ(combo->color().red(), 255);

    // The two shapes above must go first, so that index 0 below is the first random shape.
    hvedCommand(L"earseall");
    // The seed fixes the whole sequence. The figures below hold for this seed and for the order in
    // which the command draws its numbers; one draw added or moved changes them.
    platform::crtSrand(1);
    hvedCommand(L"randshapes");
    entities = modelEntities();
    ASSERT_EQ(entities.size(), 400u);
    auto* first = HvSpCylinder::cast(entities[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Center().x, -459000);
    EXPECT_EQ(first->Center().y, 17967000);
    EXPECT_EQ(first->Center().z, 628400);
    EXPECT_EQ(first->Height(), 795000);
    EXPECT_EQ(first->Radius(), 306704);
    EXPECT_EQ(first->colorIndex(), 2);
    // Indexes 199 and 200 are the two sides of the border between the kinds: the cylinders end at
    // the 200th entity and the boxes begin after it.
    EXPECT_NE(HvSpCylinder::cast(entities[199]), nullptr);
    auto* box = HvSpBox::cast(entities[200]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->colorIndex(), 3);
}

TEST_F(SolidpanelShapesTest, EachOctreeRunAddsOneIndexAndAManagerIsMadeWhenNoneIsAttached) {
    addBox({0, 0, 0});
    addBox({100, 100, 100});
    HvOctfinder* manager = nullptr;
    workingDb()->getOctfinder(manager, KtDb::kForRead);
    // With no manager attached, the next command has to make one itself.
    ASSERT_EQ(manager, nullptr);

    hvedCommand(L"drawOctreeBox");
    workingDb()->getOctfinder(manager, KtDb::kForRead);
    ASSERT_NE(manager, nullptr);
    IndexBase* found = nullptr;
    ASSERT_TRUE(manager->FindIndex(found, L"OctreeIndexTest"));
    // FindIndex hands out the base type; the cast proves that an octree was filed under that name
    // and gives access to its depth and count.
    auto* octree = dynamic_cast<HvOctreeIndex*>(found);
    ASSERT_NE(octree, nullptr);
    EXPECT_EQ(octree->GetDeep(), 5);
    // The two boxes added above are the two models filed.
    EXPECT_EQ(octree->GetModelCount(), 2);
    // Emptied here so that the check after the next run sees that run alone.
    world().take();
    hvedCommand(L"drawOctreeBox");
    EXPECT_TRUE(takeHandedOver().empty()) << "filing entities in the index reports nothing";

    // The manager in place is replaced by a new one without any index. From here the old pointer
    // is only compared, never followed, until it is filled in again.
    hvedCommand(L"createIndexManager");
    HvOctfinder* fresh = nullptr;
    workingDb()->getOctfinder(fresh, KtDb::kForRead);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, manager);
    EXPECT_FALSE(fresh->FindIndex(found, L"OctreeIndexTest"));
    // The command uses the manager now attached and files its index there, instead of making
    // another.
    hvedCommand(L"drawOctreeBox");
    EXPECT_TRUE(fresh->FindIndex(found, L"OctreeIndexTest"));

    // Unloading the module takes its manager out of the database.
    unloadSolidpanel();
    // The pointer still holds an older address, so null afterwards shows that the call itself
    // reports the missing manager.
    workingDb()->getOctfinder(manager, KtDb::kForRead);
    EXPECT_EQ(manager, nullptr);
}

TEST_F(SolidpanelShapesTest, ModelFilesAskForAFileAndACancelledQuestionAppendsNothing) {
    // An empty answer stands for a cancelled dialog. It is queued first because the command asks
    // while it runs.
    mPrompts->queueFileName(std::nullopt);
    hvedCommand(L"load3ds");
    mPrompts->queueFileName(std::nullopt);
    hvedCommand(L"loaddxf");
    EXPECT_TRUE(modelEntities().empty());
    // Cancelled questions are recorded as well, one for each command.
    ASSERT_EQ(mPrompts->fileDialogs().size(), 2u);
    EXPECT_EQ(mPrompts->fileDialogs()[0].filter, L"Solution Files (*.3ds)|*.3ds||");
    EXPECT_EQ(mPrompts->fileDialogs()[0].defaultExtension, L"3ds");
    EXPECT_EQ(mPrompts->fileDialogs()[0].fileName, L".3ds");
    EXPECT_EQ(mPrompts->fileDialogs()[1].filter, L"Solution Files (*.dxf)|*.dxf||");

    // The test writes no file at either path: the commands append an entity for the path they are
    // given.
    mPrompts->queueFileName(L"/models/a.3ds");
    hvedCommand(L"load3ds");
    mPrompts->queueFileName(L"/models/b.dxf");
    hvedCommand(L"loaddxf");
    const std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 2u);
    ASSERT_NE(HvSp3ds::cast(entities[0]), nullptr);
    // The two loaders differ here: a 3ds entity starts at transparency 50, a dxf entity at 0.
    EXPECT_EQ(entities[0]->transparency(), 50);
    ASSERT_NE(HvSpDxf::cast(entities[1]), nullptr);
    EXPECT_EQ(entities[1]->transparency(), 0);
}

TEST_F(SolidpanelShapesTest, TileFilesAreTakenWhereTheyBearTheirFolderNameAndOsgIsTheFallback) {
    TestFolder tiles;
    // "b/other.ive" does not bear its folder's name and is passed over. "c/c.osg" does, but must
    // not be taken as long as the walk finds ".ive" tiles, so "c" gives "c/d/d.ive" instead.
    for (const char* file : {"Data.ive", "a/a.ive", "a/z/z.ive", "b/other.ive", "c/c.osg", "c/d/d.ive",
                             "elsewhere/link/link.ive"})
        writeTileFile(tiles / file);
    // A link is never followed, though its target holds a tile of its name.
    fs::create_directory_symlink(tiles / "elsewhere/link", tiles / "b/link");
    mPrompts->queueFileName(platform::utf8ToWide(tiles.path().string()));
    hvedCommand(L"loadIve");
    std::vector<std::string> taken;
    for (RkDbEntity* entity : modelEntities()) {
        auto* ive = HvSpIve::cast(entity);
        ASSERT_NE(ive, nullptr);
        // Paths are made relative to the temporary folder and kept in model order, so the
        // comparison checks the order of the walk as well.
        taken.push_back(fs::relative(platform::wideToUtf8(ive->ModelPath()), tiles.path()).string());
    }
    // Names in order without regard to case: "a" (its tile ends its walk
    // before "z"), "b" (no tile of its name), "c" (its sub-folder "d"),
    // "Data.ive" (which ends the root's walk before "elsewhere").
    EXPECT_EQ(taken, (std::vector<std::string>{"a/a.ive", "c/d/d.ive", "Data.ive"}));
    EXPECT_EQ(mPrompts->fileDialogs().back().title, L"从下面选文件夹目录:");
    EXPECT_TRUE(mPrompts->fileDialogs().back().pickFolder);

    // Without any ".ive" tile the walk looks for ".osg" by the same rule.
    hvedCommand(L"earseall");
    TestFolder osg;
    writeTileFile(osg / "c/c.osg");
    // The name contains ".ive" without ending in it. Were it counted as a tile, the search for
    // ".osg" would not begin.
    writeTileFile(osg / "e/e.ive.bak");
    mPrompts->queueFileName(platform::utf8ToWide(osg.path().string()));
    hvedCommand(L"loadIve");
    const std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(platform::wideToUtf8(HvSpIve::cast(entities[0])->ModelPath()), (osg / "c/c.osg").string());

    // Cancelling leaves the one entity from the run before.
    mPrompts->queueFileName(std::nullopt);
    hvedCommand(L"loadIve");
    EXPECT_EQ(modelEntities().size(), 1u);
}

TEST_F(SolidpanelShapesTest, OffScreenRendersOneImageWithTheMainViewsCameraAndTheCheckRunsInTheFirstView) {
    const DbObjectId id = addBox({0, 0, 0});
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    ASSERT_NE(manager, nullptr);
    // The manager keeps the off-screen device apart from the one whose first view is the main
    // view.
    ASSERT_NE(manager->offscreenDevice(), nullptr);
    RkGsView* offscreenView = manager->offscreenDevice()->viewAt(0);
    ASSERT_NE(offscreenView, nullptr);
    RkGsView* main = manager->device()->viewAt(0);
    ASSERT_NE(main, nullptr);
    // Six different coordinates, so that an eye and a target mixed up on the way to the off-screen
    // view would show.
    main->setView(RkGePoint(1, 2, 3), RkGePoint(4, 5, 6), RkGeVector(0, 0, 1), 0, 0, 0);
    // The "%d" takes the image's number; the single image gets 0 and becomes "frame0.jpg".
    platform::SettingsStore::user().setString(L"Tarnel\\RkStratahub\\Solidpanel", L"SnapshotPattern",
                                              platform::utf8ToWide((mUserFolders / "shots/frame%d.jpg").string()));
    // Drops what the views recorded so far, so that the counts below belong to the command.
    world().take();
    hvedCommand(L"OffScreen");
    // A static cast does no check: it relies on the test support making its views as FakeView.
    auto* fakeOffscreen = static_cast<FakeView*>(offscreenView);
    EXPECT_EQ(fakeOffscreen->eyePoint.x, 1);
    EXPECT_EQ(fakeOffscreen->targetPoint.z, 6);
    EXPECT_EQ(fakeOffscreen->up.z, 1);
    const std::wstring name = fakeOffscreen->name;
    // The model holds one box, so one entity goes to the view; the check with the id further down
    // proves it is that box.
    EXPECT_EQ(world().matching(name + L" addToScene").size(), 1u);
    const std::vector<std::wstring> captures = world().matching(name + L" captureToFileAtSize");
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0], name + L" captureToFileAtSize " +
                               platform::utf8ToWide((mUserFolders / "shots/frame0.jpg").string()) + L" 500x500");
    // The test never makes this folder, so the command has to.
    EXPECT_TRUE(fs::is_directory(mUserFolders / "shots"));
    EXPECT_EQ(world().matching(name + L" addToScene " + std::to_wstring(id.asIntId())).size(), 1u);

    hvedCommand(L"CollisionCheck");
    // The call is looked for under the main view's name, since the off-screen view must not be the
    // one that checks.
    EXPECT_EQ(world().matching(static_cast<FakeView*>(main)->name + L" checkSelectionInterference").size(), 1u);
}

TEST_F(SolidpanelShapesTest, FileCliceWritesTheModelAsSlicesThatReadBack) {
    addBox({0, 0, 0});
    addBox({50, 0, 0});
    hvedCommand(L"FileClice");
    const fs::path folder = mUserFolders / "data/Solidpanel/slices";
    ASSERT_TRUE(fs::exists(folder / "SliceIndex.hvb")) << "default folder and index name";

    // The settings change while the module stays loaded; the second run must read them anew to
    // write into "cut".
    platform::SettingsStore::user().setString(L"Tarnel\\RkStratahub\\Solidpanel", L"SliceFolder",
                                              platform::utf8ToWide((mUserFolders / "cut").string()));
    platform::SettingsStore::user().setString(L"Tarnel\\RkStratahub\\Solidpanel", L"SliceIndexName", L"idx");
    hvedCommand(L"FileClice");
    ASSERT_TRUE(fs::exists(mUserFolders / "cut/idx.hvb"));

    // Read into a database of its own, so that the boxes counted come from the slices and not from
    // the working model.
    HvDbDatabase copy;
    ASSERT_EQ(copy.readFile(platform::utf8ToWide((mUserFolders / "cut/idx.hvb").string()).c_str()), Vand::eOk);
    HvDbBlockTableRecordIterator* iterator = nullptr;
    // The iterator belongs to the caller and is deleted after the loop.
    ASSERT_EQ(copy.newEntityIterator(iterator, true, true), Vand::eOk);
    int boxes = 0;
    for (; !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        // An entity that cannot be opened is passed over; the loop still steps on, and the count
        // at the end reveals the loss.
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk) continue;
        if (HvSpBox::cast(entity)) ++boxes;
        // Each entity opened by the iterator is closed before the next step.
        entity->close();
    }
    delete iterator;
    EXPECT_EQ(boxes, 2);
}

// A slice folder or index name longer than the slicer takes writes no slice
// anywhere: neither into the working folder nor into the folder set.
TEST_F(SolidpanelShapesTest, FileCliceWithAFolderOrNameTooLongWritesNothing) {
    addBox({0, 0, 0});
    const fs::path work = mUserFolders / "work";
    fs::create_directories(work);
    // The working folder is the whole process's, so it is kept here and restored at the end.
    // Moving into an empty one makes a slice written to a relative path visible.
    const fs::path before = fs::current_path();
    fs::current_path(work);
    // Each case has one overlong part and one that fits: a folder of more than 160 characters with
    // "idx", then a usable folder with a name of 300.
    const fs::path longFolder = mUserFolders / std::string(160, 'f');
    const struct {
        std::wstring folder;
        std::wstring name;
    } cases[] = {
        {platform::utf8ToWide(longFolder.string()), L"idx"},
        {platform::utf8ToWide((mUserFolders / "cut").string()), std::wstring(300, L'n')},
    };
    for (const auto& c : cases) {
        platform::SettingsStore::user().setString(L"Tarnel\\RkStratahub\\Solidpanel", L"SliceFolder", c.folder);
        platform::SettingsStore::user().setString(L"Tarnel\\RkStratahub\\Solidpanel", L"SliceIndexName", c.name);
        hvedCommand(L"FileClice");
        // The message is evaluated only when the check fails, and then the folder has a first
        // entry to name; on an empty folder that iterator could not be followed.
        EXPECT_TRUE(fs::is_empty(work)) << fs::begin(fs::directory_iterator(work))->path();
        const fs::path folder = platform::pathFromText(platform::wideToUtf8(c.folder));
        // The folder may have been made or not; what counts is that no slice lies in it.
        EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << folder;
    }
    fs::current_path(before);
}

}  // namespace

// Scene files of a view: the written scene, paged level-of-detail sets and
// opening a scene file through the file question.
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSpBox.h"

#include <gtest/gtest.h>
#include <osg/Camera>
#include <osg/PagedLOD>
#include <osg/ShapeDrawable>
#include <osgDB/ReadFile>
#include <osgGA/CameraManipulator>

namespace {

namespace fs = std::filesystem;

// A small scene: one box of the given size.
osg::ref_ptr<osg::Geode> boxScene(float size) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    // Centred on the origin with size as the full edge length, so boxes of different sizes share
    // one centre; the check of a level's centre relies on this.
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), size)));
    return geode;
}

// Walks the whole tree below the node, the node itself included. The node must not be null, since
// it is used unchecked.
int countCameras(osg::Node* node) {
    struct Counter : osg::NodeVisitor {
        // Visiting all children also reaches those that a switch or a level-of-detail node would
        // hide at the moment.
        Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Camera& camera) override {
            ++count;
            // Without this the walk would end at the first camera, and cameras nested below it
            // would not be counted.
            traverse(camera);
        }
        int count = 0;
    } counter;
    node->accept(counter);
    return counter.count;
}

class PagedLevelsTest : public ::testing::Test {
protected:
    // F/M_1.osg ... F/M_levels.osg, boxes growing with the level.
    void writeLevels(int levels) {
        fs::create_directories(mBase);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded.
        for (int i = 1; i <= levels; ++i)
            ASSERT_TRUE(writeSceneNode(*boxScene(static_cast<float>(i)), mBase / ("Bridge_" + std::to_string(i) + ".osg")));
    }
    // Null when the file cannot be read and also when its root is not a paged node, since the cast
    // of a null pointer is null too. The returned reference keeps the node alive after the local
    // one ends.
    osg::ref_ptr<osg::PagedLOD> readPaged(const fs::path& file) {
        osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(file.string());
        return dynamic_cast<osg::PagedLOD*>(node.get());
    }

    TestFolder mFolder;
    // Built from mFolder, so it must stay declared after it. The last folder name, "Bridge", is
    // also the stem of the files in the set.
    const fs::path mBase = mFolder / "Bridge";
};

TEST_F(PagedLevelsTest, LevelsPageInTheNextFinerLevel) {
    writeLevels(3);
    exportPagedLevels(mBase.wstring().c_str(), 3);
    osg::ref_ptr<osg::PagedLOD> top = readPaged(mBase / "Bridge.osg");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getRangeMode(), osg::LOD::DISTANCE_FROM_EYE_POINT);
    // Child 0 is stored in the file itself; range 1 has only a file name, and plain reading
    // without a pager does not load it.
    EXPECT_EQ(top->getNumChildren(), 1u) << "the coarsest level is held in the file";
    // The name is relative to the folder of the file that holds it: the top file needs "level/",
    // while the middle one already lies in that folder and names just "Bridge_3.osg".
    EXPECT_EQ(top->getFileName(1), "level/Bridge_2.osg");
    EXPECT_EQ(top->getMinRange(0), 200.0f);
    EXPECT_EQ(top->getMaxRange(0), 100000.0f);
    EXPECT_EQ(top->getMinRange(1), 0.0f);
    // The switch distances checked here fit 100 * (levels - level): with 3 levels, 200 for level 1
    // and 100 for level 2. The finer range ends where the coarser one begins, so no distance is
    // left without a level.
    EXPECT_EQ(top->getMaxRange(1), 200.0f);

    osg::ref_ptr<osg::PagedLOD> middle = readPaged(mBase / "level" / "Bridge_2.osg");
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->getFileName(1), "Bridge_3.osg");
    EXPECT_EQ(middle->getMinRange(0), 100.0f);
    EXPECT_EQ(middle->getMaxRange(0), 200.0f);
    EXPECT_EQ(middle->getMaxRange(1), 100.0f);
    EXPECT_NEAR(middle->getCenter().length(), 0.0, 1e-6);

    osg::ref_ptr<osg::Node> finest = osgDB::readNodeFile((mBase / "level" / "Bridge_3.osg").string());
    ASSERT_NE(finest, nullptr);
    EXPECT_EQ(dynamic_cast<osg::PagedLOD*>(finest.get()), nullptr) << "the finest level is the model itself";
}

TEST_F(PagedLevelsTest, FewLevelsAndMissingFiles) {
    struct Case {
        const char* name;
        int written, levels;
        std::vector<fs::path> present, absent;
    };
    // The order matters at the end: the files of the last case stay on disk and are read again
    // after the loop.
    const Case cases[] = {
        {"two levels", 2, 2, {"Bridge.osg", "level/Bridge_2.osg"}, {"level/Bridge_1.osg"}},
        {"one level makes its level folder", 1, 1, {"level/Bridge_1.osg"}, {"Bridge.osg"}},
        {"no level writes nothing", 2, 0, {}, {"Bridge.osg", "level"}},
        {"the last level missing", 1, 2, {"Bridge.osg"}, {"level/Bridge_2.osg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of an earlier case would otherwise satisfy the present list or break the absent
        // one.
        fs::remove_all(mBase);
        writeLevels(c.written);
        exportPagedLevels(mBase.wstring().c_str(), c.levels);
        for (const fs::path& file : c.present) EXPECT_TRUE(fs::exists(mBase / file)) << file;
        for (const fs::path& file : c.absent) EXPECT_FALSE(fs::exists(mBase / file)) << file;
    }
    // Level 2 was never written, yet the top file still carries a range for it, switching at 100 *
    // (2 - 1) = 100.
    osg::ref_ptr<osg::PagedLOD> top = readPaged(mBase / "Bridge.osg");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getMaxRange(0), 100000.0f);
    EXPECT_EQ(top->getMaxRange(1), 100.0f);
    // A folder given with a closing separator or with "\\" names the same set.
    fs::remove_all(mBase);
    writeLevels(1);
    // Each escaped pair is one backslash in the string, so this tries both forms at once. Taking
    // the name after the last separator would give an empty one here.
    exportPagedLevels((mFolder.path().wstring() + L"\\Bridge\\").c_str(), 1);
    EXPECT_TRUE(fs::exists(mBase / "level" / "Bridge_1.osg"));
}

class SceneFilesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // A fatal failure in SetUp makes the test body be skipped, so the tests can use the view
        // without checking it.
        ASSERT_TRUE(mSession->openOffscreenView()) << mSession->error();
        addEntity(new HvSpBox());
        mSession->handOver();
    }
    RkVnOsgViewKernelGs* kernel() const { return mSession->view()->kernel(); }

    TestFolder mFolder;
    std::shared_ptr<platform::ScriptedPromptResponder> mResponder =
        std::make_shared<platform::ScriptedPromptResponder>();
    // Initialised from mResponder, so it must be declared after it; it is also destroyed first.
    // The view's file question reaches the responder through it, without being handed over in the
    // call.
    platform::ScopedPromptSink mSink{mResponder};
};

TEST_F(SceneFilesTest, WrittenSceneIsTheSceneGroupOnly) {
    // Proves that the node exists in the view; otherwise its absence from the written file would
    // show nothing.
    ASSERT_NE(findNamed(kernel()->rootGroup(), "axesballs"), nullptr) << "the view has nodes of its own";
    const fs::path file = mFolder / "scene.osg";
    ASSERT_TRUE(mSession->view()->writeScene(file.wstring().c_str()));
    osg::ref_ptr<osg::Node> written = osgDB::readNodeFile(file.string());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getName(), "secondroot");
    EXPECT_EQ(countCameras(written.get()), 0);
    EXPECT_EQ(findNamed(written.get(), "axesballs"), nullptr);
    EXPECT_EQ(findNamed(written.get(), "mRoot"), nullptr);
    EXPECT_NE(findNamed(written.get(), "BlockRd"), nullptr);

    // Only scene-file types are written.
    const fs::path script = mFolder / "scene.lua";
    // Refusal has two parts: the call returns false, and no empty or partial file is left under
    // that name.
    EXPECT_FALSE(mSession->view()->writeScene(script.wstring().c_str()));
    EXPECT_FALSE(fs::exists(script));
}

TEST_F(SceneFilesTest, OpeningAskesForASceneFileAndGoesHomeInEveryCase) {
    osg::Group* scene = kernel()->sceneGroup();
    osgGA::CameraManipulator* manipulator = kernel()->getCameraManipulator();
    ASSERT_NE(manipulator, nullptr);
    // Kept only to compare addresses, so it holds no reference. It must not be followed once the
    // scene content has been replaced.
    const osg::Node* before = scene->getChild(0);
    const unsigned int children = scene->getNumChildren();

    // Cancelled: the scene stays; the camera goes home.
    manipulator->home(0.0);
    const osg::Matrixd home = manipulator->getMatrix();
    // Moves the camera away first; otherwise the comparison with home would hold even if opening
    // did not move it.
    manipulator->setByMatrix(osg::Matrixd::translate(1000, 2000, 3000));
    // An empty answer stands for cancelling. Answers are queued before the call because the
    // question is asked and answered within it.
    mResponder->queueFileName(std::nullopt);
    mSession->view()->openSceneFile();
    EXPECT_EQ(scene->getNumChildren(), children);
    EXPECT_EQ(scene->getChild(0), before);
    EXPECT_EQ(manipulator->getMatrix(), home);
    ASSERT_EQ(mResponder->fileDialogs().size(), 1u);
    EXPECT_FALSE(mResponder->fileDialogs()[0].save);
    EXPECT_EQ(mResponder->fileDialogs()[0].defaultExtension, L"osg");
    EXPECT_EQ(mResponder->fileDialogs()[0].filter,
              L"osg 图形 (*.osg)|*.osg|ive 图形 (*.ive)|*.ive|所有文件 (*.*)|*.*||");

    // Files that are no scene files, or cannot be read, change nothing.
    const fs::path script = mFolder / "scene.lua";
    writeTestFile(script, "print('x')");
    // Two different failures: the script exists but has the wrong type, while the other has an
    // accepted extension but does not exist.
    for (const fs::path& file : {script, mFolder / "missing.osg"}) {
        mResponder->queueFileName(file.wstring());
        mSession->view()->openSceneFile();
        EXPECT_EQ(scene->getChild(0), before) << file;
    }

    // A scene file becomes the scene's only content.
    const fs::path file = mFolder / "other.osg";
    ASSERT_TRUE(writeSceneNode(*boxScene(7.0f), file));
    mResponder->queueFileName(file.wstring());
    mSession->view()->openSceneFile();
    // The old content is replaced, not added to, whatever number of children the scene had before.
    ASSERT_EQ(scene->getNumChildren(), 1u);
    EXPECT_NE(scene->getChild(0)->asGeode(), nullptr);
}

}  // namespace

namespace {

// A picture with an alpha channel (as captured from a context with alpha)
// is written as a JPEG file without it; PNG keeps it.
TEST(PictureFilesTest, PicturesWithAlphaAreWrittenAsJpegWithoutIt) {
    TestFolder folder;
    osg::ref_ptr<osg::Image> picture = new osg::Image();
    picture->allocateImage(8, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int row = 0; row < 8; ++row) {
        unsigned char* pixel = picture->data(0, row);
        for (int column = 0; column < 8; ++column, pixel += 4) {
            pixel[0] = 220;
            pixel[1] = 20;
            pixel[2] = 20;
            // Half-transparent on purpose: if alpha were multiplied into the colour, red would
            // drop from 220 to about 110, or 0.43 instead of 0.86, far outside the tolerance
            // below.
            pixel[3] = 128;
        }
    }
    struct Case {
        // The upper-case extension checks that the file type is recognised regardless of case.
        const char* file;
        GLenum readBack;
    } cases[] = {{"capture.jpeg", GL_RGB}, {"capture.JPG", GL_RGB}, {"capture.png", GL_RGBA}};
    for (const Case& c : cases) {
        const fs::path file = folder / c.file;
        ASSERT_TRUE(writeImageFile(*picture, file)) << c.file;
        osg::ref_ptr<osg::Image> read = osgDB::readImageFile(file.string());
        ASSERT_TRUE(read) << c.file;
        EXPECT_EQ(read->getPixelFormat(), c.readBack) << c.file;
        // Every pixel has the same colour, so one from the middle is enough. The tolerance of
        // 0.05, about 13 steps of 255, leaves room for lossy JPEG compression.
        const osg::Vec4 colour = read->getColor(4, 4);
        EXPECT_NEAR(colour.r(), 220 / 255.0, 0.05) << c.file;
        EXPECT_NEAR(colour.g(), 20 / 255.0, 0.05) << c.file;
    }
}

}  // namespace

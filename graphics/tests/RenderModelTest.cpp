// RenderModel as a user runs it: the picture of the sample model, and the
// clear failures. Needs an X server (the suite runs under Xvfb).
#include "GraphicsTestSupport.h"
#include "SampleModel.h"
#include "TextureTestSupport.h"

#include "graphics/gs_osg/GraphicsContexts.h"
#include "graphics/tools/ModelPicture.h"
#include "database/HvDbDatabase.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/ProgramRun.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSpDxf.h"

#include <osg/Viewport>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A display no X server answers on. Taking DISPLAY away would not do: the
// scene library then tries ":0", where a server may well be running.
constexpr const char* kUnreachableDisplay = "DISPLAY=unix:65001";

// Runs RenderModel with the arguments; `withoutDisplay` points DISPLAY at a
// display nothing answers on. Standard error is kept.
ProgramRun runRenderModel(const std::vector<std::string>& arguments, const fs::path& errors, bool withoutDisplay = false) {
    const std::string program = (platform::programFolder() / "RenderModel").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        if (withoutDisplay && std::string(*entry).rfind("DISPLAY=", 0) == 0) continue;
        envp.push_back(*entry);
    }
    if (withoutDisplay) envp.push_back(const_cast<char*>(kUnreachableDisplay));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errors);
    std::ostringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

class RenderModelTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mFolder = fs::temp_directory_path() / ("rendermodel-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
    }
    void TearDown() override {
        fs::remove_all(mFolder);
        SessionTest::TearDown();
    }
    fs::path mFolder;
};

// Red, green and blue as shares of their sum: the hue and saturation that
// the lighting leaves in place.
osg::Vec3 chroma(const osg::Vec3& rgb) {
    const float sum = rgb.x() + rgb.y() + rgb.z();
    return sum > 0 ? rgb / sum : osg::Vec3();
}

osg::Vec3 pixelAt(const osg::Image& image, int x, int y) {
    const unsigned char* p = image.data(x, y);
    return osg::Vec3(p[0], p[1], p[2]);
}

TEST_F(RenderModelTest, PictureShowsTheBackgroundAndEachSolidInItsColourWhereItStands) {
    constexpr int kWidth = 400;
    constexpr int kHeight = 300;
    const fs::path picture = mFolder / "solids.png";
    const ProgramRun run = runRenderModel({sampleModelPath().string(), picture.string(), "400", "300"}, mFolder / "err");
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    osgDB::ReaderWriter* png = osgDB::Registry::instance()->getReaderWriterForExtension("png");
    ASSERT_NE(png, nullptr);
    osg::ref_ptr<osg::Image> image = png->readImage(picture.string()).getImage();
    ASSERT_TRUE(image.valid());
    ASSERT_EQ(image->s(), kWidth);
    ASSERT_EQ(image->t(), kHeight);

    const osg::Vec4 background = gscontext::backgroundColour() * 255.0f;
    const osg::Vec3 backgroundRgb(std::round(background.r()), std::round(background.g()), std::round(background.b()));
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        const osg::Vec3 corner = pixelAt(*image, x, y);
        EXPECT_LE((corner - backgroundRgb).length(), 2.0f) << x << "," << y;
    }

    // Each solid's middle, projected as RenderModel frames the model, shows
    // the colour nearest to the solid's own (over the background when transparent).
    ASSERT_EQ(mSession->readModel(sampleModelPath()), 0);
    const ModelPicture::Camera camera = ModelPicture::frame(mSession->modelExtents(), kWidth, kHeight);
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, kWidth, kHeight);
    const osg::Matrixd toWindow = camera.view * camera.projection * viewport->computeWindowMatrix();
    std::vector<osg::Vec3> expected;
    for (const SampleSolid& solid : sampleSolids()) {
        const float opacity = 1.0f - solid.transparency / 100.0f;
        expected.push_back(osg::Vec3(solid.red, solid.green, solid.blue) * opacity + backgroundRgb * (1.0f - opacity));
    }
    expected.push_back(backgroundRgb);
    for (size_t i = 0; i < sampleSolids().size(); ++i) {
        const RkGePoint middle = sampleSolids()[i].middle();
        const osg::Vec3d window = osg::Vec3d(middle.x, middle.y, middle.z) * toWindow;
        ASSERT_TRUE(window.x() >= 0 && window.x() < kWidth && window.y() >= 0 && window.y() < kHeight);
        const osg::Vec3 shown = pixelAt(*image, static_cast<int>(window.x()), static_cast<int>(window.y()));
        size_t nearest = 0;
        for (size_t k = 1; k < expected.size(); ++k) {
            if ((chroma(shown) - chroma(expected[k])).length() < (chroma(shown) - chroma(expected[nearest])).length())
                nearest = k;
        }
        EXPECT_EQ(nearest, i) << "solid " << i << " shows (" << shown.x() << ", " << shown.y() << ", " << shown.z()
                              << ")";
    }
}

TEST_F(RenderModelTest, PictureShowsTheTexturedSurfaceAndTheBoxFrontQuadrantByQuadrant) {
    constexpr int kWidth = 400;
    constexpr int kHeight = 300;
    const fs::path picture = mFolder / "textured.png";
    const ProgramRun run =
        runRenderModel({texturedSampleModelPath().string(), picture.string(), "400", "300"}, mFolder / "err");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    osgDB::ReaderWriter* png = osgDB::Registry::instance()->getReaderWriterForExtension("png");
    osg::ref_ptr<osg::Image> image = png->readImage(picture.string()).getImage();
    ASSERT_TRUE(image.valid());

    // Where each quadrant of the picture lies on the surface and on the box's
    // front, projected as RenderModel frames the model, the nearest of the four
    // colours (by hue) is that quadrant's.
    ASSERT_EQ(mSession->readModel(texturedSampleModelPath()), 0);
    const ModelPicture::Camera camera = ModelPicture::frame(mSession->modelExtents(), kWidth, kHeight);
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, kWidth, kHeight);
    const osg::Matrixd toWindow = camera.view * camera.projection * viewport->computeWindowMatrix();
    const std::vector<QuadrantColour> colours = {kLowerLeft, kLowerRight, kUpperLeft, kUpperRight};
    auto rgb = [](const QuadrantColour& c) { return osg::Vec3(c.red, c.green, c.blue); };
    for (auto [where, place] : {std::pair{"surface", &texturedSurfacePointAt}, {"box front", &texturedBoxFrontPointAt}}) {
        for (auto [u, v] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
            SCOPED_TRACE(std::string(where) + " at " + std::to_string(u) + ", " + std::to_string(v));
            const RkGePoint point = place(u, v);
            const osg::Vec3d window = osg::Vec3d(point.x, point.y, point.z) * toWindow;
            ASSERT_TRUE(window.x() >= 0 && window.x() < kWidth && window.y() >= 0 && window.y() < kHeight);
            const osg::Vec3 shown = pixelAt(*image, static_cast<int>(window.x()), static_cast<int>(window.y()));
            const QuadrantColour expected = quadrantAt(u, v);
            const QuadrantColour* nearest = &colours[0];
            for (const QuadrantColour& c : colours) {
                if ((chroma(shown) - chroma(rgb(c))).length() < (chroma(shown) - chroma(rgb(*nearest))).length())
                    nearest = &c;
            }
            EXPECT_EQ(rgb(*nearest), rgb(expected))
                << "shows (" << shown.x() << ", " << shown.y() << ", " << shown.z() << ")";
        }
    }
}

TEST_F(RenderModelTest, PictureShowsTheEmbedded3dsModelWhereItStands) {
    constexpr int kWidth = 400;
    constexpr int kHeight = 300;
    const fs::path picture = mFolder / "model3ds.png";
    const ProgramRun run =
        runRenderModel({model3dsSampleModelPath().string(), picture.string(), "400", "300"}, mFolder / "err");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    osgDB::ReaderWriter* png = osgDB::Registry::instance()->getReaderWriterForExtension("png");
    osg::ref_ptr<osg::Image> image = png->readImage(picture.string()).getImage();
    ASSERT_TRUE(image.valid());

    // The model's middle, projected as RenderModel frames it, shows the model;
    // the corners show the background.
    ASSERT_EQ(mSession->readModel(model3dsSampleModelPath()), 0);
    const RkDbExtents extents = mSession->modelExtents();
    ASSERT_GT(extents.maxPoint().x - extents.minPoint().x, 0.0) << "the model has bounds of its own";
    const ModelPicture::Camera camera = ModelPicture::frame(extents, kWidth, kHeight);
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, kWidth, kHeight);
    const osg::Matrixd toWindow = camera.view * camera.projection * viewport->computeWindowMatrix();
    const RkGePoint low = extents.minPoint(), high = extents.maxPoint();
    const osg::Vec3d middle = osg::Vec3d((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2) * toWindow;
    const osg::Vec4 background = gscontext::backgroundColour() * 255.0f;
    const osg::Vec3 backgroundRgb(std::round(background.r()), std::round(background.g()), std::round(background.b()));
    const osg::Vec3 shown = pixelAt(*image, static_cast<int>(middle.x()), static_cast<int>(middle.y()));
    EXPECT_GT((shown - backgroundRgb).length(), 20.0f)
        << "shows (" << shown.x() << ", " << shown.y() << ", " << shown.z() << ")";
    EXPECT_LE((pixelAt(*image, 0, 0) - backgroundRgb).length(), 2.0f);
}

// A drawing whose reader throws draws nothing; the rest of the model is
// rendered and the drawing is named.
TEST_F(RenderModelTest, AModelNamingADamagedDrawingRendersAndNamesIt) {
    const fs::path fixture = sharedFixtureFolder("dxf") / "hatches_1.dxf";
    if (!fs::exists(fixture)) GTEST_SKIP() << "no DXF fixtures";
    const fs::path cut = mFolder / "cut.dxf";
    {
        std::ifstream whole(fixture, std::ios::binary);
        std::string bytes(60000, '\0');
        whole.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    addSampleModel(db());
    auto* drawing = new HvSpDxf();
    drawing->SetModelInfo(cut.wstring().c_str());
    addEntity(drawing);
    const fs::path model = mFolder / "with-drawing.hvb";
    ASSERT_EQ(db()->saveAs(model.wstring().c_str()), Vand::eOk);
    const fs::path picture = mFolder / "with-drawing.png";
    const ProgramRun run = runRenderModel({model.string(), picture.string(), "200", "150"}, mFolder / "err");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_NE(run.errors.find("warning: " + cut.string() + ": "), std::string::npos) << run.errors;
}

// Models whose embedded 3DS bytes were damaged by one byte (a chunk of
// length 0 that kept the 3DS reader looping, a node name run into its flags
// that made it follow a null pointer): the 3DS bytes are refused before the
// reader sees them, and the rest of the model renders.
TEST_F(RenderModelTest, DamagedEmbedded3dsBytesAreRefusedAndTheModelRenders) {
    for (const char* name : {"hvb_embedded3ds_endless_loop.hvb", "hvb_embedded3ds_null_deref.hvb"}) {
        SCOPED_TRACE(name);
        const fs::path model = fs::path(std::getenv("STRATA_TEST_DATA")) / name;
        const fs::path picture = mFolder / "damaged.png";
        const ProgramRun run = runRenderModel({model.string(), picture.string(), "200", "150"}, mFolder / "err");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(fs::exists(picture));
        // The embedded model is named as unreadable.
        EXPECT_NE(run.errors.find("RotatingCube.3DS: 文件已损坏或无法读取"), std::string::npos) << run.errors;
    }
}

// The picture and the scene written over older ones keep the mode and group
// the user gave those (here shared with a group).
TEST_F(RenderModelTest, SceneOptionAlsoWritesTheViewsScene) {
    const fs::path picture = mFolder / "solids.png";
    const fs::path scene = mFolder / "solids.osg";
    const std::optional<gid_t> group = otherGivableGroup();
    for (const fs::path& file : {picture, scene}) {
        std::ofstream(file) << "an older file";
        ASSERT_TRUE(setFileModeAndGroup(file, 0640, group));
    }
    ProgramRun run = runRenderModel({"--scene", scene.string(), sampleModelPath().string(), picture.string()},
                                    mFolder / "err");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(picture));
    for (const fs::path& file : {picture, scene}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(fileModeOf(file), 0640u);
        if (group) {
            EXPECT_EQ(fileGroupOf(file), *group);
        }
    }
    osg::ref_ptr<osg::Node> written = osgDB::readNodeFile(scene.string());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getName(), "secondroot");
    EXPECT_NE(findNamed(written.get(), "BlockRd"), nullptr);

    // A scene file of a type that is not a scene is refused.
    run = runRenderModel({"--scene", (mFolder / "solids.lua").string(), sampleModelPath().string(), picture.string()},
                         mFolder / "err");
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_NE(run.errors.find("cannot write the scene"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(mFolder / "solids.lua"));
}

// A run with --scene that cannot write its scene (of a type that is no scene,
// or cut short by a full disk) fails and leaves the picture and the scene
// that were there as they were, with nothing beside them.
TEST_F(RenderModelTest, ARunWhoseSceneCannotBeWrittenKeepsTheOldPictureAndScene) {
    const fs::path out = mFolder / "out";
    fs::create_directories(out);
    const fs::path picture = out / "solids.png";
    struct Case {
        const char* what;
        const char* scene;
        uint64_t fileSizeLimit;
    };
    // The 200 x 150 picture takes some kilobytes; the scene, as text, hundreds.
    for (const Case& c : {Case{"not a scene type", "solids.lua", 0}, Case{"a full disk", "solids.osgt", 100000}}) {
        SCOPED_TRACE(c.what);
        const fs::path scene = out / c.scene;
        writeTestFile(picture, "the picture of an earlier run");
        writeTestFile(scene, "the scene of an earlier run");
        ProgramRunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const ProgramRun run =
            runProgram(platform::programFolder() / "RenderModel",
                       {"--scene", scene.string(), sampleModelPath().string(), picture.string(), "200", "150"},
                       mFolder / "err", options);
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find("cannot write the scene " + scene.string()), std::string::npos) << run.errors;
        EXPECT_EQ(readTestFile(picture), "the picture of an earlier run");
        EXPECT_EQ(readTestFile(scene), "the scene of an earlier run");
        EXPECT_EQ(folderEntries(out), (std::vector<std::string>{c.scene, "solids.png"}));
        fs::remove(scene);
    }
    // Once the scene can be written, both are replaced.
    const fs::path scene = out / "solids.osgt";
    const ProgramRun run = runProgram(platform::programFolder() / "RenderModel",
                                      {"--scene", scene.string(), sampleModelPath().string(), picture.string(), "200", "150"},
                                      mFolder / "err");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(readSceneFile(scene), nullptr);
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(picture.string());
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image->s(), 200);
    EXPECT_EQ(folderEntries(out), (std::vector<std::string>{"solids.osgt", "solids.png"}));
}

// Every node of a scene, drawables included.
int countNodes(osg::Node* node) {
    struct Counter : osg::NodeVisitor {
        Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node& visited) override {
            ++count;
            traverse(visited);
        }
        int count = 0;
    } counter;
    node->accept(counter);
    return counter.count;
}

// The scene library's own converter reads `from` and writes `to` as they
// are (its optimizer, which merges nodes, off); its exit code.
int osgconv(const fs::path& from, const fs::path& to) {
    const char* before = std::getenv("OSG_OPTIMIZER");
    const std::string kept = before ? before : "";
    setenv("OSG_OPTIMIZER", "OFF", 1);
    platform::ChildProcess::Options options;
    options.quiet = true;
    auto child = platform::ChildProcess::start("osgconv", {from.string(), to.string()}, options);
    if (before)
        setenv("OSG_OPTIMIZER", kept.c_str(), 1);
    else
        unsetenv("OSG_OPTIMIZER");
    if (!child) return -1;
    if (!child->wait(120000)) return -2;
    return child->exitCode().value_or(-3);
}

// The scene written in each scene format is in the form its extension names
// (.osgt text, .osgb binary) and reads back, with our reader and with the
// scene library's converter, with every node.
TEST_F(RenderModelTest, SceneOptionWritesEveryFormatThatReadsBack) {
    if (osgconv(mFolder / "none.osgt", mFolder / "none.osg") == -1) GTEST_SKIP() << "osgconv is not installed";
    const fs::path picture = mFolder / "solids.png";
    int expected = -1;
    for (const char* extension : {"osg", "osgt", "osgb", "ive"}) {
        SCOPED_TRACE(extension);
        const fs::path scene = mFolder / (std::string("solids.") + extension);
        const ProgramRun run = runRenderModel(
            {"--scene", scene.string(), sampleModelPath().string(), picture.string(), "64", "48"}, mFolder / "err");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::ifstream in(scene, std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        // The serializer formats' headers: a text line, or two magic words.
        const std::string form(extension);
        if (form == "osgt") {
            EXPECT_EQ(head.substr(0, 6), "#Ascii");
        } else if (form == "osgb") {
            EXPECT_EQ(head, std::string("\xA1\x0E\x91\x6C\x45\x45\xFB\x1A", 8));
        }

        osg::ref_ptr<osg::Node> ours = readSceneFile(scene);
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->getName(), "secondroot");
        const int nodes = countNodes(ours.get());
        EXPECT_GT(nodes, 10);
        if (expected < 0) expected = nodes;
        EXPECT_EQ(nodes, expected);

        const fs::path converted = mFolder / (std::string("converted-") + extension + ".osgt");
        ASSERT_EQ(osgconv(scene, converted), 0);
        osg::ref_ptr<osg::Node> theirs = readSceneFile(converted);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(countNodes(theirs.get()), nodes);
    }
}

TEST_F(RenderModelTest, FailuresSayWhyAndWriteNoPicture) {
    const fs::path junk = mFolder / "junk.hvb";
    std::ofstream(junk) << "not a model file at all";
    const fs::path cut = mFolder / "cut.hvb";
    {
        std::ifstream whole(sampleModelPath(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const fs::path picture = mFolder / "out.png";
    const std::string model = sampleModelPath().string();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool withoutDisplay;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no arguments", {}, false, 1, "usage"},
        {"zero width", {model, picture.string(), "0", "300"}, false, 1, "whole numbers"},
        {"width with letters", {model, picture.string(), "12abc", "300"}, false, 1, "whole numbers"},
        {"missing model", {(mFolder / "none.hvb").string(), picture.string()}, false, 2, "cannot read the model"},
        {"not a model file", {junk.string(), picture.string()}, false, 2, "cannot read the model"},
        {"a model cut short", {cut.string(), picture.string()}, false, 2, "(status 3): "},
        {"no display", {model, picture.string()}, true, 4, "no OpenGL context"},
        {"unwritable picture", {model, (mFolder / "none" / "out.png").string()}, false, 5, "cannot write the picture"},
        {"scene option without a model", {"--scene", (mFolder / "s.osg").string()}, false, 1, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = runRenderModel(c.arguments, mFolder / "err", c.withoutDisplay);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(picture));
    }
}

}  // namespace

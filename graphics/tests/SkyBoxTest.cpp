// The sky box: its state, its cube-face files, how it follows the eye, and a
// rendered frame (which needs an X server, as under xvfb-run).

#include "graphics/handlers/SkyBox.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osgDB/Registry>
#include <osgUtil/CullVisitor>
#include <osgViewer/Viewer>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

// The colour each face file is painted with, so that a face shows where it landed.
struct SkyFace {
    // Appended directly to the folder path, so that path must end in a separator.
    const char* file;
    // The cube-map face on which the reader must put this file; down.jpg belongs on POSITIVE_Y and
    // up.jpg on NEGATIVE_Y.
    osg::TextureCubeMap::Face face;
    // Channels run from 0 to 255, as the picture's bytes do, not from 0 to 1 as OSG colours
    // usually do.
    osg::Vec3 colour;
};
// Any two of these colours differ by 255 in at least one channel, far beyond the tolerance of
// nearColour, so a swapped pair of faces can't pass. The order matters too: the test with an
// absent face takes up.jpg's colour from index 3.
const std::array<SkyFace, 6> kSkyFaces = {{
    {"front.jpg", osg::TextureCubeMap::POSITIVE_X, {255, 0, 0}},
    {"back.jpg", osg::TextureCubeMap::NEGATIVE_X, {0, 255, 0}},
    {"down.jpg", osg::TextureCubeMap::POSITIVE_Y, {0, 0, 255}},
    {"up.jpg", osg::TextureCubeMap::NEGATIVE_Y, {255, 255, 0}},
    {"left.jpg", osg::TextureCubeMap::POSITIVE_Z, {0, 255, 255}},
    {"right.jpg", osg::TextureCubeMap::NEGATIVE_Z, {255, 0, 255}},
}};

// Writes a 16 x 16 picture of one colour as a JPEG file.
void writeSkyPicture(const std::string& path, const osg::Vec3& colour) {
    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(16, 16, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // Steps over the pixels as one flat run of 768 bytes; this works because rows of 16 x 3 = 48
    // bytes are stored without padding.
    for (unsigned char* pixel = image->data(); pixel < image->data() + 16 * 16 * 3; pixel += 3) {
        pixel[0] = static_cast<unsigned char>(colour.x());
        pixel[1] = static_cast<unsigned char>(colour.y());
        pixel[2] = static_cast<unsigned char>(colour.z());
    }
    // Encoded here and written by its UTF-8 path (the gate takes GBK paths).
    osgDB::ReaderWriter* jpeg = osgDB::Registry::instance()->getReaderWriterForExtension("jpg");
    // A fatal assertion leaves only this function, which is why it returns void; the calling test
    // goes on, already marked as failed.
    ASSERT_NE(jpeg, nullptr);
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    ASSERT_TRUE(jpeg->writeImage(*image, bytes).success());
    writeTestFile(std::filesystem::path(path), bytes.str());
}

// A folder with the six faces (each its own colour, or all in `only`), less `missing`.
std::string skyFolder(const std::filesystem::path& folder, const std::string& missing = "",
                      const osg::Vec3* only = nullptr) {
    // Creates parent folders as well and accepts a folder that already exists, so a test can pass
    // its own root or a new subfolder.
    std::filesystem::create_directories(folder);
    const std::string path = folder.string() + "/";
    for (const SkyFace& face : kSkyFaces) {
        // A given `only` colour replaces all the face colours, for tests in which it must not
        // matter which face is in view.
        if (missing != face.file) writeSkyPicture(path + face.file, only ? *only : face.colour);
    }
    return path;
}

// Each channel may be off by the tolerance, since JPEG does not keep colours exactly: with 24, a
// wanted 255 accepts 231 and up. The subtraction is done in float, so a pixel darker than the
// colour gives a negative difference and does not wrap round.
bool nearColour(const unsigned char* pixel, const osg::Vec3& colour, int tolerance = 24) {
    return std::abs(pixel[0] - colour.x()) <= tolerance && std::abs(pixel[1] - colour.y()) <= tolerance &&
           std::abs(pixel[2] - colour.z()) <= tolerance;
}

// The indices 0 to 5 are the values of osg::TextureCubeMap::Face, so this visits each of the six
// faces once.
int countImages(const osg::TextureCubeMap& cubeMap) {
    int count = 0;
    for (unsigned face = 0; face < 6; ++face) count += cubeMap.getImage(face) ? 1 : 0;
    return count;
}

// Walks from the clear node through the eye-following transform to the geode, and takes the
// texture of unit 0. The steps are not checked for null, so the node must have the structure that
// NodeCarriesTheSkyState asserts; a texture of another type gives null.
osg::TextureCubeMap* cubeMapOf(osg::ClearNode& sky) {
    osg::Geode* geode = sky.getChild(0)->asTransform()->getChild(0)->asGeode();
    return dynamic_cast<osg::TextureCubeMap*>(
        geode->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
}

// A cull visitor that stands at the eye of the view matrix.
osg::ref_ptr<osgUtil::CullVisitor> cullAt(const osg::Matrixd& view) {
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    // Viewport and projection go first, because pushing the model-view matrix sets up culling data
    // computed from both.
    cull->pushViewport(new osg::Viewport(0, 0, 100, 100));
    cull->pushProjectionMatrix(new osg::RefMatrix(osg::Matrixd::perspective(30.0, 1.0, 1.0, 100.0)));
    // As an absolute matrix it stands for the whole view, and the visitor derives its eye point
    // from the inverse.
    cull->pushModelViewMatrix(new osg::RefMatrix(view), osg::Transform::ABSOLUTE_RF);
    return cull;
}

// One frame of the scene from the camera into a 64 x 64 picture (8-bit RGB),
// or null when no OpenGL context can be made. The context stays open for the
// rest of the process: closing the last one unloads Mesa's driver, whose
// leftovers the sanitizer would report as leaks.
osg::ref_ptr<osg::Image> renderSkyFrame(osg::Node* scene, const osg::Matrixd& view) {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits();
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->width = 64;
    traits->height = 64;
    traits->red = traits->green = traits->blue = traits->alpha = 8;
    traits->depth = 24;
    // An off-screen buffer, so no window is opened; its two colour buffers are why the camera
    // below draws to and reads from GL_BACK.
    traits->pbuffer = true;
    traits->doubleBuffer = true;
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    // Null tells the calling test to skip itself instead of failing on a machine that cannot
    // render.
    if (!context || !context->valid()) return nullptr;

    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(64, 64, 1, GL_RGB, GL_UNSIGNED_BYTE);
    osgViewer::Viewer viewer;
    viewer.setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(context);
    camera->setViewport(0, 0, 64, 64);
    camera->setDrawBuffer(GL_BACK);
    camera->setReadBuffer(GL_BACK);
    // Otherwise the cull traversal would replace the near and far planes set below with computed
    // ones.
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // The far plane takes in the sky's sphere, as the view's computed one does.
    camera->setProjectionMatrixAsPerspective(60.0, 1.0, 1.0, 30000.0);
    camera->setViewMatrix(view);
    // The frame's pixels are read back into this image; its RGB byte format lets the test read
    // three bytes per pixel.
    camera->attach(osg::Camera::COLOR_BUFFER, image.get());
    viewer.setSceneData(scene);
    viewer.realize();
    if (!viewer.isRealized()) return nullptr;
    viewer.frame();
    // This reference is never given back, so the context outlives the viewer. The camera then lets
    // go of the context before the viewer is destroyed at the end of the function.
    context->ref();
    camera->setGraphicsContext(nullptr);
    return image;
}

}  // namespace

TEST(SkyBoxTest, NodeCarriesTheSkyState) {
    TestFolder folder;
    osg::ref_ptr<osg::ClearNode> sky = createSkyBoxNode(skyFolder(folder.path()));
    ASSERT_TRUE(sky.valid());
    ASSERT_NE(dynamic_cast<SkyBox::TexMatCallback*>(sky->getCullCallback()), nullptr);
    ASSERT_EQ(sky->getNumChildren(), 1u);
    auto* transform = dynamic_cast<SkyBox::MoveEarthySkyWithEyePointTransform*>(sky->getChild(0));
    ASSERT_NE(transform, nullptr);
    // The sphere is moved to the eye only during the cull traversal, so a bound computed at other
    // times does not follow it. With culling active, the sky could be dropped once the camera is
    // far from the origin.
    EXPECT_FALSE(transform->getCullingActive());
    osg::Geode* geode = transform->getChild(0)->asGeode();
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(geode->getName(), "skyGeo");
    EXPECT_FALSE(geode->getCullingActive());
    const auto* sphere = dynamic_cast<const osg::Sphere*>(geode->getDrawable(0)->getShape());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getRadius(), 10000.0f);

    osg::StateSet* state = geode->getStateSet();
    const auto* texEnv = dynamic_cast<osg::TexEnv*>(state->getTextureAttribute(0, osg::StateAttribute::TEXENV));
    ASSERT_NE(texEnv, nullptr);
    // REPLACE shows the picture's colour as it is, without mixing in the colour of the sphere.
    EXPECT_EQ(texEnv->getMode(), osg::TexEnv::REPLACE);
    const auto* texGen = dynamic_cast<osg::TexGen*>(state->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
    ASSERT_NE(texGen, nullptr);
    // NORMAL_MAP takes the texture coordinates from normals in eye space, which turn with the
    // camera; the texture matrix kept up to date by TexMatCallback has to turn them back.
    EXPECT_EQ(texGen->getMode(), osg::TexGen::NORMAL_MAP);
    EXPECT_NE(state->getTextureAttribute(0, osg::StateAttribute::TEXMAT), nullptr);
    EXPECT_NE(cubeMapOf(*sky), nullptr);
    EXPECT_EQ(state->getTextureMode(0, GL_TEXTURE_CUBE_MAP), osg::StateAttribute::ON);
    EXPECT_EQ(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
    // The camera stands inside the sphere and sees the back of its faces, which face culling would
    // remove.
    EXPECT_EQ(state->getMode(GL_CULL_FACE), osg::StateAttribute::OFF);
    const auto* depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // ALWAYS with a depth range of 1 to 1 writes each sky pixel at the farthest depth, so geometry
    // drawn later passes the depth test in front of it, even when it is farther away than the
    // sphere's radius. The test itself must stay on, since OpenGL writes no depth while it is
    // disabled.
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    EXPECT_EQ(depth->getZNear(), 1.0);
    EXPECT_EQ(depth->getZFar(), 1.0);
    EXPECT_TRUE(depth->getWriteMask());
    EXPECT_EQ(state->getMode(GL_DEPTH_TEST), osg::StateAttribute::ON);
    // Bin -1 is drawn before the default bin 0, so the sky can't paint over the scene.
    EXPECT_EQ(state->getBinNumber(), -1);
    EXPECT_EQ(state->getBinName(), "RenderBin");
}

TEST(SkyBoxTest, FaceFilesLandOnTheirFaces) {
    // The folder is a file-system path in UTF-8, as the sky-box library names them.
    TestFolder folder;
    osg::ref_ptr<osg::TextureCubeMap> cubeMap = readSkyCubeMap(skyFolder(folder / u8"晴空"));
    ASSERT_EQ(countImages(*cubeMap), 6);
    for (const SkyFace& face : kSkyFaces) {
        SCOPED_TRACE(face.file);
        const osg::Image* image = cubeMap->getImage(face.face);
        EXPECT_TRUE(nearColour(image->data(8, 8), face.colour));
    }
    // Keeps filtering at a face's border from blending in texels of the opposite edge, which would
    // show as seams.
    EXPECT_EQ(cubeMap->getWrap(osg::Texture::WRAP_R), osg::Texture::CLAMP_TO_EDGE);
    EXPECT_EQ(cubeMap->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(cubeMap->getFilter(osg::Texture::MAG_FILTER), osg::Texture::LINEAR);
}

// Loading is all or nothing: with five of the six files present the cube map holds no image at
// all, yet the caller still gets a usable node.
TEST(SkyBoxTest, MissingFacesStillGiveTheNodeWithAnEmptyCubeMap) {
    TestFolder folder;
    const std::string complete = skyFolder(folder.path(), "up.jpg");
    osg::ref_ptr<osg::ClearNode> withoutUp = createSkyBoxNode(complete);
    ASSERT_TRUE(withoutUp.valid());
    EXPECT_EQ(countImages(*cubeMapOf(*withoutUp)), 0);

    // Completes the folder first, so that the separator is the only thing wrong in the next case.
    writeSkyPicture(complete + "up.jpg", kSkyFaces[3].colour);
    // Without its trailing separator the folder's name runs into the file names.
    osg::ref_ptr<osg::ClearNode> noSeparator = createSkyBoxNode(complete.substr(0, complete.size() - 1));
    ASSERT_TRUE(noSeparator.valid());
    EXPECT_EQ(countImages(*cubeMapOf(*noSeparator)), 0);
    // The same folder with its separator loads all six faces, which proves that the separator
    // caused the zero above. The temporary node lives until the end of the statement, long enough
    // for its cube map to be counted.
    EXPECT_EQ(countImages(*cubeMapOf(*createSkyBoxNode(complete))), 6);
    EXPECT_EQ(countImages(*cubeMapOf(*createSkyBoxNode(folder.path().string() + "/nowhere/"))), 0);
}

TEST(SkyBoxTest, FollowsTheEyeAndTurnsWithTheView) {
    const osg::Vec3d eye(120.0, -35.0, 8.0);
    const osg::Matrixd view = osg::Matrixd::lookAt(eye, eye + osg::Vec3d(1, 1, 0), osg::Vec3d(0, 0, 1));
    osg::ref_ptr<osgUtil::CullVisitor> cull = cullAt(view);

    osg::ref_ptr<SkyBox::MoveEarthySkyWithEyePointTransform> transform =
        new SkyBox::MoveEarthySkyWithEyePointTransform();
    osg::Matrix toWorld;
    // The translation must equal the eye, (120, -35, 8), wherever the view looks.
    ASSERT_TRUE(transform->computeLocalToWorldMatrix(toWorld, cull.get()));
    EXPECT_LT((toWorld.getTrans() - eye).length(), 1e-6);
    osg::Matrix toLocal;
    ASSERT_TRUE(transform->computeWorldToLocalMatrix(toLocal, cull.get()));
    // The way back moves by the negated eye, so adding the eye to it must give zero.
    EXPECT_LT((toLocal.getTrans() + eye).length(), 1e-6);
    // Visitors other than a cull visitor have no eye point to offer: the call still succeeds but
    // leaves the matrix as it was.
    osg::NodeVisitor other;
    osg::Matrix unchanged;
    EXPECT_TRUE(transform->computeLocalToWorldMatrix(unchanged, &other));
    EXPECT_TRUE(unchanged.isIdentity());

    osg::ref_ptr<osg::TexMat> texMat = new osg::TexMat();
    osg::ref_ptr<SkyBox::TexMatCallback> callback = new SkyBox::TexMatCallback(*texMat);
    osg::ref_ptr<osg::Group> node = new osg::Group();
    (*callback)(node.get(), cull.get());
    const float radians112 = 112.0f * 3.1415927f / 180.0f;
    const float radians90 = 90.0f * 3.1415927f / 180.0f;
    // OSG multiplies row vectors, so the leftmost matrix acts first: the view's rotation is
    // undone, then come 112 degrees about z and 90 degrees about x. Swapping the factors gives
    // another orientation of the sky.
    const osg::Matrix expected = osg::Matrix::rotate(view.getRotate().inverse()) *
                                 osg::Matrix::rotate(radians112, 0, 0, 1) * osg::Matrix::rotate(radians90, 1, 0, 0);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(texMat->getMatrix()(row, column), expected(row, column), 1e-6);
        }
    }
}

TEST(SkyBoxTest, RenderedSkySurroundsABoxAndNeverHidesIt) {
    TestFolder folder;
    const osg::Vec3 skyBlue(40, 90, 220);
    osg::ref_ptr<osg::Group> scene = new osg::Group();
    // One colour on all the faces, so the corner checks don't depend on how the sky is turned.
    scene->addChild(createSkyBoxNode(skyFolder(folder.path(), "", &skyBlue)).get());
    osg::ref_ptr<osg::ShapeDrawable> box = new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 2.0f));
    box->setColor(osg::Vec4(1, 0, 0, 1));
    // Unlit, the box shows its pure red, which allows the narrow tolerance of 8 in the middle.
    box->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geode> boxGeode = new osg::Geode();
    boxGeode->addDrawable(box.get());
    scene->addChild(boxGeode.get());

    // Far away from the box: the sky still lies behind it.
    const osg::Matrixd view =
        osg::Matrixd::lookAt(osg::Vec3d(0, -8, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    osg::ref_ptr<osg::Image> frame = renderSkyFrame(scene.get(), view);
    if (!frame) GTEST_SKIP() << "no OpenGL context (run under xvfb-run)";
    EXPECT_TRUE(nearColour(frame->data(32, 32), osg::Vec3(255, 0, 0), 8)) << "the box in the middle";
    // The box's front is 7 from the eye, where a 60 degree view reaches about 4 to each side. Its
    // half width of 1 covers some 8 pixels each way from the centre, about 24 to 40, so the
    // corners at 2 and 61 show only sky.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{61, 2}, std::pair{2, 61}, std::pair{61, 61}}) {
        const unsigned char* pixel = frame->data(x, y);
        EXPECT_TRUE(nearColour(pixel, skyBlue, 40)) << "sky at " << x << ", " << y << ": " << int(pixel[0]) << " "
                                                    << int(pixel[1]) << " " << int(pixel[2]);
    }
}

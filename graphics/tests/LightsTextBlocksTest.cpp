// Lights, the shadowed sample scene, screen text and block references of the
// world geometry.
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/ShadowTestScene.h"
#include "graphics/handlers/SceneIcons.h"
#include "graphics/handlers/SunlightSimulateCallback.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "graphics/tests/TextureTestSupport.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpLight.h"
#include "shapes/HvSpText.h"
#include "database/HvGsInterface.h"
#include "database/RkGsDevice.h"

#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osgShadow/ShadowMap>
#include <osgShadow/ShadowedScene>
#include <osgText/Text>

#include <clocale>
#include <set>

#include "graphics/tests/X11TestWindow.h"

namespace {

// ---- Lights and the shadow scene on a frame of their own ----

// With a session, so that warnings reach the system logger.
class LightFrameTest : public SessionTest {
protected:
    void SetUp() override {
        // The base class goes first because it brings up the session. The frame then gets its
        // group, which has to be there before the first light is drawn into it.
        SessionTest::SetUp();
        mFrame->setEntityGroup(mGroup);
    }
    // Draws a light; answers its transform.
    osg::MatrixTransform* drawLight(int type, int showIcon, int& number, double constantAttenuation = 1.0) {
        RkGeMatrix placement;
        // Translation sits in the fourth row of this matrix, and the rest keeps its default.
        placement(3, 0) = 5.0;  // moved 5 along x
        EXPECT_EQ(mFrame->light(RkGePoint(1, 2, 3), showIcon, number, type, RkGePoint(0.1, 0.1, 0.1),
                                RkGePoint(0.8, 0.7, 0.6), RkGePoint(1, 1, 1), placement, constantAttenuation, 0.25,
                                0.125, 30.0, 2.0, RkGePoint(0, 0, -1)),
                  1);
        return dynamic_cast<osg::MatrixTransform*>(mFrame->modelNode());
    }
    // A light's transform has two children in a fixed order: the light source first, then the
    // group for its icon. The answer is null if the first child is something else.
    static const osg::Light* lightOf(osg::MatrixTransform* placement) {
        auto* source = dynamic_cast<osg::LightSource*>(placement->getChild(0));
        return source ? source->getLight() : nullptr;
    }

    // The order of these members matters: the frame pointer is taken from the draw object, so that
    // object has to be declared, and thereby constructed, before it.
    RkVistacoreDraw mDraw;
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
};

TEST_F(LightFrameTest, EachKindOfLightHasItsPositionAndIcon) {
    struct Case {
        const char* name;
        int type, showIcon;
        osg::Vec4 position;
        bool hasIcon;
    };
    // A directional light keeps the given point with a w of 0, which OpenGL reads as a direction.
    // Spot and point lights sit at the origin with a w of 1 and are placed by their transform
    // alone, so (1, 2, 3) does not show in them. An unknown kind keeps the position that a new
    // osg::Light starts with.
    const Case cases[] = {
        {"directional", kDirectionalLight, 1, osg::Vec4(1, 2, 3, 0), false},
        {"spot", kSpotLight, 1, osg::Vec4(0, 0, 0, 1), true},
        {"spot without icon", kSpotLight, 0, osg::Vec4(0, 0, 0, 1), false},
        {"point", kPointLight, 1, osg::Vec4(0, 0, 0, 1), true},
        {"unknown kind", 7, 1, osg::ref_ptr<osg::Light>(new osg::Light())->getPosition(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The five cases draw on one frame and ask for a new number each, so they take 0 to 4 and
        // stay below the limit.
        int number = -1;
        osg::MatrixTransform* placement = drawLight(c.type, c.showIcon, number, 5.0);
        ASSERT_NE(placement, nullptr);
        EXPECT_TRUE(mGroup->containsNode(placement));
        EXPECT_EQ(placement->getMatrix().getTrans(), osg::Vec3d(5, 0, 0));
        const osg::Light* light = lightOf(placement);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->getPosition(), c.position);
        EXPECT_EQ(light->getDiffuse(), osg::Vec4(0.8f, 0.7f, 0.6f, 1.0f));
        EXPECT_EQ(placement->getStateSet()->getMode(GL_LIGHT0 + light->getLightNum()), osg::StateAttribute::ON);
        // The icon group is there even when it has no icon, so the second child can be looked up
        // for every kind of light.
        const osg::Group* icons = placement->getChild(1)->asGroup();
        ASSERT_NE(icons, nullptr);
        EXPECT_EQ(icons->getNumChildren(), c.hasIcon ? 1u : 0u);
        if (c.type == kSpotLight) {
            EXPECT_EQ(light->getSpotCutoff(), 30.0f);
            EXPECT_EQ(light->getDirection(), osg::Vec3(0, 0, -1));
            if (c.hasIcon) {
                EXPECT_NE(dynamic_cast<const osgCore::IconSpotLight*>(icons->getChild(0)), nullptr);
            }
        }
        if (c.type == kPointLight) {
            // The case hands in 5.0 for the constant attenuation and gets 1.0, while the linear
            // and quadratic values pass through unchanged.
            EXPECT_EQ(light->getConstantAttenuation(), 1.0f) << "the shape's value is not used";
            EXPECT_EQ(light->getLinearAttenuation(), 0.25f);
            EXPECT_EQ(light->getQuadraticAttenuation(), 0.125f);
            EXPECT_NE(dynamic_cast<const osgCore::IconPointLight*>(icons->getChild(0)), nullptr);
        }
    }
}

TEST_F(LightFrameTest, NumbersAreHandedOutOnceAndStopAtThePipelinesLastLight) {
    // The first two ask for a number and get 0 and 1. The third brings its own 3, which is used as
    // it is and does not move the counter, so the next number handed out is still 2.
    int first = -1, second = -1, kept = 3;
    drawLight(kPointLight, 1, first);
    drawLight(kPointLight, 1, second);
    osg::MatrixTransform* placement = drawLight(kPointLight, 1, kept);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(lightOf(placement)->getLightNum(), 3);
    EXPECT_EQ(mFrame->nextLightNumber(), 2);

    SysLogRecorder log;
    // The loop uses up the numbers that are left, among them the 3 that the stored light already
    // holds: a stored number is not reserved. No warning is expected while the numbers last.
    for (int i = 2; i < RkVistacoreGeometry::kMaxLights; ++i) {
        int number = -1;
        drawLight(kPointLight, 1, number);
        EXPECT_EQ(number, i);
    }
    EXPECT_TRUE(log.lines().empty());
    // Both lights end up on number 7, the last one, by different ways. A light asking for a number
    // is given 7 and has it written back; a light with the stored 12 shines as 7 but keeps its 12.
    // Each of them logs one line.
    int past = -1, stored = 12;
    EXPECT_EQ(lightOf(drawLight(kPointLight, 1, past))->getLightNum(), 7);
    EXPECT_EQ(past, 7);
    EXPECT_EQ(lightOf(drawLight(kPointLight, 1, stored))->getLightNum(), 7);
    EXPECT_EQ(stored, 12) << "a stored number is not rewritten";
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(LightFrameTest, SunLightFollowsTheSunOnlyWhenAsked) {
    // The same light is drawn without and with sunlight. Its position and colour are the same both
    // times, and only the update callback on its group tells the two apart.
    for (bool sunlight : {false, true}) {
        ASSERT_EQ(mFrame->lightWithIcon(RkGePoint(10, 20, 30), 0.0, 1, 0, 0, 0, sunlight, 45.0, 1.0,
                                        RkGePoint(0, 0, -1)),
                  1);
        osg::Group* group = mFrame->modelNode()->asGroup();
        ASSERT_NE(group, nullptr);
        auto* source = dynamic_cast<osg::LightSource*>(group->getChild(0));
        ASSERT_NE(source, nullptr);
        // The position is the given point itself with a w of 1, since here the light source hangs
        // under a plain group and the test expects no offset.
        EXPECT_EQ(source->getLight()->getPosition(), osg::Vec4(10, 20, 30, 1));
        EXPECT_EQ(source->getLight()->getDiffuse(), osg::Vec4(0, 0, 0, 1)) << "type 1 is dark";
        EXPECT_EQ(dynamic_cast<SunlightSimulateCallback*>(group->getUpdateCallback()) != nullptr, sunlight);
    }
    EXPECT_EQ(mFrame->nextLightNumber(), 2) << "each sun light takes a new number";
}

TEST_F(LightFrameTest, ShadowSceneHoldsTheSampleBoxesWithItsMasks) {
    ASSERT_EQ(mFrame->shadowScene(), 1);
    osg::Group* group = mFrame->modelNode()->asGroup();
    ASSERT_NE(group, nullptr);
    auto* shadowed = dynamic_cast<osgShadow::ShadowedScene*>(group->getChild(0));
    ASSERT_NE(shadowed, nullptr);
    // Receiving and casting use separate bits, so a node's mask can pick either role, both or
    // neither.
    EXPECT_EQ(shadowed->getShadowSettings()->getReceivesShadowTraversalMask(), 0x1u);
    EXPECT_EQ(shadowed->getShadowSettings()->getCastsShadowTraversalMask(), 0x2u);
    EXPECT_NE(dynamic_cast<osgShadow::ShadowMap*>(shadowed->getShadowTechnique()), nullptr);

    // The order of the three children is fixed: the base box, the transform with the seventeen
    // boxes, and a transform whose geode is empty.
    osg::Group* scene = shadowed->getChild(0)->asGroup();
    ASSERT_EQ(scene->getNumChildren(), 3u);
    ASSERT_NE(scene->getChild(0)->asGeode(), nullptr);
    EXPECT_EQ(scene->getChild(0)->asGeode()->getDrawable(0)->getName(), "base box");
    auto* boxes = dynamic_cast<osg::MatrixTransform*>(scene->getChild(1));
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->getChild(0)->asGeode()->getNumDrawables(), 17u);
    auto* empty = dynamic_cast<osg::MatrixTransform*>(scene->getChild(2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChild(0)->asGeode()->getNumDrawables(), 0u);
    // The visitor applies the transforms on its way down, so the box it gathers is in the
    // coordinates of the whole scene. The tolerance allows for single-precision vertices.
    osg::ComputeBoundsVisitor bounds;
    scene->accept(bounds);
    EXPECT_NEAR(bounds.getBoundingBox()._min.x(), 0.0, 1e-4);
    EXPECT_NEAR(bounds.getBoundingBox()._max.y(), 300.0, 1e-4);
    EXPECT_NEAR(bounds.getBoundingBox()._min.z(), -0.1, 1e-4);
    EXPECT_NEAR(bounds.getBoundingBox()._max.z(), 100.0, 1e-4);
    // Two calls build two separate scenes, so frames do not share nodes.
    EXPECT_NE(createShadowTestScene(), createShadowTestScene());
}

// ---- Through the database and the scene model ----

class LightsTextBlocksTest : public SessionTest {
protected:
    // Reads the numbers from the database's shapes and not from the scene. Being a set, the result
    // would shrink if two lights had the same number, so {0, 1} for two lights also says that they
    // differ. A light not yet drawn would show as -1.
    static std::set<int> lightNumbers() {
        HvDbObjectIdArray ids;
        hvedDbGet(ids);
        std::set<int> numbers;
        for (int32_t i = 0; i < ids.length(); ++i) {
            RkDbObject* object = nullptr;
            if (hvdbOpenRkDbEntity(object, ids[i], 0, false) != 0 || !object) continue;
            if (const HvSpLight* light = HvSpLight::cast(object)) numbers.insert(light->GetLightNumber());
            // Closed whether it is a light or not, and only after its number has been read; an
            // object that failed to open has been skipped before this point.
            object->close();
        }
        return numbers;
    }
};

TEST_F(LightsTextBlocksTest, LightNumbersStayWithTheShapesThroughSaveAndReload) {
    for (int i = 0; i < 2; ++i) {
        auto* light = new HvSpLight();
        light->SetLightType(kPointLight);
        addEntity(light);
        // A new light has no number yet. Drawing it at the hand-over assigns one and stores it in
        // the shape, which is what the save below then writes.
        EXPECT_EQ(light->GetLightNumber(), -1);
    }
    mSession->handOver();
    EXPECT_EQ(lightNumbers(), (std::set<int>{0, 1}));

    TestFolder folder;
    const std::filesystem::path file = folder / "lights.hvb";
    ASSERT_EQ(db()->saveAs(file.wstring().c_str()), Vand::eOk);
    // Ended explicitly so that the old session is gone before the new one starts; a plain
    // assignment would build the new session while the old one still ran. The numbers read
    // afterwards can then only come from the file.
    mSession.reset();
    mSession = std::make_unique<ModelSession>(renderModelProgram());
    ASSERT_TRUE(mSession->ready()) << mSession->error();
    ASSERT_EQ(mSession->readModel(file), 0);
    EXPECT_EQ(lightNumbers(), (std::set<int>{0, 1}));
}

TEST_F(LightsTextBlocksTest, AnInvisibleLightHidesItsIconOnly) {
    auto* light = new HvSpLight();
    light->SetLightType(kSpotLight);
    addEntity(light);
    mSession->handOver();
    osg::Group* group = groupOf(light);
    ASSERT_NE(group, nullptr);
    // Drawn beside the entity's outline group.
    osg::Group* draw = group->getChild(0)->asGroup();
    ASSERT_EQ(draw->getNumChildren(), 2u);
    EXPECT_EQ(draw->getChild(0)->getName(), "OutLineGp");
    auto* placement = dynamic_cast<osg::MatrixTransform*>(draw->getChild(1));
    ASSERT_NE(placement, nullptr);
    // Both nodes are looked up before the update and examined after it. The test thus relies on
    // the update changing masks in place; if it rebuilt the light's nodes, these pointers would no
    // longer lead to what is shown.
    osg::Node* icon = placement->getChild(1)->asGroup()->getChild(0);
    ASSERT_NE(dynamic_cast<osgCore::IconSpotLight*>(icon), nullptr);
    light->setVisibility(KtDb::kInvisible);
    nodeOf(light)->updateOsgNode();
    EXPECT_EQ(icon->getNodeMask(), 0u);
    EXPECT_NE(placement->getChild(0)->getNodeMask(), 0u) << "the light still shines";
}

TEST_F(LightsTextBlocksTest, BlockReferencesShareTheBlockGroupUnderTheirOwnTransforms) {
    RkDbEntity* box = addEntity(new HvSpBox());
    mSession->handOver();
    // The block that owns the box serves as the block to refer to, so no block has to be made for
    // the test.
    const DbObjectId block = box->ownerId();
    ASSERT_FALSE(block.isNull());

    RkVistacoreDraw draw;
    RkVistacoreGeometry* frame = draw.geometryFrame();
    osg::ref_ptr<osg::Group> group = new osg::Group();
    frame->setEntityGroup(group);
    RkGeMatrix first, second;
    first(3, 0) = 10.0;
    second(3, 1) = -4.0;
    ASSERT_EQ(frame->blockReference(first, RkGePoint(), block), 1);
    ASSERT_EQ(frame->blockReference(second, RkGePoint(), block), 1);
    ASSERT_EQ(group->getNumChildren(), 2u);
    auto* one = dynamic_cast<osg::MatrixTransform*>(group->getChild(0));
    auto* two = dynamic_cast<osg::MatrixTransform*>(group->getChild(1));
    ASSERT_TRUE(one && two);
    // The same pointer under both transforms: a change to the block's group shows in each
    // reference, while the placements of 10 along x and -4 along y stay apart.
    EXPECT_EQ(one->getChild(0), two->getChild(0)) << "one block group, not copied";
    EXPECT_EQ(one->getChild(0)->getName(), "BlockRd");
    EXPECT_EQ(one->getMatrix().getTrans(), osg::Vec3d(10, 0, 0));
    EXPECT_EQ(two->getMatrix().getTrans(), osg::Vec3d(0, -4, 0));
    // A block reference is added to the entity group directly and leaves no model node behind,
    // unlike a light, which is found there after drawing.
    EXPECT_EQ(frame->modelNode(), nullptr);

    // The block record was closed again: it opens for write.
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbObject(object, block, KtDb::kForWrite, false), 0);
    object->close();
    // An entity is no block; a null id names nothing.
    EXPECT_EQ(frame->blockReference(first, RkGePoint(), box->objectId()), 0);
    EXPECT_EQ(frame->blockReference(first, RkGePoint(), DbObjectId()), 0);
    EXPECT_EQ(group->getNumChildren(), 2u);
}

TEST_F(LightsTextBlocksTest, TextIsRedInWindowPixelsAfterTheSceneWhateverTheLocale) {
    RkVistacoreDraw draw;
    RkVistacoreGeometry* frame = draw.geometryFrame();
    osg::ref_ptr<osg::Group> group = new osg::Group();
    frame->setEntityGroup(group);
    // Without a device there is no window to lay the text out in.
    EXPECT_EQ(frame->text(L"", 20, L"abc", 9, RkGePoint(10, 20, 0)), 1);
    EXPECT_EQ(group->getNumChildren(), 0u);

    // The document draws on a window: its device lays the text out.
    TestWindow window(640, 480);
    ASSERT_TRUE(window.valid());
    mSession.reset();
    mSession = std::make_unique<ModelSession>(renderModelProgram(), window.handle());
    ASSERT_TRUE(mSession->ready()) << mSession->error();
    // Copied into a string at once, because a later call of setlocale may overwrite the text that
    // the returned pointer leads to.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    const std::wstring words = L"地层 Strata";
    ASSERT_EQ(frame->text(L"no-such-font.ttf", 24, words.c_str(), 9, RkGePoint(10, 20, 0)), 1);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
    ASSERT_EQ(group->getNumChildren(), 1u);
    auto* camera = dynamic_cast<osg::Camera*>(group->getChild(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getRenderOrder(), osg::Camera::POST_RENDER);
    EXPECT_EQ(camera->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
    // One unit is one pixel with the origin at the lower left corner, so the point (10, 20) is 10
    // pixels from the left and 20 from the bottom, whatever the scene's own view is.
    EXPECT_EQ(camera->getProjectionMatrix(), osg::Matrixd::ortho2D(0, 640, 0, 480));
    auto* text = dynamic_cast<osgText::Text*>(camera->getChild(0)->asGeode()->getDrawable(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(text->getPosition(), osg::Vec3(10, 20, 0));
    EXPECT_EQ(text->getAlignment(), osgText::TextBase::LEFT_BASE_LINE);
    const osgText::String& shown = text->getText();
    // One entry for each wide character, nine here. The two checks after it are the code points of
    // the two Chinese characters, which would come out wrong if the text went through the locale's
    // byte encoding.
    ASSERT_EQ(shown.size(), words.size());
    EXPECT_EQ(shown[0], 0x5730u);
    EXPECT_EQ(shown[1], 0x5C42u);
    // A missing font falls back to the CJK font, which holds the glyphs.
    ASSERT_NE(text->getFont(), nullptr);
    EXPECT_NE(text->getFont()->getFileName().find("wqy"), std::string::npos) << text->getFont()->getFileName();
    EXPECT_NE(text->getFont()->getGlyph(osgText::FontResolution(32, 32), 0x5730), nullptr);
    // A font type that is not a font is not read.
    ASSERT_EQ(frame->text(L"evil.lua", 24, L"x", 9, RkGePoint()), 1);
    text = dynamic_cast<osgText::Text*>(
        group->getChild(1)->asGroup()->getChild(0)->asGeode()->getDrawable(0));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getFont()->getFileName().find("wqy"), std::string::npos);
    // An installed font is found by its name.
    ASSERT_EQ(frame->text(L"DejaVuSans.ttf", 24, L"x", 9, RkGePoint()), 1);
    text = dynamic_cast<osgText::Text*>(group->getChild(2)->asGroup()->getChild(0)->asGeode()->getDrawable(0));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getFont()->getFileName().find("DejaVuSans.ttf"), std::string::npos);
}

TEST_F(LightsTextBlocksTest, TextShapeShowsInRedOnTheWindow) {
    TestWindow window(320, 240);
    ASSERT_TRUE(window.valid());
    mSession.reset();
    mSession = std::make_unique<ModelSession>(renderModelProgram(), window.handle());
    ASSERT_TRUE(mSession->ready()) << mSession->error();
    auto* text = new HvSpText();
    text->FontName(L"simsun.ttc");  // not installed here: the CJK font stands in
    text->FontSize(48);
    text->ConText(L"地层地层");
    // The base line is half way up a window 240 high, so 120 from the bottom is also 120 from the
    // top.
    text->setPos(RkGePoint(10, 120, 0));
    addEntity(text);
    mSession->handOver();
    RkGsDevice* device = hvCurrentGsDevice();
    ASSERT_NE(device, nullptr);
    // The glyphs stand above the base line at window height 120 (y 120 from
    // the top in the window's own rows), from x = 10.
    auto red = [](const osg::Vec3i& p) { return p.x() > 150 && p.y() < 80 && p.z() < 80; };
    int shown = 0;
    // What is drawn may take a while to reach the screen, so the window is raised, drawn and
    // counted again up to fifty times with a tenth of a second between, about five seconds in all.
    // The loop ends as soon as 200 red pixels are found.
    for (int attempt = 0; attempt < 50 && shown < 200; ++attempt) {
        window.raise();
        device->update();
        usleep(100 * 1000);
        // The strip covers rows 60 to 129 from the top: the room above the base line at 120 for
        // glyphs of size 48, and a few rows below it.
        shown = window.countPixels(0, 60, 320, 70, red);
    }
    EXPECT_GE(shown, 200) << "red glyph pixels";
    // Rows 180 to 239 lie well below the base line. Red there would mean that the text hangs
    // downwards or is placed from the wrong edge of the window.
    EXPECT_EQ(window.countPixels(0, 180, 320, 60, red), 0) << "nothing red below the text";
}

}  // namespace

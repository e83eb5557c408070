/*
 * Checks that text is drawn as filled outlines through OpenGL display lists, one per character
 * code. Most tests install a table of recording calls, so the exact sequence the engine issues can
 * be compared without a graphics context; the last one draws into a real framebuffer and counts
 * lit pixels. The lists have to be created before text is drawn, since drawing just selects and
 * calls them. Recorder and installed calls are global, so the fixture resets the one and removes
 * the other around each test.
 */
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/TextEngine.h"

#include "drawing/tests/GlRecorder.h"
#include "platform/draw/GlCalls.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

using drawing::TextEngine;
namespace draw = platform::draw;

namespace {

using viewtest::GlCall;
using viewtest::logGl;
// A reference to the shared recorder: assigning to it replaces the contents of the very object the
// installed calls write to.
viewtest::GlRecorder& g_glRecorder = viewtest::glRecorder();

class OutlineTextTest : public viewtest::PinnedScreenTest {
protected:
    void SetUp() override {
        viewtest::PinnedScreenTest::SetUp();
        // Emptied before the recording calls go in, so that index 0 is the first call of the test
        // itself.
        g_glRecorder = viewtest::GlRecorder{};
        draw::installGlCalls(viewtest::recordingGl());
    }
    void TearDown() override {
        // The real-context test has no fixture of its own; with the recorder left installed its
        // text would never reach the framebuffer.
        draw::installGlCalls(nullptr);
        viewtest::PinnedScreenTest::TearDown();
    }
    static std::size_t countOf(const char* name) {
        return std::size_t(std::count_if(g_glRecorder.calls.begin(), g_glRecorder.calls.end(),
                                         [name](const GlCall& c) { return c.name == name; }));
    }
    // The calls of the display list of `code` (between its newList and endList).
    static std::vector<GlCall> listOf(unsigned code) {
        // The recorder hands out 1000 as the first list name, so the list for 'H' (72) is 1072.
        // Calls outside a list, and the newList and endList marks themselves, are left out.
        std::vector<GlCall> list;
        bool inside = false;
        for (const GlCall& c : g_glRecorder.calls) {
            if (c.name == "newList") inside = c.args[0] == 1000.0 + code;
            else if (c.name == "endList") inside = false;
            else if (inside) list.push_back(c);
        }
        return list;
    }
};

}  // namespace

TEST_F(OutlineTextTest, NothingWithoutACurrentContext) {
    // Without a context the engine must refuse before its first call: creation fails, drawing does
    // nothing, and the recorder stays empty.
    g_glRecorder.context = false;
    TextEngine engine;
    EXPECT_FALSE(engine.CreateOutlineFont());
    engine.DrawOutlineText(0, 0, 0, "AB", 10, 0, 1, 0, 0, -1, -1);
    EXPECT_TRUE(g_glRecorder.calls.empty());
    EXPECT_EQ(engine.IsOutlineFontCreated(), 0);
}

TEST_F(OutlineTextTest, ListsHoldFilledGlyphsAndTheirAdvance) {
    TextEngine engine;
    ASSERT_TRUE(engine.CreateOutlineFont());
    EXPECT_EQ(g_glRecorder.calls.front(), (GlCall{"genLists", {256}}));
    // 256 names are reserved in one block, but 255 of them are filled.
    EXPECT_EQ(countOf("newList"), 255u);
    EXPECT_EQ(countOf("endList"), 255u);

    const std::vector<GlCall> h = listOf('H');
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.front().name, "begin");
    // Each list ends by moving the pen on by the glyph's advance.
    const draw::GlyphMetrics& metrics = engine.OutlineMetrics('H');
    // The translation accumulates in the matrix while the lists are called in a row, which is what
    // puts the second letter beside the first. A list without it would stack the letters.
    EXPECT_EQ(h.back(), (GlCall{"translate", {metrics.cellIncX, 0, 0}}));
    // Condensed to an average width of 2/12 em.
    EXPECT_GT(metrics.cellIncX, 0.1f);
    EXPECT_LT(metrics.cellIncX, 0.35f);
    EXPECT_GT(metrics.blackBoxY, 0.5f);
    EXPECT_LT(metrics.blackBoxY, 1.0f);
    // Vertices are in units of the em. The slack of 0.01 allows for outlines that slightly
    // overstep the cell.
    for (const GlCall& c : h) {
        if (c.name != "vertex") continue;
        EXPECT_GE(c.args[0], -0.01);
        EXPECT_LE(c.args[0], metrics.cellIncX + 0.01);
        EXPECT_GE(c.args[1], -0.01);
        EXPECT_LE(c.args[1], 1.0);
    }
    // A blank has an advance and nothing to fill.
    const std::vector<GlCall> blank = listOf(' ');
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank[0].name, "translate");
    EXPECT_GT(blank[0].args[0], 0.0);

    // A second creation replaces the lists.
    g_glRecorder.calls.clear();
    ASSERT_TRUE(engine.CreateOutlineFont());
    // The old block is released before a new one is reserved; otherwise each creation would leak
    // 256 list names.
    EXPECT_EQ(g_glRecorder.calls[0], (GlCall{"deleteLists", {1000, 256}}));
    EXPECT_EQ(g_glRecorder.calls[1], (GlCall{"genLists", {256}}));
}

TEST_F(OutlineTextTest, TextIsPlacedTurnedTiltedAndScaled) {
    TextEngine engine;
    // Outline text needs no stroke font, only its lists.
    EXPECT_EQ(engine.IsShxFontLoaded(), 0);
    // Before the lists exist, drawing is silently skipped and not even the matrix is pushed.
    engine.DrawOutlineText(1, 2, 3, "AB", 10, 30, 0.5f, 0, 0, -1, -1);
    EXPECT_TRUE(g_glRecorder.calls.empty());
    ASSERT_TRUE(engine.CreateOutlineFont());
    struct Case {
        float tiltX;
        float tiltY;
        std::vector<GlCall> tilts;
    };
    const Case cases[] = {
        {0.000005f, 0.0f, {}},
        {0.5f, 0.0f, {{"rotate", {0.5f, 1, 0, 0}}}},
        {-0.00002f, 45.0f, {{"rotate", {-0.00002f, 1, 0, 0}}, {"rotate", {45, 0, 1, 0}}}},
    };
    for (const Case& c : cases) {
        g_glRecorder.calls.clear();
        engine.DrawOutlineText(1, 2, 3, "AB", 10, 30, 0.5f, c.tiltX, c.tiltY, -1, -1);
        // OpenGL applies the last matrix call first, so glyphs are scaled, then tilted, turned and
        // finally moved. Scaling after the turn would shear them.
        std::vector<GlCall> expected = {{"pushMatrix", {}}, {"translate", {1, 2, 3}}, {"rotate", {30, 0, 0, 1}}};
        expected.insert(expected.end(), c.tilts.begin(), c.tilts.end());
        // The width factor acts on x alone: 10 * 0.5 * 0.001 = 0.005 against 0.01 in y. The
        // attribute and matrix pairs give the caller back its list base and matrix.
        const std::vector<GlCall> rest = {{"scale", {10.0f * 0.5f * 0.001f, 10.0f * 0.001f, 1}},
                                          {"pushAttrib", {double(draw::kGlListBit)}},
                                          {"listBase", {1000}},
                                          {"callLists", {2, double(draw::kGlUnsignedByte)}},
                                          {"popAttrib", {}},
                                          {"popMatrix", {}}};
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(g_glRecorder.calls, expected) << c.tiltX;
    }
}

TEST(OutlineTextOnARealContext, DrawsPixels) {
    viewtest::ensureGuiApplication();
    QOffscreenSurface surface;
    QSurfaceFormat format;
    // Display lists are missing from the core profile, so a compatibility context is requested.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) {
        GTEST_SKIP() << "no OpenGL context on this display";
    }
    {
        // The inner block ends before doneCurrent, so the framebuffer and the engine are destroyed
        // while their context is still current.
        QOpenGLFramebufferObject target(128, 64);
        ASSERT_TRUE(target.bind());
        QOpenGLFunctions* f = context.functions();
        f->glViewport(0, 0, 128, 64);
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        TextEngine engine;
        ASSERT_TRUE(engine.CreateOutlineFont());
        // Identity projection: the viewport spans -1..1; an em of 0.8.
        engine.DrawOutlineText(-0.9f, -0.4f, 0.0f, "HH", 800.0f, 0.0f, 4.0f, 0.0f, 0.0f, -1, -1);
        const QImage image = target.toImage();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) lit += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
        }
        // Loose limits, since rasterising differs between drivers: they rule out an empty image
        // and one at least half lit.
        EXPECT_GT(lit, 100);
        EXPECT_LT(lit, 128 * 64 / 2);
    }
    context.doneCurrent();
}

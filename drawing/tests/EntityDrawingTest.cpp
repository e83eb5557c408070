/*
 * Checks how drawing entities measure, draw and select themselves, using real drawing data but a
 * device context that records calls instead of painting. A fixture fills a drawing, points the
 * shared g_clipDC at a fresh recording context and sets a fixed view, so expected pixels can be
 * worked out by hand. Tests add entities, set their owner, call Draw, DrawGL or a selection
 * method, and then read back the recorded lines, grips, pixels, fills, texts or GL calls. One test
 * instead paints into a real image and samples its pixels. Because g_clipDC, the metafile colours,
 * the pinned metrics, the GL table and the plot options outlive a test, whatever changes them has
 * to put them back.
 */
#include "drawing/ColorPalette.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadTable.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/GlRecorder.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/CRKCADPlatOption.h"
#include "drawing/view/CRkQuadTree.h"
#include "drawing/view/EntityDrawing.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/draw/Bitmap.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

using drawing::ACAD_ARC;
using drawing::ACAD_CIRCLE;
using drawing::ACAD_LINE;
using drawing::ACAD_POINT;
using drawing::CFCoor;
using drawing::CFRect;
using drawing::CFRegion;
using drawing::g_clipDC;
using platform::draw::ColorRef;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using platform::draw::Point;
using platform::draw::rgb;
using viewtest::recordsOf;

namespace {

constexpr ColorRef kGripBlue = rgb(0, 0, 255);

using viewtest::paletteColour;

// A new drawing (layer "0" in colour 7, linetype CONTINUOUS), g_clipDC on a
// recording window of 800 x 600 with a black background, and a view of 10
// pixels per unit whose top-left pixel is the view point (-1, 5).
class EntityDrawingFixture : public DxfTest {
protected:
    // Order matters: the application object and the pinned screen size come before the drawing and
    // the recording context are made. A fatal failure of NewDxf here makes the test framework skip
    // the test body but still run TearDown.
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        // Pins the screen size so that results cannot depend on the monitor of the machine running
        // the tests; TearDown lifts the pin.
        platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 1920);
        platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 1080);
        ASSERT_EQ(m_drawing.NewDxf(), 1);
        useDevice(DeviceKind::Window);
        // A view point (x, y) lands on pixel ((x + 1) * 10, (5 - y) * 10), with y growing
        // downwards on the device. So (0, 0) becomes (10, 50), and y = 10 becomes -50, above the
        // device; tests that need such points raise origin[1] to 15.
        m_coor.scale = 10.0f;
        m_coor.origin[0] = -1.0f;
        m_coor.origin[1] = 5.0f;
        m_coor.client = {0, 0, 800, 600};
    }
    // g_clipDC is global and holds a raw pointer into m_dc, which dies with the fixture, so the
    // pointer is cleared here. Pen style and metafile colours are global too and would otherwise
    // leak into the next test.
    void TearDown() override {
        g_clipDC.m_pDC = nullptr;
        g_clipDC.m_nPenStyle = 0;
        drawing::SetMetafileColours(0);
        platform::ui::unpinSystemMetrics();
        DxfTest::TearDown();
    }
    // Replaces the context with an empty one of the given kind, so calling it in the middle of a
    // test also discards all earlier records. The old context is destroyed by the assignment,
    // hence g_clipDC must be given the new pointer before anything is drawn.
    void useDevice(DeviceKind kind) {
        m_dc = DrawContext::createRecording(kind, {800, 600});
        m_dc->setBkColor(rgb(0, 0, 0));
        g_clipDC.m_pDC = m_dc.get();
        g_clipDC.UpdateClip(0.0f);
    }
    // Reduces the lineTo records to start and end pairs in drawing order. Tests compare these
    // pairs directly, so the direction of a segment counts as well as its position.
    std::vector<std::pair<Point, Point>> lines() const {
        std::vector<std::pair<Point, Point>> out;
        for (const auto& r : recordsOf(*m_dc, "lineTo")) out.emplace_back(r.points[0], r.points[1]);
        return out;
    }
    // Grip marks are recorded as rectangles, and so is the box that stands for a simplified text.
    // This count therefore means grips only while no such text is drawn.
    std::vector<platform::draw::DrawRecord> grips() const { return recordsOf(*m_dc, "rectangle"); }

    drawing::DXF m_drawing;
    std::unique_ptr<DrawContext> m_dc;
    CFCoor m_coor;
};

// These empty subclasses exist to give each group of tests its own suite name in reports and
// filters; the behaviour is all inherited.
class AcadEntityDrawing : public EntityDrawingFixture {};
class AcadPointDrawing : public EntityDrawingFixture {};
class AcadLineDrawing : public EntityDrawingFixture {};
class AcadCircleDrawing : public EntityDrawingFixture {};
class AcadArcDrawing : public EntityDrawingFixture {};
class DxfSelection : public EntityDrawingFixture {};

// The tolerance is absolute. The default suits coordinates near the origin, while callers with
// exactly representable values can pass 0 to demand equality.
void expectExtents(const CFRect& r, float x0, float y0, float x1, float y1, float tol = 1e-4f) {
    EXPECT_NEAR(r.xMin, x0, tol);
    EXPECT_NEAR(r.yMin, y0, tol);
    EXPECT_NEAR(r.xMax, x1, tol);
    EXPECT_NEAR(r.yMax, y1, tol);
}

}  // namespace

// Runs one line entity through combinations of device kind, background and colour number. Printers
// and metafiles force black until metafile colours are switched on, which restores the palette on
// both kinds.
TEST_F(AcadEntityDrawing, ColourRules) {
    struct Case {
        const char* name;
        DeviceKind kind;
        ColorRef background;
        int colour;
        int metafileColours;
        ColorRef expected;
    };
    const ColorRef seven = paletteColour(7);
    // Inverts channel by channel. Red sits in the low byte and blue in the third, and the shift by
    // 16 needs no mask because rgb leaves the top byte zero.
    const ColorRef sevenInverted = rgb(255 - (seven & 0xFF), 255 - ((seven >> 8) & 0xFF), 255 - (seven >> 16));
    // Colour 256 and -1 both resolve through the layer, so -1 is not read as a direct colour.
    // Other negative numbers are negated colour values: -255 gives 255, which is rgb(255, 0, 0).
    // On a background of its own colour, layer colour 7 is inverted, while the direct red turns
    // white.
    const Case cases[] = {
        {"palette", DeviceKind::Window, rgb(0, 0, 0), 1, 0, paletteColour(1)},
        {"by layer", DeviceKind::Window, rgb(1, 2, 3), 256, 0, seven},
        {"not given is by layer", DeviceKind::Window, rgb(1, 2, 3), -1, 0, seven},
        {"by layer on its own background", DeviceKind::Window, seven, 256, 0, sevenInverted},
        {"windows colour", DeviceKind::Window, rgb(0, 0, 0), -255, 0, rgb(255, 0, 0)},
        {"windows colour on its background", DeviceKind::Window, rgb(255, 0, 0), -255, 0, rgb(255, 255, 255)},
        {"printer", DeviceKind::Printer, rgb(0, 0, 0), 1, 0, 0},
        {"metafile", DeviceKind::Metafile, rgb(0, 0, 0), 1, 0, 0},
        {"metafile with its colours", DeviceKind::Metafile, rgb(0, 0, 0), 1, 1, paletteColour(1)},
        {"printer with metafile colours", DeviceKind::Printer, rgb(0, 0, 0), 1, 1, paletteColour(1)},
    };
    ACAD_LINE line;
    line.owner = &m_drawing;
    line.layer = "0";
    for (const auto& c : cases) {
        // A new context per case also brings back the default black background, so the case's own
        // background has to be set after this call.
        useDevice(c.kind);
        m_dc->setBkColor(c.background);
        drawing::SetMetafileColours(c.metafileColours);
        EXPECT_EQ(drawing::EntityDrawColour(line, c.colour), c.expected) << c.name;
    }
    drawing::SetMetafileColours(0);
    // GL colours know no device rules.
    EXPECT_EQ(line.GetRGBColour(256), seven);
}

// A by-layer colour needs the layer record, and a missing one yields the marker colour plus a note
// to the user. An explicit palette number such as 3 never consults the layer and still resolves.
TEST_F(AcadEntityDrawing, MissingLayerGivesTheMarkerColour) {
    ACAD_LINE line;
    line.owner = &m_drawing;
    line.layer = "nosuch";
    EXPECT_EQ(line.GetPenColour(256), drawing::kMissingLayerColour);
    EXPECT_NE(Notes().find("找不到层nosuch!"), std::string::npos);
    EXPECT_EQ(line.GetPenColour(3), paletteColour(3));
}

// An element becomes pixels as length * view scale * drawing ltScale * the entity's own scale, cut
// towards zero. With 10 pixels per unit, -0.25 gives -2.5 and so -2; with ltScale 2 and entity
// scale 1.5 it gives -7.5 and so -7. Negative entries are gaps and keep their sign.
TEST_F(AcadEntityDrawing, DashPatternsInDeviceUnits) {
    const float elements[3] = {0.5f, -0.25f, 0.0f};
    ASSERT_NE(m_drawing.AddLType("DASHDOT1", "", 3, 0.75f, elements, 1.0f), nullptr);
    // The pointer refers into the drawing's linetype list. No linetype is added while it is in
    // use, so it stays valid through the assertions below.
    const drawing::ACAD_LTYPE* lt = &m_drawing.ltypes[size_t(m_drawing.FindLTypeIndex("DASHDOT1"))];
    ACAD_LINE line;
    line.owner = &m_drawing;
    EXPECT_EQ(line.GetDashPattern(*lt, m_coor, 1.0), (std::vector<int>{5, -2, 0}));
    m_drawing.ltScale = 2.0;
    EXPECT_EQ(line.GetDashPattern(*lt, m_coor, 1.5), (std::vector<int>{15, -7, 0}));
    // A linetype without elements yields an empty pattern, which is how a continuous line is told
    // from a dashed one.
    drawing::ACAD_LTYPE continuous;
    EXPECT_TRUE(line.GetDashPattern(continuous, m_coor, 1.0).empty());
    // A count beyond the elements a record holds reads no further than 30.
    drawing::ACAD_LTYPE overlong;
    overlong.name = "LONG";
    // Claims 1000 elements while the record has room for kMaxElements, so the count must be
    // clamped before the loop reads the array.
    overlong.elementCount = 1000;
    EXPECT_EQ(line.GetDashPattern(overlong, m_coor, 1.0).size(), size_t(drawing::ACAD_LTYPE::kMaxElements));
}

TEST_F(AcadEntityDrawing, DisplayLinetypeNames) {
    // Names match as a whole, so "fhx2" fails although "fhx" passes. Case is ignored for names
    // like "FHX" and "Swx", but "aZDY_1" is accepted where "azdy_1" is not. Empty and null names
    // are valid input and give 0.
    const std::pair<const char*, int> cases[] = {{"fhx", 1},    {"FHX", 1},    {"Swx", 1},   {"BZHJCX", 1},
                                                 {"jdbzh", 1},  {"pxbzh", 1},  {"aZDY_1", 1}, {"azdy_1", 0},
                                                 {"DASHED", 0}, {"fhx2", 0},   {"", 0},      {nullptr, 0}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(drawing::IsDisplayLType(name), expected) << (name ? name : "null");
}

// A mark reaches 3 pixels to every side of its point, so (100, 50) gives the rectangle (97, 47) to
// (103, 53). Later tests rely on this when they expect a grip corner 3 less than the device point.
TEST_F(AcadEntityDrawing, GripMarksAreBlueOnScreenAndBlackOnPaper) {
    drawing::DrawGripMark(m_dc.get(), {100, 50});
    ASSERT_EQ(grips().size(), 1u);
    EXPECT_EQ(grips()[0].points[0], (Point{97, 47}));
    EXPECT_EQ(grips()[0].points[1], (Point{103, 53}));
    EXPECT_EQ(grips()[0].pen.color, kGripBlue);

    for (DeviceKind kind : {DeviceKind::Printer, DeviceKind::Metafile}) {
        useDevice(kind);
        // A coordinate of exactly 2000 is still drawn; the window cases below show that 2001 and
        // -1 are dropped. The limit is thus inclusive and does not depend on the 800 x 600 size of
        // the context.
        drawing::DrawGripMark(m_dc.get(), {0, 2000});
        ASSERT_EQ(grips().size(), 1u);
        EXPECT_EQ(grips()[0].pen.color, 0u);
    }
    useDevice(DeviceKind::Window);
    for (Point off : {Point{-1, 5}, Point{5, 2001}, Point{2001, 0}}) drawing::DrawGripMark(m_dc.get(), off);
    EXPECT_TRUE(grips().empty());
}

// A point has no size, so its extents are padded by 10 units on each side: (5, 5) gives -5 to 15.
// Selection ignores that padding and tests the position itself, as the rectangle from 6 to 7 shows
// by missing the point.
TEST_F(AcadPointDrawing, ExtentsDrawingAndSelection) {
    ACAD_POINT* point = m_drawing.AddPoint(5, 5, 0, "0");
    ASSERT_NE(point, nullptr);
    point->owner = &m_drawing;
    expectExtents(point->GetExtents(), -5, -5, 15, 15);
    // The arguments are the turn and the tilt of the view in radians. A quarter turn with a tilt
    // of pi/2, the plan view, takes (x, y) to (y, -x), so the centre (5, 5) moves to (5, -5) and
    // the padded box follows it.
    expectExtents(point->GetViewExtents(1.5707964, 1.5707964), -5, -15, 15, 5);

    point->color = 1;  // not used: a point is drawn in colour 7
    point->Draw(m_dc.get(), &m_coor, 0, 0);
    const auto pixels = recordsOf(*m_dc, "setPixel");
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].points[0], (Point{60, 0}));
    EXPECT_EQ(pixels[0].color, paletteColour(7));
    EXPECT_TRUE(grips().empty());

    point->highlight = 1;
    // The last two arguments shift the drawing in view units. The point (5, 5) is moved to (6, 4),
    // which is pixel (70, 10), and its grip rectangle starts 3 pixels before that at (67, 7).
    point->Draw(m_dc.get(), &m_coor, 1, -1);
    ASSERT_EQ(grips().size(), 1u);
    EXPECT_EQ(grips()[0].points[0], (Point{67, 7}));

    const CFRegion pick(CFRect(4, 4, 6, 6));
    // The arguments after the region are the mode (1 for window, where the entity must lie wholly
    // inside, 0 for crossing, where touching is enough), then the turn and tilt of the view. The
    // tilt 1.5707964 is the plan view.
    EXPECT_EQ(point->IsInRegion(&pick, 1, 0, 1.5707964), 1);
    EXPECT_EQ(point->IsInRect(CFRect(6, 6, 7, 7), 0, 0, 1.5707964), 0);
}

// Draws the same line plain, highlighted and on a printer. The highlight swaps the solid pen for a
// dotted one and adds a grip at each end, while the printer turns both line and grips black.
TEST_F(AcadLineDrawing, DrawnWithPatternPenStyleAndGrips) {
    ACAD_LINE* line = m_drawing.AddLine(0, 0, 0, 10, 0, 0, 1.0, "0", "1", "CONTINUOUS");
    ASSERT_NE(line, nullptr);
    // Layer, linetype and scale are looked up through the owner, so a test that draws a single
    // entity sets it first.
    line->owner = &m_drawing;
    line->Draw(m_dc.get(), &m_coor, 0, 0);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], std::make_pair(Point{10, 50}, Point{110, 50}));
    EXPECT_EQ(recordsOf(*m_dc, "lineTo")[0].pen.color, paletteColour(1));
    EXPECT_EQ(recordsOf(*m_dc, "lineTo")[0].pen.style, platform::draw::PS_SOLID);
    EXPECT_TRUE(grips().empty());

    useDevice(DeviceKind::Window);
    line->highlight = 1;
    line->Draw(m_dc.get(), &m_coor, 0, 0);
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(recordsOf(*m_dc, "lineTo")[0].pen.style, platform::draw::PS_DOT);
    // The dotted style used for the highlight travels through the shared g_clipDC. It has to be
    // back at 0 afterwards, or the next entity drawn would be dotted as well.
    EXPECT_EQ(g_clipDC.m_nPenStyle, 0);
    ASSERT_EQ(grips().size(), 2u);
    EXPECT_EQ(grips()[0].points[0], (Point{7, 47}));
    EXPECT_EQ(grips()[1].points[0], (Point{107, 47}));
    EXPECT_EQ(grips()[0].pen.color, kGripBlue);

    useDevice(DeviceKind::Printer);
    line->Draw(m_dc.get(), &m_coor, 0, 0);
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(recordsOf(*m_dc, "lineTo")[0].pen.color, 0u);
    EXPECT_EQ(grips()[0].pen.color, 0u);
}

// A dashed line is split by the program into separate solid strokes, which is why the dashes can
// be counted as lineTo records.
TEST_F(AcadLineDrawing, DashedAndUndrawableLines) {
    const float elements[2] = {1.0f, -1.0f};
    ASSERT_NE(m_drawing.AddLType("DASH2", "", 2, 2.0f, elements, 1.0f), nullptr);
    ACAD_LINE* dashed = m_drawing.AddLine(0, 0, 0, 10, 0, 0, 1.0, "0", "1", "DASH2");
    ASSERT_NE(dashed, nullptr);
    dashed->owner = &m_drawing;
    dashed->Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_EQ(lines().size(), 5u);  // 10 px dashes, 10 px gaps over 100 px

    // A by-layer linetype whose layer is missing: no linetype record, nothing drawn.
    useDevice(DeviceKind::Window);
    dashed->lineType = "BYLAYER";
    dashed->layer = "gone";
    dashed->Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(m_dc->records().empty());
}

TEST_F(AcadLineDrawing, ExtentsAndSelection) {
    // These coordinates were picked to be exact in a float: near 2000000 neighbouring floats are
    // 0.125 apart, so .25 survives, and .5 does near 1000000. That allows the tolerance of 0
    // below, which would catch any rounding on the way.
    ACAD_LINE* line = m_drawing.AddLine(1000000.5, 2000000.25, 3, 1000000, 2000000, 0, 1.0, "0", "1", "CONTINUOUS");
    ASSERT_NE(line, nullptr);
    expectExtents(line->GetExtents(), 1000000, 2000000, 1000000.5f, 2000000.25f, 0.0f);

    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        int window, crossing;
    };
    // The zero-length rows matter because a segment with equal ends has no direction to clip
    // along; it must act like a point. These lines have no owner, so selection must work without a
    // drawing.
    const Case cases[] = {
        {"inside", 1, 1, 9, 9, 1, 1},
        {"across an edge", 5, 5, 15, 5, 0, 1},
        {"outside", 11, 0, 20, 20, 0, 0},
        {"zero length inside", 5, 5, 5, 5, 1, 1},
        {"zero length outside", -5, 5, -5, 5, 0, 0},
    };
    const CFRect pick(0, 0, 10, 10);
    // Both modes run on every row, so a window hit that is not also a crossing hit would show up
    // in the table as a contradiction.
    for (const auto& c : cases) {
        ACAD_LINE l;
        l.start = {c.x1, c.y1, 0};
        l.end = {c.x2, c.y2, 0};
        EXPECT_EQ(l.IsInRect(pick, 1, 0, 1.5707964), c.window) << c.name;
        EXPECT_EQ(l.IsInRect(pick, 0, 0, 1.5707964), c.crossing) << c.name;
    }
    // Seen from the side (tilt 0) a vertical line shows its height.
    ACAD_LINE upright;
    upright.start = {5, 0, 0};
    upright.end = {5, 0, 8};
    expectExtents(upright.GetViewExtents(0, 0), 5, 0, 5, 8);
    // The pick rectangle is in view coordinates, not drawing coordinates: at tilt 0 its y range
    // from -1 to 9 is compared with the heights 0 to 8.
    EXPECT_EQ(upright.IsInRect(CFRect(4, -1, 6, 9), 1, 0, 0), 1);
}

// Centre (5, 0) and radius 2 map to pixel (60, 50) and 20 pixels, so the circle runs from x = 40
// to x = 80. The grips sit at those two ends, each rectangle starting 3 pixels before its point.
TEST_F(AcadCircleDrawing, TwoHalvesAndGripsAtRightAndLeft) {
    ACAD_CIRCLE* circle = m_drawing.AddCircle(5, 0, 0, 2, 1.0, "0", "1", "CONTINUOUS");
    ASSERT_NE(circle, nullptr);
    circle->owner = &m_drawing;
    expectExtents(circle->GetExtents(), 3, -2, 7, 2);
    // An oblique view does not flatten the circle: its box keeps the full diameter of 4 in both
    // directions for this turn and tilt.
    const CFRect side = circle->GetViewExtents(0.7, 0.3);
    EXPECT_NEAR(side.Width(), 4.0f, 1e-4f);
    EXPECT_NEAR(side.Height(), 4.0f, 1e-4f);

    circle->highlight = 1;
    circle->Draw(m_dc.get(), &m_coor, 0, 0);
    const auto drawn = lines();
    ASSERT_GT(drawn.size(), 8u);
    // Every chord end lies on the device circle about (60, 50) of radius 20.
    for (const auto& [a, b] : drawn) {
        // The slack of 1.5 pixels absorbs the rounding of both coordinates to whole pixels.
        EXPECT_NEAR(std::hypot(a.x - 60.0, a.y - 50.0), 20.0, 1.5);
        EXPECT_NEAR(std::hypot(b.x - 60.0, b.y - 50.0), 20.0, 1.5);
    }
    ASSERT_EQ(grips().size(), 2u);
    EXPECT_EQ(grips()[0].points[0], (Point{77, 47}));  // right
    EXPECT_EQ(grips()[1].points[0], (Point{37, 47}));  // left

    const CFRect pick(0, -5, 10, 5);
    EXPECT_EQ(circle->IsInRect(pick, 1, 0, 1.5707964), 1);
    // The circle spans x from 3 to 7, so a rectangle starting at x = 6 cuts it: not a window hit,
    // but a crossing hit.
    EXPECT_EQ(circle->IsInRect(CFRect(6, -5, 10, 5), 1, 0, 1.5707964), 0);
    EXPECT_EQ(circle->IsInRect(CFRect(6, -5, 10, 5), 0, 0, 1.5707964), 1);
}

// The arc runs from 350 degrees through 0 to 10, so its start angle is greater than its end angle.
// Code that took the plain range 10 to 350 would return the large remainder, with a box of nearly
// the whole circle.
TEST_F(AcadArcDrawing, ArcAcrossZeroDegrees) {
    ACAD_ARC* arc = m_drawing.AddArc(0, 0, 0, 1, 350, 10, 1.0, "0", "1", "CONTINUOUS");
    ASSERT_NE(arc, nullptr);
    arc->owner = &m_drawing;
    const float s10 = std::sin(10.0f * 3.1415927f / 180.0f);
    // The box reaches x = 1 because the arc passes through angle 0, although both ends lie at cos
    // 10 = 0.985. Extents from the end points alone would miss that.
    expectExtents(arc->GetExtents(), std::cos(10.0f * 3.1415927f / 180.0f), -s10, 1, s10);

    // Ten times the usual magnification, since an arc of radius 1 is too small to judge at 10
    // pixels. The centre now falls on pixel (200, 200) with a radius of 100.
    m_coor.scale = 100.0f;
    m_coor.origin[0] = -2.0f;
    m_coor.origin[1] = 2.0f;
    arc->highlight = 1;
    arc->Draw(m_dc.get(), &m_coor, 0, 0);
    const auto drawn = lines();
    ASSERT_FALSE(drawn.empty());
    // A 20 degree arc through angle 0: every chord end right of x = 298.
    for (const auto& [a, b] : drawn) {
        EXPECT_GE(a.x, 296);
        EXPECT_NEAR(std::hypot(a.x - 200.0, a.y - 200.0), 100.0, 1.5);
    }
    ASSERT_EQ(grips().size(), 2u);
    // With sin 10 = 0.1736 the start at 350 degrees lies 17 pixels below the centre, at y = 217,
    // and the end at y = 183. Adding 3 turns the grip's top edge back into its point.
    EXPECT_EQ(grips()[0].points[0].y + 3, 200 + int(std::lround(100 * s10)));  // start below the x axis
    EXPECT_EQ(grips()[1].points[0].y + 3, 200 - int(std::lround(100 * s10)));

    const CFRect pick(0.5f, -0.5f, 1.5f, 0.5f);
    EXPECT_EQ(arc->IsInRect(pick, 1, 0, 1.5707964), 1);
    // Both ends, at x = 0.985, are inside x <= 0.99, but the middle reaches x = 1. The window test
    // must therefore look at the curve and not just at its ends.
    EXPECT_EQ(arc->IsInRect(CFRect(-2, -2, 0.99f, 2), 1, 0, 1.5707964), 0);
    EXPECT_EQ(arc->IsInRect(CFRect(-2, -2, 0.99f, 2), 0, 0, 1.5707964), 1);
}

// Window mode asks that no entity lies outside, which an empty drawing satisfies; crossing mode
// asks for at least one hit, which it cannot give. The circle at (50, 50) then spoils the window
// result while the line keeps the crossing one.
TEST_F(DxfSelection, EmptyAndMixedDrawings) {
    const CFRect pick(0, 0, 10, 10);
    EXPECT_TRUE(m_drawing.IsInPolygon(pick, 1, 0, 1.5707964));
    EXPECT_FALSE(m_drawing.IsInPolygon(pick, 0, 0, 1.5707964));

    ASSERT_NE(m_drawing.AddLine(1, 1, 0, 2, 2, 0, 1.0, "0", "1", "CONTINUOUS"), nullptr);
    EXPECT_TRUE(m_drawing.IsInPolygon(pick, 1, 0, 1.5707964));
    EXPECT_TRUE(m_drawing.IsInPolygon(pick, 0, 0, 1.5707964));
    ASSERT_NE(m_drawing.AddCircle(50, 50, 0, 1, 1.0, "0", "1", "CONTINUOUS"), nullptr);
    EXPECT_FALSE(m_drawing.IsInPolygon(pick, 1, 0, 1.5707964));
    EXPECT_TRUE(m_drawing.IsInPolygon(pick, 0, 0, 1.5707964));
    EXPECT_FALSE(m_drawing.IsInPolygon(CFRect(20, 20, 30, 30), 0, 0, 1.5707964));
    // Selection through the drawing leaves every entity's owner pointing at it, which
    // single-entity tests have to arrange by hand.
    for (const auto& e : m_drawing.entities) EXPECT_EQ(e->owner, &m_drawing);
}

// With a quad tree in place, the drawing asks just the entities filed in visible cells. Leaving
// the circle out of the tree makes this observable, because the window result would be false if
// the circle were asked.
TEST_F(DxfSelection, QuadTreeOffersOnlyTheEntitiesOfVisibleCells) {
    ASSERT_NE(m_drawing.AddLine(1, 1, 0, 2, 2, 0, 1.0, "0", "1", "CONTINUOUS"), nullptr);
    ASSERT_NE(m_drawing.AddCircle(50, 50, 0, 1, 1.0, "0", "1", "CONTINUOUS"), nullptr);
    // Only the line is filed; the view shows (0, 0)-(100, 100) inside the margin.
    m_drawing.quadTree = std::make_unique<drawing::CRkQuadTree>();
    m_drawing.quadTree->Init(0, 0, 100, 100, 4, 0.2f);
    // The tree keeps the entity's address, so it must not outlive the entity; that is the reason
    // deletion discards the whole tree further down.
    m_drawing.quadTree->Insert(m_drawing.entities[0].get(), 1, 1, 2, 2);
    CFCoor view;
    // At 1 pixel per unit over 160 pixels the view spans -30 to 130 on both axes.
    view.scale = 1.0f;
    view.origin[0] = -30.0f;
    view.origin[1] = 130.0f;
    view.client = {0, 0, 160, 160};
    // Lends the drawing a pointer to a local view. It has to be replaced before the function
    // returns, or the drawing would keep a dangling pointer.
    m_drawing.coor = &view;
    const CFRect pick(0, 0, 10, 10);
    EXPECT_TRUE(m_drawing.IsInPolygon(pick, 1, 0, 1.5707964));  // the circle is never asked
    EXPECT_TRUE(m_drawing.IsInPolygon(pick, 0, 0, 1.5707964));

    // Deleting an entity drops the tree, which filed it by address.
    m_drawing.DeleteEntity(m_drawing.entities[0].get());
    EXPECT_EQ(m_drawing.quadTree, nullptr);
    // Without the tree every remaining entity is asked again, and the circle at (50, 50) lies
    // outside the rectangle.
    EXPECT_FALSE(m_drawing.IsInPolygon(pick, 1, 0, 1.5707964));
    m_drawing.coor = drawing::DefaultCoor();
}

namespace {

class AcadPolylineDrawing : public EntityDrawingFixture {
protected:
    // Each row is x, y, bulge, width and vertex flags, all as doubles; the flags are converted
    // back to an integer. The one width serves as both start and end width, so a tapering segment
    // needs endWidth changed afterwards. The result is owned by the caller and is not part of
    // m_drawing's entities.
    drawing::ACAD_POLYLINE polyline(std::initializer_list<std::array<double, 5>> vertices, int flags) {
        drawing::ACAD_POLYLINE p;
        p.owner = &m_drawing;
        p.layer = "0";
        p.lineType = "CONTINUOUS";
        p.color = 1;
        p.flags = flags;
        for (const auto& v : vertices) {
            drawing::ACAD_POLYLINE::VERTEX_DATA d;
            d.x = v[0];
            d.y = v[1];
            d.bulge = v[2];
            d.startWidth = v[3];
            d.endWidth = v[3];
            d.flags = int32_t(v[4]);
            p.vertices.push_back(d);
        }
        return p;
    }
};
// Gives the randomised test a suite of its own, so it can be selected or left out by name.
class AcadPolylineDrawingFuzz : public AcadPolylineDrawing {};
class AcadSolidDrawing : public EntityDrawingFixture {};

}  // namespace

// Counts the strokes drawn for four corners of a square under various polyline and vertex flags.
// Segments are straight, zero in width and continuous, so one drawn segment is exactly one lineTo
// record.
TEST_F(AcadPolylineDrawing, FlagsDecideWhichSegmentsAreDrawn) {
    struct Case {
        const char* name;
        int flags;
        int vertexFlags[4];
        size_t segments;
    };
    // An open chain of four vertices has 3 segments and closing adds one. With the spline bit 4 a
    // segment needs bit 8 on both neighbours, so {8, 0, 8, 0} draws none and {8, 8, 0, 0} one.
    // Curve fitting works the same way with bit 1: {1, 1, 0, 1} leaves just the first pair.
    const Case cases[] = {
        {"open", 0, {0, 0, 0, 0}, 3},
        {"closed", 1, {0, 0, 0, 0}, 4},
        // Only the closed bit closes: a 3-D polyline, one with linetype
        // generation or a fitted one is open unless it has it too.
        {"3-D, open", 8, {32, 32, 32, 32}, 3},
        {"linetype generation, open", 128, {0, 0, 0, 0}, 3},
        {"linetype generation, closed", 129, {0, 0, 0, 0}, 4},
        {"other flags leave it open", 32, {0, 0, 0, 0}, 3},
        {"spline frame: alternate vertices never pair", 4, {8, 0, 8, 0}, 0},
        {"spline frame: two neighbours of 8", 4, {8, 8, 0, 0}, 1},
        // Closed, the last spline vertex pairs with the first; 3-D spline
        // vertices carry 32 too. The frame (16) is never drawn.
        {"closed spline, its frame left out", 5, {8, 8, 8, 16}, 2},
        {"3-D spline, its frame left out", 12, {40, 40, 16, 16}, 1},
        {"fit vertices only, open", 2, {1, 1, 0, 1}, 1},
        {"polyface mesh: its face records are no points", 64, {192, 192, 192, 128}, 2},
        // A polygon mesh of 2 x 2 vertices (its counts set below): its four
        // edges, not a chain through its rows.
        {"polygon mesh 2 x 2", 16, {64, 64, 64, 64}, 4},
    };
    for (const auto& c : cases) {
        useDevice(DeviceKind::Window);
        auto p = polyline({{0, 0, 0, 0, double(c.vertexFlags[0])},
                           {10, 0, 0, 0, double(c.vertexFlags[1])},
                           {10, 10, 0, 0, double(c.vertexFlags[2])},
                           {0, 10, 0, 0, double(c.vertexFlags[3])}},
                          c.flags);
        // A polygon mesh needs its two counts to know its rows and columns. Here 2 x 2 matches the
        // four vertices, giving two edges along the rows and two across them.
        if ((c.flags & 16) != 0) p.meshCountM = p.meshCountN = 2;
        m_coor.origin[1] = 15.0f;  // the whole square on the device
        p.Draw(m_dc.get(), &m_coor, 0, 0);
        EXPECT_EQ(lines().size(), c.segments) << c.name;
    }
}

// A face lists mesh vertices by number starting at 1, with 0 as an unused place, and a negative
// number hides the edge that starts at that corner. In {1, 2, -3, 0} the edges 1-2 and 2-3 show
// while 3-1 does not; {3, 4, -1, 0} likewise hides 1-3.
TEST_F(AcadPolylineDrawing, PolyfaceMeshesDrawTheVisibleEdgesOfTheirFaces) {
    // Four mesh vertices at the corners of a square and two triangles over
    // them; the diagonal they share is invisible in both (negative corner).
    drawing::ACAD_POLYLINE p = polyline({{0, 0, 0, 0, 192},
                                         {10, 0, 0, 0, 192},
                                         {10, 10, 0, 0, 192},
                                         {0, 10, 0, 0, 192},
                                         {0, 0, 0, 0, 128},
                                         {0, 0, 0, 0, 128},
                                         // Its second corner names no mesh vertex: its
                                         // corners end before it, too few for an edge.
                                         {0, 0, 0, 0, 128}},
                                        64);
    // The third row names vertex 9 of a mesh that has four. Its list ends there with one corner,
    // so the valid 2 after it is not used either.
    const int32_t faces[3][4] = {{1, 2, -3, 0}, {3, 4, -1, 0}, {1, 9, 2, 0}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c) p.vertices[size_t(4 + k)].faceCorners[c] = faces[k][c];
    m_coor.origin[1] = 15.0f;
    p.Draw(m_dc.get(), &m_coor, 0, 0);
    // Converts corners through the same view the polyline was drawn with, so the expected sides
    // follow any change of scale or origin.
    auto device = [&](float x, float y) {
        const float v[2] = {x, y};
        Point out;
        m_coor.ViewToScreen(v, out);
        return out;
    };
    const auto drawn = lines();
    // The square's four sides: no diagonal, no line to a face record's point.
    ASSERT_EQ(drawn.size(), 4u);
    // The pairs are compared with start and end in order, so this also fixes the direction in
    // which each face is walked.
    const std::pair<Point, Point> sides[4] = {{device(0, 0), device(10, 0)},
                                              {device(10, 0), device(10, 10)},
                                              {device(10, 10), device(0, 10)},
                                              {device(0, 10), device(0, 0)}};
    for (const auto& side : sides) EXPECT_NE(std::find(drawn.begin(), drawn.end(), side), drawn.end());
}

// Damaged meshes (flags of a polygon or polyface mesh in any mix, counts M
// and N that are negative, huge or do not match the vertices, face records
// whose corners are zero, negative, past the mesh or the least integer) are
// drawn, measured and picked without a fault: at most four edges a vertex,
// and a polyface mesh draws no line to its face records (at the origin,
// where no mesh vertex lies).
TEST_F(AcadPolylineDrawingFuzz, DamagedMeshesDrawBoundedEdgesAndNeverTheirFaceRecords) {
    // The generator is seeded through fuzzSeed and the round number is traced, so a failing round
    // can be told from the output.
    std::mt19937 random(fuzzSeed(141));
    // Mixes usable vertex numbers with ones past the mesh and the extreme integers. INT32_MIN
    // deserves its place because it has no positive counterpart, so taking its absolute value
    // overflows.
    const int32_t corners[] = {0, 1, -1, 2, -2, 3, 5, 8, -8, 9, 1000, INT32_MIN, INT32_MAX};
    // Products of the large counts exceed 32 bits, so a mesh walk must bound them by the vertices
    // present before multiplying or indexing.
    const int32_t counts[] = {0, 1, 2, 3, 4, -1, -4, 65535, INT32_MIN, INT32_MAX};
    const int32_t vertexFlags[] = {0, 64, 128, 192, 32, 8, 16};
    m_coor.origin[1] = 15.0f;
    const CFRect pick(0, 0, 10, 10);
    for (int round = 0, rounds = fuzzRounds(2000); round < rounds; ++round) {
        SCOPED_TRACE(round);
        // The low byte is random, and then bit 64 or bit 16 is forced on, so every round is a mesh
        // of some kind and some rounds claim to be both.
        drawing::ACAD_POLYLINE p = polyline({}, int(random() % 256) | (random() % 2 ? 64 : 16));
        p.meshCountM = counts[random() % std::size(counts)];
        p.meshCountN = counts[random() % std::size(counts)];
        // From 0 to 11 vertices; the empty polyline is included on purpose, as it must still give
        // a finite box and a plain 0 or 1 from selection.
        const size_t vertices = random() % 12;
        for (size_t k = 0; k < vertices; ++k) {
            drawing::ACAD_POLYLINE::VERTEX_DATA v;
            v.flags = vertexFlags[random() % std::size(vertexFlags)];
            // Face records stay at their default position while real vertices get coordinates from
            // 1 to 9. A line end at the origin can therefore come from nothing but a face record
            // taken for a point.
            if (!v.IsFaceRecord()) {
                v.x = double(1 + random() % 9);
                v.y = double(1 + random() % 9);
            }
            for (int32_t& c : v.faceCorners) c = corners[random() % std::size(corners)];
            p.vertices.push_back(v);
        }
        useDevice(DeviceKind::Window);
        p.Draw(m_dc.get(), &m_coor, 0, 0);
        const auto drawn = lines();
        EXPECT_LE(drawn.size(), 4 * vertices);
        if ((p.flags & 64) != 0) {
            Point origin;
            // Uses the view itself to find the pixel of (0, 0), which is (10, 150) here.
            const float zero[2] = {0, 0};
            m_coor.ViewToScreen(zero, origin);
            for (const auto& line : drawn) {
                EXPECT_NE(line.first, origin);
                EXPECT_NE(line.second, origin);
            }
        }
        const CFRect box = p.GetExtents();
        EXPECT_TRUE(std::isfinite(box.xMin) && std::isfinite(box.yMin) && std::isfinite(box.xMax) &&
                    std::isfinite(box.yMax));
        const int window = p.IsInRect(pick, 1, 0, 1.5707964);
        const int crossing = p.IsInRect(pick, 0, 0, 1.5707964);
        EXPECT_TRUE(window == 0 || window == 1);
        EXPECT_TRUE(crossing == 0 || crossing == 1);
    }
}

// Bulge is the tangent of a quarter of the arc's angle, positive for counter-clockwise, so 1 means
// a half circle. From (0, 0) to (2, 0) it sweeps below the chord down to y = -1, and with -1 it
// sweeps above.
TEST_F(AcadPolylineDrawing, ExtentsOfBulgesAndWidths) {
    struct Case {
        const char* name;
        drawing::ACAD_POLYLINE p;
        CFRect box;
    };
    // In the width row the segment is 2 wide and reaches 1 to each side. The width 4 belongs to
    // the last vertex of an open polyline, which starts no segment, so it does not enlarge the
    // box.
    const Case cases[] = {
        {"bulge 1 is the lower half circle", polyline({{0, 0, 1, 0, 0}, {2, 0, 0, 0, 0}}, 0), CFRect(0, -1, 2, 0)},
        {"bulge -1 is the upper half circle", polyline({{0, 0, -1, 0, 0}, {2, 0, 0, 0, 0}}, 0), CFRect(0, 0, 2, 1)},
        {"tiny bulge is straight", polyline({{0, 0, 0.00005, 0, 0}, {2, 0, 0, 0, 0}}, 0), CFRect(0, 0, 2, 0)},
        {"start width 2 reaches 1 aside", polyline({{0, 0, 0, 2, 0}, {10, 0, 0, 4, 0}}, 0), CFRect(0, -1, 10, 1)},
        {"single vertex", polyline({{3, 4, 0, 0, 0}}, 0), CFRect(3, 4, 3, 4)},
        {"far off", polyline({{1000000, 2000000, 0, 0, 0}, {1000000.5, 2000000.25, 0, 0, 0}}, 0),
         CFRect(1000000, 2000000, 1000000.5f, 2000000.25f)},
    };
    for (const auto& c : cases) {
        const CFRect r = c.p.GetExtents();
        // Floats get coarser as they grow, so the tolerance scales with the right edge of the box
        // and never drops below 1e-4: an xMax of 10 gives 0.001.
        const float tol = 1e-4f * std::max(1.0f, std::fabs(c.box.xMax));
        EXPECT_NEAR(r.xMin, c.box.xMin, tol) << c.name;
        EXPECT_NEAR(r.yMin, c.box.yMin, tol) << c.name;
        EXPECT_NEAR(r.xMax, c.box.xMax, tol) << c.name;
        EXPECT_NEAR(r.yMax, c.box.yMax, tol) << c.name;
    }
}

TEST_F(AcadPolylineDrawing, SelectionInBothModes) {
    const CFRect pick(0, 0, 10, 10);
    struct Case {
        const char* name;
        drawing::ACAD_POLYLINE p;
        int window, crossing;
    };
    // An empty polyline behaves like an empty drawing: window true, crossing false. In the bulge
    // row both ends are inside, but bulge 3 over a chord of 8 gives an arc depth of 3 * 8 / 2 =
    // 12, so it dips to y = -7 and fails the window test.
    const Case cases[] = {
        {"no vertices", polyline({}, 0), 1, 0},
        {"inside", polyline({{1, 1, 0, 0, 0}, {9, 1, 0, 0, 0}, {9, 9, 0, 0, 0}}, 1), 1, 1},
        {"one segment leaves", polyline({{1, 1, 0, 0, 0}, {9, 1, 0, 0, 0}, {20, 9, 0, 0, 0}}, 0), 0, 1},
        {"bulge pokes out", polyline({{1, 5, 3, 0, 0}, {9, 5, 0, 0, 0}}, 0), 0, 1},
        {"apart", polyline({{20, 20, 0, 0, 0}, {30, 30, 0, 0, 0}}, 0), 0, 0},
    };
    for (const auto& c : cases) {
        auto p = c.p;
        EXPECT_EQ(p.IsInRect(pick, 1, 0, 1.5707964), c.window) << c.name;
        EXPECT_EQ(p.IsInRect(pick, 0, 0, 1.5707964), c.crossing) << c.name;
    }
}

TEST_F(AcadPolylineDrawing, WideAndBulgedSegmentsOnTheDevice) {
    auto p = polyline({{0, 0, 1, 0, 0}, {2, 0, 0, 0, 0}}, 0);
    p.highlight = 1;
    p.Draw(m_dc.get(), &m_coor, 0, 0);
    // The lower half circle about (1, 0): device centre (20, 50), radius 10.
    const auto drawn = lines();
    ASSERT_FALSE(drawn.empty());
    for (const auto& [a, b] : drawn) {
        // Checks the side as well as the distance: the device's y grows downwards, so the lower
        // half has y of 50 or more, less one pixel for rounding. An arc bulging the wrong way
        // would pass the distance check alone.
        EXPECT_GE(a.y, 49);
        EXPECT_NEAR(std::hypot(a.x - 20.0, a.y - 50.0), 10.0, 1.5);
    }
    EXPECT_EQ(recordsOf(*m_dc, "lineTo")[0].pen.style, platform::draw::PS_DOT);
    ASSERT_EQ(grips().size(), 2u);

    useDevice(DeviceKind::Window);
    auto wide = polyline({{0, 0, 0, 2, 0}, {10, 0, 0, 2, 0}}, 0);
    // The helper gives both ends the same width, so the taper is set by hand here.
    wide.vertices[0].endWidth = 4;
    wide.Draw(m_dc.get(), &m_coor, 0, 0);
    // A band tapering from 20 to 40 px is filled, not stroked.
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(recordsOf(*m_dc, "fillRegion").empty());
}

// The corners are stored row by row, (0, 0), (10, 0), (0, 10), (10, 10), not around the outline.
// Taking them in stored order would cross two sides and fill a bow tie, so drawing and selection
// swap the last two.
TEST_F(AcadSolidDrawing, FillOrderHatchAndGrips) {
    drawing::ACAD_SOLID solid;
    solid.owner = &m_drawing;
    solid.layer = "0";
    solid.color = 1;
    solid.corners[0] = {0, 0, 0};
    solid.corners[1] = {10, 0, 0};
    solid.corners[2] = {0, 10, 0};
    solid.corners[3] = {10, 10, 0};
    expectExtents(solid.GetExtents(), 0, 0, 10, 10);
    m_coor.origin[1] = 15.0f;  // every corner on the device
    solid.Draw(m_dc.get(), &m_coor, 0, 0);
    auto fills = recordsOf(*m_dc, "fillRegion");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush, platform::draw::Brush::solid(paletteColour(1)));
    EXPECT_TRUE(grips().empty());
    EXPECT_TRUE(lines().empty());

    useDevice(DeviceKind::Window);
    solid.highlight = 1;
    solid.Draw(m_dc.get(), &m_coor, 0, 0);
    // The highlight changes the brush to a diagonal hatch in the same colour instead of adding an
    // outline, and puts a grip on each of the four corners.
    fills = recordsOf(*m_dc, "fillRegion");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush, platform::draw::Brush::hatched(platform::draw::HS_DIAGCROSS, paletteColour(1)));
    EXPECT_EQ(grips().size(), 4u);
    EXPECT_TRUE(lines().empty());

    // Corners 1, 2, 4, 3 outline the square: its centre is inside.
    const CFRegion centre(CFRect(4, 4, 6, 6));
    EXPECT_EQ(solid.IsInRect(CFRect(-1, -1, 11, 11), 1, 0, 1.5707964), 1);
    // The small region touches no side of the square, yet crossing mode reports a hit, so the
    // filled interior counts. Window mode gives 0 because the square is not inside the region.
    EXPECT_EQ(solid.IsInRegion(&centre, 0, 0, 1.5707964), 1);
    EXPECT_EQ(solid.IsInRegion(&centre, 1, 0, 1.5707964), 0);
}

// A face repeats its third corner as the fourth to describe a triangle, and its corners run around
// the outline, unlike those of a solid.
TEST_F(AcadSolidDrawing, FaceOutlineAndTriangleSelection) {
    drawing::ACAD_3DFACE face;
    face.owner = &m_drawing;
    face.layer = "0";
    face.color = 1;
    face.corners[0] = {0, 0, 0};
    face.corners[1] = {10, 0, 0};
    face.corners[2] = {0, 10, 5};
    face.corners[3] = {0, 10, 5};
    face.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_EQ(lines().size(), 3u);  // the fourth edge has no length on the device
    for (const auto& r : recordsOf(*m_dc, "lineTo")) EXPECT_EQ(r.pen.color, paletteColour(1));
    EXPECT_EQ(face.IsInRect(CFRect(-1, -1, 11, 11), 1, 0, 1.5707964), 1);
    // The slanted side is x + y = 10, and the nearest corner of the rectangle adds up to 12. It
    // lies in the triangle's bounding box but outside the triangle, so a test by box alone would
    // fail.
    EXPECT_EQ(face.IsInRect(CFRect(6, 6, 9, 9), 0, 0, 1.5707964), 0);  // beside the hypotenuse
    // Seen from the side, the heights 0 and 5 replace the y values, so the box becomes 10 wide and
    // 5 high.
    expectExtents(face.GetViewExtents(0, 0), 0, 0, 10, 5);
}

TEST_F(AcadSolidDrawing, FaceLeavesOutItsInvisibleEdges) {
    // Two triangles of a surface as other programs write them hide their
    // shared edge: 70 = 1, 2, 4, 8 marks the first to fourth edge.
    drawing::ACAD_3DFACE face;
    face.owner = &m_drawing;
    face.layer = "0";
    face.color = 1;
    face.corners[0] = {1, 1, 0};
    face.corners[1] = {9, 1, 0};
    face.corners[2] = {9, 4, 0};
    face.corners[3] = {1, 4, 0};
    face.Draw(m_dc.get(), &m_coor, 0, 0);
    // The face drawn with no edge hidden serves as the reference; the loop then expects the same
    // edges in the same order with the hidden ones removed. Flags 5, for instance, leave the
    // second and fourth edge, and 15 leaves nothing.
    const auto edges = lines();
    ASSERT_EQ(edges.size(), 4u);
    for (int flags : {1, 2, 4, 8, 1 | 4, 2 | 8, 15}) {
        SCOPED_TRACE(flags);
        useDevice(DeviceKind::Window);
        face.invisibleEdges = flags;
        face.Draw(m_dc.get(), &m_coor, 0, 0);
        std::vector<std::pair<Point, Point>> visible;
        for (int edge = 0; edge < 4; ++edge)
            if ((flags & (1 << edge)) == 0) visible.push_back(edges[std::size_t(edge)]);
        EXPECT_EQ(lines(), visible);
    }
}

namespace {

// Entities drawn through the recording OpenGL table.
class EntityGl : public EntityDrawingFixture {
protected:
    // Clears the shared recorder before installing the table, so calls of an earlier test cannot
    // satisfy a check in this one.
    void SetUp() override {
        EntityDrawingFixture::SetUp();
        viewtest::glRecorder() = viewtest::GlRecorder{};
        platform::draw::installGlCalls(viewtest::recordingGl());
    }
    // The GL table is installed globally. Passing nullptr withdraws the recording one before the
    // base fixture is taken down.
    void TearDown() override {
        platform::draw::installGlCalls(nullptr);
        EntityDrawingFixture::TearDown();
    }
    // Collects the coordinates of the vertices in the order sent, across all begin and end blocks
    // since the recorder was last cleared.
    static std::vector<std::vector<double>> vertices() {
        std::vector<std::vector<double>> out;
        for (const auto& c : viewtest::glRecorder().calls) {
            if (c.name == "vertex3") out.push_back(c.args);
        }
        return out;
    }
    // Matches name and arguments together, so a call with the right name but another value does
    // not count. It says nothing about order.
    static bool called(const viewtest::GlCall& call) {
        const auto& calls = viewtest::glRecorder().calls;
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

}  // namespace

// GL coordinates are the drawing's divided by 1000 with the axes turned so that height points up:
// (x, y, z) becomes (x, z, -y). The centre (1000, 2000, 3000) is thus (1, 3, -2), and the radius
// 1000 becomes 1.
TEST_F(EntityGl, ArcStripsInTenDegreeSteps) {
    struct Case {
        double start, end;
        std::vector<double> angles;
    };
    // When the end is less than the start, 360 is added, so 350 to 10 runs to 370. Steps go on
    // while they do not pass the end, and then the end itself is sent, which repeats it when a
    // step lands on it, as with 90. An arc of 5 degrees gets just its two ends.
    const Case cases[] = {
        {350, 10, {350, 360, 370, 370}},
        {0, 90, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 90}},
        {45, 50, {45, 50}},
    };
    for (const auto& c : cases) {
        // The drawing keeps the arcs of earlier cases, but each case draws its own arc alone, so
        // clearing the recorder is enough to separate them.
        viewtest::glRecorder().calls.clear();
        ACAD_ARC* arc = m_drawing.AddArc(1000, 2000, 3000, 1000, c.start, c.end, 1.0, "0", "1", "CONTINUOUS");
        ASSERT_NE(arc, nullptr);
        arc->owner = &m_drawing;
        arc->DrawGL();
        const auto v = vertices();
        ASSERT_EQ(v.size(), c.angles.size()) << c.start;
        for (size_t i = 0; i < v.size(); ++i) {
            const double a = c.angles[i] * 3.14159265358979 / 180;
            EXPECT_NEAR(v[i][0], 1 + std::cos(a), 1e-5) << c.start << " " << i;
            EXPECT_NEAR(v[i][1], 3, 1e-5);
            EXPECT_NEAR(v[i][2], -(2 + std::sin(a)), 1e-5);
        }
        EXPECT_TRUE(called({"disable", {double(platform::draw::kGlLighting)}}));
        EXPECT_TRUE(called({"disable", {double(platform::draw::kGlLineStipple)}}));
    }
}

TEST_F(EntityGl, PointsLinesAndCorners) {
    ACAD_POINT* point = m_drawing.AddPoint(5, 6, 7, "0");
    // Unlike the plan drawing, which uses colour 7 for points, the GL drawing uses the point's own
    // colour, here red.
    point->color = 1;
    point->DrawGL();
    EXPECT_TRUE(called({"pointSize", {2}}));
    EXPECT_TRUE(called({"begin", {double(platform::draw::kGlPoints)}}));
    ASSERT_EQ(vertices().size(), 1u);
    EXPECT_NEAR(vertices()[0][0], 0.005, 1e-7);
    EXPECT_NEAR(vertices()[0][1], 0.007, 1e-7);
    EXPECT_NEAR(vertices()[0][2], -0.006, 1e-7);
    EXPECT_TRUE(called({"color", {1, 0, 0}}));

    const float elements[2] = {1.0f, -1.0f};
    ASSERT_NE(m_drawing.AddLType("DASH2", "", 2, 2.0f, elements, 1.0f), nullptr);
    viewtest::glRecorder().calls.clear();
    ACAD_LINE* dashed = m_drawing.AddLine(0, 0, 0, 10, 0, 0, 1.0, "0", "1", "DASH2");
    dashed->owner = &m_drawing;
    dashed->DrawGL();
    // In GL the dashes come from the stipple setting, so the line is still sent as one pair of
    // vertices and not cut into strokes as on a device.
    EXPECT_TRUE(called({"lineStipple", {3, double(0xAAAA)}}));
    EXPECT_EQ(vertices().size(), 2u);

    viewtest::glRecorder().calls.clear();
    dashed->lineType = "BYLAYER";
    dashed->layer = "gone";  // no linetype record: nothing
    dashed->DrawGL();
    EXPECT_TRUE(vertices().empty());

    viewtest::glRecorder().calls.clear();
    drawing::ACAD_SOLID solid;
    solid.corners[0] = {0, 0, 0};
    solid.corners[1] = {1000, 0, 0};
    solid.corners[2] = {0, 1000, 0};
    solid.corners[3] = {1000, 1000, 0};
    solid.color = 1;
    solid.DrawGL();
    EXPECT_TRUE(called({"begin", {double(platform::draw::kGlLineLoop)}}));
    const auto loop = vertices();
    ASSERT_EQ(loop.size(), 4u);
    // The last two corners are swapped here as well, so the loop runs around the square: the third
    // vertex sent is (1000, 1000), which becomes (1, 0, -1).
    EXPECT_EQ(loop[2], (std::vector<double>{1, 0, -1}));  // corner 4 third
    EXPECT_EQ(loop[3], (std::vector<double>{0, 0, -1}));
}

// Every segment is sent as a pair of its own, so inner vertices appear twice: three open vertices
// give 4 entries and closing them gives 6.
TEST_F(EntityGl, PolylinesDrawTheSegmentsOfThePlanDrawing) {
    struct Case {
        const char* name;
        int flags;
        std::vector<std::array<double, 4>> vertices;  // x, y, z (in thousands), vertex flags
        std::vector<std::vector<double>> sent;       // the GL vertices in order
    };
    const Case cases[] = {
        {"open", 0, {{0, 0, 0, 0}, {1000, 0, 0, 0}, {1000, 1000, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, -1}}},
        {"closed: its closing segment too", 1, {{0, 0, 0, 0}, {1000, 0, 0, 0}, {1000, 1000, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, -1}, {1, 0, -1}, {0, 0, 0}}},
        // The face record (128) holds vertex numbers at the origin: no line
        // runs to it.
        {"polyface mesh", 64, {{1000, 0, 0, 192}, {2000, 0, 0, 192}, {2000, 1000, 0, 192}, {0, 0, 0, 128}},
         {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewtest::glRecorder().calls.clear();
        drawing::ACAD_POLYLINE p;
        p.owner = &m_drawing;
        p.lineType = "CONTINUOUS";
        p.flags = c.flags;
        for (const auto& v : c.vertices) {
            drawing::ACAD_POLYLINE::VERTEX_DATA d;
            d.x = v[0];
            d.y = v[1];
            d.z = v[2];
            d.flags = int32_t(v[3]);
            p.vertices.push_back(d);
        }
        p.DrawGL();
        // Exact comparison works because the inputs are whole thousands, which divide without
        // rounding, and a negated zero still compares equal to zero.
        EXPECT_EQ(vertices(), c.sent);
    }
}

// The style is looked up before any GL state is touched, so an unknown style leaves no call at
// all, not even a colour or a disable.
TEST_F(EntityGl, TextsDrawOnlyWithAStyle) {
    drawing::ACAD_TEXT* t = m_drawing.AddText(1, 2, 3, 2, 0, "AB", "STANDARD", "0", "1", "CONTINUOUS");
    ASSERT_NE(t, nullptr);
    t->owner = &m_drawing;
    t->DrawTextGL(nullptr);
    EXPECT_TRUE(called({"disable", {double(platform::draw::kGlLighting)}}));
    EXPECT_TRUE(called({"color", {1, 0, 0}}));

    viewtest::glRecorder().calls.clear();
    t->style = "NOSUCH";
    t->DrawTextGL(nullptr);
    EXPECT_TRUE(viewtest::glRecorder().calls.empty());
}

TEST_F(EntityGl, DrawingsDrawOnlyInMemoryMode) {
    ASSERT_NE(m_drawing.AddLine(0, 0, 0, 10, 0, 0, 1.0, "0", "1", "CONTINUOUS"), nullptr);
    ASSERT_NE(m_drawing.AddPoint(1, 1, 0, "0"), nullptr);
    m_drawing.DrawGL(nullptr);
    // Two vertices for the line and one for the point.
    EXPECT_EQ(vertices().size(), 3u);
    for (const auto& e : m_drawing.entities) EXPECT_EQ(e->owner, &m_drawing);

    viewtest::glRecorder().calls.clear();
    // With inMemory off the drawing sends nothing, although its entities are still there.
    m_drawing.inMemory = 0;
    m_drawing.DrawGL(nullptr);
    EXPECT_TRUE(viewtest::glRecorder().calls.empty());
    m_drawing.inMemory = 1;
}

// Paints into a real image and samples it, which covers the whole path from drawing units through
// the fitted view to pixels. Points expected to be red are paired with points that would turn red
// if an arc swept the wrong way or an outline were filled.
TEST_F(AcadEntityDrawing, PixelsLandWhereTheFittedViewPutsThem) {
    auto* line = m_drawing.AddLine(0, 0, 0, 100, 0, 0, 1.0, "0", "1", "CONTINUOUS");
    auto* circle = m_drawing.AddCircle(50, 50, 0, 20, 1.0, "0", "1", "CONTINUOUS");
    auto* arc = m_drawing.AddArc(20, 80, 0, 10, 0, 90, 1.0, "0", "1", "CONTINUOUS");
    // The two vertices with bulge 1 make the lower half of a ring about (70, 10) with radius 10
    // and width 2, so its lowest part is near (70, 0).
    const double xs[2] = {60, 80}, ys[2] = {10, 10}, zs[2] = {0, 0}, bulges[2] = {1, 0}, widths[2] = {2, 2};
    auto* wide = m_drawing.AddPolylineD(2, xs, ys, zs, bulges, 0, widths, widths, 1.0, "0", "1", "CONTINUOUS");
    ASSERT_TRUE(line && circle && arc && wide);
    drawing::ACAD_SOLID solid;
    solid.layer = "0";
    solid.color = 1;
    solid.corners[0] = {80, 80, 0};
    solid.corners[1] = {100, 80, 0};
    solid.corners[2] = {80, 100, 0};
    solid.corners[3] = {100, 100, 0};

    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    CFCoor view;
    view.client = {0, 0, 400, 400};
    ASSERT_TRUE(view.FitToRect(CFRect(0, 0, 100, 100), 1.02f));
    {
        // The context lives in its own block so that painting has ended before the image is read.
        // g_clipDC must let go of it before the block closes, because it holds just the address.
        DrawContext dc(&image);
        dc.setBkColor(rgb(255, 255, 255));
        g_clipDC.m_pDC = &dc;
        g_clipDC.UpdateClip(0.0f);
        for (auto& e : m_drawing.entities) {
            e->owner = &m_drawing;
            e->Draw(&dc, &view, 0, 0);
        }
        solid.owner = &m_drawing;
        solid.Draw(&dc, &view, 0, 0);
        g_clipDC.m_pDC = nullptr;
    }
    const ColorRef red = paletteColour(1);
    // Looks at the 3 x 3 pixels around the expected place, which allows for one pixel of rounding
    // in either direction. Sample points need to lie at least one pixel inside the image.
    const auto pixelNear = [&](double x, double y) {
        const float world[3] = {float(x), float(y), 0};
        Point p;
        view.WorldToScreen(world, p);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (platform::draw::colorRefFromQRgb(image.pixel(p.x + dx, p.y + dy)) == red) return true;
            }
        }
        return false;
    };
    const double r45 = 10 * std::cos(3.14159265358979 / 4);
    const std::pair<double, double> drawn[] = {{50, 0}, {70, 50}, {50, 70}, {20 + r45, 80 + r45}, {30, 80},
                                               {70, 0},  {60.2, 8}, {90, 90}, {82, 98}};
    for (const auto& [x, y] : drawn) EXPECT_TRUE(pixelNear(x, y)) << x << "," << y;
    // (40, 60) and (50, 40) lie inside the circle, which must stay unfilled. (20 - r45, 80 - r45)
    // is on the arc's circle but opposite the drawn quarter, and (70, 20) is where the ring would
    // pass if its bulge were taken the other way.
    const std::pair<double, double> background[] = {{40, 60}, {10, 10}, {20 - r45, 80 - r45}, {70, 20}, {50, 40}};
    for (const auto& [x, y] : background) EXPECT_FALSE(pixelNear(x, y)) << x << "," << y;
}

namespace {

class AcadTextDrawing : public EntityDrawingFixture {
protected:
    // Places a text of height 2 at (2, 3), which is pixel (30, 20) and 20 pixels high in the
    // fixture's view. It returns null when the drawing refuses the text, so callers check the
    // result; the drawing owns the entity.
    drawing::ACAD_TEXT* text(const char* value, const char* style, double rotation) {
        drawing::ACAD_TEXT* t = m_drawing.AddText(2, 3, 0, 2, rotation, value, style, "0", "1", "CONTINUOUS");
        if (t != nullptr) t->owner = &m_drawing;
        return t;
    }
};

}  // namespace

// Blank means empty or made of spaces; a tab already counts as content.
TEST_F(AcadTextDrawing, BlankTexts) {
    drawing::ACAD_TEXT t;
    const std::pair<const char*, int> cases[] = {{"", 1}, {"   ", 1}, {" a", 0}, {"\t", 0}, {"a ", 0}};
    for (const auto& [value, blank] : cases) {
        t.text = value;
        EXPECT_EQ(t.IsBlank(), blank) << '"' << value << '"';
    }
}

TEST_F(AcadTextDrawing, BoxStartsAtTheInsertionAndTurnsOnlyForPositiveRotations) {
    ASSERT_NE(m_drawing.AddStyle("HEI", "黑体", "", 0, 0.75), nullptr);
    struct Case {
        double rotation;
        int hAlign;
        bool turned;
    };
    // Rotations of -30 and 0.0005 degrees leave the box upright, so it is turned for neither
    // negative nor tiny angles. The row with hAlign 2 shows that alignment does not move the box
    // away from the insertion point.
    const Case cases[] = {{0, 0, false}, {-30, 0, false}, {0.0005, 0, false}, {0, 2, false}, {30, 0, true}};
    for (const auto& c : cases) {
        drawing::ACAD_TEXT* t = text("ABCD", "HEI", c.rotation);
        ASSERT_NE(t, nullptr);
        t->hAlign = c.hAlign;
        // The width depends on the font found on the machine, so expected corners are computed
        // from the measured value and not written as fixed numbers.
        const float w = t->GetTextWidth();
        ASSERT_GT(w, 0.0f);
        float xs[4], ys[4];
        t->GetCorners(xs, ys);
        EXPECT_FLOAT_EQ(xs[0], 2.0f);
        EXPECT_FLOAT_EQ(ys[0], 3.0f);
        const float r = float(c.rotation * 3.14159265358979 / 180);
        if (c.turned) {
            EXPECT_NEAR(xs[1], 2 + w * std::cos(r), 1e-4f);
            // Corner 1 is the far end of the base line, so it follows the rotation over the full
            // text width; corner 2 is on the upper side, at 3 + 2 = 5 when upright.
            EXPECT_NEAR(ys[1], 3 + w * std::sin(r), 1e-4f);
        } else {
            EXPECT_FLOAT_EQ(xs[1], 2 + w);
            EXPECT_FLOAT_EQ(ys[2], 5.0f);
        }
    }
    drawing::ACAD_TEXT* t = text("ABCD", "HEI", 0);
    const float w = t->GetTextWidth();
    EXPECT_EQ(t->IsInRect(CFRect(1, 2, 3 + w, 6), 1, 0, 1.5707964), 1);
    // A rectangle ending at half the measured width cuts the text, which fails the window test and
    // passes the crossing test.
    EXPECT_EQ(t->IsInRect(CFRect(1, 2, 2 + w / 2, 6), 1, 0, 1.5707964), 0);
    EXPECT_EQ(t->IsInRect(CFRect(1, 2, 2 + w / 2, 6), 0, 0, 1.5707964), 1);
}

TEST_F(AcadTextDrawing, MetafileTextsUseAGdiFont) {
    ASSERT_NE(m_drawing.AddStyle("HEI", "黑体", "", 0, 0.75), nullptr);
    struct Case {
        const char* style;
        const char* face;
    };
    const Case cases[] = {{"HEI", "黑体"}, {"STANDARD", "宋体"}};  // "txt" names no face: 宋体
    for (const auto& c : cases) {
        useDevice(DeviceKind::Metafile);
        drawing::ACAD_TEXT* t = text("AB", c.style, 30);
        ASSERT_NE(t, nullptr);
        t->widthFactor = 0.75;
        t->Draw(m_dc.get(), &m_coor, 0, 0);  // device height 20
        const auto out = recordsOf(*m_dc, "textOut");
        ASSERT_EQ(out.size(), 1u) << c.style;
        EXPECT_EQ(out[0].font.height, 26);
        EXPECT_EQ(out[0].font.width, 10);
        // The escapement is in tenths of a degree, so a rotation of 30 gives 300.
        EXPECT_EQ(out[0].font.escapement, 300);
        EXPECT_EQ(out[0].font.weight, 400);
        EXPECT_EQ(out[0].font.charSet, 134);
        EXPECT_EQ(out[0].font.faceName, c.face);
        // pt = (30, 20): the top-left corner lies h up the turned text.
        EXPECT_EQ(out[0].points[0], (Point{int(30 - 20 * std::sin(0.5235988f)), int(20 - 20 * std::cos(0.5235988f))}));
        EXPECT_EQ(out[0].color, 0u);  // black while the metafile colours are off
    }
}

// The codes are translated at drawing time for both output paths, the world text of a window and
// the GDI text of a metafile, so both must show the same string. Three percent signs stand for a
// single one.
TEST_F(AcadTextDrawing, ControlCodesOfCadTextsShowTheirSymbols) {
    // "%%d", "%%p" and "%%c" in either case show the degree, plus-minus and
    // diameter signs; the underline and overline switches show nothing.
    drawing::ACAD_TEXT* t = text("30%%d %%p0.000 %%C20 %%uA%%O 100%%%", "STANDARD", 0);
    ASSERT_NE(t, nullptr);
    // The literal is split after "\xB1" and "\xA6" because a hex escape takes in every hex digit
    // that follows; unsplit, the digits of "0.000" and "20" would be read as part of the escape.
    const std::string shown = "30\xC2\xB0 \xC2\xB1" "0.000 \xCE\xA6" "20 A 100%";  // UTF-8
    t->Draw(m_dc.get(), &m_coor, 0, 0);
    auto drawn = recordsOf(*m_dc, "worldText");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, shown);
    useDevice(DeviceKind::Metafile);
    t->Draw(m_dc.get(), &m_coor, 0, 0);
    drawn = recordsOf(*m_dc, "textOut");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, shown);
    // The text keeps its codes.
    EXPECT_EQ(t->text, "30%%d %%p0.000 %%C20 %%uA%%O 100%%%");
}

TEST_F(AcadTextDrawing, ScreenTextsAndSmallOnes) {
    drawing::ACAD_TEXT* t = text("AB", "STANDARD", 0);
    ASSERT_NE(t, nullptr);
    t->Draw(m_dc.get(), &m_coor, 0, 0);
    // The "txt" style is drawn with the face chosen for it, not dropped.
    EXPECT_FALSE(recordsOf(*m_dc, "worldText").empty());

    useDevice(DeviceKind::Window);
    // A missing style means there is no font to draw with, so the text leaves no record, not even
    // a placeholder.
    t->style = "NOSUCH";
    t->Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(m_dc->records().empty());
    t->style = "STANDARD";

    // This option is global, so it is set back to 0 at the end to keep later tests on full texts.
    drawing::g_cadPlatOption.simplifyTexts = 1;
    // Both simplified draws go to the same context. They can be told apart because one leaves a
    // setPixel record and the other a rectangle.
    m_coor.scale = 1.0f;  // device height 2: one pixel
    t->Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_EQ(recordsOf(*m_dc, "setPixel").size(), 1u);
    m_coor.scale = 2.0f;  // device height 4: a box
    t->Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_EQ(recordsOf(*m_dc, "rectangle").size(), 1u);
    drawing::g_cadPlatOption.simplifyTexts = 0;
}

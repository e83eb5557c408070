// Drawing, measuring and picking of hatches, block references, dimensions,
// images and wipeouts.

#include "drawing/model/AcadBlock.h"
#include "drawing/model/AcadImage.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"

#include <QImage>

#include <cfloat>
#include <cmath>
#include <memory>

using drawing::ACAD_BLOCK;
using drawing::ACAD_DIMENSION;
using drawing::ACAD_HATCH;
using drawing::ACAD_IMAGE;
using drawing::ACAD_INSERT;
using drawing::ACAD_ARC;
using drawing::ACAD_CIRCLE;
using drawing::ACAD_LINE;
using drawing::ACAD_POLYLINE;
using drawing::ACAD_WIPEOUT;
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

// The corners are given as minimum, then maximum. The tolerance allows for float rounding in the
// extents; the mirrored placements pass a wider one.
void expectBox(const CFRect& r, float x0, float y0, float x1, float y1, float tol = 1e-4f) {
    EXPECT_NEAR(r.xMin, x0, tol);
    EXPECT_NEAR(r.yMin, y0, tol);
    EXPECT_NEAR(r.xMax, x1, tol);
    EXPECT_NEAR(r.yMax, y1, tol);
}

// A new drawing (layer "0" in colour 7), g_clipDC on a recording window of
// 800 x 600 with a black background, and a view of 10 pixels per unit whose
// top-left pixel is the view point (-20, 30).
class BlockDrawingFixture : public DxfTest {
protected:
    // The base fixture is set up first, then the drawing and the device. With these values the
    // view point (0, 0) lies at pixel (200, 300), and the window shows x from -20 to 60 and y from
    // -30 to 30.
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        ASSERT_EQ(m_drawing.NewDxf(), 1);
        useDevice(DeviceKind::Window);
        m_coor.scale = 10.0f;
        m_coor.origin[0] = -20.0f;
        m_coor.origin[1] = 30.0f;
        m_coor.client = {0, 0, 800, 600};
    }
    // g_clipDC is global and outlives the fixture, so its plain pointer is cleared before m_dc is
    // destroyed.
    void TearDown() override {
        g_clipDC.m_pDC = nullptr;
        m_drawing.Clear();
        DxfTest::TearDown();
    }
    // Replacing m_dc destroys the former context, so g_clipDC must be pointed at the new one
    // before it is used again. Calling this in the middle of a test also starts an empty list of
    // records.
    void useDevice(DeviceKind kind) {
        m_dc = DrawContext::createRecording(kind, {800, 600});
        m_dc->setBkColor(rgb(0, 0, 0));
        g_clipDC.m_pDC = m_dc.get();
        g_clipDC.UpdateClip(0.0f);
    }
    // Expected pixels go through the same conversion as the drawing, so they can be compared
    // exactly, without a second copy of the rounding rule.
    Point device(double x, double y) const {
        const float v[2] = {float(x), float(y)};
        Point p;
        m_coor.ViewToScreen(v, p);
        return p;
    }
    // Start and end pixel of each recorded stroke. The pen and the clip are dropped; tests that
    // need them call recordsOf directly.
    std::vector<std::pair<Point, Point>> lines() const {
        std::vector<std::pair<Point, Point>> out;
        for (const auto& r : recordsOf(*m_dc, "lineTo")) out.emplace_back(r.points[0], r.points[1]);
        return out;
    }
    // The returned pointer stays valid when more blocks are added, because the vector holds
    // unique_ptrs and growing it does not move the blocks themselves.
    ACAD_BLOCK* addBlock(const char* name) {
        auto block = std::make_unique<ACAD_BLOCK>();
        block->name = name;
        block->owner = &m_drawing;
        m_drawing.blocks.push_back(std::move(block));
        return m_drawing.blocks.back().get();
    }
    // A continuous line is recorded as a single lineTo, which is what lets the tests count strokes
    // to count lines. The colour is left at its initial value, by layer.
    static void addLine(ACAD_BLOCK* block, double x1, double y1, double x2, double y2) {
        auto line = std::make_unique<ACAD_LINE>();
        line->layer = "0";
        line->lineType = "CONTINUOUS";
        line->start = {x1, y1, 0};
        line->end = {x2, y2, 0};
        block->entities.push_back(std::move(line));
    }
    // Placement, layer and colour keep their initial values; a caller that needs others sets them
    // on block->entities.back().
    static void addReference(ACAD_BLOCK* block, const char* name) {
        auto ref = std::make_unique<ACAD_INSERT>();
        ref->blockName = name;
        block->entities.push_back(std::move(ref));
    }
    // The reference is returned by value and is not added to the drawing's entities. Its owner is
    // set because the block is looked up by name in that drawing. The rotation is in degrees.
    ACAD_INSERT reference(const char* name, double x, double y, double rotation, double sx, double sy) {
        ACAD_INSERT ref;
        ref.owner = &m_drawing;
        ref.blockName = name;
        ref.insertPoint = {x, y, 0};
        ref.rotation = rotation;
        ref.scaleX = sx;
        ref.scaleY = sy;
        return ref;
    }

    drawing::DXF m_drawing;
    std::unique_ptr<DrawContext> m_dc;
    CFCoor m_coor;
};

// A hatch over the square (0, 0)-(side, side) of the fixture's drawing.
class AcadHatchDrawing : public BlockDrawingFixture {
protected:
    // The hatch gets no colour of its own, so it is drawn in colour 7, that of layer "0".
    void SetUp() override {
        BlockDrawingFixture::SetUp();
        m_hatch.owner = &m_drawing;
        m_hatch.layer = "0";
        square(4.0);
    }
    // The vertices run counter-clockwise from (0, 0). A bulge belongs to the edge that starts at
    // the vertex of the same index; without bulges the edges are straight.
    void square(double side, const std::vector<double>& bulges = {}) {
        m_hatch.SetBoundary(2, std::vector<double>{0, side, side, 0}, std::vector<double>{0, 0, side, side}, bulges);
    }
    // The line "45, 0,0, 0,spacing" of a pattern file at the hatch's scale,
    // stored as the pattern readers store it.
    void addDiagonalPattern(double spacing) {
        // The offset from one line to the next is perpendicular to the 45 degree direction: a
        // spacing of 0.125 gives about (-0.0884, 0.0884). A dash count of 0 means unbroken lines.
        const double a = 3.141592653589793 / 4;
        m_hatch.AddPatternLine(45, 0, 0, -spacing * std::sin(a), spacing * std::cos(a), 0, nullptr);
    }
    ACAD_HATCH m_hatch;
};

// These add nothing to the fixture; they give the tests of each kind of entity a suite name of
// their own.
class AcadInsertDrawing : public BlockDrawingFixture {};
class AcadDimensionDrawing : public BlockDrawingFixture {};
class AcadImageDrawing : public BlockDrawingFixture {};

}  // namespace

// ---- hatches ------------------------------------------------------------------------

TEST_F(AcadHatchDrawing, SolidFillsTheBoundaryInThePenColourAndLeavesTheWholeDevice) {
    // The three spellings show that the name is compared without regard to case. The new device in
    // each pass keeps the count of fills at one.
    for (const char* name : {"SOLID", "solid", "Solid"}) {
        useDevice(DeviceKind::Window);
        m_hatch.patternName = name;
        m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
        const auto fills = recordsOf(*m_dc, "fillRegion");
        ASSERT_EQ(fills.size(), 1u) << name;
        EXPECT_EQ(fills[0].brush.color, viewtest::paletteColour(7)) << name;
        ASSERT_TRUE(fills[0].clip.has_value());
        // Pixel rows grow downwards, so the top of the clip comes from the upper corner: y = 4 is
        // row (30 - 4) * 10 = 260, while y = 0 is row 300.
        const Point lowerLeft = device(0, 0), upperRight = device(4, 4);
        EXPECT_EQ(fills[0].clip->left, lowerLeft.x);
        EXPECT_EQ(fills[0].clip->top, upperRight.y);
        // The clip set for the fill must be undone afterwards, or later entities would be cut to
        // this hatch's boundary.
        EXPECT_EQ(m_dc->clipBox(), (platform::draw::Rect{0, 0, 800, 600})) << name;
    }
}

TEST_F(AcadHatchDrawing, UnknownPatternWithoutLinesDrawsNothing) {
    // A name other than SOLID does not bring lines with it: Draw uses the families added to the
    // hatch, and here there are none.
    m_hatch.patternName = "ANSI31";
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(m_dc->records().empty());
}

TEST_F(AcadHatchDrawing, PatternLinesAreClippedToTheBoundary) {
    m_hatch.patternName = "ANSI31";
    // At 10 pixels per unit the lines lie 1.25 pixels apart, still wide enough to be drawn one by
    // one.
    addDiagonalPattern(0.125);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto drawn = recordsOf(*m_dc, "lineTo");
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(drawn.empty());
    const Point lowerLeft = device(0, 0), upperRight = device(4, 4);
    for (const auto& r : drawn) {
        ASSERT_TRUE(r.clip.has_value());
        EXPECT_EQ(r.clip->left, lowerLeft.x);
        EXPECT_EQ(r.clip->bottom, lowerLeft.y);
        EXPECT_EQ(r.clip->right, upperRight.x);
        // Every line runs at 45 degrees: as far right as it goes up.
        EXPECT_EQ(r.points[1].x - r.points[0].x, r.points[0].y - r.points[1].y);
    }
    // Drawing at this density must not raise the prompt that TooDenseAPatternStopsWithThePrompt
    // expects.
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(m_dc->clipBox(), (platform::draw::Rect{0, 0, 800, 600}));
}

TEST_F(AcadHatchDrawing, TooDenseAPatternStopsWithThePrompt) {
    m_hatch.patternName = "ANSI31";
    m_hatch.patternScale = 0.5;
    // The lines would lie 0.0625 * 10 = 0.625 pixels apart. With the pattern scale at 0.5 this
    // ends in the prompt and no strokes, where FamiliesDenserThanAPixelFillTheBoundary expects a
    // fill.
    addDiagonalPattern(0.0625);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(recordsOf(*m_dc, "lineTo").empty());
    EXPECT_NE(Notes().find(std::string("注意：显示比例太小！")), std::string::npos);
    EXPECT_EQ(m_dc->clipBox(), (platform::draw::Rect{0, 0, 800, 600}));
}

TEST_F(AcadHatchDrawing, DoubledFamilyIsDrawnAgainAtTheMirroredAngle) {
    m_hatch.patternName = "USER";
    m_hatch.AddPatternLine(0, 0, 0, 0, 0.5, 0, nullptr);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto single = lines();
    ASSERT_FALSE(single.empty());
    for (const auto& l : single) EXPECT_EQ(l.first.y, l.second.y);

    useDevice(DeviceKind::Window);
    // The family is not added a second time, so the extra strokes come from Draw itself. Angle 0
    // is chosen because its mirror, 180 degrees, gives the same lines and so exactly twice the
    // count.
    m_hatch.patternDouble = 1;
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto doubled = lines();
    ASSERT_EQ(doubled.size(), 2 * single.size());
    // At 180 degrees the same horizontal lines are drawn again.
    for (const auto& l : doubled) EXPECT_EQ(l.first.y, l.second.y);
}

TEST_F(AcadHatchDrawing, DashesLeaveGaps) {
    m_hatch.patternName = "DASH";
    // A positive length is a dash and a negative one a gap.
    const double dashes[2] = {0.5, -0.5};
    m_hatch.AddPatternLine(0, 0, 0, 0, 1.0, 2, dashes);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto drawn = lines();
    ASSERT_FALSE(drawn.empty());
    // A dash of 0.5 units is 5 pixels long, and one more is allowed for rounding. An unbroken line
    // across the square would be 40 pixels.
    for (const auto& l : drawn) EXPECT_LE(std::abs(l.second.x - l.first.x), 6);
}

TEST_F(AcadHatchDrawing, DevicesThatShowNothingOrBlack) {
    m_hatch.patternName = "SOLID";
    // On a metafile a solid hatch leaves no record at all.
    useDevice(DeviceKind::Metafile);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(m_dc->records().empty());

    useDevice(DeviceKind::Printer);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto fills = recordsOf(*m_dc, "fillRegion");
    ASSERT_EQ(fills.size(), 1u);
    // On a printer the fill is black instead of the layer's colour, which is drawn as white on the
    // dark window.
    EXPECT_EQ(fills[0].brush.color, 0u);
}

TEST_F(AcadHatchDrawing, OffTheDeviceNothingIsDrawnAndTheClipStays) {
    m_hatch.patternName = "SOLID";
    // A clip smaller than the device shows that Draw leaves the caller's clip alone, rather than
    // resetting it to the whole device.
    const platform::draw::Rect own{10, 10, 50, 50};
    struct Case {
        const char* name;
        double dx, dy;
    } cases[] = {{"right", 200, 0}, {"left", -100, 0}, {"above", 0, 100}, {"below", 0, -200}};
    // Here dx and dy do move the hatch, unlike for references and wipeouts. Moved by 200, its left
    // edge lies at pixel (200 + 20) * 10 = 2200, well past the 800 of the window; the other moves
    // miss it in the same way.
    for (const auto& c : cases) {
        useDevice(DeviceKind::Window);
        m_dc->selectClipRegion(platform::draw::Region::fromRect(own));
        m_hatch.Draw(m_dc.get(), &m_coor, c.dx, c.dy);
        EXPECT_TRUE(m_dc->records().empty()) << c.name;
        EXPECT_EQ(m_dc->clipBox(), own) << c.name;
    }
}

TEST_F(AcadHatchDrawing, BulgedBoundaryTurnsCounterClockwise) {
    // The bottom edge (0, 0) -> (4, 0) with bulge 1: a half circle below it.
    square(4.0, {1, 0, 0, 0});
    // A bulge is the tangent of a quarter of the arc's angle, so 1 stands for 180 degrees: radius
    // 2 about (2, 0), with the lowest point at (2, -2).
    expectBox(m_hatch.GetExtents(), 0, -2, 4, 4);

    // A recording would show that a fill took place but not its shape, so this draws into a real
    // image and looks at pixels.
    QImage pixels(800, 600, QImage::Format_RGB32);
    pixels.fill(Qt::black);
    {
        // The context lives in a scope of its own, so it is gone before the pixels are read.
        DrawContext dc(&pixels);
        dc.setBkColor(rgb(0, 0, 0));
        g_clipDC.m_pDC = &dc;
        g_clipDC.UpdateClip(0.0f);
        m_hatch.patternName = "SOLID";
        m_hatch.Draw(&dc, &m_coor, 0, 0);
        // dc ends with this scope, so the global pointer must be cleared first.
        g_clipDC.m_pDC = nullptr;
    }
    // From the centre (2, 0) the first point is 1.5 away, inside the radius of 2. The third is
    // about 2.34 away: within the bounding box but outside the arc, so a fill of the box alone
    // would be noticed.
    const Point inArc = device(2, -1.5), aboveSquare = device(2, 4.5), leftOfArc = device(0.2, -1.5);
    EXPECT_EQ(QColor(pixels.pixel(inArc.x, inArc.y)), QColor(Qt::white));
    EXPECT_EQ(QColor(pixels.pixel(aboveSquare.x, aboveSquare.y)), QColor(Qt::black));
    EXPECT_EQ(QColor(pixels.pixel(leftOfArc.x, leftOfArc.y)), QColor(Qt::black));
}

TEST_F(AcadHatchDrawing, BoundaryUnderThreePointsDrawsNothing) {
    // Two points enclose no area, so there is nothing to fill.
    m_hatch.SetBoundary(2, std::vector<double>{0, 4}, std::vector<double>{0, 4}, {});
    m_hatch.patternName = "SOLID";
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(m_dc->records().empty());
    // Selection takes the points as they are.
    EXPECT_EQ(m_hatch.IsInRect(CFRect(-1, -1, 5, 5), 1, 0, 0), 1);
    // Mode 1 asks for every vertex to be inside: (4, 4) is, (0, 0) is not.
    EXPECT_EQ(m_hatch.IsInRect(CFRect(3, 3, 5, 5), 1, 0, 0), 0);
}

TEST_F(AcadHatchDrawing, SelectionByTheBoundaryVerticesWhateverTheView) {
    for (double rotation : {0.0, 0.5, 2.0}) {
        // The last two arguments are the angles of the view; the results must not depend on them.
        EXPECT_EQ(m_hatch.IsInRect(CFRect(-1, -1, 5, 5), 1, rotation, 0.3), 1) << rotation;
        // Of the four vertices this rectangle holds just (4, 4): too few for mode 1, enough for
        // mode 0 on the next line.
        EXPECT_EQ(m_hatch.IsInRect(CFRect(1, 1, 5, 5), 1, rotation, 0.3), 0) << rotation;
        EXPECT_EQ(m_hatch.IsInRect(CFRect(1, 1, 5, 5), 0, rotation, 0.3), 1) << rotation;
        EXPECT_EQ(m_hatch.IsInRect(CFRect(10, 10, 12, 12), 0, rotation, 0.3), 0) << rotation;
    }
}

TEST_F(AcadHatchDrawing, NearestIntRoundsHalvesDown) {
    const struct {
        double v;
        // The halves go to the lower integer for both signs, as ceil(v - 0.5) would give: 2.5
        // becomes 2 and -2.5 becomes -3. A value beyond the int range is held at its limit instead
        // of overflowing.
        int expected;
    } cases[] = {{2.5, 2}, {2.51, 3}, {-2.5, -3}, {-2.49, -2}, {0.0, 0}, {7.0, 7}, {1e300, INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(ACAD_HATCH::NearestInt(c.v), c.expected) << c.v;
}

// ---- block references -------------------------------------------------------------

TEST_F(AcadInsertDrawing, PlacementTurnsThenScalesThenMoves) {
    addLine(addBlock("B"), 0, 0, 1, 0);
    struct Case {
        const char* name;
        double x, y, rotation, sx, sy;
        float box[4];
    } cases[] = {
        {"turned a quarter", 10, 0, 90, 1, 1, {10, 0, 10, 1}},
        {"x scale after the turn", 0, 0, 90, 2, 1, {0, 0, 0, 1}},
        {"scaled", 3, 4, 0, 2, 1, {3, 4, 5, 4}},
    };
    // The second case fixes the order. The end (1, 0) turns to (0, 1), where an x scale of 2 has
    // nothing to stretch; scaling first would have given (0, 2).
    for (const auto& c : cases) {
        ACAD_INSERT ref = reference("B", c.x, c.y, c.rotation, c.sx, c.sy);
        expectBox(ref.GetExtents(), c.box[0], c.box[1], c.box[2], c.box[3]);
    }
    // The drawing's block is never moved.
    const auto& kept = static_cast<const ACAD_LINE&>(*m_drawing.blocks[0]->entities[0]);
    // GetExtents must place a copy: other references share this block, and a second call would
    // otherwise move it again.
    EXPECT_EQ(kept.end.x, 1.0);
}

TEST_F(AcadInsertDrawing, BasePointLandsOnTheInsertionPoint) {
    ACAD_BLOCK* block = addBlock("B");
    addLine(block, 0, 0, 1, 0);
    ACAD_INSERT ref = reference("B", 10, 0, 90, 1, 1);
    // The reference's own dx and dy are not used.
    ref.Draw(m_dc.get(), &m_coor, 100, 100);
    auto drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    // With dx and dy applied the line would start 100 units further along both axes.
    EXPECT_EQ(drawn[0].first, device(10, 0));

    // The block's point (5, 5) goes to the insertion point: the line's
    // (0, 0) lies (-5, -5) from it, turned a quarter (5, -5), so at
    // (15, -5). Drawing and extents agree.
    block->basePoint = {5, 5, 0};
    useDevice(DeviceKind::Window);
    ref.Draw(m_dc.get(), &m_coor, 0, 0);
    drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, device(15, -5));
    // The line's end (1, 0) lies (-4, -5) from the base point, turned a quarter (5, -4), and so
    // lands at (15, -4).
    EXPECT_EQ(drawn[0].second, device(15, -4));
    expectBox(ref.GetExtents(), 15, -5, 15, -4);
    // A nested reference is placed by its own block's base point too.
    ACAD_BLOCK* outer = addBlock("OUTER");
    auto nested = std::make_unique<ACAD_INSERT>(reference("B", 0, 0, 0, 2, 2));
    outer->entities.push_back(std::move(nested));
    outer->basePoint = {1, 1, 0};
    // For the other end, (1, 0) of B: 2 * ((1, 0) - (5, 5)) = (-8, -10), less (1, 1), plus (100,
    // 100), gives (91, 89).
    ACAD_INSERT top = reference("OUTER", 100, 100, 0, 1, 1);
    // (0, 0) of B: 2 * ((0, 0) - (5, 5)) = (-10, -10) in OUTER, less OUTER's
    // base (1, 1), plus (100, 100).
    expectBox(top.GetExtents(), 89, 89, 91, 89);
    // The block itself is never moved.
    EXPECT_EQ(static_cast<const ACAD_LINE&>(*block->entities[0]).start.x, 0.0);
}

TEST_F(AcadInsertDrawing, MissingOrEmptyBlocks) {
    ACAD_INSERT missing = reference("NONE", 1, 1, 0, 1, 1);
    // A reference without its block has a zero box at the origin, not at its insertion point (1,
    // 1).
    expectBox(missing.GetExtents(), 0, 0, 0, 0);
    // The rectangle holds both the origin and the insertion point, so the result comes from the
    // missing block and not from its position. Neither mode may select it.
    EXPECT_EQ(missing.IsInRect(CFRect(-100, -100, 100, 100), 0, 0, 1.5707964), 0);
    EXPECT_EQ(missing.IsInRect(CFRect(-100, -100, 100, 100), 1, 0, 1.5707964), 0);
    missing.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(m_dc->records().empty());

    addBlock("EMPTY");
    ACAD_INSERT empty = reference("EMPTY", 1, 1, 0, 1, 1);
    expectBox(empty.GetExtents(), 0, 0, 0, 0);
    // A mode 1 test that merely looked for an entity outside the rectangle would accept an empty
    // block; it must be refused.
    EXPECT_EQ(empty.IsInRect(CFRect(-100, -100, 100, 100), 1, 0, 1.5707964), 0);
}

TEST_F(AcadInsertDrawing, SelectionByMode) {
    ACAD_BLOCK* block = addBlock("B");
    addLine(block, 0, 0, 1, 0);
    addLine(block, 5, 0, 6, 0);
    ACAD_INSERT ref = reference("B", 0, 0, 0, 1, 1);
    // The second line, from x = 5 to 6, lies outside the rectangle. Mode 1 wants the whole
    // reference inside, while mode 0 is content with the first line.
    EXPECT_EQ(ref.IsInRect(CFRect(-1, -1, 2, 1), 1, 0, 1.5707964), 0);
    EXPECT_EQ(ref.IsInRect(CFRect(-1, -1, 2, 1), 0, 0, 1.5707964), 1);
    EXPECT_EQ(ref.IsInRect(CFRect(-1, -1, 7, 1), 1, 0, 1.5707964), 1);
}

TEST_F(AcadInsertDrawing, BlocksReferringToThemselvesAreExpandedOnce) {
    // A refers to itself, while B and C refer to each other. Expansion has to stop at a block that
    // is already being expanded, or it would recurse without end.
    ACAD_BLOCK* a = addBlock("A");
    addLine(a, 0, 0, 1, 0);
    addReference(a, "A");
    ACAD_BLOCK* b = addBlock("B");
    addLine(b, 0, 0, 0, 1);
    addReference(b, "C");
    ACAD_BLOCK* c = addBlock("C");
    addReference(c, "B");

    ACAD_INSERT direct = reference("A", 0, 0, 0, 1, 1);
    direct.Draw(m_dc.get(), &m_coor, 0, 0);
    // One stroke: A's own line, with the inner reference to A skipped.
    EXPECT_EQ(lines().size(), 1u);
    expectBox(direct.GetExtents(), 0, 0, 1, 0);

    useDevice(DeviceKind::Window);
    ACAD_INSERT cycle = reference("B", 2, 0, 0, 1, 1);
    cycle.Draw(m_dc.get(), &m_coor, 0, 0);
    // C has no line of its own, so a second stroke could come only from B being expanded again
    // through C.
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(cycle.IsInRect(CFRect(1, -1, 3, 2), 0, 0, 1.5707964), 1);
}

TEST_F(AcadInsertDrawing, NestedReferencesTakeTheirParentsPlacement) {
    addLine(addBlock("INNER"), 0, 0, 1, 0);
    ACAD_BLOCK* outer = addBlock("OUTER");
    // Rotation and scale keep their initial values, which leave the line's length at 1.
    auto nested = std::make_unique<ACAD_INSERT>();
    nested->blockName = "INNER";
    nested->insertPoint = {1, 0, 0};
    outer->entities.push_back(std::move(nested));
    // The outer quarter turn takes (1, 0) and (2, 0) to (0, 1) and (0, 2); the move by (10, 10)
    // then gives (10, 11) and (10, 12).
    ACAD_INSERT ref = reference("OUTER", 10, 10, 90, 1, 1);
    // INNER's line runs from (1, 0) to (2, 0) in OUTER, then turns and moves.
    expectBox(ref.GetExtents(), 10, 11, 10, 12);
}

TEST_F(AcadInsertDrawing, MirroredReferencesMirrorArcsAndKeepTheirLengths) {
    // A quarter arc about (2, 0) from 0 to 90 degrees, a circle about
    // (5, 0) and a half circle bulging below the chord (0, -3)-(2, -3).
    ACAD_BLOCK* block = addBlock("B");
    auto arc = std::make_unique<ACAD_ARC>();
    arc->centre = {2, 0, 0};
    arc->radius = 1;
    arc->startAngle = 0;
    arc->endAngle = 90;
    block->entities.push_back(std::move(arc));
    auto circle = std::make_unique<ACAD_CIRCLE>();
    circle->centre = {5, 0, 0};
    circle->radius = 1;
    block->entities.push_back(std::move(circle));
    auto bulged = std::make_unique<ACAD_POLYLINE>();
    bulged->vertices.resize(2);
    bulged->vertices[0].y = bulged->vertices[1].y = -3;
    bulged->vertices[1].x = 2;
    // The chord is 2 long, so a bulge of 1 makes a half circle of radius 1 whose lowest point is y
    // = -4.
    bulged->vertices[0].bulge = 1;
    bulged->vertices[0].startWidth = bulged->vertices[0].endWidth = 0.5;
    block->entities.push_back(std::move(bulged));
    for (auto& entity : block->entities) entity->lineType = "CONTINUOUS";

    // Mirrored about y, the quarter arc must cover x from -3 to -2. If its centre were moved but
    // its angles kept, it would cover -2 to -1 instead.
    struct Case {
        const char* name;
        double sx, sy;
        float arc[4], circle[4], bulged[4];
    } cases[] = {
        {"as drawn", 1, 1, {2, 0, 3, 1}, {4, -1, 6, 1}, {0, -4, 2, -3}},
        {"mirrored about y", -1, 1, {-3, 0, -2, 1}, {-6, -1, -4, 1}, {-2, -4, 0, -3}},
        {"mirrored about x", 1, -1, {2, -1, 3, 0}, {4, -1, 6, 1}, {0, 3, 2, 4}},
        {"turned half round", -1, -1, {-3, -1, -2, 0}, {-6, -1, -4, 1}, {-2, 3, 0, 4}},
        {"mirrored and doubled", -2, 2, {-6, 0, -4, 2}, {-12, -2, -8, 2}, {-4, -8, 0, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ACAD_INSERT ref = reference("B", 0, 0, 0, c.sx, c.sy);
        drawing::ACAD_BLOCK placed;
        // The transform is applied to a fresh copy in each pass, so the cases do not build on one
        // another.
        placed.CopyFrom(*block);
        float offset[3], rotation[9], scale[9];
        // GetTransform hands out the offset first, while TransformF takes the rotation first. All
        // three are float arrays, so care is needed with the order.
        ref.GetTransform(offset, rotation, scale);
        for (auto& entity : placed.entities) {
            entity->owner = &m_drawing;
            entity->TransformF(rotation, offset, scale);
        }
        expectBox(placed.entities[0]->GetExtents(), c.arc[0], c.arc[1], c.arc[2], c.arc[3], 1e-3f);
        expectBox(placed.entities[1]->GetExtents(), c.circle[0], c.circle[1], c.circle[2], c.circle[3], 1e-3f);
        expectBox(placed.entities[2]->GetExtents(), c.bulged[0], c.bulged[1], c.bulged[2], c.bulged[3], 1e-3f);
        // A negative scale must not reach the radius: with -2 it becomes 2, not -2.
        EXPECT_GT(static_cast<ACAD_CIRCLE&>(*placed.entities[1]).radius, 0.0);
        // A hatch's bulged boundary turns as the polyline does.
        ACAD_HATCH hatch;
        hatch.SetBoundary(2, std::vector<double>{0, 2}, std::vector<double>{-3, -3}, std::vector<double>{1, 1});
        hatch.TransformF(rotation, offset, scale);
        // One negative factor mirrors the shape and so reverses the direction of its arcs. Two
        // together are a half turn, which keeps it.
        const bool flips = c.sx * c.sy < 0;
        // The size of the bulge stays at 1 even when the scale is 2, because it describes an angle
        // and not a length.
        EXPECT_EQ(hatch.boundary.polyline.bulge[0], flips ? -1.0 : 1.0);
        // Widths are lengths too and stay positive under a mirror.
        EXPECT_GT(static_cast<ACAD_POLYLINE&>(*placed.entities[2]).vertices[0].startWidth, 0.0);
    }
}

TEST_F(AcadInsertDrawing, EntitiesOnLayerZeroOrByBlockTakeTheReferencesLayerAndColour) {
    ASSERT_NE(m_drawing.AddLayer("R", 1, "CONTINUOUS"), nullptr);
    ASSERT_NE(m_drawing.AddLayer("G", 3, "CONTINUOUS"), nullptr);
    ACAD_BLOCK* block = addBlock("B");
    addLine(block, 0, 0, 1, 0);  // layer "0", by layer
    addLine(block, 0, 1, 1, 1);
    // This reference remains good while lines are added, since the block's list holds pointers; it
    // is read again at the end of the test.
    auto& byBlock = static_cast<ACAD_LINE&>(*block->entities.back());
    byBlock.layer = "G";
    byBlock.color = 0;  // BYBLOCK
    addLine(block, 0, 2, 1, 2);
    auto& own = static_cast<ACAD_LINE&>(*block->entities.back());
    own.layer = "G";  // its own layer's colour

    // The first line is by layer and on "0", so it takes the colour of layer "R", 1, even when the
    // reference is blue. The second is BYBLOCK and takes the reference's colour: 1 by layer, or 5.
    // The third keeps the 3 of layer "G".
    struct Case {
        const char* name;
        int32_t colour;  // of the reference, on layer "R"
        int first, second, third;
    } cases[] = {
        {"reference by layer", -1, 1, 1, 3},
        {"reference in blue", 5, 1, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDevice(DeviceKind::Window);
        ACAD_INSERT ref = reference("B", 0, 0, 0, 1, 1);
        ref.layer = "R";
        ref.color = c.colour;
        ref.Draw(m_dc.get(), &m_coor, 0, 0);
        const auto drawn = recordsOf(*m_dc, "lineTo");
        // The strokes come in the order of the block's entities, so the indexes below match the
        // three lines.
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].pen.color, viewtest::paletteColour(c.first));
        EXPECT_EQ(drawn[1].pen.color, viewtest::paletteColour(c.second));
        EXPECT_EQ(drawn[2].pen.color, viewtest::paletteColour(c.third));
    }
    // Nested: a reference on layer "0" of colour BYBLOCK passes the outer
    // reference's layer and colour on.
    ACAD_BLOCK* outer = addBlock("OUTER");
    // The placement passes through two levels here: the inner reference has no layer or colour of
    // its own to give, so B's lines must end up as if "R" and 5 had been set on it directly.
    addReference(outer, "B");
    outer->entities.back()->layer = "0";
    outer->entities.back()->color = 0;
    useDevice(DeviceKind::Window);
    ACAD_INSERT ref = reference("OUTER", 0, 0, 0, 1, 1);
    ref.layer = "R";
    ref.color = 5;
    ref.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto drawn = recordsOf(*m_dc, "lineTo");
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].pen.color, viewtest::paletteColour(1));
    EXPECT_EQ(drawn[1].pen.color, viewtest::paletteColour(5));
    EXPECT_EQ(drawn[2].pen.color, viewtest::paletteColour(3));
    // The drawing's blocks keep their own layers and colours.
    EXPECT_EQ(block->entities[0]->layer, "0");
    // The inherited values must be put on copies. Written to the block, they would stick and show
    // in the next reference to it.
    EXPECT_EQ(outer->entities[0]->color, 0);

    // A line of linetype BYBLOCK is drawn in the linetype of the
    // reference's layer: dashed, many short strokes instead of one.
    m_drawing.AddDefaultLTypes();
    // The linetype has to exist before a layer can be drawn with it, hence the default linetypes
    // just before.
    ASSERT_NE(m_drawing.AddLayer("D", 2, "DASHED"), nullptr);
    ACAD_BLOCK* dashedBlock = addBlock("BYBLOCKLINE");
    addLine(dashedBlock, 0, 0, 10, 0);
    dashedBlock->entities.back()->lineType = "BYBLOCK";
    // The line is 10 units, or 100 pixels, long: broken into dashes on "D", a single stroke on
    // "R", whose linetype is CONTINUOUS.
    for (const auto& [layer, strokes] : {std::pair<const char*, bool>{"D", true}, {"R", false}}) {
        SCOPED_TRACE(layer);
        useDevice(DeviceKind::Window);
        ACAD_INSERT dashedRef = reference("BYBLOCKLINE", 0, 0, 0, 1, 1);
        dashedRef.layer = layer;
        dashedRef.Draw(m_dc.get(), &m_coor, 0, 0);
        EXPECT_EQ(recordsOf(*m_dc, "lineTo").size() > 1, strokes);
    }
    EXPECT_EQ(byBlock.color, 0);
}

// ---- dimensions ------------------------------------------------------------------

TEST_F(AcadDimensionDrawing, DrawnFromItsBlockAtTheOrigin) {
    addLine(addBlock("*D1"), 1, 1, 3, 1);
    ACAD_DIMENSION dim;
    dim.owner = &m_drawing;
    dim.blockName = "*D1";
    // A point far from the block's line shows that the dimension is not placed by it: extents and
    // drawing keep the block's own coordinates.
    dim.point10 = {50, 50, 0};
    expectBox(dim.GetExtents(), 1, 1, 3, 1);
    // As with references, the dx and dy given here have no effect.
    dim.Draw(m_dc.get(), &m_coor, 7, 7);
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, device(1, 1));
    EXPECT_EQ(dim.IsInRect(CFRect(0, 0, 4, 2), 1, 0, 1.5707964), 1);

    // A name without a block behaves as in MissingOrEmptyBlocks: a zero box and no selection.
    dim.blockName = "*D9";
    expectBox(dim.GetExtents(), 0, 0, 0, 0);
    EXPECT_EQ(dim.IsInRect(CFRect(0, 0, 4, 2), 0, 0, 1.5707964), 0);
}

// ---- images and wipeouts ----------------------------------------------------------

TEST_F(AcadImageDrawing, ExtentsOfThePlacedVertices) {
    ACAD_WIPEOUT w;
    // The vertices are relative to the insertion point: (5, 5) lies at (-10 + 5, -20 + 5) = (-5,
    // -15).
    w.insertPoint[0] = -10;
    w.insertPoint[1] = -20;
    w.clipX = {0, 5, 5};
    w.clipY = {0, 0, 5};
    expectBox(w.GetExtents(), -10, -20, -5, -15);
    // With the angles 0 and half pi the view's extents agree with the plain ones.
    expectBox(w.GetViewExtents(0, 1.5707964), -10, -20, -5, -15);

    ACAD_WIPEOUT none;
    // Without vertices the box stays inverted. Merging it into another by minimum and maximum
    // changes nothing, but its width and height are meaningless.
    const CFRect inverted = none.GetExtents();
    EXPECT_EQ(inverted.xMin, FLT_MAX);
    EXPECT_EQ(inverted.yMin, FLT_MAX);
    EXPECT_EQ(inverted.xMax, -FLT_MAX);
    EXPECT_EQ(inverted.yMax, -FLT_MAX);
    // Such an entity is selected in both modes and draws nothing.
    EXPECT_EQ(none.IsInRect(CFRect(0, 0, 1, 1), 1, 0, 0), 1);
    EXPECT_EQ(none.IsInRect(CFRect(0, 0, 1, 1), 0, 0, 0), 1);
}

TEST_F(AcadImageDrawing, FillsItsBoundaryWithTheBackground) {
    QImage pixels(800, 600, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    DrawContext dc(&pixels);
    // The background is neither the image's red nor the layer's colour, so a blue pixel can come
    // only from the background fill.
    dc.setBkColor(rgb(0, 0, 255));
    g_clipDC.m_pDC = &dc;
    g_clipDC.UpdateClip(0.0f);
    ACAD_WIPEOUT rect;
    rect.owner = &m_drawing;
    rect.layer = "0";
    rect.clipType = 1;
    rect.insertPoint[0] = 1;
    rect.insertPoint[1] = 1;
    // Two corners are enough for clipType 1. With the insertion point they give the rectangle (1,
    // 1)-(5, 3).
    rect.clipX = {0, 4};
    rect.clipY = {0, 2};
    // Moved by 50 the rectangle would miss the point checked below, so this also shows that dx and
    // dy are ignored.
    rect.Draw(&dc, &m_coor, 50, 50);
    // dc is a local object, so the global pointer is cleared before the test returns.
    g_clipDC.m_pDC = nullptr;
    const Point inside = device(3, 2), outside = device(6, 2);
    EXPECT_EQ(QColor(pixels.pixel(inside.x, inside.y)), QColor(Qt::blue));
    EXPECT_EQ(QColor(pixels.pixel(outside.x, outside.y)), QColor(Qt::red));
}

TEST_F(AcadImageDrawing, BoundariesThatDrawNothing) {
    struct Case {
        const char* name;
        DeviceKind kind;
        int clipType;
        std::vector<double> xs, ys;
    } cases[] = {
        {"metafile", DeviceKind::Metafile, 2, {0, 4, 4}, {0, 0, 4}},
        {"rectangle of one corner", DeviceKind::Window, 1, {0}, {0}},
        {"polygon of two points", DeviceKind::Window, 2, {0, 4}, {0, 4}},
    };
    for (const auto& c : cases) {
        useDevice(c.kind);
        ACAD_IMAGE image;
        image.owner = &m_drawing;
        image.layer = "0";
        image.clipType = c.clipType;
        image.clipX = c.xs;
        image.clipY = c.ys;
        image.Draw(m_dc.get(), &m_coor, 0, 0);
        // The drawing at a turned view has to refuse the same boundaries.
        image.DrawAtView(m_dc.get(), &m_coor, 0.3, 0.3);
        EXPECT_TRUE(recordsOf(*m_dc, "fillRegion").empty()) << c.name;
    }
    useDevice(DeviceKind::Window);
    ACAD_IMAGE polygon;
    polygon.owner = &m_drawing;
    polygon.layer = "0";
    // The triangle of the metafile case again, now on a window, where it is filled once in the
    // black background colour.
    polygon.clipX = {0, 4, 4};
    polygon.clipY = {0, 0, 4};
    polygon.Draw(m_dc.get(), &m_coor, 0, 0);
    const auto fills = recordsOf(*m_dc, "fillRegion");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush.color, rgb(0, 0, 0));
}

TEST_F(AcadHatchDrawing, FamiliesDenserThanAPixelFillTheBoundary) {
    // At a tenth of a pixel per unit, lines 0.125 apart would cover the same
    // pixels many times over: the boundary is filled once instead.
    m_coor.scale = 0.1f;
    m_hatch.patternName = "ANSI31";
    // The lines would lie 0.125 * 0.1 = 0.0125 pixels apart, about 80 of them to a pixel.
    addDiagonalPattern(0.125);
    m_hatch.Draw(m_dc.get(), &m_coor, 0, 0);
    EXPECT_TRUE(recordsOf(*m_dc, "lineTo").empty());
    const auto fills = recordsOf(*m_dc, "fillRegion");
    ASSERT_EQ(fills.size(), 1u);
    // The fill uses the colour the lines would have had, so the hatch looks the same as if they
    // had been drawn.
    EXPECT_EQ(fills[0].brush.color, viewtest::paletteColour(7));
}

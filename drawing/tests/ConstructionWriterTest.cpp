/*
 * Checks the basic layer of CBase_SGT: default settings, line widths, the local transform, single
 * entities, the pen, the settings stack, hatches, and the making of a new drawing with NewLike.
 * Points pass through scale, then rotation by angle, then the shift to the origin, and many
 * expected values follow from that order. The first fixture holds a writer by value on a bare new
 * drawing, while the CBase_SGTNewLike tests make their own writers. Calls that add an entity
 * return it, or null when they refuse, and the tests use both results.
 */
#include "drawing/construction/CBase_SGT.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadHatch.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/TextEngine.h"
#include "drawing/view/TextMeasure.h"

#include <cmath>
#include <string>
#include <vector>

using drawing::ACAD_LINE;
using drawing::ACAD_POLYLINE;
using drawing::ACAD_TEXT;
using drawing::CBase_SGT;

namespace {

// A writer on a new drawing (no tick block, no styles beyond the defaults).
class CBase_SGTTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        ASSERT_EQ(m_sgt.NewDxf(), 1);
    }
    // The pointers belong to m_sgt.entities, so they have to be fetched again after ClearEntities.
    template <class T>
    std::vector<T*> entitiesOf() {
        std::vector<T*> found;
        for (auto& e : m_sgt.entities) {
            if (auto* typed = dynamic_cast<T*>(e.get())) found.push_back(typed);
        }
        return found;
    }
    // The vertices of a polyline as (x, y) pairs rounded to 1e-3.
    static std::vector<std::pair<double, double>> verticesOf(const ACAD_POLYLINE& p) {
        std::vector<std::pair<double, double>> v;
        for (const auto& vertex : p.vertices)
            v.emplace_back(std::round(vertex.x * 1000) / 1000, std::round(vertex.y * 1000) / 1000);
        return v;
    }

    CBase_SGT m_sgt;
};

using Corners = std::vector<std::pair<double, double>>;

}  // namespace

// The sizes are paper sizes in mm times the paper scale of 100: the thick line is 0.65 * 100 = 65
// and the medium one half of that. The rebar dot of 97.5 is 1.5 times the thick width.
TEST_F(CBase_SGTTest, NewWriterDefaults) {
    EXPECT_EQ(m_sgt.colour, "7");
    EXPECT_EQ(m_sgt.layer, "0");
    EXPECT_EQ(m_sgt.textStyle, "STANDARD");
    EXPECT_EQ(m_sgt.lineType, "BYLAYER");
    EXPECT_FLOAT_EQ(m_sgt.paperScale, 100);
    EXPECT_FLOAT_EQ(m_sgt.lineWidthThick, 65);
    EXPECT_FLOAT_EQ(m_sgt.lineWidthMedium, 32.5);
    EXPECT_FLOAT_EQ(m_sgt.textHeights[0], 250);
    EXPECT_FLOAT_EQ(m_sgt.textHeights[5], 1400);
    EXPECT_FLOAT_EQ(m_sgt.smallTextHeights[0], 180);
    EXPECT_FLOAT_EQ(m_sgt.dimExtLength1, 2000);
    EXPECT_FLOAT_EQ(m_sgt.dimLineOffset, 100);
    EXPECT_FLOAT_EQ(m_sgt.dimTickWidth, 65);
    EXPECT_FLOAT_EQ(m_sgt.sectionTextHeight, 500);
    EXPECT_FLOAT_EQ(m_sgt.rebarDotDiameter, 97.5);
    EXPECT_EQ(m_sgt.annotationColour, "4");
    EXPECT_EQ(m_sgt.rebarColour, "1");
    EXPECT_EQ(m_sgt.penX, 0);
    EXPECT_EQ(m_sgt.penY, 0);
    EXPECT_EQ(m_sgt.SettingsDepth(), 0u);

    // The reset values are not the old ones divided by the scale: dimExtLength1 falls from 2000 to
    // 200 while paperScale falls from 100 to 1.
    m_sgt.ResetSettings();
    EXPECT_FLOAT_EQ(m_sgt.paperScale, 1);
    EXPECT_FLOAT_EQ(m_sgt.dimExtLength1, 200);
    EXPECT_FLOAT_EQ(m_sgt.dimTextHeight, 150);
    // A reset leaves the sizes that only the paper scale sets.
    EXPECT_FLOAT_EQ(m_sgt.sectionTextHeight, 500);
}

TEST_F(CBase_SGTTest, LineWidthGrades) {
    struct Case {
        int grade;
        float thick, medium, thin;
    };
    // The width is the grade's base width times the paper scale of 50, so grade 3 with 1.0 gives
    // 50. Medium is 0.5 and thin 0.35 of the thick width: 50 * 0.35 = 17.5.
    const Case cases[] = {
        {3, 50, 25, 17.5},
        {0, 17.5, 8.75, 6.125},
        {5, 100, 50, 35},
        // Grades outside 0-5 are ignored: the base width stays 0.65.
        {6, 32.5, 16.25, 11.375},
        {-1, 32.5, 16.25, 11.375},
    };
    for (const Case& c : cases) {
        CBase_SGT sgt;
        sgt.SetLineWidthGrade(c.grade);
        // The grade is chosen first, and the widths are read once SetPaperScale has multiplied it
        // out.
        sgt.SetPaperScale(50);
        EXPECT_FLOAT_EQ(sgt.lineWidthThick, c.thick) << c.grade;
        EXPECT_FLOAT_EQ(sgt.lineWidthMedium, c.medium) << c.grade;
        EXPECT_FLOAT_EQ(sgt.lineWidthThin, c.thin) << c.grade;
    }
}

TEST_F(CBase_SGTTest, LocalTransformOnPrimitives) {
    // The layer has to exist before anything is drawn on it; otherwise the drawing calls return
    // null.
    m_sgt.AddLayer("WALL", 3, "CONTINUOUS");
    m_sgt.SetLayer("WALL");
    m_sgt.SetColorIndex(5);
    m_sgt.originX = 100;
    m_sgt.originY = 50;
    m_sgt.angle = 90;
    m_sgt.scale = 2;

    // The end (10, 0) is scaled to (20, 0), turned to (0, 20) and shifted to (100, 70). The last
    // argument is stored as the linetype scale.
    ACAD_LINE* line = m_sgt.Line(0, 0, 10, 0, 3);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->start.x, 100, 1e-4);
    EXPECT_NEAR(line->start.y, 50, 1e-4);
    EXPECT_NEAR(line->end.x, 100, 1e-4);
    EXPECT_NEAR(line->end.y, 70, 1e-4);
    EXPECT_EQ(line->layer, "WALL");
    EXPECT_EQ(line->color, 5);
    EXPECT_EQ(line->lineType, "BYLAYER");
    EXPECT_EQ(line->ltScale, 3);

    auto* circle = m_sgt.Circle(1, 0, 4, 1);
    ASSERT_NE(circle, nullptr);
    EXPECT_NEAR(circle->centre.x, 100, 1e-4);
    EXPECT_NEAR(circle->centre.y, 52, 1e-4);
    EXPECT_FLOAT_EQ(circle->radius, 8);

    auto* arc = m_sgt.Arc(0, 0, 1, 10, 20, 1);
    ASSERT_NE(arc, nullptr);
    // The frame's angle of 90 is added to both arc angles, and the radius takes the scale, as the
    // circle shows with 4 * 2 = 8.
    EXPECT_FLOAT_EQ(arc->startAngle, 100);
    EXPECT_FLOAT_EQ(arc->endAngle, 110);

    auto* point = m_sgt.Point(0, 5);
    ASSERT_NE(point, nullptr);
    EXPECT_NEAR(point->position.x, 90, 1e-4);
    EXPECT_NEAR(point->position.y, 50, 1e-4);
    EXPECT_EQ(point->layer, "WALL");

    // Wide lines take the width factor, not the scale.
    m_sgt.widthScale = 3;
    ACAD_POLYLINE* wide = m_sgt.WideLine(0, 0, 0, 10, 2, 4, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(verticesOf(*wide), (Corners{{100, 50}, {80, 50}}));
    // The width 2 becomes 2 * 3 = 6 although the scale is 2, while the points still take the
    // scale.
    EXPECT_FLOAT_EQ(wide->vertices[0].startWidth, 6);
    EXPECT_FLOAT_EQ(wide->vertices[0].endWidth, 12);

    auto* solid = m_sgt.Solid(0, 0, 1, 0, 0, 1, 1, 1);
    ASSERT_NE(solid, nullptr);
    // The corners keep the order of the arguments: (1, 1) becomes (2, 2), then (-2, 2), then (98,
    // 52).
    EXPECT_NEAR(solid->corners[3].x, 98, 1e-4);
    EXPECT_NEAR(solid->corners[3].y, 52, 1e-4);
}

// The sum of the frame angle and the text angle decides. 91 stays, 91.5 and 271 get 180 added, and
// 271.5 stays again. The result is not brought back below 360, so 271 is written as 451. A turned
// text is inserted at the opposite corner of its box, which keeps it on the same area.
TEST_F(CBase_SGTTest, TextTurnsWhenItWouldReadUpsideDown) {
    // "A" is 4 units wide at height 10 in the test font: 3 at width factor 0.75.
    TestFolder folder;
    WriteBytes(folder.path() / "TXT.SHX",
               viewtest::singleByteFont(10, {{65, viewtest::shapeDefinition("A", {1, 0x40})}}));
    drawing::g_textEngine.UnloadFonts();
    ASSERT_EQ(drawing::g_textEngine.LoadShxFont(folder.text().c_str(), "TXT.SHX"), 1);
    // The expected corners below use this width of 3, so the test stops here if the font measures
    // differently.
    ASSERT_FLOAT_EQ(drawing::g_textEngine.TextWidth("A", 10, 0.75f), 3);

    struct Case {
        float frameAngle, textAngle;
        float rotation;  // as written
        bool turned;
    };
    const Case cases[] = {
        {90, 1, 91, false},   {90, 1.5, 271.5, true}, {0, 271, 451, true},
        {200, 71.5, 271.5, false}, {0, 451, 451, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        m_sgt.angle = c.frameAngle;
        ACAD_TEXT* text = m_sgt.Text(0, 0, 10, c.textAngle, "A");
        ASSERT_NE(text, nullptr);
        EXPECT_FLOAT_EQ(text->rotation, c.rotation) << c.textAngle;
        double ex = 0, ey = 0;
        if (c.turned) {
            // The box's far corner (3, 10), turned by the angle before the flip.
            const double a = (c.rotation - 180) * 3.14159265358979 / 180;
            ex = 3 * std::cos(a) - 10 * std::sin(a);
            ey = 3 * std::sin(a) + 10 * std::cos(a);
        }
        EXPECT_NEAR(text->insertion.x, ex, 1e-3) << c.textAngle;
        EXPECT_NEAR(text->insertion.y, ey, 1e-3) << c.textAngle;
    }
    // The engine is global, so the font has to be unloaded or it would affect the widths in later
    // tests.
    drawing::g_textEngine.UnloadFonts();
}

TEST_F(CBase_SGTTest, TextHeightTakesTheTextFactorNotTheScale) {
    m_sgt.scale = 100;
    ACAD_TEXT* text = m_sgt.Text(1, 1, 3, 0, "X");
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->height, 3);
    EXPECT_FLOAT_EQ(text->insertion.x, 100);
    m_sgt.textScale = 2;
    EXPECT_FLOAT_EQ(m_sgt.Text(0, 0, 3, 0, "X")->height, 6);
}

// Popping an empty stack returns 0 and changes nothing. The stack is last in, first out, and a
// saved record includes the pen and the edge flags as well as colour, layer and origin.
TEST_F(CBase_SGTTest, SettingsStack) {
    EXPECT_EQ(m_sgt.PopSettings(), 0);
    EXPECT_EQ(m_sgt.colour, "7");

    m_sgt.MoveTo(5, 6);
    ASSERT_EQ(m_sgt.PushSettings(), 1);
    m_sgt.SetColor("3");
    m_sgt.SetLayer("L2");
    m_sgt.originX = 7;
    m_sgt.edgeFlags[2] = 0;
    m_sgt.MoveTo(1, 1);
    ASSERT_EQ(m_sgt.PushSettings(), 1);
    m_sgt.SetColor("2");
    EXPECT_EQ(m_sgt.SettingsDepth(), 2u);

    EXPECT_EQ(m_sgt.PopSettings(), 1);
    EXPECT_EQ(m_sgt.colour, "3");
    EXPECT_EQ(m_sgt.PopSettings(), 1);
    EXPECT_EQ(m_sgt.colour, "7");
    EXPECT_EQ(m_sgt.layer, "0");
    EXPECT_EQ(m_sgt.originX, 0);
    EXPECT_EQ(m_sgt.edgeFlags[2], 1);
    EXPECT_EQ(m_sgt.penX, 5);
    EXPECT_EQ(m_sgt.penY, 6);
    EXPECT_EQ(m_sgt.PopSettings(), 0);
}

TEST_F(CBase_SGTTest, TextSettersRefuseLongTexts) {
    // 98 characters are the longest text taken. A longer one is ignored without cutting it, and
    // the old value stays.
    const std::string taken(98, 'a');
    const std::string refused(99, 'b');
    m_sgt.SetColor(refused.c_str());
    EXPECT_EQ(m_sgt.colour, "7");
    m_sgt.SetColor(taken.c_str());
    EXPECT_EQ(m_sgt.colour, taken);
    m_sgt.SetLayer(refused.c_str());
    m_sgt.SetTextStyle(refused.c_str());
    m_sgt.SetLineType(refused.c_str());
    EXPECT_EQ(m_sgt.layer, "0");
    EXPECT_EQ(m_sgt.textStyle, "STANDARD");
    EXPECT_EQ(m_sgt.lineType, "BYLAYER");
    m_sgt.SetColorIndex(-12);
    // The index is stored as decimal text, and a negative one is accepted.
    EXPECT_EQ(m_sgt.colour, "-12");
}

TEST_F(CBase_SGTTest, MissingLayerOrLinetypeAddsNothing) {
    // The setter takes an unknown name without complaint. The check comes when an entity is drawn,
    // which then returns null and records one error per call.
    m_sgt.SetLayer("NOPE");
    EXPECT_EQ(m_sgt.Line(0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(m_sgt.Text(0, 0, 1, 0, "x"), nullptr);
    m_sgt.SetLayer("0");
    m_sgt.SetLineType("DASHED");
    EXPECT_EQ(m_sgt.Circle(0, 0, 1, 1), nullptr);
    EXPECT_TRUE(m_sgt.entities.empty());
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Layer Name Error !", "Layer Name Error !", "LType Name Error !"}));

    m_sgt.AddDefaultLTypes();
    // The same call works once the linetype is in the table; the setting itself did not have to be
    // repeated.
    ASSERT_NE(m_sgt.Circle(0, 0, 1, 1), nullptr);
    EXPECT_EQ(m_sgt.entities.front()->lineType, "DASHED");
}

TEST_F(CBase_SGTTest, DefaultLinetypes) {
    m_sgt.AddDefaultLTypes();
    struct Case {
        const char* name;
        const char* description;
        double length;
        std::vector<double> elements;
    };
    // A positive element is a dash, a negative one a gap and 0 a dot. The pattern length is the
    // sum of the absolute values: for DASHDOT 0.5 + 0.25 + 0 + 0.25 = 1.
    const Case cases[] = {
        {"DASHED", "- - - - -", 1, {0.5, -0.5}},
        {"DOT", ".........", 0.5, {0, -0.5}},
        {"DASHDOT", "- . - . - . - . -", 1, {0.5, -0.25, 0, -0.25}},
    };
    for (const Case& c : cases) {
        const int i = m_sgt.FindLTypeIndex(c.name);
        ASSERT_GE(i, 0) << c.name;
        const auto& lt = m_sgt.ltypes[std::size_t(i)];
        EXPECT_EQ(lt.description, c.description);
        EXPECT_EQ(lt.patternLength, c.length);
        ASSERT_EQ(lt.elementCount, int(c.elements.size()));
        for (std::size_t k = 0; k < c.elements.size(); ++k) EXPECT_EQ(lt.elements[k], c.elements[k]) << c.name;
    }
}

TEST_F(CBase_SGTTest, PolylineRewritesTheCallersArraysOnce) {
    m_sgt.originX = 10;
    m_sgt.scale = 2;
    float x[3] = {0, 1, 2};
    float y[3] = {0, 0, 1};
    float widths[3] = {1, 2, 3};

    // One point is too few for a polyline. The call refuses before it touches the arrays, so they
    // can be used again below.
    EXPECT_EQ(m_sgt.Polyline(1, x, y, nullptr, 0, widths, widths, 1), nullptr);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(widths[0], 1);

    ACAD_POLYLINE* p = m_sgt.Polyline(3, x, y, nullptr, 1, widths, widths, 1);
    ASSERT_NE(p, nullptr);
    // The transform is done in place in the caller's arrays: x[1] is 10 + 2 * 1 = 12. Passing the
    // same arrays again would transform them a second time.
    EXPECT_EQ(x[1], 12);
    EXPECT_EQ(y[2], 2);
    // One array for start and end widths: multiplied once.
    EXPECT_EQ(widths[2], 6);
    EXPECT_EQ(p->flags & 1, 1);
    EXPECT_EQ(verticesOf(*p), (Corners{{10, 0}, {12, 0}, {14, 2}}));
    EXPECT_EQ(p->vertices[2].startWidth, 6);
    EXPECT_EQ(p->vertices[2].endWidth, 6);

    // New arrays are needed, since x and y already hold transformed values.
    float tx[2] = {0, 1};
    float ty[2] = {0, 0};
    ACAD_POLYLINE* thin = m_sgt.PolylineThin(2, tx, ty, 0, 1);
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(tx[1], 12);
    EXPECT_EQ(thin->vertices[1].startWidth, 0);
}

// With the frame's 90 added, the arc spans 0 to 90 degrees and its first vertex is at 90, (0, 10).
// A bulge is the tangent of a quarter of the sweep, here tan(22.5 degrees), and it is negative for
// a clockwise run. The start width belongs to this first vertex.
TEST_F(CBase_SGTTest, WideArcRunsClockwiseFromTheEndAngle) {
    m_sgt.angle = 90;
    ACAD_POLYLINE* arc = m_sgt.WideArc(0, 0, 10, -90, 0, 1, 2);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(verticesOf(*arc), (Corners{{0, 10}, {10, 0}}));
    EXPECT_NEAR(arc->vertices[0].bulge, -std::tan(3.14159265358979 / 8), 1e-6);
    EXPECT_EQ(arc->vertices[1].bulge, 0);
    EXPECT_EQ(arc->vertices[0].startWidth, 1);
    EXPECT_EQ(arc->vertices[1].endWidth, 2);
    EXPECT_EQ(arc->flags & 1, 0);
}

// Each call starts where the last one ended: (1, 1), (2, 1), (2, 5), (5, 5), (5, 0). The move
// calls change the pen without adding an entity.
TEST_F(CBase_SGTTest, PenDrawsFromItsPosition) {
    m_sgt.MoveTo(1, 1);
    m_sgt.MoveRel(1, 0);
    ACAD_LINE* a = m_sgt.LineTo(2, 5);
    ACAD_LINE* b = m_sgt.LineRel(3, 0);
    ACAD_POLYLINE* c = m_sgt.WideLineRel(0, -5, 1, 1);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->start.x, 2);
    EXPECT_EQ(a->end.y, 5);
    EXPECT_EQ(b->start.x, 2);
    EXPECT_EQ(b->end.x, 5);
    EXPECT_EQ(verticesOf(*c), (Corners{{5, 5}, {5, 0}}));
    EXPECT_EQ(m_sgt.penX, 5);
    EXPECT_EQ(m_sgt.penY, 0);
}

TEST_F(CBase_SGTTest, RectanglesDrawTheirFlaggedEdges) {
    m_sgt.Rect(10, 4, 0, 0, 30);
    auto lines = entitiesOf<ACAD_LINE>();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(lines[0]->start.x, 0, 1e-5);
    EXPECT_NEAR(lines[0]->start.y, 0, 1e-5);
    // Rect turns about its first corner, so the bottom edge ends at (10 cos 30, 10 sin 30) =
    // (8.66, 5).
    EXPECT_NEAR(lines[0]->end.x, 10 * std::sqrt(3.0) / 2, 1e-4);
    EXPECT_NEAR(lines[0]->end.y, 5, 1e-4);

    m_sgt.ClearEntities();
    m_sgt.edgeFlags = {0, 1, 0, 1};
    // A strip of one point draws nothing and does not need its arrays, so null is allowed here.
    // The count of two lines below includes this call.
    m_sgt.LineStrip(1, nullptr, nullptr);
    m_sgt.RectCentred(4, 2, 0, 0, 0);
    lines = entitiesOf<ACAD_LINE>();
    ASSERT_EQ(lines.size(), 2u);
    // Flags 1 and 3 are the right and left edges. The outline runs counter-clockwise, so the right
    // edge starts at the bottom and the left one at the top.
    EXPECT_EQ(lines[0]->start.x, 2);
    EXPECT_EQ(lines[0]->start.y, -1);
    EXPECT_EQ(lines[1]->start.x, -2);
    EXPECT_EQ(lines[1]->start.y, 1);
}

TEST_F(CBase_SGTTest, WideRectanglesJoinTheirEdges) {
    // Corners of a 4 x 2 rectangle about (0, 0): c0 (-2,-1), c1 (2,-1), c2 (2,1), c3 (-2,1).
    struct Case {
        std::array<int32_t, 4> flags;
        std::vector<Corners> polylines;
        int closed;
    };
    // The flags stand for bottom, right, top and left. Neighbouring edges join into one open
    // polyline, also across the end of the list: {1, 0, 0, 1} starts at c3 and goes through c0 to
    // c1. Opposite edges stay apart as two polylines, and four edges give one closed polyline
    // without a repeated corner.
    const Case cases[] = {
        {{1, 1, 1, 1}, {{{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}}, 1},
        {{0, 1, 1, 1}, {{{2, -1}, {2, 1}, {-2, 1}, {-2, -1}}}, 0},
        {{1, 1, 0, 1}, {{{-2, 1}, {-2, -1}, {2, -1}, {2, 1}}}, 0},
        {{0, 1, 1, 0}, {{{2, -1}, {2, 1}, {-2, 1}}}, 0},
        {{1, 0, 0, 1}, {{{-2, 1}, {-2, -1}, {2, -1}}}, 0},
        {{1, 0, 1, 0}, {{{-2, -1}, {2, -1}}, {{2, 1}, {-2, 1}}}, 0},
        {{0, 0, 0, 1}, {{{-2, 1}, {-2, -1}}}, 0},
        {{0, 0, 0, 0}, {}, 0},
    };
    m_sgt.scale = 2;
    m_sgt.originX = 0;
    for (const Case& c : cases) {
        m_sgt.ClearEntities();
        m_sgt.edgeFlags = c.flags;
        // The call passes 2 x 1 with width 0.5. The scale of 2 makes this the 4 x 2 rectangle of
        // the table with width 1.
        m_sgt.WideRectCentred(2, 1, 0, 0, 0, 0.5f);
        auto polylines = entitiesOf<ACAD_POLYLINE>();
        ASSERT_EQ(polylines.size(), c.polylines.size()) << c.flags[0] << c.flags[1] << c.flags[2] << c.flags[3];
        for (std::size_t i = 0; i < polylines.size(); ++i) {
            EXPECT_EQ(verticesOf(*polylines[i]), c.polylines[i]);
            EXPECT_EQ(polylines[i]->flags & 1, c.closed);
            EXPECT_EQ(polylines[i]->vertices[0].startWidth, 1);
        }
    }
}

TEST_F(CBase_SGTTest, HatchMapsCopiesOfItsBoundary) {
    m_sgt.originX = 5;
    m_sgt.angle = 30;
    const std::vector<float> x{0, 1, 1};
    const std::vector<float> y{0, 0, 1};
    drawing::ACAD_HATCH* hatch =
        m_sgt.HatchF(x, y, {0, 0, 0}, "", "SOLID", 15, 1, false, false, 0);
    ASSERT_NE(hatch, nullptr);
    // Unlike Polyline, the hatch leaves the caller's coordinates alone; the mapped points are read
    // back from the hatch itself.
    EXPECT_EQ(x[1], 1);
    int type = 0;
    char name[64] = {};
    double angle = 0, scale = 0;
    int isDouble = 0, lineCount = 0;
    hatch->GetPattern(&type, name, &angle, &scale, &isDouble, &lineCount);
    // The frame's angle is added to the pattern's: 15 + 30 = 45.
    EXPECT_FLOAT_EQ(angle, 45);
    std::vector<double> bx, by, bulge;
    hatch->GetBoundary(&type, bx, by, bulge);
    ASSERT_EQ(bx.size(), 3u);
    EXPECT_NEAR(bx[1], 5 + std::sqrt(3.0) / 2, 1e-5);
    EXPECT_NEAR(by[1], 0.5, 1e-5);
}

TEST_F(CBase_SGTTest, TakeSettingsCopiesTheRecordOnly) {
    CBase_SGT model;
    model.originX = 10;
    model.originY = 20;
    model.SetColor("2");
    model.SetLineWidthGrade(5);
    model.SetPaperScale(100);
    model.PushSettings();

    EXPECT_EQ(m_sgt.TakeSettings(&model), 1);
    EXPECT_EQ(m_sgt.originX, 10);
    EXPECT_EQ(m_sgt.originY, 20);
    EXPECT_EQ(m_sgt.colour, "2");
    EXPECT_FLOAT_EQ(m_sgt.lineWidthThick, 65);
    EXPECT_FLOAT_EQ(m_sgt.dimTickWidth, 200);  // part of the record
    EXPECT_EQ(model.SettingsDepth(), 1u);
    EXPECT_EQ(m_sgt.SettingsDepth(), 0u);
    EXPECT_EQ(m_sgt.TakeSettings(nullptr), 1);
    EXPECT_EQ(m_sgt.colour, "2");
}

// ---- new drawings -----------------------------------------------------------------

using CBase_SGTNewLike = DxfTest;

// Without a model the new drawing has the style HZ, the dimension style RK and the tick block
// ARCHITECTURE that RK names in DIMBLK, but none of the three default linetypes.
TEST_F(CBase_SGTNewLike, WithoutAModelWriter) {
    std::unique_ptr<CBase_SGT> sgt = CBase_SGT::NewLike(nullptr);
    ASSERT_NE(sgt, nullptr);
    EXPECT_EQ(sgt->inMemory, 1);

    const int hz = sgt->FindStyleIndex("HZ");
    ASSERT_GE(hz, 0);
    EXPECT_EQ(sgt->styles[std::size_t(hz)].fontFile, "txt");
    EXPECT_EQ(sgt->styles[std::size_t(hz)].bigFontFile, "hztxt");
    EXPECT_DOUBLE_EQ(sgt->styles[std::size_t(hz)].widthFactor, 0.75);

    const int rk = sgt->FindDimStyleIndex("RK");
    ASSERT_GE(rk, 0);
    const auto& dim = sgt->dimStyles[std::size_t(rk)];
    EXPECT_EQ(dim.DIMSCALE, 100);
    EXPECT_EQ(dim.DIMBLK, "ARCHITECTURE");
    EXPECT_EQ(dim.DIMDEC, 0);
    EXPECT_EQ(dim.DIMEXE, 2);
    EXPECT_DOUBLE_EQ(dim.DIMGAP, 0.7);
    EXPECT_EQ(dim.DIMTXT, 3);
    EXPECT_EQ(dim.DIMCLRT, 7);

    ASSERT_EQ(sgt->blocks.size(), 1u);
    const auto& block = *sgt->blocks[0];
    EXPECT_EQ(block.name, "ARCHITECTURE");
    ASSERT_EQ(block.entities.size(), 1u);
    auto* tick = dynamic_cast<ACAD_POLYLINE*>(block.entities[0].get());
    ASSERT_NE(tick, nullptr);
    ASSERT_EQ(tick->vertices.size(), 2u);
    // The tick runs at 45 degrees through the block's origin, one unit to each side: cos 45 =
    // 0.7071.
    EXPECT_NEAR(tick->vertices[0].x, -0.7071, 1e-4);
    EXPECT_NEAR(tick->vertices[0].y, -0.7071, 1e-4);
    EXPECT_NEAR(tick->vertices[1].x, 0.7071, 1e-4);
    EXPECT_NEAR(tick->vertices[1].y, 0.7071, 1e-4);
    EXPECT_EQ(tick->vertices[0].startWidth, 0.5);
    EXPECT_EQ(tick->vertices[1].endWidth, 0.5);
    EXPECT_EQ(tick->color, 4);

    // The annotation colour is left current, so a caller who wants another colour has to set it
    // afterwards, as the shared fixture does with "7".
    EXPECT_EQ(sgt->colour, "4");
    EXPECT_FLOAT_EQ(sgt->paperScale, 100);
    EXPECT_LT(sgt->FindLTypeIndex("DASHED"), 0);
    EXPECT_LT(sgt->FindLTypeIndex("DOT"), 0);
    EXPECT_LT(sgt->FindLTypeIndex("DASHDOT"), 0);
    EXPECT_TRUE(sgt->entities.empty());
    EXPECT_TRUE(Errors().empty());
}

// The origin and colour come from the model, but the thick line stays at 65 although grade 5 at
// scale 100 makes it 200 in the model. The model's settings stack is as empty afterwards as
// before.
TEST_F(CBase_SGTNewLike, TakesTheModelsSettingsButNotItsWidths) {
    CBase_SGT model;
    model.originX = 10;
    model.originY = 20;
    model.SetColor("2");
    model.SetLineWidthGrade(5);
    model.SetPaperScale(100);

    std::unique_ptr<CBase_SGT> sgt = CBase_SGT::NewLike(&model);
    ASSERT_NE(sgt, nullptr);
    EXPECT_EQ(sgt->originX, 10);
    EXPECT_EQ(sgt->originY, 20);
    EXPECT_EQ(sgt->colour, "2");
    EXPECT_FLOAT_EQ(sgt->lineWidthThick, 65);
    EXPECT_EQ(model.SettingsDepth(), 0u);
}

TEST_F(CBase_SGTNewLike, TickBlockRefusesMissingLayerOrLinetype) {
    std::unique_ptr<CBase_SGT> sgt = CBase_SGT::NewLike(nullptr);
    ASSERT_NE(sgt, nullptr);
    EXPECT_EQ(sgt->AddTickBlock("T1", 1, 2, 0, 0, 0, 0, "NOPE", "1", "BYLAYER"), 0);
    EXPECT_EQ(sgt->AddTickBlock("T2", 1, 2, 0, 0, 0, 0, "0", "1", "DASHED"), 0);
    // The refused calls return 0 and leave no half-made block; the one counted is ARCHITECTURE
    // from NewLike.
    EXPECT_EQ(sgt->blocks.size(), 1u);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Layer Name Error !", "LType Name Error !"}));

    // The tick goes through the local transform; its width through the scale.
    sgt->originX = 100;
    sgt->scale = 10;
    sgt->annotationColour = "6";
    ASSERT_EQ(sgt->AddTickBlock("T3", 1, 4, 2, 0, 0, 0, "0", "1", "BYLAYER"), 1);
    const auto& block = *sgt->blocks.back();
    EXPECT_EQ(block.flags, 2);
    EXPECT_EQ(block.basePoint.x, 100);
    auto* tick = dynamic_cast<ACAD_POLYLINE*>(block.entities[0].get());
    ASSERT_NE(tick, nullptr);
    // The tick is 4 long, so half of it at 45 degrees is 2 * 0.7071 = 1.414, times the scale of
    // 10, from the origin at 100. The width 1 becomes 10 in the same way.
    EXPECT_NEAR(tick->vertices[1].x, 100 + 10 * std::sqrt(2.0), 1e-3);
    EXPECT_EQ(tick->vertices[1].startWidth, 10);
    // The tick takes annotationColour, and the call leaves that colour current.
    EXPECT_EQ(tick->color, 6);
    EXPECT_EQ(sgt->colour, "6");
}

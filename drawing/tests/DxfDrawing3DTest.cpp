// The drawing of drawing objects: local coordinates, settings and the pen.

#include "DxfTestSupport.h"

#include "drawing/model/CDxf3D.h"

#include <cmath>
#include <string>

using namespace drawing;

// Checks how a drawing object turns local coordinates, widths, text sizes and angles into the
// values stored in its entities, and how its current settings and pen persist between calls. Each
// test builds a fresh drawing with CreateDxf3D, sets public fields or calls setters, then inspects
// the returned or stored entities. Within a test, statements build on each other, so an origin or
// scale set early still affects later expectations.
TEST_F(DxfTest, Drawing3DConvertsLocalCoordinates) {
    std::unique_ptr<CDXF_3D> drawing = CreateDxf3D();
    ASSERT_TRUE(drawing);
    ASSERT_EQ(drawing->Num_Style, 2);
    EXPECT_EQ(drawing->styles[1].name, "HZ");
    EXPECT_EQ(drawing->styles[1].widthFactor, 0.75);
    drawing->origin[0] = 10;
    drawing->scale = 2;
    ACAD_POINT* point = drawing->Point(1, 1, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->position.x, 12.0);
    EXPECT_EQ(point->position.y, 2.0);
    // A radius is a length, so it takes the scale (3 * 2) but not the origin.
    EXPECT_EQ(drawing->Circle(0, 0, 0, 3, 1)->radius, 6.0);

    drawing->widthScale = 3;
    ACAD_POLYLINE* wide = drawing->WideLine(0, 0, 0, 1, 0, 0, 1, 2, 1);
    ASSERT_NE(wide, nullptr);
    // WideLine multiplies its widths by widthScale: 1 * 3 and 2 * 3.
    EXPECT_EQ(wide->vertices[0].startWidth, 3.0);
    EXPECT_EQ(wide->vertices[0].endWidth, 6.0);

    float x[2] = {0, 1}, y[2] = {0, 0}, z[2] = {0, 0}, w1[2] = {1, 1}, w2[2] = {1, 1};
    ASSERT_NE(drawing->Polyline(2, x, y, z, nullptr, 0, w1, w2, 1), nullptr);
    EXPECT_EQ(x[1], 12.0f);  // the caller's arrays are converted
    // Polyline widths follow scale instead, 1 * 2, although widthScale is still 3.
    EXPECT_EQ(w1[0], 2.0f);
    EXPECT_EQ(drawing->Polyline(1, x, y, z, nullptr, 0, w1, w2, 1), nullptr);

    drawing->textScale = 0.5;
    drawing->angle = 30;
    ACAD_TEXT* text = drawing->Text(0, 0, 0, 4, 10, "A");
    ASSERT_NE(text, nullptr);
    // Text height uses textScale alone, 4 * 0.5, while the drawing angle adds to the text's own,
    // 30 + 10.
    EXPECT_EQ(text->height, 2.0);
    EXPECT_EQ(text->rotation, 40.0);
}

TEST_F(DxfTest, Drawing3DArcPolylineAndPen) {
    std::unique_ptr<CDXF_3D> drawing = CreateDxf3D();
    ACAD_POLYLINE* arc = drawing->ArcPolyline(0, 0, 0, 1, 0, 90, 2, 3);
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(arc->vertices.size(), 2u);
    // The vertices run from the 90 degree end back to 0, so the arc is clockwise and its bulge
    // negative: minus the tangent of a quarter of the 90 degree sweep.
    EXPECT_NEAR(arc->vertices[0].x, 0, 1e-6);
    EXPECT_NEAR(arc->vertices[0].y, 1, 1e-6);
    EXPECT_NEAR(arc->vertices[0].bulge, -std::tan(22.5 * M_PI / 180), 1e-6);
    EXPECT_NEAR(arc->vertices[1].x, 1, 1e-6);
    EXPECT_EQ(arc->vertices[1].bulge, 0.0);
    EXPECT_EQ(arc->vertices[0].startWidth, 2.0);
    EXPECT_EQ(arc->vertices[0].endWidth, 3.0);

    const std::size_t before = drawing->entities.size();
    // MoveTo adds no entity; LineRel ends at (3, 1), where LineTo then starts.
    drawing->MoveTo(1, 1, 0)->LineRel(2, 0, 0)->LineTo(0, 0, 0);
    ASSERT_EQ(drawing->entities.size(), before + 2);
    const auto& second = static_cast<ACAD_LINE&>(*drawing->entities.back());
    EXPECT_EQ(second.start.x, 3.0);
    EXPECT_EQ(drawing->pen[0], 0.0f);
    const float xs[3] = {0, 1, 2}, ys[3] = {0, 0, 0}, zs[3] = {0, 0, 0};
    EXPECT_EQ(drawing->Lines(3, xs, ys, zs), 2);
}

TEST_F(DxfTest, Drawing3DSettingsStackAndLinetypes) {
    std::unique_ptr<CDXF_3D> drawing = CreateDxf3D();
    drawing->AddDefaultLTypes();
    // Repeating the call must not duplicate the linetypes.
    drawing->AddDefaultLTypes();
    ASSERT_EQ(drawing->Num_LType, 4);
    EXPECT_EQ(drawing->ltypes[1].name, "DASHED");
    EXPECT_EQ(drawing->ltypes[3].name, "DASHDOT");
    EXPECT_EQ(drawing->ltypes[3].elementCount, 4);
    EXPECT_EQ(drawing->ltypes[2].patternLength, 0.5);

    drawing->AddLayer("L", 1, "CONTINUOUS");
    EXPECT_EQ(drawing->PushSettings(), 1);
    drawing->layer = "L";
    drawing->scale = 5;
    EXPECT_EQ(drawing->Point(1, 0, 0)->layer, "L");
    EXPECT_EQ(drawing->PopSettings(), 1);
    EXPECT_EQ(drawing->layer, "0");
    EXPECT_EQ(drawing->scale, 1.0f);
    // The only saved state is already restored, so a further pop returns 0.
    EXPECT_EQ(drawing->PopSettings(), 0);
}

TEST_F(DxfTest, Drawing3DCurrentAttributeSettersRefuseTextsOfNinetyNineBytes) {
    auto d = CreateDxf3D();
    d->SetLayer(std::string(98, 'a').c_str());
    EXPECT_EQ(d->layer.size(), 98u);
    // A refused text leaves the previous value in place.
    d->SetLayer(std::string(99, 'b').c_str());
    EXPECT_EQ(d->layer, std::string(98, 'a'));
    d->SetTextStyle("HZ");
    d->SetLineType("DASHED");
    d->SetColorIndex(-3);
    EXPECT_EQ(d->style, "HZ");
    EXPECT_EQ(d->lineType, "DASHED");
    EXPECT_EQ(d->colourText, "-3");
    d->SetColor(nullptr);
    EXPECT_EQ(d->colourText, "-3");
}

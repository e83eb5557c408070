// Merging drawings and moving entities.

#include "DxfTestSupport.h"

#include <cmath>

using namespace drawing;

namespace {

// Tests how one drawing is merged into another and how entities are moved. The merge tests fill a
// source and a target, merge, and then look at the target's tables, blocks and entities for what
// was added, kept or renumbered. The others call TransformD or TransformF directly with a 3 by 3
// matrix, an offset and a scale matrix, each of which may be null, and check which lengths and
// angles follow. The scale matrix works after the turn and the offset comes last.
void withDimensionStyle(DXF& drawing) {
    drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    drawing.AddDimStyle("DIM1", 0, 2, 1, 0.5, 2.5, 2, "HZ", 3, "", 1, 1, 0, 2);
}

// Stored row by row, it takes (x, y) to (-y, x), a turn by 90 degrees counterclockwise.
const double kQuarterTurn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST_F(DxfTest, MergeAddsMissingRecordsAndRenumbersDimensions) {
    DXF source;
    source.NewDxf();
    withDimensionStyle(source);
    source.AddLayer("L1", 1, "CONTINUOUS");
    // Layer names that differ only in case are two layers, so the merge must add "l1" although the
    // target has "L1".
    source.AddLayer("l1", 2, "CONTINUOUS");
    source.AddLine(1, 0, 0, 2, 0, 0, 1, "L1", "BYLAYER", "BYLAYER");
    ASSERT_NE(source.AddDimension("DIM1", 0, -3, 0, 0, 0, 0, 0, 0, 0, 1, "10", 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 100,
                                  0, 1, 1, "TC", "0", "BYLAYER", "BYLAYER"),
              nullptr);
    source.AddArrowBlock("ARROW", 0, 1, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER");
    ASSERT_EQ(source.blocks.size(), 2u);

    DXF target;
    target.NewDxf();
    target.AddLayer("L1", 5, "CONTINUOUS");
    // Dimension blocks are numbered on from this count, so the next one is "*D4" and can't clash
    // with a block the target already has.
    target.dimBlockCount = 3;
    ASSERT_EQ(target.MergeDrawing(source, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(target.Num_Layer, 3);  // "0" and "L1" kept, "l1" added
    EXPECT_EQ(target.layers[1].color, 5);
    EXPECT_EQ(target.layers[2].name, "l1");
    EXPECT_EQ(target.Num_Style, 2);
    EXPECT_EQ(target.Num_DimStyle, 2);
    EXPECT_EQ(target.dimStyles[1].owner, &target);
    // The source's "*D1" block is not copied; the copy gets "*D4" built here.
    ASSERT_EQ(target.blocks.size(), 2u);
    EXPECT_EQ(target.blocks[0]->name, "ARROW");
    EXPECT_EQ(target.blocks[1]->name, "*D4");
    ASSERT_EQ(target.entities.size(), 2u);
    EXPECT_EQ(static_cast<ACAD_DIMENSION&>(*target.entities[1]).blockName, "*D4");
    EXPECT_EQ(target.dimBlockCount, 4);
    for (const auto& entity : target.entities) EXPECT_EQ(entity->owner, &target);
    // The source is unchanged.
    EXPECT_EQ(static_cast<ACAD_DIMENSION&>(*source.entities[1]).blockName, "*D1");
    EXPECT_EQ(source.entities.size(), 2u);
}

TEST_F(DxfTest, MergeStopsAtAFullTable) {
    DXF source;
    source.NewDxf();
    source.AddLType("DASHED", "", 0, 0, nullptr, 1);
    source.AddLayer("L1", 1, "CONTINUOUS");
    source.AddPoint(0, 0, 0, "0");
    DXF target;
    // The single linetype place is in use after NewDxf, so DASHED no longer fits.
    target.SetMaxTables(1, 5, 5, 5);
    target.NewDxf();
    EXPECT_EQ(target.MergeDrawing(source, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"线型表超界，请增大线型表个数"}));
    // Linetypes are merged before layers and entities, and the first full table ends the merge:
    // neither L1 nor the point arrives.
    EXPECT_EQ(target.Num_Layer, 1);
    EXPECT_TRUE(target.entities.empty());
}

TEST_F(DxfTest, MergeAtTurnsScalesAndMoves) {
    DXF source;
    source.NewDxf();
    source.AddPoint(1, 0, 0, "0");
    source.AddPoint(3, 4, 0, "0");
    DXF target;
    target.NewDxf();
    // Both scales 0 mean no scaling: (1, 0) turned by 90 degrees is (0, 1), and moved by 10 it is
    // (10, 1).
    ASSERT_EQ(target.MergeDrawingAt(source, 10, 0, 90, 0, 0), 1);
    const auto& turned = static_cast<ACAD_POINT&>(*target.entities[0]).position;
    EXPECT_NEAR(turned.x, 10, 1e-6);
    EXPECT_NEAR(turned.y, 1, 1e-6);
    // Only when both scales are 0 are they ignored. With 2 and 0 the y values collapse, and (3, 4)
    // becomes (6, 0).
    ASSERT_EQ(target.MergeDrawingAt(source, 0, 0, 0, 2, 0), 1);
    const auto& flat = static_cast<ACAD_POINT&>(*target.entities[3]).position;
    EXPECT_EQ(flat.x, 6.0);
    EXPECT_EQ(flat.y, 0.0);
    // A drawing merged into itself copies what it held once.
    ASSERT_EQ(target.MergeDrawing(target, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(target.entities.size(), 8u);
}

TEST_F(DxfTest, EntitiesMoveWithTheirLengthsAndAngles) {
    const double doubled[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    const double offset[3] = {1, 2, 3};

    ACAD_LINE line;
    line.start = {1, 0, 0};
    line.ltScale = 1.5;
    // (1, 0) is turned to (0, 1), doubled to (0, 2) and moved to (1, 4). Moving before scaling
    // would give (2, 6).
    EXPECT_EQ(line.TransformD(kQuarterTurn, offset, doubled), 1);
    EXPECT_NEAR(line.start.x, 1, 1e-12);
    EXPECT_NEAR(line.start.y, 4, 1e-12);
    EXPECT_EQ(line.start.z, 3.0);
    EXPECT_EQ(line.ltScale, 3.0);

    ACAD_CIRCLE circle;
    circle.radius = 3;
    circle.ltScale = 1;
    circle.TransformD(nullptr, nullptr, doubled);
    EXPECT_EQ(circle.radius, 6.0);
    // A circle scales its radius but leaves its linetype scale alone, unlike the line above.
    EXPECT_EQ(circle.ltScale, 1.0);

    ACAD_ARC arc;
    arc.startAngle = 350;
    arc.endAngle = 10;
    arc.TransformD(kQuarterTurn, nullptr, nullptr);
    // 350 + 90 = 440 is brought back to 80.
    EXPECT_NEAR(arc.startAngle, 80, 1e-4);
    EXPECT_NEAR(arc.endAngle, 100, 1e-4);

    ACAD_TEXT text;
    text.rotation = 300;
    text.height = 2;
    text.TransformD(kQuarterTurn, nullptr, doubled);
    EXPECT_NEAR(text.rotation, 30, 1e-4);
    EXPECT_EQ(text.height, 4.0);

    ACAD_INSERT insert;
    insert.rotation = 350;
    insert.TransformD(kQuarterTurn, nullptr, doubled);
    // The insert's angle is not brought back below 360, unlike those of arc, text and dimension.
    EXPECT_NEAR(insert.rotation, 440, 1e-4);
    EXPECT_EQ(insert.scaleX, 2.0);
    EXPECT_EQ(insert.scaleY, 2.0);

    ACAD_DIMENSION dim;
    dim.angle = 350;
    dim.point12 = {1, 1, 1};
    dim.point14 = {1, 0, 0};
    dim.TransformD(kQuarterTurn, nullptr, doubled);
    EXPECT_NEAR(dim.angle, 80, 1e-4);
    EXPECT_EQ(dim.dimScale, 2.0);
    EXPECT_NEAR(dim.point14.y, 2, 1e-12);
    // point12 is left where it was; turned and doubled its x would be -2.
    EXPECT_EQ(dim.point12.x, 1.0);

    ACAD_HATCH hatch;
    hatch.SetBoundary(2, std::vector<double>{1, 2}, std::vector<double>{0, 0}, std::vector<double>{0, 0});
    hatch.AddPatternLine(45, 1, 1, 0.5, 0.5, 0, nullptr);
    hatch.TransformD(kQuarterTurn, nullptr, doubled);
    EXPECT_NEAR(hatch.boundary.polyline.y[1], 4, 1e-12);
    // The pattern's offset is scaled, but its angle doesn't follow the turn.
    EXPECT_EQ(hatch.patternLines[0]->angle, 45.0);
    EXPECT_EQ(hatch.patternLines[0]->offsetX, 1.0);

    ACAD_ENTITY base;
    // The base class has nothing to move and says so with 0.
    EXPECT_EQ(base.TransformD(kQuarterTurn, offset, doubled), 0);
}

TEST_F(DxfTest, MirroredPolylinesTurnTheirArcs) {
    ACAD_POLYLINE polyline;
    polyline.vertices.resize(2);
    polyline.vertices[0].bulge = 0.5;
    polyline.vertices[0].startWidth = 1;
    // Seen from below: the z axis turned over.
    const float mirror[9] = {1, 0, 0, 0, 1, 0, 0, 0, -1};
    const float scale[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    polyline.TransformF(mirror, nullptr, scale);
    // The sign of a bulge gives the direction of its arc, which reverses when seen from the other
    // side. The quarter turn afterwards mirrors nothing, so the sign then stays.
    EXPECT_EQ(polyline.vertices[0].bulge, -0.5);
    EXPECT_EQ(polyline.vertices[0].startWidth, 2.0);
    polyline.TransformD(kQuarterTurn, nullptr, nullptr);
    EXPECT_EQ(polyline.vertices[0].bulge, -0.5);
}

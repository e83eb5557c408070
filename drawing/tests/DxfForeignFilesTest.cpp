// Reading DXF files as other programs write them: entities in the object
// coordinates of their extrusion direction (mirrored entities), 2-D
// polylines at an elevation, and the value forms other writers use.

#include "DxfTestSupport.h"

#include "drawing/model/DxfObjectCoordinates.h"

#include <array>
#include <cfloat>
#include <limits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace drawing;

namespace foreign_files {

// An R12 file that holds only an ENTITIES section (no HEADER, no TABLES, no
// handles), as many exporters write it.
std::string entitiesOnly(const std::string& entities, const std::string& blocks = "") {
    std::string text;
    if (!blocks.empty()) text += Lines({"  0", "SECTION", "  2", "BLOCKS"}) + blocks + Lines({"  0", "ENDSEC"});
    return text + Lines({"  0", "SECTION", "  2", "ENTITIES"}) + entities + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// The extrusion groups of a mirrored entity.
const std::string kDown = Lines({"210", "0.0", "220", "0.0", "230", "-1.0"});

void expectNear(const DxfPoint3& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-5);
    EXPECT_NEAR(p.y, y, 1e-5);
    EXPECT_NEAR(p.z, z, 1e-5);
}

}  // namespace foreign_files

using namespace foreign_files;

TEST(DxfObjectCoordinates, ArbitraryAxisAlgorithm) {
    // The world's own direction, a short or missing direction: nothing to convert.
    for (DxfExtrusion e : {DxfExtrusion{}, DxfExtrusion{0, 0, 5}, DxfExtrusion{0, 0, 0}})
        EXPECT_TRUE(DxfObjectCoordinates::FromExtrusion(e).IsWorld());
    // (0, 0, -1): x axis -x, y axis y, z axis -z.
    const DxfObjectCoordinates down = DxfObjectCoordinates::FromExtrusion({0, 0, -1});
    EXPECT_FALSE(down.IsWorld());
    EXPECT_TRUE(down.Mirrors());
    expectNear(down.ToWorld({1, 2, 3}), -1, 2, -3);
    EXPECT_DOUBLE_EQ(down.AngleToWorld(0), 180.0);
    EXPECT_DOUBLE_EQ(down.AngleToWorld(30), 150.0);
    EXPECT_DOUBLE_EQ(down.AngleToWorld(270), 270.0);
    // (1, 0, 0): far from the z axis, x axis = z × N = (0, 1, 0), y axis (0, 0, 1).
    const DxfObjectCoordinates east = DxfObjectCoordinates::FromExtrusion({2, 0, 0});
    EXPECT_FALSE(east.Mirrors());
    expectNear(east.ToWorld({1, 2, 3}), 3, 1, 2);
    // Just inside the 1/64 bound the x axis comes from the world's y axis.
    const DxfObjectCoordinates nearUp = DxfObjectCoordinates::FromExtrusion({0.01, 0, 1});
    const DxfPoint3 x = nearUp.ToWorld({1, 0, 0});
    EXPECT_NEAR(x.x, 1.0, 1e-3);
    EXPECT_NEAR(x.y, 0.0, 1e-9);
    // The largest values a file can give stay within the readers' range.
    const DxfObjectCoordinates tilted = DxfObjectCoordinates::FromExtrusion({1, 1, 1});
    const DxfPoint3 far = tilted.ToWorld({FLT_MAX, FLT_MAX, FLT_MAX});
    for (double v : {far.x, far.y, far.z}) EXPECT_LE(std::fabs(v), double(FLT_MAX));
    EXPECT_EQ(down.AngleToWorld(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST_F(DxfTest, MirroredEntitiesArePlacedInTheWorld) {
    // Each entity as a CAD program writes it after mirroring about the y
    // axis: its points in the object plane of (0, 0, -1).
    const std::string entities =
        Lines({"  0", "CIRCLE", "  8", "0", " 10", "5", " 20", "2", " 30", "1", " 40", "1.5"}) + kDown +
        Lines({"  0", "ARC", "  8", "0", " 10", "5", " 20", "0", " 40", "2", " 50", "0", " 51", "90"}) + kDown +
        Lines({"  0", "LWPOLYLINE", "  8", "0", " 90", "2", " 70", "0", " 38", "2", " 10", "1", " 20", "0", " 42",
               "1", " 10", "3", " 20", "0"}) +
        kDown + Lines({"  0", "TEXT", "  8", "0", " 10", "4", " 20", "1", " 40", "2", "  1", "A", " 50", "30"}) + kDown +
        Lines({"  0", "SOLID", "  8", "0", " 10", "1", " 20", "1", " 11", "2", " 21", "1", " 12", "1", " 22", "2", " 13",
               "2", " 23", "2"}) +
        kDown +
        Lines({"  0", "POLYLINE", "  8", "0", " 66", "1", " 10", "0", " 20", "0", " 30", "3", " 70", "0"}) + kDown +
        Lines({"  0", "VERTEX", "  8", "0", " 10", "1", " 20", "1", " 42", "0.5", "  0", "VERTEX", "  8", "0", " 10",
               "2", " 20", "1", "  0", "SEQEND"}) +
        // A 3-D face and a line are in world coordinates whatever follows.
        Lines({"  0", "LINE", "  8", "0", " 10", "1", " 20", "1", " 11", "2", " 21", "2"}) + kDown;
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, entitiesOnly(entities)), 1);
    ASSERT_EQ(drawing.entities.size(), 7u);

    auto& circle = entityAs<ACAD_CIRCLE>(drawing, 0);
    expectNear(circle.centre, -5, 2, -1);
    EXPECT_EQ(circle.radius, 1.5);

    // Counter-clockwise from 0 to 90 below the plane: from 90 to 180 above.
    auto& arc = entityAs<ACAD_ARC>(drawing, 1);
    expectNear(arc.centre, -5, 0, 0);
    EXPECT_DOUBLE_EQ(arc.startAngle, 90.0);
    EXPECT_DOUBLE_EQ(arc.endAngle, 180.0);

    auto& lw = entityAs<ACAD_POLYLINE>(drawing, 2);
    ASSERT_EQ(lw.vertices.size(), 2u);
    EXPECT_EQ(lw.vertices[0].x, -1.0);
    EXPECT_EQ(lw.vertices[0].z, -2.0);
    EXPECT_EQ(lw.vertices[0].bulge, -1.0);
    EXPECT_EQ(lw.vertices[1].x, -3.0);

    auto& text = entityAs<ACAD_TEXT>(drawing, 3);
    expectNear(text.insertion, -4, 1, 0);
    EXPECT_DOUBLE_EQ(text.rotation, 150.0);

    auto& solid = entityAs<ACAD_SOLID>(drawing, 4);
    expectNear(solid.corners[0], -1, 1, 0);
    expectNear(solid.corners[3], -2, 2, 0);

    // A 2-D polyline: its elevation gives the vertices their height.
    auto& polyline = entityAs<ACAD_POLYLINE>(drawing, 5);
    ASSERT_EQ(polyline.vertices.size(), 2u);
    EXPECT_EQ(polyline.vertices[0].x, -1.0);
    EXPECT_EQ(polyline.vertices[0].z, -3.0);
    EXPECT_EQ(polyline.vertices[0].bulge, -0.5);
    EXPECT_EQ(polyline.vertices[1].x, -2.0);

    auto& line = entityAs<ACAD_LINE>(drawing, 6);
    expectNear(line.start, 1, 1, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, MirroredReferencePlacesItsBlockMirrored) {
    const std::string block = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0", "  0",
                                     "LINE", "  8", "0", " 10", "0", " 20", "0", " 11", "2", " 21", "1", "  0",
                                     "ENDBLK"});
    struct Case {
        const char* name;
        std::string placement;
        double minX, maxX, minY, maxY;
    };
    const Case cases[] = {
        // In the object plane the line runs from (10, 5) to (12, 6).
        {"mirrored", Lines({" 10", "10", " 20", "5"}) + kDown, -12, -10, 5, 6},
        // Turned by 90 degrees in that plane: (10, 5) to (9, 7), mirrored.
        {"mirrored and turned", Lines({" 10", "10", " 20", "5", " 50", "90"}) + kDown, -10, -9, 5, 7},
        {"upright", Lines({" 10", "10", " 20", "5"}), 10, 12, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, entitiesOnly(Lines({"  0", "INSERT", "  8", "0", "  2", "B"}) + c.placement,
                                                 block)),
                  1);
        auto& insert = entityAs<ACAD_INSERT>(drawing, 0);
        insert.owner = &drawing;
        const CFRect box = insert.GetExtents();
        EXPECT_NEAR(box.xMin, c.minX, 1e-4);
        EXPECT_NEAR(box.xMax, c.maxX, 1e-4);
        EXPECT_NEAR(box.yMin, c.minY, 1e-4);
        EXPECT_NEAR(box.yMax, c.maxY, 1e-4);
    }
}

TEST_F(DxfTest, ValueFormsOfOtherWritersReadAsTheStandardOnes) {
    const std::string line = Lines({"  0", "LINE", "  8", "0", " 10", "1", " 20", "2", " 11", "3", " 21", "4"});
    struct Case {
        const char* name;
        std::string text;
    };
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"blanks around record and section names",
         replaced(replaced(replaced(replaced(entitiesOnly(line), "LINE\n", "LINE  \n"), "ENDSEC\n", " ENDSEC\n"),
                           "EOF\n", "EOF\t\n"),
                  "ENTITIES\n", "ENTITIES \n")},
        {"999 comments anywhere",
         Lines({"999", "written by a converter"}) +
             replaced(replaced(entitiesOnly(line), "  8\n0\n", "999\nlayer next\n  8\n0\n"), "  0\nEOF\n",
                      "999\nend\n  0\nEOF\n")},
        {"number forms", entitiesOnly(Lines({"  0", "LINE", "  8", "0", " 10", "1.0E+00", " 20", "+2", " 11", ".3E+01",
                                             " 21", " 4.0 "}))},
        {"CR LF, no handles", replaced(entitiesOnly(line), "\n", "\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readDxfText(drawing, c.text), 1);
        ASSERT_EQ(drawing.entities.size(), 1u);
        const auto& read = entityAs<ACAD_LINE>(drawing, 0);
        expectNear(read.start, 1, 2, 0);
        // No 31: the line lies in the plane z = 0.
        expectNear(read.end, 3, 4, 0);
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(DxfTest, FlatPolylinesStandAtTheirElevation) {
    // A 2-D polyline of another writer: its height in the header only.
    const std::string polyline = Lines({"  0", "POLYLINE", "  8", "0", " 66", "1", " 10", "0", " 20", "0", " 30", "2.5",
                                        " 70", "1", "  0", "VERTEX", "  8", "0", " 10", "1", " 20", "1", "  0",
                                        "VERTEX", "  8", "0", " 10", "2", " 20", "1", "  0", "SEQEND"});
    // A 3-D polyline keeps its vertices' own heights.
    const std::string polyline3d = Lines({"  0", "POLYLINE", "  8", "0", " 66", "1", " 30", "2.5", " 70", "8", "  0",
                                          "VERTEX", "  8", "0", " 10", "1", " 20", "1", " 70", "32", "  0", "SEQEND"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, entitiesOnly(polyline + polyline3d)), 1);
    ASSERT_EQ(drawing.entities.size(), 2u);
    for (const auto& vertex : entityAs<ACAD_POLYLINE>(drawing, 0).vertices) EXPECT_EQ(vertex.z, 2.5);
    EXPECT_EQ(entityAs<ACAD_POLYLINE>(drawing, 1).vertices.at(0).z, 0.0);
}

TEST_F(DxfTest, ArrayReferencesBecomeOneReferencePerCopy) {
    const std::string blocks = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0", "  0",
                                      "LINE", "  8", "0", " 11", "1", " 21", "1", "  0", "ENDBLK"});
    // Three columns 10 apart and two rows 20 apart, turned by 90 degrees:
    // the columns run up, the rows to the left.
    const std::string array = Lines({"  0", "INSERT", "  8", "0", "  2", "B", " 62", "3", " 10", "1", " 20", "2", " 41",
                                     "2", " 50", "90", " 70", "3", " 71", "2", " 44", "10", " 45", "20"});
    {
        DXF drawing;
        drawing.NewDxf();
        // The same array inside a block is made into its copies as well.
        const std::string arrayBlock = Lines({"  0", "BLOCK", "  8", "0", "  2", "A", " 70", "0", " 10", "0", " 20",
                                              "0"}) +
                                       array + Lines({"  0", "ENDBLK"});
        ASSERT_EQ(readDxfText(drawing, entitiesOnly(array, blocks + arrayBlock)), 1);
        ASSERT_EQ(drawing.entities.size(), 6u);
        const double expected[6][2] = {{1, 2}, {1, 12}, {1, 22}, {-19, 2}, {-19, 12}, {-19, 22}};
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const auto& copy = entityAs<ACAD_INSERT>(drawing, i);
            expectNear(copy.insertPoint, expected[i][0], expected[i][1], 0);
            EXPECT_EQ(copy.blockName, "B");
            // Stretched along its x axis, then turned a quarter: in the
            // model's form (turned, then scaled) stretched along y.
            EXPECT_EQ(copy.scaleX, 1.0);
            EXPECT_EQ(copy.scaleY, 2.0);
            EXPECT_EQ(copy.rotation, 90.0);
            EXPECT_EQ(copy.color, 3);
            EXPECT_EQ(copy.columnCount, 1);
        }
        ASSERT_EQ(drawing.blocks.size(), 2u);
        EXPECT_EQ(drawing.blocks[1]->entities.size(), 6u);
        // A saved copy is a plain reference.
        const std::string saved = R12Of(*drawing.entities[1]);
        EXPECT_FALSE(Contains(saved, " 70\n"));
        EXPECT_TRUE(Contains(saved, " 10\n1.00\n 20\n12.00\n"));
        EXPECT_TRUE(Contains(saved, " 41\n2.00\n 42\n1.00\n 50\n90.00\n"));
    }
    // Arrays that would make more references than any drawing holds are
    // damage: the file is refused and the drawing keeps what it held. So is
    // a text of many arrays, each small, in blocks or not.
    std::string huge = array;
    huge.replace(huge.find(" 70\n3\n"), 6, " 70\n1000\n");
    huge.replace(huge.find(" 71\n2\n"), 6, " 71\n1000\n");
    std::string many = array;
    many.replace(many.find(" 70\n3\n"), 6, " 70\n100\n");
    many.replace(many.find(" 71\n2\n"), 6, " 71\n100\n");
    std::string manyArrays;
    for (int i = 0; i < 7; ++i) manyArrays += many;
    const std::string inBlock = Lines({"  0", "BLOCK", "  8", "0", "  2", "A", " 70", "0", " 10", "0", " 20", "0"}) +
                                huge + Lines({"  0", "ENDBLK"});
    const std::pair<const char*, std::string> damaged[] = {
        {"a million copies", entitiesOnly(huge, blocks)},
        {"seven arrays of ten thousand", entitiesOnly(manyArrays, blocks)},
        {"a million copies in a block", entitiesOnly(Lines({"  0", "POINT", "  8", "0"}), blocks + inBlock)},
    };
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        drawing.AddPoint(7, 7, 0, "0");
        EXPECT_EQ(readDxfText(drawing, text), 0);
        ASSERT_EQ(drawing.entities.size(), 1u);
        EXPECT_EQ(drawing.entities[0]->GetType(), kAcadPoint);
        EXPECT_TRUE(drawing.blocks.empty());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], "DXF文件已损坏：读入实体时错误 !");
    }
}

namespace foreign_files {

// Blocks L1..L`levels`, each placing the one below it `fan` times (L0 holds
// one line), and a reference to the top one: fan^levels lines once drawn, in
// a text of a few kilobytes.
std::string nestedBlocks(int levels, int fan, const std::string& top) {
    std::string blocks = Lines({"  0", "BLOCK", "  8", "0", "  2", "L0", " 70", "0", " 10", "0", " 20", "0", "  0",
                                "LINE", "  8", "0", " 10", "0", " 20", "0", " 11", "1", " 21", "1", "  0", "ENDBLK"});
    for (int level = 1; level <= levels; ++level) {
        blocks += Lines({"  0", "BLOCK", "  8", "0", "  2"}) + "L" + std::to_string(level) + "\n" +
                  Lines({" 70", "0", " 10", "0", " 20", "0"});
        for (int i = 0; i < fan; ++i)
            blocks += Lines({"  0", "INSERT", "  8", "0", "  2"}) + "L" + std::to_string(level - 1) + "\n" +
                      Lines({" 10"}) + std::to_string(i) + "\n" + Lines({" 20", "0", " 41", "0.5", " 42", "0.5"});
        blocks += Lines({"  0", "ENDBLK"});
    }
    return entitiesOnly(Lines({"  0", "INSERT", "  8", "0", "  2"}) + top + "\n" + Lines({" 10", "0", " 20", "0"}),
                        blocks);
}

}  // namespace foreign_files

TEST_F(DxfTest, ReferencesThatExpandToMoreEntitiesThanAnyDrawingHoldsAreRefused) {
    // Blocks that place each other, however deep, are read while the
    // drawing they make stays within what drawings hold; a few kilobytes
    // that would draw as tens of millions of entities (hours of drawing at
    // every repaint) are damage: refused, the drawing keeps what it held.
    const struct {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"a hundred thousand lines by five levels of ten", nestedBlocks(5, 10, "L5"), true},
        {"a million lines by six levels of ten", nestedBlocks(6, 10, "L6"), true},
        {"2^22 lines by two levels of 2 048, the most", nestedBlocks(2, 2048, "L2"), true},
        {"one more row of 2 049", nestedBlocks(2, 2049, "L2"), false},
        {"ten million lines by seven levels of ten", nestedBlocks(7, 10, "L7"), false},
        {"a billion lines by nine levels of ten", nestedBlocks(9, 10, "L9"), false},
        {"blocks that place themselves or each other",
         entitiesOnly(Lines({"  0", "INSERT", "  8", "0", "  2", "A", " 10", "0", " 20", "0"}),
                      Lines({"  0", "BLOCK", "  8", "0", "  2", "A", " 70", "0", " 10", "0", " 20", "0", "  0",
                             "INSERT", "  8", "0", "  2", "B", " 10", "0", " 20", "0", "  0", "INSERT", "  8", "0",
                             "  2", "A", " 10", "0", " 20", "0", "  0", "ENDBLK", "  0", "BLOCK", "  8", "0", "  2",
                             "B", " 70", "0", " 10", "0", " 20", "0", "  0", "INSERT", "  8", "0", "  2", "A", " 10",
                             "0", " 20", "0", "  0", "POINT", "  8", "0", " 10", "0", " 20", "0", "  0", "ENDBLK"})),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes->clear();
        DXF drawing;
        drawing.NewDxf();
        drawing.AddPoint(7, 7, 0, "0");
        ASSERT_EQ(readDxfText(drawing, c.text), c.read ? 1 : 0);
        if (c.read) {
            EXPECT_TRUE(Errors().empty());
            EXPECT_FALSE(drawing.blocks.empty());
            continue;
        }
        ASSERT_EQ(drawing.entities.size(), 1u);
        EXPECT_EQ(drawing.entities[0]->GetType(), kAcadPoint);
        EXPECT_TRUE(drawing.blocks.empty());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], "DXF文件已损坏：块参照展开后的实体过多 !");
    }
}

TEST_F(DxfTest, MirroredArcsOfARealDrawingCloseItsContour) {
    // A mechanical drawing whose outer contour has three arcs mirrored by
    // its CAD program (extrusion (0, 0, -1)): read, every arc of the
    // contour begins and ends where a line or another arc of it does.
    const std::filesystem::path folder = dxfFixtureFolder();
    if (folder.empty()) GTEST_SKIP() << "no fixtures";
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(drawing.ReadDxfFile((folder / "issue100.dxf").string().c_str()), 1);
    constexpr double kPi = 3.141592653589793;
    std::vector<std::pair<double, double>> lineEnds;
    std::vector<std::array<std::pair<double, double>, 2>> arcEnds;
    for (const auto& entity : drawing.entities) {
        if (entity->layer != "Aussenkontur") continue;
        if (const auto* line = dynamic_cast<const ACAD_LINE*>(entity.get())) {
            lineEnds.emplace_back(line->start.x, line->start.y);
            lineEnds.emplace_back(line->end.x, line->end.y);
        } else if (const auto* arc = dynamic_cast<const ACAD_ARC*>(entity.get())) {
            auto at = [&](double degrees) {
                return std::make_pair(arc->centre.x + arc->radius * std::cos(degrees * kPi / 180),
                                      arc->centre.y + arc->radius * std::sin(degrees * kPi / 180));
            };
            arcEnds.push_back({at(arc->startAngle), at(arc->endAngle)});
        }
    }
    ASSERT_EQ(arcEnds.size(), 13u);
    for (std::size_t i = 0; i < arcEnds.size(); ++i) {
        for (const auto& end : arcEnds[i]) {
            double nearest = 1e30;
            for (const auto& p : lineEnds) nearest = std::min(nearest, std::hypot(p.first - end.first, p.second - end.second));
            for (std::size_t j = 0; j < arcEnds.size(); ++j)
                for (const auto& p : arcEnds[j])
                    if (j != i) nearest = std::min(nearest, std::hypot(p.first - end.first, p.second - end.second));
            EXPECT_LT(nearest, 1e-3) << "arc " << i << " end (" << end.first << ", " << end.second << ")";
        }
    }
}

TEST_F(DxfTest, MirroredHatchIsPlacedInTheWorld) {
    const std::string hatch = Lines({"  0", "HATCH", "  8", "0", " 10", "0", " 20", "0", " 30", "2"}) + kDown +
                              Lines({"  2", "ANSI31", " 70", "0", " 71", "0", " 91", "1", " 92", "2", " 72", "1",
                                     " 73", "1", " 93", "3", " 10", "1", " 20", "0", " 42", "0.5", " 10", "3", " 20",
                                     "0", " 42", "0", " 10", "3", " 20", "2", " 42", "0", " 97", "0", " 75", "1",
                                     " 76", "1", " 52", "45", " 41", "1", " 77", "0", " 78", "1", " 53", "45", " 43",
                                     "1", " 44", "0", " 45", "-0.5", " 46", "0.5", " 79", "0", " 98", "1", " 10", "2",
                                     " 20", "1"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, entitiesOnly(hatch)), 1);
    auto& read = entityAs<ACAD_HATCH>(drawing, 0);
    const HATCH_POLYLINE_DATA& path = read.boundary.polyline;
    EXPECT_EQ(path.x, (std::vector<double>{-1, -3, -3}));
    EXPECT_EQ(path.y, (std::vector<double>{0, 0, 2}));
    EXPECT_EQ(path.bulge, (std::vector<double>{-0.5, 0, 0}));
    EXPECT_EQ(read.seedX, std::vector<double>{-2});
    EXPECT_EQ(read.seedY, std::vector<double>{1});
    ASSERT_EQ(read.patternLines.size(), 1u);
    EXPECT_DOUBLE_EQ(read.patternLines[0]->angle, 135.0);
    EXPECT_EQ(read.patternLines[0]->baseX, -1.0);
    EXPECT_EQ(read.patternLines[0]->offsetX, 0.5);
    EXPECT_DOUBLE_EQ(read.patternAngle, 135.0);
    // Now in the world's own plane: written back, other programs place it
    // where it is shown.
    EXPECT_EQ(read.GetElevation(), -2.0);
    double x = 0, y = 0, z = 0;
    read.GetExtrusion(&x, &y, &z);
    EXPECT_EQ(z, 1.0);

    // A boundary of edges: a line and a half circle above it, mirrored.
    const std::string edges = Lines({"  0", "HATCH", "  8", "0"}) + kDown +
                              Lines({"  2", "SOLID", " 70", "1", " 71", "0", " 91", "1", " 92", "1", " 93", "2", " 72",
                                     "1", " 10", "0", " 20", "0", " 11", "2", " 21", "0", " 72", "2", " 10", "1", " 20",
                                     "0", " 40", "1", " 50", "0", " 51", "180", " 73", "1", " 97", "0"});
    ASSERT_EQ(readDxfText(drawing, entitiesOnly(edges)), 1);
    auto& edged = entityAs<ACAD_HATCH>(drawing, 0);
    ASSERT_EQ(edged.boundary.edges.size(), 2u);
    // The drawing's copy holds its edges in the reverse order.
    const auto& line = dynamic_cast<const HATCH_LINE_EDGEDATA&>(*edged.boundary.edges[1]);
    EXPECT_EQ(line.startX, 0.0);
    EXPECT_EQ(line.endX, -2.0);
    const auto& arc = dynamic_cast<const HATCH_ARC_EDGEDATA&>(*edged.boundary.edges[0]);
    // Still the half circle above the line, now run clockwise.
    EXPECT_EQ(arc.centreX, -1.0);
    EXPECT_EQ(arc.startAngle, 180.0);
    EXPECT_EQ(arc.endAngle, 0.0);
    EXPECT_EQ(arc.counterClockwise, 0);
}

TEST(DxfForeignReferences, SmallScalesSurviveASave) {
    // Two decimals hold the usual scales; a millimetre block placed in a
    // drawing in metres keeps its scale through a save and a read.
    struct Case {
        double scale;
        const char* written;
    };
    const Case cases[] = {{1.0, " 41\n1.00\n"}, {-2.5, " 41\n-2.50\n"}, {0.001, " 41\n0.001000\n"},
                          {0.0254, " 41\n0.025400\n"}, {123.456, " 41\n123.46\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ACAD_INSERT insert;
        insert.blockName = "B";
        insert.scaleX = c.scale;
        const std::string r12 = R12Of(insert);
        EXPECT_TRUE(Contains(r12, c.written)) << r12;
        EXPECT_TRUE(Contains(R2000Of(insert), c.written));
        DxfReader in(r12);
        ACAD_INSERT back;
        ASSERT_EQ(back.ReadDxf(in), 1);
        EXPECT_NEAR(back.scaleX, c.scale, 1e-3 * std::fabs(c.scale));
    }
}

TEST_F(DxfTest, ByLayerAndByBlockInAnyCaseAreTheLinetypesTheyName) {
    // Later writers give the two linetypes as "ByLayer" and "ByBlock".
    const std::string entities =
        Lines({"  0", "LINE", "  8", "0", "  6", "ByLayer", " 11", "1", "  0", "LINE", "  8", "0", "  6", "ByBlock",
               " 11", "1", "  0", "LWPOLYLINE", "  8", "0", "  6", "bylayer", " 10", "0", " 20", "0", "  0",
               "POLYLINE", "  8", "0", "  6", "Continuous", "  0", "VERTEX", "  8", "0", "  6", "ByBlock", "  0",
               "SEQEND"});
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readDxfText(drawing, entitiesOnly(entities)), 1);
    ASSERT_EQ(drawing.entities.size(), 4u);
    EXPECT_EQ(drawing.entities[0]->lineType, "BYLAYER");
    EXPECT_EQ(drawing.entities[1]->lineType, "BYBLOCK");
    EXPECT_EQ(drawing.entities[2]->lineType, "BYLAYER");
    auto& polyline = entityAs<ACAD_POLYLINE>(drawing, 3);
    EXPECT_EQ(polyline.lineType, "Continuous");  // other names stay as written
    EXPECT_EQ(polyline.vertices.at(0).lineType, "BYBLOCK");
}

TEST(DxfForeignMeshes, PolyfaceFaceRecordsAreNoPointsOfTheExtents) {
    // A polyface mesh at survey coordinates: its face record, at the
    // origin, is no point of it.
    ACAD_POLYLINE mesh;
    mesh.flags = 64;
    for (double x : {500000.0, 500010.0, 500010.0}) {
        ACAD_POLYLINE::VERTEX_DATA v;
        v.x = x;
        v.y = x == 500000.0 ? 3000000.0 : 3000010.0;
        v.z = 12;
        v.flags = 192;
        mesh.vertices.push_back(v);
    }
    ACAD_POLYLINE::VERTEX_DATA face;
    face.flags = 128;
    face.faceCorners[0] = 1;
    face.faceCorners[1] = 2;
    face.faceCorners[2] = 3;
    mesh.vertices.push_back(face);
    float low[3], high[3];
    mesh.GetMinPoint(low);
    mesh.GetMaxPoint(high);
    EXPECT_EQ(low[0], 500000.0f);
    EXPECT_EQ(low[1], 3000000.0f);
    EXPECT_EQ(low[2], 12.0f);
    EXPECT_EQ(high[0], 500010.0f);
    // The same record in a plain polyline is a vertex like any other.
    mesh.flags = 0;
    mesh.GetMinPoint(low);
    EXPECT_EQ(low[0], 0.0f);
}

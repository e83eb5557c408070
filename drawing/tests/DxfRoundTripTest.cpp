// Drawings written and read again: polylines of every kind through R12 and
// R2000 files, LWPOLYLINE records of other programs, images and wipeouts,
// the records a reading passes over, and damaged copies of real files.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace drawing;
namespace fs = std::filesystem;

namespace {

// A minimal file: the given ENTITIES body and, when given, a BLOCKS body.
std::string dxfFile(const std::string& entities, const std::string& blocks = "") {
    std::string text = Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70", "1", "  0",
                              "LAYER", "  2", "0", " 70", "0", "  0", "ENDTAB", "  0", "ENDSEC"});
    if (!blocks.empty()) text += Lines({"  0", "SECTION", "  2", "BLOCKS"}) + blocks + Lines({"  0", "ENDSEC"});
    return text + Lines({"  0", "SECTION", "  2", "ENTITIES"}) + entities + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

int readText(DXF& drawing, const std::string& text) {
    DxfReader reader(text);
    return drawing.ReadDxfStream(&reader);
}

// The polylines of a drawing: those of the entity list under "", those of
// each block under its name (the first block of a name).
std::map<std::string, std::vector<std::string>> polylinesOf(const DXF& drawing) {
    std::map<std::string, std::vector<std::string>> polylines;
    polylines[""] = polylineGeometries(drawing.entities);
    for (const auto& block : drawing.blocks)
        if (!polylines.contains(block->name)) polylines[block->name] = polylineGeometries(block->entities);
    return polylines;
}

// The committed DXF files of the tests and the shared real ones.
// Saves `drawing` as R2000 or R12 at `written` and reads that file into `back`.
void saveAndReadBack(DXF& drawing, bool r2000, const fs::path& written, DXF& back) {
    ASSERT_EQ(r2000 ? drawing.SaveDxfR2000(written.string().c_str()) : drawing.SaveDxfR12(written.string().c_str(), 1),
              1);
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(written.string().c_str()), 1);
}

std::vector<fs::path> dxfFilesToTry() {
    std::vector<fs::path> files = dxfFixtureFiles();
    for (const char* name : {"new_drawing_r12.dxf", "new_drawing_r2000.dxf"}) files.emplace_back(dataFile(name));
    return files;
}

// A polyface mesh of two triangles over four vertices, a polygon mesh of
// 2 x 3 vertices and a 3-D polyline, as another program writes them in R12.
std::string threeDimensionalPolylines() {
    std::string text = Lines({"  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "64", " 71", "4", " 72", "2"});
    const double corners[4][3] = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}};
    for (const auto& c : corners)
        text += Lines({"  0", "VERTEX", "  8", "0", " 10"}) + std::to_string(c[0]) + "\n 20\n" +
                std::to_string(c[1]) + "\n 30\n" + std::to_string(c[2]) + "\n" + Lines({" 70", "192"});
    text += Lines({"  0", "VERTEX", "  8", "0", " 10", "0", " 20", "0", " 30", "0", " 70", "128", " 71", "1", " 72",
                   "2", " 73", "-3"});
    text += Lines({"  0", "VERTEX", "  8", "0", " 10", "0", " 20", "0", " 30", "0", " 70", "128", " 71", "3", " 72",
                   "4", " 73", "1", " 74", "0"});
    text += Lines({"  0", "SEQEND", "  8", "0"});
    text += Lines({"  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "16", " 71", "2", " 72", "3"});
    for (int i = 0; i < 6; ++i)
        text += Lines({"  0", "VERTEX", "  8", "0", " 10"}) + std::to_string(i / 3) + "\n 20\n" +
                std::to_string(i % 3) + "\n 30\n" + std::to_string(i * 0.5) + "\n" + Lines({" 70", "64"});
    text += Lines({"  0", "SEQEND", "  8", "0"});
    text += Lines({"  0", "POLYLINE", "  8", "0", "  6", "DASHED", " 62", "3", " 66", "1", " 70", "9", "  0", "VERTEX",
                   "  8", "0", " 10", "1", " 20", "2", " 30", "3", " 70", "32", "  0", "VERTEX", "  8", "0", " 10", "4",
                   " 20", "5", " 30", "-6", " 70", "32", "  0", "SEQEND", "  8", "0"});
    return text;
}

}  // namespace

// Every real file and test file, read, saved in both forms and read again,
// keeps its polylines, those of its blocks included, vertex by vertex with
// z, widths, bulges and face corners; ezdxf finds nothing wrong in the files.
TEST_F(DxfTest, PolylinesKeepTheirGeometryThroughR12AndR2000Files) {
    const std::vector<fs::path> files = dxfFilesToTry();
    ShowPrompt(-8888, "FALSE");  // foreign names need not resolve
    TestFolder folder;
    std::vector<fs::path> saved;
    std::size_t polylinesSeen = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(drawing.ReadDxfFile(file.string().c_str()), 1);
        const auto polylines = polylinesOf(drawing);
        for (const auto& [block, list] : polylines) polylinesSeen += list.size();
        for (bool r2000 : {false, true}) {
            SCOPED_TRACE(r2000 ? "R2000" : "R12");
            const fs::path written = folder.path() / (name + (r2000 ? ".r2000.dxf" : ".r12.dxf"));
            DXF back;
            ASSERT_NO_FATAL_FAILURE(saveAndReadBack(drawing, r2000, written, back));
            auto again = polylinesOf(back);
            // The layout blocks of the R2000 frame are not the drawing's.
            for (auto it = again.begin(); it != again.end();)
                it = polylines.contains(it->first) ? std::next(it) : again.erase(it);
            EXPECT_EQ(again, polylines);
            EXPECT_EQ(back.entities.size(), drawing.entities.size());
            // ezdxf 0.18 refuses the non-ASCII layer names of ASCII_R12.dxf
            // whoever writes them (the fixtures' notes say so).
            if (name != "ASCII_R12.dxf") saved.push_back(written);
        }
    }
    auto rejected = ezdxfRejected(saved);
    if (rejected) {
        // A character that GBK lacks (the "ß" of a layer of issue100.dxf, a
        // file of code page ANSI_1252) is kept as its \U+XXXX escape, the
        // form DXF gives it before R2007; ezdxf 0.18 reads such escapes in
        // names as they stand, and finds the backslash no name may hold.
        std::erase_if(*rejected, [](const std::string& line) {
            return Contains(line, "Invalid layer name") && Contains(line, "\\U+");
        });
        EXPECT_EQ(*rejected, std::vector<std::string>{});
    }
    // The real files hold 2-D, polyface and LWPOLYLINE polylines.
    if (!dxfFixtureFiles().empty()) {
        EXPECT_GT(polylinesSeen, 100u);
    }
    ShowPrompt(-8888, "TRUE");
}

// A layer, a block and an insert whose names are those of sections: the
// sections are found by their heads, so the drawing reads whole and keeps
// its entities through R12 and R2000 files (R2000 names the block in its
// block-record table, before the sections of blocks and entities).
TEST_F(DxfTest, NamesOfSectionsAreNotTakenForTheirSections) {
    TestFolder folder;
    for (const char* name : {"ENTITIES", "BLOCKS", "TABLES", "HEADER"}) {
        SCOPED_TRACE(name);
        const std::string line = Lines({"  0", "LINE", "  8", name, " 10", "0", " 20", "0", " 30", "0", " 11", "1",
                                        " 21", "1", " 31", "0"});
        std::string text = Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70", "2", "  0",
                                  "LAYER", "  2", "0", " 70", "0", "  0", "LAYER", "  2", name, " 70", "0", "  0",
                                  "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  8",
                                  "0", "  2", name, " 70", "0", " 10", "0", " 20", "0", " 30", "0"}) +
                           line + Lines({"  0", "ENDBLK", "  8", "0", "  0", "ENDSEC", "  0", "SECTION", "  2",
                                         "ENTITIES", "  0", "INSERT", "  8", "0", "  2", name, " 10", "2", " 20", "2",
                                         " 30", "0"}) +
                           line + line + Lines({"  0", "ENDSEC", "  0", "EOF"});
        DXF drawing;
        drawing.NewDxf();
        ASSERT_EQ(readText(drawing, text), 1);
        EXPECT_TRUE(drawing.skippedEntities.empty());
        ASSERT_EQ(drawing.entities.size(), 3u);
        EXPECT_EQ(drawing.entities[0]->GetType(), kAcadInsert);
        ASSERT_EQ(drawing.blocks.size(), 1u);
        EXPECT_EQ(drawing.blocks[0]->name, name);
        EXPECT_EQ(drawing.blocks[0]->entities.size(), 1u);
        EXPECT_EQ(drawing.Num_Layer, 2);
        for (bool r2000 : {false, true}) {
            SCOPED_TRACE(r2000 ? "R2000" : "R12");
            const fs::path written = folder.path() / (std::string(name) + (r2000 ? ".r2000.dxf" : ".r12.dxf"));
            DXF back;
            ASSERT_NO_FATAL_FAILURE(saveAndReadBack(drawing, r2000, written, back));
            EXPECT_EQ(back.entities.size(), drawing.entities.size());
            EXPECT_TRUE(back.skippedEntities.empty());
        }
    }
    // A section name after a "  2" outside any section head starts no section:
    // the file has no TABLES section and reads with empty tables, but for
    // the layer its point uses.
    DXF stray;
    stray.NewDxf();
    ASSERT_EQ(readText(stray, Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "POINT", "  8", "0", " 10", "7",
                                     "  0", "ENDSEC", "  2", "TABLES", "  0", "EOF"})),
              1);
    EXPECT_EQ(stray.entities.size(), 1u);
    EXPECT_EQ(stray.Num_Layer, 1);
    EXPECT_EQ(stray.Num_Style, 0);
}

// 3-D polylines and meshes are POLYLINE, VERTEX and SEQEND records in R2000,
// each with a handle of its own and the subclass markers of its kind.
TEST_F(DxfTest, ThreeDimensionalPolylinesAndMeshesAreFullRecordsInR2000) {
    DXF drawing;
    drawing.NewDxf();
    ShowPrompt(-8888, "FALSE");
    ASSERT_EQ(readText(drawing, dxfFile(threeDimensionalPolylines())), 1);
    ShowPrompt(-8888, "TRUE");
    ASSERT_EQ(drawing.entities.size(), 3u);
    auto& polyface = static_cast<ACAD_POLYLINE&>(*drawing.entities[0]);
    ASSERT_EQ(polyface.vertices.size(), 6u);
    EXPECT_EQ(polyface.meshCountM, 4);
    EXPECT_EQ(polyface.meshCountN, 2);
    EXPECT_TRUE(polyface.vertices[4].IsFaceRecord());
    EXPECT_EQ(polyface.vertices[4].faceCorners[2], -3);
    EXPECT_EQ(polyface.vertices[5].faceCorners[3], 0);
    EXPECT_FALSE(polyface.IsLightweight());

    polyface.handle = 0x300;
    const std::string form = R2000Of(polyface);
    EXPECT_TRUE(form.starts_with(Lines({"  0", "POLYLINE", "  5", "300", "100", "AcDbEntity", "  8", "0", " 48",
                                        "1.000000", "100", "AcDbPolyFaceMesh", " 66", "  1"})));
    EXPECT_TRUE(Contains(form, Lines({" 70", "64", " 71", "4", " 72", "2", "  0", "VERTEX", "  5", "301"})));
    EXPECT_TRUE(Contains(form, Lines({"100", "AcDbVertex", "100", "AcDbPolyFaceMeshVertex", " 10", "10.000000", " 20",
                                      "0.000000", " 30", "2.000000", " 70", "192"})));
    EXPECT_TRUE(Contains(form, Lines({"  5", "305", "100", "AcDbEntity", "  8", "0", "100", "AcDbVertex", "100",
                                      "AcDbFaceRecord", " 10", "0.000000", " 20", "0.000000", " 30", "0.000000", " 70",
                                      "128", " 71", "1", " 72", "2", " 73", "-3", "  0", "VERTEX"})));
    EXPECT_TRUE(form.ends_with(Lines({"  0", "SEQEND", "  5", "307", "100", "AcDbEntity", "  8", "0"})));
    EXPECT_EQ(polyface.handle, 0x308u);
    EXPECT_TRUE(Contains(R2000Of(*drawing.entities[1]), Lines({"100", "AcDbPolygonMesh"})));
    const std::string threeD = R2000Of(*drawing.entities[2]);
    EXPECT_TRUE(Contains(threeD, Lines({"  6", "DASHED", " 62", "3", " 48", "1.000000", "100", "AcDb3dPolyline"})));
    EXPECT_TRUE(Contains(threeD, Lines({"100", "AcDb3dPolylineVertex", " 10", "4.000000", " 20", "5.000000", " 30",
                                        "-6.000000", " 70", "32"})));

    // In a block as in the entity list; handles never repeat in the file.
    auto block = std::make_unique<ACAD_BLOCK>();
    block->name = "MESHES";
    for (const auto& entity : drawing.entities) block->entities.push_back(CloneEntity(kAcadPolyline, *entity));
    drawing.blocks.push_back(std::move(block));
    TestFolder folder;
    const fs::path path = folder.path() / "meshes.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.string().c_str()), 1);
    const std::string text = lf(ReadBytes(path));
    std::map<std::string, int> handles;
    for (std::size_t at = text.find("\n  5\n"); at != std::string::npos; at = text.find("\n  5\n", at + 1))
        ++handles[text.substr(at + 5, text.find('\n', at + 5) - at - 5)];
    for (const auto& [handle, count] : handles) EXPECT_EQ(count, 1) << handle;
    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1);
    EXPECT_EQ(polylineGeometries(back.entities), polylineGeometries(drawing.entities));
    ASSERT_NE(back.FindBlockByName("MESHES"), nullptr);
    EXPECT_EQ(polylineGeometries(back.FindBlockByName("MESHES")->entities), polylineGeometries(drawing.entities));
    auto& threeDBack = static_cast<ACAD_POLYLINE&>(*back.entities[2]);
    EXPECT_EQ(threeDBack.lineType, "DASHED");
    EXPECT_EQ(threeDBack.color, 3);
    const int check = ezdxfCheck(path);
    if (check == 77) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(check, 0);
}

// Planar polylines stay LWPOLYLINE records, with their height as the
// elevation; vertices of a layer, linetype or colour of their own do not.
TEST_F(DxfTest, PlanarPolylinesStayLightweightWithTheirElevation) {
    struct Case {
        const char* what;
        int flags;
        double secondZ;
        const char* vertexLayer;
        int vertexColour;
        bool lightweight;
    };
    const Case cases[] = {
        {"closed, flat", 1, 2.5, "0", -1, true},
        {"vertices in the polyline's colour", 0, 2.5, "0", 4, true},
        {"linetype generation", 128, 2.5, "0", -1, true},
        {"two heights", 0, 3.0, "0", -1, false},
        {"a vertex layer of its own", 0, 2.5, "WALLS", -1, false},
        {"a vertex colour of its own", 0, 2.5, "0", 5, false},
        {"spline fit", 4, 2.5, "0", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ACAD_POLYLINE polyline;
        polyline.flags = c.flags;
        polyline.color = 4;
        for (double x : {0.0, 5.0}) {
            ACAD_POLYLINE::VERTEX_DATA& v = polyline.vertices.emplace_back();
            v.x = x;
            v.y = 1;
            v.z = x == 0 ? 2.5 : c.secondZ;
            v.bulge = x == 0 ? 0.25 : 0;
            v.startWidth = v.endWidth = 0.5;
            v.layer = x == 0 ? "0" : c.vertexLayer;
            v.color = c.vertexColour;
        }
        polyline.startWidth = polyline.endWidth = 0.5;
        EXPECT_EQ(polyline.IsLightweight(), c.lightweight);
        const std::string form = R2000Of(polyline);
        EXPECT_EQ(form.starts_with("  0\nLWPOLYLINE\n"), c.lightweight);
        if (c.lightweight) {
            EXPECT_TRUE(Contains(form, " 38\n2.500000\n"));
        }
        DxfReader in(form);
        ACAD_POLYLINE back;
        ASSERT_EQ(back.ReadDxf(in), 1);
        EXPECT_EQ(polylineGeometry(back), polylineGeometry(polyline));
        EXPECT_EQ(back.color, 4);
        EXPECT_EQ(back.vertices[1].layer, c.vertexLayer);
    }
}

// LWPOLYLINE records of other programs, in the entity list and in blocks:
// vertices, bulges, start and end widths, the constant width, the closed
// flag, the elevation and the RKEX values.
TEST_F(DxfTest, LightweightPolylinesOfOtherProgramsAreReadIntoPolylines) {
    const std::string lw =
        Lines({"  0", "LWPOLYLINE", "  5", "2A", "330", "1F", "100", "AcDbEntity", "  8", "0", "  6", "DASHED", " 62",
               "2", "100", "AcDbPolyline", " 90", "3", " 70", "1", " 43", "0.75", " 38", "12.5", " 10", "1", " 20", "2",
               " 10", "3", " 20", "4", " 40", "0.1", " 41", "0.2", " 42", "-0.5", " 10", "5", " 20", "6", "210", "0",
               "220", "0", "230", "1", "1001", "RAVEVO", "1000", "RKEX", "1002", "{", "1071", "9", "1002", "}"});
    const std::string block = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0", " 30",
                                     "0"}) +
                              lw + Lines({"  0", "ENDBLK"});
    DXF drawing;
    drawing.NewDxf();
    ShowPrompt(-8888, "FALSE");
    ASSERT_EQ(readText(drawing, dxfFile(lw + Lines({"  0", "LINE", "  8", "0", " 10", "7"}), block)), 1);
    ShowPrompt(-8888, "TRUE");
    ASSERT_EQ(drawing.entities.size(), 2u);
    ASSERT_EQ(drawing.blocks.size(), 1u);
    ASSERT_EQ(drawing.blocks[0]->entities.size(), 1u);
    for (ACAD_ENTITY* entity : {drawing.entities[0].get(), drawing.blocks[0]->entities[0].get()}) {
        auto* polyline = dynamic_cast<ACAD_POLYLINE*>(entity);
        ASSERT_NE(polyline, nullptr);
        EXPECT_EQ(polyline->flags, 1);
        EXPECT_EQ(polyline->lineType, "DASHED");
        EXPECT_EQ(polyline->color, 2);
        EXPECT_EQ(polyline->exValue1, 9u);
        EXPECT_EQ(polyline->startWidth, 0.75);
        EXPECT_EQ(polylineGeometry(*polyline), "flags 1 mesh 0 0\n"
                                               "1.000000 2.000000 12.500000 0.750000 0.750000 0.000000 0 0 0 0 0\n"
                                               "3.000000 4.000000 12.500000 0.100000 0.200000 -0.500000 0 0 0 0 0\n"
                                               "5.000000 6.000000 12.500000 0.750000 0.750000 0.000000 0 0 0 0 0\n");
        EXPECT_EQ(polyline->vertices[1].color, 2);
    }
    EXPECT_EQ(static_cast<ACAD_LINE&>(*drawing.entities[1]).start.x, 7.0);
    EXPECT_TRUE(drawing.skippedEntities.empty());

    // Without a constant width the default widths are the first vertex's.
    DxfReader in(Lines({"  0", "LWPOLYLINE", " 10", "0", " 20", "0", " 40", "2", " 41", "3", " 10", "1", " 20", "0"}));
    ACAD_POLYLINE open;
    ASSERT_EQ(open.ReadDxf(in), 1);
    EXPECT_EQ(open.startWidth, 2.0);
    EXPECT_EQ(open.endWidth, 3.0);
    EXPECT_EQ(open.vertices[1].startWidth, 0.0);
}

// A file of three MTEXT and two ELLIPSE records (one in a block) reads as
// the same file without them, and says once what it left out.
TEST_F(DxfTest, SkippedKindsAreCountedAndSaidOnce) {
    const std::string line = Lines({"  0", "LINE", "  8", "0", " 10", "1", " 20", "2", " 11", "3", " 21", "4"});
    const std::string text = Lines({"  0", "TEXT", "  8", "0", "  1", "A", " 10", "5"});
    const std::string mtext = Lines({"  0", "MTEXT", "  8", "0", "  1", "x", " 10", "77"});
    const std::string ellipse = Lines({"  0", "ELLIPSE", "  8", "0", " 10", "1", " 11", "5", " 40", "0.5"});
    const std::string blockHead = Lines({"  0", "BLOCK", "  8", "0", "  2", "B", " 70", "0", " 10", "0", " 20", "0"});
    const std::string blockEnd = Lines({"  0", "ENDBLK"});

    DXF plain;
    plain.NewDxf();
    ASSERT_EQ(readText(plain, dxfFile(line + text + line, blockHead + line + blockEnd)), 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(plain.skippedEntities.empty());

    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readText(drawing, dxfFile(mtext + line + ellipse + text + mtext + mtext + line,
                                        blockHead + ellipse + line + blockEnd)),
              1);
    EXPECT_EQ(drawing.skippedEntities, (DxfSkippedEntities{{"ELLIPSE", 2}, {"MTEXT", 3}}));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"跳过了 2 个 ELLIPSE 实体、3 个 MTEXT 实体 !"}));
    // Nothing else differs.
    auto r12 = [](const std::vector<std::unique_ptr<ACAD_ENTITY>>& list) {
        std::string all;
        for (const auto& entity : list) {
            entity->handle = 0;
            all += R12Of(*entity);
        }
        return all;
    };
    EXPECT_EQ(r12(drawing.entities), r12(plain.entities));
    ASSERT_EQ(drawing.blocks.size(), 1u);
    EXPECT_EQ(r12(drawing.blocks[0]->entities), r12(plain.blocks[0]->entities));

    // A reading without skips forgets the last counts and says nothing.
    m_boxes->clear();
    ASSERT_EQ(readText(drawing, dxfFile(line)), 1);
    EXPECT_TRUE(drawing.skippedEntities.empty());
    EXPECT_TRUE(Errors().empty());
}

// Many kinds are summed up after the first eight; names are cut.
TEST_F(DxfTest, ASkipPromptOfManyKindsStaysShort) {
    std::string entities;
    for (char kind = 'A'; kind <= 'J'; ++kind) entities += Lines({"  0"}) + std::string(40, kind) + "\n";
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(readText(drawing, dxfFile(entities + entities)), 1);
    EXPECT_EQ(drawing.skippedEntities.size(), 10u);
    ASSERT_EQ(Errors().size(), 1u);
    const std::string said = Errors()[0];
    EXPECT_TRUE(said.starts_with("跳过了 2 个 " + std::string(31, 'A') + " 实体、")) << said;
    EXPECT_TRUE(said.ends_with("、另外 2 种共 4 个实体 !")) << said;
    EXPECT_FALSE(Contains(said, std::string(32, 'A')));
}

// Images and wipeouts come back from the system's own R2000 files with every
// value; those of other programs are passed over and counted.
TEST_F(DxfTest, OwnImagesAndWipeoutsReadBackAndOthersAreCounted) {
    DXF drawing;
    drawing.NewDxf();
    drawing.AddLayer("W", 3, "CONTINUOUS");
    ACAD_WIPEOUT* polygon = drawing.AddWipeoutD({1, 3, 3, 1.5}, {1, 1, 4, 3}, "W", "5");
    ASSERT_NE(polygon, nullptr);
    polygon->SetExValue1(7);
    ASSERT_NE(drawing.AddWipeoutRectD(10, 20, 4, 5, "0", "BYLAYER"), nullptr);
    auto image = std::make_unique<ACAD_IMAGE>();
    image->CopyFrom(*polygon);
    image->imageSize[0] = 640;
    image->brightness = 70;
    image->contrast = 20;
    image->fade = 5;
    image->clipState = 1;
    image->displayFlags = 15;
    image->uVector[1] = 0.25f;
    drawing.entities.push_back(std::move(image));
    auto block = std::make_unique<ACAD_BLOCK>();
    block->name = "HIDE";
    block->entities.push_back(CloneEntity(kAcadWipeout, *drawing.entities[1]));
    drawing.blocks.push_back(std::move(block));

    TestFolder folder;
    const fs::path path = folder.path() / "wipeouts.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.string().c_str()), 1);
    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1);
    EXPECT_TRUE(back.skippedEntities.empty());
    ASSERT_EQ(back.entities.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto& wrote = static_cast<ACAD_IMAGE&>(*drawing.entities[i]);
        auto* read = dynamic_cast<ACAD_IMAGE*>(back.entities[i].get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetType(), wrote.GetType());
        EXPECT_EQ(read->layer, wrote.layer);
        EXPECT_EQ(read->color, wrote.color);
        EXPECT_EQ(read->exValue1, wrote.exValue1);
        EXPECT_EQ(read->clipType, wrote.clipType);
        EXPECT_EQ(read->clipX, wrote.clipX);
        EXPECT_EQ(read->clipY, wrote.clipY);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(read->insertPoint[k], wrote.insertPoint[k]);
            EXPECT_EQ(read->uVector[k], wrote.uVector[k]);
            EXPECT_EQ(read->vVector[k], wrote.vVector[k]);
        }
        EXPECT_EQ(read->imageSize[0], wrote.imageSize[0]);
        EXPECT_EQ(read->imageSize[1], wrote.imageSize[1]);
        for (auto field : {&ACAD_IMAGE::displayFlags, &ACAD_IMAGE::brightness, &ACAD_IMAGE::contrast, &ACAD_IMAGE::fade,
                           &ACAD_IMAGE::clipState})
            EXPECT_EQ(read->*field, wrote.*field);
    }
    const ACAD_BLOCK* hide = back.FindBlockByName("HIDE");
    ASSERT_NE(hide, nullptr);
    ASSERT_EQ(hide->entities.size(), 1u);
    EXPECT_EQ(static_cast<ACAD_IMAGE&>(*hide->entities[0]).clipX, (std::vector<double>{6, 0}));

    // Another program's wipeout (its boundary normalised around the centre of
    // a one-by-one image) and picture (an image definition) are not taken.
    const std::string foreign =
        Lines({"  0", "WIPEOUT", "  8", "0", " 10", "4", " 20", "5", " 11", "6", " 12", "0", " 22", "15", " 13", "1",
               " 23", "1", "340", "0", " 71", "2", " 91", "4", " 14", "-0.5", " 24", "0.5", " 14", "0.5", " 24", "0.5",
               " 14", "0.5", " 24", "-0.5", " 14", "-0.5", " 24", "0.5", "  0", "IMAGE", "  8", "0", "340", "7F",
               " 14", "-0.5", " 24", "-0.5", " 14", "99.5", " 24", "99.5"});
    ASSERT_EQ(readText(back, dxfFile(foreign)), 1);
    EXPECT_TRUE(back.entities.empty());
    EXPECT_EQ(back.skippedEntities, (DxfSkippedEntities{{"IMAGE", 1}, {"WIPEOUT", 1}}));

    const int check = ezdxfCheck(path);
    if (check == 77) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(check, 0);
}

// Damaged copies of real files (cut short, bytes flipped, lines of random
// bytes) are read without a fault, a reading of the same bytes always gives
// the same drawing, a copy cut short is refused, and what a copy gives is
// saved in both forms and read back whole (the R2000 form adds the layouts'
// blocks the drawing lacks; the R12 form has no images and wipeouts).
TEST_F(DxfTest, DamagedCopiesOfRealFilesAreReadSafely) {
    std::vector<fs::path> files = dxfFixtureFiles();
    if (files.empty()) GTEST_SKIP() << "no DXF fixtures";
    for (const char* name : {"new_drawing_r12.dxf", "new_drawing_r2000.dxf", "radial_dimensions_r12.dxf",
                             "radial_dimensions_r2000.dxf"})
        files.push_back(dataFile(name));
    TestFolder out;
    ShowPrompt(-8888, "FALSE");
    std::mt19937 random(fuzzSeed(110));
    // Per file: copies cut short, then copies with bits flipped (three in
    // four of the damaged copies) and copies with a run of random bytes.
    const int damagedCopies = fuzzRounds(8);
    const int flippedCopies = damagedCopies * 3 / 4;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = ReadBytes(file);
        ASSERT_FALSE(bytes.empty());
        auto copy = [&](int index) {
            if (index < 4) return bytes.substr(0, bytes.size() * std::size_t(index + 1) / 5 + std::size_t(index + 1));
            std::string damaged = bytes;
            if (index - 4 < flippedCopies) {
                for (int k = 0; k < 40; ++k) damaged[random() % damaged.size()] ^= char(1 << (random() % 8));
            } else {
                const std::size_t at = random() % damaged.size();
                for (std::size_t k = at; k < std::min(damaged.size(), at + 4000); ++k) damaged[k] = char(random() % 256);
            }
            return damaged;
        };
        const int cutCopies = 4;
        for (int index = 0; index < cutCopies + damagedCopies; ++index) {
            SCOPED_TRACE(index);
            const std::string copied = copy(index);
            DXF first;
            first.NewDxf();
            const int result = readText(first, copied);
            EXPECT_TRUE(result == 0 || result == 1);
            // A copy cut before its EOF marker is never taken for the file.
            if (index < cutCopies) {
                EXPECT_EQ(result, 0);
            }
            DXF second;
            second.NewDxf();
            EXPECT_EQ(readText(second, copied), result);
            EXPECT_EQ(second.entities.size(), first.entities.size());
            EXPECT_EQ(second.blocks.size(), first.blocks.size());
            EXPECT_EQ(polylineGeometries(second.entities), polylineGeometries(first.entities));
            EXPECT_EQ(second.skippedEntities, first.skippedEntities);
            if (result != 1) continue;
            for (bool r12 : {true, false}) {
                SCOPED_TRACE(r12 ? "R12" : "R2000");
                const std::string path = out.text() + (r12 ? "copy12.dxf" : "copy2000.dxf");
                ASSERT_EQ(r12 ? first.SaveDxfR12(path.c_str(), 1) : first.SaveDxfR2000(path.c_str()), 1);
                DXF back;
                back.NewDxf();
                EXPECT_EQ(back.ReadDxfFile(path.c_str()), 1);
                // Images and wipeouts have no R12 form.
                const auto kept = std::count_if(first.entities.begin(), first.entities.end(), [&](const auto& e) {
                    return !r12 || (e->GetType() != kAcadImage && e->GetType() != kAcadWipeout);
                });
                EXPECT_EQ(back.entities.size(), std::size_t(kept));
                std::size_t layouts = 0;
                for (const char* layout : {"*Model_Space", "*Paper_Space", "*Paper_Space0"})
                    layouts += std::none_of(first.blocks.begin(), first.blocks.end(), [&](const auto& block) {
                        return platform::equalsNoCaseGbk(block->name, layout);
                    });
                EXPECT_EQ(back.blocks.size(), first.blocks.size() + (r12 ? 0 : layouts));
            }
        }
    }
    ShowPrompt(-8888, "TRUE");
}

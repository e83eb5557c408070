// The geometry of the entities a package export writes: meshes, member keys,
// counters, placements and materials.
#include "ExchangeTestSupport.h"

#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include "database/HvApInterface.h"
#include "database/HvDbEntity.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>
#include <openctm.h>

namespace {

// Runs the geometry export on single entities and looks at what it leaves in the writer and in
// `mGroup`. Group, byte count and counter carry over from one exportEntity call to the next within
// a test, as they do while one geometry file is being filled, so a test that switches files must
// reset the counter if it expects keys from 0.
class ExportGeometryTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        mWriter = std::make_unique<CrkPublishQMF>(*mFolder / "g.qmf", CrkPublishQMF::kWriteMode);
        ASSERT_TRUE(mWriter->IsReady());
    }
    void TearDown() override {
        // The writer works on a package inside `mFolder`, so it has to go before the base class
        // deletes that folder.
        mWriter.reset();
        ExchangeTest::TearDown();
    }

    // Exports the entity of `id` into geometry file `file`.
    void exportEntity(const DbObjectId& id, const std::string& file) {
        RkDbObject* object = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it; the checks after
        // the call then fail on the missing element.
        ASSERT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false), Vand::eOk);
        ExportEntityGeometry(mBytes, RkDbEntity::cast(object), *mWriter, file, mGroup, mCounter);
        object->close();
    }
    // Reads the meshes straight from the writer's work folder, so no test has to publish the
    // package first.
    std::vector<CtmMeshSummary> meshesOf(const std::string& file) const {
        return ReadCtmFile(mWriter->GetGeometryFolder() / file);
    }
    // Needs at least one exported entity: with an empty list the index size() - 1 would wrap
    // around.
    const Json::Value& lastElement() const { return mGroup["Eles"][mGroup["Eles"].size() - 1]; }

    std::unique_ptr<CrkPublishQMF> mWriter;
    Json::Value mGroup;
    int64_t mBytes = 0;
    // The position the next mesh takes in its geometry file, and so the middle number of the next
    // member key.
    uint32_t mCounter = 0;
};

RkGeMatrix translationBy(double x, double y, double z) { return RkGeMatrix::translation(RkGeVector(x, y, z)); }

// Starts with one piece, so an empty text gives one empty piece and a trailing comma one more at
// the end; missing or surplus numbers therefore show in the count.
std::vector<std::string> commaPieces(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == ',') pieces.emplace_back();
        else pieces.back() += c;
    }
    return pieces;
}

TEST(TransformText, IdentityIsSixteenFixedNumbersColumnByColumn) {
    const std::string text = MakeTransformText(RkGeMatrix());
    // Sixteen numbers of 8 characters and 15 commas: 128 + 15 = 143.
    EXPECT_EQ(text.size(), 143u);
    const std::vector<std::string> pieces = commaPieces(text);
    ASSERT_EQ(pieces.size(), 16u);
    // Every fifth number, 0, 5, 10 and 15, lies on the diagonal.
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(pieces[i], i % 5 == 0 ? "1.000000" : "0.000000") << i;

    // The text lists storage order: the translation of a matrix (its last
    // row) comes at positions 4, 8 and 12 of the transposed one's text.
    const RkGeMatrix moved = translationBy(1.5, -2, 1e7);
    const std::vector<std::string> transposed = commaPieces(MakeTransformText(moved.transpose()));
    // Positions 4, 8 and 12 are the indices 3, 7 and 11 here. The 1e7 shows that large values are
    // written out in full and not with an exponent.
    EXPECT_EQ(transposed[3], "1.500000");
    EXPECT_EQ(transposed[7], "-2.000000");
    EXPECT_EQ(transposed[11], "10000000.000000");
}

TEST_F(ExportGeometryTest, ColourAndOpacityOfAnEntity) {
    struct Case {
        uint32_t colour;
        uint16_t transparency;
        const char* text;
        float opacity;
    };
    // The colour number holds red in its lowest byte and the text starts with red, so 0x1000FF
    // becomes FF, 00, 10. Opacity is 1 minus the transparency in hundredths, 90 giving 0.1, while
    // 0xFFFF counts as fully opaque.
    for (const Case& c : {Case{0x1000FF, 0xFFFF, "FF0010", 1.0f}, Case{0x000000, 90, "000000", 0.1f},
                          Case{0xABCDEF, 0, "EFCDAB", 1.0f}}) {
        HvSpBox box;
        box.setColor(c.colour);
        box.setTransparency(c.transparency);
        EXPECT_EQ(EntityColourText(box), c.text);
        EXPECT_FLOAT_EQ(EntityOpacity(box), c.opacity) << c.transparency;
    }
}

TEST_F(ExportGeometryTest, TriMeshWithAnOutlineTakesTwoKeysAndCountsBoth) {
    HvSpTriMesh* mesh = newMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    KtArray<RkGePoint> outline;
    for (int i = 0; i < 5; ++i) outline.append(RkGePoint(i, 2 * i, 0));
    RkGeMatrix outlineMatrix = translationBy(0, 0, 5);
    mesh->SetEntityInfoOutLine(outlineMatrix, outline);
    const DbObjectId id = addEntity(mesh, L"G-1");
    SetEntityXDataText(id, L"EntTypeCode", L"T7");

    // Starting at 4 shows that the keys continue from the counter: the surface takes 4, the
    // outline 5, and 6 is left for the next mesh.
    mCounter = 4;
    exportEntity(id, "2");

    EXPECT_EQ(mCounter, 6u);
    // The outline is counted with the size of the surface, not its own: 32 * 4 + 12 * 2 = 152,
    // taken twice, is 304.
    EXPECT_EQ(mBytes, (32 * 4 + 12 * 2) * 2);
    const Json::Value& element = lastElement();
    EXPECT_EQ(element["Id"].asString(), "G-1");
    ASSERT_EQ(element["Subcid"].getMemberNames(), (std::vector<std::string>{"2-4-0", "2-5-1"}));
    const Json::Value& surface = element["Subcid"]["2-4-0"];
    const Json::Value& line = element["Subcid"]["2-5-1"];
    EXPECT_FALSE(surface["Mid"].asString().empty());
    // An outline has no material, so its key is empty, while the surface must have one.
    EXPECT_EQ(line["Mid"].asString(), "");
    EXPECT_EQ(line["Etp"].asString(), "T7");
    EXPECT_EQ(line["Stp"].asString(), "");
    EXPECT_EQ(surface["Trs"][0].asString(), MakeTransformText(RkGeMatrix()));
    // Placements are written from the transposed matrix; the surface above shows no difference, as
    // the identity is its own transpose.
    EXPECT_EQ(line["Trs"][0].asString(), MakeTransformText(outlineMatrix.transpose()));

    const std::vector<CtmMeshSummary> meshes = meshesOf("2");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].triangles, 2u);
    EXPECT_EQ(meshes[1].vertices, 4u) << "the fifth point has no partner";
    // Points are taken in pairs, each pair a line segment. Since the mesh format knows only
    // triangles, a segment repeats its second index: 0, 1, 1 and 2, 3, 3.
    EXPECT_EQ(meshes[1].indices, (std::vector<uint32_t>{0, 1, 1, 2, 3, 3}));
}

// The texture coordinates of the only mesh of a geometry file.
std::vector<float> uvsOfOnlyMesh(const std::filesystem::path& file) {
    std::vector<float> uvs;
    CTMcontext context = ctmNewContext(CTM_IMPORT);
    ctmLoad(context, file.c_str());
    if (ctmGetError(context) == CTM_NONE && ctmGetInteger(context, CTM_UV_MAP_COUNT) > 0) {
        const CTMfloat* values = ctmGetFloatArray(context, CTM_UV_MAP_1);
        // The map holds two floats a vertex. The array belongs to the context, so it is copied
        // before ctmFreeContext.
        uvs.assign(values, values + 2 * ctmGetInteger(context, CTM_VERTEX_COUNT));
    }
    ctmFreeContext(context);
    return uvs;
}

TEST_F(ExportGeometryTest, TextureCoordinatesOfATriMeshFitItsVertices) {
    const std::filesystem::path picture = *mFolder / "wall.png";
    writeTestFile(picture, "picture");
    struct Case {
        std::vector<RkGePoint2d> coords;
        std::vector<float> written;
    };
    // The mesh has three vertices. Of four coordinates the last is dropped; with two, the third
    // vertex gets (0, 0).
    const Case cases[] = {
        {{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}},
        {{{0.1, 0.2}, {0.3, 0.4}}, {0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f}},
    };
    int file = 0;
    for (const Case& c : cases) {
        HvSpTriMesh* mesh = newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        mesh->ResetImagePath(TextOfPath(picture).c_str(), 40.0);
        KtArray<RkGePoint2d> coords;
        for (const RkGePoint2d& uv : c.coords) coords.append(uv);
        mesh->SetCoords(coords);
        const DbObjectId id = addEntity(mesh, L"T" + std::to_wstring(file));
        // Each case gets a geometry file of its own, because uvsOfOnlyMesh loads just the first
        // mesh it finds.
        const std::string name = std::to_string(file++);
        exportEntity(id, name);
        EXPECT_EQ(uvsOfOnlyMesh(mWriter->GetGeometryFolder() / name), c.written) << c.coords.size();
    }
}

TEST_F(ExportGeometryTest, MultiMeshPartsArePlacedByTheirOwnMatrixTimesTheEntityMatrix) {
    auto* multi = new HvMulSpTriMesh();
    for (double x : {0.0, 10.0, 20.0}) {
        HvSpTriMesh* part = newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        RkGeMatrix shape = translationBy(x, 0, 0);
        part->SetHvDbEntityMartix(shape);
        // Only the middle part differs in colour, so the materials can be compared for both a
        // difference and a match.
        part->setColor(x == 10.0 ? 0xFF0000u : 0x00FF00u);
        multi->AddTriMesh(part);
    }
    multi->HvDbEntity::transformBy(translationBy(0, 0, 3));
    const DbObjectId id = addEntity(multi, L"M");

    exportEntity(id, "0");

    const Json::Value& members = lastElement()["Subcid"];
    ASSERT_EQ(members.getMemberNames(), (std::vector<std::string>{"0-0-0", "0-1-0", "0-2-0"}));
    // The part's shift of 10 along x and the entity's of 3 along z combine to (10, 0, 3), which
    // the transposed text shows at the indices 3, 7 and 11.
    EXPECT_EQ(members["0-1-0"]["Trs"][0].asString(),
              MakeTransformText((translationBy(10, 0, 0) * translationBy(0, 0, 3)).transpose()));
    EXPECT_NE(members["0-0-0"]["Mid"], members["0-1-0"]["Mid"]) << "each part gives its own colour";
    // Equal materials share one key, so the first and third part refer to the same entry.
    EXPECT_EQ(members["0-0-0"]["Mid"], members["0-2-0"]["Mid"]);
    EXPECT_EQ(meshesOf("0").size(), 3u);
}

// A multi-mesh's parts take the material they are drawn in: a lone plain
// part the multi-mesh's colour, transparency and reflection (the view draws it
// in the multi-mesh's look, whatever the part holds); a lone part with a
// picture, and each of several parts, its own.
TEST_F(ExportGeometryTest, MultiMeshPartsTakeTheMaterialTheyAreDrawnIn) {
    const std::filesystem::path picture = *mFolder / "rock.png";
    writeTestFile(picture, "picture");
    struct Part {
        uint32_t colour;
        uint16_t transparency;
        uint16_t reflection;
        bool picture;
    };
    struct Material {
        const char* colour;
        float opacity;
        int32_t reflection;
    };
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::vector<Material> written;  // one a part, in order
    };
    // The multi-mesh is red-brown (A4 66 52), 40 transparent, 30 reflecting.
    const Case cases[] = {
        {"one plain part", {{0xFFFFFFu, 0, 0, false}}, {{"A46652", 0.6f, 30}}},
        {"one part with a picture", {{0x00FF00u, 10, 5, true}}, {{"00FF00", 0.9f, 5}}},
        {"two parts", {{0x0000FFu, 0, 0, false}, {0xFFFFFFu, 20, 7, false}}, {{"FF0000", 1.0f, 0}, {"FFFFFF", 0.8f, 7}}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* multi = new HvMulSpTriMesh();
        for (const Part& p : c.parts) {
            HvSpTriMesh* part = newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
            if (p.picture) part->ResetImagePath(TextOfPath(picture).c_str(), 40.0);
            part->setColor(p.colour);
            part->setTransparency(p.transparency);
            part->setReFlex(p.reflection);
            multi->AddTriMesh(part);
        }
        // Red is the lowest byte, so 0x5266A4 is written as A46652, and a transparency of 40 as
        // the opacity 0.6. None of the parts has these values, so finding them proves that the
        // multi-mesh's own were used.
        multi->setColor(0x5266A4u);
        multi->setTransparency(40);
        multi->setReFlex(30);
        const DbObjectId id = addEntity(multi, L"M" + std::to_wstring(file));
        const std::string name = std::to_string(file++);
        mCounter = 0;  // each case writes a geometry file of its own

        exportEntity(id, name);

        const Json::Value& members = lastElement()["Subcid"];
        ASSERT_EQ(members.size(), c.written.size());
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            // Each part takes the next position in the file and the last number stays 0: in file 2
            // the two parts get "2-0-0" and "2-1-0".
            const std::string key = name + "-" + std::to_string(i) + "-0";
            ASSERT_TRUE(members.isMember(key)) << key;
            const auto& materials = mWriter->GetMaterials();
            const auto found = materials.find(members[key]["Mid"].asString());
            // A missing material must stop the test here, as the checks below dereference the
            // iterator.
            ASSERT_NE(found, materials.end()) << key;
            EXPECT_EQ(found->second.Col, c.written[i].colour) << key;
            EXPECT_FLOAT_EQ(found->second.Tra, c.written[i].opacity) << key;
            EXPECT_EQ(found->second.Shi, c.written[i].reflection) << key;
            // The picture is set by its full path, but the material keeps the file name alone.
            EXPECT_EQ(found->second.Imp, c.parts[i].picture ? "rock.png" : "") << key;
        }
    }
}

TEST_F(ExportGeometryTest, DrawnGeometryUsesWholeTrianglesAndTheImageFileName) {
    DrawnPart part;
    part.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    part.indices = {0, 1, 2, 0, 2, 3, 1};
    part.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    part.image = L"C:\\textures\\wall.png";
    part.matrix = translationBy(4, 0, 0);
    // A box brings no mesh of its own to the export, so its geometry comes from the collector,
    // which must be installed before exportEntity runs.
    collectSceneGeometry(MakeDrawnGeometry({part}));
    auto* box = new HvSpBox();
    box->setColor(0x0000FFu);
    const DbObjectId id = addEntity(box, L"B");

    exportEntity(id, "0");

    const std::vector<CtmMeshSummary> meshes = meshesOf("0");
    ASSERT_EQ(meshes.size(), 1u);
    // 7 / 3 leaves two whole triangles; the single index at the end is dropped.
    EXPECT_EQ(meshes[0].triangles, 2u) << "7 indices make two triangles";
    EXPECT_EQ(meshes[0].uvMapName, "UVMap1");
    EXPECT_EQ(meshes[0].uvFileName, "wall.png");
    const Json::Value& member = lastElement()["Subcid"]["0-0-0"];
    EXPECT_EQ(member["Trs"][0].asString(), MakeTransformText(translationBy(4, 0, 0).transpose()));
    const MaterialData* material = nullptr;
    for (const auto& [key, value] : mWriter->GetMaterials()) {
        if (key == member["Mid"].asString()) material = &value;
    }
    ASSERT_NE(material, nullptr);
    // The drawn part carries a picture but no colour, so the colour is the box's: red in the
    // lowest byte of 0x0000FF gives FF0000.
    EXPECT_EQ(material->Col, "FF0000");
    EXPECT_EQ(material->Imp, "wall.png");
}

TEST_F(ExportGeometryTest, PartsWithoutAWholeTriangleTakeNoMemberAndNoPosition) {
    DrawnPart empty;
    empty.points = {{0, 0, 0}, {1, 0, 0}};
    // Two indices make no triangle at all.
    empty.indices = {0, 1};
    DrawnPart outside;
    outside.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // This part has three indices but only the points 0 to 2, so index 7 refers to nothing and its
    // one triangle is not usable.
    outside.indices = {0, 1, 7};
    DrawnPart sound;
    sound.points = outside.points;
    sound.indices = {0, 1, 2};
    collectSceneGeometry(MakeDrawnGeometry({empty, outside, sound}));
    const DbObjectId id = addEntity(new HvSpBox(), L"B");

    exportEntity(id, "0");

    // The third part takes position 0, so the two skipped ones used neither a key nor a step of
    // the counter. Otherwise the keys would no longer match the order of the meshes in the file.
    EXPECT_EQ(lastElement()["Subcid"].getMemberNames(), std::vector<std::string>{"0-0-0"});
    EXPECT_EQ(mCounter, 1u);
    EXPECT_EQ(meshesOf("0").size(), 1u);
}

TEST_F(ExportGeometryTest, AnEntityWithoutGeometryAppendsANull) {
    const DbObjectId id = addEntity(new HvSpBox(), L"B");
    exportEntity(id, "0");
    ASSERT_EQ(mGroup["Eles"].size(), 1u);
    // The null still takes a place in "Eles", so the list grows by one for each exported entity,
    // with or without geometry, while the counter stays where it was.
    EXPECT_TRUE(mGroup["Eles"][0].isNull());
    EXPECT_EQ(mCounter, 0u);
}

}  // namespace

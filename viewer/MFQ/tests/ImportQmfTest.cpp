// The package import: elements become placed multi-meshes with their
// materials, the frame hears the tree, viewpoints and properties in order,
// repeated imports get new GUIDs with the package database rewritten, and
// damaged packages import what is sound.
#include "ExchangeTestSupport.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/MFQ/QmfImport.h"
#include "viewer/MFQ/RkExportqmf_Xml.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/JsonText.h"

#include "database/HvApInterface.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkTextureValues.h"
#include "geometry/RkGeVector.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace fs = std::filesystem;

namespace {

// A unit square of two triangles whose texture coordinates equal x and y. Vertex 2 therefore has
// the coordinate (1, 1), so after scaling its value is the scale factor itself.
const TestMesh& squareMesh() {
    static const TestMesh mesh{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}, {}, {0, 0, 1, 0, 1, 1, 0, 1}};
    return mesh;
}

// The text holds the transposed matrix, so the transpose here is needed for ParseTransformText to
// give back the matrix that was passed in, as the round trip in the placement test shows.
std::string transformOf(const RkGeMatrix& matrix) { return MakeTransformText(matrix.transpose()); }

// The parts of a multi-mesh entity as the import made them.
struct ImportedPart {
    // The part's own placement, with the insertion matrix already applied to it.
    RkGeMatrix matrix;
    uint32_t colour = 0;
    uint16_t transparency = 0;
    int points = 0;
    // Stays empty when the part has no texture record that can be opened, so emptiness means that
    // no texture was attached.
    std::vector<std::pair<double, double>> uvs;
};
// What one multi-mesh entity holds after an import. The guid comes from the entity's "ID" extended
// data, and outlinePoints stays 0 when the entity has no graph info.
struct ImportedEntity {
    std::wstring guid;
    uint32_t colour = 0;
    uint16_t transparency = 0;
    int outlinePoints = 0;
    std::vector<ImportedPart> parts;
};

// Packs the colour with red in the lowest byte. The material text "FF0010" has red 255, green 0
// and blue 16, which gives 0x1000FF and not 0xFF0010.
uint32_t colourValue(const RkDbEntity& entity) {
    const HvDbCmColor& c = entity.color();
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// Reads the coordinates of texture unit 0 from the mesh's material texture record, in vertex
// order. A record that cannot be opened, one of another class or one without unit 0 gives an empty
// list.
std::vector<std::pair<double, double>> textureCoordinates(const HvSpTriMesh& mesh) {
    std::vector<std::pair<double, double>> uvs;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbObject(object, mesh.MaterialTextureTableRecordId(), KtDb::kForRead, false) != Vand::eOk)
        return uvs;
    auto* record = HvDbMaterialTextureTableRecord::cast(object);
    if (RkDbTextureUnit* unit = record ? record->getTextureUnit(0) : nullptr) {
        for (int32_t i = 0; i < unit->TextureCoordArray().length(); ++i)
            uvs.emplace_back(unit->TextureCoordArray()[i]->x, unit->TextureCoordArray()[i]->y);
    }
    // The close stands outside the unit check so that the opened record is released even when the
    // cast or the unit lookup gave null.
    object->close();
    return uvs;
}

class ImportQmfTest : public ExchangeTest {
protected:
    // A package written by hand: `fill` adds meshes, materials and rows; the
    // metadata text is `metadata`.
    fs::path writePackage(const std::string& metadata, const std::function<void(CrkPublishQMF&)>& fill = {}) {
        // Each call writes to this same path, so a test that needs several packages at once has to
        // copy one away before it asks for the next.
        const fs::path package = *mFolder / "hand.qmf";
        CrkPublishQMF writer(package, CrkPublishQMF::kWriteMode);
        writer.SetBaseInfoText("{}");
        writer.SetTreeText("{\"Cid\":[]}\n");
        writer.SetMetadataText(metadata);
        // Runs after the default texts are set, so that a test can replace the metadata here. It
        // has to when the metadata names material keys, because AddMaterial hands them out while
        // `fill` runs.
        if (fill) fill(writer);
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and this
        // function answers a path.
        EXPECT_TRUE(writer.Publish());
        return package;
    }
    // Meshes appended to the same file take the positions 0, 1, 2 and so on in call order. The
    // metadata refers to them by these, so the third mesh of file "0" is named "0-2-0". Without
    // `textured` neither coordinates nor a picture name are written.
    static void appendMesh(CrkPublishQMF& writer, const std::string& file, const TestMesh& mesh, bool textured = false) {
        EXPECT_TRUE(writer.AppendMesh(file, mesh.vertexCount(), mesh.vertices.data(), mesh.indices.data(),
                                      mesh.triangleCount(), nullptr, textured ? mesh.uvs.data() : nullptr,
                                      textured ? "t.png" : ""));
    }

    // Collects the entities of the drawing in the order of entityIds(), leaving out those in
    // `before`. A test that imports into a drawing with content takes entityIds() beforehand and
    // passes it here.
    static std::vector<ImportedEntity> importedEntities(const std::vector<DbObjectId>& before = {}) {
        std::vector<ImportedEntity> entities;
        for (const DbObjectId& id : entityIds()) {
            if (std::find(before.begin(), before.end(), id) != before.end()) continue;
            RkDbObject* object = nullptr;
            if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) continue;
            auto* multi = HvMulSpTriMesh::cast(object);
            // Each new entity has to be a multi-mesh, even one made of a single part. Another
            // class fails the test but does not stop the collection.
            EXPECT_NE(multi, nullptr);
            if (multi) {
                // The reference stays valid through this pass because nothing else is added to the
                // vector before the next entity.
                ImportedEntity& entity = entities.emplace_back();
                ReadXDataText(multi, L"ID", entity.guid);
                entity.colour = colourValue(*multi);
                entity.transparency = multi->transparency();
                if (const RkEntityGraphInfo* info = multi->GetEntityGeoInfo()) {
                    entity.outlinePoints = info->mOutlinePoints.length();
                }
                for (int i = 0; i < multi->GetSubNum(); ++i) {
                    HvSpTriMesh* part = multi->GetSubMesh(i);
                    entity.parts.push_back({part->GetHvDbShapeMartix(), colourValue(*part), part->transparency(),
                                            part->PointArray().length(), textureCoordinates(*part)});
                }
            }
            // Outside the check on `multi`, so that an entity of an unexpected class is closed
            // too.
            object->close();
        }
        return entities;
    }
    // Answers 1 for an import that went through and 0 for a damaged package. The fixture's frame
    // records what the import sends while it runs.
    int importPackage(const fs::path& package) { return ImportQmfFile(TextOfPath(package), &mFrame); }
};

TEST(QmfImportParts, TransparencyOfAMaterialOpacity) {
    struct Case {
        float opacity;
        uint16_t transparency;
    };
    // The fraction is cut and not rounded: 0.8f lies slightly above 0.8, so (1 - 0.8f) * 100 is
    // just below 20 and gives 19, while 0.7f lies slightly below 0.7 and gives 30. Opacities
    // outside 0 to 1 are clamped. NaN needs a case of its own because it compares false with both
    // limits, and it counts as opaque.
    for (const Case& c : {Case{1.0f, 0}, Case{0.8f, 19}, Case{0.7f, 30}, Case{0.0f, 100}, Case{1.5f, 0},
                          Case{-3.0f, 100}, Case{std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(TransparencyOfOpacity(c.opacity), c.transparency) << c.opacity;
}

TEST(QmfImportParts, PlacementTextsNeedExactlySixteenNumbers) {
    RkGeMatrix matrix;
    const RkGeMatrix moved = RkGeMatrix::translation(RkGeVector(1, 2, 3));
    ASSERT_TRUE(ParseTransformText(transformOf(moved), matrix));
    EXPECT_EQ(matrix, moved);
    const std::string identity = transformOf(RkGeMatrix());
    // In order: no text, fifteen numbers, seventeen numbers, a letter after the last number, three
    // numbers, NaN as the first number, and a letter in place of the first digit.
    for (const std::string& bad : std::vector<std::string>{std::string(), identity.substr(0, identity.rfind(',')), identity + ",1",
                                   identity + "x", "1,2,3", std::string("nan") + identity.substr(8),
                                   "a" + identity.substr(1)}) {
        // Starts from a matrix that is not the identity, so that the check below notices a failed
        // parse that resets or partly fills its output.
        RkGeMatrix untouched = moved;
        EXPECT_FALSE(ParseTransformText(bad, untouched)) << bad;
        EXPECT_EQ(untouched, moved);
    }
}

TEST(QmfImportParts, MemberNamesSplitIntoFilePositionAndKind) {
    std::string file;
    int32_t position = -1;
    int32_t kind = -1;
    // The text before the first hyphen stays text because it names a geometry file, while the
    // other two fields become numbers.
    ASSERT_TRUE(SplitGeometryMemberName("12-34-1", file, position, kind));
    EXPECT_EQ(file, "12");
    EXPECT_EQ(position, 34);
    EXPECT_EQ(kind, 1);
    // Too few fields, an empty file name, a position that is no number, a trailing hyphen, an
    // empty kind and an empty position are each refused. "0--1" must not be read as position -1.
    for (const char* bad : {"", "0", "0-1", "-1-0", "0-x-0", "0-1-0-", "0-1-", "0--1"})
        EXPECT_FALSE(SplitGeometryMemberName(bad, file, position, kind)) << bad;
}

TEST_F(ImportQmfTest, ElementsBecomePlacedMultiMeshesWithTheirMaterials) {
    // The insertion matrix is global and is applied on top of each placement, so a part with the
    // identity placement ends at (0, 0, 100) and the shifted one at (5, 0, 100).
    g_insertMatrix = RkGeMatrix::translation(RkGeVector(0, 0, 100));
    const RkGeMatrix shifted = RkGeMatrix::translation(RkGeVector(5, 0, 0));
    // Four points on a line. The triangles (0,1,1) and (2,3,3) repeat an index and so stand for
    // the segments 0-1 and 2-3, two points each, which makes the 4 outline points expected below.
    // The triangle (0,1,2) has three different indices and adds none.
    const TestMesh outline{{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {0, 1, 1, 2, 3, 3, 0, 1, 2}, {}, {}};
    // Declared outside the lambda and filled inside it, since the keys are known only once the
    // materials are added.
    std::string keyA;
    std::string keyB;
    const fs::path package = writePackage("", [&](CrkPublishQMF& writer) {
        appendMesh(writer, "0", squareMesh());
        appendMesh(writer, "0", outline);
        appendMesh(writer, "0", squareMesh());
        appendMesh(writer, "0", squareMesh());
        keyA = writer.AddMaterial("FF0010", "", 0, 0.8f, 0, 0, 0, 0, 0);
        keyB = writer.AddMaterial("00FF00", "", 0, 0.7f, 0, 0, 0, 0, 0);
        Json::Value metadata;
        metadata[0]["Gfn"] = "0";
        Json::Value& group = metadata[0]["Group"][0];
        // The group's material serves the members that name none of their own.
        group["Mid"] = keyB;
        Json::Value& first = group["Eles"][0];
        first["Id"] = "G1";
        // This member's own material wins over the group's, so the element turns out in keyA's
        // colour and transparency and not in the green of keyB.
        first["Subcid"]["0-0-0"]["Mid"] = keyA;
        first["Subcid"]["0-0-0"]["Trs"].append(transformOf(RkGeMatrix()));
        // A second placement of the same mesh makes a second part. The mesh is stored once in the
        // package.
        first["Subcid"]["0-0-0"]["Trs"].append(transformOf(shifted));
        // The kind 1 at the end marks outline geometry. It goes into the entity's graph info and
        // not into a part, which is why two parts are expected and not three.
        first["Subcid"]["0-1-1"]["Trs"].append(transformOf(RkGeMatrix()));
        Json::Value& second = group["Eles"][1];
        second["Id"] = "G2";
        // An empty key is treated like an absent one and falls back to the group's material.
        second["Subcid"]["0-2-0"]["Mid"] = "";  // the group's material
        second["Subcid"]["0-2-0"]["Trs"].append(transformOf(RkGeMatrix()));
        Json::Value& third = group["Eles"][2];
        third["Id"] = "G3";
        // A key that is not in the material list does not fall back to the group's green. The
        // element gets the colour 0xC0FFA0 and transparency 30.
        third["Subcid"]["0-3-0"]["Mid"] = "unknown";
        third["Subcid"]["0-3-0"]["Trs"].append(transformOf(RkGeMatrix()));
        writer.SetMetadataText(StyledJsonText(metadata));
    });

    EXPECT_EQ(importPackage(package), 1);

    const std::vector<ImportedEntity> entities = importedEntities();
    // The entities come in the order of the metadata: G1, G2, G3.
    ASSERT_EQ(entities.size(), 3u);
    const ImportedEntity& first = entities[0];
    EXPECT_EQ(first.guid, L"G1");
    ASSERT_EQ(first.parts.size(), 2u) << "two placements give two parts";
    EXPECT_EQ(first.parts[0].matrix, g_insertMatrix);
    // Both matrices are translations, so the product is the translation (5, 0, 100).
    EXPECT_EQ(first.parts[1].matrix, shifted * g_insertMatrix);
    EXPECT_EQ(first.parts[1].points, 4);
    EXPECT_EQ(first.colour, 0x1000FFu);
    EXPECT_EQ(first.parts[0].colour, 0x1000FFu);
    // Opacity 0.8f cut to 19, as in the transparency test above.
    EXPECT_EQ(first.transparency, 19);
    EXPECT_EQ(first.outlinePoints, 4) << "the proper triangle of the outline mesh adds no segment";
    EXPECT_EQ(entities[1].parts.at(0).colour, 0x00FF00u);
    EXPECT_EQ(entities[1].parts.at(0).transparency, 30);
    EXPECT_EQ(entities[2].colour, 0xC0FFA0u) << "no material";
    EXPECT_EQ(entities[2].parts.at(0).transparency, 30);
    // The import itself enters the new entities in the GUID index, so they can be found without
    // another scan of the drawing.
    EXPECT_EQ(EntityGuidIndex::Instance().FindEntity(L"G2").isPtNULL(), false);
}

TEST_F(ImportQmfTest, TextureCoordinatesAreScaledByTheMaterial) {
    struct Case {
        float us;
        float vs;
        double u;
        double v;
    };
    // A coordinate is divided by the material's scale: 1 / 2 = 0.5, 1 / 4 = 0.25 and 1 / -2 =
    // -0.5, the sign being kept. A scale of 0, or one as small as 1e-7, leaves the coordinate as
    // it is instead of blowing it up.
    for (const Case& c : {Case{2.0f, 0.0f, 0.5, 1.0}, Case{0.0f, 4.0f, 1.0, 0.25}, Case{1e-7f, -2.0f, 1.0, -0.5}}) {
        const fs::path package = writePackage("", [&](CrkPublishQMF& writer) {
            appendMesh(writer, "0", squareMesh(), true);
            // The content is no real picture. The import attaches the coordinates without decoding
            // the file.
            WriteFileMakingFolders(writer.GetImagesFolder() / "t.png", "picture");
            const std::string key = writer.AddMaterial("FFFFFF", "t.png", 0, 1.0f, 0, c.us, 0, c.vs, 0);
            writer.SetMetadataText("[{\"Gfn\":\"0\",\"Group\":[{\"Eles\":[{\"Id\":\"T\",\"Subcid\":{\"0-0-0\":{\"Mid\":\"" +
                                   key + "\",\"Trs\":[\"" + transformOf(RkGeMatrix()) + "\"]}}}]}]}]");
        });
        // The entities of the earlier rounds stay in the drawing, so each round has to look at
        // what its own import added.
        const std::vector<DbObjectId> before = entityIds();
        ASSERT_EQ(importPackage(package), 1);
        const std::vector<ImportedEntity> entities = importedEntities(before);
        ASSERT_EQ(entities.size(), 1u);
        const std::vector<std::pair<double, double>>& uvs = entities[0].parts.at(0).uvs;
        ASSERT_EQ(uvs.size(), 4u) << c.us;
        // Vertex 2 has the coordinate (1, 1) in the package, so the value read here is the factor
        // itself.
        EXPECT_DOUBLE_EQ(uvs[2].first, c.u) << c.us;
        EXPECT_DOUBLE_EQ(uvs[2].second, c.v) << c.vs;
    }
}

TEST_F(ImportQmfTest, TheFrameHearsTreeViewpointsAndPropertiesInOrder) {
    const fs::path package = writePackage("", [&](CrkPublishQMF& writer) {
        appendMesh(writer, "0", squareMesh());
        // Element A has one placed mesh, while N has null where its members should be and must be
        // logged and skipped.
        writer.SetMetadataText("[{\"Gfn\":\"0\",\"Group\":[{\"Eles\":[{\"Id\":\"A\",\"Subcid\":{\"0-0-0\":{\"Trs\":[\"" +
                               transformOf(RkGeMatrix()) + "\"]}}},{\"Id\":\"N\",\"Subcid\":null}]}]}]");
        writer.AddViewPoint(L"V", L"视点", L"视点", L"", false, L"", false, L"{}", L"Strataview", L"", L"", L"", L"");
    });

    EXPECT_EQ(importPackage(package), 1);

    // 1625 is progress, 1624 the tree, 1627 the viewpoints and 1626 the properties. The status
    // texts are recorded with message 0, one before the properties and one at the end.
    EXPECT_EQ(mFrame.messages(), (std::vector<uint32_t>{1625, 1625, 1624, 1627, 0, 1626, 0}));
    // Progress starts at 0 of 2, the null element being counted as well. A value of -1 ends the
    // progress, and it comes before the tree is announced.
    EXPECT_EQ(mFrame.calls[0], (FrameCall{1625, 0, 2, {}}));
    EXPECT_EQ(mFrame.calls[1], (FrameCall{1625, -1, 0, {}}));
    EXPECT_EQ(mFrame.calls[2].value, 17);
    // Compares the file name alone, since the folder belongs to the import that unpacked the
    // package.
    EXPECT_EQ(GetFileNamePart(mFrame.calls[2].text), L"ElementsTree.json");
    EXPECT_NE(mFrame.calls[3].text.find(L"视点"), std::wstring::npos);
    EXPECT_EQ(mFrame.calls[4].text, L"正在读取实体属性，请耐心等候...");
    EXPECT_EQ(GetFileNamePart(mFrame.calls[5].text), L"ElementProperty.db");
    EXPECT_EQ(mFrame.calls[6].text, L"就绪");
    EXPECT_EQ(entityIds().size(), 1u) << "an element without members makes nothing";
    bool nullLogged = false;
    for (const MfqLogLine& line : mLog->lines) nullLogged = nullLogged || line.message == L"元数据节点:NULL";
    EXPECT_TRUE(nullLogged);
}

TEST_F(ImportQmfTest, MissingFilesAndDamagedPackages) {
    // A path without a file answers 1, just as a good import does, and shows no message. Only the
    // end of the progress is sent.
    EXPECT_EQ(ImportQmfFile(TextOfPath(*mFolder / "missing.qmf"), &mFrame), 1);
    EXPECT_EQ(mFrame.calls, (std::vector<FrameCall>{{1625, -1, 0, {}}}));
    EXPECT_TRUE(mPrompts->messageBoxes().empty());

    // A damaged package: a message naming it and the damage, nothing imported,
    // only the progress end sent.
    const fs::path noMetadata = *mFolder / "no-metadata.qmf";
    // Copied to a name of its own because the next writePackage call writes to hand.qmf again.
    writeTestFile(noMetadata, readTestFile(writePackage("this is no JSON")));
    const std::string whole = readTestFile(writePackage("", [&](CrkPublishQMF& writer) {
        appendMesh(writer, "0", squareMesh(), false);
        writer.SetMetadataText("[{\"Gfn\":\"0\",\"Group\":[{\"Eles\":[{\"Id\":\"A\",\"Subcid\":{\"0-0-0\":{}}}]}]}]");
    }));
    const fs::path truncated = *mFolder / "truncated.qmf";
    // A zip archive keeps its central directory at the end, so the first half of the file has lost
    // it.
    writeTestFile(truncated, whole.substr(0, whole.size() / 2));
    const fs::path notZip = *mFolder / "text.qmf";
    writeTestFile(notZip, "this is no archive");
    for (const fs::path& package : {noMetadata, truncated, notZip}) {
        SCOPED_TRACE(package.string());
        // Cleared for each package, so that the counts below belong to one import and the box left
        // after the loop is that of the last package.
        mFrame.calls.clear();
        mPrompts->clear();
        EXPECT_EQ(importPackage(package), 0);
        EXPECT_EQ(mFrame.calls, (std::vector<FrameCall>{{1625, -1, 0, {}}}));
        EXPECT_TRUE(entityIds().empty());
        const std::vector<platform::MessageBoxRequest> boxes = mPrompts->messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(TextOfPath(package)), std::wstring::npos);
    }
    // The last package in the list is the text file, so this is the message for something that is
    // no archive at all.
    EXPECT_NE(mPrompts->messageBoxes()[0].text.find(L"压缩包已损坏"), std::wstring::npos);
    // The frame may be null for a path without a file.
    EXPECT_EQ(ImportQmfFile(TextOfPath(*mFolder / "missing.qmf"), nullptr), 1);
}

TEST_F(ImportQmfTest, BadPlacementsMembersAndTextureNamesCostOnlyTheirPart) {
    const fs::path package = writePackage("", [&](CrkPublishQMF& writer) {
        appendMesh(writer, "0", squareMesh(), true);
        // The picture really exists at the place "../outside.png" leads to from the image folder.
        // The import therefore has to refuse the name itself, not merely fail to find a file.
        WriteFileMakingFolders(writer.GetImagesFolder().parent_path() / "outside.png", "picture");
        const std::string key = writer.AddMaterial("FFFFFF", "../outside.png", 0, 1.0f, 0, 1, 0, 1, 0);
        const std::string identity = transformOf(RkGeMatrix());
        // Of the two placements "1,2,3" is dropped and the identity stays, which leaves one part.
        // "bad" does not split into three fields, file 0 has no mesh at position 9, and there is
        // no geometry file 9.
        writer.SetMetadataText("[{\"Gfn\":\"0\",\"Group\":[{\"Eles\":[{\"Id\":\"B\",\"Subcid\":{\"0-0-0\":{\"Mid\":\"" +
                               key + "\",\"Trs\":[\"1,2,3\",\"" + identity + "\"]},\"bad\":{},\"0-9-0\":{},\"9-0-0\":{}}}]}]}]");
    });

    EXPECT_EQ(importPackage(package), 1);

    const std::vector<ImportedEntity> entities = importedEntities();
    ASSERT_EQ(entities.size(), 1u);
    ASSERT_EQ(entities[0].parts.size(), 1u);
    EXPECT_TRUE(entities[0].parts[0].uvs.empty()) << "a texture outside the package is not attached";
    std::vector<std::wstring> missing;
    int placementLines = 0;
    int textureLines = 0;
    for (const MfqLogLine& line : mLog->lines) {
        if (line.line == 152) missing.push_back(line.message);
        if (line.message.find(L"放置矩阵无效") == 0) ++placementLines;
        if (line.message.find(L"贴图名称无效") == 0) ++textureLines;
    }
    // JsonCpp keeps the members of an object sorted by name, so the messages come in that order
    // and "bad" is last although it is written before the other two.
    EXPECT_EQ(missing, (std::vector<std::wstring>{L"0-9-0不存在", L"9-0-0不存在", L"bad不存在"}));
    // One line for "1,2,3" and none for the identity, so a bad placement is reported once and does
    // not take its neighbour with it.
    EXPECT_EQ(placementLines, 1);
    EXPECT_EQ(textureLines, 1);
}

// Exports a small model and answers the package.
class RoundTripTest : public ImportQmfTest {
protected:
    // Builds three entities that reach the package in different ways: T is a single mesh, M a
    // multi-mesh with two placed parts, and X a box whose triangles come from the drawn scene. The
    // round trip tests rely on these GUIDs and on T being the only one with a type code.
    fs::path exportModel() {
        HvSpTriMesh* mesh = newMesh({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {0, 1, 2});
        mesh->setColor(0x102030u);
        // Goes out as opacity 0.8 and comes back as 19, not 20, because the import cuts the
        // fraction.
        mesh->setTransparency(20);
        addEntity(mesh, L"T", L"网格");
        // The type code becomes the one stdProperty row of the package, which the later tests
        // follow through the GUID rewriting.
        SetEntityXDataText(EntityGuidIndex::Instance().FindEntity(L"T"), L"类型代码", L"0202");
        auto* multi = new HvMulSpTriMesh();
        // Both parts have the same points and triangles and differ only in placement, so the
        // second must come back 10 further along x.
        for (double x : {0.0, 10.0}) {
            HvSpTriMesh* part = newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {0, 1, 2, 1, 3, 2});
            RkGeMatrix placement = RkGeMatrix::translation(RkGeVector(x, 0, 0));
            part->SetHvDbEntityMartix(placement);
            part->setColor(0x0000FFu);
            multi->AddTriMesh(part);
        }
        addEntity(multi, L"M", L"多");
        // Geometry for the box, which has no mesh to export. The matrix moves the triangle by 7
        // along y, so the corners to expect after the import are (0,7,0), (1,7,0) and (0,7,1).
        DrawnPart face;
        face.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        face.indices = {0, 1, 2};
        face.matrix = RkGeMatrix::translation(RkGeVector(0, 7, 0));
        collectSceneGeometry(MakeDrawnGeometry({face}));
        auto* box = new HvSpBox();
        box->setColor(0x00FF00u);
        // This value has to come back as transparency 0, that is, opaque.
        box->setTransparency(0xFFFF);
        addEntity(box, L"X", L"盒");

        const fs::path package = *mFolder / "round.qmf";
        // The export asks for its target file, so the answer has to be waiting before
        // ExportPackage runs.
        mPrompts->queueFileName(TextOfPath(package));
        RkExportqmf_Xml exporter(*mFolder / "Config.ini", nullptr);
        // One classification node N holding T, M and X in this order. The tree sent to the frame
        // is checked against it.
        const std::wstring project =
            L"<Project Name=\"\"><Item Type=\"Node\" ID=\"N\" Name=\"类\"><Item ID=\"T\" Type=\"Entity\" ParentID=\"N\"/>"
            L"<Item ID=\"M\" Type=\"Entity\" ParentID=\"N\"/><Item ID=\"X\" Type=\"Entity\" ParentID=\"N\"/></Item>"
            L"</Project>";
        EXPECT_TRUE(exporter.ExportPackage(project, L"", L""));
        return package;
    }
};

// Each part's triangles as world points.
std::vector<std::vector<double>> worldTriangles(const DbObjectId& id) {
    std::vector<std::vector<double>> triangles;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return triangles;
    auto* multi = HvMulSpTriMesh::cast(object);
    // A failed cast gives null and ends the loop at once, so the object is still closed below and
    // the answer is empty.
    for (int i = 0; multi && i < multi->GetSubNum(); ++i) {
        HvSpTriMesh* part = multi->GetSubMesh(i);
        const KtArray<int>& faces = part->GetFaceIndexArray();
        std::vector<double> corners;
        // The index list is flat, three entries for each triangle, so a triangle adds nine numbers
        // to `corners`.
        for (int32_t k = 0; k < faces.length(); ++k) {
            // A copy, so that transforming the point leaves the mesh in the drawing unchanged.
            RkGePoint p = *part->PointArray()[faces[k]];
            p.transformBy(part->GetHvDbShapeMartix());
            corners.insert(corners.end(), {p.x, p.y, p.z});
        }
        triangles.push_back(corners);
    }
    object->close();
    return triangles;
}

TEST_F(RoundTripTest, ExportedModelsComeBackWithTheirTrianglesColoursAndClassification) {
    const fs::path package = exportModel();
    const std::vector<DbObjectId> before = entityIds();
    std::string tree;
    // The tree file is read while the frame is being called, because it lies in the import's
    // unpacked folder and the test does not count on it afterwards.
    mFrame.onCall = [&](const FrameCall& call) {
        if (call.message == 1624) tree = readTestFile(PathOfText(call.text));
    };

    ASSERT_EQ(importPackage(package), 1);

    const std::vector<ImportedEntity> entities = importedEntities(before);
    ASSERT_EQ(entities.size(), 3u);
    const std::map<std::wstring, std::wstring>& replaced = EntityGuidIndex::Instance().ReplacedGuidMap();
    ASSERT_EQ(replaced.size(), 3u) << "the originals hold the GUIDs still";
    // The originals are still in the drawing, so the copies get new GUIDs, and the map leads from
    // the GUID in the package to the new one.
    EXPECT_EQ(entities[0].guid, replaced.at(L"T"));
    EXPECT_EQ(entities[0].parts.at(0).colour, 0x102030u);
    EXPECT_EQ(entities[0].parts.at(0).transparency, 19) << "opacity 0.8 as a float truncates to 19";
    ASSERT_EQ(entities[1].parts.size(), 2u);
    EXPECT_EQ(entities[1].parts[1].colour, 0x0000FFu);
    EXPECT_EQ(entities[1].parts[1].transparency, 0);
    EXPECT_EQ(entities[2].parts.at(0).colour, 0x00FF00u);
    EXPECT_EQ(entities[2].parts.at(0).transparency, 0);

    // Triangles in world coordinates match the drawn / placed originals.
    const auto triangles = [](const std::vector<std::vector<double>>& parts) {
        std::vector<double> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<double> multiCorners = triangles(worldTriangles(EntityGuidIndex::Instance().FindEntity(replaced.at(L"M"))));
    // Each row is one part: the index list 0,1,2,1,3,2 gives two triangles with six corners, and
    // the second row is the first with 10 added to x.
    const std::vector<double> expectedMulti = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0,
                                               10, 0, 0, 11, 0, 0, 10, 1, 0, 11, 0, 0, 11, 1, 1, 10, 1, 0};
    ASSERT_EQ(multiCorners.size(), expectedMulti.size());
    for (std::size_t i = 0; i < expectedMulti.size(); ++i) EXPECT_NEAR(multiCorners[i], expectedMulti[i], 1e-6) << i;
    const std::vector<double> boxCorners = triangles(worldTriangles(EntityGuidIndex::Instance().FindEntity(replaced.at(L"X"))));
    EXPECT_EQ(boxCorners, (std::vector<double>{0, 7, 0, 1, 7, 0, 0, 7, 1}));

    Json::Value classification;
    ASSERT_TRUE(ParseJsonText(tree, classification));
    EXPECT_EQ(classification["Cid"][0]["Id"].asString(), "N");
    ASSERT_EQ(classification["Cid"][0]["Cid"].size(), 3u);
    // The children keep the order of the project text, so M follows T.
    EXPECT_EQ(classification["Cid"][0]["Cid"][1]["Id"].asString(), "M");
    // The type code went through the package database under the rewritten GUID, otherwise the copy
    // would not have it.
    EXPECT_EQ(xdataOf(EntityGuidIndex::Instance().FindEntity(replaced.at(L"T")), L"类型代码"), L"0202");
}

TEST_F(RoundTripTest, ASecondImportRewritesThePackageDatabaseBeforeTheTreeIsTaken) {
    const fs::path package = exportModel();
    // The originals already hold T, M and X, so even this first import gives out new GUIDs. They
    // are kept in `first` for comparison.
    ASSERT_EQ(importPackage(package), 1);
    const std::map<std::wstring, std::wstring> first = EntityGuidIndex::Instance().ReplacedGuidMap();
    // The model import command starts every import with an empty map.
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    std::vector<std::vector<std::string>> rowsAtTree;
    // Looks into the database at the moment the tree is announced. Rows that still had the old
    // GUIDs here would show that the rewriting came too late.
    mFrame.onCall = [&](const FrameCall& call) {
        if (call.message != 1624) return;
        // The tree file lies one folder below the package root, so two steps up lead to the root
        // and from there to Data.
        const fs::path database = PathOfText(call.text).parent_path().parent_path() / "Data" / "ElementProperty.db";
        rowsAtTree = QueryRows(database, "select ElementID,PropertyValue from stdProperty");
    };

    ASSERT_EQ(importPackage(package), 1);

    const std::map<std::wstring, std::wstring>& replaced = EntityGuidIndex::Instance().ReplacedGuidMap();
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_NE(replaced.at(L"T"), first.at(L"T")) << "the second copy gets a GUID of its own";
    // T is the only entity with a type code, so the table has this one row.
    ASSERT_EQ(rowsAtTree.size(), 1u);
    EXPECT_EQ(rowsAtTree[0], (std::vector<std::string>{platform::wideToUtf8(replaced.at(L"T")), "0202"}));
    EXPECT_EQ(xdataOf(EntityGuidIndex::Instance().FindEntity(replaced.at(L"T")), L"类型代码"), L"0202");
}

TEST_F(RoundTripTest, ALaterPackageIsRewrittenOnlyByThePairsOfItsOwnImport) {
    ASSERT_EQ(importPackage(exportModel()), 1);
    // The pair for T left by the first import. The second import must neither reuse this GUID nor
    // disturb the entity that holds it.
    const std::wstring earlierT = EntityGuidIndex::Instance().ReplacedGuidMap().at(L"T");
    // The map is not cleared: the earlier import's pairs are still there.
    const fs::path later = writePackage("", [&](CrkPublishQMF& writer) {
        appendMesh(writer, "0", squareMesh());
        appendMesh(writer, "0", squareMesh());
        const std::string identity = transformOf(RkGeMatrix());
        // T is taken in the drawing and has to be replaced, while Q1 is free and keeps its GUID.
        writer.SetMetadataText("[{\"Gfn\":\"0\",\"Group\":[{\"Eles\":[{\"Id\":\"T\",\"Subcid\":{\"0-0-0\":{\"Trs\":[\"" +
                               identity + "\"]}}},{\"Id\":\"Q1\",\"Subcid\":{\"0-1-0\":{\"Trs\":[\"" + identity +
                               "\"]}}}]}]}]");
        // The writer takes GBK texts.
        const std::string group = platform::utf8ToGbk("自定义属性");
        const std::string name = platform::utf8ToGbk("构件ID");
        writer.AddStdProperty("T", "Type", "EntType", "0303");
        writer.AddStdProperty("Q1", "Type", "EntType", "0404");
        writer.AddStdProperty("M", "Type", "EntType", "0505");  // an element of the earlier package only
        // A row with this name carries the element's own id as its value, so the rewriting has to
        // change both columns.
        writer.AddElementProperty("T", group, name, "T");
        writer.AddElementProperty("Q1", group, name, "Q1");
    });
    std::vector<std::vector<std::string>> stdRows;
    std::vector<std::vector<std::string>> elementRows;
    mFrame.onCall = [&](const FrameCall& call) {
        if (call.message != 1624) return;
        const fs::path database = PathOfText(call.text).parent_path().parent_path() / "Data" / "ElementProperty.db";
        // Ordered by the value, since the new GUID of T is not known beforehand and would make an
        // order by id unpredictable.
        stdRows = QueryRows(database, "select ElementID,PropertyValue from stdProperty order by PropertyValue");
        elementRows = QueryRows(database, "select ElementID,PropertyValue from ElementProperty order by rowid");
    };
    const std::vector<DbObjectId> before = entityIds();

    ASSERT_EQ(importPackage(later), 1);

    const std::vector<ImportedEntity> entities = importedEntities(before);
    ASSERT_EQ(entities.size(), 2u);
    const std::string laterT = platform::wideToUtf8(entities[0].guid);
    EXPECT_NE(entities[0].guid, L"T");
    EXPECT_NE(entities[0].guid, earlierT) << "the earlier copy of T keeps its GUID";
    EXPECT_EQ(entities[1].guid, L"Q1");
    // The map still holds a pair for M from the first import. Applying the whole map would change
    // the row of M, which this package's metadata does not contain.
    EXPECT_EQ(stdRows, (std::vector<std::vector<std::string>>{{laterT, "0303"}, {"Q1", "0404"}, {"M", "0505"}}))
        << "rows of elements this import did not replace stay as they are";
    EXPECT_EQ(elementRows, (std::vector<std::vector<std::string>>{{laterT, laterT}, {"Q1", "Q1"}}));
    EXPECT_EQ(xdataOf(EntityGuidIndex::Instance().FindEntity(entities[0].guid), L"类型代码"), L"0303");
    // The properties of the new package went to the new copy and left the earlier copy's 0202
    // alone.
    EXPECT_EQ(xdataOf(EntityGuidIndex::Instance().FindEntity(earlierT), L"类型代码"), L"0202");
}

TEST_F(ImportQmfTest, EachRowIsRewrittenOnceByThePairOfItsOwnId) {
    // A pair whose new GUID is another pair's old one must not carry a row on.
    const fs::path package = writePackage("[]", [](CrkPublishQMF& writer) {
        for (const char* id : {"A", "B", "C"}) {
            // The original id is stored as the value too, so that each row can still be recognised
            // after its ElementID has changed.
            writer.AddStdProperty(id, "Type", "EntType", id);
            writer.AddElementProperty(id, platform::utf8ToGbk("自定义属性"), platform::utf8ToGbk("构件ID"), id);
        }
    });
    const fs::path work = *mFolder / "unpacked";
    ASSERT_TRUE(ExtractArchive(package, work, L"ZIP"));
    fs::path database;
    // Searches by file name and so does not depend on where in the package the database lies.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work))
        if (entry.path().filename() == "ElementProperty.db") database = entry.path();
    ASSERT_FALSE(database.empty());

    // Updating pair after pair would carry row A to B, then to C and then to D, and all three rows
    // would end as D. Each row has to move by exactly one step.
    RewritePackageElementIds({{L"A", L"B"}, {L"B", L"C"}, {L"C", L"D"}}, database);

    EXPECT_EQ(QueryRows(database, "select ElementID,PropertyValue from stdProperty order by PropertyValue"),
              (std::vector<std::vector<std::string>>{{"B", "A"}, {"C", "B"}, {"D", "C"}}));
    // The value changes with the id here, unlike in stdProperty, because the row's name says that
    // the value is the element's id.
    EXPECT_EQ(QueryRows(database, "select ElementID,PropertyValue from ElementProperty order by rowid"),
              (std::vector<std::vector<std::string>>{{"B", "B"}, {"C", "C"}, {"D", "D"}}));
}

TEST_F(RoundTripTest, DamagedPackagesImportWhatIsSound) {
    const fs::path package = exportModel();
    const fs::path work = *mFolder / "unpacked";
    ASSERT_TRUE(ExtractArchive(package, work, L"ZIP"));
    // The sound texts of the three files to be damaged, kept so that each round starts from an
    // intact package.
    std::map<std::string, std::string> parts;
    for (const char* name : {"Elements/GeometryMetadata.json", "Elements/Materials.json", "Geometry/0"})
        parts[name] = readTestFile(work / name);
    std::mt19937 random(fuzzSeed(4242u));
    // Takes its argument by value, so the sound text in `parts` stays as it is.
    const auto mutate = [&](std::string bytes) {
        // Makes one to four edits. The check for an empty text matters because a cut at position 0
        // leaves nothing, and the remainder by a size of 0 is undefined.
        for (int edits = 1 + int(random() % 4); edits > 0 && !bytes.empty(); --edits) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.resize(at); break;
            // Repeats up to seven bytes in place, which gives doubled digits, brackets or keys.
            case 2: bytes.insert(at, bytes.substr(at, random() % 8)); break;
            // Flips one bit, which turns "A" into "a" and back, so names differ by case while the
            // text mostly stays well formed.
            default: bytes[at] = static_cast<char>(bytes[at] ^ 0x20); break;
            }
        }
        return bytes;
    };
    for (int round = 0, rounds = fuzzRounds(90); round < rounds; ++round) {
        SCOPED_TRACE(round);
        auto it = parts.begin();
        // The three files take turns by round: the metadata, the materials, then the geometry, in
        // the map's sorted order.
        std::advance(it, round % 3);
        writeTestFile(work / it->first, mutate(it->second));
        const fs::path damaged = *mFolder / "damaged.qmf";
        ASSERT_TRUE(CompressToArchive(damaged, work, L"ZIP"));
        const int result = importPackage(damaged);
        // The damage is random, so either result is accepted. What counts is that the import comes
        // to an end and answers one of its two values.
        EXPECT_TRUE(result == 0 || result == 1);
        // Put back before the next round, so that one file at a time is damaged.
        writeTestFile(work / it->first, it->second);
        // However the import ended, it must leave no entry whose name starts with '$' in the test
        // folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(mFolder->path()))
            ASSERT_NE(entry.path().filename().string().front(), '$') << round;
    }
}

}  // namespace

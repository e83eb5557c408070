// 3DS models as other programs write them, imported with 加载模型 clicked in
// the real main window: what comes in (parts, their points and triangles,
// where they lie, which carry a picture) and what a save and a reopen keep.
#include "viewer/shell/tests/StrataviewAppFixture.h"

#include "viewer/common/FileUtilities.h"

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGePoint.h"
#include "platform/ui/RibbonBar.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/RkDbTextureUnit.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace fs = std::filesystem;

namespace foreignmodels {

// What an imported model holds, as the checks compare it.
struct ModelSummary {
    struct Part {
        int points;
        int triangles;
        bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;
    RkGePoint low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max()};
    RkGePoint high{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                   -std::numeric_limits<double>::max()};
    int textured = 0;  // parts that carry a picture
};

// The parts of the multi-mesh with their points where the drawing places
// them; a part without points counts as a part of none.
ModelSummary summaryOf(HvMulSpTriMesh& model) {
    ModelSummary summary;
    for (int i = 0; i < model.GetSubNum(); ++i) {
        HvSpTriMesh* part = model.GetSubMesh(i);
        if (!part) continue;
        summary.parts.push_back({int(part->PointArray().length()), int(part->FaceIndexArray().length())});
        summary.textured += part->MaterialTextureTableRecordId().isPtNULL() ? 0 : 1;
        const RkGeMatrix placement = part->GetHvDbShapeMartix() * model.GetHvDbShapeEntityMartix();
        for (int32_t k = 0; k < part->PointArray().length(); ++k) {
            const RkGePoint placed = *part->PointArray()[k] * placement;
            summary.low = {std::min(summary.low.x, placed.x), std::min(summary.low.y, placed.y),
                           std::min(summary.low.z, placed.z)};
            summary.high = {std::max(summary.high.x, placed.x), std::max(summary.high.y, placed.y),
                            std::max(summary.high.z, placed.z)};
        }
    }
    return summary;
}

class ForeignModelsTest : public StrataviewAppTest {
protected:
    // The drawing's one entity, a multi-mesh; null (a failure) otherwise.
    HvMulSpTriMesh* onlyModel() {
        const std::vector<DbObjectId> ids = allEntityIds();
        EXPECT_EQ(ids.size(), 1u);
        HvMulSpTriMesh* model = ids.size() == 1 ? HvMulSpTriMesh::cast(ids[0].object()) : nullptr;
        EXPECT_NE(model, nullptr);
        return model;
    }

    // A new document and a folder of the model's own holding a copy of it
    // and of checker.png under the name `picture`.
    fs::path newDocumentWithCopy(const fs::path& data, const std::string& file, const std::string& picture) {
        EXPECT_TRUE(document().OnNewDocument());
        const fs::path folder = mFolder / file;
        fs::create_directories(folder);
        fs::copy_file(data / file, folder / file);
        fs::copy_file(data / "checker.png", folder / picture);
        return folder;
    }

    // The model imported through the ribbon, without a message box; null
    // (a failure) when it did not come in as the drawing's one entity.
    HvMulSpTriMesh* importedModel(const fs::path& file) {
        mResponder->clear();
        clickImport(file);
        for (const auto& box : messageBoxes()) ADD_FAILURE() << platform::wideToUtf8(box.text);
        return onlyModel();
    }
};

void expectSummary(const ModelSummary& got, const ModelSummary& want) {
    EXPECT_EQ(got.parts.size(), want.parts.size()) << "a part for each object and material with triangles";
    const auto text = [](const std::vector<ModelSummary::Part>& parts) {
        std::string out;
        for (const ModelSummary::Part& part : parts)
            out += " (" + std::to_string(part.points) + " points, " + std::to_string(part.triangles) + " triangles)";
        return out;
    };
    EXPECT_EQ(text(got.parts), text(want.parts));
    for (const auto& [gotCorner, wantCorner] : {std::pair{got.low, want.low}, std::pair{got.high, want.high}}) {
        EXPECT_NEAR(gotCorner.x, wantCorner.x, 1e-3);
        EXPECT_NEAR(gotCorner.y, wantCorner.y, 1e-3);
        EXPECT_NEAR(gotCorner.z, wantCorner.z, 1e-3);
    }
    EXPECT_EQ(got.textured, want.textured);
}

TEST_F(ForeignModelsTest, ModelsOfOtherWritersComeInWholeWhereTheyLieAndStaySoAfterAReopen) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path data = fs::path(source) / "viewer/shell/tests/data/foreign";
    // A beam 10 x 4 x 2 turned a quarter about z and moved to (100, 50, 0):
    // its points lie there in the file, and its mesh matrix says so again.
    const ModelSummary beam{{{8, 12}}, {96, 50, 0}, {100, 60, 2}, 0};
    const struct {
        const char* file;
        const char* form;
        ModelSummary want;
    } cases[] = {
        // Two boxes from an OBJ file with two materials, one naming checker.png:
        // an object per material, the key framer's nodes without ids, a node
        // for each OBJ object that names no object of the editor data.
        {"two_assimp.3ds", "assimp's writer", {{{8, 4}, {4, 2}, {4, 2}}, {0, 0, 0}, {110, 10, 5}, 2}},
        // The same from OpenSceneGraph's writer (which turns OBJ's y up to z):
        // a dummy root node and a node with every track for each object,
        // smoothing groups, the materials' every colour and shading chunk.
        {"two_osg.3ds", "OpenSceneGraph's writer", {{{4, 2}, {8, 4}, {4, 2}}, {0, -5, 0}, {110, 0, 10}, 2}},
        {"turned_keyframed.3ds", "a mesh matrix and a key framer that places the node as it", beam},
        {"turned_nokeyframer.3ds", "a mesh matrix and no key framer", beam},
        // The beam's node a child of a dummy node, each keeping a part of
        // the placement; an object without points and a light beside it.
        {"hierarchy.3ds", "a node hierarchy, an empty object and a light", beam},
        // A pentagon of three triangles and one more, two of them of one
        // material, one of another and one of none: a part for each.
        {"multi_material.3ds", "an object of two materials and faces of none", {{{3, 1}, {4, 2}, {3, 1}}, {0, 0, 0}, {10, 15, 0}, 0}},
        // The square and pentagon at the origin and the beam: the key framer
        // names only the square's object, or only a camera and its target.
        {"partial_nodes.3ds", "a key framer naming one of two objects", {{{8, 4}, {24, 12}}, {0, 0, 0}, {100, 60, 2}, 0}},
        {"camera_nodes_only.3ds", "a key framer of a camera only", {{{8, 4}, {24, 12}}, {0, 0, 0}, {100, 60, 2}, 0}},
        // A square (from an OBJ file, by assimp's writer) whose material
        // names its picture by the short name "TEXTUR~1.JPG" of the
        // "texture image.jpg" beside it, as models made on Windows do.
        {"short_name.3ds", "a picture named by its short name", {{{4, 2}}, {0, 0, 0}, {10, 10, 0}, 1}},
    };
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.form);
        const fs::path folder = newDocumentWithCopy(data, c.file, "checker.png");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / "texture image.jpg").string()), "JPG"));
        HvMulSpTriMesh* model = importedModel(folder / c.file);
        ASSERT_NE(model, nullptr);
        expectSummary(summaryOf(*model), c.want);

        const fs::path drawing = folder / "saved.hvb";
        ASSERT_TRUE(document().OnSaveDocument(TextOfPath(drawing)));
        ASSERT_TRUE(document().OnNewDocument());
        ASSERT_TRUE(document().OnOpenDocument(TextOfPath(drawing)));
        EXPECT_TRUE(messageBoxes().empty());
        SCOPED_TRACE("saved and opened again");
        model = onlyModel();
        ASSERT_NE(model, nullptr);
        expectSummary(summaryOf(*model), c.want);
    }
}

// Each part of the model shows its picture, every point with the mapping
// coordinates (x / 20, y / 10) the files of make_mapped_3ds.py give the
// points of their 20 x 10 strip.
void expectStripMapping(HvMulSpTriMesh& model) {
    for (int i = 0; i < model.GetSubNum(); ++i) {
        HvSpTriMesh* part = model.GetSubMesh(i);
        ASSERT_NE(part, nullptr);
        SCOPED_TRACE("part " + std::to_string(i));
        auto* record = HvDbMaterialTextureTableRecord::cast(part->MaterialTextureTableRecordId().object());
        ASSERT_NE(record, nullptr);
        RkDbTextureUnit* unit = record->getTextureUnit(0);
        ASSERT_NE(unit, nullptr);
        const KtArray<vec2d*>& coordinates = unit->TextureCoordArray();
        ASSERT_EQ(coordinates.length(), part->PointArray().length());
        const RkGeMatrix placement = part->GetHvDbShapeMartix() * model.GetHvDbShapeEntityMartix();
        for (int32_t k = 0; k < coordinates.length(); ++k) {
            const RkGePoint placed = *part->PointArray()[k] * placement;
            EXPECT_NEAR(coordinates[k]->x, placed.x / 20, 1e-5) << "point " << k;
            EXPECT_NEAR(coordinates[k]->y, placed.y / 10, 1e-5) << "point " << k;
        }
    }
}

// Models of a 20 x 10 strip with mapping coordinates
// (tests/data/foreign/make_mapped_3ds.py), imported through the window: one
// object of two textured materials over faces taken in turn, smoothing
// groups parting its points along their seam, the materials after the
// object, comes in as a part for each material and smoothing group (one
// triangle each, as the scene library parts them); one whose picture has a
// long name with blanks and a comma, past the 8.3 names, finds that picture.
// Each part shows its picture with the mapping coordinates of its points.
TEST_F(ForeignModelsTest, MappingCoordinatesStayWithTheirPointsInEveryMaterialsPart) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path data = fs::path(source) / "viewer/shell/tests/data/foreign";
    const struct {
        const char* file;
        const char* picture;
        ModelSummary want;
    } cases[] = {
        {"mapped_materials.3ds", "checker.png", {{{3, 1}, {3, 1}, {3, 1}, {3, 1}}, {0, 0, 0}, {20, 10, 0}, 4}},
        {"long_picture_name.3ds", "wood planks, diffuse colour 2048.png", {{{6, 4}}, {0, 0, 0}, {20, 10, 0}, 1}},
    };
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = newDocumentWithCopy(data, c.file, c.picture);
        HvMulSpTriMesh* model = importedModel(folder / c.file);
        ASSERT_NE(model, nullptr);
        expectSummary(summaryOf(*model), c.want);
        expectStripMapping(*model);
    }
}

}  // namespace foreignmodels

// Material textures on the scene geometry of entities drawn through the
// scene model, and the material-texture draw's own operations, with texture
// and material-texture records in the session's database.
#include "GraphicsTestSupport.h"
#include "TextureTestSupport.h"

#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbTextureUnit.h"
#include "graphics/gs_osg/BoxMergingGeode.h"
#include "graphics/gs_osg/RkGsMaterialTexOperator.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/SharedStateSets.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpTriMesh.h"

#include <osg/CullFace>
#include <osg/TexGen>
#include <osg/Texture2D>
#include <osg/TriangleIndexFunctor>

namespace {

using TexCoord = std::pair<float, float>;
using Face = HvDbMaterialTextureTableRecord::TextureFaceType;
using Mesh = HvDbMaterialTextureTableRecord::TriMeshType;

constexpr Face kNoFaceType = static_cast<Face>(0);
// Many expected coordinates are lengths divided by this side, for example 4 / 8 = 0.5, so they
// change along with it.
constexpr int kPictureSide = 8;

// Most tests follow one path: add an entity to the session's database, give it a record with
// dress(), add texture units to the record, then call handOver(). Only after that can geodeOf()
// and wrappedOf() find what was drawn in the scene. The others call the material-texture draw
// directly and need no scene.
class MaterialTextureDrawTest : public SessionTest {
protected:
    // The base class comes first because the texture record goes into the session's database. If
    // an ASSERT fails here, GoogleTest does not run the test body.
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(writeQuadrantPicture(mFolder / "stone.png", kPictureSide, kPictureSide));
        mTexture = addTextureRecord(db(), mFolder / "stone.png");
        ASSERT_FALSE(mTexture.isNull());
    }

    // A material record of the face and mesh type, on the entity.
    HvDbMaterialTextureTableRecord* dress(RkDbEntity* entity, Face face, Mesh mesh = Mesh::kTriMesh0) {
        DbObjectId id;
        // The counter gives every record of a test its own name, "Stone 1", "Stone 2" and so on,
        // as several records go into one database.
        const std::wstring name = L"Stone " + std::to_wstring(++mRecords);
        HvDbMaterialTextureTableRecord* record = addMaterialRecord(db(), name.c_str(), face, mesh, id);
        // Without an entity the record is only added to the database.
        if (entity) entity->MaterialTextureTableRecordId(id);
        return record;
    }
    // The geode the entity drew into.
    static osg::Geode* geodeOf(const RkDbEntity* entity) {
        // The entity's group holds the drawing as its first child, and the geode is the first
        // child of that. Null means there is no such group or its first child is no geode.
        osg::Group* draw = scenegraph::childGroupAt(groupOf(entity), 0);
        return draw ? draw->getChild(0)->asGeode() : nullptr;
    }
    // The one geometry culled in place of the geode's first box, or null.
    static const osg::Geometry* mergedFacesOf(osg::Geode* geode) {
        const auto* merging = dynamic_cast<const BoxMergingGeode*>(geode);
        // The merged geometry is looked up by the first face it replaces. Tests read null as "not
        // merged", which also covers a geode of another class and an empty one.
        return merging && geode->getNumDrawables() > 0 ? merging->mergedFacesOf(geode->getDrawable(0)) : nullptr;
    }
    // The geometry the frame made current (wrapped for the shape matrix).
    static osg::Geometry* wrappedOf(const RkDbEntity* entity) {
        // This geometry hangs under a node of its own and not in the geode of geodeOf(), so a test
        // that counts drawables has to look in both places.
        osg::Node* wrapped = findNamed(groupOf(entity), "RkTransGeo");
        return wrapped && wrapped->asGeode() ? wrapped->asGeode()->getDrawable(0)->asGeometry() : nullptr;
    }
    // Takes a node so that drawables can be passed as they are. Null covers a missing node, a
    // missing state set and a unit without a 2D texture.
    static osg::Texture2D* textureOf(osg::Node* node, unsigned int unit = 0) {
        osg::StateSet* state = node ? node->getStateSet() : nullptr;
        return state ? dynamic_cast<osg::Texture2D*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE))
                     : nullptr;
    }
    static std::vector<TexCoord> texCoordsOf(const osg::Geometry* geometry, unsigned int unit = 0) {
        std::vector<TexCoord> uv;
        // A missing array, or one of another type, gives an empty list, so a comparison fails
        // cleanly where a cast pointer would crash.
        if (const auto* array = dynamic_cast<const osg::Vec2Array*>(geometry->getTexCoordArray(unit))) {
            for (const osg::Vec2& c : *array) uv.emplace_back(c.x(), c.y());
        }
        return uv;
    }
    // The unit keeps its coordinates as doubles. They are narrowed to float so that they compare
    // equal to those in the geometry.
    static std::vector<TexCoord> unitCoordsOf(const RkDbTextureUnit* unit) {
        std::vector<TexCoord> uv;
        const KtArray<vec2d*>& coordinates = unit->TextureCoordArray();
        for (int32_t i = 0; i < coordinates.length(); ++i)
            uv.emplace_back(static_cast<float>(coordinates[i]->x), static_cast<float>(coordinates[i]->y));
        return uv;
    }
    static HvSpBox* newBox() {
        auto* box = new HvSpBox();
        box->LengthX(2);
        box->LengthY(2);
        box->LengthZ(2);
        return box;
    }
    // A 2 × 2 square mesh of two triangles.
    static HvSpTriMesh* newSquareMesh() {
        auto* mesh = new HvSpTriMesh();
        KtArray<RkGePoint> points;
        for (RkGePoint p : {RkGePoint(0, 0, 0), RkGePoint(2, 0, 0), RkGePoint(0, 2, 0), RkGePoint(2, 2, 0)})
            points.append(p);
        mesh->PointArray(points);
        KtArray<int> faces;
        // Three indices a triangle, both running counter-clockwise seen from +z. Vertices 1 and 2
        // are shared, which matters where a mesh type works triangle by triangle.
        for (int i : {0, 1, 2, 1, 3, 2}) faces.append(i);
        mesh->FaceIndexArray(faces);
        return mesh;
    }

    TestFolder mFolder;
    DbObjectId mTexture;
    int mRecords = 0;
};

TEST_F(MaterialTextureDrawTest, ABoxUnitTexturesTheFaceItNamesOnly) {
    SysLogRecorder log;
    RkDbEntity* box = addEntity(newBox());
    // The last argument is the number of the face that gets the texture. The second box's unit
    // names 9, and a box has only faces 0 to 5, so that box stays bare.
    addTextureUnit(dress(box, Face::kFacePerTriangle), mTexture, 2);
    RkDbEntity* unnamed = addEntity(newBox());
    addTextureUnit(dress(unnamed, Face::kFacePerTriangle), mTexture, 9);
    mSession->handOver();

    osg::Geode* faces = geodeOf(box);
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->getNumDrawables(), 6u);
    // Compares presence with i == 2, so a texture on a wrong face fails as well as a missing one
    // on face 2.
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(textureOf(faces->getDrawable(i)) != nullptr, i == 2) << "face " << i;
    osg::Texture2D* texture = textureOf(faces->getDrawable(2));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->getImage(), nullptr);
    EXPECT_EQ(texture->getImage()->s(), kPictureSide);
    EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_BORDER);
    EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_R), osg::Texture::CLAMP_TO_BORDER);
    EXPECT_EQ(texture->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texture->getFilter(osg::Texture::MAG_FILTER), osg::Texture::LINEAR);
    // The four corners span 0 to 1 both ways, so the face shows the whole picture once.
    EXPECT_EQ(texCoordsOf(faces->getDrawable(2)->asGeometry()), (std::vector<TexCoord>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));

    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(textureOf(geodeOf(unnamed)->getDrawable(i)), nullptr);

    // One line per texture put on; the record's picture was there.
    EXPECT_EQ(log.count("has texture!"), 1);
    // The whole log entry is compared, with its level and the source position given along with it,
    // so a change in what the draw passes to the log shows here.
    for (const SysLogRecorder::Line& line : log.lines()) {
        if (line.text != "has texture!\n") continue;
        EXPECT_EQ(line.level, 3);
        EXPECT_EQ(line.file, "gs_osg/RkGsOsgMaterialTextureDraw");
        EXPECT_EQ(line.line, 98);
        EXPECT_EQ(line.function, "RkGsOsgMaterialTextureDraw::DrawTexture2d");
    }
}

TEST_F(MaterialTextureDrawTest, APlainBoxKeepsItsSixFacesAndIsCulledAsOneGeometryOfThem) {
    RkDbEntity* plain = addEntity(newBox());
    RkDbEntity* dressed = addEntity(newBox());
    addTextureUnit(dress(dressed, Face::kFacePerTriangle), mTexture, 2);
    mSession->handOver();

    osg::Geode* faces = geodeOf(dressed);
    osg::Geode* one = geodeOf(plain);
    ASSERT_NE(faces, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(faces->getNumDrawables(), 6u);
    ASSERT_EQ(one->getNumDrawables(), 6u);
    // A geometry is drawn with a single state set, so a box with a texture on one face only cannot
    // be drawn as one geometry. The dressed box therefore offers none.
    EXPECT_EQ(mergedFacesOf(faces), nullptr);
    const osg::Geometry* box = mergedFacesOf(one);
    ASSERT_NE(box, nullptr);
    // The merged geometry is no child of the geode. The geode still counts six drawables, and code
    // that walks them meets only the faces.
    EXPECT_EQ(box->getNumParents(), 0u);
    ASSERT_EQ(box->getNumPrimitiveSets(), 1u);
    const auto* quads = dynamic_cast<const osg::DrawArrays*>(box->getPrimitiveSet(0));
    ASSERT_NE(quads, nullptr);
    EXPECT_EQ(quads->getMode(), static_cast<GLenum>(GL_QUADS));
    EXPECT_EQ(quads->getFirst(), 0);
    // Six faces of four corners each.
    EXPECT_EQ(quads->getCount(), 24);
    EXPECT_EQ(box->getNormalBinding(), osg::Array::BIND_PER_VERTEX);
    // Without a state set of its own the merged geometry is drawn under whatever state the nodes
    // above it set, as are faces that have none.
    EXPECT_EQ(box->getStateSet(), nullptr);
    EXPECT_EQ(box->getTexCoordArray(0), nullptr);
    EXPECT_EQ(box->getUseDisplayList(), one->getDrawable(0)->getUseDisplayList());

    // The six faces in face order, each with its own normals.
    std::vector<osg::Vec3> vertices;
    std::vector<osg::Vec3> normals;
    // Builds the expected arrays by joining the faces in order, so that face i takes elements 4i
    // to 4i + 3 of the merged geometry.
    for (unsigned int i = 0; i < 6; ++i) {
        const osg::Geometry* face = one->getDrawable(i)->asGeometry();
        const auto* v = static_cast<const osg::Vec3Array*>(face->getVertexArray());
        const auto* n = static_cast<const osg::Vec3Array*>(face->getNormalArray());
        vertices.insert(vertices.end(), v->begin(), v->end());
        normals.insert(normals.end(), n->begin(), n->end());
    }
    const auto* boxVertices = static_cast<const osg::Vec3Array*>(box->getVertexArray());
    const auto* boxNormals = static_cast<const osg::Vec3Array*>(box->getNormalArray());
    EXPECT_EQ(std::vector<osg::Vec3>(boxVertices->begin(), boxVertices->end()), vertices);
    EXPECT_EQ(std::vector<osg::Vec3>(boxNormals->begin(), boxNormals->end()), normals);
    // Corners 0 and 7 of an osg::BoundingBox are its minimum and maximum, so these two comparisons
    // cover the whole box.
    EXPECT_EQ(box->getBoundingBox().corner(0), one->getBoundingBox().corner(0));
    EXPECT_EQ(box->getBoundingBox().corner(7), one->getBoundingBox().corner(7));

    // Drawn: the one geometry in place of the plain box's faces, the dressed
    // box's six faces as they are.
    const std::vector<CulledDrawable> culled = culledDrawables(root());
    EXPECT_EQ(timesCulled(culled, box), 1u);
    for (unsigned int i = 0; i < 6; ++i) {
        EXPECT_EQ(timesCulled(culled, one->getDrawable(i)), 0u) << "face " << i;
        EXPECT_EQ(timesCulled(culled, faces->getDrawable(i)), 1u) << "face " << i;
    }
}

// Inside one geometry the faces are drawn in the order they are stored, whatever the view. Culled
// one by one, each see-through face remains a drawable of its own.
TEST_F(MaterialTextureDrawTest, ASeeThroughBoxIsCulledFaceByFace) {
    HvDbLayerTableRecord* clear = nullptr;
    const DbObjectId clearLayer = addLayer(L"Clear", 0, 0, 255, &clear);
    // Written, the layer's transparency reaches its group in the scene.
    clear->setTrans(40);
    clear->setOpenMode(KtDb::kForWrite);
    clear->close();
    const DbObjectId solidLayer = addLayer(L"Solid", 0, 255, 0);
    struct Case {
        const char* what;
        uint16_t transparency;
        DbObjectId layer;
        bool faceByFace;
    };
    // A transparency of 256 leaves the choice to the layer. A value of the box's own wins over the
    // layer, so 0 stays opaque on a layer set to 40, and 150 counts as opaque too.
    const Case cases[] = {
        {"its own transparency", 50, DbObjectId(), true},
        {"the layer's transparency", 256, clearLayer, true},
        {"an opaque layer's", 256, solidLayer, false},
        {"opaque on a see-through layer", 0, clearLayer, false},
        {"beyond 100 per cent, drawn opaque", 150, DbObjectId(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RkDbEntity* box = newBox();
        // Set before the box is added, so its first drawing already has it. A change after drawing
        // is the subject of the next test.
        box->setTransparency(c.transparency);
        addEntity(box, c.layer);
        mSession->handOver();
        osg::Geode* geode = geodeOf(box);
        ASSERT_NE(geode, nullptr);
        ASSERT_EQ(geode->getNumDrawables(), 6u);
        const std::vector<CulledDrawable> culled = culledDrawables(root());
        // Boxes of earlier rows are still in the scene. They do not disturb the counts, which ask
        // for this box's own drawables.
        EXPECT_EQ(timesCulled(culled, mergedFacesOf(geode)), c.faceByFace ? 0u : 1u);
        for (unsigned int i = 0; i < 6; ++i)
            EXPECT_EQ(timesCulled(culled, geode->getDrawable(i)), c.faceByFace ? 1u : 0u) << "face " << i;
    }
}

TEST_F(MaterialTextureDrawTest, ABoxThatTurnsSeeThroughLaterIsCulledFaceByFace) {
    HvDbLayerTableRecord* layer = nullptr;
    const DbObjectId layerId = addLayer(L"Turning", 0, 0, 255, &layer);
    RkDbEntity* own = addEntity(newBox());
    RkDbEntity* byLayer = newBox();
    // This box takes its transparency from the layer, so the two boxes cover both ways in which a
    // drawn box can turn see-through.
    byLayer->setTransparency(256);
    addEntity(byLayer, layerId);
    mSession->handOver();
    // The geode and faces of the first drawing. Finding the same pointers later shows that only
    // the choice made at culling changed and nothing was drawn anew.
    struct Drawn {
        osg::Geode* geode;
        std::vector<const osg::Drawable*> faces;
    };
    std::vector<Drawn> boxes;
    for (RkDbEntity* entity : {own, byLayer}) {
        osg::Geode* geode = geodeOf(entity);
        ASSERT_NE(geode, nullptr);
        ASSERT_EQ(geode->getNumDrawables(), 6u);
        // Both boxes must start out merged, or the change to single faces would prove nothing.
        ASSERT_NE(mergedFacesOf(geode), nullptr);
        boxes.push_back({geode, {}});
        for (unsigned int i = 0; i < 6; ++i) boxes.back().faces.push_back(geode->getDrawable(i));
    }
    // Whether each box is drawn face by face (true) or as its one geometry,
    // its faces still the geode's.
    auto faceByFace = [this, &boxes](const char* when, bool expected) {
        SCOPED_TRACE(when);
        const std::vector<CulledDrawable> culled = culledDrawables(root());
        for (const Drawn& box : boxes) {
            // An ASSERT that fails here leaves only the lambda, not the test.
            ASSERT_EQ(box.geode->getNumDrawables(), 6u);
            EXPECT_EQ(timesCulled(culled, mergedFacesOf(box.geode)), expected ? 0u : 1u);
            for (unsigned int i = 0; i < 6; ++i) {
                EXPECT_EQ(box.geode->getDrawable(i), box.faces[i]);
                EXPECT_EQ(timesCulled(culled, box.faces[i]), expected ? 1u : 0u) << "face " << i;
            }
        }
    };
    faceByFace("opaque", false);

    // Its own transparency, then its layer's, without a redraw.
    own->setOpenMode(KtDb::kForWrite);
    own->setTransparency(30);
    own->close();
    layer->setTrans(40);
    layer->setOpenMode(KtDb::kForWrite);
    layer->close();
    // The changes to the box and to the layer are handed over together, and the scene is looked at
    // only after that.
    mSession->handOver();
    faceByFace("see-through", true);

    // The way back is checked too: with both values at 0 the merged geometry must take the place
    // of the same six faces again.
    own->setOpenMode(KtDb::kForWrite);
    own->setTransparency(0);
    own->close();
    layer->setTrans(0);
    layer->setOpenMode(KtDb::kForWrite);
    layer->close();
    mSession->handOver();
    faceByFace("opaque again", false);
}

TEST_F(MaterialTextureDrawTest, ATextureGivenToADrawnPlainBoxGoesOnTheFaceItNamesAtTheRedraw) {
    RkDbEntity* box = addEntity(newBox());
    mSession->handOver();
    ASSERT_EQ(geodeOf(box)->getNumDrawables(), 6u);
    // The box is first drawn plain and merged, so the texture below has to undo that state.
    ASSERT_NE(mergedFacesOf(geodeOf(box)), nullptr);

    box->setOpenMode(KtDb::kForWrite);
    addTextureUnit(dress(box, Face::kFacePerTriangle), mTexture, 2);
    // Called after the record and its unit are in place and before close(), so the redraw at
    // handOver() finds the texture.
    box->ChangeAttribute(1);
    box->close();
    mSession->handOver();

    // Looked up afresh, because nothing found before the redraw can be relied on after it.
    osg::Geode* faces = geodeOf(box);
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->getNumDrawables(), 6u);
    EXPECT_EQ(mergedFacesOf(faces), nullptr);
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(textureOf(faces->getDrawable(i)) != nullptr, i == 2) << "face " << i;
    EXPECT_EQ(texCoordsOf(faces->getDrawable(2)->asGeometry()), (std::vector<TexCoord>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));
    // With the texture on one face the box is no longer merged, so each face is culled once by
    // itself.
    const std::vector<CulledDrawable> culled = culledDrawables(root());
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(timesCulled(culled, faces->getDrawable(i)), 1u) << "face " << i;
}

TEST_F(MaterialTextureDrawTest, CylinderSideAndCaps) {
    auto* cylinder = new HvSpCylinder();
    cylinder->Radius(1);
    cylinder->Height(3);
    addEntity(cylinder);
    HvDbMaterialTextureTableRecord* record = dress(cylinder, kNoFaceType);
    // The units name parts 2 and 0. No unit names 1, and the second cap is the part left without a
    // texture.
    addTextureUnit(record, mTexture, 2);
    addTextureUnit(record, mTexture, 0);
    mSession->handOver();

    osg::Geode* geode = geodeOf(cylinder);
    osg::Geometry* sideStrip = wrappedOf(cylinder);
    ASSERT_NE(geode, nullptr);
    // The side is the frame's current geometry and sits under its own node, so of the three parts
    // only the two caps are counted in the geode.
    ASSERT_EQ(geode->getNumDrawables(), 2u) << "the caps; the side is wrapped for the shape matrix";
    ASSERT_NE(sideStrip, nullptr);
    const std::vector<TexCoord> side = texCoordsOf(sideStrip);
    // 38 vertices are 19 pairs: 18 segments and a last pair that repeats the first place on the
    // seam. The repeat lets s run from 0 to 1 without jumping back; a cap needs only its 18
    // corners.
    ASSERT_EQ(side.size(), 38u) << "the side strip";
    EXPECT_EQ(side.front(), TexCoord(0, 1));
    EXPECT_EQ(side.back(), TexCoord(1, 0));
    EXPECT_NE(textureOf(sideStrip), nullptr);
    EXPECT_EQ(texCoordsOf(geode->getDrawable(0)->asGeometry()).size(), 18u) << "the top cap";
    EXPECT_NE(textureOf(geode->getDrawable(0)), nullptr);
    EXPECT_EQ(textureOf(geode->getDrawable(1)), nullptr);
}

// Draws the same square once per mesh type; a row lists the coordinates of vertices 0 to 3. For
// kTriMesh0 a side of 2 gives 2 × 40 / 8 = 10. For kTriMeshExtents it gives 2 / 2 = 1, doubled
// along s by the repeat. For kTriMeshUnit t runs downwards, so the corner at (0, 0) gets t = 1.
TEST_F(MaterialTextureDrawTest, MeshTypesOfATriangleMesh) {
    struct Case {
        Mesh mesh;
        std::vector<TexCoord> expected;
    };
    // A square of 2 × 2 in two triangles (0,1,2), (1,3,2); an 8 × 8 picture.
    const Case cases[] = {
        // Each triangle in its own frame, times 40 over the picture's size;
        // shared corners keep the second triangle's.
        {Mesh::kTriMesh0, {{0, 0}, {0, -10}, {10, 0}, {10, -10}}},
        {Mesh::kTriMesh1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        // The entity's extents, repeated twice along s.
        {Mesh::kTriMeshExtents, {{0, 0}, {2, 0}, {0, 1}, {2, 1}}},
        // The unit's image extent from (0, 0), 2 × 2.
        {Mesh::kTriMeshUnit, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mesh));
        RkDbEntity* mesh = addEntity(newSquareMesh());
        RkDbTextureUnit* unit = addTextureUnit(dress(mesh, Face::kFacePerTriangle, c.mesh), mTexture, 0);
        // Every row gets the same repeat, image extent and origin, though not every mesh type uses
        // them: the repeat of 2 shows only in the kTriMeshExtents row.
        RepeatStruct repeat;
        repeat.repeatS = 2;
        unit->SetRepeatStruct(repeat);
        const RkGePoint2d origin(0, 0);
        unit->SetImagesExtendsPro(&origin, 2, 2);
        unit->SetOrginImageST(1, 1);
        mSession->handOver();

        osg::Geometry* surface = wrappedOf(mesh);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(texCoordsOf(surface), c.expected);
        // The coordinates worked out at the draw are written back to the unit, and its update flag
        // is cleared along with that.
        EXPECT_EQ(unitCoordsOf(unit), c.expected) << "kept in the unit";
        EXPECT_FALSE(unit->updateTexCoords());
        osg::Texture2D* texture = textureOf(surface);
        ASSERT_NE(texture, nullptr);
        // Mesh coordinates can leave the range 0 to 1, up to 10 in the first row, so the texture
        // must repeat. The box faces, which stay inside that range, clamp to the border.
        EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_T), osg::Texture::REPEAT);
    }
}

// Drives a frame of its own, without the scene. The order matters: applyEntityMaterial() binds the
// record, setCurrentGeometry() names the target, and endEntity() puts the texture on and unbinds
// the record.
TEST_F(MaterialTextureDrawTest, TriangleBoundsOnAGeometryWithoutMeshLists) {
    RkVistacoreDraw draw;
    RkVistacoreGeometry* frame = draw.geometryFrame();
    RkDbEntity* box = addEntity(newBox());
    RkDbTextureUnit* unit = addTextureUnit(dress(box, Face::kFacePerTriangle, Mesh::kTriMesh1), mTexture, 0);
    ASSERT_TRUE(frame->applyEntityMaterial(box));

    // A strip of two triangles: its corners are collected, three a triangle.
    osg::ref_ptr<osg::Geometry> strip = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (osg::Vec3 v : {osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0), osg::Vec3(1, 1, 0)})
        vertices->push_back(v);
    strip->setVertexArray(vertices);
    strip->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    // Only the geometry is set and no mesh lists are given, so the corners have to come from the
    // strip itself.
    frame->materialTextureDraw()->setCurrentGeometry(strip);
    EXPECT_EQ(frame->endEntity(), 1);

    // The strip draws two triangles, 2 × 3 = 6 corners, from four vertices. The unit keeps one
    // coordinate per corner, while the geometry's array needs exactly one per vertex.
    EXPECT_EQ(unitCoordsOf(unit).size(), 6u) << "one per collected corner";
    EXPECT_FALSE(unit->updateTexCoords());
    EXPECT_EQ(texCoordsOf(strip).size(), 4u) << "filled to the strip's vertices";
    EXPECT_NE(textureOf(strip), nullptr);
    EXPECT_EQ(frame->materialTextureDraw()->materialRecord(), nullptr) << "unbound at the end";
}

TEST_F(MaterialTextureDrawTest, CoordinatesMeetTheGeometryOnlyWhenTheCountsFit) {
    osg::ref_ptr<osg::Geometry> six = new osg::Geometry();
    // Only the number of vertices counts in this test, so they keep their default positions.
    six->setVertexArray(new osg::Vec3Array(6));
    osg::ref_ptr<osg::Vec2Array> own = new osg::Vec2Array();
    // The value (7, 7) occurs nowhere in the unit's coordinates, so finding it afterwards means
    // that the old array was kept.
    own->assign(6, osg::Vec2(7, 7));
    RkDbTextureUnit unit;
    KtArray<vec2d*> four;
    // Each coordinate carries its own index as its value, which shows where it ended up. The test
    // allocates these and frees them at the end, after the last call that uses the unit.
    for (int i = 0; i < 4; ++i) four.append(new vec2d(i, i));
    unit.TextureCoordArray(four);
    KtArray<RkGeTriangle*> none;
    // The corners run backwards, so coordinates taken by triangle corner, 3, 2, 1, differ from
    // those taken in list order.
    RkGeTriangle one{{3, 2, 1}};
    KtArray<RkGeTriangle*> oneTriangle;
    oneTriangle.append(&one);

    six->setTexCoordArray(0, own);
    // Without triangles the coordinates go on in list order: four for six vertices, and the last
    // two are filled with (0, 0).
    RkGsOsgMaterialTextureDraw::setIndexedTexCoords(six, &unit, none);
    EXPECT_EQ(texCoordsOf(six), (std::vector<TexCoord>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 0}, {0, 0}})) << "filled";
    six->setTexCoordArray(0, own);
    // With a triangle list the number of corners has to match the vertices. Three for six do not
    // fit, so the geometry's own array stays.
    RkGsOsgMaterialTextureDraw::setIndexedTexCoords(six, &unit, oneTriangle);
    EXPECT_EQ(texCoordsOf(six).front(), TexCoord(7, 7)) << "three corners for six vertices: kept";
    RkGsOsgMaterialTextureDraw::setTexCoords(six, &unit, false);
    EXPECT_EQ(texCoordsOf(six).front(), TexCoord(7, 7)) << "never a shorter array";

    osg::ref_ptr<osg::Geometry> three = new osg::Geometry();
    three->setVertexArray(new osg::Vec3Array(3));
    RkGsOsgMaterialTextureDraw::setIndexedTexCoords(three, &unit, oneTriangle);
    EXPECT_EQ(texCoordsOf(three), (std::vector<TexCoord>{{3, 3}, {2, 2}, {1, 1}})) << "the triangle's corners";
    unit.State_nId(2);
    // Four coordinates meet three vertices here, and the array is cut to three. Together with the
    // refusal above this keeps the array as long as the vertex array, never shorter.
    RkGsOsgMaterialTextureDraw::setTexCoords(three, &unit, false);
    EXPECT_EQ(texCoordsOf(three, 2).size(), 3u) << "on the unit's state index";
    for (int i = 0; i < 4; ++i) delete four[i];
}

TEST_F(MaterialTextureDrawTest, FaceTriangleAndImportedMeshApplications) {
    RkGsOsgMaterialTextureDraw draw;
    RkDbEntity* entity = addEntity(newBox());
    HvDbMaterialTextureTableRecord* record = dress(entity, kNoFaceType);
    RkDbTextureUnit* unit = addTextureUnit(record, mTexture, 0);
    // In this mode coordinates are lengths over the picture's pixels and are not stretched over
    // the shape. The second unit, added next, keeps its default mode and serves the imported mesh
    // below.
    unit->USE_MODE(RkDbTextureUnit::primitiveSize);
    addTextureUnit(record, mTexture, 0);
    // Binds the entity's record to the draw. The apply calls below take their units from it until
    // resetMaterialEntity().
    ASSERT_TRUE(draw.beginMaterialEntity(entity));

    osg::ref_ptr<osg::Geometry> triangle = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array();
    for (osg::Vec3 v : {osg::Vec3(0, 0, 0), osg::Vec3(4, 0, 0), osg::Vec3(0, 3, 0)}) corners->push_back(v);
    triangle->setVertexArray(corners);
    ASSERT_TRUE(draw.applyTriangleTexture(triangle, 0));
    // The legs of 4 and 3 over 8 pixels give 0.5 and 0.375.
    EXPECT_EQ(texCoordsOf(triangle), (std::vector<TexCoord>{{0, 0}, {0.5f, 0}, {0, 0.375f}})) << "real size of 8 pixels";
    EXPECT_EQ(textureOf(triangle)->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_BORDER);
    // The number is the unit's place in the record, which holds two, 0 and 1.
    EXPECT_FALSE(draw.applyTriangleTexture(triangle, 2)) << "no unit there";

    // A quad 2 wide and 1 high, scaled to the picture's real size.
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> quadCorners = new osg::Vec3Array();
    for (osg::Vec3 v : {osg::Vec3(0, 0, 0), osg::Vec3(0, 0, 1), osg::Vec3(2, 0, 1), osg::Vec3(2, 0, 0)})
        quadCorners->push_back(v);
    quad->setVertexArray(quadCorners);
    // Width 2 and height 1 over 8 pixels give 0.25 and 0.125. Here t runs downwards: the upper
    // corners at z = 1 get 0 and the lower ones 0.125.
    ASSERT_TRUE(draw.applyFaceNodeTexture(quad, 0));
    EXPECT_EQ(texCoordsOf(quad), (std::vector<TexCoord>{{0, 0.125f}, {0, 0}, {0.25f, 0}, {0.25f, 0.125f}}));

    // An imported mesh: planar over 1-based indices, repeated.
    KtArray<RkGePoint*> points;
    // The list below holds the addresses of these locals, so they must stay in scope until the
    // texture has been applied.
    RkGePoint p0(0, 0, 0), p1(8, 0, 0), p2(0, 8, 0);
    for (RkGePoint* p : {&p0, &p1, &p2}) points.append(p);
    KtArray<int32_t> indices;
    for (int32_t i : {1, 2, 3}) indices.append(i);
    osg::ref_ptr<osg::Geometry> imported = new osg::Geometry();
    // These vertices are all at the origin, so the expected coordinates can only come from the
    // point list passed in.
    imported->setVertexArray(new osg::Vec3Array(3));
    // Index 1 means the first point. An x of 8 over 8 pixels is 1, times the repeat of 10 gives
    // 10. The last argument picks the record's second unit.
    ASSERT_TRUE(draw.applyIndexedMeshTexture(points, indices, 10, imported, 1));
    EXPECT_EQ(texCoordsOf(imported), (std::vector<TexCoord>{{0, 0}, {10, 0}, {0, 10}})) << "x and y over 8 pixels × 10";
    EXPECT_EQ(textureOf(imported)->getWrap(osg::Texture::WRAP_S), osg::Texture::REPEAT);

    // From here on nothing is bound, and each operation must report false instead of using the
    // record that was bound before.
    draw.resetMaterialEntity();
    EXPECT_FALSE(draw.applyTriangleTexture(triangle, 0)) << "nothing bound";
    EXPECT_FALSE(draw.applyMaterialTexture());
    EXPECT_FALSE(draw.applyBoxTextures());
    EXPECT_FALSE(draw.applyProjectionTextures(triangle));
    EXPECT_FALSE(draw.beginMaterialEntity(addEntity(newBox()))) << "an entity without a record";
}

// Two geometries with the same look share one state set. A texture set straight into that would
// appear on both, so the draw has to give the geometry a state set of its own first.
TEST_F(MaterialTextureDrawTest, ATextureGoesOnTheOneGeometryOfASharedLook) {
    RkGsOsgMaterialTextureDraw draw;
    RkDbEntity* entity = addEntity(newBox());
    HvDbMaterialTextureTableRecord* record = dress(entity, kNoFaceType);
    addTextureUnit(record, mTexture, 0);
    RkDbTextureUnit* projection = addTextureUnit(record, mTexture, 0);
    projection->ProjectionTexture(true);
    projection->ProjectionRealTexWith(10);
    projection->ProjectionRealTexHeight(5);
    // Puts the projection on texture unit 1, apart from the ordinary texture on unit 0.
    projection->State_nId(1);
    ASSERT_TRUE(draw.beginMaterialEntity(entity));

    struct Case {
        const char* what;
        bool (*apply)(RkGsOsgMaterialTextureDraw& draw, osg::Geometry* geometry);
        unsigned int unit;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. Each row
    // also names the texture unit on which its texture should appear.
    const Case cases[] = {
        {"texture", [](RkGsOsgMaterialTextureDraw& d, osg::Geometry* g) { return d.applyTriangleTexture(g, 0); }, 0},
        {"projection", [](RkGsOsgMaterialTextureDraw& d, osg::Geometry* g) { return d.applyProjectionTextures(g); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh for each row, so a state set changed by the row before plays no part.
        osg::ref_ptr<osg::Geometry> lookalikes[2];
        for (osg::ref_ptr<osg::Geometry>& geometry : lookalikes) {
            geometry = new osg::Geometry();
            osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array();
            for (osg::Vec3 v : {osg::Vec3(0, 0, 0), osg::Vec3(4, 0, 0), osg::Vec3(0, 3, 0)}) corners->push_back(v);
            geometry->setVertexArray(corners);
            geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
            setNodeMaterialColor(geometry, 9, 8, 7, osg::StateAttribute::ON);
            shareStateSet(*geometry);
        }
        // Checked first, because the last check below would pass without meaning anything if the
        // two did not share.
        ASSERT_EQ(lookalikes[0]->getStateSet(), lookalikes[1]->getStateSet());
        ASSERT_TRUE(c.apply(draw, lookalikes[0]));
        EXPECT_NE(textureOf(lookalikes[0], c.unit), nullptr);
        EXPECT_EQ(textureOf(lookalikes[1], c.unit), nullptr);
    }
}

// Checks the generated coordinates by their plane equations, with numbers that can be worked out
// by hand: a picture 10 wide and 5 high, laid from the base point over a line whose centre is also
// the picture's centre.
TEST_F(MaterialTextureDrawTest, ProjectionFromAboveOntoTheDrawable) {
    RkGsOsgMaterialTextureDraw draw;
    RkDbEntity* entity = addEntity(newBox());
    HvDbMaterialTextureTableRecord* record = dress(entity, kNoFaceType);
    addTextureUnit(record, mTexture, 0);
    RkDbTextureUnit* projection = addTextureUnit(record, mTexture, 0);
    projection->ProjectionTexture(true);
    projection->ProjectionBasePoint(RkGePoint(0, 0, 0));
    projection->ProjectionRealTexWith(10);
    projection->ProjectionRealTexHeight(5);
    projection->State_nId(1);
    ASSERT_TRUE(draw.beginMaterialEntity(entity));

    // A drawable of radius 4 about (5, 2.5, 1).
    osg::ref_ptr<osg::Geometry> drawable = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array();
    ends->push_back(osg::Vec3(1, 2.5f, 1));
    ends->push_back(osg::Vec3(9, 2.5f, 1));
    drawable->setVertexArray(ends);
    drawable->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    ASSERT_TRUE(draw.applyProjectionTextures(drawable));
    osg::StateSet* state = drawable->getStateSet();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(textureOf(drawable, 0), nullptr) << "only the projection unit";
    auto* texGen = dynamic_cast<osg::TexGen*>(state->getTextureAttribute(1, osg::StateAttribute::TEXGEN));
    ASSERT_NE(texGen, nullptr);
    EXPECT_EQ(texGen->getMode(), osg::TexGen::OBJECT_LINEAR);
    // The image's lower-left corner at (0, 0) and its upper-right at (10, 5);
    // depth 0 at the near plane (4 below the eye at z 9), 1 at the far (z 1).
    auto generated = [texGen](osg::Vec3 p) {
        // With w = 1 the fourth number of a plane acts as an offset. Multiplying plane and point
        // is what object-linear generation does for each vertex.
        const osg::Vec4 point(p, 1);
        return osg::Vec3(texGen->getPlane(osg::TexGen::S).asVec4() * point,
                         texGen->getPlane(osg::TexGen::T).asVec4() * point,
                         texGen->getPlane(osg::TexGen::R).asVec4() * point);
    };
    EXPECT_LT((generated(osg::Vec3(0, 0, 1)) - osg::Vec3(0, 0, 1)).length(), 1e-5f);
    EXPECT_LT((generated(osg::Vec3(10, 5, 5)) - osg::Vec3(1, 1, 0)).length(), 1e-5f);
    // Halfway in all three: 5 / 10, 2.5 / 5, and z = 3, which is 2 below the near plane at z = 5
    // out of a depth of 4.
    EXPECT_LT((generated(osg::Vec3(5, 2.5f, 3)) - osg::Vec3(0.5f, 0.5f, 0.5f)).length(), 1e-5f);
    EXPECT_EQ(state->getTextureMode(1, GL_TEXTURE_GEN_Q), osg::StateAttribute::ON);
    EXPECT_EQ(state->getTextureMode(1, GL_TEXTURE_3D), osg::StateAttribute::OFF);
    EXPECT_EQ(state->getMode(GL_CULL_FACE), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    osg::Texture2D* texture = textureOf(drawable, 1);
    ASSERT_NE(texture, nullptr);
    // The texture takes its size from the projection's width and height and not from the picture's
    // 8 pixels.
    EXPECT_EQ(texture->getTextureWidth(), 10);
    EXPECT_EQ(texture->getTextureHeight(), 5);

    // Without an extent there is nothing to project.
    osg::Image* image = texture->getImage();
    // A width of 0 is refused first; the second call has a proper size but a geometry without any
    // vertices.
    EXPECT_FALSE(draw.projectTexture(image, RkGePoint(), 0, 5, drawable, 1, osg::Matrixd()));
    osg::ref_ptr<osg::Geometry> nothing = new osg::Geometry();
    EXPECT_FALSE(draw.projectTexture(image, RkGePoint(), 10, 5, nothing, 1, osg::Matrixd()));
}

// Gives three meshes the same four points: one with faces, one with points only and one with a
// constraint edge as well. Each way of drawing must bring two triangles into the scene.
TEST_F(MaterialTextureDrawTest, EachDrawChoiceOfATriangleMeshAppearsInTheScene) {
    struct Counter {
        int count = 0;
        void operator()(unsigned int, unsigned int, unsigned int) { ++count; }
    };
    // The triangles drawn in the entity's geode and in its wrapped geometry.
    auto triangleCount = [](const RkDbEntity* entity) {
        // One counter sums up both places, since a mesh may be drawn into the geode or under its
        // own wrapped node.
        osg::TriangleIndexFunctor<Counter> counter;
        osg::Geode* geode = geodeOf(entity);
        // The test for a null geode is part of the loop condition, so an entity without one simply
        // adds nothing.
        for (unsigned int i = 0; geode && i < geode->getNumDrawables(); ++i) geode->getDrawable(i)->accept(counter);
        if (osg::Geometry* wrapped = wrappedOf(entity)) wrapped->accept(counter);
        return counter.count;
    };
    HvSpTriMesh* indexed = newSquareMesh();
    addEntity(indexed);
    auto* scattered = new HvSpTriMesh();
    // Points without faces, so the triangles have to come from a triangulation.
    scattered->PointArray(indexed->PointArray());
    addEntity(scattered);
    auto* constrained = new HvSpTriMesh();
    constrained->PointArray(indexed->PointArray());
    KtArray<RkGePoint*> edge;
    // The edge is a diagonal of the square, so the constrained triangulation has to split along it
    // and still gives two triangles. The list points at these locals, which stay in scope through
    // handOver().
    RkGePoint a(0, 0, 0), b(2, 2, 0);
    edge.append(&a);
    edge.append(&b);
    constrained->ConstraintEdge(edge);
    addEntity(constrained);
    mSession->handOver();

    EXPECT_EQ(triangleCount(indexed), 2);
    // Only this mesh is checked for a wrapped geometry. For the other two the triangle count is
    // enough, wherever they were drawn.
    EXPECT_NE(wrappedOf(indexed), nullptr) << "the indexed mesh is the current geometry";
    EXPECT_EQ(triangleCount(scattered), 2) << "Delaunay";
    EXPECT_EQ(triangleCount(constrained), 2) << "constrained Delaunay";
}

}  // namespace

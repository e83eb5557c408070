/*
 * Puts the textures of an entity's material record onto the geometry drawn for it.
 * beginMaterialEntity binds the record and the scene node, the geometry and mesh lists are handed
 * in next, applyMaterialTexture maps them, and resetMaterialEntity drops the binding. The mappings
 * share one path: prepareUnit loads a unit and its image size into the shared mTexOperator, the
 * operator computes, and the coordinates are then taken from the unit's TextureCoordArray before
 * the texture is attached. Projections bypass the operator and let OpenGL generate the coordinates
 * from vertex positions.
 */
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/KtLogger.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkGeTriMesh.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "database/RkGsModel.h"
#include "database/RkImage.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsMaterialTexOperator.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/SharedStateSets.h"
#include "graphics/handlers/TriangleCorners.h"

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/Texture2D>

#include <functional>

namespace {

using scenegraph::kGeometryGeode;
using scenegraph::kGeometryTransform;

// The full turn by which a cylinder side's width is measured.
constexpr double kSideTurn = 6.2831852;
// The serial number of a cylinder's side strip.
constexpr int32_t kCylinderSide = 2;
// Side lengths at or below this squared distance count as 0.
constexpr double kShortSquared = 1e-5;

// The entity's material-texture record in the working database, or null.
// The table and the record are opened for read and closed again.
HvDbMaterialTextureTableRecord* findMaterialRecord(const DbObjectId& id) {
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    HvDbMaterialTextureTable* table = nullptr;
    if (!db || db->getSymbolTable(table, KtDb::kForRead) != Vand::eOk || !table) return nullptr;
    HvDbMaterialTextureTableIterator* raw = nullptr;
    // The table is open from here on, so the code below has no early return before table->close().
    table->newIterator(raw);
    std::unique_ptr<HvDbMaterialTextureTableIterator> iterator(raw);
    HvDbMaterialTextureTableRecord* record = nullptr;
    // A failed seek leaves the record at its initial null; a failed getRecord resets it, so that
    // nothing half-opened is closed or returned.
    if (iterator && iterator->seek(id) == Vand::eOk && iterator->getRecord(record, KtDb::kForRead) != Vand::eOk)
        record = nullptr;
    if (record) record->close();
    table->close();
    return record;
}

// The scene node that material textures of `entity` go onto: its own, or
// while a part of a multi-part entity draws, the parent entity's.
RkGsOsgNode* materialNodeOf(RkDbEntity* entity) {
    if (auto* own = dynamic_cast<RkGsOsgNode*>(entity->gsNode())) return own;
    HvDbDatabase* db = entity->database();
    RkGsModel* model = db ? db->gsModel() : nullptr;
    RkGiWorldDraw* draw = model ? model->GiWorldDraw() : nullptr;
    // The parent is known only to the traits of the model's world draw, so a gap anywhere in the
    // chain of database, model, draw and traits gives null.
    auto* traits = draw ? RkGiNonEntityTraits::cast(draw->subEntityTraits()) : nullptr;
    if (!traits) return nullptr;
    int number = 0;
    int count = 0;
    RkDbEntity* parent = nullptr;
    // Of the three results only the parent is used; the part number and the count are just
    // required by the call.
    traits->getGeomNumAndparentEntity(number, parent, count);
    return parent ? dynamic_cast<RkGsOsgNode*>(parent->gsNode()) : nullptr;
}

// The second corner lies below the first on each axis, (-1, -1, -1) against (0, 0, 0), so the box
// holds no point. It stands for extents that nothing has been measured into yet.
RkDbExtents unboundExtents() {
    RkDbExtents extents;
    extents.set(RkGePoint(0, 0, 0), RkGePoint(-1, -1, -1));
    return extents;
}

// Null also when the vertices are kept in another array type, such as Vec3dArray, so callers must
// read null as "no positions available".
const osg::Vec3Array* geometryVertexArray(const osg::Geometry* geometry) {
    return geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
}

// Counts through the osg::Array base, so it also works for array types that geometryVertexArray
// turns down.
unsigned int geometryVertexCount(const osg::Geometry* geometry) {
    const osg::Array* vertices = geometry ? geometry->getVertexArray() : nullptr;
    return vertices ? vertices->getNumElements() : 0;
}

RkGePoint pointOfVertex(const osg::Vec3& v) { return RkGePoint(v.x(), v.y(), v.z()); }

double vertexDistance(const osg::Vec3& a, const osg::Vec3& b) {
    const double squared = (a - b).length2();
    return squared <= kShortSquared ? 0.0 : std::sqrt(squared);
}

// Width (second to third vertex) and height (first to second) of a quad.
void quadSideLengths(const osg::Geometry* geometry, double& width, double& height) {
    // Set before the checks, so a geometry with fewer than three vertices reports 0 by 0.
    width = 0.0;
    height = 0.0;
    const osg::Vec3Array* vertices = geometryVertexArray(geometry);
    if (!vertices || vertices->size() < 3) return;
    // The corners must follow one another around the quad: (0, 0), (0, 3), (4, 3) gives width 4
    // and height 3.
    width = vertexDistance((*vertices)[1], (*vertices)[2]);
    height = vertexDistance((*vertices)[0], (*vertices)[1]);
}

// An index outside the array or a null entry gives (0, 0), so callers that fill up a short array
// need no checks of their own.
osg::Vec2 unitUvAt(const KtArray<vec2d*>& coordinates, int32_t index) {
    if (index < 0 || index >= coordinates.length() || !coordinates[index]) return osg::Vec2(0.0f, 0.0f);
    return osg::Vec2(static_cast<float>(coordinates[index]->x), static_cast<float>(coordinates[index]->y));
}

}  // namespace

RkGsOsgMaterialTextureDraw::RkGsOsgMaterialTextureDraw() : mTexOperator(std::make_unique<RkGsMaterialTexOperator>()) {}

// The lists hold plain pointers, so points copied by collectGeometryVertices would leak without
// this.
RkGsOsgMaterialTextureDraw::~RkGsOsgMaterialTextureDraw() { clearMeshLists(); }

// ---- Binding ----

bool RkGsOsgMaterialTextureDraw::beginMaterialEntity(RkDbEntity* entity) {
    // The old binding is dropped before any check, so a false result leaves no record or node of
    // the previous entity behind.
    mBoundEntity = entity;
    mMaterialRecord = nullptr;
    mEntityNode = nullptr;
    if (!entity || entity->MaterialTextureTableRecordId().isNull()) return false;
    mMaterialRecord = findMaterialRecord(entity->MaterialTextureTableRecordId());
    if (!mMaterialRecord) return false;
    // The node may be null and the entity still counts as bound; DrawNodeTexture2d and
    // forEachNamedDrawable then do nothing.
    mEntityNode = materialNodeOf(entity);
    refreshEntityExtents();
    return true;
}

// Without a node the extents keep their earlier value. The kTriMeshExtents mapping reads them, so
// they must be refreshed when the node's geometry has changed.
void RkGsOsgMaterialTextureDraw::refreshEntityExtents() {
    if (mEntityNode) mEntityNode->computeBounds(mEntityExtents);
}

// True means that a record is bound, not that a texture was put on: a face kind without a case
// here and a mapping that fails both end in true.
bool RkGsOsgMaterialTextureDraw::applyMaterialTexture() {
    if (!mMaterialRecord) return false;
    switch (mMaterialRecord->TextureFace()) {
    case HvDbMaterialTextureTableRecord::kFaceExtents:
        applyFaceExtents();
        break;
    case HvDbMaterialTextureTableRecord::kFacePerTriangle:
        // The mesh mappings work on a point list, so one is taken from the current geometry unless
        // setTexturePoints has already supplied it.
        if (collectGeometryVertices()) applyMeshTexture(mMaterialRecord->TriMeshTyp());
        break;
    default:
        break;
    }
    return true;
}

void RkGsOsgMaterialTextureDraw::resetMaterialEntity() {
    mBoundEntity = nullptr;
    mMaterialRecord = nullptr;
    mEntityNode = nullptr;
    mCurrentImage = nullptr;
    mEntityExtents = unboundExtents();
    // Passing null also clears the mesh lists, which frees the points that this object owns.
    setCurrentGeometry(nullptr);
    mSecondDrawable = nullptr;
}

// ---- The current geometry ----

bool RkGsOsgMaterialTextureDraw::setCurrentGeometry(osg::Geometry* geometry) {
    mCurrentGeometry = geometry;
    if (!geometry) {
        clearMeshLists();
        return false;
    }
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array();
    // Each vertex starts at (1, 0) on unit 0, with exactly one element per vertex as the
    // per-vertex binding demands. A mapping for state index 0 replaces this array later.
    coordinates->assign(geometryVertexCount(geometry), osg::Vec2(1.0f, 0.0f));
    geometry->setTexCoordArray(0, coordinates, osg::Array::BIND_PER_VERTEX);
    return true;
}

bool RkGsOsgMaterialTextureDraw::setSecondDrawable(osg::Node* drawable) {
    // Only observed, not kept alive: wrapCurrentGeometry locks the pointer and passes over a
    // drawable that has been deleted meanwhile.
    mSecondDrawable = drawable;
    return drawable != nullptr;
}

bool RkGsOsgMaterialTextureDraw::setTexturePoints(const KtArray<RkGePoint*>& points,
                                                  const KtArray<RkGeTriangle*>& triangles) {
    // Clearing first keeps the points of two meshes from mixing, and leaves mOwnsMeshVertices
    // false. The new points and triangles stay the caller's and must live until the lists are
    // cleared.
    clearMeshLists();
    mMeshVertices.append(points);
    mMeshIndices.append(triangles);
    return true;
}

void RkGsOsgMaterialTextureDraw::clearMeshLists() {
    // Points are deleted only when they are copies made here. The flag must fall with them, or the
    // next list handed in by a caller would be deleted too. Triangles are not deleted in either
    // case.
    if (mOwnsMeshVertices) {
        for (int32_t i = 0; i < mMeshVertices.length(); ++i) delete mMeshVertices[i];
    }
    mOwnsMeshVertices = false;
    mMeshVertices.removeAll();
    mMeshIndices.removeAll();
}

// Gives the current geometry a transform of its own, so that a matrix, colour or transparency does
// not touch the geode's other drawables. Parent, geode, geometry becomes parent, transform, new
// geode, geometry. Only the first parent at each level is followed, and null comes back when the
// geometry has no geode or the geode no parent.
osg::MatrixTransform* RkGsOsgMaterialTextureDraw::wrapCurrentGeometry() {
    osg::Geometry* geometry = mCurrentGeometry.get();
    osg::Geode* geode = geometry && geometry->getNumParents() > 0 ? geometry->getParent(0)->asGeode() : nullptr;
    if (!geode) return nullptr;
    // The geode's name marks a geometry that is already wrapped, so repeated calls return the same
    // transform instead of nesting another. If the node above is not the expected transform, the
    // result is null.
    if (geode->getName() == kGeometryGeode) {
        auto* transform = geode->getNumParents() > 0 ? dynamic_cast<osg::MatrixTransform*>(geode->getParent(0)) : nullptr;
        return transform && transform->getName() == kGeometryTransform ? transform : nullptr;
    }
    osg::Group* parent = geode->getNumParents() > 0 ? geode->getParent(0) : nullptr;
    if (!parent) return nullptr;
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform();
    transform->setName(kGeometryTransform);
    osg::ref_ptr<osg::Geode> wrapped = new osg::Geode();
    wrapped->setName(kGeometryGeode);
    transform->addChild(wrapped);
    // Holds a reference of its own while the geometry changes geodes, so that removing it from the
    // old one cannot delete it.
    osg::ref_ptr<osg::Geometry> keep = geometry;
    wrapped->addDrawable(geometry);
    geode->removeDrawable(geometry);
    osg::ref_ptr<osg::Node> second;
    // The second drawable moves along only if it still hangs in the same geode; both then share
    // the transform.
    if (mSecondDrawable.lock(second) && second->getNumParents() > 0 && second->getParent(0) == geode) {
        if (osg::Drawable* drawable = second->asDrawable()) {
            wrapped->addDrawable(drawable);
            geode->removeDrawable(drawable);
        }
    }
    // The parent's reference keeps the transform alive once the local ref_ptr ends, so this must
    // come before the plain pointer is returned.
    parent->addChild(transform);
    return transform.get();
}

bool RkGsOsgMaterialTextureDraw::setGeometryMatrix(const RkGeMatrix& matrix) {
    // Having no geometry counts as success here, whereas the colour and transparency setters
    // return false for it.
    if (!mCurrentGeometry.valid()) return true;
    osg::MatrixTransform* transform = wrapCurrentGeometry();
    if (!transform) return false;
    // The sixteen values are taken in storage order, without transposing, and replace the former
    // matrix, so repeated calls do not add up.
    transform->setMatrix(osg::Matrixd(static_cast<const double*>(matrix)));
    return true;
}

bool RkGsOsgMaterialTextureDraw::setGeometryColor(const HvDbCmColor& colour) {
    osg::MatrixTransform* transform = mCurrentGeometry.valid() ? wrapCurrentGeometry() : nullptr;
    if (!transform) return false;
    // Set on the transform, so a second drawable moved along inherits it. ON without OVERRIDE lets
    // a state set further down still win.
    setNodeMaterialColor(transform, colour.red(), colour.green(), colour.blue(), osg::StateAttribute::ON);
    return true;
}

bool RkGsOsgMaterialTextureDraw::setGeometryTransparency(uint16_t percent) {
    osg::MatrixTransform* transform = mCurrentGeometry.valid() ? wrapCurrentGeometry() : nullptr;
    if (!transform) return false;
    setNodeTransparency(transform, percent, osg::StateAttribute::ON);
    return true;
}

// ---- Units, images and coordinates ----

RkDbTextureUnit* RkGsOsgMaterialTextureDraw::textureUnitAt(int index) const {
    return mMaterialRecord ? mMaterialRecord->getTextureUnit(index) : nullptr;
}

// The unit must not be null, as it is read here; prepareUnit checks it first.
void RkGsOsgMaterialTextureDraw::setOperatorUnit(RkDbTextureUnit* unit) {
    mTexOperator->setTextureUnit(unit);
    mTexOperator->setUseMode(unit->USE_MODE());
    mTexOperator->setLocationMode(unit->LOCATION_X(), unit->LOCATION_Y());
}

bool RkGsOsgMaterialTextureDraw::setOperatorImageSize(const osg::Image* image) {
    // The operator then keeps the size of an earlier image. prepareUnit passes the false on, which
    // stops the mapping before that size is used.
    if (!image) return false;
    mTexOperator->setImageSize(image->s(), image->t(), image->r());
    return true;
}

// Null for a null id, a failed open, an object of another class or a record without an image. No
// reference is taken on the picture; a texture takes one when the image is set on it.
osg::Image* RkGsOsgMaterialTextureDraw::textureRecordImage(const DbObjectId& id) {
    RkDbObject* object = nullptr;
    if (id.isNull() || hvdbOpenRkDbObject(object, id, KtDb::kForRead, false) != Vand::eOk || !object) return nullptr;
    const HvDbTextureTableRecord* record = HvDbTextureTableRecord::cast(object);
    RkImage* image = record ? record->LoadTexResource() : nullptr;
    osg::Image* picture = image ? static_cast<osg::Image*>(image->GetImage()) : nullptr;
    // Reached on each path after a successful open, also when the object turns out not to be a
    // texture record.
    object->close();
    return picture;
}

osg::Image* RkGsOsgMaterialTextureDraw::unitImage(const RkDbTextureUnit* unit) {
    return unit ? textureRecordImage(unit->GetTextureTdId()) : nullptr;
}

bool RkGsOsgMaterialTextureDraw::prepareFirstUnit(int index, RkDbTextureUnit*& unit) {
    // Cleared first, because the checks below may end before prepareUnit writes to it.
    unit = nullptr;
    return mCurrentGeometry.valid() && mMaterialRecord && prepareUnit(index, unit);
}

// Copies one coordinate per vertex, dropping any surplus. With 4 coordinates for 6 vertices, the
// geometry stays unchanged when `fill` is false, and its last two vertices get (0, 0) when it is
// true.
void RkGsOsgMaterialTextureDraw::setTexCoords(osg::Geometry* geometry, const RkDbTextureUnit* unit, bool fill) {
    if (!geometry || !unit) return;
    const KtArray<vec2d*>& coordinates = unit->TextureCoordArray();
    const unsigned int count = geometryVertexCount(geometry);
    // A shorter array would be read past its end when the geometry is drawn.
    if (!fill && static_cast<unsigned int>(coordinates.length()) < count) return;
    osg::ref_ptr<osg::Vec2Array> array = new osg::Vec2Array();
    array->reserve(count);
    for (unsigned int i = 0; i < count; ++i) array->push_back(unitUvAt(coordinates, static_cast<int32_t>(i)));
    // The array goes on the same state index that attachTexture is given for the unit; with
    // different numbers the texture would not use these coordinates.
    geometry->setTexCoordArray(unit->State_nId(), array, osg::Array::BIND_PER_VERTEX);
}

void RkGsOsgMaterialTextureDraw::setIndexedTexCoords(osg::Geometry* geometry, const RkDbTextureUnit* unit,
                                                     const KtArray<RkGeTriangle*>& triangles) {
    if (!geometry || !unit) return;
    const KtArray<vec2d*>& coordinates = unit->TextureCoordArray();
    const unsigned int count = geometryVertexCount(geometry);
    // As many coordinates as vertices means that they already match one to one, so the triangles
    // are not consulted.
    if (static_cast<unsigned int>(coordinates.length()) == count) {
        setTexCoords(geometry, unit, false);
        return;
    }
    if (triangles.isEmpty()) {
        setTexCoords(geometry, unit, true);
        return;
    }
    osg::ref_ptr<osg::Vec2Array> array = new osg::Vec2Array();
    // Spreads coordinates kept per mesh point over the triangle corners. Triangles (0, 1, 2) and
    // (0, 2, 3) over 4 coordinates give the six entries 0, 1, 2, 0, 2, 3, which fit a geometry
    // whose 6 vertices are not shared.
    for (int32_t k = 0; k < triangles.length(); ++k) {
        if (!triangles[k]) continue;
        for (int32_t corner : triangles[k]->v) array->push_back(unitUvAt(coordinates, corner));
    }
    // A skipped null triangle, or a mesh that differs from the geometry, makes the counts
    // disagree; the geometry then keeps its former coordinates.
    if (array->size() == count) geometry->setTexCoordArray(unit->State_nId(), array, osg::Array::BIND_PER_VERTEX);
}

// ---- Textures ----

void RkGsOsgMaterialTextureDraw::attachTexture(osg::Node* node, osg::Image* image, int stateIndex, int wrap) {
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D();
    // Without an image the texture is attached all the same, just empty.
    if (image) texture->setImage(image);
    osg::StateSet* state = writableStateSet(*node);
    state->setTextureAttributeAndModes(stateIndex, texture, osg::StateAttribute::ON);
    const auto mode = static_cast<osg::Texture::WrapMode>(wrap);
    // The state set refers to the same texture object, so wrap and filter settings made after
    // attaching still count.
    texture->setWrap(osg::Texture::WRAP_S, mode);
    texture->setWrap(osg::Texture::WRAP_T, mode);
    texture->setWrap(osg::Texture::WRAP_R, mode);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
}

// Looks up the image from the unit itself and does not depend on mCurrentImage. A missing image
// still gives true.
bool RkGsOsgMaterialTextureDraw::DrawTexture2d(osg::Node* node, RkDbTextureUnit* unit, int wrap) {
    if (!node || !unit) return false;
    osg::Image* image = textureRecordImage(unit->GetTextureTdId());
    if (image) {
        KtLogger* logger = KtLogger::getSysLogger();
        if (logger->isEnabledFor(KtLog::kError)) {
            logger->log(KtLog::kError, "gs_osg/RkGsOsgMaterialTextureDraw", 98,
                        "RkGsOsgMaterialTextureDraw::DrawTexture2d", L"has texture!\n");
        }
    }
    attachTexture(node, image, unit->State_nId(), wrap);
    return true;
}

bool RkGsOsgMaterialTextureDraw::DrawNodeTexture2d(RkDbTextureUnit* unit, int wrap) {
    if (!unit || !mEntityNode) return false;
    osg::Node* node = nullptr;
    osg::Geometry* drawable = nullptr;
    mEntityNode->getDrawnGeometry(unit->SerialNumber(), node, drawable);
    if (!drawable) return false;
    // Uses mCurrentImage as it stands, so the unit's image must have been loaded beforehand, as
    // prepareUnit does. The texture goes on the drawable, not on the node found with it.
    attachTexture(drawable, mCurrentImage, unit->State_nId(), wrap);
    return true;
}

// ---- Mappings at the end of the entity ----

bool RkGsOsgMaterialTextureDraw::applyFaceExtents() {
    // Maps by the box of the geometry's own vertices, not by mEntityExtents, which may span
    // several parts.
    RkDbTextureUnit* unit = nullptr;
    if (!prepareFirstUnit(0, unit)) return false;
    osg::Geometry* geometry = mCurrentGeometry.get();
    RkDbExtents extents = unboundExtents();
    if (const osg::Vec3Array* vertices = geometryVertexArray(geometry); vertices && !vertices->empty()) {
        // Starting at a real vertex keeps the corners of the unbound box out of the result: (2, 1,
        // 0) and (5, 3, 0) give exactly the box between them.
        extents.set(pointOfVertex(vertices->front()), pointOfVertex(vertices->front()));
        for (const osg::Vec3& vertex : *vertices) extents.addPoint(pointOfVertex(vertex));
    }
    mTexOperator->computePlanarTexCoords(geometry, extents);
    setIndexedTexCoords(geometry, unit, mMeshIndices);
    DrawTexture2d(geometry, unit, kRepeat);
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyMeshTexture(int meshType) {
    // Checked up front, because the default case below would otherwise map any unknown type by the
    // image extents.
    if (meshType < HvDbMaterialTextureTableRecord::kTriMesh0 ||
        meshType > HvDbMaterialTextureTableRecord::kTriMeshUnit)
        return false;
    RkDbTextureUnit* unit = nullptr;
    if (!prepareFirstUnit(0, unit)) return false;
    switch (meshType) {
    case HvDbMaterialTextureTableRecord::kTriMesh0:
        mTexOperator->computeFrameTexCoords(mMeshVertices, mMeshIndices, kMeshScale);
        break;
    case HvDbMaterialTextureTableRecord::kTriMesh1:
        mTexOperator->mapMeshTriangleBoxes(mMeshVertices, mMeshIndices, kMeshScale);
        break;
    case HvDbMaterialTextureTableRecord::kTriMeshExtents:
        // Without valid extents the computation is left out, and the steps below work with the
        // coordinates that the unit already holds.
        if (mEntityExtents.isValidExtends())
            mTexOperator->computeBoxTexCoords(mMeshVertices, mMeshIndices, mEntityExtents);
        break;
    default:
        mTexOperator->computeImageExtentTexCoords(mMeshVertices, mMeshIndices, unit);
        break;
    }
    setIndexedTexCoords(mCurrentGeometry.get(), unit, mMeshIndices);
    DrawTexture2d(mCurrentGeometry.get(), unit, kRepeat);
    return true;
}

bool RkGsOsgMaterialTextureDraw::collectGeometryVertices() {
    osg::Geometry* geometry = mCurrentGeometry.get();
    if (!geometry) return false;
    // A list that is already filled is kept, whether handed in or collected earlier.
    if (!mMeshVertices.isEmpty()) return true;
    // Triangles may remain without points. They would index into the new corner list, so they go
    // too; with no triangles setIndexedTexCoords pairs corners and vertices in order.
    clearMeshLists();
    KtArray<RkGePoint> corners;
    collectTriangleCorners(*geometry, corners);
    if (corners.isEmpty() || !RkVistacoreGeometry::copyPointList(corners, mMeshVertices)) return false;
    // The copies are on the heap because `corners` ends with this function; from here on
    // clearMeshLists has to delete them.
    mOwnsMeshVertices = true;
    return true;
}

// ---- Application operations of the drawing operations ----

void RkGsOsgMaterialTextureDraw::forEachNamedDrawable(
    const std::function<void(RkDbTextureUnit&, osg::Geometry&, int)>& apply) {
    HvDbMaterialTextureTableRecordIterator* raw = nullptr;
    // The record is used unchecked, so callers must test it. Each unit is paired with the drawable
    // that the entity's node has under the unit's serial number, and units without one are passed
    // over.
    mMaterialRecord->newIterator(raw);
    std::unique_ptr<HvDbMaterialTextureTableRecordIterator> units(raw);
    for (; units && mEntityNode && !units->done(); units->step()) {
        RkDbTextureUnit* unit = nullptr;
        // The loop header still steps the iterator after this, so an unreadable unit cannot stall
        // the walk.
        if (units->getTextureUnit(unit) != Vand::eOk || !unit) continue;
        osg::Node* node = nullptr;
        osg::Geometry* drawable = nullptr;
        mEntityNode->getDrawnGeometry(unit->SerialNumber(), node, drawable);
        if (drawable) apply(*unit, *drawable, units->Index());
    }
}

// The common start of the mappings. On a missing image the unit and its modes are already in the
// operator but the image size is not, so callers must stop on false.
bool RkGsOsgMaterialTextureDraw::prepareUnit(int index, RkDbTextureUnit*& unit) {
    unit = textureUnitAt(index);
    if (!unit) return false;
    setOperatorUnit(unit);
    mCurrentImage = unitImage(unit);
    return setOperatorImageSize(mCurrentImage);
}

bool RkGsOsgMaterialTextureDraw::applyBoxTextures() {
    if (!mMaterialRecord) return false;
    forEachNamedDrawable([this](RkDbTextureUnit&, osg::Geometry& face, int position) {
        // The unit is fetched again by position, so the iterator's index has to be one that
        // textureUnitAt accepts.
        applyFaceNodeTexture(&face, position);
    });
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyFaceNodeTexture(osg::Geometry* face, int index) {
    RkDbTextureUnit* unit = nullptr;
    if (!prepareUnit(index, unit)) return false;
    double width = 0.0, height = 0.0;
    quadSideLengths(face, width, height);
    // The size has to be known before the coordinates are built, and setTexCoords must come after
    // both operator steps because it reads their outcome from the unit.
    mTexOperator->setFaceSize(width, height);
    mTexOperator->buildRectUv();
    mTexOperator->applyRectModes();
    setTexCoords(face, unit, false);
    // With border clamping, coordinates outside 0 to 1 show the border colour instead of another
    // copy of the image.
    DrawTexture2d(face, unit, kClampToBorder);
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyCylinderTextures(int segments, double radius, double height) {
    if (!mMaterialRecord) return false;
    forEachNamedDrawable([&](RkDbTextureUnit& unit, osg::Geometry& drawable, int position) {
        // Serial number 2 is the side strip; other numbers are treated as end discs.
        if (unit.SerialNumber() == kCylinderSide)
            applyCylinderSideTexture(&drawable, segments, radius, height, position);
        else
            applyDiscTexture(&drawable, segments, radius, position);
    });
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyCylinderSideTexture(osg::Geometry* side, int segments, double radius,
                                                          double height, int index) {
    RkDbTextureUnit* unit = nullptr;
    if (!prepareUnit(index, unit)) return false;
    // The side is measured as an unrolled rectangle: radius 10 gives a width of about 62.83.
    mTexOperator->setFaceSize(kSideTurn * radius, height);
    mTexOperator->buildStripUv(segments);
    mTexOperator->applyStripModes(segments);
    setTexCoords(side, unit, false);
    DrawTexture2d(side, unit, kClampToBorder);
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyDiscTexture(osg::Geometry* disc, int segments, double radius, int index) {
    RkDbTextureUnit* unit = nullptr;
    if (!prepareUnit(index, unit)) return false;
    // The disc is measured by the square around it, so radius 10 gives 20 by 20.
    mTexOperator->setFaceSize(2 * radius, 2 * radius);
    mTexOperator->buildCircleUv(segments);
    mTexOperator->applyCircleModes(segments);
    setTexCoords(disc, unit, false);
    DrawTexture2d(disc, unit, kClampToBorder);
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyTriangleTexture(osg::Geometry* triangle, int index) {
    RkDbTextureUnit* unit = nullptr;
    if (!prepareUnit(index, unit)) return false;
    const osg::Vec3Array* vertices = geometryVertexArray(triangle);
    if (vertices && vertices->size() >= 3) {
        // Only the first three vertices are taken as corners, and the coordinates later go back to
        // the vertices by index, so both must keep the same order.
        const RkGePoint corners[3] = {pointOfVertex((*vertices)[0]), pointOfVertex((*vertices)[1]),
                                      pointOfVertex((*vertices)[2])};
        mTexOperator->setTriangle(corners);
    }
    mTexOperator->buildTriangleUv();
    mTexOperator->applyTriangleModes();
    setTexCoords(triangle, unit, false);
    DrawTexture2d(triangle, unit, kClampToBorder);
    return true;
}

bool RkGsOsgMaterialTextureDraw::applyIndexedMeshTexture(const KtArray<RkGePoint*>& points,
                                                         const KtArray<int32_t>& indices, double scale,
                                                         osg::Geometry* geometry, int index) {
    RkDbTextureUnit* unit = nullptr;
    if (!prepareUnit(index, unit)) return false;
    // Works on the caller's points and flat index list and leaves the stored mesh lists alone.
    // Without filling, the geometry needs at least one computed coordinate per vertex to be given
    // any.
    mTexOperator->mapMeshPlanar(points, indices, scale);
    setTexCoords(geometry, unit, false);
    DrawTexture2d(geometry, unit, kRepeat);
    return true;
}

// ---- Projections ----

bool RkGsOsgMaterialTextureDraw::applyProjectionTextures(osg::Node* drawable) {
    if (!mMaterialRecord || !drawable) return false;
    for (int32_t i = 0; i < mMaterialRecord->GetTextureUnitNumber(); ++i) {
        RkDbTextureUnit* unit = mMaterialRecord->getTextureUnit(i);
        // Projections with different state indices add up on the drawable; a later one with the
        // same index replaces the earlier texture. The result is true even if no unit projects.
        if (unit && unit->ProjectionTexture()) projectUnitTexture(drawable, unit);
    }
    return true;
}

bool RkGsOsgMaterialTextureDraw::projectUnitTexture(osg::Node* drawable, RkDbTextureUnit* unit) {
    if (!drawable || !unit || !unit->ProjectionTexture()) return false;
    mCurrentImage = unitImage(unit);
    return projectTexture(mCurrentImage, unit->ProjectionBasePoint(), unit->ProjectionRealTexWith(),
                          unit->ProjectionRealTexHeight(), drawable, unit->State_nId(), osg::Matrixd::identity());
}

bool RkGsOsgMaterialTextureDraw::projectTexture(osg::Image* image, const RkGePoint& base, double width, double height,
                                                osg::Node* drawable, int unitNumber, const osg::Matrixd& model) {
    // Acts as a projector looking straight down the z axis, whose picture covers the rectangle
    // that starts at the base point and spans width by height. The geometry needs no coordinate
    // array for this.
    if (!image || !drawable) return false;
    const osg::BoundingSphere& bound = drawable->getBound();
    // A projection without extent, or onto nothing, has no finite planes.
    if (!(width > 0.0) || !(height > 0.0) || !bound.valid() || !(bound.radius() > 0.0f)) return false;

    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setTextureSize(static_cast<int>(width), static_cast<int>(height));
    texture->setInternalFormat(GL_RGBA);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    // Outside the rectangle the border colour is used, by default transparent black, so the image
    // appears once and is not repeated or smeared.
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);

    const double radius = bound.radius();
    const double distance = 2 * radius;
    // With base (10, 20), width 4, height 2, a bound centred at z 0 and radius 5, the target is
    // (12, 21, 0) and the eye (12, 21, 10).
    const osg::Vec3d target(base.x + width / 2, base.y + height / 2, bound.center().z());
    const osg::Vec3d eye = target + osg::Vec3d(0, 0, 1) * distance;
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    // For radius 5 the near and far planes lie at 5 and 10, from the top of the bound down to its
    // centre. Depth only reaches the third coordinate, which a 2D texture does not use, so lower
    // surfaces are not cut off.
    const osg::Matrixd projection =
        osg::Matrixd::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, distance - radius, distance);
    const osg::Matrixd view = osg::Matrixd::lookAt(eye, target, osg::Vec3d(0, 1, 0));
    // OSG matrices apply from left to right. The last two turn the range -1 to 1 into 0 to 1: a
    // left edge at -1 becomes (-1 + 1) * 0.5 = 0, a right edge at 1 becomes 1.
    const osg::Matrixd planes = view * projection * model * osg::Matrixd::translate(1, 1, 1) *
                                osg::Matrixd::scale(0.5, 0.5, 0.5);

    osg::ref_ptr<osg::TexGen> texGen = new osg::TexGen();
    texGen->setMode(osg::TexGen::OBJECT_LINEAR);
    // The matrix columns become the S, T, R and Q planes, evaluated on untransformed vertex
    // positions, so the picture moves with the object.
    texGen->setPlanesFromMatrix(planes);
    // DECAL blends the image over the surface by the image's alpha, so the transparent border
    // leaves the surface's own colour visible.
    osg::ref_ptr<osg::TexEnv> texEnv = new osg::TexEnv(osg::TexEnv::DECAL);
    texEnv->setColor(osg::Vec4(0.8f, 0.8f, 0.8f, 0.8f));

    osg::StateSet* state = writableStateSet(*drawable);
    state->setTextureAttributeAndModes(unitNumber, texture, osg::StateAttribute::ON);
    state->setTextureAttributeAndModes(unitNumber, texGen, osg::StateAttribute::ON);
    // TexEnv has no OpenGL mode to switch on, so it is set as an attribute alone.
    state->setTextureAttribute(unitNumber, texEnv);
    for (GLenum mode : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        state->setTextureMode(unitNumber, mode, osg::StateAttribute::ON);
    // Back faces are judged from the viewer, not from the projector. OVERRIDE makes the culling
    // win over state further down that is not PROTECTED.
    state->setAttribute(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    state->setMode(GL_CULL_FACE, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    state->setTextureMode(1, GL_TEXTURE_2D, osg::StateAttribute::ON);
    state->setTextureMode(1, GL_TEXTURE_3D, osg::StateAttribute::OFF);
    state->setTextureMode(1, GL_TEXTURE_1D, osg::StateAttribute::OFF);
    return true;
}

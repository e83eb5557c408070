#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/RkDbEntity.h"
#include "database/RkGeTriMesh.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "database/RkGsModel.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/SceneNodeUtils.h"

#include <osg/Geode>
#include <osg/MatrixTransform>

#include <memory>

namespace {

using scenegraph::kGeometryGeode;
using scenegraph::kGeometryTransform;

// The entity's material-texture record in the working database, or null.
HvDbMaterialTextureTableRecord* findMaterialRecord(const DbObjectId& id) {
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    HvDbMaterialTextureTable* table = nullptr;
    if (!db || db->getSymbolTable(table, KtDb::kForRead) != Vand::eOk || !table) return nullptr;
    HvDbMaterialTextureTableIterator* raw = nullptr;
    table->newIterator(raw);
    std::unique_ptr<HvDbMaterialTextureTableIterator> iterator(raw);
    HvDbMaterialTextureTableRecord* record = nullptr;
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
    auto* traits = draw ? RkGiNonEntityTraits::cast(draw->subEntityTraits()) : nullptr;
    if (!traits) return nullptr;
    int number = 0;
    int count = 0;
    RkDbEntity* parent = nullptr;
    traits->getGeomNumAndparentEntity(number, parent, count);
    return parent ? dynamic_cast<RkGsOsgNode*>(parent->gsNode()) : nullptr;
}

RkDbExtents invalidExtents() {
    RkDbExtents extents;
    extents.set(RkGePoint(0, 0, 0), RkGePoint(-1, -1, -1));
    return extents;
}

}  // namespace

RkGsOsgMaterialTextureDraw::RkGsOsgMaterialTextureDraw() = default;

RkGsOsgMaterialTextureDraw::~RkGsOsgMaterialTextureDraw() = default;

bool RkGsOsgMaterialTextureDraw::beginMaterialEntity(RkDbEntity* entity) {
    mBoundEntity = entity;
    if (!entity || entity->MaterialTextureTableRecordId().isNull()) return false;
    mMaterialRecord = findMaterialRecord(entity->MaterialTextureTableRecordId());
    if (!mMaterialRecord) return false;
    mEntityNode = materialNodeOf(entity);
    if (mEntityNode) mEntityNode->computeBounds(mEntityExtents);
    return true;
}

void RkGsOsgMaterialTextureDraw::resetMaterialEntity() {
    mBoundEntity = nullptr;
    mMaterialRecord = nullptr;
    mEntityNode = nullptr;
    mEntityExtents = invalidExtents();
    setCurrentGeometry(nullptr);
    mSecondDrawable = nullptr;
}

bool RkGsOsgMaterialTextureDraw::setCurrentGeometry(osg::Geometry* geometry) {
    mCurrentGeometry = geometry;
    if (!geometry) {
        clearMeshLists();
        return false;
    }
    const osg::Array* vertices = geometry->getVertexArray();
    const unsigned int count = vertices ? vertices->getNumElements() : 0;
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array();
    coordinates->assign(count, osg::Vec2(1.0f, 0.0f));
    geometry->setTexCoordArray(0, coordinates, osg::Array::BIND_PER_VERTEX);
    return true;
}

bool RkGsOsgMaterialTextureDraw::setSecondDrawable(osg::Node* drawable) {
    mSecondDrawable = drawable;
    return drawable != nullptr;
}

bool RkGsOsgMaterialTextureDraw::setTexturePoints(const KtArray<RkGePoint*>& points,
                                                  const KtArray<RkGeTriangle*>& triangles) {
    clearMeshLists();
    mMeshVertices.append(points);
    mMeshIndices.append(triangles);
    return true;
}

void RkGsOsgMaterialTextureDraw::clearMeshLists() {
    mMeshVertices.removeAll();
    mMeshIndices.removeAll();
}

osg::MatrixTransform* RkGsOsgMaterialTextureDraw::wrapCurrentGeometry() {
    osg::Geometry* geometry = mCurrentGeometry.get();
    osg::Geode* geode = geometry && geometry->getNumParents() > 0 ? geometry->getParent(0)->asGeode() : nullptr;
    if (!geode) return nullptr;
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
    osg::ref_ptr<osg::Geometry> keep = geometry;
    wrapped->addDrawable(geometry);
    geode->removeDrawable(geometry);
    osg::ref_ptr<osg::Node> second;
    if (mSecondDrawable.lock(second) && second->getNumParents() > 0 && second->getParent(0) == geode) {
        if (osg::Drawable* drawable = second->asDrawable()) {
            wrapped->addDrawable(drawable);
            geode->removeDrawable(drawable);
        }
    }
    parent->addChild(transform);
    return transform.get();
}

bool RkGsOsgMaterialTextureDraw::setGeometryMatrix(const RkGeMatrix& matrix) {
    if (!mCurrentGeometry.valid()) return true;
    osg::MatrixTransform* transform = wrapCurrentGeometry();
    if (!transform) return false;
    transform->setMatrix(osg::Matrixd(static_cast<const double*>(matrix)));
    return true;
}

bool RkGsOsgMaterialTextureDraw::setGeometryColor(const HvDbCmColor& colour) {
    osg::MatrixTransform* transform = mCurrentGeometry.valid() ? wrapCurrentGeometry() : nullptr;
    if (!transform) return false;
    setNodeMaterialColor(transform, colour.red(), colour.green(), colour.blue(), osg::StateAttribute::ON);
    return true;
}

bool RkGsOsgMaterialTextureDraw::setGeometryTransparency(uint16_t percent) {
    osg::MatrixTransform* transform = mCurrentGeometry.valid() ? wrapCurrentGeometry() : nullptr;
    if (!transform) return false;
    setNodeTransparency(transform, percent, osg::StateAttribute::ON);
    return true;
}

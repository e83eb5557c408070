#pragma once

#include "database/RkDbExtents.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <osg/Geometry>
#include <osg/observer_ptr>

class HvDbCmColor;
class HvDbMaterialTextureTableRecord;
class RkDbEntity;
class RkGeMatrix;
class RkGePoint;
class RkGsOsgNode;
struct RkGeTriangle;

namespace osg {
class Node;
}

// Puts an entity's material texture onto the scene geometry that the world
// geometry builds for it. Between beginMaterialEntity and resetMaterialEntity
// it is bound to one entity: its material-texture record, its scene node and
// that node's extents. It also keeps the geometry just built (the current
// geometry) and wraps it for the entity's shape matrix, colour and
// transparency. Nothing it holds is owned.
class VISTACORE_API RkGsOsgMaterialTextureDraw {
public:
    RkGsOsgMaterialTextureDraw();
    ~RkGsOsgMaterialTextureDraw();
    RkGsOsgMaterialTextureDraw(const RkGsOsgMaterialTextureDraw&) = delete;
    RkGsOsgMaterialTextureDraw& operator=(const RkGsOsgMaterialTextureDraw&) = delete;

    // Binds the entity (null too), its material-texture record from the
    // working database and its scene node (with the node's extents). True
    // once the record was found, with or without a node.
    bool beginMaterialEntity(RkDbEntity* entity);
    // Unbinds everything: entity, record, node, extents (an invalid box),
    // current geometry, mesh lists and second drawable.
    void resetMaterialEntity();

    // The current geometry. Null empties the mesh lists and answers false;
    // otherwise the geometry gets, on texture unit 0, one (1, 0) coordinate per
    // vertex, and the answer is true.
    bool setCurrentGeometry(osg::Geometry* geometry);
    // A second drawable that travels with the current geometry when it is
    // wrapped; answers whether it is not null.
    bool setSecondDrawable(osg::Node* drawable);
    // Replaces the mesh lists by the given elements (pointers shared). True.
    bool setTexturePoints(const KtArray<RkGePoint*>& points, const KtArray<RkGeTriangle*>& triangles);

    // Wrap the current geometry in its "RkTransForm"/"RkTransGeo" pair (made
    // once) and give the wrapper the matrix, colour or transparency. False
    // when the geometry does not stand in a geode under a group; the matrix
    // answers true and the others false when there is no current geometry.
    bool setGeometryMatrix(const RkGeMatrix& matrix);
    bool setGeometryColor(const HvDbCmColor& colour);
    bool setGeometryTransparency(uint16_t percent);

    RkDbEntity* boundEntity() const { return mBoundEntity; }
    HvDbMaterialTextureTableRecord* materialRecord() const { return mMaterialRecord; }
    RkGsOsgNode* entityNode() const { return mEntityNode; }
    const RkDbExtents& entityExtents() const { return mEntityExtents; }
    osg::Geometry* currentGeometry() const { return mCurrentGeometry.get(); }
    osg::Node* secondDrawable() const { return mSecondDrawable.get(); }
    const KtArray<RkGePoint*>& meshVertices() const { return mMeshVertices; }
    const KtArray<RkGeTriangle*>& meshIndices() const { return mMeshIndices; }

private:
    // The transform that wraps the current geometry, made when missing; null
    // when the geometry's parents are not the expected ones.
    osg::MatrixTransform* wrapCurrentGeometry();
    void clearMeshLists();

    RkGsOsgNode* mEntityNode = nullptr;
    HvDbMaterialTextureTableRecord* mMaterialRecord = nullptr;
    RkDbExtents mEntityExtents;
    RkDbEntity* mBoundEntity = nullptr;
    KtArray<RkGePoint*> mMeshVertices{0, 8};
    KtArray<RkGeTriangle*> mMeshIndices{0, 8};
    osg::observer_ptr<osg::Geometry> mCurrentGeometry;
    osg::observer_ptr<osg::Node> mSecondDrawable;
};

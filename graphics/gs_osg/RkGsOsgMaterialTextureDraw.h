#pragma once

#include "database/DbObjectId.h"
#include "database/RkDbExtents.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <osg/Geometry>
#include <osg/observer_ptr>

#include <functional>
#include <memory>

class HvDbCmColor;
class HvDbMaterialTextureTableRecord;
class RkDbEntity;
class RkDbTextureUnit;
class RkGeMatrix;
class RkGePoint;
class RkGsMaterialTexOperator;
class RkGsOsgNode;
struct RkGeTriangle;

namespace osg {
class Image;
class Node;
}  // namespace osg

// Puts an entity's material texture onto the scene geometry that the world
// geometry builds for it. Between beginMaterialEntity and resetMaterialEntity
// it is bound to one entity: its material-texture record, its scene node and
// that node's extents. It also keeps the geometry just built (the current
// geometry) with the mesh lists that go with it, and wraps that geometry for
// the entity's shape matrix, colour and transparency.
//
// The drawing operations call the application operations for what they have
// just built; at the end of the entity applyMaterialTexture applies the
// record by its texture-face type (1: the current geometry by its extents;
// 3: the mesh by the mesh type). Texture coordinates come from the owned
// texture-coordinate operator and are kept in the texture units. Each answers
// false and changes nothing further when its record, unit, geometry or image
// is missing. Records are opened for read and closed again at once; what the
// draw keeps of the entity is valid while the entity draws.
class VISTACORE_API RkGsOsgMaterialTextureDraw {
public:
    // The graphics library's wrap modes.
    static constexpr int kRepeat = 0x2901;
    static constexpr int kClampToBorder = 0x812D;
    // The scale of the triangle-frame mappings of meshes.
    static constexpr double kMeshScale = 40.0;

    RkGsOsgMaterialTextureDraw();
    ~RkGsOsgMaterialTextureDraw();
    RkGsOsgMaterialTextureDraw(const RkGsOsgMaterialTextureDraw&) = delete;
    RkGsOsgMaterialTextureDraw& operator=(const RkGsOsgMaterialTextureDraw&) = delete;

    // ---- Binding ----
    // Binds the entity (null too), its material-texture record from the
    // working database and its scene node, or while a part of a multi-part
    // entity draws the parent's (with the node's extents). True once the
    // record was found, with or without a node.
    bool beginMaterialEntity(RkDbEntity* entity);
    // Applies the record by its texture-face type; false without a record.
    bool applyMaterialTexture();
    // Unbinds everything: entity, record, node, extents (an invalid box),
    // current geometry, mesh lists and second drawable.
    void resetMaterialEntity();

    // ---- The current geometry ----
    // Null empties the mesh lists and answers false; otherwise the geometry
    // gets, on texture unit 0, one (1, 0) coordinate per vertex, and the
    // answer is true.
    bool setCurrentGeometry(osg::Geometry* geometry);
    // A second drawable that travels with the current geometry when it is
    // wrapped; answers whether it is not null.
    bool setSecondDrawable(osg::Node* drawable);
    // The mesh lists become the given elements (pointers shared with the
    // caller, who keeps them while the entity draws). True.
    bool setTexturePoints(const KtArray<RkGePoint*>& points, const KtArray<RkGeTriangle*>& triangles);
    // Wrap the current geometry in its "RkTransForm"/"RkTransGeo" pair (made
    // once) and give the wrapper the matrix, colour or transparency. False
    // when the geometry does not stand in a geode under a group; the matrix
    // answers true and the others false when there is no current geometry.
    bool setGeometryMatrix(const RkGeMatrix& matrix);
    bool setGeometryColor(const HvDbCmColor& colour);
    bool setGeometryTransparency(uint16_t percent);

    // ---- Textures ----
    // Gives the node a 2-D texture of the image of the unit's texture record
    // on the unit's state index, with the wrap mode and mipmapped filtering;
    // logs "has texture!" when the record has an image. False for a null node
    // or unit.
    bool DrawTexture2d(osg::Node* node, RkDbTextureUnit* unit, int wrap);
    // The same with the image of the unit last prepared, on the drawable of
    // the bound node that the unit's serial number names; false when there is none.
    bool DrawNodeTexture2d(RkDbTextureUnit* unit, int wrap);

    // ---- Application operations of the drawing operations ----
    // Box: each unit textures the face drawable its serial number names. True
    // with a record.
    bool applyBoxTextures();
    // One rectangular face by the unit at `index`: rectangle coordinates by
    // the face's side lengths, clamped to the border.
    bool applyFaceNodeTexture(osg::Geometry* face, int index);
    // Cylinder: serial number 2 the side strip, any other a cap. True with a record.
    bool applyCylinderTextures(int segments, double radius, double height);
    // A disc of `segments` rim points (a circle, a cylinder cap).
    bool applyDiscTexture(osg::Geometry* disc, int segments, double radius, int index);
    // A single triangle, from its first three vertices.
    bool applyTriangleTexture(osg::Geometry* triangle, int index);
    // An imported mesh: planar coordinates over 1-based indices, repeated.
    bool applyIndexedMeshTexture(const KtArray<RkGePoint*>& points, const KtArray<int32_t>& indices, double scale,
                                 osg::Geometry* geometry, int index);
    // Every projection unit of the record projects its image onto the drawable.
    bool applyProjectionTextures(osg::Node* drawable);
    // Projects the image from above onto the drawable: its lower-left corner
    // at `base`, `width` × `height` model units, on texture unit `unitNumber`.
    bool projectTexture(osg::Image* image, const RkGePoint& base, double width, double height, osg::Node* drawable,
                        int unitNumber, const osg::Matrixd& model);

    RkDbEntity* boundEntity() const { return mBoundEntity; }
    HvDbMaterialTextureTableRecord* materialRecord() const { return mMaterialRecord; }
    RkGsOsgNode* entityNode() const { return mEntityNode; }
    const RkDbExtents& entityExtents() const { return mEntityExtents; }
    osg::Geometry* currentGeometry() const { return mCurrentGeometry.get(); }
    osg::Node* secondDrawable() const { return mSecondDrawable.get(); }
    const KtArray<RkGePoint*>& meshVertices() const { return mMeshVertices; }
    const KtArray<RkGeTriangle*>& meshIndices() const { return mMeshIndices; }
    RkGsMaterialTexOperator* texOperator() const { return mTexOperator.get(); }

    // The unit's coordinates onto the geometry's vertices, on the unit's state
    // index; vertices beyond them get (0, 0) with `fill`, and without it a
    // geometry with more vertices than coordinates keeps its own.
    static void setTexCoords(osg::Geometry* geometry, const RkDbTextureUnit* unit, bool fill);
    // As setTexCoords when the counts agree, filled when there are no
    // triangles; else the coordinates of each triangle's corners in turn,
    // set only when they make one per vertex.
    static void setIndexedTexCoords(osg::Geometry* geometry, const RkDbTextureUnit* unit,
                                    const KtArray<RkGeTriangle*>& triangles);

private:
    // The transform that wraps the current geometry, made when missing; null
    // when the geometry's parents are not the expected ones.
    osg::MatrixTransform* wrapCurrentGeometry();
    void clearMeshLists();
    // The mappings by texture face and mesh type.
    bool applyFaceExtents();
    bool applyMeshTexture(int meshType);
    bool collectGeometryVertices();
    // The unit at `index` made the operator's, with its modes, its image and
    // the image's size; false without the unit or its image.
    bool prepareUnit(int index, RkDbTextureUnit*& unit);
    // The same, also false without a current geometry or a record.
    bool prepareFirstUnit(int index, RkDbTextureUnit*& unit);
    // Each unit of the record with the drawable of the bound node that its
    // serial number names (units that name none are passed over).
    void forEachNamedDrawable(const std::function<void(RkDbTextureUnit&, osg::Geometry&, int)>& apply);
    RkDbTextureUnit* textureUnitAt(int index) const;
    void setOperatorUnit(RkDbTextureUnit* unit);
    bool setOperatorImageSize(const osg::Image* image);
    bool applyCylinderSideTexture(osg::Geometry* side, int segments, double radius, double height, int index);
    bool projectUnitTexture(osg::Node* drawable, RkDbTextureUnit* unit);
    // Applies the texture with the filters of the material textures.
    static void attachTexture(osg::Node* node, osg::Image* image, int stateIndex, int wrap);
    // The picture of the texture record `id` (opened for read), or null.
    static osg::Image* textureRecordImage(const DbObjectId& id);
    static osg::Image* unitImage(const RkDbTextureUnit* unit);
    void refreshEntityExtents();

    std::unique_ptr<RkGsMaterialTexOperator> mTexOperator;
    RkGsOsgNode* mEntityNode = nullptr;
    HvDbMaterialTextureTableRecord* mMaterialRecord = nullptr;
    osg::Image* mCurrentImage = nullptr;
    RkDbExtents mEntityExtents;
    RkDbEntity* mBoundEntity = nullptr;
    KtArray<RkGePoint*> mMeshVertices{0, 8};
    // Whether the mesh vertices were collected here (owned) or handed in.
    bool mOwnsMeshVertices = false;
    KtArray<RkGeTriangle*> mMeshIndices{0, 8};
    osg::observer_ptr<osg::Geometry> mCurrentGeometry;
    osg::observer_ptr<osg::Node> mSecondDrawable;
};

#pragma once

#include "database/DbObjectId.h"
#include "database/HvDbCmColor.h"
#include "database/KtDbTypes.h"
#include "database/RkDbObject.h"
#include "runtime/KtArray.h"

class HvDbDatabase;
class HvDbMaterialTextureTable;
class RkDbExtents;
class RkGeMatrix;
class RkGePoint;
class RkGeVector;

// A database object with a place in the model: colour, transparency, layer,
// visibility, highlight and wink state, a material-texture record and bounds,
// and the hooks that drawing, picking and editing use. The properties live in
// the implementation record.
class MUROVANTEX_API RkDbEntity : public RkDbObject {
    HVRX_DECLARE_MEMBERS(RkDbEntity)

public:
    // The version of the entity fields that this library writes.
    static constexpr int16_t kEntityVersion = 4;
    // Characters a tooltip buffer must hold.
    static constexpr int kToolTipCapacity = 1024;

    // Destroys the material id, then the object.
    ~RkDbEntity() override;

    void setGsNode(RkGsNode* node) override { RkDbObject::setGsNode(node); }
    RkGsNode* gsNode() const override { return RkDbObject::gsNode(); }
    // Null.
    RkGiDrawable* drawable() override { return nullptr; }

    // Red from the lowest byte, then green, then blue; the highest byte is ignored. eOk.
    virtual Vand::ErrorStatus setColor(const uint32_t& rgb, int doSubents = 1);
    // Red, green and blue of the colour (the index is not copied). eOk.
    virtual Vand::ErrorStatus setColor(const HvDbCmColor& colour, int doSubents = 1);
    virtual Vand::ErrorStatus setColorIndex(uint16_t index, int doSubents = 1);
    virtual Vand::ErrorStatus setTransparency(const uint16_t& transparency, int doSubents = 1);
    // The layer id becomes `id`; the layer's name is copied when `id` names a
    // live layer record. eInvalidInput when `id` names no live object.
    virtual Vand::ErrorStatus setLayer(DbObjectId id, int doSubents = 1, bool allowHidden = false);
    // The layer name becomes `name` (cut to 127 characters); the layer id
    // becomes the live record of that name in the database's layer table, if
    // any. eInvalidInput without a database or layer table.
    virtual Vand::ErrorStatus setLayer(const wchar_t* name, int doSubents = 1, bool allowHidden = false);
    // Stores the value's low byte. eOk.
    virtual Vand::ErrorStatus setVisibility(KtDb::Visibility visibility, int doSubents = 1);
    // Leaves the matrix unchanged.
    virtual void getEcs(RkGeMatrix& ecs) const;
    // eOk here.
    virtual Vand::ErrorStatus transformBy(const RkGeMatrix& matrix);
    virtual void dragStatus(KtDb::DragStat status);
    // False: nothing sets debug information.
    virtual bool GetDebugInfo(char* text);
    // Binds an entity read from a file to its material, layer and owner in `db`
    // and appends it to its owner block record; always eRelevanceAnswer.
    virtual Vand::ErrorStatus relevance(HvDbDatabase* db);
    // The same inside the entity's own database, without appending; always eRelevanceAnswer.
    virtual Vand::ErrorStatus relevance();
    virtual Vand::ErrorStatus setReFlex(const uint16_t& value, int doSubents = 1);
    // After a write open: the entity joins its database's (or the working
    // database's) modified-entity list, the database reactors hear
    // objectModified, then the entity's reactors openedForModify. Answers subClose().
    virtual Vand::ErrorStatus close();

protected:
    // Writes the tooltip text into `buffer` (kToolTipCapacity characters); true.
    virtual bool subgetToolTip(wchar_t* buffer);
    // False: no bounds of its own.
    virtual bool subGetBounds(RkDbExtents& extents) const;
    virtual Vand::ErrorStatus subGetOsnapPoints(KtDb::OsnapMode mode, int64_t gsMarker, const RkGePoint& pick,
                                                const RkGePoint& last, const RkGeMatrix& view,
                                                KtArray<RkGePoint>& points, KtArray<int>& markers,
                                                const RkGeMatrix& insert) const;
    virtual Vand::ErrorStatus subGetOsnapPoints(KtDb::OsnapMode mode, int64_t gsMarker, const RkGePoint& pick,
                                                const RkGePoint& last, const RkGeMatrix& view,
                                                KtArray<RkGePoint>& points, KtArray<int>& markers) const;
    virtual bool subIsContentSnappable() const;
    virtual Vand::ErrorStatus subTransformBy(const RkGeMatrix& matrix);
    virtual Vand::ErrorStatus subGetTransformedCopy(const RkGeMatrix& matrix, RkDbEntity*& copy) const;
    virtual Vand::ErrorStatus subExplode(KtArray<void*>& parts) const;
    virtual int subCloneMeForDragging();
    virtual bool subHideMeForDragging() const;
    virtual Vand::ErrorStatus subGetGripPoints(KtArray<RkGePoint>& points, KtArray<int>& snapModes,
                                               KtArray<int>& geomIds) const;
    virtual Vand::ErrorStatus subMoveGripPointsAt(const KtArray<int>& indices, const RkGeVector& offset);
    virtual Vand::ErrorStatus subGetStretchPoints(KtArray<RkGePoint>& points) const;
    virtual Vand::ErrorStatus subMoveStretchPointsAt(const KtArray<int>& indices, const RkGeVector& offset);
    virtual Vand::ErrorStatus subGetGeomExtents(RkDbExtents& extents) const;
    virtual void subGripStatus(KtDb::GripStat status);
    virtual Vand::ErrorStatus subHighlight(int marker) const;
    virtual Vand::ErrorStatus subUnhighlight(int marker) const;
    virtual Vand::ErrorStatus subIntersectWith(const RkDbEntity* other, KtDb::Intersect kind,
                                               KtArray<RkGePoint>& points, int64_t thisMarker,
                                               int64_t otherMarker) const;
    virtual Vand::ErrorStatus subGetGripEntityUCS(const void* grip, RkGeVector& normal, RkGePoint& origin,
                                                  RkGeVector& xAxis) const;
    virtual Vand::ErrorStatus subGetCompoundObjectTransform(RkGeMatrix& transform) const;

public:
    // The drawing-graph pointer of the entity's node for the current view; null without a node.
    virtual void* GetDrawGraphBase();

    // Write access, then the material-texture record id.
    void MaterialTextureTableRecordId(const DbObjectId& id);
    DbObjectId MaterialTextureTableRecordId() const { return mMaterialId; }
    // The colour in the implementation record.
    HvDbCmColor& color() const;
    uint16_t colorIndex() const;
    uint16_t transparency() const;
    // The layer name.
    const wchar_t* layer() const;
    DbObjectId layerId() const;
    // Invisible when erased, else the stored value.
    KtDb::Visibility visibility() const;
    int isErase() const { return isErased(); }
    Vand::ErrorStatus highlight(int marker = 0) const;
    Vand::ErrorStatus unhighlight(int marker = 0) const;
    int isHighlight() const;
    Vand::ErrorStatus wink(int marker = 0) const;
    Vand::ErrorStatus unwink(int marker = 0) const;
    int isWink() const;
    Vand::ErrorStatus RenderPre(int marker = 0) const;
    Vand::ErrorStatus UnRenderPre(int marker = 0) const;
    int IsRenderPre() const;
    uint16_t ReFlex() const;
    // Sets the changed flag without telling the graphics nodes. eOk.
    Vand::ErrorStatus ChangeAttribute(int changed);
    int IsChangeAttribute() const;
    // The entity's bounds into `extents`: false when invisible or erased, when
    // neither the entity nor its node gives bounds, or when they are not valid.
    bool bounds(RkDbExtents& extents) const;
    // eBoxesMeet or eBoxesApart for the two bounds; eOk when either has none.
    Vand::ErrorStatus boundingBoxIntersectWith(const RkDbEntity* other, KtDb::Intersect kind,
                                               KtArray<RkGePoint>& points, int64_t thisMarker = 0,
                                               int64_t otherMarker = 0) const;
    // subgetToolTip into `buffer` (kToolTipCapacity characters); true.
    bool getToolTip(wchar_t* buffer);
    // Owner, colour, layer, transparency, visibility, highlight, missing
    // extended data and material from the source. eOk.
    Vand::ErrorStatus setPropertiesFrom(const RkDbEntity* source, int doSubents = 1);
    // Editing entry points that take no part in the system: eOk without calling their hooks.
    Vand::ErrorStatus intersectWith() const { return Vand::eOk; }
    Vand::ErrorStatus getGripPoints() const { return Vand::eOk; }
    Vand::ErrorStatus moveGripPointsAt() { return Vand::eOk; }
    Vand::ErrorStatus getStretchPoints() const { return Vand::eOk; }
    Vand::ErrorStatus moveStretchPointsAt() { return Vand::eOk; }
    Vand::ErrorStatus getOsnapPoints() const { return Vand::eOk; }
    Vand::ErrorStatus getTransformedCopy() const { return Vand::eOk; }
    Vand::ErrorStatus explode() const { return Vand::eOk; }
    Vand::ErrorStatus draw() { return Vand::eOk; }
    bool hideMeForDragging() const { return false; }
    int cloneMeForDragging() { return 0; }
    void gripStatus(KtDb::GripStat) {}

    // The entity fields after the object fields: int16 4, colour, layer name,
    // uint8 visibility, boolean highlight, boolean wink, uint16 transparency,
    // material id, five int16 0.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads versions 1 to 4 (version 2 with a second extended-data section);
    // eNewerVersion above 4.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    // The object part, a null material id, and the working database with its material-texture table.
    RkDbEntity();

private:
    // Resolves the layer id against `db`'s layer table and refreshes the name.
    void resolveLayer(HvDbDatabase* db);
    // Resolves the owner id against `db`'s block table; answers the owner record, or null.
    RkDbObject* resolveOwner(HvDbDatabase* db);

    DbObjectId mMaterialId;
    HvDbDatabase* mCreationDatabase = nullptr;
    HvDbMaterialTextureTable* mMaterialTable = nullptr;
};

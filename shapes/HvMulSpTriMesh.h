#pragma once

#include "database/HvDbEntity.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

class HvSpTriMesh;

// One entity made of several triangle-mesh parts that it owns; the parts are
// no database objects of their own and are filed inline.
class SOLIDPARTS_API HvMulSpTriMesh : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvMulSpTriMesh)

public:
    static constexpr int16_t kVersion = 1;

    HvMulSpTriMesh();
    HvMulSpTriMesh(const HvMulSpTriMesh& other);
    HvMulSpTriMesh& operator=(const HvMulSpTriMesh& other);
    // Deletes the parts.
    ~HvMulSpTriMesh() override;

    // Marks the object changed and appends the part; the multi-mesh owns it. Null is ignored.
    void AddTriMesh(HvSpTriMesh* part);
    // The i-th part; null outside the parts.
    HvSpTriMesh* GetSubMesh(int index) const;
    // The number of parts.
    int GetSubNum() const { return mParts.length(); }
    // Deletes every part.
    void PointRelease();

    // Whether the parts are drawn in their own colour and transparency: so
    // they are when there are several, and a lone part that shows a picture.
    // Otherwise (a lone plain part) the part is drawn in this entity's.
    bool PartsShowOwnLook() const;
    // Each part with its number on the draw traits; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A count larger than the bytes left, or a damaged part, fails the filer and keeps the parts.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // The entity's own re-linking, then each part's material-texture record id
    // read from a file is mapped to the record now in the database. eOk.
    Vand::ErrorStatus relevance() override;
    // Gives each part of `entity` (a multi-mesh appended to another database)
    // the material-texture record in the given tables that matches this
    // multi-mesh's part of the same number; a part whose material cannot be
    // copied is left without one rather than with a record of the source
    // database. False when `entity` is no multi-mesh.
    bool appendEntptrArrToDbDealMaterial(RkDbEntity* entity, HvDbMaterialTextureTable* materialTable,
                                         HvDbTextureTable* textureTable) override;

private:
    void copyParts(const HvMulSpTriMesh& other);

    // The count is always the length of the part array: a count kept apart
    // from the array could name parts that are gone.
    KtArray<HvSpTriMesh*> mParts{0, 8};
};

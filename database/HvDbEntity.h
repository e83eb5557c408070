#pragma once

#include "database/RkDbEntity.h"
#include "database/RkEntityGraphInfo.h"
#include "geometry/RkGeMatrix.h"

class HvDbMaterialTextureTable;
class HvDbTextureTable;

// The entity that the graphics system places: a shape matrix, an entity
// (placement) matrix, the cached drawing data and an outline switch. The
// drawable base applies both matrices and the material after the entity drew itself.
class MUROVANTEX_API HvDbEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvDbEntity)

public:
    // The version of the graphics-entity fields that this library writes.
    static constexpr int16_t kGraphicsVersion = 2;

    // Deletes the drawing data, then the entity.
    ~HvDbEntity() override;
    HvDbEntity(const HvDbEntity&) = delete;
    HvDbEntity& operator=(const HvDbEntity&) = delete;

    // Write access, then the entity matrix becomes `matrix` (it replaces, nothing is multiplied). eOk.
    Vand::ErrorStatus transformBy(const RkGeMatrix& matrix) override;
    // False; shape classes copy their material textures into the given tables.
    virtual bool appendEntptrArrToDbDealMaterial(RkDbEntity* entity, HvDbMaterialTextureTable* materialTable,
                                                 HvDbTextureTable* textureTable);

    bool IsShowOutLine() const { return mShowOutline; }
    void IsShowOutLine(bool show) { mShowOutline = show; }
    // Adds the outline points with their matrix to the drawing data.
    void SetEntityInfoOutLine(RkGeMatrix& matrix, KtArray<RkGePoint>& points);
    // The drawing data.
    RkEntityGraphInfo* GetEntityGeoInfo() const { return mGraphInfo; }
    // Write access only: marks the entity changed and tells its graphics nodes.
    void UpdateGeomData() { assertWriteEnabled(); }
    // The shape matrix.
    RkGeMatrix& GetHvDbShapeMartix() { return mShapeMatrix; }
    // Write access, then the shape matrix becomes a copy of `matrix`.
    void SetHvDbEntityMartix(RkGeMatrix& matrix);
    // The entity matrix (the one transformBy replaces).
    RkGeMatrix& GetHvDbShapeEntityMartix() { return mEntityMatrix; }
    // Copies what a copy of an entity takes over from `source`: its entity
    // properties, both matrices and the outline switch.
    void copyEntityBaseFrom(const HvDbEntity& source);

    // After the entity fields: int16 2, the 16 values of the shape matrix and
    // of the entity matrix; sets the graphics file version to 1 first.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // After the entity fields, reads the matrices only when the graphics file
    // version is 1; eNewerVersion above 2.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

    // True when the graphics-entity fields are present in the data being read:
    // the graphics utilities' file version is 1, or there are no utilities.
    static bool graphicsFieldsFiled();
    // Tells the graphics utilities that graphics-entity fields are written.
    static void markGraphicsFieldsWritten();

protected:
    // Both matrices identity, new drawing data, outline off.
    HvDbEntity();

private:
    RkGeMatrix mShapeMatrix;
    RkGeMatrix mEntityMatrix;
    RkEntityGraphInfo* mGraphInfo;
    bool mShowOutline = false;
};

// The base of the shape entities.
class MUROVANTEX_API HvShapeSymbol : public HvDbEntity {
    HVRX_DECLARE_MEMBERS(HvShapeSymbol)

public:
    static constexpr int16_t kVersion = 1;
    ~HvShapeSymbol() override = default;
    // After the graphics-entity fields: int16 1.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    HvShapeSymbol() = default;
};

// The base of the imported-model (component) entities.
class MUROVANTEX_API HvDbGouJian : public HvDbEntity {
    HVRX_DECLARE_MEMBERS(HvDbGouJian)

public:
    static constexpr int16_t kVersion = 1;
    ~HvDbGouJian() override = default;
    // After the graphics-entity fields: int16 1.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    HvDbGouJian() = default;
};

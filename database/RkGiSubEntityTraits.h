#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

#include <cstdint>

class RkDbEntity;
class RkGiGeometry;

// Per-entity drawing traits. Every setter does nothing and every getter
// answers 0, a null identifier or false at this level.
class MUROVANTEX_API RkGiSubEntityTraits : public HvRxObject {
    HVRX_DECLARE_MEMBERS(RkGiSubEntityTraits)

public:
    enum ShadowFlags : int32_t {
        kShadowsCastAndReceive = 0,
    };

    RkGiSubEntityTraits() = default;
    RkGiSubEntityTraits(const RkGiSubEntityTraits&) = default;
    RkGiSubEntityTraits& operator=(const RkGiSubEntityTraits&) = default;
    ~RkGiSubEntityTraits() override = default;

    virtual void setColor(uint16_t) {}
    virtual void setLayer(DbObjectId) {}
    virtual void setLineType(DbObjectId) {}
    virtual void setLineTypeScale(double) {}
    virtual void setThickness(double) {}
    virtual void setVisualStyle(DbObjectId) {}
    virtual void setMaterial(DbObjectId) {}
    virtual void setSectionable(bool) {}
    virtual void setSelectionGeom(bool) {}
    virtual uint16_t color() const { return 0; }
    virtual DbObjectId layerId() const { return DbObjectId(); }
    virtual DbObjectId lineTypeId() const { return DbObjectId(); }
    virtual double lineTypeScale() const { return 0.0; }
    virtual double thickness() const { return 0.0; }
    virtual DbObjectId visualStyle() const { return DbObjectId(); }
    virtual DbObjectId materialId() const { return DbObjectId(); }
    virtual bool sectionable() const { return false; }
    virtual ShadowFlags shadowFlags() const { return kShadowsCastAndReceive; }
    virtual bool selectionGeom() const { return false; }
};

// Traits of a drawable; adds an empty light registration.
class MUROVANTEX_API RkGiDrawableTraits : public RkGiSubEntityTraits {
    HVRX_DECLARE_MEMBERS(RkGiDrawableTraits)

public:
    RkGiDrawableTraits() = default;
    RkGiDrawableTraits(const RkGiDrawableTraits&) = default;
    RkGiDrawableTraits& operator=(const RkGiDrawableTraits&) = default;
    ~RkGiDrawableTraits() override = default;

    virtual void addLight(const DbObjectId&) {}

protected:
    virtual void setLayerFlags(uint8_t) {}
};

// The traits that carry an entity's drawing state between the entity, the
// drawable base and the geometry: the material, the current entity, the
// colour-and-transparency switch and the sub-geometry number of an entity
// drawn in parts. Pointers are not owned.
class MUROVANTEX_API RkGiNonEntityTraits : public RkGiDrawableTraits {
    HVRX_DECLARE_MEMBERS(RkGiNonEntityTraits)

public:
    RkGiNonEntityTraits() = default;
    RkGiNonEntityTraits(const RkGiNonEntityTraits&) = default;
    RkGiNonEntityTraits& operator=(const RkGiNonEntityTraits&) = default;
    ~RkGiNonEntityTraits() override = default;

    void setColor(uint16_t) override {}
    void setLayer(DbObjectId) override {}
    void setLineType(DbObjectId) override {}
    void setLineTypeScale(double) override {}
    void setThickness(double) override {}
    void setSelectionGeom(bool) override {}
    uint16_t color() const override { return 0; }
    DbObjectId layerId() const override { return DbObjectId(); }
    DbObjectId lineTypeId() const override { return DbObjectId(); }
    double lineTypeScale() const override { return 0.0; }
    double thickness() const override { return 0.0; }
    bool selectionGeom() const override { return false; }
    void addLight(const DbObjectId&) override {}

    // Stores the material id, then applies the current entity's material on
    // the stored geometry (nothing when no geometry was set).
    void setMaterial(DbObjectId id) override;
    // The stored material id.
    DbObjectId materialId() const override { return mMaterialId; }

    // Stores the entity being drawn.
    virtual void setupForEntity(RkDbEntity* entity) { mEntity = entity; }
    // Whether the drawable base passes the entity's colour and transparency on.
    virtual bool ApplyColorAndTrans() const { return mApplyColorAndTrans; }
    virtual void ApplyColorAndTrans(bool apply) { mApplyColorAndTrans = apply; }
    // Stores the geometry to which a material change is passed on.
    virtual void setVistacoreGeometry(RkGiGeometry* geometry) { mGeometry = geometry; }
    // Store / answer the sub-geometry number, parent entity and sub-geometry count.
    virtual void setGeomNumAndparentEntity(int number, RkDbEntity* parent, int count);
    virtual void getGeomNumAndparentEntity(int& number, RkDbEntity*& parent, int& count) const;

private:
    DbObjectId mMaterialId;
    RkGiGeometry* mGeometry = nullptr;
    RkDbEntity* mEntity = nullptr;
    bool mApplyColorAndTrans = false;
    RkDbEntity* mParentEntity = nullptr;
    int32_t mGeomNumber = 0;
    int32_t mGeomCount = 0;
};

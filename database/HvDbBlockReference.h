#pragma once

#include "database/RkDbEntity.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

class RkGiWorldDraw;

// An entity that shows a block record's contents again, placed by a transform:
// when drawn, the graphics system hangs the record's own scene node under it.
class MUROVANTEX_API HvDbBlockReference : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvDbBlockReference)

public:
    static constexpr int16_t kVersion = 1;

    // Position at the origin, identity transform, no record.
    HvDbBlockReference();
    // The position and record, with the transform translating to the position.
    HvDbBlockReference(const RkGePoint& position, const DbObjectId& record);
    ~HvDbBlockReference() override = default;

    // Each checks for writing and answers eOk; rotation and normal are not kept.
    virtual Vand::ErrorStatus setBlockTableRecord(const DbObjectId& record);
    // Stores the position; the transform is not changed.
    virtual Vand::ErrorStatus setPosition(const RkGePoint& position);
    virtual Vand::ErrorStatus setRotation(double rotation);
    virtual Vand::ErrorStatus setNormal(const RkGeVector& normal);
    virtual int isPlanar() const { return 1; }
    virtual Vand::ErrorStatus setBlockTransform(const RkGeMatrix& transform);
    virtual int treatAsKtDbBlockRefForExplode() const { return 1; }
    // Answers 1 and draws nothing (the drawable base's worldDraw is another operation).
    virtual int worldDraw(RkGiWorldDraw* draw);

    // Places the record through the world geometry's blockReference; answers its result.
    int subWorldDraw(RkGiWorldDraw* draw) override;

    RkGePoint position() const { return mPosition; }
    RkGeMatrix blockTransform() const { return mTransform; }
    RkGeMatrix nonAnnotationBlockTransform() const { return RkGeMatrix(); }
    double rotation() const { return 1.0; }
    RkGeVector normal() const { return RkGeVector(0, 0, 0); }
    DbObjectId blockTableRecord() const { return mRecordId; }

    // After the entity fields: int16 1, position, record id.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads them back and rebuilds the transform as the translation to the
    // position (the transform is not filed).
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    RkGePoint mPosition;
    RkGeMatrix mTransform;
    DbObjectId mRecordId;
};

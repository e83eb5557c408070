#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A generic shape without geometry of its own; the base of the light. Its
// shape matrix starts as the identity.
class SOLIDPARTS_API HvSpShape : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpShape)

public:
    static constexpr int16_t kVersion = 2;

    HvSpShape();
    HvSpShape(const HvSpShape& other);
    HvSpShape& operator=(const HvSpShape& other);
    ~HvSpShape() override = default;

    // Reads versions 1 and 2; a version-1 record's 16 values replace the shape matrix.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // Writes version 2.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
};

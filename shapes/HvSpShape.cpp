#include "shapes/HvSpShape.h"

#include "database/filer/RkDbFiler.h"
#include "geometry/RkGeContext.h"
#include "geometry/RkGeMatrix.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpShape, HvShapeSymbol, 1)

HvSpShape::HvSpShape() { GetHvDbShapeMartix().setToIdentity(); }

HvSpShape::HvSpShape(const HvSpShape& other) : HvShapeSymbol() { shapefiling::copyShapeBase(*this, other); }

HvSpShape& HvSpShape::operator=(const HvSpShape& other) {
    if (this != &other) shapefiling::copyShapeBase(*this, other);
    return *this;
}

Vand::ErrorStatus HvSpShape::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = HvShapeSymbol::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeInt16(kVersion);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpShape::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    Vand::ErrorStatus status = HvShapeSymbol::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t version = 0;
    filer->readInt16(&version);
    if (version > kVersion) return Vand::eNewerVersion;
    if (version == 1) {
        if (!shapefiling::countFits(filer, 16, 8)) return shapefiling::refuse(filer);
        double values[16] = {};
        for (double& value : values) filer->readDouble(&value);
        RkGeMatrix matrix(values, 4, RkGeContext::gMatrixForm);
        GetHvDbShapeMartix() = matrix;
    }
    return filer->filerStatus();
}

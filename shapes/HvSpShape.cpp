/*
 * Files a shape that adds no fields of its own to the shape base. Writing puts out the header
 * alone; reading takes the header and then, for version 1, sixteen doubles that become the shape
 * matrix. A header call that does not give eOk ends the filing at once.
 */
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
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpShape::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // Version 2 ends with the header. For version 1, 16 * 8 = 128 bytes are asked for before the
    // values replace the matrix.
    if (version == 1) {
        if (!shapefiling::countFits(filer, 16, 8)) return shapefiling::refuse(filer);
        double values[16] = {};
        for (double& value : values) filer->readDouble(&value);
        RkGeMatrix matrix(values, 4, RkGeContext::gMatrixForm);
        GetHvDbShapeMartix() = matrix;
    }
    return filer->filerStatus();
}

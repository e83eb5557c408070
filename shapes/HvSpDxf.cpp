/*
 * Keeps the path and placement of a DXF model in one modelfile::Placement and leaves the work on
 * it to the modelfile helpers. Copying takes the whole Placement while the record holds only the
 * path, so a placement travels with a copy but not through a filer.
 */
#include "shapes/HvSpDxf.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpDxf, HvShapeSymbol, 1)

HvSpDxf::HvSpDxf() { setColorIndex(256); }

HvSpDxf::HvSpDxf(const HvSpDxf& other) : HvShapeSymbol() { *this = other; }

HvSpDxf& HvSpDxf::operator=(const HvSpDxf& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mModel = other.mModel;
    return *this;
}

void HvSpDxf::SetModelInfo(const wchar_t* path) {
    assertWriteEnabled(1, 1);
    modelfile::setPath(mModel.path, path);
}

void HvSpDxf::SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                           double scale) {
    assertWriteEnabled(1, 1);
    modelfile::place(mModel, path, insertion, axis, angle, scale);
}

int HvSpDxf::subWorldDraw(RkGiWorldDraw* draw) {
    // The helper gets the accepted extension and two member functions of RkGiGeometry, one for a
    // model without a placement and one for a placed model.
    return modelfile::draw(draw->worldGeometry(), mModel, {L".dxf"}, &RkGiGeometry::dxfModel,
                           &RkGiGeometry::dxfModelPlaced);
}

Vand::ErrorStatus HvSpDxf::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    modelfile::writePath(filer, mModel.path);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpDxf::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // Only mModel.path is handed over, so the rest of mModel cannot change here.
    if (version == 1) modelfile::readPath(filer, mModel.path);
    return filer->filerStatus();
}

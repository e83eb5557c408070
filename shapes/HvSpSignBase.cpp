/*
 * Keeps one insertion point, draws a sign base there and files the point behind the shape header.
 * Drawing passes on the geometry's own result instead of a fixed 1. Copy construction goes through
 * the assignment, so both carry the base fields and the point.
 */
#include "shapes/HvSpSignBase.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpSignBase, HvShapeSymbol, 1)

HvSpSignBase::HvSpSignBase() = default;

HvSpSignBase::HvSpSignBase(const HvSpSignBase& other) : HvShapeSymbol() { *this = other; }

HvSpSignBase& HvSpSignBase::operator=(const HvSpSignBase& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mInsertion = other.mInsertion;
    return *this;
}

void HvSpSignBase::MartixInsert(const RkGePoint& insertion) {
    assertWriteEnabled(1, 1);
    mInsertion = insertion;
}

int HvSpSignBase::subWorldDraw(RkGiWorldDraw* draw) { return draw->worldGeometry()->signBase(mInsertion); }

Vand::ErrorStatus HvSpSignBase::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mInsertion);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpSignBase::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // The point follows the header, as fileOutFields writes it; with another version that the
    // header call accepts, the current point stays.
    if (version == 1) filer->readPoint3d(&mInsertion);
    return filer->filerStatus();
}

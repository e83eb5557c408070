/*
 * Keeps a polyline as separately allocated points plus a close flag and a line mode, and hands all
 * three to the world geometry in one draw call. Both point setters, by value and by pointer, end
 * in copies that this object owns and its destructor deletes. fileInFields reads in the order
 * fileOutFields writes: shape header, points, close flag, line mode. A change to one needs the
 * same change in the other.
 */
#include "shapes/HvSpPolyline.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpPolyline, HvShapeSymbol, 1)

HvSpPolyline::HvSpPolyline() = default;

HvSpPolyline::HvSpPolyline(const HvSpPolyline& other) : HvShapeSymbol() { *this = other; }

HvSpPolyline& HvSpPolyline::operator=(const HvSpPolyline& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    shapefiling::copyRecords(mPoints, other.mPoints);
    mClose = other.mClose;
    mLineMode = other.mLineMode;
    return *this;
}

HvSpPolyline::~HvSpPolyline() { pointerRelease(); }

void HvSpPolyline::pointerRelease() { shapefiling::releaseRecords(mPoints); }

void HvSpPolyline::PointArray(const KtArray<RkGePoint>& points) {
    assertWriteEnabled(1, 1);
    shapefiling::copyRecordValues(mPoints, points);
}

void HvSpPolyline::PointArray(const KtArray<RkGePoint*>& points) {
    assertWriteEnabled(1, 1);
    shapefiling::copyRecords(mPoints, points);
}

RkGePoint* HvSpPolyline::PointByIndex(int index) const {
    // With 3 points, indexes 0 to 2 answer a point. The polyline still owns it, so the caller must
    // not delete it.
    if (index < 0 || index >= mPoints.length()) return nullptr;
    return mPoints[index];
}

int HvSpPolyline::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->polyline(mPoints, mClose != 0, mLineMode);
    return 1;
}

Vand::ErrorStatus HvSpPolyline::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    if (mPoints.length() > shapefiling::kMaxFiledCount) return Vand::eOutOfRange;
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    shapefiling::writePoints(filer, mPoints);
    // Just the low 16 bits are filed: a close value of -1 comes back as 65535, which still draws
    // closed.
    filer->writeUInt16(static_cast<uint16_t>(mClose));
    filer->writeUInt16(static_cast<uint16_t>(mLineMode));
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpPolyline::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        // A refusal returns before the flags are read, so both keep their values.
        if (!shapefiling::readPoints(filer, mPoints)) return shapefiling::refuse(filer);
        uint16_t close = 0;
        uint16_t lineMode = 0;
        filer->readUInt16(&close);
        filer->readUInt16(&lineMode);
        mClose = close;
        mLineMode = lineMode;
    }
    return filer->filerStatus();
}

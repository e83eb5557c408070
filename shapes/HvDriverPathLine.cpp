/*
 * Holds the points of a driving path as records the entity owns, and copies, files and reads them.
 * Assignment and both setters fill mPoints with copies through the shapefiling helpers, while
 * destruction and reading empty it through pointerRelease. A filed record is the shape header, a
 * 16-bit count and then the points, and writer and reader must keep that same order.
 */
#include "shapes/HvDriverPathLine.h"

#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDriverPathLine, HvShapeSymbol, 1)

HvDriverPathLine::HvDriverPathLine() = default;

// The point list starts empty through its member initializer, so the assignment has a valid list
// to replace.
HvDriverPathLine::HvDriverPathLine(const HvDriverPathLine& other) : HvShapeSymbol() { *this = other; }

HvDriverPathLine& HvDriverPathLine::operator=(const HvDriverPathLine& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    copyPoints(other.mPoints);
    return *this;
}

HvDriverPathLine::~HvDriverPathLine() { pointerRelease(); }

void HvDriverPathLine::pointerRelease() { shapefiling::releaseRecords(mPoints); }

void HvDriverPathLine::copyPoints(const KtArray<RkGeDriverPathPoint*>& points) {
    shapefiling::copyRecords(mPoints, points);
}

void HvDriverPathLine::PointArray(const KtArray<RkGeDriverPathPoint>& points) {
    ChangeAttribute(1);
    shapefiling::copyRecordValues(mPoints, points);
}

void HvDriverPathLine::PointArray(const KtArray<RkGeDriverPathPoint*>& points) { copyPoints(points); }

int HvDriverPathLine::subWorldDraw(RkGiWorldDraw*) { return 1; }

Vand::ErrorStatus HvDriverPathLine::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // The count is filed in 16 bits, so 70000 points would be written as 4464 and the reader would
    // lose its place.
    if (mPoints.length() > shapefiling::kMaxFiledCount) return Vand::eOutOfRange;
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writeUInt16(static_cast<uint16_t>(mPoints.length()));
    for (int32_t i = 0; i < mPoints.length(); ++i) {
        // A null entry is filed as a default point, so the number of points written matches the
        // count.
        filer->writeDriverPathPoint(mPoints[i] ? *mPoints[i] : RkGeDriverPathPoint());
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvDriverPathLine::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // Any other version leaves the held points as they are.
    if (version == 1) {
        uint16_t count = 0;
        filer->readUInt16(&count);
        if (!shapefiling::countFits(filer, count, shapefiling::kDriverPathPointBytes)) {
            return shapefiling::refuse(filer);
        }
        pointerRelease();
        for (int32_t i = 0; i < count; ++i) {
            auto* point = new RkGeDriverPathPoint();
            filer->readDriverPathPoint(point);
            mPoints.append(point);
        }
    }
    return filer->filerStatus();
}

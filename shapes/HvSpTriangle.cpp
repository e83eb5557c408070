/*
 * Holds three corners and a line mode, and draws, measures, copies and files them. The setters
 * call assertWriteEnabled before they change a field, while drawing and measuring just read. In
 * the record the shared header comes first, then the three corners, then the line mode as 16 bits;
 * the writer and the reader must keep to that same order.
 */
#include "shapes/HvSpTriangle.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cmath>

HVRX_DEFINE_CONCRETE_CLASS(HvSpTriangle, HvShapeSymbol, 1)

HvSpTriangle::HvSpTriangle() = default;

// The base starts out default and operator= copies both it and the fields, so a new field needs
// adding to operator= alone.
HvSpTriangle::HvSpTriangle(const HvSpTriangle& other) : HvShapeSymbol() { *this = other; }

HvSpTriangle& HvSpTriangle::operator=(const HvSpTriangle& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    for (int i = 0; i < 3; ++i) mCorners[i] = other.mCorners[i];
    mLineMode = other.mLineMode;
    return *this;
}

RkGePoint HvSpTriangle::points(int index) const {
    if (index < 0 || index > 2) return RkGePoint();
    return mCorners[index];
}

void HvSpTriangle::points(int index, RkGePoint point) {
    if (index < 0 || index > 2) return;
    // Runs after the range check, so a call with a bad index does not mark the object changed.
    assertWriteEnabled(1, 1);
    mCorners[index] = point;
}

void HvSpTriangle::points(RkGePoint first, RkGePoint second, RkGePoint third) {
    assertWriteEnabled(1, 1);
    mCorners[0] = first;
    mCorners[1] = second;
    mCorners[2] = third;
}

void HvSpTriangle::IsLineMode(int lineMode) {
    assertWriteEnabled(1, 1);
    mLineMode = lineMode;
}

namespace {

double distance(const RkGePoint& a, const RkGePoint& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

}  // namespace

// Sides 3, 4 and 5 give s = 6 and a product of 6 * 3 * 2 * 1 = 36, so the area is 6. Because the
// test on the product is a negated comparison, it sends NaN to 0 as well.
double HvSpTriangle::GetArea() const {
    double a = distance(mCorners[0], mCorners[1]);
    double b = distance(mCorners[0], mCorners[2]);
    double c = distance(mCorners[1], mCorners[2]);
    double s = (a + b + c) / 2;
    double product = s * (s - a) * (s - b) * (s - c);
    // Rounding can make the product of a flat triangle slightly negative.
    if (!(product > 0)) return 0.0;
    return std::sqrt(product);
}

int HvSpTriangle::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->triangle(mCorners[0], mCorners[1], mCorners[2], mLineMode);
    return 1;
}

Vand::ErrorStatus HvSpTriangle::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    for (const RkGePoint& corner : mCorners) filer->writePoint3d(corner);
    filer->writeUInt16(static_cast<uint16_t>(mLineMode));
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpTriangle::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        for (RkGePoint& corner : mCorners) filer->readPoint3d(&corner);
        // The record keeps the line mode in 16 bits, so it is read into a variable of that width
        // and then widened.
        uint16_t lineMode = 0;
        filer->readUInt16(&lineMode);
        mLineMode = lineMode;
    }
    return filer->filerStatus();
}

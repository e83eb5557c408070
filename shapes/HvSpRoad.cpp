/*
 * Draws a road along a centre line, with a width, railing images and a road image picked by the
 * row count. The centre line is either stored directly or derived: while the outline is not empty,
 * a draw first calls CreateRoad_by_polyline, which replaces the centre line and, when both end
 * points are present, the width. Values set by hand then last just until the next draw. Wide and
 * Row can each fill in the other's value, so the order of calls matters. Both point lists are
 * owned here and deleted in the destructor.
 */
#include "shapes/HvSpRoad.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"
#include "shapes/ShapeFiling.h"

#include <cmath>
#include <cstring>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(HvSpRoad, HvShapeSymbol, 1)

namespace {

// A width closer to zero than this counts as not yet set, which is how Row tells whether it may
// derive one.
constexpr double kNotSet = 0.0001;

}  // namespace

HvSpRoad::HvSpRoad() = default;

HvSpRoad::HvSpRoad(const HvSpRoad& other) : HvShapeSymbol() { copyFields(other); }

HvSpRoad& HvSpRoad::operator=(const HvSpRoad& other) {
    if (this != &other) copyFields(other);
    return *this;
}

HvSpRoad::~HvSpRoad() {
    shapefiling::releaseRecords(mCentreLine);
    shapefiling::releaseRecords(mOutline);
}

void HvSpRoad::copyFields(const HvSpRoad& other) {
    shapefiling::copyShapeBase(*this, other);
    mPoints[0] = other.mPoints[0];
    mPoints[1] = other.mPoints[1];
    mLineMode = other.mLineMode;
    mWidth = other.mWidth;
    mWidthPerRow = other.mWidthPerRow;
    mRows = other.mRows;
    std::memcpy(mRoadImage, other.mRoadImage, kPathSize);
    std::memcpy(mSideRailingImage, other.mSideRailingImage, kPathSize);
    std::memcpy(mMainRailingImage, other.mMainRailingImage, kPathSize);
    shapefiling::copyRecordsKeepingNulls(mCentreLine, other.mCentreLine);
    // Nulls are kept so that the outline indexes, which pair the two sides of the road, stay
    // aligned in the copy.
    shapefiling::copyRecordsKeepingNulls(mOutline, other.mOutline);
}

RkGePoint HvSpRoad::points(int index) const {
    if (index < 0 || index > 1) return RkGePoint();
    return mPoints[index];
}

void HvSpRoad::points(int index, RkGePoint point) {
    if (index < 0 || index > 1) return;
    mPoints[index] = point;
}

void HvSpRoad::points(RkGePoint first, RkGePoint second) {
    mPoints[0] = first;
    mPoints[1] = second;
}

void HvSpRoad::Wide(double width) {
    mWidth = width;
    if (!(width > kNotSet && mWidthPerRow > kNotSet)) return;
    double rows = width / mWidthPerRow;
    // Whole rows that fit: a width of 10.0 at 3.0 per row gives 3.33, stored as 3. The bound is
    // tested first because converting a double beyond the int32_t range is undefined.
    mRows = rows < 2147483647.0 ? static_cast<int32_t>(rows) : 2147483647;
}

void HvSpRoad::Row(int rows) {
    mRows = rows;
    // On a new road Row(4) sets the width to 3.0 * 4 = 12.0. A later Row(2) finds that width and
    // changes just the count.
    if (std::fabs(mWidth) < kNotSet) mWidth = mWidthPerRow * rows;
}

void HvSpRoad::ImagePath_Road(const char* path) { shapefiling::setNarrowField(mRoadImage, kPathSize, path); }

void HvSpRoad::ImagePath_railingSide(const char* path) {
    shapefiling::setNarrowField(mSideRailingImage, kPathSize, path);
}

void HvSpRoad::ImagePath_railingMain(const char* path) {
    shapefiling::setNarrowField(mMainRailingImage, kPathSize, path);
}

void HvSpRoad::PointArray(const KtArray<RkGePoint*>& points) {
    shapefiling::copyRecordsKeepingNulls(mCentreLine, points);
}

void HvSpRoad::PointArray_polyline(const KtArray<RkGePoint*>& points) {
    shapefiling::copyRecordsKeepingNulls(mOutline, points);
}

void HvSpRoad::CreateRoad_by_polyline() {
    shapefiling::releaseRecords(mCentreLine);
    int32_t n = mOutline.length();
    if (n == 0) return;
    // The outline runs out along one side and back along the other, so points i and n - 1 - i face
    // each other. For (0,0,0), (10,0,0), (10,4,0), (0,4,0) the pairs 0-3 and 1-2 give (0,2,0) and
    // (10,2,0), and the width below becomes 4. With an odd count the middle point has no partner
    // and is left out.
    for (int32_t i = 0; i < n / 2; ++i) {
        const RkGePoint* a = mOutline[i];
        const RkGePoint* b = mOutline[n - 1 - i];
        if (!a || !b) continue;
        mCentreLine.append(new RkGePoint((a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2));
    }
    const RkGePoint* first = mOutline[0];
    const RkGePoint* last = mOutline[n - 1];
    // The width is measured at this one end. If either point is null, the former width stays.
    if (first && last) {
        mWidth = std::sqrt((last->x - first->x) * (last->x - first->x) + (last->y - first->y) * (last->y - first->y) +
                           (last->z - first->z) * (last->z - first->z));
    }
}

std::string HvSpRoad::GetRoadImagePath(const char* path, int rows) {
    // Work on wide text so that a separator byte inside a double-byte character is never taken for one.
    std::wstring wide = platform::gbkToWide(path ? path : "");
    size_t separator = wide.find_last_of(L"\\/");
    // The separator is kept: img/a.jpeg with 4 rows gives img/road4.jpeg, and a path without a
    // separator gives the bare road4.jpeg.
    std::wstring folder = separator == std::wstring::npos ? std::wstring() : wide.substr(0, separator + 1);
    return platform::wideToGbk(folder + L"road" + std::to_wstring(rows) + L".jpeg");
}

int HvSpRoad::subWorldDraw(RkGiWorldDraw* draw) {
    // The check protects a centre line that was given directly: without an outline,
    // CreateRoad_by_polyline would just empty it.
    if (!mOutline.isEmpty()) CreateRoad_by_polyline();
    // The road is tiled in steps of its width: without a width there is nothing to tile.
    if (!(mWidth > 0)) return 1;
    std::string roadImage = GetRoadImagePath(mRoadImage, mRows);
    draw->worldGeometry()->road(mCentreLine, mWidth, roadImage.c_str(), mSideRailingImage, mMainRailingImage,
                                mMainRailingImage);
    return 1;
}

Vand::ErrorStatus HvSpRoad::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // Both lists are checked before the header, so an oversized outline cannot stop the filing
    // halfway.
    if (mCentreLine.length() > shapefiling::kMaxFiledCount || mOutline.length() > shapefiling::kMaxFiledCount) {
        return Vand::eOutOfRange;
    }
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    shapefiling::writePoints(filer, mCentreLine);
    shapefiling::writePoints(filer, mOutline);
    filer->writePoint3d(mPoints[0]);
    filer->writePoint3d(mPoints[1]);
    filer->writeUInt16(static_cast<uint16_t>(mLineMode));
    filer->writeUInt16(static_cast<uint16_t>(mRows));
    filer->writeDouble(mWidth);
    filer->writeDouble(mWidthPerRow);
    shapefiling::writeNarrowField(filer, mRoadImage);
    shapefiling::writeNarrowField(filer, mSideRailingImage);
    shapefiling::writeNarrowField(filer, mMainRailingImage);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpRoad::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version != 1) return filer->filerStatus();
    KtArray<RkGePoint*> centreLine(0, 8);
    KtArray<RkGePoint*> outline(0, 8);
    // Both lists go into locals first. If the second is refused, the road still holds its old
    // points, and those already read are deleted here.
    if (!shapefiling::readPoints(filer, centreLine) || !shapefiling::readPoints(filer, outline)) {
        shapefiling::releaseRecords(centreLine);
        shapefiling::releaseRecords(outline);
        return shapefiling::refuse(filer);
    }
    shapefiling::releaseRecords(mCentreLine);
    shapefiling::releaseRecords(mOutline);
    // Just the pointers are handed over: the members own the objects from here on, so the locals
    // must not be released.
    mCentreLine = centreLine;
    mOutline = outline;
    filer->readPoint3d(&mPoints[0]);
    filer->readPoint3d(&mPoints[1]);
    uint16_t lineMode = 0;
    uint16_t rows = 0;
    filer->readUInt16(&lineMode);
    filer->readUInt16(&rows);
    mLineMode = lineMode;
    mRows = rows;
    filer->readDouble(&mWidth);
    filer->readDouble(&mWidthPerRow);
    shapefiling::readNarrowField(filer, mRoadImage, kPathSize, kPathSize - 1);
    shapefiling::readNarrowField(filer, mSideRailingImage, kPathSize, kPathSize - 1);
    shapefiling::readNarrowField(filer, mMainRailingImage, kPathSize, kPathSize - 1);
    return filer->filerStatus();
}

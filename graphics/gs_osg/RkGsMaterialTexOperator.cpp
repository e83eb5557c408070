// The texture-coordinate operator: face kinds, use and location modes,
// triangle frames, the planar and bounding-box mesh mappings and the corner
// table. The projections of drawn shapes are in
// handlers/TexCoordProjections.cpp.
#include "graphics/gs_osg/RkGsMaterialTexOperator.h"

#include "database/RkDbTextureUnit.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The full turn as the disc coordinates have it.
constexpr double kDiscTurn = 6.2831852;
// Sides and face widths shorter than this count as zero and are not used as divisors.
constexpr double kShortSide = 1e-4;
constexpr double kEqualLegs = 1e-5;

// a / b, or 0 when b is 0 or the quotient is not finite.
double quotientOrZero(double a, double b) {
    if (b == 0.0) return 0.0;
    // A divisor close to 0 can still overflow to infinity, so the quotient is tested as well as
    // the divisor.
    const double value = a / b;
    return std::isfinite(value) ? value : 0.0;
}

double reciprocalOrZero(int32_t size) { return size == 0 ? 0.0 : 1.0 / size; }

// The angle of rim point i of n.
double discAngle(int i, int n) { return i * kDiscTurn / n; }

}  // namespace

RkGsMaterialTexOperator::RkGsMaterialTexOperator() = default;

// The points are held by raw pointer and belong to this object, so they are deleted here; the unit
// is only forgotten.
RkGsMaterialTexOperator::~RkGsMaterialTexOperator() {
    clearPointArray(mUvPoints);
    mTextureUnit = nullptr;
}

// ---- Settings ----

bool RkGsMaterialTexOperator::setTextureUnit(RkDbTextureUnit* unit) {
    if (!unit) return false;
    mTextureUnit = unit;
    return true;
}

void RkGsMaterialTexOperator::setImageSize(int32_t width, int32_t height, int32_t depth) {
    mImageWidth = width;
    mImageHeight = height;
    mImageDepth = depth;
    // Kept beside the sizes because triangleUvFromFrame multiplies by them. A size of 0 gives the
    // factor 0, so the coordinate becomes 0 without a test there.
    mInverseImageWidth = reciprocalOrZero(width);
    mInverseImageHeight = reciprocalOrZero(height);
}

void RkGsMaterialTexOperator::setFaceSize(double width, double height) {
    mFaceWidth = width;
    mFaceHeight = height;
}

void RkGsMaterialTexOperator::setUseMode(int32_t mode) { mUseMode = mode; }

void RkGsMaterialTexOperator::setLocationMode(int32_t xMode, int32_t yMode) {
    mLocationX = xMode;
    mLocationY = yMode;
}

void RkGsMaterialTexOperator::setTriangle(const RkGePoint corners[3]) {
    std::copy(corners, corners + 3, mTriangleCorners);
    mSide01 = corners[0].distanceTo(corners[1]);
    mSide12 = corners[1].distanceTo(corners[2]);
    mSide02 = corners[0].distanceTo(corners[2]);
    // Heron's formula from half the perimeter: sides 3, 4 and 5 give s = 6 and sqrt(3 * 2 * 1 * 6)
    // = 6. The triangle modes get the height over side 01 from this area, so the triangle must be
    // set before they are applied.
    const double s = (mSide01 + mSide12 + mSide02) / 2;
    // Rounding can make the product of a flat triangle slightly negative.
    mTriangleArea = std::sqrt(std::max(0.0, (s - mSide01) * (s - mSide12) * (s - mSide02) * s));
}

// ---- Coordinates and the unit ----

void RkGsMaterialTexOperator::clearPointArray(KtArray<vec2d*>& points) {
    if (points.isEmpty()) return;
    // The array holds plain pointers, so emptying it alone would leak the points, and deleting
    // them alone would leave dangling entries behind.
    for (int32_t i = 0; i < points.length(); ++i) delete points[i];
    points.removeAll();
}

bool RkGsMaterialTexOperator::resetUvPoints(int32_t count) {
    // The old points go first, so even a failed call loses the previous coordinates. A count of 0
    // or less leaves the array empty and still answers true.
    clearPointArray(mUvPoints);
    for (int32_t i = 0; i < count; ++i) {
        auto* point = new vec2d();
        // A negative answer means that the array did not take the point. It is then deleted here,
        // because clearing the array would not reach it.
        if (mUvPoints.append(point) < 0) {
            delete point;
            clearPointArray(mUvPoints);
            return false;
        }
    }
    return true;
}

void RkGsMaterialTexOperator::storeIntoUnit() const {
    if (mTextureUnit) mTextureUnit->TextureCoordArray(mUvPoints);
}

void RkGsMaterialTexOperator::handOverToUnit() const {
    if (!mTextureUnit) return;
    // Coordinates go in before the mark is cleared. mapMeshTriangleBoxes returns early while the
    // mark is clear, so a mark cleared without new coordinates would leave the old ones standing.
    mTextureUnit->TextureCoordArray(mUvPoints);
    mTextureUnit->updateTexCoords(false);
}

// ---- Base coordinates ----

void RkGsMaterialTexOperator::buildTriangleUv() {
    if (!resetUvPoints(3)) return;
    // Point 0 stays at the (0, 0) it was created with. scaleTriangleUv and fitTriangleUv also set
    // only points 1 and 2 and rely on this, so build the triangle again before applying its modes
    // a second time.
    mUvPoints[1]->set(1, 0);
    mUvPoints[2]->set(0, 1);
    storeIntoUnit();
}

void RkGsMaterialTexOperator::buildRectUv() {
    if (!resetUvPoints(4)) return;
    // The corners start at the upper left of the image and run counter-clockwise, with v pointing
    // up; the vertices of the face have to come in the same order.
    mUvPoints[0]->set(0, 1);
    mUvPoints[1]->set(0, 0);
    mUvPoints[2]->set(1, 0);
    mUvPoints[3]->set(1, 1);
    storeIntoUnit();
}

void RkGsMaterialTexOperator::buildCircleUv(int n) {
    if (!resetUvPoints(std::max(n, 0))) return;
    for (int i = 0; i < n; ++i) {
        const double angle = discAngle(i, n);
        // Moves the unit circle from -1..1 into 0..1. With n = 4 the points lie at about (1, 0.5),
        // (0.5, 1), (0, 0.5) and (0.5, 0).
        mUvPoints[i]->set((std::cos(angle) + 1) / 2, (std::sin(angle) + 1) / 2);
    }
    storeIntoUnit();
}

void RkGsMaterialTexOperator::buildStripUv(int n) {
    if (!resetUvPoints(n > 0 ? 2 * n + 2 : 0)) return;
    // Runs to n inclusive, because the closing edge needs its own pair with u = 1 although it
    // meets the first edge on the cylinder. For n = 2 the pairs stand at u = 0, 0.5 and 1, upper
    // point (v = 1) before lower.
    for (int i = 0; i <= n && n > 0; ++i) {
        const double u = static_cast<double>(i) / n;
        mUvPoints[2 * i]->set(u, 1);
        mUvPoints[2 * i + 1]->set(u, 0);
    }
    storeIntoUnit();
}

// ---- Use modes ----

bool RkGsMaterialTexOperator::applyUseMode(void (RkGsMaterialTexOperator::*scale)(),
                                           void (RkGsMaterialTexOperator::*fit)()) {
    // The answer tells the apply methods whether to go on to location and storing. It is true even
    // when the chosen step returned early on a zero size, so the unadjusted coordinates are then
    // still located and stored.
    switch (mUseMode) {
    case kUseNone:
        return true;
    case kUseScale:
        (this->*scale)();
        return true;
    case kUseFit:
        (this->*fit)();
        return true;
    default:
        return false;
    }
}

double RkGsMaterialTexOperator::legLength(double a, double b) {
    // Near equality is taken as 0 because the root magnifies rounding: a = 100 with b smaller by
    // 1e-9 would otherwise give about 4.5e-4 instead of 0. This arises when side 02 stands upright
    // on side 01.
    if (std::fabs(a - b) < kEqualLegs) return 0.0;
    return std::sqrt(std::max(0.0, a * a - b * b));
}

void RkGsMaterialTexOperator::scaleTriangleUv() {
    if (mImageWidth == 0 || mImageHeight == 0 || std::fabs(mSide01) < kShortSide || mUvPoints.length() < 3) return;
    // Lays side 01 along u with corner 0 at the origin and places corner 2 by its height and the
    // foot of that height. Sides 01 = 4, 12 = 3 and 02 = 5 have area 6, so height 3 and foot 4; an
    // image of 8 by 6 gives (0.5, 0) and (0.5, 0.5).
    const double height = 2 * mTriangleArea / mSide01;
    const double foot = legLength(mSide02, height);
    mUvPoints[1]->set(mSide01 / mImageWidth, 0);
    mUvPoints[2]->set(foot / mImageWidth, height / mImageHeight);
}

void RkGsMaterialTexOperator::fitTriangleUv() {
    if (std::fabs(mSide01) < kShortSide || mImageWidth == 0 || mUvPoints.length() < 3) return;
    const double height = 2 * mTriangleArea / mSide01;
    const double foot = legLength(mSide02, height);
    mUvPoints[1]->set(1, 0);
    // The image's width is stretched over side 01, so its height covers side 01 * image height /
    // image width. With side 01 = 4, height 3 and an image of 200 by 100 that is 2, and v becomes
    // 1.5. An image height of 0 gives v = 0.
    mUvPoints[2]->set(foot / mSide01, quotientOrZero(height, mSide01 * mImageHeight / mImageWidth));
}

void RkGsMaterialTexOperator::scaleRectUv() {
    if (mImageWidth == 0 || mImageHeight == 0) return;
    for (int32_t i = 0; i < mUvPoints.length(); ++i) {
        vec2d& uv = *mUvPoints[i];
        // Multiplies the coordinates already there, so a second call without a new build scales
        // them twice. A face 200 wide with an image 50 wide turns u = 1 into 4, which is four
        // repeats.
        uv.set(uv.x * mFaceWidth / mImageWidth, uv.y * mFaceHeight / mImageHeight);
    }
}

void RkGsMaterialTexOperator::fitRectUv() {
    if (std::fabs(mFaceWidth) < kShortSide || mImageWidth == 0) return;
    const double ratio = (mFaceHeight * mImageHeight) / (mFaceWidth * mImageWidth);
    const bool wider = mImageWidth - mImageHeight > 0;
    for (int32_t i = 0; i < mUvPoints.length(); ++i) {
        if (wider)
            mUvPoints[i]->y *= ratio;
        else
            mUvPoints[i]->x *= ratio;
    }
}

void RkGsMaterialTexOperator::scaleCircleUv() {
    if (mImageWidth == 0 || mImageHeight == 0 || mCircleCount < 1) return;
    for (int32_t i = 0; i < mUvPoints.length(); ++i) {
        const double angle = discAngle(i, mCircleCount);
        // Computes from the angles afresh instead of scaling the stored points, so it does not
        // depend on an earlier shift. The count has to match the one the disc was built with, or
        // the angles will not belong to the points.
        mUvPoints[i]->set((std::cos(angle) + 1) * 0.5 * mFaceWidth / mImageWidth,
                          (std::sin(angle) + 1) * 0.5 * mFaceHeight / mImageHeight);
    }
}

void RkGsMaterialTexOperator::fitCircleUv() {
    if (mImageWidth == mImageHeight || std::fabs(static_cast<double>(mImageHeight)) < kShortSide ||
        mImageWidth == 0 || mCircleCount < 1)
        return;
    // The cast comes before the division, since whole-number division would turn 300 / 200 into 1.
    const double k = static_cast<double>(mImageWidth) / mImageHeight;
    for (int32_t i = 0; i < mUvPoints.length(); ++i) {
        const double angle = discAngle(i, mCircleCount);
        if (k < 1)
            mUvPoints[i]->set((std::cos(angle) + 1) * 0.5, (std::sin(angle) + 1) / k * 0.5);
        else
            mUvPoints[i]->set((std::cos(angle) + 1) / k * 0.5, (std::sin(angle) + 1) * 0.5);
    }
}

// ---- Location ----

void RkGsMaterialTexOperator::applyLocation() {
    if (mUvPoints.isEmpty()) return;
    // Starts from the first point and not from 0, so that a face lying wholly on one side of the
    // origin gets its true bounds.
    double minU = mUvPoints[0]->x, maxU = minU, minV = mUvPoints[0]->y, maxV = minV;
    for (int32_t i = 1; i < mUvPoints.length(); ++i) {
        const vec2d& uv = *mUvPoints[i];
        if (uv.x < minU) minU = uv.x;
        if (uv.x > maxU) maxU = uv.x;
        if (uv.y < minV) minV = uv.y;
        if (uv.y > maxV) maxV = uv.y;
    }
    // Mode 0 brings the low edge to 0 and mode 1 the high edge to 1: for u from 0.25 to 0.75 the
    // shifts are -0.25 and 0.25. A mode outside 0 to 2 leaves its axis alone.
    auto shift = [](int32_t mode, double low, double high) {
        switch (mode) {
        case 0: return -low;
        case 1: return 1 - high;
        case 2: return 0.5 - (high - low) / 2;
        default: return 0.0;
        }
    };
    const double du = shift(mLocationX, minU, maxU);
    const double dv = shift(mLocationY, minV, maxV);
    for (int32_t i = 0; i < mUvPoints.length(); ++i) mUvPoints[i]->set(mUvPoints[i]->x + du, mUvPoints[i]->y + dv);
}

void RkGsMaterialTexOperator::applyTriangleModes() {
    // Location has to follow the use mode, because it measures the bounds of the scaled
    // coordinates. An unknown mode returns here, and the unit keeps the coordinates it had.
    if (!applyUseMode(&RkGsMaterialTexOperator::scaleTriangleUv, &RkGsMaterialTexOperator::fitTriangleUv)) return;
    applyLocation();
    storeIntoUnit();
}

void RkGsMaterialTexOperator::applyRectModes() {
    if (!applyUseMode(&RkGsMaterialTexOperator::scaleRectUv, &RkGsMaterialTexOperator::fitRectUv)) return;
    applyLocation();
    storeIntoUnit();
}

void RkGsMaterialTexOperator::applyCircleModes(int n) {
    // Set before the use mode runs, because scaleCircleUv and fitCircleUv take their angles from
    // it.
    mCircleCount = n;
    if (!applyUseMode(&RkGsMaterialTexOperator::scaleCircleUv, &RkGsMaterialTexOperator::fitCircleUv)) return;
    applyLocation();
    storeIntoUnit();
}

// A strip scales and fits as a rectangle does.
void RkGsMaterialTexOperator::applyStripModes(int) { applyRectModes(); }

// ---- Triangle frames ----

bool RkGsMaterialTexOperator::mapToTriangleFrame(RkGePoint& p0, RkGePoint& p1, RkGePoint& p2,
                                                 RkGeMatrix& matrix) const {
    // The matrix goes in and comes out: a caller that passes the filled matrix on to another
    // triangle puts that one into the first triangle's frame.
    if (matrix == RkGeMatrix::kIdentity) {
        const RkGeVector x = (p1 - p0).normal();
        const RkGeVector side = (p2 - p0).normal();
        const RkGeVector z = x.crossProduct(side).normal();
        // Already of unit length, as z and x are perpendicular unit vectors. For (0,0,5), (0,2,5),
        // (-3,0,5), x is (0,1,0), z is (0,0,1) and y is (-1,0,0); the corners become (0,0,5),
        // (2,0,5) and (0,3,5).
        const RkGeVector y = z.crossProduct(x);
        // The inverse (the transpose) of the frame's axes re-expresses a point
        // by its components along them: the first edge along x, the triangle
        // in the plane z = constant.
        matrix.setCoordSystem(RkGePoint(0, 0, 0), x, y, z).transposeIt();
    }
    p0.transformBy(matrix);
    p1.transformBy(matrix);
    p2.transformBy(matrix);
    return true;
}

void RkGsMaterialTexOperator::triangleUvFromFrame(const RkGePoint& p0, const RkGePoint& p1, const RkGePoint& p2,
                                                  vec2d& uv0, vec2d& uv1, vec2d& uv2, double scale) const {
    // The z component is dropped, as it is the same for all three corners in their own frame. With
    // x = 50, an image 100 wide and scale 2, u is 1.
    uv0.set(p0.x * mInverseImageWidth * scale, p0.y * mInverseImageHeight * scale);
    uv1.set(p1.x * mInverseImageWidth * scale, p1.y * mInverseImageHeight * scale);
    uv2.set(p2.x * mInverseImageWidth * scale, p2.y * mInverseImageHeight * scale);
}

// ---- Mesh mappings ----

void RkGsMaterialTexOperator::setFrameUv(const RkGePoint& p0, const RkGePoint& p1, const RkGePoint& p2,
                                         const int32_t at[3], double scale) {
    // The mapping changes its points in place, so it works on copies and the mesh vertices stay as
    // they are.
    RkGePoint q0 = p0, q1 = p1, q2 = p2;
    RkGeMatrix frame;
    mapToTriangleFrame(q0, q1, q2, frame);
    triangleUvFromFrame(q0, q1, q2, *mUvPoints[at[0]], *mUvPoints[at[1]], *mUvPoints[at[2]], scale);
}

bool RkGsMaterialTexOperator::triangleCornersAt(const KtArray<RkGePoint*>& vertices,
                                                const KtArray<RkGeTriangle*>& triangles, int32_t k,
                                                int32_t corner[3]) {
    // An empty record list means vertices in threes, while a null record in a filled list means a
    // triangle to skip. When the answer is false, the corner array may be only partly filled and
    // must not be used.
    const RkGeTriangle* record = triangles.isEmpty() ? nullptr : triangles[k];
    if (!triangles.isEmpty() && !record) return false;
    for (int i = 0; i < 3; ++i) {
        corner[i] = record ? record->v[i] : 3 * k + i;
        if (corner[i] < 0 || corner[i] >= vertices.length() || !vertices[corner[i]]) return false;
    }
    return true;
}

bool RkGsMaterialTexOperator::mapMeshPlanar(const KtArray<RkGePoint*>& points, const KtArray<int32_t>& indices,
                                            double scale) {
    if (!mTextureUnit) return false;
    // Coordinates the unit already holds are kept, whatever the points and scale given now.
    if (mTextureUnit->TextureCoordArrayNum() > 0) return true;
    if (!resetUvPoints(indices.length())) return false;
    for (int32_t k = 0; k + 2 < indices.length(); k += 3) {
        int32_t at[3];
        bool usable = true;
        for (int i = 0; i < 3; ++i) {
            // The list counts from 1, so an entry of 0 becomes -1 and its triangle is skipped. The
            // record indices in triangleCornersAt count from 0 and are not shifted.
            at[i] = indices[k + i] - 1;
            usable = usable && at[i] >= 0 && at[i] < points.length() && at[i] < mUvPoints.length() && points[at[i]];
        }
        // Coordinates are kept by vertex, so a vertex shared by several triangles ends with the
        // value of the last one.
        if (usable) setFrameUv(*points[at[0]], *points[at[1]], *points[at[2]], at, scale);
    }
    storeIntoUnit();
    return true;
}

bool RkGsMaterialTexOperator::mapMeshTriangleBoxes(const KtArray<RkGePoint*>& points,
                                                   const KtArray<RkGeTriangle*>& triangles, double) {
    if (!mTextureUnit) return false;
    if (!mTextureUnit->updateTexCoords()) return true;
    if (!resetUvPoints(points.length())) return false;
    // Every triangle is stretched over the whole image on its own. Corners with x from 2 to 6 put
    // x = 3 at u = 0.25; a triangle with no extent in x gets u = 0 at all corners. A shared vertex
    // keeps the value of the last triangle visited.
    forEachTriangle(points, triangles, [&](const int32_t at[3]) {
        double minX = points[at[0]]->x, maxX = minX, minY = points[at[0]]->y, maxY = minY;
        for (int i = 1; i < 3; ++i) {
            minX = std::min(minX, points[at[i]]->x);
            maxX = std::max(maxX, points[at[i]]->x);
            minY = std::min(minY, points[at[i]]->y);
            maxY = std::max(maxY, points[at[i]]->y);
        }
        for (int i = 0; i < 3; ++i) {
            mUvPoints[at[i]]->set(quotientOrZero(points[at[i]]->x - minX, maxX - minX),
                                  quotientOrZero(points[at[i]]->y - minY, maxY - minY));
        }
    });
    handOverToUnit();
    return true;
}

// ---- Corner table ----

void RkGsMaterialTexOperator::allocateCornerTable(double**& table, int rows, int columns) {
    if (table) freeCornerTable(table, rows);
    table = new double*[rows];
    for (int i = 0; i < rows; ++i) table[i] = new double[columns]();
}

// The table does not record its size, so `rows` must be the count it was allocated with. The
// pointer is passed by reference and set to null, which makes a second call harmless.
void RkGsMaterialTexOperator::freeCornerTable(double**& table, int rows) {
    if (!table) return;
    for (int i = 0; i < rows; ++i) delete[] table[i];
    delete[] table;
    table = nullptr;
}

void RkGsMaterialTexOperator::releaseRectangleCorners(double**& table) { freeCornerTable(table, 4); }

double** RkGsMaterialTexOperator::rectangleCorners(double**& table, double width, double depth) {
    // A table that is already there is taken as it stands, so it must have at least 4 rows of 2,
    // and the variable must be null before its first use.
    if (!table) allocateCornerTable(table, 4, 2);
    const double corners[4][2] = {
        {-width / 2, -depth / 2}, {width / 2, -depth / 2}, {width / 2, depth / 2}, {-width / 2, depth / 2}};
    // Filled anew on each call, so one table serves boxes of different sizes. Width 4 and depth 2
    // give (-2, -1), (2, -1), (2, 1) and (-2, 1). The caller still has to release the table.
    for (int i = 0; i < 4; ++i) {
        table[i][0] = corners[i][0];
        table[i][1] = corners[i][1];
    }
    return table;
}

#pragma once

#include "database/RkGeTriMesh.h"
#include "database/RkTextureValues.h"
#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <cstdint>

class RkDbExtents;
class RkDbTextureUnit;
class RkGeMatrix;

namespace osg {
class Geometry;
}

// The texture-coordinate operator of one texture unit: given the unit, the
// size of its image, the size of the face and the unit's use and location
// modes, it computes the (u, v) coordinates of a face kind (triangle,
// rectangle, disc, side strip of a cylinder) or of a triangle mesh (by
// triangle frame, plane, box, triangle bounds or image extent) and hands a
// copy of them to the unit, from which the geometry's coordinates are built.
// It keeps its own coordinates; the unit is not owned. A divisor of 0 (an
// image or face of size 0, a degenerate triangle, flat extents) gives the
// coordinate 0, never an infinity or NaN; triangles whose indices lie outside
// the vertex list, or that name a missing vertex, are skipped, and so are
// vertices left over when a list is read in threes.
class VISTACORE_API RkGsMaterialTexOperator {
public:
    // Use modes, location modes.
    static constexpr int32_t kUseNone = 0;
    static constexpr int32_t kUseScale = 1;
    static constexpr int32_t kUseFit = 2;

    RkGsMaterialTexOperator();
    ~RkGsMaterialTexOperator();
    RkGsMaterialTexOperator(const RkGsMaterialTexOperator&) = delete;
    RkGsMaterialTexOperator& operator=(const RkGsMaterialTexOperator&) = delete;

    // False and no change for a null unit; else the unit worked on.
    bool setTextureUnit(RkDbTextureUnit* unit);
    // The image size in pixels and its reciprocals (0 for a size of 0).
    void setImageSize(int32_t width, int32_t height, int32_t depth);
    void setFaceSize(double width, double height);
    void setUseMode(int32_t mode);
    void setLocationMode(int32_t xMode, int32_t yMode);
    // The triangle of buildTriangleUv: its corners, side lengths and area.
    void setTriangle(const RkGePoint corners[3]);

    // Base coordinates of a face kind, stored into the unit.
    void buildTriangleUv();
    void buildRectUv();
    // n rim points; none for n below 1.
    void buildCircleUv(int n);
    // 2n + 2 points of a strip of n segments; none for n below 1.
    void buildStripUv(int n);
    // Adjust the coordinates by the use mode (0 none, 1 scale to the image's
    // real size, 2 fit keeping the image's proportions; any other mode ends
    // here with nothing changed) and then by the location modes, and store
    // them into the unit.
    void applyTriangleModes();
    void applyRectModes();
    void applyCircleModes(int n);
    void applyStripModes(int n);

    // Planar mapping of a mesh over a flat list of 1-based vertex indices,
    // three a triangle: one coordinate per index entry, set at the vertices'
    // positions from each triangle's frame. True at once when the unit already
    // holds coordinates; false without a unit.
    bool mapMeshPlanar(const KtArray<RkGePoint*>& points, const KtArray<int32_t>& indices, double scale);
    // One coordinate per vertex from each triangle's bounding box in x and y
    // (the vertices read in threes when there are no triangles). True at once
    // unless the unit's coordinates are to be computed again; then clears that
    // mark. The scale is not used. False without a unit.
    bool mapMeshTriangleBoxes(const KtArray<RkGePoint*>& points, const KtArray<RkGeTriangle*>& triangles,
                              double scale);

    // The projections of a drawn shape; each hands its coordinates to the unit
    // and clears the unit's recompute mark. Those that take a vertex list
    // answer true at once while the mark is clear, and give one coordinate per
    // vertex (the vertices read in threes when there are no triangles).
    // Triangle frame: (x, y) of each corner in its triangle's frame, times the
    // reciprocal image size and the scale. False without a unit.
    bool computeFrameTexCoords(const KtArray<RkGePoint*>& vertices, const KtArray<RkGeTriangle*>& triangles,
                               double scale);
    // Each vertex of the geometry on the plane in which the extents are flat
    // (the thinnest axis when they are flat in none), per image divisor and
    // base image size, times the repeat counts. False without a unit or a
    // geometry, for invalid extents or a unit without repeat settings.
    bool computePlanarTexCoords(const osg::Geometry* geometry, const RkDbExtents& extents);
    // Each triangle's corners on the face of the extents that its normal
    // points to most, times the repeat counts. False without a unit, for
    // invalid extents and (after the recompute mark) without repeat settings.
    bool computeBoxTexCoords(const KtArray<RkGePoint*>& vertices, const KtArray<RkGeTriangle*>& triangles,
                             const RkDbExtents& extents);
    // Each corner's distance from the unit's image-extent origin over the
    // extent and the base image size (t counted down from 1). False without a unit.
    bool computeImageExtentTexCoords(const KtArray<RkGePoint*>& vertices, const KtArray<RkGeTriangle*>& triangles,
                                     RkDbTextureUnit* unit);

    // With `matrix` the identity, makes it the change into the frame of the
    // triangle (x along p0→p1, z along the normal) and re-expresses the three
    // points in that frame; another matrix transforms them as it is. True.
    bool mapToTriangleFrame(RkGePoint& p0, RkGePoint& p1, RkGePoint& p2, RkGeMatrix& matrix) const;
    // uvK = (pK.x / image width · scale, pK.y / image height · scale).
    void triangleUvFromFrame(const RkGePoint& p0, const RkGePoint& p1, const RkGePoint& p2, vec2d& uv0, vec2d& uv1,
                             vec2d& uv2, double scale) const;
    // sqrt(a² − b²), 0 when a and b are within 1e-5 (or b is the larger).
    static double legLength(double a, double b);
    // Deletes every point of the array and empties it.
    static void clearPointArray(KtArray<vec2d*>& points);

    // The corner table of the box drawing: an array of rows of doubles,
    // allocated and freed as arrays. rectangleCorners fills 4 rows of 2 with
    // (−w/2, −d/2), (w/2, −d/2), (w/2, d/2), (−w/2, d/2), allocating them when
    // the table is empty, and answers the table.
    static double** rectangleCorners(double**& table, double width, double depth);
    // Frees a table held before, then allocates rows × columns zeros.
    static void allocateCornerTable(double**& table, int rows, int columns);
    // Frees each row, then the row array; the table becomes empty.
    static void freeCornerTable(double**& table, int rows);
    // Frees a table of 4 rows; nothing for an empty one.
    static void releaseRectangleCorners(double**& table);
    static void initCornerTable(double**& table) { table = nullptr; }

    const KtArray<vec2d*>& uvPoints() const { return mUvPoints; }
    RkDbTextureUnit* textureUnit() const { return mTextureUnit; }
    int32_t useMode() const { return mUseMode; }
    double triangleArea() const { return mTriangleArea; }

private:
    // Replaces the coordinates by `count` points (0, 0); false (and none)
    // when they cannot all be made.
    bool resetUvPoints(int32_t count);
    // A copy of the coordinates into the unit (an empty array leaves it as it is).
    void storeIntoUnit() const;
    // Copy into the unit and clear its recompute mark.
    void handOverToUnit() const;
    // The use-mode step of a face kind; false when the mode ends the apply step.
    bool applyUseMode(void (RkGsMaterialTexOperator::*scale)(), void (RkGsMaterialTexOperator::*fit)());
    // The location step, then the copy into the unit.
    void applyLocation();
    void scaleTriangleUv();
    void fitTriangleUv();
    void scaleRectUv();
    void fitRectUv();
    void scaleCircleUv();
    void fitCircleUv();
    // The three vertex positions of triangle `k` (by record, or the k-th three
    // vertices); false when it is to be skipped.
    static bool triangleCornersAt(const KtArray<RkGePoint*>& vertices, const KtArray<RkGeTriangle*>& triangles,
                                  int32_t k, int32_t corner[3]);
    // Calls visit(corner) with the vertex positions of each triangle that
    // names three vertices: by record, or the vertices in threes when there
    // are no records.
    template <typename Visit>
    static void forEachTriangle(const KtArray<RkGePoint*>& vertices, const KtArray<RkGeTriangle*>& triangles,
                                Visit visit) {
        const int32_t count = triangles.isEmpty() ? vertices.length() / 3 : triangles.length();
        for (int32_t k = 0; k < count; ++k) {
            int32_t corner[3];
            if (triangleCornersAt(vertices, triangles, k, corner)) visit(corner);
        }
    }
    // The coordinates at the three positions from the corners' triangle frame.
    void setFrameUv(const RkGePoint& p0, const RkGePoint& p1, const RkGePoint& p2, const int32_t at[3], double scale);

    int32_t mUseMode = kUseNone;
    int32_t mLocationX = 0;
    int32_t mLocationY = 0;
    RkDbTextureUnit* mTextureUnit = nullptr;
    KtArray<vec2d*> mUvPoints{0, 8};
    int32_t mImageWidth = 0;
    int32_t mImageHeight = 0;
    int32_t mImageDepth = 0;
    double mFaceWidth = 0.0;
    double mFaceHeight = 0.0;
    RkGePoint mTriangleCorners[3];
    double mTriangleArea = 0.0;
    double mSide01 = 0.0;
    double mSide12 = 0.0;
    double mSide02 = 0.0;
    double mInverseImageWidth = 0.0;
    double mInverseImageHeight = 0.0;
    // The rim count of the disc last built, whose angles the circle modes use.
    int mCircleCount = 0;
};

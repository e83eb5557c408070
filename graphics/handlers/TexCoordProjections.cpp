// The projections of the texture-coordinate operator that compute a drawn
// shape's coordinates for one texture unit: by triangle frame, onto a plane,
// onto the faces of a box and over an image extent.
#include "graphics/gs_osg/RkGsMaterialTexOperator.h"

#include "database/RkDbExtents.h"
#include "database/RkDbTextureUnit.h"

#include <osg/Geometry>

#include <cmath>

namespace {

constexpr double kFlatSize = 0.0001;
constexpr double kFacingNormal = 0.00001;

// a / b, or 0 when the quotient is not a finite number.
double finiteQuotient(double a, double b) {
    const double value = a / b;
    return std::isfinite(value) ? value : 0.0;
}

// The larger of the two; the first on a tie.
double largerOf(double a, double b) { return a > b ? a : b; }

struct PlaneCoordinates {
    double s = 0.0;
    double t = 0.0;
};

// The point on the plane in which the extents are flat: s along the longer of
// the two other axes, both from the extents' minimum over the divisor. When
// the extents are flat in no axis, the thinnest one is taken as flat.
PlaneCoordinates planarST(const RkGePoint& low, const RkGePoint& high, const osg::Vec3& point, double divisor) {
    const double dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    const double x = point.x() - low.x, y = point.y() - low.y, z = point.z() - low.z;
    int flat = 2;
    if (dx < kFlatSize)
        flat = 0;
    else if (dy < kFlatSize)
        flat = 1;
    else if (dz < kFlatSize)
        flat = 2;
    else if (dx <= dy && dx <= dz)
        flat = 0;
    else if (dy <= dz)
        flat = 1;
    PlaneCoordinates st;
    switch (flat) {
    case 0:
        st = std::fabs(largerOf(dy, dz) - dy) < kFlatSize ? PlaneCoordinates{y, z} : PlaneCoordinates{z, y};
        break;
    case 1:
        st = std::fabs(largerOf(dx, dz) - dz) < kFlatSize ? PlaneCoordinates{z, x} : PlaneCoordinates{x, z};
        break;
    default:
        st = std::fabs(largerOf(dx, dy) - dx) < kFlatSize ? PlaneCoordinates{x, y} : PlaneCoordinates{y, x};
        break;
    }
    return {finiteQuotient(st.s, divisor), finiteQuotient(st.t, divisor)};
}

// The point on the face of the extents box that the normal points to most
// (z first, then x, then y when strictly larger), over the face's larger
// side and the normal's component; false when no direction was taken.
bool boxST(const RkGePoint& point, const osg::Vec3& normal, const RkDbExtents& extents, PlaneCoordinates& st) {
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    const double dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    const double x = point.x - low.x, y = point.y - low.y, z = point.z - low.z;
    st = {};
    bool found = false;
    double d = std::fabs(normal.z());
    if (d > kFacingNormal) {
        const double side = largerOf(dx, dy);
        st = {x / side / d, y / side / d};
        found = true;
    }
    if (std::fabs(normal.x()) > d) {
        d = std::fabs(normal.x());
        const double side = largerOf(dz, dy);
        st = {y / side / d, z / side / d};
        found = true;
    }
    if (std::fabs(normal.y()) > d) {
        d = std::fabs(normal.y());
        const double side = largerOf(dx, dz);
        st = {x / side / d, z / side / d};
        found = true;
    }
    if (!std::isfinite(st.s)) st.s = 0.0;
    if (!std::isfinite(st.t)) st.t = 0.0;
    return found;
}

}  // namespace

bool RkGsMaterialTexOperator::computeFrameTexCoords(const KtArray<RkGePoint*>& vertices,
                                                    const KtArray<RkGeTriangle*>& triangles, double scale) {
    if (!mTextureUnit) return false;
    if (!mTextureUnit->updateTexCoords()) return true;
    if (!resetUvPoints(vertices.length())) return false;
    forEachTriangle(vertices, triangles, [&](const int32_t at[3]) {
        setFrameUv(*vertices[at[0]], *vertices[at[1]], *vertices[at[2]], at, scale);
    });
    handOverToUnit();
    return true;
}

bool RkGsMaterialTexOperator::computePlanarTexCoords(const osg::Geometry* geometry, const RkDbExtents& extents) {
    if (!mTextureUnit || !geometry || !extents.isValidExtends() || !mTextureUnit->IsUseRepeatStruct()) return false;
    clearPointArray(mUvPoints);
    const double divisor = mTextureUnit->GetImageValve();
    double originS = 0.0, originT = 0.0;
    mTextureUnit->GetOrginImageST(originS, originT);
    const RepeatStruct repeat = mTextureUnit->GetRepeatStruct();
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray());
    for (unsigned int i = 0; vertices && i < vertices->size(); ++i) {
        const PlaneCoordinates st = planarST(extents.minPoint(), extents.maxPoint(), (*vertices)[i], divisor);
        auto* uv = new vec2d(finiteQuotient(repeat.repeatS * st.s, originS),
                             finiteQuotient(repeat.repeatT * st.t, originT));
        if (mUvPoints.append(uv) < 0) {
            delete uv;
            return false;
        }
    }
    handOverToUnit();
    return true;
}

bool RkGsMaterialTexOperator::computeBoxTexCoords(const KtArray<RkGePoint*>& vertices,
                                                  const KtArray<RkGeTriangle*>& triangles, const RkDbExtents& extents) {
    if (!mTextureUnit || !extents.isValidExtends()) return false;
    if (!mTextureUnit->updateTexCoords()) return true;
    if (!mTextureUnit->IsUseRepeatStruct()) return false;
    const RepeatStruct repeat = mTextureUnit->GetRepeatStruct();
    if (!resetUvPoints(vertices.length())) return false;
    forEachTriangle(vertices, triangles, [&](const int32_t at[3]) {
        const RkGePoint& p1 = *vertices[at[0]];
        const RkGePoint& p2 = *vertices[at[1]];
        const RkGePoint& p3 = *vertices[at[2]];
        const osg::Vec3 a(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
        const osg::Vec3 b(p3.x - p2.x, p3.y - p2.y, p3.z - p2.z);
        osg::Vec3 normal = a ^ b;
        normal.normalize();
        for (int i = 0; i < 3; ++i) {
            PlaneCoordinates st;
            if (boxST(*vertices[at[i]], normal, extents, st)) {
                st.s *= repeat.repeatS;
                st.t *= repeat.repeatT;
            }
            mUvPoints[at[i]]->set(st.s, st.t);
        }
    });
    handOverToUnit();
    return true;
}

bool RkGsMaterialTexOperator::computeImageExtentTexCoords(const KtArray<RkGePoint*>& vertices,
                                                          const KtArray<RkGeTriangle*>& triangles,
                                                          RkDbTextureUnit* unit) {
    if (!unit) return false;
    RkGePoint2d origin;
    double width = 0.0, height = 0.0;
    unit->GetImagesExtendsPro(origin, width, height);
    double originS = 0.0, originT = 0.0;
    unit->GetOrginImageST(originS, originT);
    if (!unit->updateTexCoords()) return true;
    if (!resetUvPoints(vertices.length())) return false;
    forEachTriangle(vertices, triangles, [&](const int32_t at[3]) {
        for (int i = 0; i < 3; ++i) {
            const RkGePoint& p = *vertices[at[i]];
            mUvPoints[at[i]]->set(finiteQuotient(std::fabs(p.x - origin.x) / width, originS),
                                  1 - finiteQuotient(std::fabs(p.y - origin.y) / height, originT));
        }
    });
    unit->TextureCoordArray(mUvPoints);
    unit->updateTexCoords(false);
    return true;
}

#include "math/geology/PtArrFunc.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkPolyLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kSameTol = 1e-6;

// Plain ordering of coordinates, with not-a-number placed after every number
// so that the sort keeps a strict weak order whatever the data holds.
bool coordLess(double a, double b) {
    if (std::isnan(a)) {
        return false;
    }
    return std::isnan(b) || a < b;
}

bool coordSame(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool planLess(CRkPoint3d const& a, CRkPoint3d const& b) {
    if (!coordSame(a.x, b.x)) {
        return coordLess(a.x, b.x);
    }
    return coordLess(a.y, b.y);
}

bool sameInPlan(CRkPoint3d const& a, CRkPoint3d const& b) {
    return WQDCommFunc::WqdCompDouble(a.x, b.x, kSameTol) == 0 && WQDCommFunc::WqdCompDouble(a.y, b.y, kSameTol) == 0;
}

bool sameInSpace(CRkPoint3d const& a, CRkPoint3d const& b) {
    return sameInPlan(a, b) && WQDCommFunc::WqdCompDouble(a.z, b.z, kSameTol) == 0;
}

// Removes every point that repeats its original predecessor. Walking back
// from the end and erasing compares each point with its original
// predecessor too, so one forward pass gives the same list in linear time.
template <typename Same>
void removeNeighbourRepeats(std::vector<CRkPoint3d>& vecPt, Same same) {
    if (vecPt.size() < 2) {
        return;
    }
    std::vector<CRkPoint3d> kept;
    kept.reserve(vecPt.size());
    kept.push_back(vecPt[0]);
    for (std::size_t i = 1; i < vecPt.size(); ++i) {
        if (!same(vecPt[i], vecPt[i - 1])) {
            kept.push_back(vecPt[i]);
        }
    }
    vecPt.swap(kept);
}

}  // namespace

void UniquePtArr(std::vector<CRkPoint3d>& vecPt) {
    std::sort(vecPt.begin(), vecPt.end(), planLess);
    removeNeighbourRepeats(vecPt, sameInPlan);
}

void UniquePtArr3D(std::vector<CRkPoint3d>& vecPt) { removeNeighbourRepeats(vecPt, sameInSpace); }

bool CalcPlBoundary(CRkPolyLine const& pl, double dWidth, std::vector<CRkPoint3d>& vecOut) {
    CRkPolyLine plLeft;
    CRkPolyLine plRight;
    if (!pl.GetOffset2D(dWidth, plLeft, true) || !pl.GetOffset2D(dWidth, plRight, false)) {
        return false;
    }
    plLeft.OutputData(vecOut);
    std::vector<CRkPoint3d> vecRight;
    plRight.OutputData(vecRight);
    vecOut.insert(vecOut.end(), vecRight.rbegin(), vecRight.rend());
    return !vecOut.empty();
}

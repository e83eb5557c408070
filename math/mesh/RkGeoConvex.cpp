#include "math/mesh/RkGeoConvex.h"

#include "math/mesh/RkExactPredicates.h"

#include <algorithm>
#include <cmath>

CRkGeoConvex::CRkGeoConvex() = default;

CRkGeoConvex::~CRkGeoConvex() = default;

int CRkGeoConvex::Multi(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    // Exactly decided: a fixed margin would keep inner points of small or far-out data and drop
    // nothing that is truly on an edge.
    return RkWqdGeo::Orient2D(a, b, c) < 0 ? 1 : 0;
}

bool CRkGeoConvex::ComparePt(CRkPoint3d const& a, CRkPoint3d const& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

int CRkGeoConvex::Convex(std::vector<CRkPoint3d> const& pts, std::vector<CRkPoint3d>& hull) {
    if (pts.size() < 2)
        return 0;
    std::vector<CRkPoint3d> p(pts);
    std::stable_sort(p.begin(), p.end(), &ComparePt);
    // Keep the first point of each run of points at their predecessor's plan position (within 1e-6 on x
    // and y; the height plays no part in the hull). Compaction writes only below i, so p[i - 1] is still
    // the sorted predecessor.
    size_t kept = 1;
    for (size_t i = 1; i < p.size(); ++i) {
        if (std::fabs(p[i].x - p[i - 1].x) < 1e-6 && std::fabs(p[i].y - p[i - 1].y) < 1e-6)
            continue;
        p[kept++] = p[i];
    }
    p.resize(kept);
    const size_t m = p.size();
    if (m < 2)
        return 0;

    std::vector<size_t> stack;
    stack.reserve(m + 1);
    stack.push_back(0);
    stack.push_back(1);
    for (size_t i = 2; i < m; ++i) {
        while (stack.size() >= 2 && Multi(p[stack[stack.size() - 2]], p[stack.back()], p[i]))
            stack.pop_back();
        stack.push_back(i);
    }
    std::vector<char> used(m, 0);
    for (size_t k = 1; k < stack.size(); ++k)
        used[stack[k]] = 1;
    int pushes = 0;
    for (size_t i = m; i-- > 0;) {
        if (used[i])
            continue;
        while (stack.size() >= 2 && Multi(p[stack[stack.size() - 2]], p[stack.back()], p[i]))
            stack.pop_back();
        stack.push_back(i);
        ++pushes;
    }
    hull.clear();
    for (size_t k = 0; k + 1 < stack.size(); ++k)
        hull.push_back(p[stack[k]]);
    return pushes > 1 ? 1 : 0;
}

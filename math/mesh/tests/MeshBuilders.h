#pragma once

// Small meshes for the mesh tests: grid TINs, closed boxes, icospheres and
// flat plates, loaded into a store; and the measures the tests compare
// (volume, closedness, plan area).

#include "math/mesh/RkMeshData.h"
#include "math/mesh/TriID.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace mesh_test {

using WqdTriMesh::CRkMeshData;
using WqdTriMesh::_sTri;

inline RkWqdGeo::_sTri_ID Triple(int a, int b, int c) {
    RkWqdGeo::_sTri_ID id;
    id.nV1 = a;
    id.nV2 = b;
    id.nV3 = c;
    return id;
}

// A grid of nx by ny cells of the given size from (x0, y0), each cell split by its diagonal from the lower
// left corner into two counter-clockwise triangles; heights from z(x, y).
inline void LoadGridTin(CRkMeshData& mesh, int nx, int ny, double cell, std::function<double(double, double)> z,
                        double x0 = 0.0, double y0 = 0.0) {
    std::vector<CRkPoint3d> pts;
    for (int j = 0; j <= ny; ++j) {
        for (int i = 0; i <= nx; ++i) {
            const double x = x0 + i * cell, y = y0 + j * cell;
            pts.emplace_back(x, y, z(x, y));
        }
    }
    std::vector<RkWqdGeo::_sTri_ID> ids;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            ids.push_back(Triple(a, b, c));
            ids.push_back(Triple(a, c, d));
        }
    }
    mesh.InputData(pts, ids, true);
}

// The closed box [lo, hi] as 12 triangles with outward normals.
inline std::vector<CRkTri3d> BoxTriangles(CRkPoint3d const& lo, CRkPoint3d const& hi) {
    auto P = [&](int i, int j, int k) { return CRkPoint3d(i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z); };
    // Each face as four corners counter-clockwise seen from outside.
    const int faces[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // bottom, -z
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // top, +z
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // front, -y
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // back, +y
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // left, -x
        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // right, +x
    };
    std::vector<CRkTri3d> tris;
    for (auto const& f : faces) {
        const CRkPoint3d a = P(f[0][0], f[0][1], f[0][2]), b = P(f[1][0], f[1][1], f[1][2]);
        const CRkPoint3d c = P(f[2][0], f[2][1], f[2][2]), d = P(f[3][0], f[3][1], f[3][2]);
        tris.emplace_back(a, b, c);
        tris.emplace_back(a, c, d);
    }
    return tris;
}

inline void LoadBox(CRkMeshData& mesh, CRkPoint3d const& lo, CRkPoint3d const& hi) {
    mesh.InputData(BoxTriangles(lo, hi), true);
}

// An icosphere: the icosahedron with each face split into four `levels` times, projected onto the sphere;
// outward normals.
inline void IcosphereData(CRkPoint3d const& centre, double radius, int levels, std::vector<CRkPoint3d>& pts,
                          std::vector<RkWqdGeo::_sTri_ID>& ids) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> v = {{-1, t, 0}, {1, t, 0},   {-1, -t, 0}, {1, -t, 0},
                                            {0, -1, t}, {0, 1, t},   {0, -1, -t}, {0, 1, -t},
                                            {t, 0, -1}, {t, 0, 1},   {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto unit = [](std::array<double, 3> p) {
        const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        return std::array<double, 3>{p[0] / l, p[1] / l, p[2] / l};
    };
    for (auto& p : v)
        p = unit(p);
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            auto found = mid.find(key);
            if (found != mid.end())
                return found->second;
            v.push_back(unit({(v[a][0] + v[b][0]) / 2, (v[a][1] + v[b][1]) / 2, (v[a][2] + v[b][2]) / 2}));
            return mid[key] = static_cast<int>(v.size()) - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (auto const& tri : f) {
            const int ab = middle(tri[0], tri[1]), bc = middle(tri[1], tri[2]), ca = middle(tri[2], tri[0]);
            next.push_back({tri[0], ab, ca});
            next.push_back({tri[1], bc, ab});
            next.push_back({tri[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        f.swap(next);
    }
    pts.clear();
    ids.clear();
    for (auto const& p : v)
        pts.emplace_back(centre.x + radius * p[0], centre.y + radius * p[1], centre.z + radius * p[2]);
    for (auto const& tri : f)
        ids.push_back(Triple(tri[0], tri[1], tri[2]));
}

inline void LoadIcosphere(CRkMeshData& mesh, CRkPoint3d const& centre, double radius, int levels) {
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    IcosphereData(centre, radius, levels, pts, ids);
    mesh.InputData(pts, ids, true);
}

// The volume enclosed by the triangles (divergence theorem); positive for outward normals. Measured from a
// vertex of the mesh, so that far from the origin the products keep their precision.
inline double MeshVolume(CRkMeshData const& mesh) {
    if (mesh.setTri.empty())
        return 0.0;
    const CRkPoint3d o = *(*mesh.setTri.begin())->pVer[0];
    double v = 0.0;
    for (_sTri const* t : mesh.setTri) {
        const CRkPoint3d a = *t->pVer[0] - o;
        const CRkPoint3d b = *t->pVer[1] - o;
        const CRkPoint3d c = *t->pVer[2] - o;
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

// True when every edge has exactly two triangles, used once in each direction.
inline bool IsClosedManifold(CRkMeshData const& mesh) {
    std::map<std::pair<void const*, void const*>, int> directed;
    for (_sTri const* t : mesh.setTri) {
        for (int k = 0; k < 3; ++k)
            ++directed[{t->pVer[k], t->pVer[(k + 1) % 3]}];
    }
    for (auto const& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1)
            return false;
    }
    return !mesh.setTri.empty();
}

// The plan area of the triangles (signed, counter-clockwise positive).
inline double PlanArea(CRkMeshData const& mesh) {
    double area = 0.0;
    for (_sTri const* t : mesh.setTri) {
        CRkPoint3d const& a = *t->pVer[0];
        CRkPoint3d const& b = *t->pVer[1];
        CRkPoint3d const& c = *t->pVer[2];
        area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return area;
}

}  // namespace mesh_test

#pragma once

// Internal to the library: a plan grid over the triangles of a mesh's octree,
// for callers that ask for the height of the mesh at many plan positions. It
// proposes, for a position, exactly the triangles that the octree's column
// search would return and whose plan box, widened by 3 % of its size, holds
// the position; only the cost differs (a few entries instead of a walk down
// the tree). It stays valid while the octree's stamp is unchanged.

#include "math/mesh/MeshElements.h"
#include "math/mesh/RkOctaTreeEx.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace WqdTriMesh {

class PlanTriangleGrid {
public:
    // Files every item of the tree (items are _sTri pointers).
    explicit PlanTriangleGrid(GeoTreeEx::CRkOctaTreeEx const& tree);

    // True while built from this tree in its present state.
    bool IsFor(GeoTreeEx::CRkOctaTreeEx const* tree) const {
        return tree == mTree && tree->Stamp() == mStamp;
    }
    // False when the tree held more triangles than the grid can file: then ask the tree.
    bool IsUsable() const { return mUsable; }

    // Appends the triangles whose index node meets the plan box of half-size 1e-6 around (x, y) and whose
    // widened plan box holds (x, y).
    void Collect(double x, double y, std::vector<_sTri*>& out) const;

    // Whether the triangle's plan box (min x, min y, max x, max y), widened by 3 % of its size and a
    // rounding allowance, holds (x, y): the prefilter of the height search.
    static bool MayHold(double const box[4], double x, double y) {
        const double mx = 0.03 * (box[2] - box[0]) + 1e-8 * (1.0 + std::fabs(x));
        const double my = 0.03 * (box[3] - box[1]) + 1e-8 * (1.0 + std::fabs(y));
        return x >= box[0] - mx && x <= box[2] + mx && y >= box[1] - my && y <= box[3] + my;
    }
    // Whether the node's box meets the plan box of half-size 1e-6 around (x, y).
    static bool NodeMeets(double const* nodeBox, double x, double y) {
        return !(x + 1e-6 < nodeBox[0] || x - 1e-6 > nodeBox[3] || y + 1e-6 < nodeBox[1] || y - 1e-6 > nodeBox[4]);
    }

private:
    struct Entry {
        _sTri* pTri;
        double box[4];   // the triangle's plan box
        double node[6];  // the box of its index node
    };

    int64_t Column(double x) const;
    int64_t Row(double y) const;

    GeoTreeEx::CRkOctaTreeEx const* mTree;
    uint64_t mStamp;
    std::vector<Entry> mEntries;
    std::vector<uint32_t> mCellStart;  // entries of cell c: mCellItems[mCellStart[c] .. mCellStart[c + 1])
    std::vector<uint32_t> mCellItems;
    double mMinX = 0.0, mMinY = 0.0, mCellX = 1.0, mCellY = 1.0;
    int64_t mColumns = 0, mRows = 0;
    bool mUsable = false;
};

}  // namespace WqdTriMesh

#pragma once

// Internal to the library: a hash grid over points that answers "which filed
// points may lie within a small distance of this one" without a scan of all
// of them. The mesh routines use it where a rule says "unless the list already
// holds an equal point or segment", so that such rules stay linear in the list
// length while giving exactly the answers of the plain scan: the grid only
// proposes candidates, and the caller applies the rule's own comparison.

#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkSeg3d.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace WqdTriMesh {

class PointCellIndex {
public:
    // A grid whose cells are dCell wide; candidates are proposed for every filed point within dReach of a
    // query point on each axis. dCell must exceed 2 * dReach.
    explicit PointCellIndex(double dCell = 1e-5, double dReach = 2e-6) : mCell(dCell), mReach(dReach) {}

    // Files point p under id. Ids filed in increasing order come back in increasing order per cell.
    void Add(CRkPoint3d const& p, size_t id) { mCells[KeyOf(p.x, p.y, p.z)].push_back(id); }

    // Calls visit(id) for every id filed in a cell that can hold a point within the reach of p (other ids
    // may come too; an id may come more than once when it was filed more than once).
    template <class Visit>
    void ForNear(CRkPoint3d const& p, Visit visit) const {
        int64_t lo[3], hi[3];
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = CellOf(c[k] - mReach);
            hi[k] = CellOf(c[k] + mReach);
        }
        for (int64_t i = lo[0]; i <= hi[0]; ++i) {
            for (int64_t j = lo[1]; j <= hi[1]; ++j) {
                for (int64_t k = lo[2]; k <= hi[2]; ++k) {
                    auto found = mCells.find(Key{i, j, k});
                    if (found == mCells.end())
                        continue;
                    for (size_t id : found->second)
                        visit(id);
                }
            }
        }
    }

    void Clear() { mCells.clear(); }

private:
    struct Key {
        int64_t i, j, k;
        bool operator==(Key const& o) const { return i == o.i && j == o.j && k == o.k; }
    };
    struct KeyHash {
        size_t operator()(Key const& key) const {
            uint64_t h = static_cast<uint64_t>(key.i) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(key.j) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= static_cast<uint64_t>(key.k) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
            return static_cast<size_t>(h);
        }
    };

    // The cell of one coordinate; coordinates too large for the grid share the outermost cells and a
    // coordinate that is not a number has a cell of its own, so that nothing is ever missed.
    int64_t CellOf(double v) const {
        constexpr double kLimit = 4.0e18;
        const double q = std::floor(v / mCell);
        if (std::isnan(q))
            return INT64_MIN;
        if (q > kLimit)
            return static_cast<int64_t>(kLimit);
        if (q < -kLimit)
            return -static_cast<int64_t>(kLimit);
        return static_cast<int64_t>(q);
    }
    Key KeyOf(double x, double y, double z) const { return Key{CellOf(x), CellOf(y), CellOf(z)}; }

    double mCell;
    double mReach;
    std::unordered_map<Key, std::vector<size_t>, KeyHash> mCells;
};

// Keeps a segment unless one kept before it has the same ends within 1e-6 per
// axis in either order (CRkSeg3d::IsSameSeg).
class SegmentRepeatFilter {
public:
    // True, keeping the segment, when no kept segment has the same ends.
    bool AddIfNew(CRkPoint3d const& a, CRkPoint3d const& b) {
        bool repeat = false;
        auto test = [&](CRkPoint3d const& from, CRkPoint3d const& to) {
            mStarts.ForNear(from, [&](size_t id) {
                repeat = repeat || (mKept[id].ptStart == from && mKept[id].ptEnd == to);
            });
        };
        test(a, b);
        if (!repeat)
            test(b, a);
        if (repeat)
            return false;
        mStarts.Add(a, mKept.size());
        mKept.emplace_back(a, b);
        return true;
    }

private:
    PointCellIndex mStarts;
    std::vector<CRkSeg3d> mKept;
};

// Erases from segs every segment whose ends repeat those of an earlier segment kept (either order), so that
// the first of each group of equal segments stays, in place.
inline void RemoveRepeatedSegs(std::vector<CRkSeg3d>& segs) {
    SegmentRepeatFilter filter;
    size_t out = 0;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (filter.AddIfNew(segs[i].ptStart, segs[i].ptEnd))
            segs[out++] = segs[i];
    }
    segs.resize(out);
}

}  // namespace WqdTriMesh

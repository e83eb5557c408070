// The operations of CRkSeg3d that turn segments into polylines.

#include "math/mesh/PointCellIndex.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// More pieces than this for one segment is taken as bad input, not a request.
constexpr double kMaxPieces = 1e7;

}  // namespace

bool CRkSeg3d::Average(double dStep, CRkPolyLine& pl, bool b3D) const {
    if (!(dStep > 1e-6))
        return false;
    const double length = b3D ? ptStart.Distance(ptEnd) : ptStart.Distance2d(ptEnd);
    const double q = length / dStep;
    if (!(q >= 0.0 && q <= kMaxPieces))
        return false;
    int n = static_cast<int>(q);
    if (q - n >= 0.5)
        ++n;
    // At least one piece: the two ends, with the even divisions between them.
    return Average(std::max(n, 1), pl.vecVertex);
}

bool CRkSeg3d::LinkSeg(std::vector<CRkSeg3d>& segs, std::vector<CRkPolyLine>& plines) {
    if (segs.empty())
        return false;

    // Pass 1: chain segments whose ends match within 1e-6 per axis. Each step
    // attaches the earliest remaining segment that has an end equal to either
    // end of the chain; the grid finds it without scanning the whole list.
    const std::vector<CRkSeg3d> all(std::move(segs));
    segs.clear();
    const size_t n = all.size();
    WqdTriMesh::PointCellIndex ends;
    for (size_t k = 0; k < n; ++k) {
        ends.Add(all[k].ptStart, k);
        ends.Add(all[k].ptEnd, k);
    }
    std::vector<char> used(n, 0);
    std::vector<CRkPolyLine> open;
    for (size_t first = 0; first < n; ++first) {
        if (used[first])
            continue;
        used[first] = 1;
        std::deque<CRkPoint3d> chain{all[first].ptStart, all[first].ptEnd};
        for (;;) {
            const CRkPoint3d S = chain.front();
            const CRkPoint3d E = chain.back();
            size_t best = n;
            auto consider = [&](CRkPoint3d const& end) {
                ends.ForNear(end, [&](size_t k) {
                    if (k < best && !used[k] && (all[k].ptStart == end || all[k].ptEnd == end))
                        best = k;
                });
            };
            consider(S);
            consider(E);
            if (best == n)
                break;
            const CRkPoint3d a = all[best].ptStart;
            const CRkPoint3d b = all[best].ptEnd;
            if (S == a)
                chain.push_front(b);
            else if (S == b)
                chain.push_front(a);
            else if (E == a)
                chain.push_back(b);
            else
                chain.push_back(a);
            used[best] = 1;
        }
        CRkPolyLine line;
        line.vecVertex.assign(chain.begin(), chain.end());
        if (chain.front() == chain.back()) {
            line.SetClosed(true);
            line.DelVertex(line.NumVerts() - 1);
            plines.push_back(line);
        } else {
            open.push_back(line);
        }
    }

    // Pass 2: join open chains whose ends lie within 1e-4 of each other, the
    // earliest chain in the work list first.
    constexpr double kJoin = 1e-4;
    const size_t m = open.size();
    WqdTriMesh::PointCellIndex chainEnds(3.0 * kJoin, 1.2 * kJoin);
    for (size_t k = 0; k < m; ++k) {
        chainEnds.Add(open[k].vecVertex.front(), k);
        chainEnds.Add(open[k].vecVertex.back(), k);
    }
    std::vector<char> taken(m, 0);
    for (size_t first = 0; first < m; ++first) {
        if (taken[first])
            continue;
        taken[first] = 1;
        CRkPolyLine P = open[first];
        for (;;) {
            const CRkPoint3d A = P.vecVertex.front(), B = P.vecVertex.back();
            size_t best = m;
            auto consider = [&](CRkPoint3d const& end) {
                chainEnds.ForNear(end, [&](size_t k) {
                    if (k >= best || taken[k])
                        return;
                    const CRkPoint3d& C = open[k].vecVertex.front();
                    const CRkPoint3d& D = open[k].vecVertex.back();
                    if (end.Distance(C) < kJoin || end.Distance(D) < kJoin)
                        best = k;
                });
            };
            consider(A);
            consider(B);
            if (best == m)
                break;
            const std::vector<CRkPoint3d>& p = P.vecVertex;
            const std::vector<CRkPoint3d>& q = open[best].vecVertex;
            const CRkPoint3d C = q.front(), D = q.back();
            std::vector<CRkPoint3d> merged;
            if (A.Distance(C) < kJoin) {
                merged.assign(q.rbegin(), q.rend() - 1);
                merged.insert(merged.end(), p.begin(), p.end());
            } else if (A.Distance(D) < kJoin) {
                merged.assign(q.begin(), q.end() - 1);
                merged.insert(merged.end(), p.begin(), p.end());
            } else if (B.Distance(C) < kJoin) {
                merged = p;
                merged.insert(merged.end(), q.begin() + 1, q.end());
            } else {
                merged = p;
                merged.insert(merged.end(), q.rbegin() + 1, q.rend());
            }
            P.SetVertex(merged);
            taken[best] = 1;
        }
        if (P.NumVerts() > 0 && P.vecVertex.front() == P.vecVertex.back()) {
            P.SetClosed(true);
            P.DelVertex(P.NumVerts() - 1);
        }
        plines.push_back(P);
    }
    return true;
}

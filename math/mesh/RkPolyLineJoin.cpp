// Plane normal, vertex runs and joining of CRkPolyLine.

#include "math/mesh/RkPolyLine.h"

#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>

using RkWqdGeo::CGeoVector;

// Finds the normal of a polyline's plane, sorts out which vertices lie between points on the line,
// and chains separate pieces into one polyline. The normal and vertex-run queries read vecVertex
// and hand results back through reference arguments, while BuildPLine replaces the vertices. The
// methods do not call one another, so no order of calls is needed. Both run queries first locate
// their points on the segments and then select vertices by index.
bool CRkPolyLine::GetNor(CGeoVector& vNormal) const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return false;
    size_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    auto coord = [this](size_t v, int axis) {
        const CRkPoint3d& p = vecVertex[v];
        return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
    };
    // Strict comparisons keep the first vertex among equal extremes. Both indices start at vertex
    // 0, so a flat axis leaves lo and hi equal.
    for (size_t v = 1; v < n; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            if (coord(v, axis) < coord(lo[axis], axis))
                lo[axis] = v;
            else if (coord(v, axis) > coord(hi[axis], axis))
                hi[axis] = v;
        }
    }
    // Each pair of axes offers up to four extreme vertices; sorting and removing repeats leaves
    // the distinct ones in line order, and the first three go to the plane fit. For the square
    // (0,0,0), (1,0,0), (1,1,0), (0,1,0), the x and y extremes are vertices 0, 1, 0, 2, so the fit
    // gets 0, 1, 2.
    const int sets[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    size_t lastDistinct = 0;
    for (auto const& set : sets) {
        std::vector<size_t> indices{lo[set[0]], hi[set[0]], lo[set[1]], hi[set[1]]};
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        lastDistinct = indices.size();
        if (indices.size() < 3)
            continue;
        CRkPoint3d origin;
        if (CRkSpaceMath::PlaneFromPoints(CGeoVector(vecVertex[indices[0]]), CGeoVector(vecVertex[indices[1]]),
                                          CGeoVector(vecVertex[indices[2]]), vNormal, origin))
            return true;
    }
    // The count comes from the last pair, y and z. Two distinct extremes, as for (0,0,0), (2,2,0),
    // (1,0,0), still leave a bend possible, so the first three vertices are tried.
    if (lastDistinct != 2)
        return false;
    CRkPoint3d origin;
    return CRkSpaceMath::PlaneFromPoints(CGeoVector(vecVertex[0]), CGeoVector(vecVertex[1]),
                                         CGeoVector(vecVertex[2]), vNormal, origin) == 1;
}

// Places both points on an index scale, k for vertex k and k + 0.5 inside segment k, then compares
// each vertex index with that range. The order of ptA and ptB does not matter, and on failure
// neither list has been changed.
bool CRkPolyLine::GetPtsByPtA_PtB(CRkPoint3d const& ptA, CRkPoint3d const& ptB, std::vector<CRkPoint3d>& vecIn,
                                  std::vector<CRkPoint3d>& vecOut) const {
    const size_t n = vecVertex.size();
    if (ptA == ptB || n < 2)
        return false;
    float position[2] = {-1.0f, -1.0f};
    CRkPoint3d const* points[2] = {&ptA, &ptB};
    for (size_t k = 0; k + 1 < n && (position[0] < 0.0f || position[1] < 0.0f); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[k + 1];
        for (int p = 0; p < 2; ++p) {
            if (position[p] >= 0.0f)
                continue;
            const CRkPoint3d& pt = *points[p];
            // The start vertex needs testing on the first segment alone, because each later one
            // was already tested as the end of the segment before.
            if (k == 0 && pt == a)
                position[p] = 0.0f;
            else if (pt == b)
                position[p] = static_cast<float>(k + 1);
            else if (RkWqdGeo::IsPtInSeg2D(pt.x, pt.y, a.x, a.y, b.x, b.y))
                position[p] = static_cast<float>(k) + 0.5f;
        }
    }
    if (position[0] < 0.0f || position[1] < 0.0f)
        return false;
    const float lo = std::min(position[0], position[1]);
    const float hi = std::max(position[0], position[1]);
    // With five vertices, ptA inside segment 1 (1.5) and ptB on vertex 3 (3.0), vertex 2 goes to
    // vecIn and 0, 1, 4 go to vecOut. Vertex 3 equals a bound and goes to neither.
    for (size_t v = 0; v < n; ++v) {
        const float index = static_cast<float>(v);
        if (index < lo || index > hi)
            vecOut.push_back(vecVertex[v]);
        else if (index > lo && index < hi)
            vecIn.push_back(vecVertex[v]);
    }
    return true;
}

bool CRkPolyLine::GetPtsInPtA_PtB(CRkPoint3d const& ptA, CRkPoint3d const& ptB, CRkPoint3d const& ptC,
                                  std::vector<CRkPoint3d>& vecOut) const {
    const size_t n = vecVertex.size();
    if (n < 3 || ptA == ptB || ptA == ptC || ptB == ptC || !bClosed)
        return false;
    vecOut.clear();
    CRkPoint3d const* points[3] = {&ptA, &ptB, &ptC};
    double length[3] = {0.0, 0.0, 0.0};
    long segment[3] = {-1, -1, -1};
    // Until a point is found, its length grows by whole segments, then by the part up to the
    // point, giving its distance from vertex 0 round the ring. The modulo brings in the closing
    // segment.
    for (size_t k = 0; k < n && (segment[0] < 0 || segment[1] < 0 || segment[2] < 0); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        for (int p = 0; p < 3; ++p) {
            if (segment[p] >= 0)
                continue;
            const CRkPoint3d& pt = *points[p];
            if (CRkSpaceMath::JH_TestPointIn_LineSection3D(pt.x, pt.y, pt.z, a.x, a.y, a.z, b.x, b.y, b.z)) {
                segment[p] = static_cast<long>(k);
                length[p] += a.Distance(pt);
            } else {
                length[p] += a.Distance(b);
            }
        }
    }
    if (segment[0] < 0 || segment[1] < 0 || segment[2] < 0)
        return false;
    const double lenA = length[0], lenB = length[1], lenC = length[2];
    const long kA = segment[0], kB = segment[1];
    const long ring = static_cast<long>(n);
    // True when ptC lies on the arc between ptA and ptB that does not cross vertex 0; otherwise
    // the wanted arc wraps past it, and one bound is raised by the ring size.
    const bool between = (lenA < lenC && lenC < lenB) || (lenB < lenC && lenC < lenA);
    // Runs that go forward from ptA are appended; runs that go backward from
    // ptA are built by inserting at the front.
    auto forward = [&](long from, long to) {
        for (long v = from; v <= to; ++v)
            vecOut.push_back(vecVertex[static_cast<size_t>(v % ring)]);
    };
    auto backward = [&](long from, long to) {
        for (long v = from; v <= to; ++v)
            vecOut.insert(vecOut.begin(), vecVertex[static_cast<size_t>(v % ring)]);
    };
    // On a ring of six with ptA in segment 1 and ptB in segment 4, ptC in segment 2 gives
    // forward(2, 4), vertices 2, 3, 4. With ptC in segment 5 it is backward(5, 7), which front
    // insertion turns into 1, 0, 5.
    if (between) {
        if (lenB > lenA)
            forward(kA + 1, kB);
        else
            backward(kB + 1, kA);
    } else {
        if (lenB > lenA)
            backward(kB + 1, kA + ring);
        else
            forward(kA + 1, kB + ring);
    }
    // A point lying exactly on the vertex where the run begins would repeat it.
    if (!vecOut.empty() && vecOut.front() == ptA)
        vecOut.erase(vecOut.begin());
    return true;
}

bool CRkPolyLine::BuildPLine(std::vector<CRkPolyLine> const& pieces) {
    if (pieces.empty())
        return false;
    if (pieces.size() == 1) {
        vecVertex = pieces[0].vecVertex;
        bClosed = pieces[0].bClosed;
        return true;
    }
    // Every piece must have ends to join.
    for (CRkPolyLine const& piece : pieces) {
        if (piece.vecVertex.empty())
            return false;
    }
    std::vector<CRkPoint3d> W = pieces[0].vecVertex;
    std::vector<bool> joined(pieces.size(), false);
    joined[0] = true;
    // Greedy: each pass attaches the unjoined piece whose end is nearest in x-y to either end of
    // the chain. There is no distance limit, so gaps are bridged however wide.
    for (size_t remaining = pieces.size() - 1; remaining > 0; --remaining) {
        const CRkPoint3d A = W.front(), B = W.back();
        size_t winner = 0;
        double best = 0.0;
        bool atBack = false, reversed = false;
        for (size_t p = 1; p < pieces.size(); ++p) {
            if (joined[p])
                continue;
            const CRkPoint3d& C = pieces[p].vecVertex.front();
            const CRkPoint3d& D = pieces[p].vecVertex.back();
            const double d1 = RkWqdGeo::GetDistSqur(A.x, A.y, C.x, C.y);
            const double d2 = RkWqdGeo::GetDistSqur(A.x, A.y, D.x, D.y);
            const double d3 = RkWqdGeo::GetDistSqur(B.x, B.y, C.x, C.y);
            const double d4 = RkWqdGeo::GetDistSqur(B.x, B.y, D.x, D.y);
            double distance = 0.0;
            bool back = false, reverse = false;
            // Ties prefer the back and the unreversed piece. For chain (0,0)-(1,0) and piece
            // (3,0)-(1,0), d3 is 4 and d4 is 0, so the piece is reversed and appended.
            if (std::min(d3, d4) <= std::min(d1, d2)) {
                back = true;
                reverse = !(d3 <= d4);
                distance = reverse ? d4 : d3;
            } else {
                reverse = !(d2 <= d1);
                distance = reverse ? d1 : d2;
            }
            // Piece 0 seeds the chain and is never a candidate, so winner 0 means that none has
            // been chosen yet.
            if (winner == 0 || distance < best) {
                winner = p;
                best = distance;
                atBack = back;
                reversed = reverse;
            }
        }
        std::vector<CRkPoint3d> block = pieces[winner].vecVertex;
        if (reversed)
            std::reverse(block.begin(), block.end());
        if (atBack)
            W.insert(W.end(), block.begin(), block.end());
        else
            W.insert(W.begin(), block.begin(), block.end());
        joined[winner] = true;
    }
    // A closed polyline does not store its first vertex again, so the repeated end becomes the
    // flag. The size test keeps a two-vertex chain from shrinking to a point.
    if (W.size() > 2 && W.front() == W.back()) {
        W.pop_back();
        bClosed = true;
    }
    vecVertex = W;
    return true;
}

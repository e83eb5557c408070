// Offsetting a stratum surface across a fault: the stratum is cut open along
// a band around the fault trace and the gap is bridged by two connecting
// faces and the strip of the fault surface between the throw lines.

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"

#include "math/mesh/GeoVector.h"
#include "math/mesh/RkTri3d.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace WqdTriMesh {

namespace {

// The vertex tolerance of the connecting faces' scratch stores and triangulators.
constexpr double kStaggerFaceTolerance = 0.01;

const wchar_t kStaggerNoTrace[] = L"\n获取岩层面和断层面交线失败!\n";
const wchar_t kStaggerManyTraces[] = L"\n岩层面和断层面交线有多条!\n";
const wchar_t kStaggerLeftThrow[] = L"\n左侧断距范围线：";
const wchar_t kStaggerRightThrow[] = L"\n右侧断距范围线：";
const wchar_t kStaggerLeftBand[] = L"\n左侧错动范围线：";
const wchar_t kStaggerRightBand[] = L"\n右侧错动范围线：";
const wchar_t kStaggerNoBandOutline[] = L"\n获取错动范围轮廓线失败!\n";
const wchar_t kStaggerNoFace[] = L"\n错动面创建失败!\n";
const wchar_t kStaggerOffsetFailed[] = L"获取失败!";
const wchar_t kStaggerWhollyOutside[] = L"完全超出岩层范围!";
const wchar_t kStaggerPartlyOutside[] = L"部分超出岩层范围!";

// One of the formatted messages: the framing text, the reason, a line feed.
std::wstring staggerMessage(const wchar_t* head, std::wstring const& reason) {
    return std::wstring(head) + reason + L"\n";
}

// nPos of the point against the ring (1 inside, 0 outside, -1 on it); false when the test fails.
bool staggerSide(CRkPolyLine const& outline, CRkPoint3d const& pt, int& nPos) {
    return outline.HitTest(pt, nPos, 0.0);
}

// Lays the line's vertices onto the surface; true with the one polyline that gives.
bool staggerLayOnto(CRkMeshQuery const& query, CRkPolyLine const& line, CRkPolyLine& result) {
    std::vector<CRkPoint3d> pts;
    line.OutputData(pts);
    std::vector<CRkPolyLine> pieces;
    if (!query.GetMapPolyline(pts, false, pieces) || pieces.size() != 1)
        return false;
    result = pieces.front();
    return true;
}

void staggerAppendVertices(CRkPolyLine const& line, std::vector<CRkPoint3d>& ring, unsigned int from,
                           unsigned int to) {
    CRkPoint3d pt;
    for (unsigned int i = from; i <= to; ++i) {
        if (line.GetVertex(i, pt))
            ring.push_back(pt);
    }
}

void staggerAppendReversed(CRkPolyLine const& line, std::vector<CRkPoint3d>& ring, unsigned int from,
                           unsigned int to) {
    CRkPoint3d pt;
    for (unsigned int i = from + 1; i-- > to;) {
        if (line.GetVertex(i, pt))
            ring.push_back(pt);
    }
}

// The places of a line's vertices along it, as shares of its plan length from 0 at the first to 1 at the
// last (by vertex count where the line has no plan length).
std::vector<double> staggerShares(std::vector<CRkPoint3d> const& pts) {
    std::vector<double> at(pts.size(), 0.0);
    for (size_t i = 1; i < pts.size(); ++i)
        at[i] = at[i - 1] + pts[i - 1].Distance2d(pts[i]);
    const double total = at.empty() ? 0.0 : at.back();
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = total > 0.0 ? at[i] / total : static_cast<double>(i) / static_cast<double>(at.size() - 1);
    return at;
}

// Whether a triangle of the face has all three corners at vertices of the throw line. Such a triangle lies
// in the fault surface on the face's side of the line: for a face of the crossed pairing, which reaches
// over the strip to the throw line on the far side, that is on the strip itself (where the throw line
// bends into its taper, a triangulation in plan makes such triangles).
bool staggerFaceLiesOnThrowLine(CRkMeshData const& face, CRkPolyLine const& throwLine) {
    auto onLine = [&](CRkPoint3d const& p) {
        return std::any_of(throwLine.vecVertex.begin(), throwLine.vecVertex.end(),
                           [&](CRkPoint3d const& q) { return q == p; });
    };
    return std::any_of(face.setTri.begin(), face.setTri.end(), [&](_sTri const* t) {
        return onLine(*t->pVer[0]) && onLine(*t->pVer[1]) && onLine(*t->pVer[2]);
    });
}

// A connecting face as a ruled strip between its two lines: the lines are walked together by their shares
// of length, each triangle joining a side of one line to a vertex of the other, so that no triangle lies
// along a single line. The triangles run as the ring of the first line and the second reversed, turned
// so that the face looks up as a plan triangulation's does. Fails as FormMeshByPl does for lines of fewer
// than 3 vertices, and when the strip has no triangle of any area.
bool staggerRuledFace(CRkPolyLine const& P, CRkPolyLine const& Q, CRkMeshData& mesh) {
    if (P.NumVerts() < 3 || Q.NumVerts() < 3)
        return false;
    std::vector<CRkPoint3d> p = P.vecVertex;
    std::vector<CRkPoint3d> q = Q.vecVertex;
    // Both lines run along the trace the same way; one laid the other way round is turned.
    if (p.front().Distance2d(q.back()) + p.back().Distance2d(q.front()) <
        p.front().Distance2d(q.front()) + p.back().Distance2d(q.back()))
        std::reverse(q.begin(), q.end());
    const std::vector<double> sp = staggerShares(p), sq = staggerShares(q);
    std::vector<CRkTri3d> tris;
    double planArea = 0.0;
    auto add = [&](CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
        const RkWqdGeo::CGeoVector n = RkWqdGeo::CGeoVector(b - a) ^ RkWqdGeo::CGeoVector(c - a);
        if (!(n.Length2() > 1e-20))
            return;  // where the lines share a vertex, or three points in a row
        tris.emplace_back(a, b, c);
        planArea += n.z;
    };
    size_t i = 0, j = 0;
    while (i + 1 < p.size() || j + 1 < q.size()) {
        const bool alongP = j + 1 == q.size() || (i + 1 < p.size() && sp[i + 1] <= sq[j + 1]);
        if (alongP) {
            add(p[i], p[i + 1], q[j]);
            ++i;
        } else {
            add(p[i], q[j + 1], q[j]);
            ++j;
        }
    }
    if (tris.empty())
        return false;
    if (planArea < 0.0) {
        for (CRkTri3d& t : tris)
            t.Invert();
    }
    mesh.InputData(tris, true);
    return mesh.TriNum() > 0;
}

}  // namespace

bool CRkMeshBoolean::StaggerMesh(CRkMeshData& A, CRkMeshData& B, double dThrow, double dBand, double dTaper,
                                 std::wstring& msg, bool bCross) {
    std::vector<CRkSeg3d> segs;
    IntersectWith(A, B, segs);
    if (segs.empty()) {
        msg = kStaggerNoTrace;
        return false;
    }
    std::vector<CRkPolyLine> lines;
    CRkSeg3d::LinkSeg(segs, lines);
    if (lines.size() != 1) {
        msg = kStaggerManyTraces;
        return false;
    }
    CRkPolyLine trace;
    lines.front().Sample2D(0.5, trace, false);
    CRkPoint3d s0, sN;
    if (trace.NumVerts() < 1 || !trace.GetVertex(0, s0) || !trace.GetVertex(trace.NumVerts() - 1, sN)) {
        msg = kStaggerNoTrace;
        return false;
    }

    CRkPolyLine outline;
    CRkMeshQuery queryA(A);
    queryA.GetOutline(outline);
    // A trace end counts as a through end when it lies on the outline within the stratum's vertex
    // tolerance: ends computed on sloping boundary edges are on the outline only up to rounding.
    const double throughTolerance = A.GetTolerance();
    int nPos = 0;
    const bool startThrough = outline.HitTest(s0, nPos, throughTolerance) && nPos == -1;
    const bool endThrough = outline.HitTest(sN, nPos, throughTolerance) && nPos == -1;

    // Both sides' offsets of the trace by `dist`, laid onto the surface of `query`; false with msg set.
    auto offsetLines = [&](CRkMeshQuery& query, double dist, const wchar_t* leftHead, const wchar_t* rightHead,
                           CRkPolyLine (&lines)[2]) {
        // A line at no distance, or at a negative one, lies on the trace or on the other side of it: the
        // step built from it would fold over itself (edges of three triangles, a strip of nothing). Such
        // a line cannot be had, the left one first, as an offset that fails.
        if (!(dist > 0.0)) {
            msg = staggerMessage(leftHead, kStaggerOffsetFailed);
            return false;
        }
        for (int side = 0; side < 2; ++side) {
            std::wstring reason;
            if (!GetMapOffsetPl(query, outline, dTaper, dist, trace, side == 0, startThrough, endThrough,
                                lines[side], reason)) {
                msg = staggerMessage(side == 0 ? leftHead : rightHead, reason);
                return false;
            }
        }
        return true;
    };
    // The throw lines lie half the throw width beside the trace on the fault, the band lines the band offset
    // beside it on the stratum.
    CRkMeshQuery queryB(B);
    CRkPolyLine throwLines[2];
    if (!offsetLines(queryB, dThrow * 0.5, kStaggerLeftThrow, kStaggerRightThrow, throwLines))
        return false;
    CRkPolyLine bandLines[2];
    if (!offsetLines(queryA, dBand, kStaggerLeftBand, kStaggerRightBand, bandLines))
        return false;

    std::vector<CRkPoint3d> ring;
    if (!FormStaggerOutLine(outline, bandLines[0], bandLines[1], s0, sN, startThrough, endThrough, ring)) {
        msg = kStaggerNoBandOutline;
        return false;
    }

    // The connecting faces depend only on the band and throw lines: they are built before the stratum
    // is cut, so that a face that cannot be triangulated leaves both surfaces as they were.
    auto face1 = std::make_unique<CRkMeshData>(kStaggerFaceTolerance);
    auto face2 = std::make_unique<CRkMeshData>(kStaggerFaceTolerance);
    const std::vector<CRkPoint3d> noInnerPoints;
    CRkPolyLine const& leftBand = bandLines[0];
    CRkPolyLine const& rightBand = bandLines[1];
    CRkPolyLine const& leftThrow = throwLines[0];
    CRkPolyLine const& rightThrow = throwLines[1];
    // Each face is triangulated in plan. Paired straight, a face lies beside the fault, away from the strip.
    // Crossed, a face reaches over the strip to the throw line on the far side: where its triangulation
    // has triangles lying along that throw line, which lie on the strip, it is made again as a ruled strip
    // between its lines.
    auto crossedFace = [&](CRkPolyLine const& first, CRkPolyLine const& second, CRkPolyLine const& throwLine,
                           CRkMeshData& face) {
        if (!FormMeshByPl(first, second, noInnerPoints, face))
            return false;
        if (!staggerFaceLiesOnThrowLine(face, throwLine))
            return true;
        face.ClearAllData();
        return staggerRuledFace(first, second, face);
    };
    const bool facesMade = bCross ? crossedFace(leftBand, rightThrow, rightThrow, *face1) &&
                                        crossedFace(leftThrow, rightBand, leftThrow, *face2)
                                  : FormMeshByPl(leftBand, leftThrow, noInnerPoints, *face1) &&
                                        FormMeshByPl(rightThrow, rightBand, noInnerPoints, *face2);
    if (!facesMade) {
        msg = kStaggerNoFace;
        return false;
    }

    {
        CRkMeshTrans cut(A);
        cut.DigPolygon(ring, true);
    }
    UniteMesh(*face2, *face1);
    UniteMesh(*face1, A);

    std::vector<CRkPoint3d> strip;
    staggerAppendVertices(leftThrow, strip, 0, leftThrow.NumVerts() - 1);
    staggerAppendReversed(rightThrow, strip, rightThrow.NumVerts() - 1, 0);
    {
        CRkMeshTrans cut(B);
        cut.DigPolygon(strip, false);
    }
    UniteMesh(B, A);
    return true;
}

bool CRkMeshBoolean::GetMapOffsetPl(CRkMeshQuery& query, CRkPolyLine const& outline, double const& dLen,
                                    double const& dDist, CRkPolyLine const& trace, bool bLeft, bool bStart,
                                    bool bEnd, CRkPolyLine& result, std::wstring& reason) {
    CRkPolyLine line;
    if (!trace.GetOffset2D(dLen, dDist, line, bLeft, !bStart, !bEnd)) {
        reason = kStaggerOffsetFailed;
        return false;
    }
    if (!DealPlOfThrou(outline, line, bStart, bEnd)) {
        reason = kStaggerWhollyOutside;
        return false;
    }
    if (!staggerLayOnto(query, line, result)) {
        reason = kStaggerPartlyOutside;
        return false;
    }
    return true;
}

bool CRkMeshBoolean::DealPlOfThrou(CRkPolyLine const& outline, CRkPolyLine& line, bool bStart, bool bEnd) {
    if (line.NumVerts() < 2 || outline.NumVerts() < 3)
        return false;
    if (bStart && !DealPlStart(outline, line))
        return false;
    if (bEnd) {
        line.Invert();
        if (!DealPlStart(outline, line))
            return false;
        line.Invert();
    }
    return true;
}

bool CRkMeshBoolean::DealPlStart(CRkPolyLine const& outline, CRkPolyLine& line) {
    CRkPoint3d p0;
    if (!line.GetVertex(0, p0))
        return false;
    int nPos = 0;
    if (!staggerSide(outline, p0, nPos))
        return false;
    if (nPos == 1) {
        // Inside: lengthen the line backwards along its first segment to the outline.
        CRkPoint3d p1;
        if (!line.GetVertex(1, p1))
            return true;
        CRkPoint3d x;
        if (outline.IntersectWithLine2D(p1, p0, x)) {
            x.z = p0.z;
            line.InsertVertex(0, x);
        }
        return true;
    }
    if (nPos == -1)
        return true;
    // Outside: drop vertices until the line enters the outline, and start it where it does.
    for (;;) {
        CRkPoint3d p1;
        if (!line.GetVertex(1, p1))
            return false;
        if (!staggerSide(outline, p1, nPos))
            return false;
        if (nPos == -1) {
            line.DelVertex(0);
            return true;
        }
        if (nPos == 1) {
            line.DelVertex(0);
            CRkPoint3d x;
            if (outline.IntersectWithLine2D(p0, p1, x)) {
                x.z = p0.z;
                line.InsertVertex(0, x);
            }
            return true;
        }
        line.DelVertex(0);
        p0 = p1;
    }
}

bool CRkMeshBoolean::FormStaggerOutLine(CRkPolyLine& outline, CRkPolyLine& L, CRkPolyLine& R, CRkPoint3d& s0,
                                        CRkPoint3d& sN, bool bStart, bool bEnd, std::vector<CRkPoint3d>& ring) {
    ring.clear();
    const unsigned int m = L.NumVerts(), n = R.NumVerts();
    if (m < 2 || n < 2)
        return false;
    CRkPoint3d l0, lLast, r0, rLast;
    L.GetVertex(0, l0);
    L.GetVertex(m - 1, lLast);
    R.GetVertex(0, r0);
    R.GetVertex(n - 1, rLast);
    std::vector<CRkPoint3d> arc;
    if (!bStart && !bEnd) {
        // The band lines meet at both trace ends.
        staggerAppendVertices(L, ring, 0, m - 1);
        if (n >= 3)
            staggerAppendReversed(R, ring, n - 2, 1);
        return true;
    }
    if (!bStart && bEnd) {
        if (!outline.GetPtsInPtA_PtB(lLast, rLast, sN, arc))
            return false;
        ring = arc;
        staggerAppendReversed(R, ring, n - 1, 0);
        staggerAppendVertices(L, ring, 1, m - 1);
        return true;
    }
    if (!outline.GetPtsInPtA_PtB(l0, r0, s0, arc))
        return false;
    ring = arc;
    staggerAppendVertices(R, ring, 0, n - 1);
    if (!bEnd) {
        if (m >= 2)
            staggerAppendReversed(L, ring, m - 2, 0);
        return true;
    }
    if (!outline.GetPtsInPtA_PtB(rLast, lLast, sN, arc))
        return false;
    ring.insert(ring.end(), arc.begin(), arc.end());
    staggerAppendReversed(L, ring, m - 1, 0);
    return true;
}

bool CRkMeshBoolean::FormMeshByPl(CRkPolyLine const& P, CRkPolyLine const& Q, std::vector<CRkPoint3d> const& inner,
                                  CRkMeshData& mesh) {
    const unsigned int np = P.NumVerts(), nq = Q.NumVerts();
    if (np < 3 || nq < 3)
        return false;
    std::vector<CRkPoint3d> ring;
    staggerAppendVertices(P, ring, 0, np - 1);
    CRkPoint3d pFirst, pLast, qFirst, qLast;
    P.GetVertex(0, pFirst);
    P.GetVertex(np - 1, pLast);
    Q.GetVertex(0, qFirst);
    Q.GetVertex(nq - 1, qLast);
    const unsigned int from = (qLast == pLast) ? nq - 2 : nq - 1;
    const unsigned int to = (qFirst == pFirst) ? 1 : 0;
    if (from >= to)
        staggerAppendReversed(Q, ring, from, to);
    CRkDelaunay triangulator(mesh, kStaggerFaceTolerance);
    if (!triangulator.SetOutline(ring))
        return false;
    for (CRkPoint3d const& pt : inner)
        triangulator.AddVertex(pt);
    return triangulator.Delaunay();
}

}  // namespace WqdTriMesh

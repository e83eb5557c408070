/*
 * Answers questions about a triangle store: which triangles lie near a point, segment or polygon,
 * how high the surface is at a plan position, where a map line crosses it, what its outline is and
 * on which side of it a point lies. Queries generally gather candidates through the store's
 * octree, or take the whole triangle set when there is no index, and then put them to an exact
 * geometric test. Some state outlives a call: the plan grid with its query counter, the cached
 * outline, and the segment and chain lists that the map-polyline queries write into the triangles
 * themselves. Even const queries can therefore change something.
 */
#include "math/mesh/RkMeshQuery.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/PlanTriangleGrid.h"
#include "math/mesh/PointCellIndex.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

namespace {

// One NaN or infinite coordinate is enough to fail; direction vectors are checked with it as well.
bool IsFinitePoint(CRkPoint3d const& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

CRkPoint3d TriCentroid(_sTri const* t) {
    return CRkPoint3d((t->pVer[0]->x + t->pVer[1]->x + t->pVer[2]->x) / 3.0,
                      (t->pVer[0]->y + t->pVer[1]->y + t->pVer[2]->y) / 3.0,
                      (t->pVer[0]->z + t->pVer[1]->z + t->pVer[2]->z) / 3.0);
}

// Keeps the first occurrence of each triangle, in order.
void KeepFirstOccurrences(std::vector<_sTri*>& tris) {
    // Compacts in place: out cannot pass the reading position, so no unread entry is overwritten.
    // A, B, A, C becomes A, B, C.
    std::unordered_set<_sTri*> seen;
    size_t out = 0;
    for (_sTri* t : tris) {
        if (seen.insert(t).second)
            tris[out++] = t;
    }
    tris.resize(out);
}

// Appends the triangles of the nodes below node whose box meets the plan box of half-size 1e-6 around
// (x, y) (over the whole height), when the triangle's widened plan box holds (x, y).
void CollectUnderPosition(GeoTreeEx::_sOctaNode const* node, double x, double y, std::vector<_sTri*>& out) {
    // A miss here skips the whole subtree, which relies on a node's box covering what is indexed
    // below it.
    if (!PlanTriangleGrid::NodeMeets(node->dBox, x, y))
        return;
    // Items are taken last to first, in the order CollectTris2D uses.
    for (size_t k = node->vecItem.size(); k-- > 0;) {
        std::array<double, 6> const& t = node->vecItemBox[k];
        // Item boxes hold the three minima and then the three maxima, so 0, 1, 3 and 4 are the
        // plan box and both z values are left out.
        const double box[4] = {t[0], t[1], t[3], t[4]};
        if (PlanTriangleGrid::MayHold(box, x, y))
            out.push_back(static_cast<_sTri*>(node->vecItem[k]));
    }
    for (int c = 0; c < 8; ++c) {
        // Bit c of nLiveChildren tells whether child c needs a visit: a mask of binary 101
        // descends into children 0 and 2 only.
        if (node->nLiveChildren & (1u << c))
            CollectUnderPosition(node->pChild[c], x, y, out);
    }
}

}  // namespace

CRkMeshQuery::CRkMeshQuery(CRkMeshData const& mesh) : mMesh(mesh) {}

CRkMeshQuery::~CRkMeshQuery() = default;  // here, where the plan grid is a complete type

// --- candidates ---

void CRkMeshQuery::CollectTris(double const box[6], std::vector<_sTri*>& tris, bool bFirstToLast) const {
    // Testing the index makes it if it is due. Without one the box is ignored and the whole set is
    // handed over, so callers must run their own exact test. The triangles are appended; tris is
    // not cleared.
    if (!mMesh.pOctTree) {
        tris.insert(tris.end(), mMesh.setTri.begin(), mMesh.setTri.end());
        return;
    }
    std::vector<GeoTreeEx::_sOctaNode*> nodes;
    // All items of the nodes found are taken without a look at their own boxes, so the result can
    // hold triangles that lie outside the box.
    mMesh.pOctTree->GetNodesInBox(box[0], box[1], box[2], box[3], box[4], box[5], nodes);
    for (GeoTreeEx::_sOctaNode const* node : nodes) {
        // The order matters to callers that stop at the first match or keep the first of several
        // equals.
        if (bFirstToLast) {
            for (void* item : node->vecItem)
                tris.push_back(static_cast<_sTri*>(item));
        } else {
            for (auto it = node->vecItem.rbegin(); it != node->vecItem.rend(); ++it)
                tris.push_back(static_cast<_sTri*>(*it));
        }
    }
}

// The counterpart of CollectTris over the full height: no z range is given, and here too the
// triangles are appended and remain candidates only.
void CRkMeshQuery::CollectTris2D(double minx, double miny, double maxx, double maxy,
                                 std::vector<_sTri*>& tris) const {
    if (!mMesh.pOctTree) {
        tris.insert(tris.end(), mMesh.setTri.begin(), mMesh.setTri.end());
        return;
    }
    std::vector<GeoTreeEx::_sOctaNode*> nodes;
    mMesh.pOctTree->GetNodesInColumn(minx, miny, maxx, maxy, nodes);
    for (GeoTreeEx::_sOctaNode const* node : nodes) {
        for (auto it = node->vecItem.rbegin(); it != node->vecItem.rend(); ++it)
            tris.push_back(static_cast<_sTri*>(*it));
    }
}

// Unlike the collectors it calls, this one empties tris first. The box reaches 1e-6 to each side
// of pt, so that it has some extent to meet nodes with; with b3D false, pt.z plays no part.
void CRkMeshQuery::FindTriByPos(CRkPoint3d pt, std::vector<_sTri*>& tris, bool b3D) const {
    tris.clear();
    if (b3D) {
        const double box[6] = {pt.x - 1e-6, pt.y - 1e-6, pt.z - 1e-6, pt.x + 1e-6, pt.y + 1e-6, pt.z + 1e-6};
        CollectTris(box, tris);
    } else {
        CollectTris2D(pt.x - 1e-6, pt.y - 1e-6, pt.x + 1e-6, pt.y + 1e-6, tris);
    }
}

// The first accepted candidate wins, so for a point on an edge shared by two triangles the answer
// depends on the order of collection.
_sTri* CRkMeshQuery::FindTriHoldingPt(CRkPoint3d const& pt) const {
    std::vector<_sTri*> candidates;
    FindTriByPos(pt, candidates, true);
    for (_sTri* t : candidates) {
        if (CRkSpaceMath::IsPtInTri3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], pt) <= 0)
            return t;
    }
    return nullptr;
}

// Appends without clearing, because FindTriBySeg calls it piece after piece on one list.
void CRkMeshQuery::FindTriByShortSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<_sTri*>& tris) const {
    const double box[6] = {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z),
                           std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
    CollectTris(box, tris);
}

void CRkMeshQuery::FindTriBySeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<_sTri*>& tris) const {
    tris.clear();
    std::vector<CRkPoint3d> pts{p1, p2};
    const double length = p1.Distance(p2);
    const double diagonal = mMesh.ptMin.Distance(mMesh.ptMax);
    // With a diagonal of 100, a segment of length 20 gives 5 and is split, while one of length 10
    // gives 10 and is searched as a single box. When both ends coincide the quotient is infinite
    // or NaN, the comparison fails and nothing is split.
    if (diagonal / length < 8.0) {
        // A long segment is searched as 16 short boxes, not one box holding most of the mesh.
        for (int pass = 0; pass < 4; ++pass) {
            // Each pass puts a midpoint between neighbours, turning n points into 2n - 1: 2, 3, 5,
            // 9, 17, which makes 16 pieces after four passes.
            std::vector<CRkPoint3d> finer;
            finer.reserve(pts.size() * 2);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                finer.push_back(pts[i]);
                finer.push_back((pts[i] + pts[i + 1]) * 0.5);
            }
            finer.push_back(pts.back());
            pts.swap(finer);
        }
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        FindTriByShortSeg(pts[i], pts[i + 1], tris);
    // A triangle found by several pieces occurs several times. Sorting by creation number brings
    // the copies together for unique and gives an order that does not depend on the octree.
    std::sort(tris.begin(), tris.end(), RecordOrder());
    tris.erase(std::unique(tris.begin(), tris.end()), tris.end());
}

// The height of pt only narrows the candidates through the small box; the test itself is made in
// plan. Matches are appended, so the result is also true when tris already held entries.
bool CRkMeshQuery::FindTriIncludePt(CRkPoint3d const& pt, std::vector<_sTri*>& tris) const {
    std::vector<_sTri*> candidates;
    FindTriByPos(pt, candidates, true);
    for (_sTri* t : candidates) {
        _sVertex const* const* v = t->pVer;
        if (RkWqdGeo::TestPtInTri2D(pt.x, pt.y, v[0]->x, v[0]->y, v[1]->x, v[1]->y, v[2]->x, v[2]->y, false, 1e-6) <= 0)
            tris.push_back(t);
    }
    return !tris.empty();
}

// Stops at the first match and copies its corners; tri is left as it was when nothing matches.
bool CRkMeshQuery::FindTriIncludePt(CRkPoint3d const& pt, CRkTri3d& tri) const {
    std::vector<_sTri*> candidates;
    FindTriByPos(pt, candidates, true);
    for (_sTri const* t : candidates) {
        _sVertex const* const* v = t->pVer;
        if (RkWqdGeo::TestPtInTri2D(pt.x, pt.y, v[0]->x, v[0]->y, v[1]->x, v[1]->y, v[2]->x, v[2]->y, false,
                                    1e-6) <= 0) {
            tri = CRkTri3d(*v[0], *v[1], *v[2]);
            return true;
        }
    }
    return false;
}

// --- heights and map projections ---

bool CRkMeshQuery::GetMapPoint(double x, double y, double& z) const {
    // z is written on success only, here and at the later exits.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    // The candidates of FindTriByPos(foot, ..., false), less those whose plan box lies so far from the
    // position that even the coarse pass of the line test cannot accept them (it accepts barycentric
    // coordinates down to -0.01, that is up to 2 % of the box beyond each side). The order of the
    // candidates does not matter here: the highest height wins.
    // A caller that asks many times gets a plan grid over the index, which proposes the same triangles.
    const CRkPoint3d foot(x, y, 0.0);
    std::vector<_sTri*> candidates;
    if (GeoTreeEx::CRkOctaTreeEx const* tree = mMesh.pOctTree) {
        // The grid is tied to the tree it was made from. Once the store has another index, the
        // grid is dropped and the counting starts again.
        if (pPlanGrid && !pPlanGrid->IsFor(tree)) {
            pPlanGrid.reset();
            nMapQueries = 0;
        }
        // The grid is built only once enough queries have come to pay for it: with 10000 triangles
        // at the 65th query, with 100000 at the 391st. The counter stands still while a grid
        // exists, because the first condition ends the test.
        if (!pPlanGrid && ++nMapQueries > std::max<size_t>(64, mMesh.setTri.size() / 256))
            pPlanGrid = std::make_unique<PlanTriangleGrid>(*tree);
        // A grid that turns out unusable is kept, so it is not built again for each query; the
        // tree is walked instead.
        if (pPlanGrid && pPlanGrid->IsUsable())
            pPlanGrid->Collect(x, y, candidates);
        else if (GeoTreeEx::_sOctaNode const* root = tree->Root())
            CollectUnderPosition(root, x, y, candidates);
    } else {
        candidates.assign(mMesh.setTri.begin(), mMesh.setTri.end());
    }
    if (candidates.empty())
        return false;
    const CGeoVector up(0.0, 0.0, 1.0);
    // A first pass at the line test's fine tolerance; a position just outside a border triangle still gets
    // its height from the second, coarser pass.
    for (double tol : {1e-6, 0.01}) {
        // The coarse pass runs only when the fine one found nothing, so a higher surface that only
        // the coarse tolerance would accept does not displace a fine hit.
        bool found = false;
        double highest = -DBL_MAX;
        for (_sTri const* t : candidates) {
            CRkPoint3d hit;
            if (CRkSpaceMath::Test_Intersect_Line_And_Triangle_3D(foot, up, *t->pVer[0], *t->pVer[1], *t->pVer[2],
                                                                  hit, tol) == 1 &&
                std::isfinite(hit.z)) {
                highest = std::max(highest, hit.z);
                found = true;
            }
        }
        if (found) {
            z = highest;
            return true;
        }
    }
    return false;
}

void CRkMeshQuery::GetMapLineSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<CRkSeg3d>& segs,
                                 SegmentRepeatFilter& held) const {
    std::vector<_sTri*> candidates;
    CollectTris2D(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y),
                  candidates);
    for (_sTri const* t : candidates) {
        CRkPoint3d a, b;
        if (!CRkSpaceMath::Test_Intersect_MapSeg_And_Tri_3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], p1, p2, a, b))
            continue;
        // Pieces without length, or with a coordinate that is not finite, would only disturb the
        // later linking into polylines.
        if (a == b || !IsFinitePoint(a) || !IsFinitePoint(b))
            continue;
        // A line running along the common edge of two triangles can yield the same piece from
        // both; the filter lets it in once.
        if (held.AddIfNew(a, b))
            segs.emplace_back(a, b);
    }
}

void CRkMeshQuery::GetMapLineSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<CRkSeg3d>& segs) const {
    // The filter is filled with the segments the caller already has, so that repeated calls on one
    // list do not add a piece twice.
    SegmentRepeatFilter held;
    for (CRkSeg3d const& s : segs)
        held.AddIfNew(s.ptStart, s.ptEnd);
    GetMapLineSeg(p1, p2, segs, held);
}

bool CRkMeshQuery::GetMapPolyline(std::vector<CRkPoint3d> const& pts, bool bClosed,
                                  std::vector<CRkSeg3d>& segs) const {
    const size_t n = pts.size();
    // Too few points leave segs untouched. From two points on the result is true, even when the
    // line meets no triangle and segs ends up empty.
    if (n < 2)
        return false;
    segs.clear();
    // One filter serves all sides, which avoids filling it again from the growing list for each of
    // them.
    SegmentRepeatFilter held;
    for (size_t i = 0; i + 1 < n; ++i)
        GetMapLineSeg(pts[i], pts[i + 1], segs, held);
    if (bClosed)
        GetMapLineSeg(pts[n - 1], pts[0], segs, held);
    return true;
}

bool CRkMeshQuery::GetMapPolyline(std::vector<CRkPoint3d> const& pts, bool bClosed,
                                  std::vector<CRkPolyLine>& plines) const {
    std::vector<CRkSeg3d> segs;
    if (!GetMapPolyline(pts, bClosed, segs))
        return false;
    plines.clear();
    // A failed linking may leave partial chains, so plines is emptied before false is returned.
    if (!CRkSeg3d::LinkSeg(segs, plines)) {
        plines.clear();
        return false;
    }
    return true;
}

// --- region selection ---

bool CRkMeshQuery::CollectNearPolygon(std::vector<CRkPoint3d> const& polygon, std::vector<_sTri*>& tris) const {
    if (polygon.size() < 3)
        return false;
    double minx = DBL_MAX, miny = DBL_MAX, maxx = -DBL_MAX, maxy = -DBL_MAX;
    for (CRkPoint3d const& p : polygon) {
        // A corner without a finite plan position leaves the polygon without an inside or outside.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        minx = std::min(minx, p.x);
        miny = std::min(miny, p.y);
        maxx = std::max(maxx, p.x);
        maxy = std::max(maxy, p.y);
    }
    // The box is widened by the same 1e-6 that the callers pass to the polygon test, so that
    // triangles touching the border are not lost beforehand.
    CollectTris2D(minx - 1e-6, miny - 1e-6, maxx + 1e-6, maxy + 1e-6, tris);
    return !tris.empty();
}

bool CRkMeshQuery::GetPtByPolygon(std::vector<CRkPoint3d> const& polygon, int nSide,
                                  std::vector<CRkPoint3d>& pts) const {
    std::vector<_sTri*> candidates;
    if (!CollectNearPolygon(polygon, candidates))
        return false;
    // Indexes positions by their place in pts. The points passed in are entered first, so they are
    // not added again and they count towards the result.
    PointCellIndex held;
    for (size_t k = 0; k < pts.size(); ++k)
        held.Add(pts[k], k);
    for (_sTri const* t : candidates) {
        for (_sVertex const* v : t->pVer) {
            bool present = false;
            // The index only proposes places near the vertex; exact equality decides, so close but
            // distinct points are both kept.
            held.ForNear(*v, [&](size_t k) { present = present || pts[k] == *v; });
            if (present || RkWqdGeo::IsPtInPolygon(polygon, *v, 1e-6) != nSide)
                continue;
            // Must come before push_back: pts.size() is at this moment the place the new point is
            // about to get.
            held.Add(*v, pts.size());
            pts.push_back(*v);
        }
    }
    return !pts.empty();
}

bool CRkMeshQuery::GetTrisByPolygon(std::vector<CRkPoint3d> const& polygon, std::vector<_sTri*>& tris) const {
    std::vector<_sTri*> candidates;
    if (!CollectNearPolygon(polygon, candidates))
        return false;
    tris.clear();
    for (_sTri* t : candidates) {
        // The centroid alone decides, so a triangle straddling the border is taken or left whole.
        // The result is true even when no centroid lies inside; false means there were no
        // candidates, and tris is then unchanged.
        const CRkPoint3d c = TriCentroid(t);
        if (RkWqdGeo::IsPtInPolygon(polygon, CRkPoint3d(c.x, c.y, 0.0), 1e-6) == 1)
            tris.push_back(t);
    }
    return true;
}

bool CRkMeshQuery::GetVersInMapPolygon(std::vector<CRkPoint3d> const& polygon,
                                       std::vector<_sVertex*>& vers) const {
    std::vector<_sTri*> candidates;
    if (!CollectNearPolygon(polygon, candidates))
        return false;
    // Corners are added behind whatever vers held, and both the removal of repeats and the polygon
    // test below run over the whole list, earlier entries included.
    for (_sTri* t : candidates)
        vers.insert(vers.end(), std::begin(t->pVer), std::end(t->pVer));
    std::unordered_set<_sVertex*> seen;
    size_t out = 0;
    for (_sVertex* v : vers) {
        if (seen.insert(v).second)
            vers[out++] = v;
    }
    vers.resize(out);
    // Going backwards keeps the places still to be visited valid after an erase, and the remaining
    // vertices keep their order.
    for (size_t k = vers.size(); k-- > 0;) {
        if (RkWqdGeo::IsPtInPolygon(polygon, *vers[k], 1e-6) != 1)
            vers.erase(vers.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return !vers.empty();
}

void CRkMeshQuery::GetTrisByMapSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<_sTri*>& tris) const {
    std::vector<_sTri*> candidates;
    CollectTris2D(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y),
                  candidates);
    for (_sTri* t : candidates) {
        CRkPoint3d a, b;
        if (!CRkSpaceMath::Test_Intersect_MapSeg_And_Tri_3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], p1, p2, a, b))
            continue;
        // Written as a negation so that a NaN distance is rejected along with pieces that are too
        // short.
        if (!(a.Dist2(b) > 1e-8))
            continue;
        // The piece is left on the triangle itself and stays there until GetTrisByMapPl links and
        // clears it; tris receives the triangle once for each crossing.
        t->vecSeg.emplace_back(a, b);
        tris.push_back(t);
    }
}

bool CRkMeshQuery::GetTrisByMapPl(std::vector<CRkPoint3d> const& pts, bool bClosed, std::vector<_sTri*>& tris) const {
    const size_t n = pts.size();
    if (n < 2)
        return false;
    std::vector<_sTri*> crossed;
    for (size_t i = 0; i + 1 < n; ++i)
        GetTrisByMapSeg(pts[i], pts[i + 1], crossed);
    if (bClosed)
        GetTrisByMapSeg(pts[n - 1], pts[0], crossed);
    // A triangle crossed by several sides is listed several times. It must be handled once below,
    // since a second round would link a segment list that has already been emptied.
    KeepFirstOccurrences(crossed);
    for (_sTri* t : crossed) {
        RemoveRepeatedSegs(t->vecSeg);
        CRkSeg3d::LinkSeg(t->vecSeg, t->vecPl);
        // Emptied so that the next map query does not link these pieces together with its own.
        t->vecSeg.clear();
    }
    // Chains of neighbouring triangles meet at exactly equal points on their common edge: each triangle
    // taken gives its chain vertices to the neighbours not yet taken.
    tris.clear();
    std::unordered_set<_sTri*> open(crossed.begin(), crossed.end());
    while (!crossed.empty()) {
        _sTri* T = crossed.back();
        crossed.pop_back();
        // Leaving the open set before the neighbours are visited makes this triangle's chains
        // final: later triangles no longer move them. As triangles are taken from the back, A, B,
        // C come out as C, B, A.
        open.erase(T);
        tris.push_back(T);
        for (int i = 0; i < 3; ++i) {
            _sTri* N = mMesh.FindTriCoEdge(T->pVer[i], T->pVer[(i + 1) % 3], T);
            // Neighbours the line does not cross have no chain to match, and those already taken
            // must stay as they are.
            if (!N || !open.count(N))
                continue;
            for (CRkPolyLine const& own : T->vecPl) {
                for (CRkPoint3d const& q : own.vecVertex) {
                    for (CRkPolyLine& other : N->vecPl) {
                        for (CRkPoint3d& r : other.vecVertex) {
                            if (q.Dist2(r) < 1e-8)
                                r = q;
                        }
                    }
                }
            }
        }
    }
    return true;
}

// --- outline ---

void CRkMeshQuery::GetSegsOfMesh(std::vector<_sSeg*>& segs) const {
    for (_sTri const* t : mMesh.setTri) {
        int border = 0;
        // An edge counts as border when one of its two triangle places is empty; a missing edge
        // record does not count.
        for (_sEdge const* e : t->pEdge)
            border += e && (!e->pTri1 || !e->pTri2);
        // A triangle with no neighbour at all has no outline.
        if (border != 1 && border != 2)
            continue;
        for (_sEdge const* e : t->pEdge) {
            // The caller owns these segments; FormOutline deletes them after linking.
            if (e && (!e->pTri1 || !e->pTri2))
                segs.push_back(new _sSeg(e->pVer1, e->pVer2));
        }
    }
}

bool CRkMeshQuery::LinkPtrSegs(std::vector<_sSeg*> const& segs, std::vector<CRkPolyLine>& plines) const {
    if (segs.empty())
        return false;
    plines.clear();
    const size_t n = segs.size();
    // Segments are joined by vertex record, not by position, so two records at the same place do
    // not connect. Places are added in rising order.
    std::unordered_map<_sVertex const*, std::vector<size_t>> at;
    for (size_t k = 0; k < n; ++k) {
        at[segs[k]->pVer1].push_back(k);
        at[segs[k]->pVer2].push_back(k);
    }
    std::vector<char> used(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (used[i])
            continue;
        used[i] = 1;
        _sVertex* head = segs[i]->pVer1;
        _sVertex* tail = segs[i]->pVer2;
        std::deque<_sVertex*> chain{head, tail};
        for (;;) {
            // The earliest unused segment that ends at the head or the tail.
            size_t best = n;
            for (_sVertex const* end : {head, tail}) {
                for (size_t k : at[end]) {
                    if (k < best && !used[k])
                        best = k;
                }
            }
            // Nothing unused touches either end. Closing a loop does not end the walk by itself:
            // it goes on while an unused segment meets the common vertex.
            if (best == n)
                break;
            _sSeg const* s = segs[best];
            // The head is tested before the tail, so a closing segment is attached at the front.
            // For AB, BC, CA the chain grows from A B to A B C and then to C A B C, which makes
            // head equal to tail.
            if (s->pVer1 == head) {
                head = s->pVer2;
                chain.push_front(head);
            } else if (s->pVer2 == head) {
                head = s->pVer1;
                chain.push_front(head);
            } else if (s->pVer1 == tail) {
                tail = s->pVer2;
                chain.push_back(tail);
            } else {
                tail = s->pVer1;
                chain.push_back(tail);
            }
            used[best] = 1;
        }
        CRkPolyLine line;
        for (_sVertex const* v : chain)
            line.AddVertex(*v);
        // The chain then holds the joining vertex at both ends. The closed flag stands for the
        // last side, so the copy at the end is dropped: C A B C becomes C A B.
        if (head == tail) {
            line.SetClosed(true);
            line.DelVertex(line.NumVerts() - 1);
        }
        plines.push_back(line);
    }
    return true;
}

void CRkMeshQuery::FormOutline() {
    std::vector<_sSeg*> segs;
    GetSegsOfMesh(segs);
    // A mesh without border edges leaves vecOutline empty, which the getters report as false.
    if (!segs.empty())
        LinkPtrSegs(segs, vecOutline);
    for (_sSeg* s : segs)
        delete s;
}

bool CRkMeshQuery::GetOutline(std::vector<CRkPolyLine>& plines) {
    // The outline is worked out on first demand and reused afterwards without looking at the mesh
    // again. An empty result is not remembered as such, so it is worked out anew on each call.
    if (vecOutline.empty())
        FormOutline();
    if (vecOutline.empty())
        return false;
    plines = vecOutline;
    return true;
}

bool CRkMeshQuery::GetOutline(CRkPolyLine& pline) {
    if (vecOutline.empty())
        FormOutline();
    if (vecOutline.empty())
        return false;
    size_t best = 0;
    for (size_t k = 1; k < vecOutline.size(); ++k) {
        // Picks by number of vertices, not by length; on a tie the earlier line stays.
        if (vecOutline[k].NumVerts() > vecOutline[best].NumVerts())
            best = k;
    }
    pline = vecOutline[best];
    return true;
}

// --- classification and rays ---

_sTri* CRkMeshQuery::ChooseNearest(CRkPoint3d const& pt, std::vector<_sTri*>& nearest) const {
    // A triangle whose plane holds the line from the point to its centroid cannot tell the side.
    for (size_t k = nearest.size(); k-- > 0;) {
        _sTri const* t = nearest[k];
        CRkPoint3d hit;
        if (CRkSpaceMath::Test_Intersect_Ray_And_Plane_3D(pt, TriCentroid(t), *t->pVer[0], *t->pVer[1], *t->pVer[2],
                                                          hit) == 2)
            nearest.erase(nearest.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (nearest.empty())
        return nullptr;
    // A single remaining triangle decides without any ray being cast.
    if (nearest.size() == 1)
        return nearest.front();
    // Among equally near triangles, the one the point sees first on its way to a triangle's centroid decides.
    for (size_t i = 0; i < nearest.size(); ++i) {
        const CRkPoint3d c = TriCentroid(nearest[i]);
        // The search starts with the triangle's own centroid as the nearest thing seen; another
        // triangle replaces it only if the ray hits it closer to the point.
        double best = pt.Dist2(c);
        _sTri* chosen = nearest[i];
        bool givenUp = false;
        for (size_t j = 0; j < nearest.size() && !givenUp; ++j) {
            if (j == i)
                continue;
            _sTri* other = nearest[j];
            CRkPoint3d hit;
            const int r = CRkSpaceMath::Test_Intersect_Ray_And_Triangle_3D(pt, c, *other->pVer[0], *other->pVer[1],
                                                                          *other->pVer[2], hit);
            if (r == 1 && pt.Dist2(hit) < best) {
                best = pt.Dist2(hit);
                chosen = other;
            } else if (r == 2) {
                // Result 2 means the ray gives no clear hit on the other triangle, so this
                // direction is abandoned and the next centroid is tried. If all directions fail,
                // the null below makes HitTestPt answer eTriHitNone.
                givenUp = true;
            }
        }
        if (!givenUp)
            return chosen;
    }
    return nullptr;
}

CRkMeshQuery::eTriHitMesh CRkMeshQuery::HitTestPt(CRkPoint3d const& pt, CGeoVector const& dir) const {
    const size_t count = mMesh.setTri.size();
    if (count == 0 || !IsFinitePoint(pt) || !IsFinitePoint(dir))
        return eTriHitNone;

    // A sample of the triangles bounds the distance to the nearest one.
    size_t step = 1;
    // The step keeps the sample small whatever the size: 20001 triangles give step 625 and 33
    // samples, 101 give step 12 and 9 samples. Up to 4 triangles are all looked at.
    if (count > 10000)
        step = (count - 1) / 32;
    else if (count > 1000)
        step = (count - 1) / 16;
    else if (count > 100)
        step = (count - 1) / 8;
    else if (count > 4)
        step = (count - 1) / 4;
    // x holds a squared distance. If no sample is usable it stays at DBL_MAX, the box below
    // becomes huge and no candidate is passed over.
    double x = DBL_MAX;
    for (_sTri const* t : mMesh.SampleTris(step)) {
        // A degenerate triangle never decides, so it must not bound the search either.
        CRkPoint3d const& a = *t->pVer[0];
        CRkPoint3d const& b = *t->pVer[1];
        CRkPoint3d const& c = *t->pVer[2];
        const double d = CRkSpaceMath::CalDistPtToTri(pt, a, b, c);
        if (d >= 0.0 && d < x && !CRkSpaceMath::IsTriDegenerate(a, b, c))
            x = d;
    }

    // The exact nearest triangles within that bound.
    const double r = std::sqrt(x);
    const double box[6] = {pt.x - r, pt.y - r, pt.z - r, pt.x + r, pt.y + r, pt.z + r};
    std::vector<_sTri*> nearest;
    auto consider = [&](_sTri* t) {
        CRkPoint3d const& a = *t->pVer[0];
        CRkPoint3d const& b = *t->pVer[1];
        CRkPoint3d const& c = *t->pVer[2];
        const double d = CRkSpaceMath::CalDistPtToTri(pt, a, b, c);
        // A negative value is not a distance and must not count as the smallest.
        if (d < 0.0)
            return;
        // Compared with a tolerance, so that triangles meeting at the nearest edge or corner are
        // all kept. With x at 4, a value of 3 starts the list afresh and lowers x, while 4.0000005
        // joins the list and leaves x alone.
        const int order = WQDCommFunc::WqdCompDouble(d, x, 1e-6);
        if (order == 1 || CRkSpaceMath::IsTriDegenerate(a, b, c))
            return;
        if (order == -1) {
            x = d;
            nearest.assign(1, t);
        } else {
            nearest.push_back(t);
        }
    };
    if (GeoTreeEx::CRkOctaTreeEx const* tree = mMesh.pOctTree) {
        // The candidates node by node, first to last; one whose indexed box lies farther from the point than
        // twice the nearest distance so far (squared, with the tolerance) would be passed over by the
        // distance test, so it is passed over before the distance is worked out.
        std::vector<GeoTreeEx::_sOctaNode*> nodes;
        tree->GetNodesInBox(box[0], box[1], box[2], box[3], box[4], box[5], nodes);
        const double p[3] = {pt.x, pt.y, pt.z};
        for (GeoTreeEx::_sOctaNode const* node : nodes) {
            for (size_t i = 0; i < node->vecItem.size(); ++i) {
                std::array<double, 6> const& b = node->vecItemBox[i];
                double gap2 = 0.0;
                for (int k = 0; k < 3; ++k) {
                    // The distance to the box along one axis, zero inside its range: for p at 5
                    // and a range from 7 to 9 it is 2.
                    const double gap = std::max({b[k] - p[k], p[k] - b[k + 3], 0.0});
                    gap2 += gap * gap;
                }
                // With x at 1 the limit is 2.000003, so a box at squared distance 4 is skipped.
                // consider lowers x as it goes, which tightens the limit for later items.
                if (gap2 > 2.0 * (x + 1e-6) + 1e-6)
                    continue;
                consider(static_cast<_sTri*>(node->vecItem[i]));
            }
        }
    } else {
        std::vector<_sTri*> candidates;
        CollectTris(box, candidates, true);
        for (_sTri* t : candidates)
            consider(t);
    }
    if (nearest.empty())
        return eTriHitNone;

    // The root is taken first, so the tolerance of 1e-6 applies to a length. On the surface the
    // first of the nearest triangles decides, as there is no line of sight to compare.
    const bool onMesh = WQDCommFunc::WqdCompDouble(std::sqrt(x), 0.0, 1e-6) == 0;
    _sTri* deciding = nearest.front();
    if (nearest.size() >= 2 && !onMesh)
        deciding = ChooseNearest(pt, nearest);
    if (!deciding)
        return eTriHitNone;

    CGeoVector normal;
    CRkPoint3d origin;
    if (!CRkSpaceMath::PlaneFromPoints(CGeoVector(*deciding->pVer[0]), CGeoVector(*deciding->pVer[1]),
                                       CGeoVector(*deciding->pVer[2]), normal, origin))
        return eTriHitNone;
    // The side follows from the corner order of the deciding triangle: out is where its normal
    // points. A distance within the tolerance of the plane counts as in.
    if (!onMesh)
        return CRkSpaceMath::PointToPlane(pt, origin, normal, 1e-6) > 0 ? eTriHitOut : eTriHitIn;
    // Only a direction clearly along the normal gives eTriHitSame; a perpendicular or zero
    // direction falls to eTriHitOpposite.
    return WQDCommFunc::WqdCompDouble(normal * dir, 0.0, 1e-6) == 1 ? eTriHitSame : eTriHitOpposite;
}

CRkMeshQuery::eTriHitMesh CRkMeshQuery::HitTestPt(CRkPoint3d const& pt) const {
    // With no direction given, a point on the surface comes out as eTriHitOpposite.
    return HitTestPt(pt, CGeoVector(0.0, 0.0, 0.0));
}

CRkMeshQuery::eTriHitMesh CRkMeshQuery::HitTestTri(CRkPoint3d const& a, CRkPoint3d const& b,
                                                   CRkPoint3d const& c) const {
    CGeoVector normal;
    CRkPoint3d origin;
    if (!CRkSpaceMath::PlaneFromPoints(CGeoVector(a), CGeoVector(b), CGeoVector(c), normal, origin))
        return eTriHitNone;
    // The centroid stands for the whole triangle, so one that cuts through the surface gets the
    // verdict of its centre. The normal matters only when the centroid lies on the mesh.
    return HitTestPt((a + b + c) / 3.0, normal);
}

bool CRkMeshQuery::IntersectRay(CRkPoint3d& hit, CRkPoint3d const& origin, CGeoVector const& dir) {
    if (!IsFinitePoint(origin) || !IsFinitePoint(dir))
        return false;
    std::vector<_sTri*> candidates;
    if (mMesh.pOctTree) {
        // The set removes triangles reported more than once, but it orders them by address, which
        // the sort below replaces.
        std::set<void*> items;
        mMesh.pOctTree->GetItemsByRay(origin, dir, items);
        for (void* item : items)
            candidates.push_back(static_cast<_sTri*>(item));
        // In the store's order, so that of equally near hits the same one wins in every run.
        std::sort(candidates.begin(), candidates.end(), RecordOrder());
    } else {
        candidates.assign(mMesh.setTri.begin(), mMesh.setTri.end());
    }
    bool found = false;
    double nearest = DBL_MAX;
    for (_sTri const* t : candidates) {
        CRkPoint3d p;
        // Only result 1 counts as a hit.
        if (CRkSpaceMath::Test_Intersect_Ray_And_Triangle_3D(origin, dir, *t->pVer[0], *t->pVer[1], *t->pVer[2],
                                                             p) != 1)
            continue;
        const double d = p.Distance(origin);
        // Strictly nearer, so the earliest created of several equal hits stays. hit is not written
        // when nothing is found.
        if (d < nearest) {
            nearest = d;
            hit = p;
            found = true;
        }
    }
    return found;
}

}  // namespace WqdTriMesh

/*
 * Stores an ordered list of vertices with a closed flag and answers questions about the path
 * through them: length, area, position at a length, nearest point, hits and intersections. Most
 * queries walk the segments in order, taking segment k from vertex k to vertex (k + 1) % n, with
 * SegmentCount deciding whether the closing edge takes part. Changing the closed flag therefore
 * changes results without touching a vertex. The 2D queries choose segments by x and y, and
 * CalcPtZ then supplies a height where one is needed. Searches generally report failure through
 * their return value, and indices refer to the current vertex list, so an insertion or deletion
 * makes earlier ones stale.
 */
#include "math/mesh/RkPolyLine.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/GeDataPLine3D.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// Callers read the result as a three-way comparison: negative for a below b, 0 for equal within
// tol, 1 for a above b.
int cmp(double a, double b, double tol = 1e-6) {
    return WQDCommFunc::WqdCompDouble(a, b, tol);
}

bool onSegment3D(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b) {
    return CRkSpaceMath::JH_TestPointIn_LineSection3D(p.x, p.y, p.z, a.x, a.y, a.z, b.x, b.y, b.z) != 0;
}

CGeoVector unit(CGeoVector v) {
    v.Normalize();
    return v;
}

}  // namespace

CRkPolyLine::CRkPolyLine() = default;

CRkPolyLine::CRkPolyLine(CRkPolyLine const& other) {
    CopyObj(other);
}

CRkPolyLine& CRkPolyLine::operator=(CRkPolyLine const& other) {
    if (this != &other)
        CopyObj(other);
    return *this;
}

CRkPolyLine::~CRkPolyLine() = default;

void CRkPolyLine::CopyObj(CRkPolyLine const& other) {
    bClosed = other.bClosed;
    vecVertex.resize(other.vecVertex.size());
    for (size_t i = 0; i < vecVertex.size(); ++i)
        vecVertex[i] = other.vecVertex[i];
}

// A closed polyline has one segment more than an open one, the edge from the last vertex back to
// the first. The early return for an empty list keeps n - 1 from wrapping round. A single closed
// vertex counts as one segment from the vertex to itself, which is why many callers ask for two
// vertices first.
unsigned int CRkPolyLine::SegmentCount() const {
    const size_t n = vecVertex.size();
    if (n == 0)
        return 0;
    return static_cast<unsigned int>(bClosed ? n : n - 1);
}

// Replaces the whole content. Consecutive duplicates are kept here, unlike in the SetVertex
// overload that takes a list.
void CRkPolyLine::SetData(CGeDataPLine3D const& data) {
    bClosed = data.bClosed;
    vecVertex.clear();
    const int32_t count = data.aPoints.length();
    if (count <= 0)
        return;
    vecVertex.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const CGeDataPoint3D* record = data.aPoints.at(i);
        // A null record leaves its vertex at (0, 0, 0) instead of dropping it, so vertex i still
        // corresponds to record i.
        if (record)
            vecVertex[static_cast<size_t>(i)] = *record;
    }
}

void CRkPolyLine::SetVertex(std::vector<CRkPoint3d> const& pts) {
    vecVertex = pts;
    // Walking from the back keeps the lower indices valid while erasing, and the first point of a
    // run survives. Each point is compared with its direct predecessor, so a chain of tiny steps
    // collapses to its first point even if its ends differ by more than the tolerance. A last
    // point equal to the first is not removed, since those two are not neighbours in the list.
    for (size_t k = vecVertex.size(); k-- > 1;) {
        if (vecVertex[k] == vecVertex[k - 1])
            vecVertex.erase(vecVertex.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

void CRkPolyLine::SetVertex(unsigned int i, CRkPoint3d const& pt) {
    if (i < vecVertex.size())
        vecVertex[i] = pt;
}

void CRkPolyLine::AddVertex(CRkPoint3d const& pt) {
    vecVertex.push_back(pt);
}

// An index at or past the end appends, so this call adds a vertex in either case, whereas
// SetVertex and DelVertex ignore such an index.
void CRkPolyLine::InsertVertex(unsigned int i, CRkPoint3d const& pt) {
    if (i < vecVertex.size())
        vecVertex.insert(vecVertex.begin() + i, pt);
    else
        vecVertex.push_back(pt);
}

void CRkPolyLine::DelVertex(unsigned int i) {
    if (i < vecVertex.size())
        vecVertex.erase(vecVertex.begin() + i);
}

void CRkPolyLine::Clear() {
    vecVertex.clear();
    bClosed = false;
}

void CRkPolyLine::SetClosed(bool bClose) {
    bClosed = bClose;
}

bool CRkPolyLine::IsClosed() const {
    return bClosed;
}

// The former last vertex becomes vertex 0, so lengths measured from the start change, and the area
// of a closed polyline changes sign.
void CRkPolyLine::Invert() {
    std::reverse(vecVertex.begin(), vecVertex.end());
}

void CRkPolyLine::SetGC(double z) {
    for (CRkPoint3d& p : vecVertex)
        p.z = z;
}

void CRkPolyLine::Offset(CRkPoint3d const& v, bool bAdd) {
    for (CRkPoint3d& p : vecVertex)
        p = bAdd ? p + v : p - v;
}

void CRkPolyLine::OutputData(std::vector<CRkPoint3d>& pts) const {
    pts = vecVertex;
}

unsigned int CRkPolyLine::NumVerts() const {
    return static_cast<unsigned int>(vecVertex.size());
}

bool CRkPolyLine::GetVertex(unsigned int i, CRkPoint3d& pt) const {
    if (i >= vecVertex.size())
        return false;
    pt = vecVertex[i];
    return true;
}

// Returns the first vertex that matches within the 1e-6 per-coordinate tolerance of the point's
// ==, or -1 when none does.
int CRkPolyLine::GetIndex(CRkPoint3d const& pt) const {
    for (size_t k = 0; k < vecVertex.size(); ++k) {
        if (vecVertex[k] == pt)
            return static_cast<int>(k);
    }
    return -1;
}

// An empty polyline leaves both outputs as the caller set them, so they need values beforehand if
// that case can occur.
void CRkPolyLine::GetBound(CRkPoint3d& ptMin, CRkPoint3d& ptMax) const {
    if (vecVertex.empty())
        return;
    CRkPoint3d lo = vecVertex[0], hi = vecVertex[0];
    for (CRkPoint3d const& p : vecVertex) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
        hi.z = std::max(hi.z, p.z);
    }
    ptMin = lo;
    ptMax = hi;
}

// Includes the closing edge when closed: a unit square measures 4 closed and 3 open.
double CRkPolyLine::GetLength() const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return 0.0;
    double sum = 0.0;
    for (unsigned int k = 0; k < SegmentCount(); ++k)
        sum += vecVertex[k].Distance(vecVertex[(k + 1) % n]);
    return sum;
}

double CRkPolyLine::GetLength2d() const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return 0.0;
    double sum = 0.0;
    for (unsigned int k = 0; k < SegmentCount(); ++k)
        sum += vecVertex[k].Distance2d(vecVertex[(k + 1) % n]);
    return sum;
}

// Length along the path from vertex 0 to vertex i. The closing edge never counts, even for a
// closed polyline, and an index out of range gives -1.
double CRkPolyLine::GetLength(unsigned int i) const {
    if (i >= vecVertex.size())
        return -1.0;
    double sum = 0.0;
    for (unsigned int k = 0; k < i; ++k)
        sum += vecVertex[k].Distance(vecVertex[k + 1]);
    return sum;
}

double CRkPolyLine::GetLength2d(unsigned int i) const {
    if (i >= vecVertex.size())
        return -1.0;
    double sum = 0.0;
    for (unsigned int k = 0; k < i; ++k)
        sum += vecVertex[k].Distance2d(vecVertex[k + 1]);
    return sum;
}

// Length from vertex 0 to a point on the path, or -1 when no segment holds it. Where the path
// passes the point more than once, the first segment in order decides.
double CRkPolyLine::GetLength(CRkPoint3d const& pt) const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return -1.0;
    double sum = 0.0;
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        if (onSegment3D(pt, a, b))
            return sum + a.Distance(pt);
        sum += a.Distance(b);
    }
    return -1.0;
}

// Half the sum of the cross products of successive vertices, in the x-y plane only. The sign gives
// the winding, positive for counterclockwise: (0,0), (2,0), (2,1), (0,1) sums to 4 and yields 2,
// and the reverse order yields -2.
double CRkPolyLine::GetArea() const {
    const size_t n = vecVertex.size();
    if (!bClosed || n == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CRkPoint3d& p = vecVertex[i];
        const CRkPoint3d& q = vecVertex[(i + 1) % n];
        sum += p.x * q.y - q.x * p.y;
    }
    return 0.5 * sum;
}

bool CRkPolyLine::GetPoint(double len, CRkPoint3d& pt) const {
    int i = 0, j = 0;
    return GetPoint(len, pt, i, j);
}

// Adds up segment lengths until the running sum s reaches len, then steps back from that segment's
// end by the surplus. For (0,0,0), (4,0,0), (4,3,0) and len 5, s is 7 after the second segment, so
// the point lies 2/3 of the way back, at (4,1,0). A length that falls on an inner vertex reports
// the segment ending there. A len beyond the total returns false with the outputs untouched.
bool CRkPolyLine::GetPoint(double len, CRkPoint3d& pt, int& i, int& j) const {
    const size_t n = vecVertex.size();
    if (n < 2 || len < 0.0)
        return false;
    double s = 0.0;
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        const double length = a.Distance(b);
        s += length;
        if (cmp(s, len) < 0)
            continue;
        // A segment without length has no inner point: its end is the answer.
        pt = length > 0.0 ? b - (b - a) * ((s - len) / length) : b;
        i = static_cast<int>(k);
        j = static_cast<int>((k + 1) % n);
        return true;
    }
    return false;
}

// Relies on HitTest2D for the place: 1 means vertex i, 2 means the segment from i to j. A hit also
// implies at least two vertices, which the end cases below need for their neighbour.
bool CRkPolyLine::GetPtDir(CRkPoint3d const& pt, CGeoVector& dir) const {
    int i = -1, j = -1;
    const int hit = HitTest2D(pt, i, j);
    const int n = static_cast<int>(vecVertex.size());
    if (hit == 1) {
        if (i < 0 || i >= n)
            return false;
        if (!bClosed && i == 0) {
            dir = unit(CGeoVector(vecVertex[1] - vecVertex[0]));
        } else if (!bClosed && i == n - 1) {
            dir = unit(CGeoVector(vecVertex[n - 1] - vecVertex[n - 2]));
        } else {
            // Wrapping to the last or first vertex happens only for closed polylines, since the
            // open ends are handled above.
            const int prev = i == 0 ? n - 1 : i - 1;
            const int next = (i + 1) % n;
            const CGeoVector a = unit(CGeoVector(vecVertex[prev] - vecVertex[i]));
            const CGeoVector b = unit(CGeoVector(vecVertex[next] - vecVertex[i]));
            // Both arms are unit vectors, so b - a halves the turn regardless of the segment
            // lengths. With neighbours (0,0) and (2,5) around (2,0), a is (-1,0), b is (0,1), and
            // the direction is (1,1) normalised.
            dir = unit(CGeoVector(b - a));
        }
        return true;
    }
    if (hit == 2) {
        dir = unit(CGeoVector(vecVertex[j] - vecVertex[i]));
        return true;
    }
    return false;
}

bool CRkPolyLine::GetNearPt2D(CRkPoint3d const& pt, CRkPoint3d& ptNear, int& i, int& j) const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return false;
    double best = 0.0, bestX = 0.0, bestY = 0.0;
    unsigned int bestSegment = 0;
    bool found = false;
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        double x = 0.0, y = 0.0;
        const double d = RkWqdGeo::GetNearestPtToSeg2D(a.x, a.y, b.x, b.y, pt.x, pt.y, x, y);
        // The strict comparison lets the earlier segment win a tie, as happens at a shared vertex.
        if (!found || d < best) {
            found = true;
            best = d;
            bestX = x;
            bestY = y;
            bestSegment = k;
            // No later segment can improve on a distance of zero, so the search stops.
            if (cmp(best, 0.0) == 0)
                break;
        }
    }
    i = static_cast<int>(bestSegment);
    j = static_cast<int>((bestSegment + 1) % n);
    // The outputs are written only after the search has finished reading pt, so pt and ptNear may
    // be the same object.
    ptNear.x = bestX;
    ptNear.y = bestY;
    CalcPtZ(vecVertex[static_cast<size_t>(i)], vecVertex[static_cast<size_t>(j)], ptNear);
    return true;
}

// Sets pt.z by linear interpolation between a and b; pt must lie on the segment in plan, because
// the ratio uses absolute differences and cannot tell which side of a the point is on. Near either
// end the height is copied exactly.
void CRkPolyLine::CalcPtZ(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d& pt) const {
    if (cmp(pt.x, a.x) == 0 && cmp(pt.y, a.y) == 0) {
        pt.z = a.z;
        return;
    }
    if (cmp(pt.x, b.x) == 0 && cmp(pt.y, b.y) == 0) {
        pt.z = b.z;
        return;
    }
    const double dx = std::fabs(a.x - b.x);
    const double dy = std::fabs(a.y - b.y);
    // Two ends at one plan position give no ratio: keep the first end's height.
    if (dx == 0.0 && dy == 0.0) {
        pt.z = a.z;
        return;
    }
    // Dividing by the larger extent avoids a ratio over a tiny or zero one. For a = (0,0,10), b =
    // (4,2,30) and pt at (1,0.5), t is 1/4 and z becomes 15.
    const double t = dx > dy ? std::fabs(a.x - pt.x) / dx : std::fabs(a.y - pt.y) / dy;
    pt.z = (1.0 - t) * a.z + t * b.z;
}

bool CRkPolyLine::GetZbyXY(double x, double y, double& z) const {
    const size_t n = vecVertex.size();
    if (n == 0 || (n == 1 && !bClosed))
        return false;
    // Where several segments pass over (x, y), the first in order supplies the height; with none,
    // z stays as it was.
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        if (!RkWqdGeo::IsPtInSeg2D(x, y, a.x, a.y, b.x, b.y))
            continue;
        CRkPoint3d p(x, y, 0.0);
        CalcPtZ(a, b, p);
        z = p.z;
        return true;
    }
    return false;
}

// Counts the vertices reached within len, including the one the walk starts from. With an open
// line at x = 0, 1, 3, 6 and len 3.5, the count is 3 from the start and 2 from the end. A single
// vertex is settled by the total length test, so the loops below see at least two.
unsigned int CRkPolyLine::PtNumInLen(double len, bool bFromStart) const {
    const size_t n = vecVertex.size();
    if (len <= 0.0 || n == 0)
        return 0;
    if (len >= GetLength())
        return static_cast<unsigned int>(n);
    unsigned int count = 1;
    double s = 0.0;
    if (bFromStart) {
        for (size_t k = 0; k + 1 < n; ++k) {
            s += vecVertex[k].Distance(vecVertex[k + 1]);
            if (cmp(s, len) == 1)
                break;
            ++count;
        }
        return count;
    }
    // Walking backwards round a closed polyline begins at vertex 0 and crosses the closing edge
    // first. The count of 2 covers vertex 0 and the last vertex; on a closed unit square with len
    // 2.5 the walk then reaches one more and returns 3.
    if (bClosed) {
        s = vecVertex[n - 1].Distance(vecVertex[0]);
        if (cmp(s, len) == 1)
            return 1;
        count = 2;
    }
    for (size_t k = n - 1; k-- > 0;) {
        s += vecVertex[k].Distance(vecVertex[k + 1]);
        if (cmp(s, len) == 1)
            break;
        ++count;
    }
    return count;
}

// Vertices are tried before segments, so a point at a joint gives 1 rather than 2. A vertex hit
// sets only i, and a miss sets neither index.
int CRkPolyLine::HitTest(CRkPoint3d const& pt, int& i, int& j) const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return 0;
    for (size_t k = 0; k < n; ++k) {
        if (vecVertex[k] == pt) {
            i = static_cast<int>(k);
            return 1;
        }
    }
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        if (onSegment3D(pt, vecVertex[k], vecVertex[(k + 1) % n])) {
            i = static_cast<int>(k);
            j = static_cast<int>((k + 1) % n);
            return 2;
        }
    }
    return 0;
}

int CRkPolyLine::HitTest2D(CRkPoint3d const& pt, int& i, int& j) const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return 0;
    for (size_t k = 0; k < n; ++k) {
        if (cmp(vecVertex[k].Distance(pt), 0.0) == 0) {
            i = static_cast<int>(k);
            return 1;
        }
    }
    // Reached only when no vertex matched; here x and y alone decide, and the closing edge takes
    // part when the polyline is closed.
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        if (RkWqdGeo::IsPtInSeg2D(pt.x, pt.y, a.x, a.y, b.x, b.y)) {
            i = static_cast<int>(k);
            j = static_cast<int>((k + 1) % n);
            return 2;
        }
    }
    return 0;
}

// The return value tells whether the test could be made, which takes three vertices, not whether
// the point is inside; that answer is in nPos. The closed flag is not consulted.
bool CRkPolyLine::HitTest(CRkPoint3d const& pt, int& nPos, double dTol) const {
    if (vecVertex.size() < 3)
        return false;
    nPos = RkWqdGeo::IsPtInPolygon(vecVertex, pt, dTol);
    return true;
}

bool CRkPolyLine::IsOn2D(CRkPoint3d const& pt, double dTol) const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return false;
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        const CRkPoint3d& a = vecVertex[k];
        const CRkPoint3d& b = vecVertex[(k + 1) % n];
        if (RkWqdGeo::IsPtInSeg2DEx(pt.x, pt.y, a.x, a.y, b.x, b.y, dTol))
            return true;
    }
    return false;
}

// Treats the line as a ray from ptA through ptB and beyond, and returns the crossing nearest to
// ptA.
bool CRkPolyLine::IntersectWithLine2D(CRkPoint3d const& ptA, CRkPoint3d const& ptB, CRkPoint3d& ptOut) const {
    const size_t n = vecVertex.size();
    if (n < 2)
        return false;
    const double dx = ptB.x - ptA.x, dy = ptB.y - ptA.y;
    bool found = false;
    double best = 0.0;
    CRkPoint3d bestPoint;
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        CRkPoint3d x;
        if (CRkSpaceMath::Test_Insertsect_Seg_And_Line_2D(vecVertex[k], vecVertex[(k + 1) % n], ptA, ptB, x) != 1)
            continue;
        // A positive dot product keeps only crossings ahead of ptA. With ptA at the origin, ptB at
        // (1,0) and crossings at x = -2, 3 and 5, the first is dropped and 3 is returned. A
        // crossing at ptA itself gives 0 and is dropped too.
        if (!(dx * (x.x - ptA.x) + dy * (x.y - ptA.y) > 0.0))
            continue;
        const double d = x.Dist2(ptA);
        if (!found || d < best) {
            found = true;
            best = d;
            bestPoint = x;
        }
    }
    if (found)
        ptOut = bestPoint;
    return found;
}

// Tries each pair of segments and stops at the first that meets, so the result is the first found
// in this polyline's segment order, not the nearest to any point. Every test receives ptOut
// directly, so its value counts only when true is returned.
bool CRkPolyLine::IntersectWithPolyLine(CRkPolyLine const& other, CRkPoint3d& ptOut) const {
    const size_t n = vecVertex.size(), m = other.vecVertex.size();
    if (n < 2 || m < 2)
        return false;
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        for (unsigned int l = 0; l < other.SegmentCount(); ++l) {
            CRkPoint3d second;
            if (CRkSpaceMath::Test_Intersect_Seg_And_Seg_3D(vecVertex[k], vecVertex[(k + 1) % n], other.vecVertex[l],
                                                            other.vecVertex[(l + 1) % m], ptOut, second) > 0)
                return true;
        }
    }
    return false;
}

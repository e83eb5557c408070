// Seeded random differential checks against CGAL's exact kernel: ray, segment
// and triangle intersections with triangles, and convex hulls. Configurations
// that come near the 1e-6 tolerance bands of our tests (ends close to a
// plane, hits close to an edge, touching pieces) are skipped: there the two
// answers may differ by design.

#include "math/mesh/RkGeoConvex.h"
#include "math/mesh/RkSpaceMath.h"

#include "PointExpect.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Exact_rational.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <cmath>
#include <random>

using RkWqdGeo::CGeoVector;

namespace {

// Rational arithmetic throughout: exact predicates and exact intersection points.
using ExactRational = CGAL::Simple_cartesian<CGAL::Exact_rational>;

// Each test builds its own generator from a fixed seed, and all cases of that test draw from the
// one sequence. An extra draw anywhere shifts every later case. Coordinates lie in [-10, 10).
class Random {
public:
    explicit Random(unsigned seed) : m_generator(seed), m_value(-10.0, 10.0) {}
    double value() { return m_value(m_generator); }
    CRkPoint3d point() { return CRkPoint3d(value(), value(), value()); }

private:
    std::mt19937 m_generator;
    std::uniform_real_distribution<double> m_value;
};

// A double converts to a rational without rounding, so CGAL decides on the very coordinates our
// functions receive.
ExactRational::Point_3 exact(CRkPoint3d const& p) {
    return ExactRational::Point_3(p.x, p.y, p.z);
}

// Rounding happens only here, after the exact intersection is known.
CRkPoint3d toPoint(ExactRational::Point_3 const& p) {
    return CRkPoint3d(CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z()));
}

struct Triangle {
    CRkPoint3d a, b, c;
    CGeoVector normal;  // unit
};

// A random triangle that is far from degenerate.
Triangle randomTriangle(Random& random) {
    // Rejection sampling: draw until a triangle passes. The length of n is twice the area, so
    // accepted triangles cover at least 0.5 square units, which keeps the normal and the divisor
    // in barycentric() well away from zero.
    for (;;) {
        Triangle t{random.point(), random.point(), random.point(), CGeoVector()};
        const CGeoVector u(t.b - t.a), v(t.c - t.a);
        const CGeoVector n = u ^ v;
        if (n.Length() < 1.0 || u.Length() < 0.5 || v.Length() < 0.5 || CGeoVector(t.c - t.b).Length() < 0.5)
            continue;
        t.normal = n;
        t.normal.Normalize();
        return t;
    }
}

// The barycentric coordinates (s along ab, t along ac) of a point of the triangle's plane.
void barycentric(Triangle const& t, CRkPoint3d const& p, double& s, double& u) {
    // Solves p - a = s * e1 + u * e2 by dot products with e1 and e2. For a = (0,0,0), b = (2,0,0),
    // c = (0,4,0), p = (1,1,0): den = 4 * 16 = 64, s = 16 * 2 / 64 = 0.5, u = 4 * 4 / 64 = 0.25.
    const CGeoVector e1(t.b - t.a), e2(t.c - t.a), w(p - t.a);
    const double d11 = e1 * e1, d12 = e1 * e2, d22 = e2 * e2, w1 = w * e1, w2 = w * e2;
    const double den = d11 * d22 - d12 * d12;
    s = (d22 * w1 - d12 * w2) / den;
    u = (d11 * w2 - d12 * w1) / den;
}

// True when a point of the plane lies within `margin` (in barycentric units) of an edge.
bool nearEdge(Triangle const& t, CRkPoint3d const& p, double margin) {
    double s = 0.0, u = 0.0;
    barycentric(t, p, s, u);
    // Each weight is zero on the whole line through one edge; 1 - s - u belongs to the edge bc.
    // Points near an edge's extension beyond the corners therefore count as near too, which only
    // skips more cases.
    return std::fabs(s) < margin || std::fabs(u) < margin || std::fabs(1.0 - s - u) < margin;
}

// Signed distance from the triangle's plane, positive on the side the normal points to. It is a
// true length only because the normal is unit.
double side(Triangle const& t, CRkPoint3d const& p) {
    return t.normal * CGeoVector(p - t.a);
}

TEST(IntersectionCgalTest, RayAgainstTriangle) {
    Random random(101);
    int compared = 0, hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const Triangle t = randomTriangle(random);
        const CRkPoint3d origin = random.point();
        const CGeoVector dir(CGeoVector(random.point()) - CGeoVector(origin));
        // The sine of the angle between ray and plane. Dropping nearly parallel rays keeps the
        // division for r well conditioned and rules out a ray lying in the plane.
        const double along = t.normal * dir / dir.Length();
        if (std::fabs(along) < 1e-3 || std::fabs(side(t, origin)) < 1e-3)
            continue;
        // r counts in lengths of dir, which is not normalized: an origin 2 above the plane with
        // normal * dir = -4 gives r = 0.5. A negative r puts the plane behind the origin; such a
        // case is still compared, as an expected miss.
        const double r = -side(t, origin) / (t.normal * dir);
        const CRkPoint3d planeHit = origin + dir * r;
        if (nearEdge(t, planeHit, 1e-4))
            continue;
        CRkPoint3d I;
        const int code = CRkSpaceMath::Test_Intersect_Ray_And_Triangle_3D(origin, dir, t.a, t.b, t.c, I);
        const ExactRational::Ray_3 ray(exact(origin), exact(origin + dir));
        const ExactRational::Triangle_3 triangle(exact(t.a), exact(t.b), exact(t.c));
        const bool expected = CGAL::do_intersect(ray, triangle);
        ASSERT_EQ(code == 1, expected) << i;
        ++compared;
        if (!expected)
            continue;
        ++hits;
        const auto result = CGAL::intersection(ray, triangle);
        ASSERT_TRUE(result);
        // The result is a variant of point or segment. A segment would need a ray within the
        // plane, already skipped above, so a point must come back.
        const ExactRational::Point_3* point = boost::get<ExactRational::Point_3>(&*result);
        ASSERT_NE(point, nullptr);
        EXPECT_PT(I, toPoint(*point), 1e-9) << i;
    }
    // Without these lower bounds the test could pass with nearly every case skipped or no hit ever
    // compared.
    EXPECT_GT(compared, 2000);
    EXPECT_GT(hits, 100);
}

TEST(IntersectionCgalTest, SegmentAgainstTriangle) {
    Random random(202);
    int compared = 0, hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const Triangle t = randomTriangle(random);
        const CRkPoint3d s0 = random.point(), s1 = random.point();
        const double d0 = side(t, s0), d1 = side(t, s1);
        if (std::fabs(d0) < 1e-3 || std::fabs(d1) < 1e-3)
            continue;
        // Only a segment with ends on opposite sides crosses the plane. The crossing lies at the
        // fraction d0 / (d0 - d1): 3 and -1 give 0.75. Opposite signs also keep the divisor from
        // being zero.
        if ((d0 < 0.0) != (d1 < 0.0)) {
            const CRkPoint3d hit = s0 + (s1 - s0) * (d0 / (d0 - d1));
            if (nearEdge(t, hit, 1e-4))
                continue;
        }
        CRkPoint3d I0, I1;
        const int code = CRkSpaceMath::Test_Intersect_Seg_And_Tri_3D(t.a, t.b, t.c, s0, s1, I0, I1);
        const ExactRational::Segment_3 segment(exact(s0), exact(s1));
        const ExactRational::Triangle_3 triangle(exact(t.a), exact(t.b), exact(t.c));
        const bool expected = CGAL::do_intersect(segment, triangle);
        // Stricter than the ray test: a miss must return exactly 0, not just something other than
        // 1.
        ASSERT_EQ(code, expected ? 1 : 0) << i;
        ++compared;
        if (!expected)
            continue;
        ++hits;
        const auto result = CGAL::intersection(segment, triangle);
        ASSERT_TRUE(result);
        const ExactRational::Point_3* point = boost::get<ExactRational::Point_3>(&*result);
        ASSERT_NE(point, nullptr);
        EXPECT_PT(I0, toPoint(*point), 1e-9) << i;
    }
    EXPECT_GT(compared, 2000);
    EXPECT_GT(hits, 100);
}

// The ends of the two cut segments along their common line: false when two
// ends of different segments come within `margin` (touching or nearly
// touching pieces), or when a corner lies near the other triangle's plane.
bool clearOfTheBands(Triangle const& t1, Triangle const& t2) {
    for (CRkPoint3d const* p : {&t1.a, &t1.b, &t1.c}) {
        if (std::fabs(side(t2, *p)) < 1e-3)
            return false;
    }
    for (CRkPoint3d const* p : {&t2.a, &t2.b, &t2.c}) {
        if (std::fabs(side(t1, *p)) < 1e-3)
            return false;
    }
    CRkPoint3d a0, a1, b0, b1;
    // Fewer than two cut points means this triangle does not reach the other's plane, so there are
    // no ends to compare and the pair stays in as a clear miss.
    if (CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(t1.a, t1.b, t1.c, t2.a, t2.normal, a0, a1, 1e-6) != 2)
        return true;
    if (CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(t2.a, t2.b, t2.c, t1.a, t1.normal, b0, b1, 1e-6) != 2)
        return true;
    for (CRkPoint3d const* p : {&a0, &a1}) {
        for (CRkPoint3d const* q : {&b0, &b1}) {
            // Both cuts lie on the line shared by the two planes, so they overlap or not by the
            // order of their ends. Ends at 2 and 2.00005 are too close to call; with all ends
            // apart, the answer is stable.
            if (p->Distance(*q) < 1e-4)
                return false;
        }
    }
    return true;
}

TEST(IntersectionCgalTest, TriangleAgainstTriangle) {
    Random random(303);
    int compared = 0, hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const Triangle t1 = randomTriangle(random);
        const Triangle t2 = randomTriangle(random);
        if (!clearOfTheBands(t1, t2))
            continue;
        CRkPoint3d I0, I1;
        const int code = CRkSpaceMath::Test_Intersect_Tri_And_Tri_3D(t1.a, t1.b, t1.c, t2.a, t2.b, t2.c, I0, I1);
        const ExactRational::Triangle_3 e1(exact(t1.a), exact(t1.b), exact(t1.c));
        const ExactRational::Triangle_3 e2(exact(t2.a), exact(t2.b), exact(t2.c));
        const bool expected = CGAL::do_intersect(e1, e2);
        ASSERT_EQ(code == 2, expected) << i;
        // A single common point would need two cut ends to coincide, and clearOfTheBands() has
        // dropped those pairs.
        ASSERT_NE(code, 1) << i;
        ++compared;
        if (!expected)
            continue;
        ++hits;
        const auto result = CGAL::intersection(e1, e2);
        ASSERT_TRUE(result);
        const ExactRational::Segment_3* segment = boost::get<ExactRational::Segment_3>(&*result);
        ASSERT_NE(segment, nullptr) << i;
        const CRkPoint3d p = toPoint(segment->source()), q = toPoint(segment->target());
        // The direction of the common segment is not part of the contract checked here, so either
        // pairing of the ends is accepted.
        const bool same = PointNear(I0, p, 1e-8) && PointNear(I1, q, 1e-8);
        const bool swapped = PointNear(I0, q, 1e-8) && PointNear(I1, p, 1e-8);
        EXPECT_TRUE(same || swapped) << i << ": " << I0 << I1 << " against " << p << q;
    }
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 100);
}

TEST(IntersectionCgalTest, ConvexHull) {
    using Inexact = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::mt19937 generator(404);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::normal_distribution<double> cluster(0.0, 30.0);
    for (int round = 0; round < 40; ++round) {
        // Sizes run from 3 to 1953 points. Odd rounds fill a square evenly, even rounds draw a
        // normal cluster.
        const int count = 3 + round * 50;
        std::vector<CRkPoint3d> pts;
        std::vector<Inexact::Point_2> cgalPts;
        for (int i = 0; i < count; ++i) {
            const double x = round % 2 ? value(generator) : cluster(generator);
            const double y = round % 2 ? value(generator) : cluster(generator);
            // The elevation is random and never reaches CGAL, so it must have no influence on the
            // hull.
            pts.emplace_back(x, y, value(generator));
            cgalPts.emplace_back(x, y);
        }
        std::vector<CRkPoint3d> hull;
        CRkGeoConvex::Convex(pts, hull);
        std::vector<Inexact::Point_2> expected;
        CGAL::convex_hull_2(cgalPts.begin(), cgalPts.end(), std::back_inserter(expected));

        // Our hull keeps points within 1e-6 of a hull edge: keep only the extreme ones.
        std::vector<CRkPoint3d> extreme;
        for (CRkPoint3d const& p : hull) {
            // Exact equality works because both hulls are expected to hand back input coordinates
            // unchanged, not recomputed ones.
            const bool isExtreme = std::any_of(expected.begin(), expected.end(), [&](Inexact::Point_2 const& e) {
                return e.x() == p.x && e.y() == p.y;
            });
            if (isExtreme)
                extreme.push_back(p);
        }
        // Must come before extreme[0] is read below: equal sizes guarantee that extreme is not
        // empty.
        ASSERT_EQ(extreme.size(), expected.size()) << round;
        // Same cycle, counter-clockwise, starting at the lowest point.
        const auto start = std::find_if(expected.begin(), expected.end(), [&](Inexact::Point_2 const& e) {
            return e.x() == extreme[0].x && e.y() == extreme[0].y;
        });
        ASSERT_NE(start, expected.end());
        // Turning CGAL's ring to begin at our first vertex leaves the cyclic order and the
        // direction to compare; a clockwise hull would differ from vertex 1 on.
        std::rotate(expected.begin(), start, expected.end());
        for (size_t k = 0; k < extreme.size(); ++k) {
            EXPECT_EQ(extreme[k].x, expected[k].x()) << round << " vertex " << k;
            EXPECT_EQ(extreme[k].y, expected[k].y()) << round << " vertex " << k;
        }
        // extreme is a subset of hull, so the unsigned difference cannot wrap. It counts the extra
        // points kept close to an edge.
        EXPECT_LE(hull.size() - extreme.size(), 2u) << round;
    }
}

}  // namespace

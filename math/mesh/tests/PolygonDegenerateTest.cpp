// The convex hull and the polygon routines on what survey and design data
// hold: points differing only in height, small circles, points on and a hair
// off hull edges, rings with straight, repeated and reflex vertices, spikes,
// and small features. Every case runs as given, at 10^6, at 1e-3 scale and
// both, against CGAL's exact predicates on the same coordinates.

#include "math/mesh/GeoPolygon.h"
#include "math/mesh/RkGeoConvex.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/convex_hull_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using RkWqdGeo::CGeoPolygon;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Exact = CGAL::Exact_predicates_exact_constructions_kernel;

struct Frame {
    const char* name;
    double dOffset;
    double dScale;
};

constexpr Frame kFrames[] = {
    {"as given", 0.0, 1.0}, {"at 10^6", 1e6, 1.0}, {"at 1e-3 scale", 0.0, 1e-3}, {"mm at 10^6", 1e6, 1e-3}};

CRkPoint3d Placed(CRkPoint3d const& p, Frame const& f) {
    return CRkPoint3d(f.dOffset + p.x * f.dScale, 2.0 * f.dOffset + p.y * f.dScale, p.z);
}

std::vector<CRkPoint3d> Placed(std::vector<CRkPoint3d> const& pts, Frame const& f) {
    std::vector<CRkPoint3d> out;
    for (CRkPoint3d const& p : pts)
        out.push_back(Placed(p, f));
    return out;
}

// Points from (x, y, z) triples.
std::vector<CRkPoint3d> Pts(std::initializer_list<std::array<double, 3>> xyz) {
    std::vector<CRkPoint3d> out;
    for (auto const& p : xyz)
        out.emplace_back(p[0], p[1], p[2]);
    return out;
}

K::Point_2 P2(CRkPoint3d const& p) {
    return K::Point_2(p.x, p.y);
}

bool LowerInYX(CRkPoint3d const& a, CRkPoint3d const& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// --- convex hull ---

// CGAL's extreme points with every input point exactly on a hull edge, counter-clockwise from the
// lowest point; for collinear input, all points in (y, x) order. Points at one plan position count once:
// in (y, x) order, a point within 1e-6 of its predecessor on both axes is left out.
std::vector<CRkPoint3d> ExpectedHull(std::vector<CRkPoint3d> pts) {
    std::stable_sort(pts.begin(), pts.end(), LowerInYX);
    std::vector<CRkPoint3d> distinct;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0 || std::fabs(pts[i].x - pts[i - 1].x) >= 1e-6 || std::fabs(pts[i].y - pts[i - 1].y) >= 1e-6)
            distinct.push_back(pts[i]);
    }
    pts = distinct;
    std::vector<K::Point_2> in, extreme;
    for (CRkPoint3d const& p : pts)
        in.push_back(P2(p));
    CGAL::convex_hull_2(in.begin(), in.end(), std::back_inserter(extreme));
    if (extreme.size() <= 2)
        return pts;
    const auto lowest = std::min_element(extreme.begin(), extreme.end(), [](auto const& a, auto const& b) {
        return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
    });
    std::rotate(extreme.begin(), lowest, extreme.end());
    std::vector<CRkPoint3d> hull;
    for (size_t k = 0; k < extreme.size(); ++k) {
        K::Point_2 const& a = extreme[k];
        K::Point_2 const& b = extreme[(k + 1) % extreme.size()];
        std::vector<CRkPoint3d> along;
        for (CRkPoint3d const& p : pts) {
            if (P2(p) == a)
                hull.push_back(p);
            else if (CGAL::collinear(a, b, P2(p)) && CGAL::collinear_are_strictly_ordered_along_line(a, P2(p), b))
                along.push_back(p);
        }
        std::sort(along.begin(), along.end(), [&](auto const& p, auto const& q) {
            return CGAL::squared_distance(a, P2(p)) < CGAL::squared_distance(a, P2(q));
        });
        hull.insert(hull.end(), along.begin(), along.end());
    }
    return hull;
}

struct HullCase {
    std::string name;
    std::vector<CRkPoint3d> pts;
};

std::vector<HullCase> HullCases() {
    std::vector<HullCase> cases;
    std::mt19937_64 gen(94);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Points of a disc, each taken again at another height, some twice.
    HullCase heights{"points differing only in z", {}};
    for (int i = 0; i < 300; ++i) {
        double x, y;
        do {
            x = 40.0 * unit(gen), y = 40.0 * unit(gen);
        } while (x * x + y * y > 1600.0);
        for (int copy = 0; copy < 2 + i % 2; ++copy)
            heights.pts.emplace_back(x, y, 10.0 * copy + i);
    }
    cases.push_back(heights);
    // A circle of 90 points with points inside: at 1e-3 scale a 1 mm circle.
    HullCase circle{"small circle", {}};
    for (int k = 0; k < 90; ++k)
        circle.pts.emplace_back(std::cos(k * 0.06981317007977318), std::sin(k * 0.06981317007977318), 0.0);
    for (int i = 0; i < 40; ++i)
        circle.pts.emplace_back(0.6 * unit(gen), 0.6 * unit(gen), 1.0);
    cases.push_back(circle);
    // Points on a circle, some with a partner less than 1e-6 away on both axes (one of each pair is the
    // hull's point) and some a hair inside the circle.
    HullCase ring{"circle with near-duplicates", {}};
    for (int k = 0; k < 1000; ++k) {
        const double a = 6.283185307179586 * (unit(gen) + 1.0) / 2.0;
        ring.pts.emplace_back(1000.0 * std::cos(a), 1000.0 * std::sin(a), k);
        if (k % 7 == 0)
            ring.pts.emplace_back(ring.pts.back().x + 4e-7 * unit(gen), ring.pts.back().y + 4e-7 * unit(gen), -k);
        if (k % 11 == 0)
            ring.pts.emplace_back(ring.pts.back().x * (1.0 - 1e-12), ring.pts.back().y * (1.0 - 1e-12), 0.5 * k);
    }
    cases.push_back(ring);
    // A square with points on its edges, a hair inside and a hair outside.
    HullCase edges{"points on and near the edges", Pts({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}})};
    for (double t : {0.5, 1.25, 2.0, 3.5}) {
        edges.pts.emplace_back(t, 0.0, 0.0);
        edges.pts.emplace_back(4.0, t, 0.0);
        edges.pts.emplace_back(t + 0.125, 4.0 - 1e-9, 0.0);
        edges.pts.emplace_back(0.0 - 1e-9, t + 0.25, 0.0);
    }
    cases.push_back(edges);
    HullCase lattice{"lattice", {}};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 6; ++j)
            lattice.pts.emplace_back(0.5 * i, 0.75 * j, 0.0);
    }
    cases.push_back(lattice);
    cases.push_back({"collinear", Pts({{3, 1.5, 0}, {0, 0, 0}, {1, 0.5, 0}, {2, 1, 0}, {1, 0.5, 7}})});
    cases.push_back({"two points", Pts({{1, 2, 0}, {0, 0, 0}})});
    cases.push_back({"triangle", Pts({{0, 0, 0}, {1, 0.5, 0}, {0, 1, 0}})});
    return cases;
}

TEST(HullDegenerate, ExtremePointsAndEdgePointsAsCgal) {
    for (HullCase const& c : HullCases()) {
        for (Frame const& f : kFrames) {
            const std::vector<CRkPoint3d> pts = Placed(c.pts, f);
            std::vector<CRkPoint3d> hull;
            CRkGeoConvex::Convex(pts, hull);
            const std::vector<CRkPoint3d> expected = ExpectedHull(pts);
            ASSERT_EQ(hull.size(), expected.size()) << c.name << " " << f.name;
            for (size_t k = 0; k < hull.size(); ++k) {
                EXPECT_EQ(hull[k].x, expected[k].x) << c.name << " " << f.name << " vertex " << k;
                EXPECT_EQ(hull[k].y, expected[k].y) << c.name << " " << f.name << " vertex " << k;
                // Of points at one place, the first given stands for them.
                EXPECT_EQ(hull[k].z, expected[k].z) << c.name << " " << f.name << " vertex " << k;
            }
        }
    }
}

// --- polygons ---

struct PolygonCase {
    std::string name;
    std::vector<CRkPoint3d> ring;
    int nTriangles;  // for the distinct vertices; -1 where the ring is not simple
};

std::vector<CRkPoint3d> Reversed(std::vector<CRkPoint3d> ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

std::vector<PolygonCase> PolygonCases() {
    std::vector<PolygonCase> cases;
    // A clockwise rectangle with straight vertices along every side.
    std::vector<CRkPoint3d> rect;
    for (double x = 0.0; x < 10.0; x += 2.5)
        rect.emplace_back(x, 0.0, 0.0);
    for (double y = 0.0; y < 4.0; y += 1.0)
        rect.emplace_back(10.0, y, 0.0);
    for (double x = 10.0; x > 0.0; x -= 2.5)
        rect.emplace_back(x, 4.0, 0.0);
    for (double y = 4.0; y > 0.0; y -= 1.0)
        rect.emplace_back(0.0, y, 0.0);
    cases.push_back({"clockwise with straight vertices", Reversed(rect), 14});
    cases.push_back({"counter-clockwise with straight vertices", rect, 14});
    // An L with a vertex given twice and another three times.
    cases.push_back({"repeated vertices",
                     Pts({{0, 0, 0}, {6, 0, 0}, {6, 0, 1}, {6, 2, 0}, {2, 2, 0}, {2, 2, 0}, {2, 2, 5}, {2, 7, 0},
                          {0, 7, 0}}),
                     4});
    // A comb: many reflex vertices, clockwise.
    std::vector<CRkPoint3d> comb = Pts({{0, 0, 0}, {24, 0, 0}});
    for (int k = 11; k >= 0; --k) {
        comb.emplace_back(2.0 * k + 2.0, 5.0 + 0.5 * (k % 3), 0.0);
        comb.emplace_back(2.0 * k + 1.0, 1.0, 0.0);
    }
    comb.emplace_back(0.0, 5.0, 0.0);
    cases.push_back({"comb", Reversed(comb), static_cast<int>(comb.size()) - 2});
    // A star: every other vertex reflex.
    std::vector<CRkPoint3d> star;
    for (int k = 0; k < 18; ++k) {
        const double r = k % 2 ? 1.5 : 6.0, a = k * 0.3490658503988659;
        star.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    cases.push_back({"star", star, 16});
    // A square with a spike of no width on its top side.
    cases.push_back(
        {"spike", Pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, 15, 0}, {5, 10, 0}, {0, 10, 0}}), 3});
    cases.push_back(
        {"spike along a side", Pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 12, 0}, {0, 8, 0}}), 3});
    // A U of 3 x 3 with a slot 1 wide (at 1e-3 scale: millimetres).
    cases.push_back(
        {"U", Pts({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}), 6});
    // A square with a square hole, joined by a bridge run both ways.
    cases.push_back({"keyhole",
                     Pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {3, 3, 0}, {3, 7, 0},
                          {7, 7, 0}, {7, 3, 0}, {3, 3, 0}}),
                     -1});
    cases.push_back({"clockwise triangle", Pts({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}), 1});
    return cases;
}

std::vector<Exact::Point_2> ExactRing(std::vector<CRkPoint3d> const& ring) {
    std::vector<Exact::Point_2> out;
    for (CRkPoint3d const& p : ring)
        out.emplace_back(p.x, p.y);
    return out;
}

CGeoPolygon MakePolygon(std::vector<CRkPoint3d> ring) {
    return CGeoPolygon(static_cast<int>(ring.size()), ring.data());
}

TEST(PolygonDegenerate, DirectionAndAreaBySignedArea) {
    for (PolygonCase const& c : PolygonCases()) {
        for (Frame const& f : kFrames) {
            const std::vector<CRkPoint3d> ring = Placed(c.ring, f);
            const auto exact = ExactRing(ring);
            const double area = CGAL::to_double(CGAL::polygon_area_2(exact.begin(), exact.end(), Exact()));
            const CGeoPolygon poly = MakePolygon(ring);
            const auto expected = area > 0 ? CGeoPolygon::GEO_DIRECTION_CCW : CGeoPolygon::GEO_DIRECTION_CW;
            EXPECT_EQ(poly.PolygonDirection(), expected) << c.name << " " << f.name;
            EXPECT_NEAR(poly.Area(), area, 1e-9 * std::fabs(area)) << c.name << " " << f.name;
        }
    }
    const double far = 1e6;
    EXPECT_EQ(MakePolygon({{far, far, 0}, {far + 1e-3, far + 1e-3, 0}, {far + 2e-3, far + 2e-3, 0}}).PolygonDirection(),
              CGeoPolygon::GEO_DIRECTION_UNKNOWN);
}

TEST(PolygonDegenerate, EarCuttingCoversThePolygonExactly) {
    for (PolygonCase const& c : PolygonCases()) {
        for (Frame const& f : kFrames) {
            const std::vector<CRkPoint3d> ring = Placed(c.ring, f);
            const auto exact = ExactRing(ring);
            const double area = std::fabs(CGAL::to_double(CGAL::polygon_area_2(exact.begin(), exact.end(), Exact())));
            CGeoPolygon poly = MakePolygon(ring);
            ASSERT_EQ(poly.Triangulate_CutEar(), 1) << c.name << " " << f.name;
            const size_t count = poly.vecTri[0].size();
            if (c.nTriangles >= 0) {
                EXPECT_EQ(count, size_t(c.nTriangles)) << c.name << " " << f.name;
            }
            Exact::FT sum = 0;
            for (size_t t = 0; t < count; ++t) {
                const Exact::Point_2 a = exact[poly.vecTri[0][t]], b = exact[poly.vecTri[1][t]],
                                     d = exact[poly.vecTri[2][t]];
                EXPECT_EQ(CGAL::orientation(a, b, d), CGAL::LEFT_TURN) << c.name << " " << f.name << " triangle " << t;
                sum += CGAL::area(a, b, d);
                const Exact::Point_2 centre = CGAL::centroid(a, b, d);
                EXPECT_EQ(CGAL::bounded_side_2(exact.begin(), exact.end(), centre, Exact()), CGAL::ON_BOUNDED_SIDE)
                    << c.name << " " << f.name << " triangle " << t;
            }
            EXPECT_NEAR(CGAL::to_double(sum), area, 1e-9 * area) << c.name << " " << f.name;
        }
    }
}

TEST(PolygonDegenerate, EarCuttingRefusesWhatItCannotCut) {
    // A bow tie crosses itself: its area is zero, and it is not cut.
    CGeoPolygon bowTie = MakePolygon(Pts({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}));
    bowTie.vecTri[0].push_back(7);
    EXPECT_EQ(bowTie.Triangulate_CutEar(), 0);
    EXPECT_TRUE(bowTie.vecTri[0].empty());
    // A ring folded over itself has area but no simple triangulation: failure, no partial set.
    CGeoPolygon folded = MakePolygon(Pts({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {1, 4, 0}, {3, -2, 0}, {0, 3, 0}}));
    EXPECT_EQ(folded.Triangulate_CutEar(), 0);
    EXPECT_TRUE(folded.vecTri[0].empty());
}

TEST(PolygonDegenerate, PointInPolygonAsCgalAwayFromTheBoundary) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> unit(-0.1, 1.1);
    for (PolygonCase const& c : PolygonCases()) {
        for (Frame const& f : kFrames) {
            const std::vector<CRkPoint3d> ring = Placed(c.ring, f);
            std::vector<K::Point_2> pts;
            for (CRkPoint3d const& p : ring)
                pts.push_back(P2(p));
            const CGeoPolygon poly = MakePolygon(ring);
            const CGAL::Bbox_2 box = CGAL::bbox_2(pts.begin(), pts.end());
            int compared = 0;
            for (int i = 0; i < 400; ++i) {
                CRkPoint3d p(box.xmin() + unit(gen) * (box.xmax() - box.xmin()),
                             box.ymin() + unit(gen) * (box.ymax() - box.ymin()), 5.0);
                double nearest = HUGE_VAL;
                for (size_t k = 0; k < pts.size(); ++k) {
                    const K::Segment_2 edge(pts[k], pts[(k + 1) % pts.size()]);
                    nearest = std::min(nearest, std::sqrt(CGAL::to_double(CGAL::squared_distance(edge, P2(p)))));
                }
                if (nearest < 1e-6)
                    continue;
                ++compared;
                const bool inside =
                    CGAL::bounded_side_2(pts.begin(), pts.end(), P2(p), K()) == CGAL::ON_BOUNDED_SIDE;
                ASSERT_EQ(poly.IsPointIn(p), inside ? 1 : 0) << c.name << " " << f.name << " at " << p.x << "," << p.y;
            }
            EXPECT_GT(compared, 300);
            // The vertices and the middles of the edges are on the boundary: inside.
            for (size_t k = 0; k < ring.size(); ++k) {
                CRkPoint3d corner = ring[k];
                EXPECT_EQ(poly.IsPointIn(corner), 1) << c.name << " " << f.name << " vertex " << k;
            }
        }
    }
}

}  // namespace

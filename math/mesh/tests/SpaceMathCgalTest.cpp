// The distance functions against CGAL's on seeded random configurations.

#include "math/mesh/RkSpaceMath.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/squared_distance_3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;

// Draws points from a cube of half-side 10 with a seeded generator, so the index printed with a
// failure leads back to the same points in a rerun of the same build. The order in which the three
// draws become x, y and z is left to the compiler, but both sides of a check get the same points.
class RandomPoints {
public:
    explicit RandomPoints(unsigned seed) : m_generator(seed), m_value(-10.0, 10.0) {}
    CRkPoint3d next() { return CRkPoint3d(m_value(m_generator), m_value(m_generator), m_value(m_generator)); }

private:
    std::mt19937 m_generator;
    std::uniform_real_distribution<double> m_value;
};

Point cgal(CRkPoint3d const& p) {
    return Point(p.x, p.y, p.z);
}

TEST(SpaceMathCgalTest, PointToTriangle) {
    RandomPoints random(7);
    for (int i = 0; i < 2000; ++i) {
        const CRkPoint3d p = random.next(), a = random.next(), b = random.next(), c = random.next();
        // Both sides are squared distances, which can reach 1200 in this cube (20 squared on three
        // axes), so the tolerance grows with the value: 1e-9 near zero, 1.01e-7 at 100.
        const double expected = CGAL::squared_distance(cgal(p), Kernel::Triangle_3(cgal(a), cgal(b), cgal(c)));
        EXPECT_NEAR(CRkSpaceMath::CalDistPtToTri(p, a, b, c), expected, 1e-9 * (1.0 + expected)) << i;
    }
}

TEST(SpaceMathCgalTest, SegmentsAndLines) {
    RandomPoints random(11);
    for (int i = 0; i < 2000; ++i) {
        const CRkPoint3d p1 = random.next(), p2 = random.next(), q1 = random.next(), q2 = random.next();
        // CGAL gives the square, while the functions below return the plain distance, hence the
        // root.
        const double segments =
            std::sqrt(CGAL::squared_distance(Kernel::Segment_3(cgal(p1), cgal(p2)), Kernel::Segment_3(cgal(q1), cgal(q2))));
        EXPECT_NEAR(CRkSpaceMath::Get_Dist_Seg_To_Seg_3D(p1, p2, q1, q2), segments, 1e-9) << i;
        const double lines =
            std::sqrt(CGAL::squared_distance(Kernel::Line_3(cgal(p1), cgal(p2)), Kernel::Line_3(cgal(q1), cgal(q2))));
        EXPECT_NEAR(CRkSpaceMath::Get_Dist_Line_To_Line_3D(p1, p2, q1, q2), lines, 1e-9) << i;
        // Here q1 is the point and p1, p2 give the segment, then the line; the nine numbers are
        // the point first, then the two ends.
        const double pointSegment = std::sqrt(CGAL::squared_distance(cgal(q1), Kernel::Segment_3(cgal(p1), cgal(p2))));
        EXPECT_NEAR(CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(q1.x, q1.y, q1.z, p1.x, p1.y, p1.z, p2.x, p2.y,
                                                                      p2.z),
                    pointSegment, 1e-9)
            << i;
        const double pointLine = std::sqrt(CGAL::squared_distance(cgal(q1), Kernel::Line_3(cgal(p1), cgal(p2))));
        EXPECT_NEAR(
            CRkSpaceMath::Get_Dist_Point_To_Line3D_Adv(q1.x, q1.y, q1.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z),
            pointLine, 1e-9)
            << i;
    }
}

}  // namespace

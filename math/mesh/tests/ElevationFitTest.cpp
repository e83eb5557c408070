// Elevation fitting of a base mesh by discrete points, constraint lines and a
// boundary, with the three fit types.

#include "MeshBuilders.h"

#include "math/mesh/RkFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using WqdTriMesh::CRkMeshData;

namespace {

// A flat base mesh at height 10 over [0, 10] x [0, 10].
void LoadFlatBase(CRkMeshData& mesh) {
    mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [](double, double) { return 10.0; });
}

CRkPoint3d P(double x, double y, double z) {
    return CRkPoint3d(x, y, z);
}

CRkPolyLine Line(std::vector<CRkPoint3d> const& pts) {
    CRkPolyLine line;
    line.SetVertex(pts);
    return line;
}

// The fitted elevation at (x, y), or nothing when FitPt refuses (then the
// point must stay as it was).
std::optional<double> FitAt(CRkFit& fit, double x, double y) {
    CRkPoint3d pt(x, y, -77.0);
    if (!fit.FitPt(pt)) {
        EXPECT_EQ(pt.z, -77.0);
        return std::nullopt;
    }
    return pt.z;
}

}  // namespace

// Each fit type on its worked case: the expected elevation at given positions
// (nothing where the fit answers false).
TEST(ElevationFit, FitTypesOnWorkedCases) {
    struct Probe {
        double x, y;
        std::optional<double> z;
    };
    struct Case {
        const char* name;
        int type;
        std::vector<CRkPoint3d> points;    // elevations
        std::vector<CRkPolyLine> lines;    // elevations
        std::vector<CRkPoint3d> boundary;  // elevations
        std::vector<Probe> probes;
    };
    const std::vector<CRkPoint3d> square = {P(1, 1, 10), P(9, 1, 10), P(9, 9, 10), P(1, 9, 10)};
    const CRkPolyLine across = Line({P(1, 5, 8), P(9, 5, 6)});
    const Case cases[] = {
        // Inside the triangle of the data, and outside it from the nearest
        // difference on the surface's outline; off the base mesh nothing.
        {"difference surface of three elevations 9",
         0,
         {P(2, 2, 9), P(8, 2, 9), P(5, 8, 9)},
         {},
         {},
         {{5, 4, 9.0}, {1, 9.5, 9.0}, {10.5, 5, std::nullopt}}},
        {"difference points in one line: the line sorted along x",
         0,
         {P(8, 2, 7), P(2, 2, 9), P(5, 2, 8)},
         {},
         {},
         {{5, 6, 8.0}, {0.5, 2, 9.0}, {6.5, 2, 7.5}}},
        {"constraint line", 1, {}, {across}, {}, {{5, 7, 7.0}, {0.2, 5, 8.0}}},
        {"line fit refuses discrete points", 1, {P(5, 5, 8)}, {across}, {}, {{5, 7, std::nullopt}}},
        {"line fit refuses a boundary", 1, {}, {across}, square, {{5, 7, std::nullopt}}},
        {"cone of one apex to a boundary of four",
         2,
         {P(5, 5, 5)},
         {},
         square,
         {{5, 5, 5.0}, {3, 5, 7.5}, {5, 1.5, 9.375}, {0.5, 0.5, std::nullopt}}},
        {"cone refuses two apexes", 2, {P(5, 5, 5), P(6, 6, 5)}, {}, square, {{5, 5, std::nullopt}}},
        {"cone refuses constraint lines", 2, {P(5, 5, 5)}, {across}, square, {{5, 5, std::nullopt}}},
        {"a boundary point off the base mesh empties the boundary",
         2,
         {P(5, 5, 5)},
         {},
         {P(1, 1, 10), P(9, 1, 10), P(12, 9, 10), P(1, 9, 10)},
         {{5, 5, std::nullopt}}},
        {"an apex off the base mesh", 2, {P(15, 5, 5)}, {}, square, {{5, 5, std::nullopt}}},
        {"an unknown fit type passes the check and answers nothing", 3, {P(5, 5, 5)}, {}, {}, {{5, 5, std::nullopt}}},
        {"a negative fit type", -1, {P(5, 5, 5)}, {}, {}, {{5, 5, std::nullopt}}},
        // Data that are not finite numbers give no elevation where they take
        // part, and leave the rest of the fit as it is.
        {"an elevation that is not a number",
         0,
         {P(2, 2, 9), P(8, 2, 9), P(5, 8, 9), P(9.5, 9.5, std::nan(""))},
         {},
         {},
         {{9.3, 9.3, std::nullopt}, {5, 4, 9.0}}},
        {"an infinite elevation",
         0,
         {P(2, 2, 9), P(8, 2, 9), P(5, 8, 9), P(9.5, 9.5, HUGE_VAL)},
         {},
         {},
         {{9.3, 9.3, std::nullopt}, {5, 4, 9.0}}},
        {"a constraint line through an elevation that is not a number",
         1,
         {},
         {Line({P(1, 5, 8), P(5, 5, std::nan("")), P(9, 5, 6)})},
         {},
         {{8.5, 7, std::nullopt}}},
        {"a cone whose apex is not a number", 2, {P(5, 5, std::nan(""))}, {}, square, {{3, 5, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData base;
        LoadFlatBase(base);
        CRkFit fit(base);
        fit.SetFitType(c.type);
        fit.SetLSD(c.points, false);
        fit.SetYSX(c.lines, false);
        fit.SetBJX(c.boundary, false);
        for (const Probe& p : c.probes) {
            const std::optional<double> z = FitAt(fit, p.x, p.y);
            ASSERT_EQ(z.has_value(), p.z.has_value()) << "at " << p.x << ", " << p.y;
            if (z) {
                EXPECT_NEAR(*z, *p.z, 1e-9) << "at " << p.x << ", " << p.y;
            }
        }
    }
}

// Data given as differences are taken as they stand; elevations are ignored
// when differences of the same kind are given.
TEST(ElevationFit, DifferencesTakeThePlaceOfElevations) {
    CRkMeshData base;
    LoadFlatBase(base);
    CRkFit fit(base);
    fit.SetLSD({P(2, 2, 1), P(8, 2, 1), P(5, 8, 1)}, false);
    fit.SetLSD({P(2, 2, 3), P(8, 2, 3), P(5, 8, 3)}, true);
    EXPECT_EQ(FitAt(fit, 5, 4), 7.0);
}

// The first successful FitPt fixes the fit: later data change no answer; a
// refused preparation is tried again with the data given since.
TEST(ElevationFit, PreparedOnceAndRetriedUntilItSucceeds) {
    CRkMeshData base;
    LoadFlatBase(base);
    CRkFit fit(base);
    fit.SetLSD({P(2, 2, 9)}, false);
    EXPECT_FALSE(FitAt(fit, 5, 4).has_value());
    fit.SetLSD({P(8, 2, 7)}, false);
    // Two points: no surface, so the line of the two differences decides.
    EXPECT_EQ(FitAt(fit, 5, 4), 8.0);
    fit.SetLSD({P(5, 8, 0)}, false);
    fit.SetFitType(1);
    fit.SetFitType(0);
    EXPECT_EQ(FitAt(fit, 5, 4), 8.0);
    EXPECT_FALSE(FitAt(fit, 11, 4).has_value());
}

// Vertex normals of imported meshes and the placement matrix.
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "viewer/common/PlacementGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The positions and normals hold three floats per vertex and the indices three entries per
// triangle, because the loop below divides the list sizes by 3 to get the counts it passes on.
struct NormalCase {
    const char* name;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    std::vector<float> normals;
};

TEST(PlacementGeometry, ComputeVertexNormalsTable) {
    // A vertex shared by a +z and a +x triangle has the sum (1,0,1), of length sqrt(2), so its
    // unit normal is (r,0,r).
    const float r = 1.0f / std::sqrt(2.0f);
    // The index 4000000000 does not fit in an int32_t; converted to one it would turn into
    // -294967296. With the 7 beside it, the case covers both a slightly too large index and one
    // that could pass a signed upper bound check.
    const NormalCase kCases[] = {
        {"one triangle in the xy plane", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        // A large and a tiny triangle count the same: vertex 0 gets the mean of +z and +x.
        {"sizes do not weigh",
         {0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0.01f, 0, 0, 0, 0.01f},
         {0, 1, 2, 0, 3, 4},
         {r, 0, r, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0}},
        {"degenerate triangle adds nothing", {2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an index beyond the vertices skips the triangle",
         {0, 0, 0, 1, 0, 0, 0, 1, 0},
         {0, 1, 2, 0, 1, 7, 4000000000u, 0, 1},
         {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"an unused vertex keeps a zero normal", {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5}, {0, 2, 1},
         {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0}},
    };
    for (const NormalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto vertices = static_cast<int32_t>(c.positions.size() / 3);
        // The fill of 9 shows that the function writes each output float itself. A vertex it
        // skipped would keep 9 instead of the expected 0.
        std::vector<float> normals(c.positions.size(), 9.0f);
        ComputeVertexNormals(vertices, static_cast<int32_t>(c.indices.size() / 3), c.positions.data(),
                             c.indices.data(), normals.data());
        ASSERT_EQ(normals.size(), c.normals.size());
        for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(normals[i], c.normals[i], 1e-6f) << i;
    }
}

TEST(PlacementGeometry, ComputeVertexNormalsWithNothingToDo) {
    std::vector<float> normals(3, 9.0f);
    const float position[3] = {1, 2, 3};
    // With no triangles the index pointer may be null, yet the one vertex still gets its zero
    // normal.
    ComputeVertexNormals(1, 0, position, nullptr, normals.data());
    EXPECT_EQ(normals, std::vector<float>(3, 0.0f));
    ComputeVertexNormals(0, 5, nullptr, nullptr, nullptr);
}

// The tolerance is needed because acos(0.0) is a rounded quarter turn, whose cosine is not exactly
// 0.
void expectPointNear(RkGePoint p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

TEST(PlacementGeometry, ComposePlacementMatrixRotatesThenScalesThenMovesInEitherForm) {
    // The matrix form is a global setting, so it is put back at the end. The checks in between are
    // EXPECT ones, which do not leave the function before that happens.
    const RkMatrixForm saved = RkGeContext::gMatrixForm;
    for (RkMatrixForm form : {kColumnForm, kRowForm}) {
        SCOPED_TRACE(form == kRowForm ? "row form" : "column form");
        RkGeContext::gMatrixForm = form;
        // A zero angle and a scale of 1 must cancel both centre points, (3,4,5) and (7,8,9), and
        // leave no translation behind.
        RkGeMatrix identity = ComposePlacementMatrix(RkGeVector(0, 0, 0), 0.0, RkGeVector(0, 0, 1), RkGePoint(3, 4, 5),
                                                     1.0, RkGePoint(7, 8, 9));
        EXPECT_TRUE(identity.isEqualTo(RkGeMatrix()));

        // (2,1,0) turned 90 degrees about the z axis through (1,1,0) is (1,2,0);
        // scaled by 2 about (1,0,0) it is (1,4,0); moved by (10,20,30) it is (11,24,30).
        RkGeMatrix placement = ComposePlacementMatrix(RkGeVector(10, 20, 30), std::acos(0.0), RkGeVector(0, 0, 1),
                                                      RkGePoint(1, 1, 0), 2.0, RkGePoint(1, 0, 0));
        RkGePoint p(2, 1, 0);
        p.transformBy(placement);
        expectPointNear(p, 11, 24, 30);
    }
    RkGeContext::gMatrixForm = saved;
}

}  // namespace

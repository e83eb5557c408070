/*
 * Pins down the numeric contract of points and vectors: transforms, rotations, reflections,
 * projections, equality tolerances and the answers for degenerate input. The TEST_P cases run once
 * per matrix form and expect the same result in both, so code that honours one convention only
 * fails in the other. The free matrix products are instead held to one convention each, whatever
 * form is set. Expected values with a tolerance of 0 must match exactly, which marks results that
 * need no rounding allowance.
 */
#include "GeometryTestSupport.h"

#include "geometry/RkGeLine.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePlane.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(RkGePointTest, CopyResetsTheWeightButAssignmentKeepsIt) {
    RkGePoint q(1, 2, 3);
    q.w = 5.0;
    // Copy construction starts the new point at weight 1, while assignment carries the 5 over.
    // Splitting a declaration such as the one of moved below into a default construction plus an
    // assignment would therefore change the weight.
    const RkGePoint copy(q);
    EXPECT_EQ(copy.w, 1.0);
    RkGePoint assigned;
    assigned = q;
    EXPECT_EQ(assigned.w, 5.0);
    RkGePoint moved = q;
    moved += RkGeVector(1, 1, 1);
    EXPECT_EQ(moved.w, 1.0);  // copy-initialised, then moved in place
    RkGePoint inPlace;
    inPlace = q;
    inPlace += RkGeVector(1, 0, 0);
    EXPECT_EQ(inPlace.w, 5.0);
    EXPECT_EQ((q + RkGeVector(1, 0, 0)).w, 1.0);
}

TEST_P(BothForms, TransformByMovesByTheTranslationAndKeepsTheWeight) {
    RkGePoint p(1, 1, 1);
    p.w = 5.0;
    p.transformBy(RkGeMatrix::translation(RkGeVector(1, 2, 3)));
    EXPECT_POINT_NEAR(p, 2, 3, 4, 1e-12);
    EXPECT_EQ(p.w, 5.0);
}

TEST_P(BothForms, RotationsTurnCounterClockwiseInEitherForm) {
    RkGePoint p(2, 0, 0);
    // Only the offset from the centre turns: (2,0,0) − (1,0,0) = (1,0,0) becomes (0,1,0), and
    // adding the centre back gives (1,1,0). The axis has length 5, which must not scale the
    // result.
    p.rotateBy(kPi / 2, RkGeVector(0, 0, 5), RkGePoint(1, 0, 0));
    EXPECT_POINT_NEAR(p, 1, 1, 0, 1e-12);
    RkGeVector v(1, 0, 0);
    v.rotateBy(kPi / 2, RkGeVector(0, 0, 2));
    EXPECT_VECTOR_NEAR(v, 0, 1, 0, 1e-12);
    RkGeVector w(1, 0, 0);
    w.rotateBy(kPi / 2, RkGeVector(0, 0, 1));  // the direct path about the z axis
    EXPECT_VECTOR_NEAR(w, 0, 1, 0, 1e-12);
    RkGeVector y(0, 0, 1);
    y.rotateBy(kPi / 2, RkGeVector::kXAxis);
    EXPECT_VECTOR_NEAR(y, 0, -1, 0, 1e-12);
}

TEST_P(BothForms, RotateToTurnsOneDirectionIntoAnother) {
    // Opposite directions leave the turning axis undetermined. With a default vector as third
    // argument the expected matrix negates x, y and z and keeps the corner at 1, so it is a
    // reflection through the origin and not a half turn.
    const RkGeMatrix flip = RkGeVector(1, 0, 0).rotateTo(RkGeVector(-1, 0, 0), RkGeVector());
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(flip(r, c), r == c ? (r == 3 ? 1.0 : -1.0) : 0.0);
    }
    // Only the direction of the target counts: twice the length still gives the default matrix.
    EXPECT_TRUE(RkGeVector(1, 0, 0).rotateTo(RkGeVector(2, 0, 0), RkGeVector()) == RkGeMatrix());
    const RkGeMatrix turn = RkGeVector(1, 0, 0).rotateTo(RkGeVector(0, 3, 0), RkGeVector());
    RkGeVector v(1, 0, 0);
    v.transformBy(turn);
    EXPECT_VECTOR_NEAR(v, 0, 1, 0, 1e-12);
    RkGeVector z(0, 0, 1);
    z.transformBy(turn);
    EXPECT_VECTOR_NEAR(z, 0, 0, 1, 1e-12);
}

// The one instantiation of BothForms for the whole program: it runs the BothForms cases of every file (in
// BoxRectTest and LinePlaneTest too), each once per form.
INSTANTIATE_TEST_SUITE_P(Forms, BothForms, ::testing::Values(kColumnForm, kRowForm), formName);

TEST(RkGePointTest, FreeProductsHaveAFixedConvention) {
    ScopedMatrixForm form(kRowForm);
    RkGeMatrix m;
    m(0, 3) = 7;  // only the column product reads the last column
    m(3, 0) = 2;  // only the row product reads the last row
    RkGePoint p(1, 1, 1);
    p.w = 2.0;
    // The weight takes part in the column product: x = 1·1 + 7·2 = 15, and the fourth sum is 2·1 +
    // 1·2 = 4.
    const RkGePoint column = m * p;
    EXPECT_POINT_NEAR(column, 15, 1, 1, 0);
    EXPECT_EQ(column.w, 4.0);  // the fourth sum, not divided out
    // s = 1 / (x·m03 + y·m13 + z·m23 + m33) = 1 / 8; only the last row is scaled by s.
    const RkGePoint row = p * m;
    // The weight of p does not enter the row product: x = 1 + 2/8 = 1.25 and w = 7 + 1/8 = 7.125.
    EXPECT_POINT_NEAR(row, 1.25, 1, 1, 1e-15);
    EXPECT_DOUBLE_EQ(row.w, 7.125);
    EXPECT_POINT_NEAR(p.getTransformOf(m), 1.25, 1, 1, 1e-15);
}

TEST(RkGePointTest, EqualityIsStrictlyBelowTheEqualPoint) {
    EXPECT_TRUE(RkGePoint(0, 0, 0) == RkGePoint(1e-11, 0, 0));
    EXPECT_FALSE(RkGePoint(0, 0, 0) == RkGePoint(1e-10, 0, 0));
    EXPECT_TRUE(RkGePoint(0, 0, 0) != RkGePoint(1e-10, 0, 0));
    // HitTest is far stricter than ==, since an offset of 1e-19 already misses.
    EXPECT_TRUE(RkGePoint(0, 0, 0).HitTest(RkGePoint(0, 1e-21, 0)));
    EXPECT_FALSE(RkGePoint(0, 0, 0).HitTest(RkGePoint(0, 0, 1e-19)));
    // The two corners need not be ordered on any axis, and the border belongs to the box: x = 1, y
    // = 2 and z = 3 each lie on a limit.
    EXPECT_TRUE(RkGePoint(1, 2, 3).Contain(RkGePoint(1, 5, 0), RkGePoint(0, 2, 3)));
    EXPECT_FALSE(RkGePoint(1, 2, 3.1).Contain(RkGePoint(1, 5, 0), RkGePoint(0, 2, 3)));
}

TEST(RkGePointTest, ReflectionsAndProjections) {
    RkGePoint p(1, 2, 3);
    p.mirror(RkGePlane(RkGePoint(0, 0, 1), RkGeVector(0, 0, 1)));
    EXPECT_POINT_NEAR(p, 1, 2, -1, 1e-12);

    // A plane whose axes are parallel: only z is negated.
    RkGePlane flat(RkGePoint(0, 0, 0), RkGePoint(1, 0, 0), RkGePoint(2, 0, 0));
    RkGePoint q(1, 2, 3);
    q.mirror(flat);
    EXPECT_POINT_NEAR(q, 1, 2, -3, 0);

    RkGePoint r(1, 1, 0);
    r.Mirror(RkGePoint(0, 0, 0), RkGePoint(2, 0, 0));
    EXPECT_POINT_NEAR(r, 1, -1, 0, 1e-12);
    RkGePoint s(1, 1, 0);
    // Two equal points define no axis, and the result is then the reflection through that point.
    s.Mirror(RkGePoint(0, 0, 0), RkGePoint(0, 0, 0));
    EXPECT_POINT_NEAR(s, -1, -1, 0, 0);

    RkGePoint t(2, 2, 2);
    t.Stretch(RkGePoint(1, 1, 1), 3);
    EXPECT_POINT_NEAR(t, 4, 4, 4, 0);

    const RkGePlane xy;
    // The point slides along (1,0,1) until z is 0, which takes three steps back: x = 1 − 3 = −2.
    EXPECT_POINT_NEAR(RkGePoint(1, 2, 3).project(xy, RkGeVector(1, 0, 1)), -2, 2, 0, 1e-12);
    EXPECT_POINT_NEAR(RkGePoint(1, 2, 3).orthoProject(xy), 1, 2, 0, 1e-12);
    EXPECT_POINT_NEAR(RkGePoint(3, 4, 5).projectOnLine(RkGeLine(RkGePoint(0, 0, 0), RkGePoint(2, 0, 0))), 3, 0, 0,
                      1e-12);
}

TEST(RkGeVectorTest, PerpVectorFollowsItsRuleAndTheHook) {
    EXPECT_VECTOR_NEAR(RkGeVector(1, 0, 0).perpVector(), 0, 1, 0, 0);
    // Near the z axis the result matches the normalised product of the y axis and the vector: (1,
    // 0, −0.01) divided by about 1.00005.
    EXPECT_VECTOR_NEAR(RkGeVector(0.01, 0.01, 1).perpVector(), 0.99995, 0, -0.0099995, 1e-5);
    EXPECT_VECTOR_NEAR(RkGeVector(0, 0, 0).perpVector(), 0, 0, 0, 0);

    RkGeContext::gOrthoVector = [](const RkGeVector&, RkGeVector& out) { out.set(0, 0, 4); };
    EXPECT_VECTOR_NEAR(RkGeVector(1, 0, 0).perpVector(), 0, 0, 1, 0);
    // The hook is shared by the whole program, so leaving it set would change perpVector in later
    // tests. EXPECT macros do not end the test, so a mismatch above still reaches this line.
    RkGeContext::gOrthoVector = nullptr;
}

TEST(RkGeVectorTest, DirectionTests) {
    struct Case {
        RkGeVector a, b;
        bool parallel, codirectional, perpendicular;
    };
    // The limit for parallel lies between 1e-7 and 1e-5, whereas codirectional still accepts
    // vectors about 27 degrees apart. A zero vector counts as perpendicular and as neither of the
    // others.
    const Case cases[] = {
        {{1, 0, 0}, {1, 1e-7, 0}, true, true, false},
        {{1, 0, 0}, {1, 1e-5, 0}, false, true, false},
        {{1, 0, 0}, {-1, 0, 0}, true, false, false},
        {{1, 0, 0}, {1, 0.5, 0}, false, true, false},
        {{1, 0, 0}, {0, 2, 0}, false, false, true},
        {{0, 0, 0}, {1, 0, 0}, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isParallelTo(c.b), c.parallel) << c.b.y;
        EXPECT_EQ(c.a.isCodirectionalTo(c.b), c.codirectional) << c.b.y;
        EXPECT_EQ(c.a.isPerpendicularTo(c.b), c.perpendicular) << c.b.y;
    }
}

TEST(RkGeVectorTest, MeasuresAndDecompositions) {
    // Magnitudes are compared, so −3 beats 2. A tie between x and y for the largest yields index
    // 2, even where z is smaller.
    EXPECT_EQ(RkGeVector(1, 1, 0).largestElement(), 2);
    EXPECT_EQ(RkGeVector(-3, 2, 2).largestElement(), 0);
    EXPECT_EQ(RkGeVector(0, -3, 2).largestElement(), 1);
    EXPECT_EQ(RkGeVector(2, 2, 1).largestElement(), 2);

    EXPECT_DOUBLE_EQ(RkGeVector().angleTo(RkGeVector(1, 0, 0), RkGeVector(0, 1, 0), RkGeContext::gTol), kPi / 2);
    EXPECT_EQ(RkGeVector(1e-11, 0, 0).angleTo(RkGeVector(0, 1, 0)), 0.0);
    EXPECT_DOUBLE_EQ(RkGeVector(1, 0, 0).angleTo(RkGeVector(-2, 0, 0)), kPi);

    RkGeVector along, across;
    EXPECT_TRUE(RkGeVector(3, 4, 0).decomposite(RkGeVector(2, 0, 0), along, across));
    EXPECT_VECTOR_NEAR(along, 3, 0, 0, 1e-12);
    EXPECT_VECTOR_NEAR(across, 0, 4, 0, 1e-12);
    // A zero direction returns false and also overwrites along, which still held (3,0,0) from the
    // call before.
    EXPECT_FALSE(RkGeVector(3, 4, 0).decomposite(RkGeVector(), along, across));
    EXPECT_VECTOR_NEAR(along, 0, 0, 0, 0);

    EXPECT_VECTOR_NEAR(RkGeVector(1, 2, 3).project(RkGeVector(0, 0, 1), RkGeVector(0, 0, 1)), 1, 2, 0, 0);
    EXPECT_VECTOR_NEAR(RkGeVector(1, 2, 3).project(RkGeVector(), RkGeVector(0, 0, 1)), 0, 0, 0, 0);
    EXPECT_VECTOR_NEAR(RkGeVector(1, 2, 3).orthoProject(RkGeVector(0, 0, 2)), 1, 2, 0, 1e-12);
    EXPECT_VECTOR_NEAR(RkGeVector(1, 2, 3).project(RkGeVector(0, 2, 0)), 0, 2, 0, 1e-12);

    RkGeVector m(1, 2, 3);
    m.mirror(RkGeVector(0, 0, 1));
    EXPECT_VECTOR_NEAR(m, 1, 2, -3, 0);

    // Vector equality is tighter than point equality: 1e-11 passes for points but not here.
    EXPECT_TRUE(RkGeVector(1, 0, 0) == RkGeVector(1 + 1e-13, 0, 0));
    EXPECT_FALSE(RkGeVector(1, 0, 0) == RkGeVector(1 + 1e-11, 0, 0));
    EXPECT_VECTOR_NEAR(RkGeVector(1e-11, 0, 0).normal(), 0, 0, 0, 0);
    EXPECT_TRUE(RkGeVector(0, 0.6, 0.8).isUnitLength());
    // Lengths of large vectors do not overflow through their squares.
    EXPECT_DOUBLE_EQ(RkGeVector(3e200, 4e200, 0).length(), 5e200);
    EXPECT_VECTOR_NEAR(RkGeVector(0, 1e300, 0).normal(), 0, 1, 0, 0);
}

TEST(RkGePointTest, PointArrayHoldsXyzOfEachPoint) {
    std::vector<RkGePoint> points = {RkGePoint(1, 2, 3), RkGePoint(4, 5, 6)};
    // The caller owns the returned array, hence the array form of unique_ptr. Weights are left
    // out, so two points give six values.
    std::unique_ptr<double[]> values(getRkGePointArrayPtr(points));
    const double expected[] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], expected[i]);
}

}  // namespace

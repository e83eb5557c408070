/*
 * Checks numerical routines, table lookups, matrix products, space vectors and colour conversions
 * against results that can be worked out by hand. A routine that fails reports in one of two ways,
 * and the fixture captures both: message boxes reach a scripted responder through a scoped sink,
 * while notes are read back as the text of the prompt window. The checks read these records in
 * sequence, so an expectation of no notes has to come before the call that provokes one. The
 * vector and colour tests expect no reports and run without the fixture.
 */
#include "drawing/ColorPalette.h"
#include "drawing/DlgPrompt.h"
#include "drawing/NumericalRoutines.h"
#include "drawing/SpaceVectors.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace drawing;
constexpr double kPi = std::numbers::pi;

namespace {

// Collects what ShowPrompt sends: boxes through the prompt sink, notes in the
// prompt window.
class NumericsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no routine runs without the
        // application; TearDown still runs.
        ASSERT_TRUE(platform::ui::ensureApplication());
        ShowPrompt(-8888, "TRUE");
        // The prompt window is reached through CurrentPrompt() and not owned by the fixture, so
        // its text could outlast a test. The exact comparisons of notes() depend on starting with
        // an empty window.
        ShowPrompt(-8899, "");
    }
    void TearDown() override { ShowPrompt(-8899, ""); }
    std::wstring notes() {
        CDlgPrompt* prompt = CurrentPrompt();
        // An empty string stands both for a window without text and for no prompt or window at
        // all, so a test may ask before anything was reported.
        return prompt && prompt->Window() ? prompt->Window()->plainText() : std::wstring();
    }
    std::vector<std::wstring> boxTexts() {
        std::vector<std::wstring> texts;
        for (const auto& box : boxes->messageBoxes()) texts.push_back(box.text);
        return texts;
    }
    // Must stay declared above the sink: members are initialised in order of declaration and the
    // sink is built from this pointer. Destruction runs the other way, so the sink goes first.
    std::shared_ptr<platform::ScriptedPromptResponder> boxes = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink{boxes};
};

}  // namespace

TEST_F(NumericsTest, BisectionFindsRootsOrReportsNone) {
    auto line = [](float x) { return x - 1; };
    EXPECT_NEAR(Two_divide_equ(line, 0, 3), 1, 1e-4);
    EXPECT_NEAR(Two_divide_equ(line, 1, 3), 1, 1e-4);  // root at an end
    // f(0) = -2 and f(2) = 2 differ in sign, so halving the interval closes in on the root at
    // 1.41421.
    EXPECT_NEAR(Two_divide_equ([](float x) { return x * x - 2; }, 0, 2), std::sqrt(2.0), 1e-4);
    EXPECT_EQ(notes(), L"");
    // On [2, 3] the line runs from 1 to 2 without a change of sign. The answer is then 0, which a
    // caller can't tell from a real root at 0 except by the note.
    EXPECT_EQ(Two_divide_equ(line, 2, 3), 0);
    EXPECT_TRUE(boxes->messageBoxes().empty());  // code 30 goes to the prompt window, not a box
    EXPECT_EQ(notes(), L"No result in Two_divide_equ !\n");
}

TEST_F(NumericsTest, RombergIntegrates) {
    int calls = 0;
    float result = Romberg(
        [&calls](float x) {
            // The count shows that points are reused: the first stage takes the two ends, and each
            // later one adds just the midpoints of the intervals so far, 1, 2, 4 and 8. Evaluating
            // old points again would raise the total above 17.
            ++calls;
            return x * x;
        },
        0, 3);
    // The exact integral is 27/3 = 9. The margin is one thousandth of the value, as it is for the
    // sine below.
    EXPECT_NEAR(result, 9, 9e-3);
    // Five stages (17 points) are needed before the first extrapolation.
    EXPECT_EQ(calls, 2 + 1 + 2 + 4 + 8);
    EXPECT_NEAR(Romberg([](float x) { return std::sin(x); }, 0, float(kPi)), 2, 2e-3);
    // A single trapezoid is exact for a straight line: 2 * (0 + 2) / 2 = 2.
    EXPECT_NEAR(TrapezoidStage([](float x) { return x; }, 0, 2, 1), 2, 1e-6);
    EXPECT_EQ(notes(), L"");
    // Ordered comparisons with NaN are false, so no error test can succeed and the run has to end
    // by its limit on steps. The whole window text is compared, so exactly one note may appear.
    Romberg([](float) { return std::nanf(""); }, 0, 1);  // never converges
    EXPECT_EQ(notes(), platform::gbkToWide("龙贝格积分函数中跌代次数大于20") + L"\n");
}

TEST_F(NumericsTest, PolintInterpolatesAndReportsEqualAbscissas) {
    const float xs[] = {0, 1, 2, 3}, ys[] = {1, 2, 5, 10};  // x² + 1
    float y = 0, dy = 0;
    // A cubic through four points of a parabola is that parabola, so the value at 1.5 is 2.25 + 1
    // = 3.25.
    polint(xs, ys, 4, 1.5f, &y, &dy);
    EXPECT_NEAR(y, 3.25, 1e-5);
    const float same[] = {1, 1}, values[] = {2, 3};
    polint(same, values, 2, 0.5f, &y, &dy);
    // Fatal on a wrong count, because the next line indexes the first box.
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], L"Error in polint");
    // Dividing by the difference of the equal abscissas would leave an infinity or NaN; the result
    // has to stay a finite number after the error.
    EXPECT_TRUE(std::isfinite(y));
}

TEST_F(NumericsTest, GaussJordanInvertsAndWarnsOnSingularMatrices) {
    // The zero in the top left corner forces a change of pivot. This matrix swaps two values and
    // is its own inverse, so a comes back unchanged while b turns from {1, 2} into {2, 1}.
    float a[] = {0, 1, 1, 0}, b[] = {1, 2};
    gaussj(a, 2, b, 1);
    EXPECT_EQ(std::vector<float>(a, a + 4), (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(std::vector<float>(b, b + 2), (std::vector<float>{2, 1}));

    // The determinant is 4 * 6 - 7 * 2 = 10, which gives the inverse {6, -7, -2, 4} / 10. With the
    // identity as right-hand sides the solution is the inverse too, so both arrays, overwritten in
    // place, must agree.
    double d[] = {4, 7, 2, 6}, rhs[] = {1, 0, 0, 1};
    gaussj(d, 2, rhs, 2);
    const double inverse[] = {0.6, -0.7, -0.2, 0.4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(d[i], inverse[i], 1e-12);
        EXPECT_NEAR(rhs[i], inverse[i], 1e-12);
    }
    double singular[] = {1, 2, 2, 4};
    // The second row is twice the first, so the determinant is 0. No right-hand sides are passed;
    // the cast gives the null pointer the element type of the matrix.
    gaussj(singular, 2, static_cast<double*>(nullptr), 0);
    for (double v : singular) EXPECT_FALSE(std::isnan(v));
    EXPECT_TRUE(boxes->messageBoxes().empty());  // the warning is a note in the window
    EXPECT_NE(notes().find(platform::gbkToWide("警告：求逆时发现矩阵有奇异性，计算结果可能有一定误差 !")),
              std::wstring::npos);
}

TEST_F(NumericsTest, GaussSolveSolvesOrShowsItsMessage) {
    double a[] = {0, 1, 1, 0}, b[] = {1, 2};
    EXPECT_EQ(GaussSolve(a, b, 2, 1, 1e-10), 1);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);

    // The rows read 2x + y - z = 8, -3x - y + 2z = -11 and -2x + y + 2z = -3, solved by x = 2, y =
    // 3, z = -1.
    double a3[] = {2, 1, -1, -3, -1, 2, -2, 1, 2}, b3[] = {8, -11, -3};
    EXPECT_EQ(GaussSolve(a3, b3, 3, 1, 1e-10), 1);
    EXPECT_NEAR(b3[0], 2, 1e-12);
    EXPECT_NEAR(b3[1], 3, 1e-12);
    EXPECT_NEAR(b3[2], -1, 1e-12);

    // The second column holds nothing but zeros, so no pivot can be found for it. GaussSolve then
    // answers 0 and shows a box, where gaussj writes a note.
    double s[] = {2, 0, 0, 0}, sb[] = {1, 1};
    EXPECT_EQ(GaussSolve(s, sb, 2, 1, 1e-10), 0);
    ASSERT_EQ(boxes->messageBoxes().size(), 1u);
    EXPECT_EQ(boxes->messageBoxes()[0].text, L"求逆时发现奇异!");
    EXPECT_EQ(boxes->messageBoxes()[0].flags, platform::MB_OK);
}

TEST_F(NumericsTest, TableInterpolation) {
    const float xs[] = {0, 1, 2}, ys[] = {0, 10, 20};
    struct Case {
        // The table has slope 10 throughout. Beyond its ends the nearest segment is extended, so 3
        // gives 30 and -1 gives -10 instead of the end values.
        float x, y;
    } cases[] = {{1.5f, 15}, {3, 30}, {-1, -10}, {0, 0}, {2, 20}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LinearInterpolate(xs, ys, 3, c.x), c.y) << c.x;
    // One point or none makes no segment, and the answer is 0 without a message: the box count
    // below still expects a single box.
    EXPECT_FLOAT_EQ(LinearInterpolate(xs, ys, 1, 7), 0);
    EXPECT_FLOAT_EQ(LinearInterpolate(xs, ys, 0, 7), 0);
    const double close[] = {1, 1}, values[] = {0, 1};
    LinearInterpolate(close, values, 2, 1.0);
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], platform::gbkToWide("线性插值函数发现错误,两点距离太近 !"));
    EXPECT_EQ(boxes->messageBoxes()[0].flags, platform::MB_OK | platform::MB_ICONWARNING);

    // Each node has a value on either side of a jump. At x = 1 the two functions differ, 5 from
    // the left and 6 from the right. Between nodes they agree, running from the right value of the
    // lower node to the left value of the upper one: at 0.5, (1 + 5) / 2 = 3.
    const double nx[] = {0, 1, 2}, left[] = {0, 5, 7}, right[] = {1, 6, 8};
    EXPECT_DOUBLE_EQ(InterpolateLeft(3, nx, left, right, 1.0), 5);
    EXPECT_DOUBLE_EQ(InterpolateRight(3, nx, left, right, 1.0), 6);
    EXPECT_DOUBLE_EQ(InterpolateLeft(3, nx, left, right, 0.5), 3);
    EXPECT_DOUBLE_EQ(InterpolateRight(3, nx, left, right, 0.5), 3);
    // Outside the table the result is 0; unlike LinearInterpolate, these two don't extrapolate.
    EXPECT_DOUBLE_EQ(InterpolateLeft(3, nx, left, right, 2.5), 0);
    EXPECT_DOUBLE_EQ(InterpolateRight(0, nx, left, right, 0.5), 0);
    const float fx[] = {0, 1}, fl[] = {0, 4}, fr[] = {2, 9};
    EXPECT_FLOAT_EQ(InterpolateLeft(2, fx, fl, fr, 0.5f), 3);
}

TEST_F(NumericsTest, ExtremeValues) {
    const float a[] = {-3, 3, 1, -0.5f};
    int index = -7;
    // -3 and 3 tie in magnitude: the first one wins, and the value comes back with its sign.
    EXPECT_EQ(MaxAbsValue(4, a, &index), -3);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(MinAbsValue(4, a, &index), -0.5f);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(MaxValue(4, a, &index), 3);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(MinValue(4, a, &index), -3);
    EXPECT_EQ(index, 0);
    // With no elements the value is 0 and the index -1, so the index tells an empty array from a
    // real maximum of 0.
    EXPECT_EQ(MaxValue(0, a, &index), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(NumericsTest, MatrixProducts) {
    const float u[] = {1, 2, 3}, v[] = {4, 5, 6};
    float dot = 0;
    // The sizes are rows of the left factor, the shared size, and columns of the right factor. A
    // 1×3 row times a 3×1 column is 4 + 10 + 18 = 32.
    MatMulF(&dot, u, v, 1, 3, 1);
    EXPECT_EQ(dot, 32);
    const double a[] = {1, 2, 3, 4, 5, 6}, b[] = {1, 0, 0, 1, 1, 1};  // 2×3, 3×2
    double c[4];
    MatMulD(c, a, b, 2, 3, 2);
    EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{4, 5, 10, 11}));
    const double at[] = {1, 4, 2, 5, 3, 6};  // a stored transposed (3×2)
    MatMulTransposedD(c, at, b, 2, 3, 2);
    EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{4, 5, 10, 11}));
    const double identity[] = {1, 0, 0, 1}, twice[] = {2, 0, 0, 2};
    // The final product fills four elements, but d has room for the 2×3 product of the first two
    // factors.
    double d[6];
    mut_matrix_lr(d, identity, a, b, 2, 2, 3, 2);
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{4, 5, 10, 11}));
    mut_matrix_tlr(d, twice, identity, identity, 2, 2, 2, 2);
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{2, 0, 0, 2}));

    const double small[] = {1, 2, 3, 4};
    // Indices count from 0. Index 2 sends small's first element to row 2, column 2 of the 3×3
    // target, which is big[8]; 7 lies outside, so its row and column are dropped without a failure
    // code. big starts uninitialised, so the zeros must be written by the call.
    const int idx[] = {2, 7};
    double big[9];
    EXPECT_EQ(ScatterMatrixD(small, 2, idx, big, 3), 1);
    EXPECT_EQ(std::vector<double>(big, big + 9), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
    const float rows[] = {1, 2, 3, 4};
    const int order[] = {1, 0};
    float out[4];
    EXPECT_EQ(PermuteRowsF(rows, 2, order, out), 1);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{3, 4, 1, 2}));
}

TEST(SpaceVectors, ProductsAndDirections) {
    const double x[] = {1, 0, 0}, y[] = {0, 1, 0}, zero[] = {0, 0, 0};
    double c[3];
    EXPECT_EQ(Cross3d(x, y, c), 0);
    EXPECT_EQ(std::vector<double>(c, c + 3), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(Dot3d(x, y), 0);
    // A zero vector has no direction; the answer is 0 and not the NaN of 0/0.
    EXPECT_EQ(CosAngle3d(zero, x), 0);
    EXPECT_NEAR(SinAngle3d(x, y), 1, 1e-12);
    EXPECT_DOUBLE_EQ(Distance3d(0, 0, 0, 1, 2, 2), 3);
    EXPECT_EQ(SquaredDistance3i(0, 0, 0, 65536, 0, 0), 0);  // 2^32 wraps to 0
    // A separation of 1e-6 counts as no direction and gives the zero vector, so a caller can't
    // rely on a result of length 1.
    const double p0[] = {1, 1, 1}, near[] = {1, 1, 1 + 1e-6}, far[] = {1, 1, 3};
    double u[3];
    UnitDirection3d(p0, near, u);
    EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{0, 0, 0}));
    UnitDirection3d(p0, far, u);
    EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{0, 0, 1}));
}

TEST(SpaceVectors, RotationMatricesAndFrames) {
    double m[9];
    RotationFromAngles3d(0, 0, 0, m);
    EXPECT_EQ(std::vector<double>(m, m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // A quarter turn in the first angle takes (1, 0, 0) to (0, -1, 0), clockwise seen from +z. The
    // point is transformed in place.
    RotationFromAngles3d(kPi / 2, 0, 0, m);
    double p[3] = {1, 0, 0};
    const double origin[3] = {0, 0, 0};
    TransformPoint3d(origin, m, p);
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], -1, 1e-12);

    struct Case {
        double xs[2], ys[2], zs[2];
        // Stored row by row, with the axes in the columns: elements 0, 3 and 6 are the segment's
        // direction. For the upward segment that is (0, 0, 1), followed by the axes (1, 0, 0) and
        // (0, 1, 0).
        std::vector<double> frame;
    } cases[] = {
        {{0, 0}, {0, 0}, {0, 5}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {{0, 0}, {0, 0}, {5, 0}, {0, 1, 0, 0, 0, -1, -1, 0, 0}},
        {{0, 3}, {0, 0}, {0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{1, 1}, {1, 1}, {1, 1}, {0, 1, 0, 0, 0, -1, -1, 0, 0}},  // no direction: the downward frame
    };
    for (const Case& c : cases) {
        DirectionFrame3d(c.xs, c.ys, c.zs, 0, m);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], c.frame[i], 1e-12) << i;
    }
    const double xs[] = {0, 1}, ys[] = {0, 1}, zs[] = {0, 1};
    // The angle of 0.3 turns the frame about the segment, so the first column stays (1, 1, 1) /
    // √3, about 0.577 in each row.
    DirectionFrame3d(xs, ys, zs, 0.3, m);
    const double unit = 1 / std::sqrt(3.0);
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[row * 3], unit, 1e-12);  // first column: the direction
    float fm[9];
    const float fx[] = {0, 1}, fy[] = {0, 1}, fz[] = {0, 1};
    DirectionFrame3f(fx, fy, fz, 0.3f, fm);
    EXPECT_NEAR(fm[3], unit, 1e-6);

    const double sameX[] = {1, 0, 0}, y[] = {0, 1, 0}, sameZ[] = {0, 0, 1};
    double alpha, beta;
    AnglesFromAxes3d(sameX, y, sameZ, &alpha, &beta);
    EXPECT_DOUBLE_EQ(alpha, kPi / 2);
    EXPECT_DOUBLE_EQ(beta, kPi / 2);
    // Only the third axis differs from the call above, yet both angles drop from a right angle to
    // 0. Its length is √2, so the input need not be of unit length.
    const double tiltedZ[] = {0, 1, 1};
    AnglesFromAxes3d(sameX, y, tiltedZ, &alpha, &beta);
    EXPECT_NEAR(alpha, 0, 1e-12);
    EXPECT_NEAR(beta, 0, 1e-12);
}

TEST(SpaceVectors, PointOnSegmentInThePlaneAndInSpace) {
    const double s[] = {0, 0, 0}, e[] = {10, 0, 0};
    struct Case {
        // The tolerance of 0.1 also reaches past the ends: x = 10.04 is still on the segment, 10.2
        // is not.
        double q[3];
        int on;
    } cases[] = {
        {{5, 0.05, 0}, 1}, {{5, 0.5, 0}, 0}, {{10.04, 0, 0}, 1}, {{10.2, 0, 0}, 0}, {{-0.05, 0, 0}, 1},
        {{11, 0, 0}, 0},
        {{5, 0, 0.05}, 1},  // out of the plane: the space test
        {{10.05, 0, 1e-3}, 1}, {{-0.2, 0, 1e-3}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointOnSegment3d(s, e, c.q, 0.1, -1, -1), c.on) << c.q[0] << "," << c.q[1] << "," << c.q[2];
    // Seen from above this segment shrinks to a point, so the answer has to come from the distance
    // in space: 0.05 is within the tolerance, 1 is not.
    const double up[] = {0, 0, 10}, q[] = {0.05, 0, 5}, off[] = {1, 0, 5};
    EXPECT_EQ(PointOnSegment3d(s, up, q, 0.1, -1, -1), 1);
    EXPECT_EQ(PointOnSegment3d(s, up, off, 0.1, -1, -1), 0);
    const float fs[] = {0, 0, 0}, fe[] = {10, 10, 0}, fq[] = {5, 5.05f, 0};
    EXPECT_EQ(PointOnSegment3f(fs, fe, fq, 0.1f, -1, -1), 1);
}

TEST(ColorPalette, EntriesFollowTheRule) {
    struct Case {
        // Indices outside 0 to 255 take the colour of the nearer end: -5 gives the black of 0 and
        // 300 the white of 255. Entries 45 and 65 are the same colour with red and green
        // exchanged.
        int index, red, green, blue;
    } cases[] = {
        {0, 0, 0, 0},       {7, 255, 255, 255}, {8, 162, 162, 162}, {10, 255, 0, 0},    {11, 255, 191, 191},
        {12, 237, 0, 0},    {13, 237, 161, 161}, {19, 164, 82, 82},  {20, 255, 63, 0},   {45, 216, 195, 130},
        {65, 195, 216, 130}, {140, 0, 191, 255}, {249, 164, 82, 102}, {250, 93, 93, 93}, {255, 255, 255, 255},
        {-5, 0, 0, 0},      {300, 255, 255, 255},
    };
    for (const Case& c : cases) {
        int r, g, b;
        AciToRgb(c.index, &r, &g, &b);
        EXPECT_EQ(r, c.red) << c.index;
        EXPECT_EQ(g, c.green) << c.index;
        EXPECT_EQ(b, c.blue) << c.index;
    }
    // Starting at -1, which is no channel value, shows that all three are written. The low byte
    // 0x80 is 128, the blue expected.
    int r = -1, g = -1, b = -1;
    HueRampToRgb(0x0280, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 128);
    HueRampToRgb(0x0700, &r, &g, &b);
    EXPECT_EQ(b, 128);  // unchanged
}

TEST(ColorPalette, NearestColorIndexCascade) {
    struct Case {
        // Red and white also occur at 10 and 255 in the table above, but the lower indices 1 and 7
        // are expected here.
        int red, green, blue, index;
    } cases[] = {{255, 0, 0, 1},     {0, 0, 0, 0},       {255, 255, 255, 7},
                 {250, 250, 250, 253}, {128, 128, 128, 95}, {10, 20, 30, 178}};
    for (const Case& c : cases)
        EXPECT_EQ(NearestColorIndex(c.red, c.green, c.blue), c.index) << c.red << "," << c.green << "," << c.blue;
    std::string text;
    NearestColorIndexText(128, 128, 128, &text);
    EXPECT_EQ(text, "95");
}

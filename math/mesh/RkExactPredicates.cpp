#include "math/mesh/RkExactPredicates.h"

#include "math/mesh/RkPredicateStages.h"

#include <cmath>
#include <vector>

namespace RkWqdGeo {

namespace {

using predicate_stage::kEpsilon;
using predicate_stage::SignOf;

// Error-free transformations and expansion arithmetic after Shewchuk, "Adaptive
// Precision Floating-Point Arithmetic and Fast Robust Geometric Predicates"
// (1997). They rely on IEEE double rounding to nearest without fused
// multiply-add contraction (the library is built with -ffp-contract=off).

constexpr double kSplitter = 0x1p27 + 1.0;

inline void TwoSum(double a, double b, double& sum, double& tail) {
    sum = a + b;
    const double bPart = sum - a;
    const double aPart = sum - bPart;
    tail = (a - aPart) + (b - bPart);
}

inline void TwoDiff(double a, double b, double& diff, double& tail) {
    diff = a - b;
    const double bPart = a - diff;
    const double aPart = diff + bPart;
    tail = (a - aPart) + (bPart - b);
}

inline void SplitHalves(double a, double& hi, double& lo) {
    const double c = kSplitter * a;
    const double big = c - a;
    hi = c - big;
    lo = a - hi;
}

inline void TwoProduct(double a, double b, double& product, double& tail) {
    product = a * b;
    double aHi, aLo, bHi, bLo;
    SplitHalves(a, aHi, aLo);
    SplitHalves(b, bHi, bLo);
    const double err1 = product - aHi * bHi;
    const double err2 = err1 - aLo * bHi;
    const double err3 = err2 - aHi * bLo;
    tail = aLo * bLo - err3;
}

// An exact value held as a sum of nonoverlapping doubles in increasing
// magnitude, zero components left out (a zero value is one zero component).
template <int N>
struct Expansion {
    double c[N];
    int n = 0;

    void Push(double v) { c[n++] = v; }
    int Sign() const { return c[n - 1] > 0.0 ? 1 : (c[n - 1] < 0.0 ? -1 : 0); }
};

Expansion<2> ExactDiff(double a, double b) {
    Expansion<2> r;
    double diff, tail;
    TwoDiff(a, b, diff, tail);
    if (tail != 0.0)
        r.Push(tail);
    r.Push(diff);
    return r;
}

// h = e + sign * f (each at least one component), merging the components by magnitude; h's length.
int SumComponents(double const* e, int en, double const* f, int fn, double sign, double* h) {
    int i = 0, j = 0, hn = 0;
    auto takeE = [&] {
        if (j == fn)
            return true;
        if (i == en)
            return false;
        const double fj = sign * f[j];
        return (fj > e[i]) == (fj > -e[i]);
    };
    double q = takeE() ? e[i++] : sign * f[j++];
    while (i < en || j < fn) {
        const double g = takeE() ? e[i++] : sign * f[j++];
        double sum, tail;
        TwoSum(q, g, sum, tail);
        if (tail != 0.0)
            h[hn++] = tail;
        q = sum;
    }
    if (q != 0.0 || hn == 0)
        h[hn++] = q;
    return hn;
}

template <int A, int B>
Expansion<A + B> ExactSum(Expansion<A> const& e, Expansion<B> const& f, double sign = 1.0) {
    Expansion<A + B> r;
    r.n = SumComponents(e.c, e.n, f.c, f.n, sign, r.c);
    return r;
}

template <int A>
Expansion<2 * A> ExactScale(Expansion<A> const& e, double b) {
    Expansion<2 * A> r;
    double q, tail;
    TwoProduct(e.c[0], b, q, tail);
    if (tail != 0.0)
        r.Push(tail);
    for (int i = 1; i < e.n; ++i) {
        double hi, lo, sum;
        TwoProduct(e.c[i], b, hi, lo);
        TwoSum(q, lo, sum, tail);
        if (tail != 0.0)
            r.Push(tail);
        TwoSum(hi, sum, q, tail);
        if (tail != 0.0)
            r.Push(tail);
    }
    if (q != 0.0 || r.n == 0)
        r.Push(q);
    return r;
}

template <int A, int B>
Expansion<2 * A * B> ExactProduct(Expansion<A> const& e, Expansion<B> const& f) {
    Expansion<2 * A * B> r;
    Expansion<2 * A> first = ExactScale(e, f.c[0]);
    for (int i = 0; i < first.n; ++i)
        r.Push(first.c[i]);
    for (int j = 1; j < f.n; ++j) {
        const Expansion<2 * A> part = ExactScale(e, f.c[j]);
        const Expansion<2 * A * B + 2 * A> sum = ExactSum(r, part);
        // The exact product has at most 2AB components after zero removal at every step.
        r.n = 0;
        for (int i = 0; i < sum.n; ++i)
            r.Push(sum.c[i]);
    }
    return r;
}

// (a - c) x (b - c) exactly.
Expansion<16> CrossExact(double ax, double ay, double bx, double by, double cx, double cy) {
    const Expansion<2> acx = ExactDiff(ax, cx), bcy = ExactDiff(by, cy);
    const Expansion<2> acy = ExactDiff(ay, cy), bcx = ExactDiff(bx, cx);
    return ExactSum(ExactProduct(acx, bcy), ExactProduct(acy, bcx), -1.0);
}

}  // namespace

namespace predicate_stage {

int Orient2DExact(double ax, double ay, double bx, double by, double cx, double cy) {
    return CrossExact(ax, ay, bx, by, cx, cy).Sign();
}

int InCircle2DExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const Expansion<2> adx = ExactDiff(ax, dx), ady = ExactDiff(ay, dy);
    const Expansion<2> bdx = ExactDiff(bx, dx), bdy = ExactDiff(by, dy);
    const Expansion<2> cdx = ExactDiff(cx, dx), cdy = ExactDiff(cy, dy);
    const Expansion<16> bc = ExactSum(ExactProduct(bdx, cdy), ExactProduct(cdx, bdy), -1.0);
    const Expansion<16> ca = ExactSum(ExactProduct(cdx, ady), ExactProduct(adx, cdy), -1.0);
    const Expansion<16> ab = ExactSum(ExactProduct(adx, bdy), ExactProduct(bdx, ady), -1.0);
    const Expansion<16> aLift = ExactSum(ExactProduct(adx, adx), ExactProduct(ady, ady));
    const Expansion<16> bLift = ExactSum(ExactProduct(bdx, bdx), ExactProduct(bdy, bdy));
    const Expansion<16> cLift = ExactSum(ExactProduct(cdx, cdx), ExactProduct(cdy, cdy));
    return ExactSum(ExactSum(ExactProduct(aLift, bc), ExactProduct(bLift, ca)), ExactProduct(cLift, ab)).Sign();
}

}  // namespace predicate_stage

int Orient2D(double ax, double ay, double bx, double by, double cx, double cy) {
    return predicate_stage::Orient2D(ax, ay, bx, by, cx, cy);
}

int Orient2D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return Orient2D(a.x, a.y, b.x, b.y, c.x, c.y);
}

int InCircle2D(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    // The stage the triangulator's insertion uses, so that its answers are checked here as well.
    const double a[2] = {ax, ay}, b[2] = {bx, by}, c[2] = {cx, cy};
    return predicate_stage::InCircle2DPairs(a, b, c, dx, dy);
}

int InCircle2D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d const& d) {
    return InCircle2D(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

int RingOrientation(std::vector<CRkPoint3d> const& ring) {
    const size_t n = ring.size();
    if (n < 3)
        return 0;
    // Twice the area as a fan from the first vertex: each term is (v[i] - v[0]) x (v[i+1] - v[0]).
    CRkPoint3d const& o = ring[0];
    double sum = 0.0, permanent = 0.0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const double left = (ring[i].x - o.x) * (ring[i + 1].y - o.y);
        const double right = (ring[i].y - o.y) * (ring[i + 1].x - o.x);
        sum += left - right;
        permanent += std::abs(left) + std::abs(right);
    }
    // Each term is within 4 epsilon of its permanent, and the sum adds at most n epsilon more.
    const double bound = 2.0 * (static_cast<double>(n) + 8.0) * kEpsilon * permanent;
    if (sum > bound || -sum > bound)
        return SignOf(sum);
    if (sum != sum || permanent != permanent)
        return 0;
    std::vector<double> total{0.0}, next;
    for (size_t i = 1; i + 1 < n; ++i) {
        const Expansion<16> term = CrossExact(ring[i].x, ring[i].y, ring[i + 1].x, ring[i + 1].y, o.x, o.y);
        next.resize(total.size() + static_cast<size_t>(term.n));
        next.resize(static_cast<size_t>(
            SumComponents(total.data(), static_cast<int>(total.size()), term.c, term.n, 1.0, next.data())));
        total.swap(next);
    }
    return SignOf(total.back());
}

}  // namespace RkWqdGeo

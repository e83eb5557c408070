#include "math/mesh/RkGeoConvex.h"

#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkPredicateStages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Below this many points the hull is taken over all of them: the filter
// would cost more than it saves.
constexpr size_t kConvexFilterMinimum = 2048;

// At most this many coarse ranges of y in the first pass of the sort.
constexpr size_t kConvexCoarseRanges = 2048;

// The relative error bound of the floating-point orientation determinant
// (the one the exact predicate filters with).
constexpr double kConvexOrientBound = (3.0 + 16.0 * std::numeric_limits<double>::epsilon() / 2.0) *
                                      (std::numeric_limits<double>::epsilon() / 2.0);

// True only when c lies certainly and strictly left of a -> b; false when
// it does not or rounding leaves the sign in doubt.
inline bool convexCertainlyLeft(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    return det > kConvexOrientBound * (std::fabs(left) + std::fabs(right));
}

// The (y, x) order of ComparePt, for points and the sorted entries below alike.
template <typename A, typename B>
bool convexLessYX(A const& a, B const& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// Whether two neighbours in (y, x) order count as one plan position.
template <typename A, typename B>
inline bool convexSamePosition(A const& previous, B const& next) {
    return std::fabs(next.x - previous.x) < 1e-6 && std::fabs(next.y - previous.y) < 1e-6;
}

// A point of the input in the sorted list of a large hull: its plan position and its place in the input
// (which gives its height back at the end, and orders points at one position as the input does).
// Made without values, so that sizing the list to the count writes nothing: every entry is written once
// by the sort.
struct ConvexEntry {
    ConvexEntry() {}
    ConvexEntry(double px, double py, uint32_t place) : x(px), y(py), at(place) {}
    double x, y;
    uint32_t at;
};

// The entries of the points of pts for which keep(point) is true, in (y, x) order, points at one (y, x) in
// their input order: what std::stable_sort by ComparePt gives on a copy of them. The entries are written
// straight into a few thousand coarse ranges of y, in order; each coarse range is then spread over fine
// ranges made for about four points each, and each fine range is sorted by (y, x, place). Every point is
// read twice and written once from the input, each pass writes to few enough places at a time to stay in
// cache, and the sorts run on a few entries at a time. False when a kept point's x or y is not finite
// (NaN has no place in the order) or there are too many points to number.
template <typename Keep>
bool convexSortedEntries(std::vector<CRkPoint3d> const& pts, Keep keep, std::vector<ConvexEntry>& entries) {
    entries.clear();
    if (pts.size() >= (size_t{1} << 32))
        return false;
    std::vector<uint64_t> kept((pts.size() + 63) / 64, 0);
    size_t count = 0;
    double yMin = std::numeric_limits<double>::infinity(), yMax = -yMin;
    for (size_t i = 0; i < pts.size(); ++i) {
        CRkPoint3d const& q = pts[i];
        if (!keep(q))
            continue;
        if (!std::isfinite(q.x) || !std::isfinite(q.y))
            return false;
        kept[i / 64] |= uint64_t{1} << (i % 64);
        ++count;
        yMin = std::min(yMin, q.y);
        yMax = std::max(yMax, q.y);
    }
    if (count == 0)
        return true;
    // Fine ranges of y made for about four points each; y - yMin and the scaling only grow with y, so the
    // range does; the last range takes the top.
    const size_t fine = std::max<size_t>(1, count / 4);
    const double span = yMax - yMin;
    const double scale = std::isfinite(span) && span > 0.0 ? static_cast<double>(fine) / span : 0.0;
    auto fineOf = [&](double y) {
        const double at = (y - yMin) * scale;
        return at < static_cast<double>(fine) ? static_cast<size_t>(at) : fine - 1;
    };
    // The fine ranges are gathered in runs of 2^shift: few enough coarse ranges that the places the first
    // pass writes to stay in cache.
    int shift = 0;
    while ((fine >> shift) > kConvexCoarseRanges)
        ++shift;
    const size_t coarse = ((fine - 1) >> shift) + 1;
    auto forEachKept = [&](auto visit) {
        for (size_t w = 0; w < kept.size(); ++w) {
            for (uint64_t bits = kept[w]; bits != 0; bits &= bits - 1)
                visit(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
        }
    };
    std::vector<uint32_t> start(coarse + 1, 0);
    forEachKept([&](size_t i) { ++start[(fineOf(pts[i].y) >> shift) + 1]; });
    for (size_t c = 0; c < coarse; ++c)
        start[c + 1] += start[c];
    entries.resize(count);
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        forEachKept([&](size_t i) {
            CRkPoint3d const& q = pts[i];
            entries[next[fineOf(q.y) >> shift]++] = ConvexEntry{q.x, q.y, static_cast<uint32_t>(i)};
        });
    }
    auto less = [](ConvexEntry const& a, ConvexEntry const& b) {
        return a.y < b.y || (a.y == b.y && (a.x < b.x || (!(b.x < a.x) && a.at < b.at)));
    };
    // Each coarse range, in cache, is spread over its fine ranges in a scratch list (keeping the order),
    // each fine range is sorted, and the range is copied back.
    const size_t mask = (size_t{1} << shift) - 1;
    std::vector<uint32_t> subStart(mask + 2), subNext(mask + 1);
    std::vector<ConvexEntry> scratch;
    for (size_t c = 0; c < coarse; ++c) {
        ConvexEntry* const from = entries.data() + start[c];
        const size_t n = start[c + 1] - start[c];
        if (n < 2)
            continue;
        if (shift == 0) {
            std::sort(from, from + n, less);
            continue;
        }
        std::fill(subStart.begin(), subStart.end(), 0);
        for (size_t k = 0; k < n; ++k)
            ++subStart[(fineOf(from[k].y) & mask) + 1];
        for (size_t f = 0; f <= mask; ++f)
            subStart[f + 1] += subStart[f];
        std::copy(subStart.begin(), subStart.end() - 1, subNext.begin());
        if (scratch.size() < n)
            scratch.resize(n);
        for (size_t k = 0; k < n; ++k)
            scratch[subNext[fineOf(from[k].y) & mask]++] = from[k];
        for (size_t f = 0; f <= mask; ++f) {
            if (subStart[f + 1] - subStart[f] > 1)
                std::sort(scratch.data() + subStart[f], scratch.data() + subStart[f + 1], less);
        }
        std::copy(scratch.data(), scratch.data() + n, from);
    }
    return true;
}

// The hull of points already sorted by (y, x), from the sorted order on:
// near-duplicates dropped, then the rising and the falling chain. `pushes`
// counts the points the falling chain took in.
template <typename Point, typename TurnsClockwise>
void convexChains(std::vector<Point>& p, std::vector<uint32_t>& stack, int& pushes, TurnsClockwise turnsClockwise) {
    // Keep the first point of each run of points at their predecessor's plan position (within 1e-6 on x
    // and y; the height plays no part in the hull). Compaction writes only below i, so p[i - 1] is still
    // the sorted predecessor.
    size_t kept = 1;
    for (size_t i = 1; i < p.size(); ++i) {
        if (convexSamePosition(p[i - 1], p[i]))
            continue;
        p[kept++] = p[i];
    }
    p.resize(kept);
    stack.clear();
    pushes = 0;
    const size_t m = p.size();
    if (m < 2)
        return;
    stack.reserve(m + 1);
    stack.push_back(0);
    stack.push_back(1);
    for (size_t i = 2; i < m; ++i) {
        while (stack.size() >= 2 && turnsClockwise(p[stack[stack.size() - 2]], p[stack.back()], p[i]))
            stack.pop_back();
        stack.push_back(static_cast<uint32_t>(i));
    }
    std::vector<char> used(m, 0);
    for (size_t k = 1; k < stack.size(); ++k)
        used[stack[k]] = 1;
    for (size_t i = m; i-- > 0;) {
        if (used[i])
            continue;
        while (stack.size() >= 2 && turnsClockwise(p[stack[stack.size() - 2]], p[stack.back()], p[i]))
            stack.pop_back();
        stack.push_back(static_cast<uint32_t>(i));
        ++pushes;
    }
}

// The polygon of the points extreme in eight directions (a subset of the
// hull's vertices, counter-clockwise) and a box certainly inside it, used to
// drop points strictly inside the hull before sorting.
class ConvexInnerPolygon {
public:
    // False when the extremes do not span an area the filter can use.
    bool build(std::vector<CRkPoint3d> const& pts) {
        // Directions in counter-clockwise order from -y: the point of least y, of greatest x - y,
        // greatest x, greatest x + y, greatest y, least x - y, least x, least x + y.
        size_t best[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        double score[8];
        for (int d = 0; d < 8; ++d)
            score[d] = directionScore(d, pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) {
            for (int d = 0; d < 8; ++d) {
                const double s = directionScore(d, pts[i]);
                if (s > score[d]) {
                    score[d] = s;
                    best[d] = i;
                }
            }
        }
        mCount = 0;
        int vertexOf[8];
        for (int d = 0; d < 8; ++d) {
            CRkPoint3d const& v = pts[best[d]];
            if (mCount > 0 && v.x == mX[mCount - 1] && v.y == mY[mCount - 1]) {
                vertexOf[d] = mCount - 1;
                continue;
            }
            vertexOf[d] = mCount;
            mX[mCount] = v.x;
            mY[mCount] = v.y;
            ++mCount;
        }
        while (mCount > 1 && mX[mCount - 1] == mX[0] && mY[mCount - 1] == mY[0])
            --mCount;
        if (mCount < 3)
            return false;
        // Every vertex must turn strictly left, or the filter is not used.
        for (int i = 0; i < mCount; ++i) {
            const int j = (i + 1) % mCount, k = (i + 2) % mCount;
            if (!convexCertainlyLeft(mX[i], mY[i], mX[j], mY[j], mX[k], mY[k]))
                return false;
        }
        // The edge a point outside is most likely beyond: the one leaving the extreme of the eighth of the
        // plane (around the vertices' mean) the point lies in. Only the work done depends on it, never the
        // answer.
        mCenterX = 0.0;
        mCenterY = 0.0;
        for (int i = 0; i < mCount; ++i) {
            mCenterX += mX[i] / mCount;
            mCenterY += mY[i] / mCount;
        }
        constexpr int kDirectionOfEighth[8] = {2, 3, 5, 4, 1, 0, 6, 7};
        for (int e = 0; e < 8; ++e) {
            const int v = vertexOf[kDirectionOfEighth[e]];
            mFirstEdge[e] = v < mCount ? v : 0;
        }
        // The centre is inside a polygon turning left at every vertex, unless rounding put it out of a
        // very thin one; that is decided by the edges alone.
        mCenterInside = false;
        mCenterInside = insideByEdges(mCenterX, mCenterY);
        // The box spanned by the vertices' inner coordinates, drawn in towards the centre until its
        // corners are certainly inside (then the whole closed box is): its corners lie at or next to the
        // polygon's vertices, so as it stands it is seldom inside.
        double loX = -std::numeric_limits<double>::infinity(), hiX = std::numeric_limits<double>::infinity();
        double loY = loX, hiY = hiX;
        for (int d = 0; d < 8; ++d) {
            CRkPoint3d const& v = pts[best[d]];
            if (d == 5 || d == 6 || d == 7) loX = std::max(loX, v.x);
            if (d == 1 || d == 2 || d == 3) hiX = std::min(hiX, v.x);
            if (d == 7 || d == 0 || d == 1) loY = std::max(loY, v.y);
            if (d == 3 || d == 4 || d == 5) hiY = std::min(hiY, v.y);
        }
        mHasBox = false;
        for (double keep : {1.0, 0.96875, 0.9375, 0.875, 0.75, 0.5}) {
            mBoxLoX = mCenterX + keep * (loX - mCenterX);
            mBoxHiX = mCenterX + keep * (hiX - mCenterX);
            mBoxLoY = mCenterY + keep * (loY - mCenterY);
            mBoxHiY = mCenterY + keep * (hiY - mCenterY);
            if (mBoxLoX < mBoxHiX && mBoxLoY < mBoxHiY && insideByEdges(mBoxLoX, mBoxLoY) &&
                insideByEdges(mBoxHiX, mBoxLoY) && insideByEdges(mBoxHiX, mBoxHiY) && insideByEdges(mBoxLoX, mBoxHiY)) {
                mHasBox = true;
                break;
            }
        }
        return true;
    }

    // True only for points certainly strictly inside the polygon.
    bool strictlyInside(double x, double y) const {
        return (mHasBox && x >= mBoxLoX && x <= mBoxHiX && y >= mBoxLoY && y <= mBoxHiY) || insideByEdges(x, y);
    }

private:
    // True only for points certainly strictly inside the polygon, decided by its edges.
    bool insideByEdges(double x, double y) const {
        // A point outside is mostly beyond the edge of its eighth, tested first. A point left of it that
        // lies between the rays from the centre through the edge's ends is inside the triangle of the
        // centre and the edge; any other is tested against all edges.
        const int e = mFirstEdge[eighthOf(x, y)];
        if (!leftOfEdge(e, x, y))
            return false;
        const int f = e + 1 == mCount ? 0 : e + 1;
        if (mCenterInside && convexCertainlyLeft(mCenterX, mCenterY, mX[e], mY[e], x, y) &&
            convexCertainlyLeft(mX[f], mY[f], mCenterX, mCenterY, x, y))
            return true;
        for (int i = 0; i < mCount; ++i) {
            if (!leftOfEdge(i, x, y))
                return false;
        }
        return true;
    }

    bool leftOfEdge(int i, double x, double y) const {
        const int j = i + 1 == mCount ? 0 : i + 1;
        return convexCertainlyLeft(mX[i], mY[i], mX[j], mY[j], x, y);
    }

    // Which eighth of the plane around the centre (x, y) lies in, counted as kDirectionOfEighth reads it:
    // below the centre or not, left of it or not, nearer the vertical than the horizontal or not.
    int eighthOf(double x, double y) const {
        const double dx = x - mCenterX, dy = y - mCenterY;
        return (dy < 0.0 ? 4 : 0) | (dx < 0.0 ? 2 : 0) | (std::fabs(dx) < std::fabs(dy) ? 1 : 0);
    }

    static double directionScore(int d, CRkPoint3d const& p) {
        switch (d) {
        case 0: return -p.y;
        case 1: return p.x - p.y;
        case 2: return p.x;
        case 3: return p.x + p.y;
        case 4: return p.y;
        case 5: return p.y - p.x;
        case 6: return -p.x;
        default: return -p.x - p.y;
        }
    }

    double mX[8] = {};
    double mY[8] = {};
    int mCount = 0;
    double mCenterX = 0.0, mCenterY = 0.0;
    bool mCenterInside = false;
    int mFirstEdge[8] = {};
    bool mHasBox = false;
    double mBoxLoX = 0.0, mBoxHiX = 0.0, mBoxLoY = 0.0, mBoxHiY = 0.0;
};

// True when dropping the points strictly inside `inner` leaves every kept
// point's near-duplicate decision as the whole set gives it. A kept point is
// compared with its predecessor in (y, x) order; where that predecessor was a
// dropped point, the decision against the kept point before it must be the
// same. Only a dropped point less than 1e-6 below a kept one in y can make a
// difference; bins over y find the few dropped points worth that look.
template <typename Point>
bool convexFilterKeepsRuns(std::vector<CRkPoint3d> const& all, std::vector<Point> const& keptSorted,
                           ConvexInnerPolygon const& inner) {
    constexpr double kWindow = 2e-6;  // 1e-6 with a margin for rounding
    const double yMin = keptSorted.front().y, yMax = keptSorted.back().y;
    const double span = yMax - yMin;
    if (!std::isfinite(span) || span <= 0.0)
        return false;
    const double binCount = std::min(static_cast<double>(keptSorted.size()) * 32.0, span / (2.0 * kWindow));
    if (!(binCount >= 16.0))
        return false;
    const size_t bins = static_cast<size_t>(binCount);
    const double scale = static_cast<double>(bins) / span;
    auto binOf = [&](double y) {
        const double at = (y - yMin) * scale;
        if (!(at > 0.0))
            return size_t{0};
        return std::min(bins - 1, static_cast<size_t>(at));
    };
    std::vector<uint64_t> marked((bins + 63) / 64, 0);
    for (Point const& c : keptSorted) {
        for (size_t b = binOf(c.y - kWindow), last = binOf(c.y); b <= last; ++b)
            marked[b / 64] |= uint64_t{1} << (b % 64);
    }
    // For each kept point, the last dropped point close below it in (y, x) order.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> droppedBefore;
    for (size_t i = 0; i < all.size(); ++i) {
        CRkPoint3d const& q = all[i];
        if (!(q.y >= yMin && q.y <= yMax))
            continue;  // outside the kept points' rows: never dropped
        const size_t b = binOf(q.y);
        if (!(marked[b / 64] >> (b % 64) & 1u) || !inner.strictlyInside(q.x, q.y))
            continue;
        const size_t next = static_cast<size_t>(
            std::lower_bound(keptSorted.begin(), keptSorted.end(), q,
                             [](Point const& k, CRkPoint3d const& v) { return convexLessYX(k, v); }) -
            keptSorted.begin());
        if (next == keptSorted.size() || keptSorted[next].y - q.y > kWindow)
            continue;
        if (droppedBefore.empty())
            droppedBefore.assign(keptSorted.size(), kNone);
        size_t& last = droppedBefore[next];
        if (last == kNone || convexLessYX(all[last], q))
            last = i;
    }
    for (size_t k = 0; k < droppedBefore.size(); ++k) {
        if (droppedBefore[k] == kNone)
            continue;
        CRkPoint3d const& dropped = all[droppedBefore[k]];
        if (k > 0 && convexLessYX(dropped, keptSorted[k - 1]))
            continue;  // the kept point before stays the predecessor
        const bool wholeSetJoins = convexSamePosition(dropped, keptSorted[k]);
        const bool keptJoins = k > 0 && convexSamePosition(keptSorted[k - 1], keptSorted[k]);
        if (wholeSetJoins != keptJoins)
            return false;
    }
    return true;
}
}  // namespace

CRkGeoConvex::CRkGeoConvex() = default;

CRkGeoConvex::~CRkGeoConvex() = default;

int CRkGeoConvex::Multi(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    // Exactly decided: a fixed margin would keep inner points of small or far-out data and drop
    // nothing that is truly on an edge.
    return RkWqdGeo::Orient2D(a, b, c) < 0 ? 1 : 0;
}

bool CRkGeoConvex::ComparePt(CRkPoint3d const& a, CRkPoint3d const& b) {
    return convexLessYX(a, b);
}

// Large inputs first drop the points strictly inside the polygon of their
// extremes in eight directions, which can never be hull vertices, and sort
// only the rest. The answer is the one the whole set gives: the filtered run
// is used only when no dropped point could have changed which neighbours
// count as one position (a dropped point lying less than 1e-6 below a kept
// one in y) and when it decides the result code by itself; otherwise the
// whole set is sorted. Large inputs are sorted as entries of position and
// input place in buckets of y; the heights come back from the input for the
// hull's points only.
int CRkGeoConvex::Convex(std::vector<CRkPoint3d> const& pts, std::vector<CRkPoint3d>& hull) {
    if (pts.size() < 2)
        return 0;
    std::vector<uint32_t> stack;
    int pushes = 0;
    // Multi's test, on anything with a plan position.
    auto turnsClockwise = [](auto const& a, auto const& b, auto const& c) {
        return RkWqdGeo::predicate_stage::Orient2D(a.x, a.y, b.x, b.y, c.x, c.y) < 0;
    };
    if (pts.size() >= kConvexFilterMinimum) {
        std::vector<ConvexEntry> sorted;
        bool decided = false, sortable = true;
        ConvexInnerPolygon inner;
        if (inner.build(pts)) {
            sortable = convexSortedEntries(pts, [&inner](CRkPoint3d const& q) { return !inner.strictlyInside(q.x, q.y); },
                                           sorted);
            if (sortable && sorted.size() < pts.size()) {
                decided = convexFilterKeepsRuns(pts, sorted, inner);
                if (decided) {
                    convexChains(sorted, stack, pushes, turnsClockwise);
                    // A dropped point would have been taken in by the falling chain too, so the result
                    // code is settled only when the kept points already give 1.
                    decided = pushes > 1;
                }
            } else if (sortable) {
                convexChains(sorted, stack, pushes, turnsClockwise);
                decided = true;
            }
        }
        if (sortable && !decided) {
            sortable = convexSortedEntries(pts, [](CRkPoint3d const&) { return true; }, sorted);
            if (sortable)
                convexChains(sorted, stack, pushes, turnsClockwise);
        }
        if (sortable) {
            if (sorted.size() < 2)
                return 0;
            // The hull's points written once into storage had at once (all of them on a circle). They are
            // read from the input in hull order, which is no order there: each is asked for a few points
            // ahead, so that the reads overlap instead of waiting for memory one by one.
            constexpr size_t kAhead = 16;
            const size_t count = stack.size() - 1;
            hull.clear();
            hull.reserve(count);
            for (size_t k = 0; k < count; ++k) {
                if (k + kAhead < count)
                    __builtin_prefetch(&pts[sorted[stack[k + kAhead]].at]);
                hull.push_back(pts[sorted[stack[k]].at]);
            }
            return pushes > 1 ? 1 : 0;
        }
    }
    // Few points, or points whose y has no place in the order: the whole set, sorted as it is.
    std::vector<CRkPoint3d> p(pts.begin(), pts.end());
    std::stable_sort(p.begin(), p.end(), [](CRkPoint3d const& a, CRkPoint3d const& b) { return convexLessYX(a, b); });
    convexChains(p, stack, pushes, turnsClockwise);
    if (p.size() < 2)
        return 0;
    hull.clear();
    hull.reserve(stack.size() - 1);
    for (size_t k = 0; k + 1 < stack.size(); ++k)
        hull.push_back(p[stack[k]]);
    return pushes > 1 ? 1 : 0;
}

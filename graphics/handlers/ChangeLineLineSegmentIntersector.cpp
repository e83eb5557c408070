#include "graphics/handlers/ChangeLineLineSegmentIntersector.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/Notify>
#include <osg/TriangleFunctor>
#include <osg/io_utils>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace LineSegmentIntersectorUtils {

// One triangle hit of the single-precision triangle test: the triangle's
// number, unit normal, and its corners A, B, C with their barycentric weights
// (a corner's address is null when it is not known).
struct TriangleHit {
    unsigned int index = 0;
    osg::Vec3 normal;
    float r1 = 0.0f;
    const osg::Vec3* v1 = nullptr;
    float r2 = 0.0f;
    const osg::Vec3* v2 = nullptr;
    float r3 = 0.0f;
    const osg::Vec3* v3 = nullptr;
};

// The triangle test, driven by osg::TriangleFunctor: records, by ratio along
// its segment, each triangle that the segment crosses. Triangles are numbered
// in the order they arrive, from 0.
class TriangleIntersector {
public:
    typedef std::multimap<float, TriangleHit> TriangleHits;

    // Starts over with the segment s-e (taken to single precision); with
    // `limitOneIntersection` only the first hit is recorded.
    void set(const osg::Vec3d& s, const osg::Vec3d& e, bool limitOneIntersection = false);

    // Tests the next triangle (corners A, B, C); its number is the count of
    // triangles seen before it.
    void operator()(const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3);
    // Tests a triangle of the given number without counting it; corner
    // addresses are recorded as given. A triangle whose weights come out as
    // not-a-number is reported on the warning stream and rejected.
    void test(unsigned int index, const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3);

    bool hit() const { return _hit; }
    const TriangleHits& hits() const { return _thl; }

private:
    // The weight of corner c from the edge a-b opposite it: the segment's start
    // must lie on c's side of the plane through the edge and the direction
    // (false, the triangle missed, when not), and on the edge it weighs 0;
    // false too when the start is off the edge but the triangle has no width
    // across it.
    bool edgeWeight(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c, float& weight) const;

    osg::Vec3 _s;
    osg::Vec3 _d;
    float _length = 0.0f;
    int _index = 0;
    bool _hit = false;
    bool _limitOneIntersection = false;
    TriangleHits _thl;
};

}  // namespace LineSegmentIntersectorUtils

using LineSegmentIntersectorUtils::TriangleHit;
using LineSegmentIntersectorUtils::TriangleIntersector;

namespace {

// Whether the segment s-e meets the box (grown by a small margin, so that a
// flat box still counts): the k-d tree search skips the cells it misses.
bool segmentMeetsPickBox(const osg::Vec3d& s, const osg::Vec3d& e, const osg::BoundingBox& box) {
    if (!box.valid()) return false;
    double low = 0.0;
    double high = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double margin = 1e-6 * (1.0 + std::fabs(box._min[axis]) + std::fabs(box._max[axis]));
        const double boxMin = box._min[axis] - margin;
        const double boxMax = box._max[axis] + margin;
        const double delta = e[axis] - s[axis];
        if (delta == 0.0) {
            if (s[axis] < boxMin || s[axis] > boxMax) return false;
            continue;
        }
        double t0 = (boxMin - s[axis]) / delta;
        double t1 = (boxMax - s[axis]) / delta;
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high) return false;
    }
    return true;
}

// The vertex index of a corner address within the vertex array; false when
// the address lies outside it.
bool cornerIndex(const osg::Vec3Array& vertices, const osg::Vec3* corner, unsigned int& index) {
    if (!corner || vertices.empty()) return false;
    const auto first = reinterpret_cast<std::uintptr_t>(&vertices.front());
    const auto at = reinterpret_cast<std::uintptr_t>(corner);
    if (at < first) return false;
    const std::uintptr_t offset = (at - first) / sizeof(osg::Vec3);
    if (offset >= vertices.size()) return false;
    index = static_cast<unsigned int>(offset);
    return true;
}

// The k-d tree search: the tree hands over the primitives of the cells that
// the segment meets; triangles (and quads, as two triangles) go through the
// same triangle test as the drawables without a tree, numbered by the tree's
// primitive index. Points and lines are never hit.
struct KdTreeTriangleSearch {
    TriangleIntersector& tests;
    osg::Vec3d s;
    osg::Vec3d e;

    bool enter(const osg::BoundingBox& box) { return segmentMeetsPickBox(s, e, box); }
    void leave() {}
    void intersect(const osg::Vec3Array*, unsigned int, unsigned int) {}
    void intersect(const osg::Vec3Array*, unsigned int, unsigned int, unsigned int) {}
    void intersect(const osg::Vec3Array* vertices, unsigned int primitive, unsigned int p0, unsigned int p1,
                   unsigned int p2) {
        const std::size_t count = vertices->size();
        if (p0 >= count || p1 >= count || p2 >= count) return;
        tests.test(primitive, (*vertices)[p0], (*vertices)[p1], (*vertices)[p2]);
    }
    void intersect(const osg::Vec3Array* vertices, unsigned int primitive, unsigned int p0, unsigned int p1,
                   unsigned int p2, unsigned int p3) {
        intersect(vertices, primitive, p0, p1, p2);
        intersect(vertices, primitive, p0, p2, p3);
    }
};

}  // namespace

namespace LineSegmentIntersectorUtils {

void TriangleIntersector::set(const osg::Vec3d& s, const osg::Vec3d& e, bool limitOneIntersection) {
    _s = osg::Vec3(s);
    _d = osg::Vec3(e - s);
    _length = _d.length();
    _d /= _length;
    _index = 0;
    _hit = false;
    _limitOneIntersection = limitOneIntersection;
    _thl.clear();
}

void TriangleIntersector::operator()(const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3) {
    ++_index;
    test(static_cast<unsigned int>(_index - 1), v1, v2, v3);
}

bool TriangleIntersector::edgeWeight(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c,
                                     float& weight) const {
    const osg::Vec3 normal = (b - a) ^ _d;
    const float startSide = (_s - a) * normal;
    const float cornerSide = (c - a) * normal;
    if (cornerSide >= 0.0f) {
        if (startSide < 0.0f || startSide > cornerSide) return false;
    } else if (startSide > 0.0f || startSide < cornerSide) {
        return false;
    }
    weight = 0.0f;
    if (startSide != 0.0f) {
        if (cornerSide == 0.0f) return false;
        weight = startSide / cornerSide;
    }
    return true;
}

void TriangleIntersector::test(unsigned int index, const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3) {
    if (_limitOneIntersection && _hit) return;
    if (v1 == v2 || v2 == v3 || v1 == v3) return;

    // The weight of each corner comes from the edge opposite it.
    float r1 = 0.0f;
    float r2 = 0.0f;
    float r3 = 0.0f;
    if (!edgeWeight(v1, v2, v3, r3) || !edgeWeight(v2, v3, v1, r1) || !edgeWeight(v3, v1, v2, r2)) return;
    const float total = r1 + r2 + r3;
    if (total != 1.0f) {
        if (total == 0.0f) return;
        const float inverse = 1.0f / total;
        r1 *= inverse;
        r2 *= inverse;
        r3 *= inverse;
    }

    const osg::Vec3 in = v1 * r1 + v2 * r2 + v3 * r3;
    if (in.isNaN()) {
        OSG_WARN << "Warning:: Picked up error in TriangleIntersect" << std::endl;
        OSG_WARN << "   (" << v1 << ",\t" << v2 << ",\t" << v3 << ")" << std::endl;
        OSG_WARN << "   (" << r1 << ",\t" << r2 << ",\t" << r3 << ")" << std::endl;
        return;
    }
    const float d = (in - _s) * _d;
    if (d < 0.0f || d > _length) return;

    osg::Vec3 normal = (v2 - v1) ^ (v3 - v2);
    normal.normalize();

    TriangleHit hit;
    hit.index = index;
    hit.normal = normal;
    hit.r1 = r1;
    hit.v1 = &v1;
    hit.r2 = r2;
    hit.v2 = &v2;
    hit.r3 = r3;
    hit.v3 = &v3;
    _thl.insert(TriangleHits::value_type(d / _length, hit));
    _hit = true;
}

}  // namespace LineSegmentIntersectorUtils

ChangeLineLineSegmentIntersector::ChangeLineLineSegmentIntersector(const osg::Vec3d& start, const osg::Vec3d& end)
    : osgUtil::LineSegmentIntersector(start, end) {}

ChangeLineLineSegmentIntersector::~ChangeLineLineSegmentIntersector() = default;

void ChangeLineLineSegmentIntersector::intersect(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable) {
    if (!drawable || reachedLimit()) return;
    // A segment without length crosses nothing (and would give no direction).
    if (_start == _end) return;

    osg::Vec3d s(_start);
    osg::Vec3d e(_end);
    if (!intersectAndClip(s, e, drawable->getBoundingBox())) return;
    if (iv.getDoDummyTraversal()) return;

    const osg::KdTree* kdTree =
        iv.getUseKdTreeWhenAvailable() ? dynamic_cast<const osg::KdTree*>(drawable->getShape()) : nullptr;
    if (kdTree) {
        intersectKdTree(iv, drawable, *kdTree, s, e);
        return;
    }
    intersectTriangles(iv, drawable, s, e);
}

void ChangeLineLineSegmentIntersector::intersectKdTree(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable,
                                                       const osg::KdTree& kdTree, const osg::Vec3d& s,
                                                       const osg::Vec3d& e) {
    const osg::Vec3Array* vertices = kdTree.getVertices();
    if (!vertices || kdTree.getNodes().empty()) return;
    TriangleIntersector tests;
    tests.set(s, e);
    KdTreeTriangleSearch search{tests, s, e};
    kdTree.intersect(search, kdTree.getNode(0));

    for (const auto& [ratio, triangle] : tests.hits()) {
        Intersection hit = makeHit(iv, drawable, remapRatio(s, e, ratio));
        hit.primitiveIndex = triangle.index;
        hit.localIntersectionNormal = triangle.normal;
        const std::pair<float, const osg::Vec3*> corners[3] = {
            {triangle.r1, triangle.v1}, {triangle.r2, triangle.v2}, {triangle.r3, triangle.v3}};
        for (const auto& [weight, corner] : corners) {
            unsigned int index = 0;
            if (weight == 0.0f || !cornerIndex(*vertices, corner, index)) continue;
            hit.indexList.push_back(index);
            hit.ratioList.push_back(weight);
        }
        insertIntersection(hit);
    }
}

void ChangeLineLineSegmentIntersector::intersectTriangles(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable,
                                                          const osg::Vec3d& s, const osg::Vec3d& e) {
    osg::TriangleFunctor<TriangleIntersector> tests;
    tests.set(s, e, _intersectionLimit == LIMIT_ONE_PER_DRAWABLE || _intersectionLimit == LIMIT_ONE);
    drawable->accept(tests);
    if (!tests.hit()) return;

    const osg::Geometry* geometry = drawable->asGeometry();
    const osg::Vec3Array* vertices =
        geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
    for (const auto& [clippedRatio, triangle] : tests.hits()) {
        const double ratio = remapRatio(s, e, clippedRatio);
        if (_intersectionLimit == LIMIT_NEAREST && !getIntersections().empty()) {
            if (ratio >= getIntersections().begin()->ratio) break;
            getIntersections().clear();
        }
        Intersection hit = makeHit(iv, drawable, ratio);
        hit.primitiveIndex = triangle.index;
        hit.localIntersectionNormal = triangle.normal;
        if (vertices) {
            const std::pair<float, const osg::Vec3*> corners[3] = {
                {triangle.r1, triangle.v1}, {triangle.r2, triangle.v2}, {triangle.r3, triangle.v3}};
            for (const auto& [weight, corner] : corners) {
                unsigned int index = 0;
                if (!cornerIndex(*vertices, corner, index)) continue;
                hit.indexList.push_back(index);
                hit.ratioList.push_back(weight);
            }
        }
        insertIntersection(hit);
    }
}

osgUtil::LineSegmentIntersector::Intersection ChangeLineLineSegmentIntersector::makeHit(
    osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable, double ratio) const {
    Intersection hit;
    hit.ratio = ratio;
    hit.matrix = iv.getModelMatrix();
    hit.nodePath = iv.getNodePath();
    hit.drawable = drawable;
    hit.localIntersectionPoint = _start * (1.0 - ratio) + _end * ratio;
    return hit;
}

double ChangeLineLineSegmentIntersector::remapRatio(const osg::Vec3d& s, const osg::Vec3d& e, float ratio) const {
    return ((s - _start).length() + ratio * (e - s).length()) / (_end - _start).length();
}

ChangeInterSectionVisitor::ChangeInterSectionVisitor(osgUtil::Intersector* intersector,
                                                     osgUtil::IntersectionVisitor::ReadCallback* readCallback)
    : osgUtil::IntersectionVisitor(intersector, readCallback) {}

void ChangeInterSectionVisitor::apply(osg::Geode& geode) {
    if (!enter(geode)) return;
    for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) {
        if (osg::Drawable* drawable = geode.getDrawable(i)) intersect(drawable);
    }
    leave();
}

// Mesh element records, the exchange record, the octree and the collision check.

#include "math/mesh/Collision.h"
#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/HandoverArray.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshRecordPool.h"
#include "math/mesh/RkOctaTreeEx.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/SortedSetFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <random>
#include <vector>

using namespace WqdTriMesh;
using GeoTreeEx::CRkOctaTreeEx;
using GeoTreeEx::_sOctaNode;

namespace {

void AddPoint(CGeDataTriMesh& mesh, double x, double y, double z) {
    mesh.aPoints.append(new CGeDataPoint3D{x, y, z});
}

void AddFace(CGeDataTriMesh& mesh, int a, int b, int c) {
    mesh.aFaces.append(new CGeDataIndex3{a, b, c});
}

// One triangle with the given corners.
struct D3 {
    double x, y, z;
};

void OneTriangle(CGeDataTriMesh& mesh, D3 a, D3 b, D3 c) {
    AddPoint(mesh, a.x, a.y, a.z);
    AddPoint(mesh, b.x, b.y, b.z);
    AddPoint(mesh, c.x, c.y, c.z);
    AddFace(mesh, 0, 1, 2);
}

}  // namespace

TEST(MeshElements, EdgeSlotsAndOrder) {
    // The ends go in creation order whatever their addresses; vertices made outside a store (number 0)
    // by address.
    _sVertex a, b;
    a.nSerial = 2;
    b.nSerial = 1;
    _sEdge e1(&a, &b), e2(&b, &a);
    EXPECT_EQ(e1.pVer1, &b);
    EXPECT_EQ(e2.pVer1, &b);
    EXPECT_EQ(e1.pVer2, &a);
    EXPECT_EQ(e2.pVer2, &a);
    _sVertex c, d;
    _sEdge e3(&c, &d), e4(&d, &c);
    EXPECT_EQ(e3.pVer1, e4.pVer1);
    EXPECT_TRUE(std::less<_sVertex*>()(e3.pVer1, e3.pVer2));

    _sTri t1, t2, t3;
    EXPECT_TRUE(e1.IsEmpty());
    EXPECT_TRUE(e1.AddEdgeTri(&t1));
    EXPECT_TRUE(e1.AddEdgeTri(&t2));
    EXPECT_FALSE(e1.AddEdgeTri(&t3));
    EXPECT_EQ(e1.pTri1, &t1);
    EXPECT_EQ(e1.pTri2, &t2);
    EXPECT_EQ(e1.CoEdgeTri(&t1), &t2);
    EXPECT_EQ(e1.CoEdgeTri(&t2), &t1);
    EXPECT_EQ(e1.CoEdgeTri(&t3), nullptr);
    e1.DelEdgeTri(&t3);
    EXPECT_EQ(e1.pTri1, &t1);
    e1.DelEdgeTri(&t1);
    EXPECT_EQ(e1.pTri1, nullptr);
    EXPECT_EQ(e1.CoEdgeTri(&t2), nullptr);

    _sEdge same(&a, &a);
    EXPECT_TRUE(same.AddEdgeTri(&t1));
    EXPECT_TRUE(same.AddEdgeTri(&t1));
    EXPECT_EQ(same.pTri1, &t1);
    EXPECT_EQ(same.pTri2, &t1);
}

// The edge order reads the numbers an edge keeps of its ends where both edges keep them, and the ends
// otherwise: either way it is the order of the ends in RecordOrder, first end first, whatever mix of
// numbered ends, ends without a number (made outside a store) and numbers too large to keep is compared,
// and whether an edge was made from its ends or from ends and numbers given in order.
TEST(MeshElements, EdgeOrderIsTheEndsRecordOrder) {
    const uint64_t kept = uint64_t{1} << _sEdge::kEndNumberBits;
    const std::vector<uint64_t> numbers = {0, 0, 0, 1, 2, 3, 7, kept - 2, kept - 1, kept, kept + 5, uint64_t{1} << 40};
    std::vector<_sVertex> vertices(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        vertices[i].nSerial = numbers[i];
    std::vector<std::unique_ptr<_sEdge>> edges;
    for (_sVertex& a : vertices) {
        for (_sVertex& b : vertices) {
            if (&a == &b)
                continue;
            auto made = std::make_unique<_sEdge>(&a, &b);
            const bool numbered = made->pVer1->nSerial != 0 && made->pVer2->nSerial < kept && made->pVer1->nSerial < kept;
            EXPECT_EQ(made->nEndNumbers != 0, numbered);
            if (numbered) {
                EXPECT_EQ(made->LowerNumber(), made->pVer1->nSerial);
                EXPECT_EQ(made->UpperNumber(), made->pVer2->nSerial);
            }
            edges.push_back(std::move(made));
            // The same edge made from its ends and their numbers in order.
            _sVertex* lower = edges.back()->pVer1;
            _sVertex* upper = edges.back()->pVer2;
            edges.push_back(std::make_unique<_sEdge>(lower, upper, lower->nSerial, upper->nSerial, _sEdge::InRecordOrder{}));
            EXPECT_EQ(edges.back()->nEndNumbers, edges[edges.size() - 2]->nEndNumbers);
        }
    }
    RecordOrder const before;
    auto expected = [&before](_sEdge const* l, _sEdge const* r) {
        if (l->pVer1 != r->pVer1)
            return before(l->pVer1, r->pVer1);
        return before(l->pVer2, r->pVer2);
    };
    CompEdge const order;
    size_t differing = 0;
    for (auto const& l : edges) {
        for (auto const& r : edges)
            differing += order(l.get(), r.get()) != expected(l.get(), r.get());
    }
    EXPECT_EQ(differing, 0u);
}

TEST(MeshElements, NumberAndMarkSetTogetherLeaveTheRestAsItWas) {
    // The record makers set the number and clear bMark in one write of the word they share: the number
    // reads back whole, bMark is false, and the fields beside them keep their values.
    _sVertex a, b, c;
    _sTri other;
    const uint64_t widest = (uint64_t{1} << 56) - 1;
    for (uint64_t number : {uint64_t{0}, uint64_t{1}, uint64_t{0xff}, uint64_t{0x100}, (uint64_t{1} << 32) + 5, widest}) {
        SCOPED_TRACE(number);
        _sTri t;
        t.pVer[0] = &a;
        t.pVer[1] = &b;
        t.pVer[2] = &c;
        t.nSign = 4;
        t.nVisit = 9;
        t.vecSign.push_back(3);
        t.bMark = true;
        t.SetSerialUnmarked(number);
        EXPECT_EQ(t.nSerial, number);
        EXPECT_FALSE(t.bMark);
        EXPECT_EQ(t.pVer[2], &c);
        EXPECT_EQ(t.nSign, 4);
        EXPECT_EQ(t.nVisit, 9);
        ASSERT_EQ(t.vecSign.size(), 1u);
        EXPECT_EQ(t.vecSign[0], 3);

        _sEdge e(&a, &b);
        e.pTri1 = &t;
        e.pTri2 = &other;
        e.bMark = true;
        e.SetEndNumbersUnmarked(number);
        EXPECT_EQ(e.nEndNumbers, number);
        EXPECT_FALSE(e.bMark);
        EXPECT_EQ(e.pTri1, &t);
        EXPECT_EQ(e.pTri2, &other);
    }
}

TEST(MeshElements, TriangleInvertAndDefaults) {
    _sVertex a, b, c;
    EXPECT_EQ(a.nID, -1);
    EXPECT_EQ(a.nType, 1);
    _sTri t;
    EXPECT_EQ(t.nSign, -1);
    EXPECT_EQ(t.nVisit, -1);
    EXPECT_FALSE(t.bMark);
    _sEdge e0(&a, &b), e1(&b, &c), e2(&c, &a);
    t.pVer[0] = &a;
    t.pVer[1] = &b;
    t.pVer[2] = &c;
    t.pEdge[0] = &e0;
    t.pEdge[1] = &e1;
    t.pEdge[2] = &e2;
    t.Invert();
    EXPECT_EQ(t.pVer[0], &b);
    EXPECT_EQ(t.pVer[1], &a);
    EXPECT_EQ(t.pEdge[0], &e0);
    t.Invert();
    EXPECT_EQ(t.pVer[0], &a);
    EXPECT_EQ(t.pVer[1], &b);
    EXPECT_EQ(t.pEdge[2], &e2);

    _sSeg s(&a, &b), copy;
    copy = s;
    copy = copy;
    EXPECT_EQ(copy.pVer1, &a);
    EXPECT_EQ(copy.pVer2, &b);
}

TEST(MeshElements, TolerantVertexOrder) {
    const CompVertex less(0.01);
    struct Case {
        CRkPoint3d a, b;
        bool aFirst, bFirst;
    } cases[] = {
        {{0.0, 0.0, 0.0}, {0.005, 0.005, 0.005}, false, false},  // 0.00866 apart: one vertex
        {{0.0, 0.0, 0.0}, {0.009, 0.009, 0.0}, true, false},     // 0.0127 apart, x decides
        {{0.0, 0.0, 0.0}, {0.02, -1.0, 0.0}, true, false},       // x decides first
        {{0.0, 0.0, 0.0}, {0.0, 0.02, -5.0}, true, false},       // then y
        {{0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, false, true},         // then z
    };
    for (Case const& c : cases) {
        EXPECT_EQ(less(&c.a, &c.b), c.aFirst) << c.b.x << "," << c.b.y << "," << c.b.z;
        EXPECT_EQ(less(&c.b, &c.a), c.bFirst) << c.b.x << "," << c.b.y << "," << c.b.z;
    }
}

// A vertex's triangle set behaves as std::set<_sTri*, RecordOrder> under any mix of operations: same
// elements, same creation order (which here runs against the addresses), same answers, on both sides of
// the size the set holds without the heap.
TEST(MeshElements, VertexTriangleSetActsAsOrderedSet) {
    std::vector<_sTri> pool(40);
    for (size_t i = 0; i < pool.size(); ++i)
        pool[i].nSerial = 1000 - 7 * i;
    std::mt19937 rng(7);
    auto pick = [&] { return &pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)]; };
    using Reference = std::set<_sTri*, RecordOrder>;
    auto same = [](TriPtrSet const& flat, Reference const& ref) {
        return flat.size() == ref.size() && flat.empty() == ref.empty() &&
               std::equal(flat.begin(), flat.end(), ref.begin(), ref.end());
    };
    for (int round = 0; round < 50; ++round) {
        TriPtrSet flat;
        Reference ref;
        // Rounds differ in how full the sets get: some stay small, others pass the inline size.
        const int bias = round % 5;
        for (int step = 0; step < 300; ++step) {
            _sTri* t = pick();
            switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
                case 0:
                case 1:
                case 2: {
                    const auto got = flat.insert(t);
                    const auto want = ref.insert(t);
                    ASSERT_EQ(got.second, want.second);
                    ASSERT_EQ(*got.first, t);
                    break;
                }
                case 3:
                    ASSERT_EQ(*flat.emplace_hint(flat.end(), t), t);
                    ref.insert(t);
                    break;
                case 4:
                case 5:
                    if (bias < 2) {
                        ASSERT_EQ(flat.erase(t), ref.erase(t));
                    }
                    break;
                case 6: {
                    auto at = flat.find(t);
                    ASSERT_EQ(at != flat.end(), ref.count(t) == 1);
                    ASSERT_EQ(flat.count(t), ref.count(t));
                    if (at != flat.end() && bias == 0) {
                        auto next = flat.erase(at);
                        auto refNext = ref.erase(ref.find(t));
                        ASSERT_EQ(next == flat.end(), refNext == ref.end());
                        if (next != flat.end()) {
                            ASSERT_EQ(*next, *refNext);
                        }
                    }
                    break;
                }
                case 7: {
                    TriPtrSet copy(flat);
                    ASSERT_TRUE(same(copy, ref));
                    TriPtrSet moved(std::move(copy));
                    ASSERT_TRUE(same(moved, ref));
                    ASSERT_TRUE(copy.empty());
                    TriPtrSet assigned;
                    assigned.insert(pick());
                    assigned = moved;
                    ASSERT_TRUE(same(assigned, ref));
                    flat = std::move(assigned);
                    break;
                }
                case 8:
                    flat.reserve(ref.size() + 3);
                    break;
                default:
                    if (step % 97 == 0) {
                        flat.clear();
                        ref.clear();
                    }
                    break;
            }
            ASSERT_TRUE(same(flat, ref)) << "round " << round << " step " << step;
        }
    }
}

namespace {

// Appends through a std::vector reference, as the mesh routines' helpers (LinkSeg, the repeat filters) do.
template <class T>
void AppendThroughVector(std::vector<T>& items, T const& item) {
    items.push_back(item);
}

// Compares a triangle's list with a reference vector by every reading member and the const conversion.
template <class T>
::testing::AssertionResult SameAsVector(AttachedList<T> const& list, std::vector<T> const& ref) {
    std::vector<T> const& seen = list;
    if (list.size() != ref.size() || list.empty() != ref.empty() ||
        !std::equal(list.begin(), list.end(), ref.begin(), ref.end()) || seen != ref)
        return ::testing::AssertionFailure() << "list of " << list.size() << " against " << ref.size();
    for (size_t i = 0; i < ref.size(); ++i) {
        if (!(list[i] == ref[i]))
            return ::testing::AssertionFailure() << "element " << i << " differs";
    }
    if (!ref.empty() && !(list.front() == ref.front()))
        return ::testing::AssertionFailure() << "front differs";
    return ::testing::AssertionSuccess();
}

// A random mix of the vector operations on a triangle's list and on a std::vector side by side: the
// same elements in the same order after every step, whether the list was ever filled or not.
template <class T, class Make>
void RunListAgainstVector(Make make) {
    std::mt19937 rng(11);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int made = 0;
    for (int round = 0; round < 20; ++round) {
        AttachedList<T> list, other;
        std::vector<T> ref, otherRef;
        for (int step = 0; step < 200; ++step) {
            switch (below(12)) {
                case 0:
                case 1: {
                    const T item = make(made++);
                    list.push_back(item);
                    ref.push_back(item);
                    break;
                }
                case 2: {
                    T item = make(made++);
                    ref.push_back(item);
                    list.push_back(std::move(item));
                    break;
                }
                case 3: {
                    const T item = make(made++);
                    ASSERT_EQ(list.emplace_back(item), item);
                    ref.emplace_back(item);
                    break;
                }
                case 4:
                    if (!ref.empty()) {
                        const size_t at = below(ref.size());
                        auto next = list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                        auto refNext = ref.erase(ref.begin() + static_cast<std::ptrdiff_t>(at));
                        ASSERT_EQ(next - list.begin(), refNext - ref.begin());
                        ASSERT_EQ(next == list.end(), refNext == ref.end());
                    }
                    break;
                case 5: {
                    const T item = make(made++);
                    AppendThroughVector<T>(list, item);
                    AppendThroughVector(ref, item);
                    break;
                }
                case 6: {
                    const T item = make(made++);
                    other.push_back(item);
                    otherRef.push_back(item);
                    list.swap(other);
                    ref.swap(otherRef);
                    break;
                }
                case 7: {
                    AttachedList<T> copy(list);
                    ASSERT_TRUE(SameAsVector(copy, ref));
                    copy.push_back(make(made++));  // the copy's elements are its own
                    ASSERT_TRUE(SameAsVector(list, ref));
                    AttachedList<T> moved(std::move(copy));
                    ASSERT_TRUE(copy.empty());
                    ASSERT_EQ(moved.size(), ref.size() + 1);
                    moved = list;
                    ASSERT_TRUE(SameAsVector(moved, ref));
                    other = moved;
                    otherRef = ref;
                    list = std::move(moved);
                    ASSERT_TRUE(moved.empty());
                    break;
                }
                case 8: {
                    AttachedList<T> const& self = list;
                    list = self;
                    break;
                }
                case 9: {
                    const T a = make(made++), b = make(made++);
                    if (below(4) == 0) {
                        list = {};
                        ref.clear();
                    } else {
                        list = {a, b};
                        ref = {a, b};
                    }
                    break;
                }
                default:
                    if (step % 23 == 0) {
                        list.clear();
                        ref.clear();
                    }
                    break;
            }
            ASSERT_TRUE(SameAsVector(list, ref)) << "round " << round << " step " << step;
            ASSERT_TRUE(SameAsVector(other, otherRef)) << "round " << round << " step " << step;
        }
    }
}

}  // namespace

// A triangle's list behaves as the std::vector it stands for, for plain numbers and for elements that own
// storage (the sanitizer build checks that every element and vector is freed once).
TEST(MeshElements, TriangleListActsAsVector) {
    RunListAgainstVector<int>([](int i) { return i * 7 - 300; });
    RunListAgainstVector<std::string>([](int i) { return std::string(40, char('a' + i % 26)) + std::to_string(i); });
    RunListAgainstVector<CRkPoint3d>([](int i) { return CRkPoint3d(i, -0.5 * i, 1.0 / (i + 1)); });
}

// A list that was never filled holds nothing: reading it, even as a std::vector, takes no storage (every
// such list hands the same shared empty vector); handing it as a changeable std::vector makes its own.
TEST(MeshElements, EmptyTriangleListsHoldNoStorage) {
    _sTri t, u;
    _sTri const& ct = t;
    EXPECT_TRUE(t.vecSign.empty() && t.vecSeg.empty() && t.vecPl.empty() && t.vecPt.empty());
    EXPECT_EQ(t.vecPl.begin(), t.vecPl.end());
    EXPECT_EQ(ct.vecPt.begin(), ct.vecPt.end());
    int seen = 0;
    for (CRkPolyLine const& line : ct.vecPl)
        seen += int(line.vecVertex.size()) + 1;
    EXPECT_EQ(seen, 0);
    std::vector<int> const& a = ct.vecSign;
    std::vector<int> const& b = static_cast<_sTri const&>(u).vecSign;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(&a, &b);

    std::vector<int>& own = t.vecSign;
    EXPECT_TRUE(own.empty());
    own.push_back(5);
    EXPECT_EQ(t.vecSign.size(), 1u);
    EXPECT_EQ(t.vecSign[0], 5);
    std::vector<int> const& now = ct.vecSign;
    EXPECT_EQ(&now, &own);
    t.vecSign.clear();
    EXPECT_TRUE(t.vecSign.empty());
    EXPECT_TRUE(b.empty());
}

// Copying a triangle copies its lists; the copy and the original change independently.
TEST(MeshElements, CopiedTriangleCopiesItsLists) {
    _sTri t;
    t.vecSign = {4, 9};
    t.vecSeg.emplace_back(CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 0.0, 0.0));
    t.vecSeg.emplace_back(CRkPoint3d(1.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 0.0));
    ASSERT_TRUE(CRkSeg3d::LinkSeg(t.vecSeg, t.vecPl));
    ASSERT_EQ(t.vecPl.size(), 1u);
    EXPECT_TRUE(t.vecSeg.empty());  // the linking takes the pieces
    t.vecSeg.emplace_back(CRkPoint3d(0.0, 1.0, 0.0), CRkPoint3d(0.0, 2.0, 0.0));
    t.vecPt.push_back(CRkPoint3d(0.5, 0.25, 0.0));

    _sTri copy(t);
    EXPECT_EQ(std::vector<int>(copy.vecSign), (std::vector<int>{4, 9}));
    ASSERT_EQ(copy.vecPl.size(), 1u);
    EXPECT_EQ(copy.vecPl[0].vecVertex.size(), t.vecPl[0].vecVertex.size());
    ASSERT_EQ(copy.vecSeg.size(), 1u);
    EXPECT_EQ(copy.vecSeg[0].ptEnd, t.vecSeg[0].ptEnd);
    ASSERT_EQ(copy.vecPt.size(), 1u);
    EXPECT_EQ(copy.vecPt[0], t.vecPt[0]);

    copy.vecSign.push_back(12);
    copy.vecPl[0].vecVertex.clear();
    copy.vecPt.erase(copy.vecPt.begin());
    copy.vecSeg.clear();
    EXPECT_EQ(std::vector<int>(t.vecSign), (std::vector<int>{4, 9}));
    EXPECT_FALSE(t.vecPl[0].vecVertex.empty());
    EXPECT_EQ(t.vecPt.size(), 1u);
    EXPECT_EQ(t.vecSeg.size(), 1u);

    _sTri assigned;
    assigned.vecPt.push_back(CRkPoint3d(9.0, 9.0, 9.0));
    assigned = copy;
    EXPECT_EQ(std::vector<int>(assigned.vecSign), (std::vector<int>{4, 9, 12}));
    EXPECT_TRUE(assigned.vecPt.empty());
    EXPECT_TRUE(assigned.vecSeg.empty());
    EXPECT_TRUE(assigned.vecPl[0].vecVertex.empty());
}

// The record pool: distinct, aligned, writable records across many blocks; records given back are taken
// again before new storage; its blocks go only when every record is back.
TEST(MeshRecordPool, TakesGivesAndTrims) {
    struct Record {
        double value;
        void* link;
        int32_t tag;
    };
    MeshRecordPool pool(sizeof(Record));
    for (int round = 0; round < 2; ++round) {
        std::vector<Record*> taken;
        for (int i = 0; i < 5000; ++i) {
            auto* r = static_cast<Record*>(pool.Take());
            ASSERT_EQ(reinterpret_cast<uintptr_t>(r) % MeshRecordPool::kAlign, 0u);
            *r = Record{double(i), r, i};
            taken.push_back(r);
        }
        EXPECT_EQ(pool.LiveCount(), 5000u);
        std::set<Record*> distinct(taken.begin(), taken.end());
        EXPECT_EQ(distinct.size(), taken.size());
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(taken[i]->value == i && taken[i]->link == taken[i] && taken[i]->tag == i);
        // Every third record back: the next takes are exactly those.
        std::set<Record*> given;
        for (size_t i = 0; i < taken.size(); i += 3) {
            pool.Give(taken[i]);
            given.insert(taken[i]);
        }
        pool.Give(nullptr);
        EXPECT_EQ(pool.LiveCount(), 5000u - given.size());
        std::set<Record*> again;
        for (size_t i = 0; i < given.size(); ++i)
            again.insert(static_cast<Record*>(pool.Take()));
        EXPECT_EQ(again, given);
        // Records still out: trimming keeps them.
        pool.Trim();
        EXPECT_EQ(pool.LiveCount(), 5000u);
        for (int i = 0; i < 5000; i += 7)
            ASSERT_EQ(taken[i]->link, taken[i]) << i;
        for (Record* r : taken)
            pool.Give(r);
        EXPECT_EQ(pool.LiveCount(), 0u);
        pool.Trim();
        EXPECT_EQ(pool.LiveCount(), 0u);
    }
}

namespace {

// The places (in the order taken) after which the next record does not follow in memory: the ends of the
// blocks the records came from, as counts of records taken.
std::vector<size_t> BlockEnds(std::vector<unsigned char*> const& taken, size_t recordSize) {
    std::vector<size_t> ends;
    for (size_t i = 1; i < taken.size(); ++i) {
        if (taken[i] != taken[i - 1] + recordSize)
            ends.push_back(i);
    }
    return ends;
}

}  // namespace

// Storage handed to a pool is carved, in order, once the current block is used up and before a new block is
// made; the blocks made after it end where a pool without it would have ended its blocks, so the unused end
// of the newest block is never longer for it. Storage the pool cannot use is freed at once (the leak checker
// sees any that is not), and adopted storage goes with the pool's blocks.
TEST(MeshRecordPool, CarvesAdoptedStorageFirst) {
    struct Record {
        double value;
        void* link;
        int32_t tag;
    };
    constexpr size_t kTaken = 90000;
    auto takeAll = [](MeshRecordPool& pool, std::vector<unsigned char*>& taken, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            auto* r = static_cast<Record*>(pool.Take());
            *r = Record{double(taken.size()), r, int32_t(taken.size())};
            taken.push_back(reinterpret_cast<unsigned char*>(r));
        }
    };
    MeshRecordPool plain(sizeof(Record));
    std::vector<unsigned char*> plainTaken;
    takeAll(plain, plainTaken, kTaken);
    const std::vector<size_t> scheduleEnds = BlockEnds(plainTaken, sizeof(Record));
    ASSERT_EQ(scheduleEnds.front(), 16u);

    // Adopted after the first record (inside the first block), of several sizes: less than one of the
    // schedule's blocks, more than several, and storage that does not end on a record.
    for (size_t records : {size_t{5}, size_t{100}, size_t{40000}}) {
        for (size_t slack : {size_t{0}, size_t{7}}) {
            SCOPED_TRACE(testing::Message() << records << " records, " << slack << " bytes over");
            MeshRecordPool pool(sizeof(Record));
            std::vector<unsigned char*> taken;
            takeAll(pool, taken, 1);
            const size_t bytes = alignof(std::max_align_t) + records * sizeof(Record) + slack;
            auto* storage = static_cast<unsigned char*>(::operator new(bytes));
            pool.Adopt(HandedStorage{storage, bytes});
            // Refused while one waits, too small, and null: freed or ignored.
            pool.Adopt(HandedStorage{::operator new(4096), 4096});
            pool.Adopt(HandedStorage{::operator new(8), 8});
            pool.Adopt(HandedStorage{});
            takeAll(pool, taken, kTaken - 1);
            EXPECT_EQ(pool.LiveCount(), kTaken);
            for (size_t i = 0; i < kTaken; i += 997)
                ASSERT_EQ(reinterpret_cast<Record*>(taken[i])->tag, int32_t(i));
            // The first block, then the adopted storage from its first record slot on, in order.
            EXPECT_EQ(taken[15], taken[0] + 15 * sizeof(Record));
            for (size_t n = 0; n < records; ++n)
                ASSERT_EQ(taken[16 + n], storage + alignof(std::max_align_t) + n * sizeof(Record)) << n;
            const std::vector<size_t> ends = BlockEnds(taken, sizeof(Record));
            ASSERT_GE(ends.size(), 2u);
            EXPECT_EQ(ends[0], 16u);
            EXPECT_EQ(ends[1], 16u + records);
            for (size_t k = 2; k < ends.size(); ++k)
                EXPECT_TRUE(std::binary_search(scheduleEnds.begin(), scheduleEnds.end(), ends[k])) << ends[k];
            for (unsigned char* r : taken)
                pool.Give(r);
            pool.Trim();
            EXPECT_EQ(pool.LiveCount(), 0u);
        }
    }

    // Before the record size is known, or adopted and never carved: freed with the pool.
    MeshRecordPool unsized;
    unsized.Adopt(HandedStorage{::operator new(4096), 4096});
    EXPECT_EQ(unsized.LiveCount(), 0u);
    MeshRecordPool waiting(sizeof(Record));
    waiting.Adopt(HandedStorage{::operator new(4096), 4096});
    waiting.Trim();
    waiting.Adopt(HandedStorage{::operator new(4096), 4096});
}

namespace {

// Whether the tree of set (a std::set or std::multiset) is a sound red-black tree holding what it says: the
// header names the root, first and last nodes, every node its parent, no red node has a red child, every path
// down passes as many black nodes, the count is the number of nodes, and the values are in order (strictly
// for a set). Without the GNU C++ library's layout only the order and the count are looked at.
template <class Set>
testing::AssertionResult SoundTree(Set const& set, bool unique) {
    size_t inOrder = 0;
    for (auto it = set.begin(); it != set.end(); ++it, ++inOrder) {
        auto next = std::next(it);
        if (next == set.end())
            continue;
        if (set.key_comp()(*next, *it) || (unique && !set.key_comp()(*it, *next)))
            return testing::AssertionFailure() << "values out of order at " << inOrder;
    }
    if (inOrder != set.size())
        return testing::AssertionFailure() << "size " << set.size() << ", " << inOrder << " values";
#if defined(__GLIBCXX__)
    using Base = std::_Rb_tree_node_base;
    Base const* header = set.end()._M_node;
    Base const* root = header->_M_parent;
    if (!root)
        return set.empty() && header->_M_left == header && header->_M_right == header
                   ? testing::AssertionSuccess()
                   : testing::AssertionFailure() << "empty tree with a stale header";
    if (root->_M_parent != header || root->_M_color != std::_S_black)
        return testing::AssertionFailure() << "root not black or not under the header";
    size_t nodes = 0;
    std::string fault;
    // The black nodes on every path below t (-1 when they differ or a link is wrong).
    auto blacks = [&](auto const& self, Base const* t) -> int {
        if (!t)
            return 1;
        ++nodes;
        for (Base const* c : {t->_M_left, t->_M_right}) {
            if (c && c->_M_parent != t)
                fault = "a child does not name its parent";
            if (c && t->_M_color == std::_S_red && c->_M_color == std::_S_red)
                fault = "a red node under a red one";
        }
        const int l = self(self, t->_M_left), r = self(self, t->_M_right);
        if (l < 0 || r < 0 || l != r) {
            if (fault.empty())
                fault = "paths with different black counts";
            return -1;
        }
        return l + (t->_M_color == std::_S_black ? 1 : 0);
    };
    if (blacks(blacks, root) < 0 || !fault.empty())
        return testing::AssertionFailure() << fault;
    if (nodes != set.size())
        return testing::AssertionFailure() << nodes << " nodes for size " << set.size();
    if (header->_M_left != Base::_S_minimum(const_cast<Base*>(root)) ||
        header->_M_right != Base::_S_maximum(const_cast<Base*>(root)))
        return testing::AssertionFailure() << "header does not name the first and last nodes";
#endif
    return testing::AssertionSuccess();
}

// Node storage from the heap that is refused once a number of nodes has been had (never when negative).
template <class T>
struct RefusingAllocator {
    using value_type = T;
    explicit RefusingAllocator(long* left) : pLeft(left) {}
    template <class U>
    RefusingAllocator(RefusingAllocator<U> const& other) : pLeft(other.pLeft) {}
    T* allocate(size_t n) {
        if (*pLeft == 0)
            throw std::bad_alloc();
        if (*pLeft > 0)
            --*pLeft;
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { ::operator delete(p); }
    template <class U>
    bool operator==(RefusingAllocator<U> const& other) const {
        return pLeft == other.pLeft;
    }
    template <class U>
    bool operator!=(RefusingAllocator<U> const& other) const {
        return pLeft != other.pLeft;
    }
    long* pLeft;
};

}  // namespace

// A set filled from sorted values at once holds them in order in a sound tree, for every shape of its last
// level (counts around powers of two, small and large), with nodes from the heap or from a pool, and then
// takes insertions, erasures and searches as a set filled one by one does.
TEST(SortedSetFill, BuildsASoundTreeThatActsAsTheSetFilledOneByOne) {
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    for (size_t n : {127u, 128u, 129u, 255u, 256u, 1000u, 1023u, 1024u, 1025u, 65535u, 65536u, 100001u})
        counts.push_back(n);
    std::mt19937 rng(5);
    for (size_t count : counts) {
        for (bool pooled : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " values, " << (pooled ? "pool" : "heap"));
            MeshRecordPool pool;
            using Set = std::set<int64_t, std::less<int64_t>, MeshNodeAllocator<int64_t>>;
            Set set(std::less<int64_t>(), MeshNodeAllocator<int64_t>(pooled ? &pool : nullptr));
            std::set<int64_t> ref;
            int64_t next = 0;
            FillSetFromSorted(set, count, [&] { return 4 * next++; });
            for (size_t n = 0; n < count; ++n)
                ref.emplace_hint(ref.end(), 4 * static_cast<int64_t>(n));
            ASSERT_EQ(next, static_cast<int64_t>(count));
            ASSERT_TRUE(SoundTree(set, true));
            ASSERT_TRUE(std::equal(set.begin(), set.end(), ref.begin(), ref.end()));
            // Into a set that holds values already (here, below those given) they go in one by one.
            std::set<int64_t> more{-9, -5};
            int64_t from = 0;
            FillSetFromSorted(more, std::min<size_t>(count, 50), [&] { return 3 * from++; });
            ASSERT_EQ(more.size(), 2 + std::min<size_t>(count, 50));
            ASSERT_TRUE(SoundTree(more, true));
            // Values between, beside and equal to those held go in; some held ones go; each answer as the
            // set filled one by one gives it.
            const int64_t top = 4 * static_cast<int64_t>(count) + 8;
            for (int step = 0; step < 300; ++step) {
                const int64_t v = std::uniform_int_distribution<int64_t>(-4, top)(rng);
                if (step % 3 == 2) {
                    ASSERT_EQ(set.erase(v), ref.erase(v));
                } else {
                    const bool in = set.insert(v).second;
                    ASSERT_EQ(in, ref.insert(v).second);
                }
                const int64_t probe = std::uniform_int_distribution<int64_t>(-4, top)(rng);
                ASSERT_EQ(std::distance(set.begin(), set.lower_bound(probe)),
                          std::distance(ref.begin(), ref.lower_bound(probe)));
                ASSERT_EQ(set.count(probe), ref.count(probe));
            }
            ASSERT_TRUE(SoundTree(set, true));
            ASSERT_TRUE(std::equal(set.begin(), set.end(), ref.begin(), ref.end()));
        }
    }
}

// A multiset filled at once keeps equal values in the order given, as insertions at the end keep them:
// searches by key find the same records as in the multiset filled one by one.
TEST(SortedSetFill, MultisetKeepsEqualValuesInTheOrderGiven) {
    struct Item {
        int key;
    };
    struct ByKey {
        bool operator()(Item const* a, Item const* b) const { return a->key < b->key; }
    };
    std::mt19937 rng(9);
    for (size_t count : {1u, 2u, 3u, 17u, 300u, 5000u}) {
        SCOPED_TRACE(testing::Message() << count << " values");
        std::vector<Item> items(count);
        int key = 0;
        for (Item& item : items) {
            key += std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? 1 : 0;
            item.key = key;
        }
        std::multiset<Item*, ByKey> set, ref;
        size_t taken = 0;
        FillSetFromSorted(set, count, [&] { return &items[taken++]; });
        for (Item& item : items)
            ref.emplace_hint(ref.end(), &item);
        ASSERT_TRUE(SoundTree(set, false));
        ASSERT_TRUE(std::equal(set.begin(), set.end(), ref.begin(), ref.end()));
        for (int k = -1; k <= key + 1; ++k) {
            Item probe{k};
            auto where = [](auto const& c, auto it) { return std::distance(c.begin(), it); };
            ASSERT_EQ(where(set, set.lower_bound(&probe)), where(ref, ref.lower_bound(&probe)));
            ASSERT_EQ(where(set, set.upper_bound(&probe)), where(ref, ref.upper_bound(&probe)));
            ASSERT_EQ(where(set, set.find(&probe)), where(ref, ref.find(&probe)));
        }
        for (Item& item : items) {
            ref.insert(&item);
            set.insert(&item);
        }
        ASSERT_TRUE(SoundTree(set, false));
        ASSERT_TRUE(std::equal(set.begin(), set.end(), ref.begin(), ref.end()));
    }
}

// When node storage is refused, or the source of values throws, part way: the values taken before are in the
// set, in order, in a sound tree (no value taken is lost, no node leaks), the exception reaches the caller,
// and the set goes on taking values.
TEST(SortedSetFill, FailurePartWayKeepsTheValuesTaken) {
    struct Stop {};
    for (size_t count : {1u, 2u, 3u, 6u, 7u, 8u, 100u, 257u}) {
        for (bool sourceThrows : {false, true}) {
            for (size_t at = 0; at < count; ++at) {
                SCOPED_TRACE(testing::Message() << count << " values, stopped at " << at
                                                << (sourceThrows ? " by the source" : " by the storage"));
                long left = sourceThrows ? -1 : static_cast<long>(at);
                using Set = std::set<int, std::less<int>, RefusingAllocator<int>>;
                Set set{std::less<int>(), RefusingAllocator<int>(&left)};
                size_t taken = 0;
                bool stopped = false;
                try {
                    FillSetFromSorted(set, count, [&] {
                        if (sourceThrows && taken == at)
                            throw Stop{};
                        return static_cast<int>(2 * taken++);
                    });
                } catch (std::bad_alloc const&) {
                    stopped = !sourceThrows;
                } catch (Stop const&) {
                    stopped = sourceThrows;
                }
                ASSERT_TRUE(stopped);
                ASSERT_EQ(taken, at);
                ASSERT_EQ(set.size(), at);
                ASSERT_TRUE(SoundTree(set, true));
                int expect = 0;
                for (int v : set) {
                    ASSERT_EQ(v, expect);
                    expect += 2;
                }
                left = -1;
                for (size_t n = at; n < count; ++n)
                    set.emplace_hint(set.end(), static_cast<int>(2 * n));
                set.insert(1);
                ASSERT_EQ(set.size(), count + 1);
                ASSERT_TRUE(SoundTree(set, true));
            }
        }
    }
}

// The array keeps its items through growth (an item pushed from its own storage included) and assignment,
// and hands its storage over whole, leaving itself empty and usable; a pool can carve the storage.
TEST(HandoverArray, KeepsItemsAndHandsOverItsStorage) {
    struct Item {
        int32_t a;
        double b;
    };
    HandoverArray<Item> items;
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(items.HandOver().pData, nullptr);
    // At each power of two from 8 on the array is full: the item pushed then lies in the storage that grows.
    auto fromItself = [](size_t i) { return i >= 8 && (i & (i - 1)) == 0; };
    for (int32_t i = 0; i < 1000; ++i) {
        if (fromItself(size_t(i)))
            items.push_back(items[0]);
        else
            items.push_back(Item{i, i * 0.5});
    }
    ASSERT_EQ(items.size(), 1000u);
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t expected = fromItself(i) ? 0 : int32_t(i);
        ASSERT_EQ(items[i].a, expected) << i;
        ASSERT_EQ(items[i].b, expected * 0.5) << i;
    }
    HandoverArray<Item> moved = std::move(items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(moved.size(), 1000u);
    moved.assign(3000, Item{7, 1.5});
    ASSERT_EQ(moved.size(), 3000u);
    EXPECT_TRUE(std::all_of(moved.begin(), moved.end(), [](Item const& it) { return it.a == 7 && it.b == 1.5; }));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.reserve(5000);
    Item const* data = moved.begin();
    const HandedStorage storage = moved.HandOver();
    EXPECT_EQ(storage.pData, data);
    EXPECT_EQ(storage.nBytes, 5000 * sizeof(Item));
    EXPECT_TRUE(moved.empty());
    moved.push_back(Item{1, 2.0});
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].a, 1);

    MeshRecordPool pool(sizeof(Item));
    pool.Adopt(storage);
    std::vector<void*> taken;
    for (int i = 0; i < 100; ++i)
        taken.push_back(pool.Take());
    auto* first = static_cast<unsigned char*>(storage.pData);
    auto inStorage = [&](void* r) {
        auto* p = static_cast<unsigned char*>(r);
        return p >= first && p + sizeof(Item) <= first + storage.nBytes;
    };
    // A pool without a block yet carves the storage first, from its first record slot on.
    EXPECT_EQ(taken[0], first + alignof(std::max_align_t));
    EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), inStorage));
    for (void* r : taken)
        pool.Give(r);
}

TEST(GeDataTriMesh, OwnsItsRecords) {
    CGeDataTriMesh empty;
    EXPECT_EQ(empty.aPoints.length(), 0);
    EXPECT_EQ(empty.aFaces.length(), 0);
    EXPECT_EQ(empty.aPoints.growLength(), 8);

    auto mesh = std::make_unique<CGeDataTriMesh>();
    for (int i = 0; i < 20; ++i)
        AddPoint(*mesh, i, 0, 0);
    AddFace(*mesh, 0, 1, 2);
    mesh->ClearPoints();
    EXPECT_EQ(mesh->aPoints.length(), 0);
    EXPECT_GT(mesh->aPoints.physicalLength(), 0);
    AddPoint(*mesh, 1, 2, 3);
    mesh.reset();  // the leak checker reports a record left behind
}

// --- octree ---

TEST(OctaTree, InitAndChildBoxes) {
    CRkOctaTreeEx tree;
    tree.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    _sOctaNode const* root = tree.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_DOUBLE_EQ(root->dBox[0], -1.0);
    EXPECT_DOUBLE_EQ(root->dBox[5], 11.0);

    int item = 0;
    // The whole root box stays at the root, which is split on the way.
    EXPECT_EQ(tree.AddItem(&item, -1, -1, -1, 11, 11, 11), root);
    ASSERT_FALSE(root->IsLeaf());
    const double expected0[6] = {-1.0, -1.0, 3.8, 6.2, 6.2, 11.0};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(root->pChild[0]->dBox[k], expected0[k], 1e-12) << k;
    // Child table: 2 is upper on all axes, 4 lower on all.
    EXPECT_NEAR(root->pChild[2]->dBox[0], 3.8, 1e-12);
    EXPECT_NEAR(root->pChild[2]->dBox[1], 3.8, 1e-12);
    EXPECT_NEAR(root->pChild[4]->dBox[5], 6.2, 1e-12);

    EXPECT_EQ(tree.AddItem(&item, -1.5, 0, 0, 1, 1, 1), nullptr);
}

TEST(OctaTree, DepthLimitAndDelete) {
    CRkOctaTreeEx tree;
    tree.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    int item = 0;
    _sOctaNode* leaf = tree.AddItem(&item, -0.99, -0.99, -0.99, -0.98, -0.98, -0.98);
    ASSERT_NE(leaf, nullptr);
    int depth = 0;
    for (_sOctaNode const* n = tree.Root(); n != leaf; ++depth) {
        _sOctaNode const* next = nullptr;
        for (_sOctaNode const* c : n->pChild) {
            if (c && CRkOctaTreeEx::IsBoxIn(leaf->dBox, c->dBox)) {
                next = c;
                break;
            }
        }
        ASSERT_NE(next, nullptr);
        n = next;
    }
    EXPECT_EQ(depth, 8);
    EXPECT_TRUE(leaf->IsLeaf());

    int other = 1;
    tree.AddItem(&other, 1, 1, 1, 2, 2, 2);
    tree.AddItem(&other, 1, 1, 1, 2, 2, 2);
    _sOctaNode* n = tree.AddItem(&item, 1, 1, 1, 2, 2, 2);
    ASSERT_EQ(n->vecItem.size(), 3u);
    EXPECT_TRUE(tree.DelItem(&other, 1, 1, 1, 2, 2, 2));
    EXPECT_EQ(n->vecItem[1], static_cast<void*>(&item));  // the later entry went first
    EXPECT_TRUE(tree.DelItem(&other, 1, 1, 1, 2, 2, 2));
    EXPECT_FALSE(tree.DelItem(&other, 1, 1, 1, 2, 2, 2));
    EXPECT_EQ(n->vecItem.size(), 1u);
}

namespace {

// Whether the item (an array of six doubles) equals the box filed beside it.
bool SameBox(void const* item, std::array<double, 6> const& filed) {
    return *static_cast<std::array<double, 6> const*>(item) == filed;
}

}  // namespace

TEST(OctaTree, DataBoxIsTheUnionOfTheItemsEverStored) {
    CRkOctaTreeEx tree;
    tree.Init(0, 0, 0, 10, 10, 10, 1, 0.2);  // one level: both items below go into child 4
    auto expectBox = [](_sOctaNode const* n, std::array<double, 6> const& expected, char const* what) {
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(n->dDataBox[k], expected[k]) << what << " " << k;
    };
    const std::array<double, 6> empty = {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    expectBox(tree.Root(), empty, "root before any item");
    int a = 0, b = 1;
    _sOctaNode* n = tree.AddItem(&a, 1, 1, 1, 2, 2, 2);
    ASSERT_EQ(tree.AddItem(&b, 1.5, 0.5, 1.2, 2.5, 1.5, 1.8), n);
    expectBox(n, {1, 0.5, 1, 2.5, 2, 2}, "two items");
    ASSERT_TRUE(tree.DelItem(&b, 1.5, 0.5, 1.2, 2.5, 1.5, 1.8));
    expectBox(n, {1, 0.5, 1, 2.5, 2, 2}, "after a removal");
    for (_sOctaNode const* c : tree.Root()->pChild) {
        if (c->vecItem.empty())
            expectBox(c, empty, "a child without items");
    }

    // Many nodes holding items, each with a box of its own.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> pos(0.0, 9.9), size(0.0, 0.1);
    std::vector<std::array<double, 6>> boxes;
    for (int i = 0; i < 3000; ++i) {
        const double x = pos(gen), y = pos(gen), z = pos(gen), s = size(gen);
        boxes.push_back({x, y, z, x + s, y + s, z + s});
    }
    CRkOctaTreeEx many;
    many.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    for (auto& box : boxes)
        many.AddItem(&box, box[0], box[1], box[2], box[3], box[4], box[5]);
    size_t holding = 0;
    std::vector<_sOctaNode const*> stack{many.Root()};
    while (!stack.empty()) {
        _sOctaNode const* node = stack.back();
        stack.pop_back();
        std::array<double, 6> expected = empty;
        for (auto const& box : node->vecItemBox) {
            for (int k = 0; k < 3; ++k) {
                expected[k] = std::min(expected[k], box[k]);
                expected[k + 3] = std::max(expected[k + 3], box[k + 3]);
            }
        }
        holding += node->vecItem.empty() ? 0 : 1;
        expectBox(node, expected, "node of many");
        if (!node->IsLeaf()) {
            for (_sOctaNode const* c : node->pChild)
                stack.push_back(c);
        }
    }
    EXPECT_GT(holding, 300u);
}

TEST(OctaTree, BoxQueriesAreSupersetsOfBruteForce) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> pos(0.0, 100.0), size(0.0, 8.0);
    CRkOctaTreeEx tree;
    tree.Init(0, 0, 0, 108, 108, 108, 8, 0.2);
    std::vector<std::array<double, 6>> boxes(400);
    for (auto& b : boxes) {
        for (int k = 0; k < 3; ++k) {
            b[k] = pos(gen);
            b[k + 3] = b[k] + size(gen);
        }
        ASSERT_NE(tree.AddItem(&b, b[0], b[1], b[2], b[3], b[4], b[5]), nullptr);
    }
    auto queryBox = [&](double box[6]) {
        for (int k = 0; k < 3; ++k) {
            box[k] = pos(gen);
            box[k + 3] = box[k] + 15.0 * size(gen) / 8.0;
        }
    };
    for (int q = 0; q < 50; ++q) {
        double box[6];
        queryBox(box);
        std::vector<_sOctaNode*> nodes;
        tree.GetNodesInBox(box[0], box[1], box[2], box[3], box[4], box[5], nodes);
        std::set<void*> found;
        for (_sOctaNode* n : nodes) {
            for (void* item : n->vecItem)
                EXPECT_TRUE(found.insert(item).second) << "an item was listed twice";
        }
        for (auto& b : boxes) {
            if (CRkOctaTreeEx::IsBoxMeet(b.data(), box)) {
                EXPECT_TRUE(found.count(&b)) << "query " << q;
            }
        }
        std::vector<_sOctaNode*> column;
        tree.GetNodesInColumn(box[0], box[1], box[3], box[4], column);
        EXPECT_GE(column.size(), nodes.size());
    }
    // A ray along +x at y = z = 50 finds every box it passes through.
    std::set<void*> hits;
    tree.GetItemsByRay(CRkPoint3d(-5.0, 50.0, 50.0), RkWqdGeo::CGeoVector(1.0, 0.0, 0.0), hits);
    for (auto& b : boxes) {
        if (b[1] <= 50 && b[4] >= 50 && b[2] <= 50 && b[5] >= 50) {
            EXPECT_TRUE(hits.count(&b));
        }
    }
    // After removing every other item the searches (which skip emptied subtrees) still find every item
    // left, and no removed one; each node's item boxes stay beside their items.
    const uint64_t before = tree.Stamp();
    for (size_t k = 0; k < boxes.size(); k += 2) {
        auto& b = boxes[k];
        ASSERT_TRUE(tree.DelItem(&b, b[0], b[1], b[2], b[3], b[4], b[5]));
    }
    EXPECT_NE(tree.Stamp(), before);
    for (int q = 0; q < 50; ++q) {
        double box[6];
        queryBox(box);
        std::vector<_sOctaNode*> nodes;
        tree.GetNodesInBox(box[0], box[1], box[2], box[3], box[4], box[5], nodes);
        std::set<void*> found;
        for (_sOctaNode* n : nodes) {
            ASSERT_EQ(n->vecItem.size(), n->vecItemBox.size());
            for (size_t i = 0; i < n->vecItem.size(); ++i)
                EXPECT_TRUE(SameBox(n->vecItem[i], n->vecItemBox[i]));
            found.insert(n->vecItem.begin(), n->vecItem.end());
        }
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (k % 2 == 0) {
                EXPECT_FALSE(found.count(&boxes[k]));
            } else if (CRkOctaTreeEx::IsBoxMeet(boxes[k].data(), box)) {
                EXPECT_TRUE(found.count(&boxes[k])) << "query " << q;
            }
        }
    }
}

TEST(OctaTree, TouchingFaceMeets) {
    CRkOctaTreeEx tree;
    tree.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    int item = 0;
    tree.AddItem(&item, 1, 1, 1, 2, 2, 2);
    std::vector<_sOctaNode*> nodes;
    tree.GetNodesInBox(11, -1, -1, 12, 11, 11, nodes);  // only the root's face is touched
    tree.GetNodesInBox(-3, -3, -3, -1, -1, -1, nodes);  // touches the root's corner
    std::vector<_sOctaNode*> none;
    tree.GetNodesInBox(11.5, 0, 0, 12, 1, 1, none);
    EXPECT_TRUE(none.empty());
}

TEST(OctaTree, NearTreeAndRegionQueries) {
    CRkOctaTreeEx a, empty;
    a.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    empty.Init(100, 100, 100, 110, 110, 110, 8, 0.2);
    int solid = 0, flat = 1;
    a.AddItem(&solid, 1, 1, 1, 2, 2, 2);
    a.AddItem(&flat, 5, 5, 5, 6, 6, 5);  // flat in z: never pruned
    std::vector<void*> items;
    a.GetItemsNearTree(empty, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], static_cast<void*>(&flat));

    CRkOctaTreeEx s1, s2;
    s1.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    s2.Init(5, 5, 5, 15, 15, 15, 8, 0.2);
    int i1 = 0, i2 = 0;
    s1.AddItemSpread(&i1, 0, 0, 0, 1, 1, 1);
    s1.AddItemSpread(&i2, 9, 9, 9, 10, 10, 10);
    EXPECT_TRUE(s1.IsRootBoxOverlap(s2));
    std::set<void*> region = s1.GetRegionItems(s2);
    EXPECT_TRUE(region.count(&i2));
    EXPECT_FALSE(region.count(&i1));
    // Overlapping on every axis: every leaf's items.
    std::set<void*> near = s1.GetNearItems(s2);
    EXPECT_TRUE(near.count(&i1));
    EXPECT_TRUE(near.count(&i2));

    // An item spread over children meets each of them.
    CRkOctaTreeEx sp;
    sp.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
    int wide = 0;
    _sOctaNode* at = sp.AddItemSpread(&wide, 0, 0, 0, 10, 10, 10);
    EXPECT_EQ(at, sp.Root());
    for (_sOctaNode const* c : at->pChild)
        EXPECT_EQ(c->vecItem.size(), 1u);
    EXPECT_TRUE(at->vecItem.empty());
    // A box that fits a child at the depth limit stays whole in that child.
    CRkOctaTreeEx shallow;
    shallow.Init(0, 0, 0, 10, 10, 10, 1, 0.2);
    int small = 0;
    _sOctaNode* leaf = shallow.AddItemSpread(&small, 1, 1, 1, 2, 2, 2);
    ASSERT_NE(leaf, nullptr);
    EXPECT_NE(leaf, shallow.Root());
    EXPECT_TRUE(leaf->IsLeaf());
    EXPECT_EQ(leaf->vecItem, std::vector<void*>{&small});
    // A box outside the root is refused.
    EXPECT_EQ(sp.AddItemSpread(&small, 20, 20, 20, 30, 30, 30), nullptr);
}

// --- collision ---

TEST(OctaTree, ItemsGoToTheFirstChildHoldingThem) {
    // Boxes of many sizes, some on the very borders of the children (where the loose children overlap
    // and where a box just fits): each is filed in the node a descent by the first child in child order
    // whose box holds it reaches.
    CRkOctaTreeEx tree;
    tree.Init(0, 0, 0, 10, 10, 10, 6, 0.2);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> pos(-1.0, 11.0), size(0.0, 4.0);
    std::vector<std::array<double, 6>> boxes;
    for (int i = 0; i < 3000; ++i) {
        const double x = pos(gen), y = pos(gen), z = pos(gen), s = size(gen) * size(gen) / 4.0;
        boxes.push_back({x, y, z, x + s, y + s * 0.5, z + s * 0.25});
    }
    // The root's children meet at 3.8 and 6.2 (see InitAndChildBoxes): boxes ending exactly there.
    for (double lo : {-1.0, 3.8, 5.0})
        for (double hi : {6.2, 11.0})
            boxes.push_back({lo, lo, lo, hi, hi, hi});
    for (auto& b : boxes) {
        _sOctaNode* at = tree.AddItem(&b, b[0], b[1], b[2], b[3], b[4], b[5]);
        if (!CRkOctaTreeEx::IsBoxIn(b.data(), tree.Root()->dBox)) {
            EXPECT_EQ(at, nullptr);
            continue;
        }
        _sOctaNode const* n = tree.Root();
        for (int depth = 0; depth < 6 && !n->IsLeaf(); ++depth) {
            _sOctaNode const* next = nullptr;
            for (_sOctaNode const* c : n->pChild) {
                if (CRkOctaTreeEx::IsBoxIn(b.data(), c->dBox)) {
                    next = c;
                    break;
                }
            }
            if (!next)
                break;
            n = next;
        }
        EXPECT_EQ(at, n);
    }
}

TEST(OctaTree, NearTreeItemsWithoutPruning) {
    // The nodes the walk over both trees visits hold the items near the other tree in the order the
    // pruning search gives, and the walk leaves every entry in the tree; the pruning search then gives
    // the same list.
    struct Case {
        char const* name;
        double shift;  // of the other tree's boxes
    } cases[] = {{"overlapping", 3.0}, {"touching", 10.0}, {"apart", 40.0}, {"same place", 0.0}};
    for (Case const& c : cases) {
        std::mt19937 gen(5);
        std::uniform_real_distribution<double> pos(0.0, 9.0), size(0.0, 1.0);
        std::vector<std::array<double, 6>> mine, theirs;
        for (int i = 0; i < 500; ++i) {
            const double x = pos(gen), y = pos(gen), z = pos(gen), s = size(gen);
            mine.push_back({x, y, z, x + s, y + s, z + (i % 7 == 0 ? 0.0 : s)});
            const double u = pos(gen) + c.shift, v = pos(gen), w = pos(gen), t = size(gen);
            theirs.push_back({u, v, w, u + t, v + t, w + t});
        }
        CRkOctaTreeEx a, b;
        a.Init(0, 0, 0, 10, 10, 10, 8, 0.2);
        b.Init(c.shift, 0, 0, 10 + c.shift, 10, 10, 8, 0.2);
        for (auto& m : mine)
            a.AddItem(&m, m[0], m[1], m[2], m[3], m[4], m[5]);
        for (auto& t : theirs)
            b.AddItem(&t, t[0], t[1], t[2], t[3], t[4], t[5]);
        const uint64_t stamp = a.Stamp();
        std::vector<void*> kept, pruned;
        a.ForEachNodeNearTree(b, [&](_sOctaNode const* node, std::span<GeoTreeEx::OctaNodeBox const>) {
            kept.insert(kept.end(), node->vecItem.begin(), node->vecItem.end());
            return true;
        });
        EXPECT_EQ(a.Stamp(), stamp) << c.name;
        EXPECT_EQ(a.Root()->nSubItems, static_cast<int64_t>(mine.size())) << c.name;
        a.GetItemsNearTree(b, pruned);
        EXPECT_EQ(kept, pruned) << c.name;
        if (c.shift == 40.0) {
            // Apart: only items of nodes whose items lie flat on an axis together, which the search never
            // prunes.
            EXPECT_LE(kept.size(), (mine.size() + 6) / 7) << c.name;
            for (void* item : kept) {
                auto const& box = *static_cast<std::array<double, 6> const*>(item);
                EXPECT_EQ(box[5], box[2]) << c.name;
            }
        } else {
            EXPECT_FALSE(kept.empty()) << c.name;
        }
    }
}

TEST(OctaTree, NodesNearTreeWalk) {
    // The walk over both trees visits the nodes whose items the pruning search gives, in its order, each
    // with the other tree's nodes that a box search over the node's data box finds; it stops when told.
    // A looseness above 1 makes children reach out of their parent.
    struct Case {
        char const* name;
        double shift;  // of the other tree's boxes
        double ratio;
    } cases[] = {{"overlapping", 3.0, 0.2},  {"touching", 10.0, 0.2},   {"apart", 40.0, 0.2},
                 {"same place", 0.0, 0.2},   {"loose overlapping", 3.0, 1.5}, {"loose same place", 0.0, 1.5}};
    for (Case const& c : cases) {
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> pos(0.0, 9.0), size(0.0, 1.0);
        std::vector<std::array<double, 6>> mine, theirs;
        for (int i = 0; i < 400; ++i) {
            const double x = pos(gen), y = pos(gen), z = pos(gen), s = size(gen);
            mine.push_back({x, y, z, x + s, y + s, z + (i % 5 == 0 ? 0.0 : s)});
            const double u = pos(gen) + c.shift, v = pos(gen), w = pos(gen), t = size(gen);
            theirs.push_back({u, v, w, u + t, v + t, w + t});
        }
        // a is walked; pruned, built alike, gives the pruning search's items as the walk's reference.
        CRkOctaTreeEx a, pruned, b;
        a.Init(0, 0, 0, 10, 10, 10, 8, c.ratio);
        pruned.Init(0, 0, 0, 10, 10, 10, 8, c.ratio);
        b.Init(c.shift, 0, 0, 10 + c.shift, 10, 10, 8, c.ratio);
        for (auto& m : mine) {
            a.AddItem(&m, m[0], m[1], m[2], m[3], m[4], m[5]);
            pruned.AddItem(&m, m[0], m[1], m[2], m[3], m[4], m[5]);
        }
        for (auto& t : theirs)
            b.AddItem(&t, t[0], t[1], t[2], t[3], t[4], t[5]);
        std::vector<void*> kept, walked;
        pruned.GetItemsNearTree(b, kept);
        size_t visits = 0;
        a.ForEachNodeNearTree(b, [&](_sOctaNode const* node, std::span<GeoTreeEx::OctaNodeBox const> near) {
            walked.insert(walked.end(), node->vecItem.begin(), node->vecItem.end());
            double const* d = node->dDataBox;
            std::vector<_sOctaNode*> searched, given;
            b.GetNodesInBox(d[0], d[1], d[2], d[3], d[4], d[5], searched);
            for (GeoTreeEx::OctaNodeBox const& n : near) {
                given.push_back(n.pNode);
                EXPECT_TRUE(std::equal(std::begin(n.dBox), std::end(n.dBox), std::begin(n.pNode->dBox))) << c.name;
            }
            EXPECT_EQ(given, searched) << c.name;
            ++visits;
            return true;
        });
        EXPECT_EQ(walked, kept) << c.name;
        if (visits > 1) {
            size_t stopped = 0;
            a.ForEachNodeNearTree(b, [&](_sOctaNode const*, std::span<GeoTreeEx::OctaNodeBox const>) {
                return ++stopped < 2;
            });
            EXPECT_EQ(stopped, 2u) << c.name;
        }
        // Children larger than their parent all hold every item: the tree is a chain with one node of items.
        if (c.shift != 40.0) {
            EXPECT_GE(visits, c.ratio > 1.0 ? 1u : 2u) << c.name;
        }
    }
}
TEST(Collision, Cases) {
    CGeDataTriMesh crossA, crossB;
    OneTriangle(crossA, {0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    OneTriangle(crossB, {0.5, 0.5, -1}, {0.5, 0.5, 1}, {1.5, -0.5, 0});
    CCollision c1;
    EXPECT_TRUE(c1.CollisionCheck(crossA, crossB));
    EXPECT_TRUE(c1.IsColl());
    EXPECT_EQ(c1.DistClose(), 0.0);

    CGeDataTriMesh low, high;
    OneTriangle(low, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    OneTriangle(high, {0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    CCollision c2;
    EXPECT_TRUE(c2.CollisionCheck(low, high));
    EXPECT_FALSE(c2.IsColl());
    EXPECT_NEAR(c2.DistClose(), 5.0, 1e-12);

    CGeDataTriMesh apart;
    OneTriangle(apart, {50, 50, 50}, {51, 50, 50}, {50, 51, 50});
    CCollision c3;
    EXPECT_TRUE(c3.CollisionCheck(low, apart));
    EXPECT_FALSE(c3.IsColl());
    EXPECT_GT(c3.DistClose(), 80.0);

    CGeDataTriMesh none;
    CCollision c4;
    EXPECT_FALSE(c4.CollisionCheck(none, low));
    EXPECT_FALSE(c4.CollisionCheck(low, none));
    EXPECT_EQ(c4.DistClose(), DBL_MAX);

    // The verdict and the distance accumulate.
    EXPECT_TRUE(c1.CollisionCheck(low, apart));
    EXPECT_TRUE(c1.IsColl());
    EXPECT_EQ(c1.DistClose(), 0.0);

    CCollision copy;
    copy = c2;
    EXPECT_NEAR(copy.DistClose(), 5.0, 1e-12);
    EXPECT_FALSE(copy.IsColl());
}

TEST(Collision, FacesNamingMissingPointsAreSkipped) {
    CGeDataTriMesh bad, low;
    OneTriangle(bad, {0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    AddFace(bad, 0, 1, 7);
    AddFace(bad, -1, 1, 2);
    OneTriangle(low, {0.5, 0.5, -1}, {0.5, 0.5, 1}, {1.5, -0.5, 0});
    CCollision c;
    EXPECT_TRUE(c.CollisionCheck(bad, low));
    EXPECT_TRUE(c.IsColl());

    CGeDataTriMesh onlyBad;
    AddPoint(onlyBad, 0, 0, 0);
    AddFace(onlyBad, 0, 5, 9);
    CCollision c2;
    EXPECT_FALSE(c2.CollisionCheck(onlyBad, low));
}

TEST(Collision, AgreesWithBruteForceOnRandomPairs) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> pos(0.0, 10.0), off(-1.0, 1.0);
    for (int round = 0; round < 40; ++round) {
        CGeDataTriMesh a, b;
        for (CGeDataTriMesh* m : {&a, &b}) {
            for (int t = 0; t < 12; ++t) {
                const double x = pos(gen), y = pos(gen), z = pos(gen);
                const int base = m->aPoints.length();
                AddPoint(*m, x, y, z);
                AddPoint(*m, x + off(gen), y + off(gen), z + off(gen));
                AddPoint(*m, x + off(gen), y + off(gen), z + off(gen));
                AddFace(*m, base, base + 1, base + 2);
            }
        }
        bool brute = false;
        for (int i = 0; i < a.aFaces.length() && !brute; ++i) {
            for (int j = 0; j < b.aFaces.length() && !brute; ++j) {
                auto corner = [](CGeDataTriMesh const& m, int idx) {
                    CGeDataPoint3D const* p = m.aPoints.at(idx);
                    return CRkPoint3d(p->x, p->y, p->z);
                };
                CGeDataIndex3 const* fa = a.aFaces.at(i);
                CGeDataIndex3 const* fb = b.aFaces.at(j);
                double d = 1.0;
                if (CRkSpaceMath::Test_Dist_Tri_And_Tri_3D(corner(a, fa->nV1), corner(a, fa->nV2),
                                                           corner(a, fa->nV3), corner(b, fb->nV1),
                                                           corner(b, fb->nV2), corner(b, fb->nV3), d) &&
                    d == 0.0)
                    brute = true;
            }
        }
        CCollision c;
        c.CollisionCheck(a, b);
        EXPECT_EQ(c.IsColl(), brute) << "round " << round;
    }
}

namespace {

// Whether two subtrees are the same node for node: boxes, data boxes, counts, live children and the items
// with their boxes in order.
void ExpectSameSubtree(_sOctaNode const* a, _sOctaNode const* b, std::string const& where) {
    ASSERT_NE(a, nullptr) << where;
    ASSERT_NE(b, nullptr) << where;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a->dBox[k], b->dBox[k]) << where;
        EXPECT_EQ(a->dDataBox[k], b->dDataBox[k]) << where;
    }
    EXPECT_EQ(a->nSubItems, b->nSubItems) << where;
    EXPECT_EQ(a->nLiveChildren, b->nLiveChildren) << where;
    EXPECT_EQ(a->vecItem, b->vecItem) << where;
    EXPECT_EQ(a->vecItemBox, b->vecItemBox) << where;
    ASSERT_EQ(a->IsLeaf(), b->IsLeaf()) << where;
    if (a->IsLeaf())
        return;
    for (int c = 0; c < 8; ++c)
        ExpectSameSubtree(a->pChild[c], b->pChild[c], where + "/" + std::to_string(c));
}

}  // namespace

TEST(OctaTree, ManyItemsAtOnceAsOneByOne) {
    // Storing a list of items at once leaves the tree exactly as storing them one after the other: the same
    // nodes, the same entries in the same order, the same counts; boxes outside the root are left out.
    struct Case {
        char const* name;
        int depth;
        int before;  // items stored one by one first
        int count;
        double maxSize;
        int slices;  // the list goes in by this many calls
    } cases[] = {{"empty tree", 8, 0, 2000, 1.0, 1},
                 {"holding items already", 8, 300, 1500, 2.0, 1},
                 {"in slices", 8, 0, 2000, 1.0, 7},
                 {"shallow, crowded nodes, in slices", 2, 0, 1000, 0.5, 3},
                 {"no depth", 0, 10, 50, 1.0, 1},
                 {"large boxes", 6, 0, 400, 9.0, 1},
                 {"nothing to add", 8, 20, 0, 1.0, 1}};
    for (Case const& c : cases) {
        std::mt19937 gen(17);
        std::uniform_real_distribution<double> pos(-1.5, 10.5), size(0.0, 1.0);
        std::vector<std::array<double, 6>> boxes;
        for (int i = 0; i < c.before + c.count; ++i) {
            const double x = pos(gen), y = pos(gen), z = pos(gen), s = c.maxSize * size(gen);
            // Every ninth box flat in z, as a horizontal triangle's.
            boxes.push_back({x, y, z, x + s, y + 0.5 * s, z + (i % 9 == 0 ? 0.0 : 0.25 * s)});
        }
        CRkOctaTreeEx one, many;
        one.Init(0, 0, 0, 10, 10, 10, c.depth, 0.2);
        many.Init(0, 0, 0, 10, 10, 10, c.depth, 0.2);
        std::vector<void*> items;
        std::vector<std::array<double, 6>> itemBoxes;
        size_t inRoot = 0;
        for (int i = 0; i < c.before + c.count; ++i) {
            auto& b = boxes[static_cast<size_t>(i)];
            _sOctaNode* at = one.AddItem(&b, b[0], b[1], b[2], b[3], b[4], b[5]);
            if (i < c.before) {
                many.AddItem(&b, b[0], b[1], b[2], b[3], b[4], b[5]);
            } else {
                items.push_back(&b);
                itemBoxes.push_back(b);
                inRoot += at ? 1 : 0;
            }
        }
        const uint64_t stamp = many.Stamp();
        size_t stored = 0;
        const size_t slices = static_cast<size_t>(c.slices);
        for (size_t k = 0; k < slices; ++k) {
            const auto from = static_cast<std::ptrdiff_t>(items.size() * k / slices);
            const auto to = static_cast<std::ptrdiff_t>(items.size() * (k + 1) / slices);
            std::vector<void*> part(items.begin() + from, items.begin() + to);
            std::vector<std::array<double, 6>> partBoxes(itemBoxes.begin() + from, itemBoxes.begin() + to);
            stored += many.AddItems(part, partBoxes);
        }
        EXPECT_EQ(stored, inRoot) << c.name;
        EXPECT_NE(many.Stamp(), stamp) << c.name;
        ExpectSameSubtree(one.Root(), many.Root(), c.name);
    }
}

// Speed of the octree index over 100 000 entity boxes (building, box queries,
// segment picks) and of the collision check of two 10 000-triangle meshes.

#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "runtime/HvRxClass.h"
#include "spatial/GeCollision.h"
#include "spatial/HvOctreeIndex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// An entity with fixed bounds.
class BenchmarkBox : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(BenchmarkBox)

public:
    BenchmarkBox(const RkGePoint& low, const RkGePoint& high) : mBox(low, high) {}
    int subWorldDraw(RkGiWorldDraw*) override { return 0; }

protected:
    bool subGetBounds(RkDbExtents& extents) const override {
        extents = mBox;
        return true;
    }

private:
    RkDbExtents mBox;
};

}  // namespace

HVRX_DEFINE_MEMBERS(BenchmarkBox)

namespace {

constexpr int kEntityCount = 100000;
constexpr double kSceneSize = 1000.0;

// 100 000 boxes of 1 to 10 units scattered over a 1000-unit cube, the same every run.
const std::vector<std::unique_ptr<BenchmarkBox>>& sceneBoxes() {
    // Built once, at the first call, and kept until the program ends, so the boxes outlive the
    // indexes that point at them. Holding each box by unique_ptr keeps its address fixed.
    static std::vector<std::unique_ptr<BenchmarkBox>> boxes = [] {
        std::vector<std::unique_ptr<BenchmarkBox>> made;
        std::mt19937 random(20);
        // A low corner of at most 990 plus a size of at most 10 keeps each box inside the
        // 1000-unit root cell that buildIndex makes.
        std::uniform_real_distribution<double> place(0.0, kSceneSize - 10.0);
        std::uniform_real_distribution<double> size(1.0, 10.0);
        made.reserve(kEntityCount);
        for (int i = 0; i < kEntityCount; ++i) {
            RkGePoint low(place(random), place(random), place(random));
            RkGePoint high(low.x + size(random), low.y + size(random), low.z + size(random));
            made.push_back(std::make_unique<BenchmarkBox>(low, high));
        }
        return made;
    }();
    return boxes;
}

// Depth 3 halves the cube twice, giving leaves 250 units wide; depth 5 halves it four times,
// giving 62.5 units. More depth means smaller leaves but more items for a box that spans several.
std::unique_ptr<HvOctreeIndex> buildIndex(int depth) {
    auto index = std::make_unique<HvOctreeIndex>();
    index->Create(RkGePoint(0, 0, 0), RkGePoint(kSceneSize, kSceneSize, kSceneSize), depth);
    for (const auto& box : sceneBoxes()) index->InsertModel(box.get());
    return index;
}

void BM_OctreeBuild(benchmark::State& state) {
    // Makes the boxes before the timed loop, so that the first iteration does not pay for them.
    sceneBoxes();
    // The index dies at the end of each pass, so the time covers freeing the tree as well as
    // building it.
    for (auto _ : state) {
        auto index = buildIndex(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(index.get());
    }
    state.SetItemsProcessed(state.iterations() * kEntityCount);
}
BENCHMARK(BM_OctreeBuild)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_OctreeBoxQuery(benchmark::State& state) {
    auto index = buildIndex(static_cast<int>(state.range(0)));
    std::mt19937 random(7);
    // The limit of 950 keeps the whole 50-unit query box inside the scene.
    std::uniform_real_distribution<double> place(0.0, kSceneSize - 50.0);
    int64_t answered = 0;
    for (auto _ : state) {
        RkGePoint low(place(random), place(random), place(random));
        RkDbExtents query(low, RkGePoint(low.x + 50, low.y + 50, low.z + 50));
        // A new list for each query, because Intersect appends; its length is then the answer of
        // this query alone.
        KtArray<HvNodeData*> items;
        index->Intersect(query, items);
        answered += items.length();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["itemsPerQuery"] = static_cast<double>(answered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OctreeBoxQuery)->Arg(3)->Arg(5);

void BM_OctreeSegmentPick(benchmark::State& state) {
    auto index = buildIndex(static_cast<int>(state.range(0)));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0.0, kSceneSize);
    int64_t hits = 0;
    for (auto _ : state) {
        // Starts 10 units below the scene and aims 10 units above it, so no box holds the start
        // and the pick has to compare entry points. Both ends lie over the scene in x and y, so
        // each ray passes through the root cell.
        RkGePoint from(place(random), place(random), -10.0);
        RkGePoint towards(place(random), place(random), kSceneSize + 10.0);
        KtArray<HvNodeData*> items;
        if (index->IntersectPick(from, towards, true, items)) ++hits;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OctreeSegmentPick)->Arg(3)->Arg(5);

// A 50 x 100 grid of squares (10 000 triangles) over the unit square, lifted
// by `height(x, y)`.
template <typename Height>
KtArray<RkGePoint> surface(Height height) {
    KtArray<RkGePoint> corners;
    const int columns = 100, rows = 50;
    // Grid point (50, 25) becomes x = 0.5, y = 0.5. Neighbouring squares compute a shared corner
    // from the same numbers, so the surface has no gaps.
    auto at = [&](int i, int j) {
        double x = static_cast<double>(i) / columns, y = static_cast<double>(j) / rows;
        return RkGePoint(x, y, height(x, y));
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // Both triangles of a square share the diagonal from (i, j) to (i + 1, j + 1). With
            // 5000 squares of six corners each, the list ends up with 30,000 corners.
            corners.append(at(i, j));
            corners.append(at(i + 1, j));
            corners.append(at(i + 1, j + 1));
            corners.append(at(i, j));
            corners.append(at(i + 1, j + 1));
            corners.append(at(i, j + 1));
        }
    }
    return corners;
}

void BM_CollisionCheck(benchmark::State& state) {
    KtArray<RkGePoint> flat = surface([](double, double) { return 0.0; });
    // The wave swings up to 0.05 to either side of the flat sheet and crosses it where the sine or
    // the cosine is zero, for example along x = 0 and near x = 0.157, so only part of the
    // triangles touch.
    KtArray<RkGePoint> wavy = surface([](double x, double y) { return 0.05 * std::sin(20 * x) * std::cos(10 * y); });
    int64_t pairs = 0;
    for (auto _ : state) {
        // Fresh outputs for each pass, since the check appends and would otherwise pile up the
        // pairs of earlier passes.
        KtArray<RkGePoint> touching1, touching2;
        benchmark::DoNotOptimize(GeCollision::CollisionCheck(&flat, &wavy, &touching1, &touching2));
        // Three corners stand for one triangle, and each touching pair adds one triangle to this
        // list.
        pairs = touching1.length() / 3;
    }
    state.counters["touchingPairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_CollisionCheck)->Unit(benchmark::kMillisecond);

}  // namespace

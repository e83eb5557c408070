// Segment picks through a terrain of about a million triangles (10 x 10 tiles
// of 100 x 50 cells, two triangles each), with and without k-d trees: the
// pick's intersector and walk beside the library's own
// osgUtil::LineSegmentIntersector and IntersectionVisitor on the same scene
// and the same 256 vertical segments. BM_PickRatio times both on each
// iteration and reports ours over the library's as "ours_over_osg"; range 1
// says whether k-d trees are built and used.

#include "graphics/handlers/ChangeLineLineSegmentIntersector.h"

#include <benchmark/benchmark.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Cells are 1 unit wide in x and 2 in y, so a tile covers 100 x 100 units and the whole terrain
// 1000 x 1000. The segment generator derives its ranges from these same constants.
constexpr int kTiles = 10;
constexpr int kCellsX = 100;
constexpr int kCellsY = 50;

// Vertices are stored row by row, 101 to a row and 51 rows, since a tile of n cells needs n + 1
// vertices along a side. Neighbouring tiles each hold their own copy of the shared border.
osg::ref_ptr<osg::Geometry> terrainTile(int tileX, int tileY) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (int y = 0; y <= kCellsY; ++y) {
        for (int x = 0; x <= kCellsX; ++x) {
            const float wx = static_cast<float>(tileX * kCellsX + x);
            const float wy = static_cast<float>(tileY * kCellsY + y) * 2.0f;
            // The height depends on terrain-wide coordinates, not on the position within the tile,
            // so border vertices of adjacent tiles coincide and the surface has no gaps. It stays
            // within -5 to 5.
            vertices->push_back(osg::Vec3(wx, wy, 5.0f * std::sin(wx * 0.05f) * std::cos(wy * 0.03f)));
        }
    }
    osg::ref_ptr<osg::DrawElementsUInt> cells = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (unsigned y = 0; y < kCellsY; ++y) {
        for (unsigned x = 0; x < kCellsX; ++x) {
            // A row step is kCellsX + 1. For x = 2, y = 1 the corner is 103, and the cell becomes
            // triangles 103, 104, 205 and 103, 205, 204, which share the diagonal 103 to 205.
            const unsigned corner = y * (kCellsX + 1) + x;
            for (unsigned index : {corner, corner + 1, corner + kCellsX + 2, corner, corner + kCellsX + 2,
                                   corner + kCellsX + 1}) {
                cells->push_back(index);
            }
        }
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices.get());
    geometry->addPrimitiveSet(cells.get());
    return geometry;
}

// Each tile gets its own geode, so a traversal can reject whole tiles by their bounds before it
// looks at triangles.
osg::ref_ptr<osg::Group> terrain(bool withKdTrees) {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    for (int ty = 0; ty < kTiles; ++ty) {
        for (int tx = 0; tx < kTiles; ++tx) {
            osg::ref_ptr<osg::Geode> geode = new osg::Geode();
            geode->addDrawable(terrainTile(tx, ty));
            root->addChild(geode.get());
        }
    }
    // The builder is a node visitor that attaches a tree to each geometry it reaches, so it must
    // run after all the tiles are added.
    if (withKdTrees) {
        osg::ref_ptr<osg::KdTreeBuilder> builder = new osg::KdTreeBuilder();
        root->accept(*builder);
    }
    return root;
}

// The fixed seed makes every call return the same segments, which keeps separately run benchmarks
// comparable.
std::vector<std::pair<osg::Vec3d, osg::Vec3d>> pickSegments() {
    std::mt19937_64 generator(20261217u);
    std::uniform_real_distribution<double> x(0.0, kTiles * kCellsX);
    std::uniform_real_distribution<double> y(0.0, kTiles * kCellsY * 2.0);
    std::vector<std::pair<osg::Vec3d, osg::Vec3d>> segments;
    for (int i = 0; i < 256; ++i) {
        const osg::Vec3d at(x(generator), y(generator), 0.0);
        // The segments lean slightly: at height z they are 3z/100 off in x, so at most 0.15 where
        // they meet the surface. Their ends at 100 and -100 lie well beyond its heights.
        segments.emplace_back(at + osg::Vec3d(3.0, 1.0, 100.0), at - osg::Vec3d(3.0, 1.0, 100.0));
    }
    return segments;
}

// Each segment gets a fresh intersector, because hits accumulate in it and would otherwise be
// counted again for later segments.
size_t ourPicks(osg::Node* scene, const std::vector<std::pair<osg::Vec3d, osg::Vec3d>>& segments) {
    size_t hits = 0;
    for (const auto& [start, end] : segments) {
        osg::ref_ptr<ChangeLineLineSegmentIntersector> intersector = new ChangeLineLineSegmentIntersector(start, end);
        ChangeInterSectionVisitor visitor(intersector.get());
        scene->accept(visitor);
        hits += intersector->getIntersections().size();
    }
    return hits;
}

// This repeats the loop of ourPicks step for step, allocation included, so that a time difference
// comes from the intersector and visitor alone.
size_t libraryPicks(osg::Node* scene, const std::vector<std::pair<osg::Vec3d, osg::Vec3d>>& segments) {
    size_t hits = 0;
    for (const auto& [start, end] : segments) {
        osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = new osgUtil::LineSegmentIntersector(start, end);
        osgUtil::IntersectionVisitor visitor(intersector.get());
        scene->accept(visitor);
        hits += intersector->getIntersections().size();
    }
    return hits;
}

void BM_Pick(benchmark::State& state) {
    osg::ref_ptr<osg::Group> scene = terrain(state.range(0) != 0);
    const auto segments = pickSegments();
    // Scene and segments are built before this loop and stay untimed. One iteration is 256 picks,
    // hence the item count below.
    for (auto _ : state) benchmark::DoNotOptimize(ourPicks(scene.get(), segments));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
}

void BM_LibraryPick(benchmark::State& state) {
    osg::ref_ptr<osg::Group> scene = terrain(state.range(0) != 0);
    const auto segments = pickSegments();
    for (auto _ : state) benchmark::DoNotOptimize(libraryPicks(scene.get(), segments));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
}

void BM_PickRatio(benchmark::State& state) {
    osg::ref_ptr<osg::Group> scene = terrain(state.range(0) != 0);
    const auto segments = pickSegments();
    using Clock = std::chrono::steady_clock;
    double ours = 0.0;
    double library = 0.0;
    size_t ourHits = 0;
    size_t libraryHits = 0;
    // Timing both in the same iteration exposes them to the same changes in machine load.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ourHits = ourPicks(scene.get(), segments);
        const auto t1 = Clock::now();
        libraryHits = libraryPicks(scene.get(), segments);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        library += std::chrono::duration<double>(t2 - t1).count();
    }
    // This is a ratio of summed times, not a mean of ratios: 2 s against 4 s gives 0.5.
    state.counters["ours_over_osg"] = library > 0.0 ? ours / library : 0.0;
    // The hit counts come from the last iteration; they let a reader check that both sides found
    // equally much.
    state.counters["our_hits"] = static_cast<double>(ourHits);
    state.counters["osg_hits"] = static_cast<double>(libraryHits);
}

}  // namespace

BENCHMARK(BM_Pick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryPick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The time reported here covers both pick runs together; the comparison is in the counters.
BENCHMARK(BM_PickRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

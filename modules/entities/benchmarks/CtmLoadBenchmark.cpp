// A CTM file of a million triangles loaded into an imported-model entity
// (read, checked, converted to the entity's arrays with computed normals),
// beside OpenCTM's own load of the same file in the same run:
// BM_CtmEntityLoadRatio reports ours_over_openctm.

#include "modules/entities/HvSpCtm.h"

#include <benchmark/benchmark.h>
#include <openctm.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 708 points a side give 708 * 708 = 501 264 vertices and 707 * 707 cells of two triangles each.
constexpr CTMuint kGridSide = 708;  // 2 * 707 * 707 = 999 698 triangles

// A wavy grid mesh without normals, written once per run (MG1, as the
// exporter writes meshes).
const fs::path& benchmarkCtmFile() {
    // The lambda runs on the first call only; if it throws, the static stays unset and the next
    // call tries again. The process id keeps two runs at once from sharing a file.
    static const fs::path file = [] {
        const fs::path path = fs::temp_directory_path() / ("modelparts-bench-" + std::to_string(::getpid()) + ".ctm");
        std::vector<CTMfloat> vertices;
        std::vector<CTMuint> indices;
        for (CTMuint row = 0; row < kGridSide; ++row) {
            for (CTMuint column = 0; column < kGridSide; ++column) {
                vertices.push_back(static_cast<CTMfloat>(column));
                vertices.push_back(static_cast<CTMfloat>(row));
                // Heights run from 0 to 10, so that neighbouring triangles tilt differently: row
                // 1, column 2 gives (7 + 6) % 11 = 2.
                vertices.push_back(static_cast<CTMfloat>((row * 7 + column * 3) % 11));
            }
        }
        for (CTMuint row = 0; row + 1 < kGridSide; ++row) {
            for (CTMuint column = 0; column + 1 < kGridSide; ++column) {
                // The two triangles of a cell share the edge from a + 1 to a + kGridSide and wind
                // the same way: the first cell gives 0, 1, 708 and 1, 709, 708.
                const CTMuint a = row * kGridSide + column;
                indices.insert(indices.end(), {a, a + 1, a + kGridSide, a + 1, a + kGridSide + 1, a + kGridSide});
            }
        }
        CTMcontext context = ctmNewContext(CTM_EXPORT);
        ctmCompressionMethod(context, CTM_METHOD_MG1);
        ctmDefineMesh(context, vertices.data(), static_cast<CTMuint>(vertices.size() / 3), indices.data(),
                      static_cast<CTMuint>(indices.size() / 3), nullptr);
        ctmSave(context, path.c_str());
        // The context holds the error, so it is read before the context is freed.
        const bool saved = ctmGetError(context) == CTM_NONE;
        ctmFreeContext(context);
        if (!saved) throw std::runtime_error("cannot write the benchmark mesh");
        return path;
    }();
    return file;
}

struct BenchmarkFileRemover {
    // Rebuilds the path instead of calling benchmarkCtmFile(), which would write the mesh just to
    // delete it when the benchmark had not run. The error_code form keeps a failed removal from
    // throwing out of a destructor.
    ~BenchmarkFileRemover() {
        std::error_code error;
        fs::remove(fs::temp_directory_path() / ("modelparts-bench-" + std::to_string(::getpid()) + ".ctm"), error);
    }
} gBenchmarkFileRemover;

using BenchClock = std::chrono::steady_clock;

double secondsSince(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

void BM_CtmEntityLoadRatio(benchmark::State& state) {
    // Fetched before the loop, so writing the mesh falls in neither measured time.
    const fs::path& file = benchmarkCtmFile();
    double ours = 0.0;
    double openctm = 0.0;
    int32_t triangles = 0;
    for (auto _ : state) {
        BenchClock::time_point start = BenchClock::now();
        HvSpCtm entity;
        entity.SetModelInfo(file.wstring().c_str());
        benchmark::DoNotOptimize(entity.LoadMesh());
        triangles = entity.FaceIndices().length() / 3;
        ours += secondsSince(start);

        start = BenchClock::now();
        CTMcontext context = ctmNewContext(CTM_IMPORT);
        ctmLoad(context, file.c_str());
        benchmark::DoNotOptimize(ctmGetInteger(context, CTM_TRIANGLE_COUNT));
        ctmFreeContext(context);
        openctm += secondsSince(start);
    }
    // A ratio of the summed times, not a mean of ratios; below 1 the entity's load is the faster.
    state.counters["ours_over_openctm"] = openctm > 0.0 ? ours / openctm : 0.0;
    state.counters["triangles"] = triangles;
}

}  // namespace

BENCHMARK(BM_CtmEntityLoadRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

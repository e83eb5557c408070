// Adjusting a TIN to an edited line: AdjustByPtOrPl on grid TINs of about
// 10^5 and 10^6 triangles over a 1000 m square, with the edit line across the
// middle, the influence polygon (a square over the middle quarter) inserted as
// edges and every vertex inside moved by a smooth bump. Only the adjusting is
// timed. Counters: the triangles before and after, the vertices moved, and
// the process's peak resident memory before and after the adjusting.

#include "math/interp/ChaZhi.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/tests/MeshBuilders.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <vector>

namespace {

// A smooth bump of 5 m around the centre of the square.
class BumpDifference : public CChaZhi {
public:
    void SetSamplePt(unsigned long, double const*, double const*, double const*) override {}
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override {
        return CalEachUntilFailure(n, x, y, z);
    }
    bool CalUnkonwnPt(double x, double y, double& z) const override {
        const double dx = (x - 500.0) / 150.0;
        const double dy = (y - 500.0) / 150.0;
        z = 5.0 * std::exp(-(dx * dx + dy * dy));
        ++mCalls;
        return true;
    }
    mutable long mCalls = 0;
};

double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AdjustByPtOrPl(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));  // cells per side; two triangles a cell
    const double cell = 1000.0 / side;
    const std::vector<CRkPoint3d> polygon = {{250.0, 250.0, 0.0}, {750.0, 250.0, 0.0}, {750.0, 750.0, 0.0},
                                             {250.0, 750.0, 0.0}, {250.0, 250.0, 0.0}};
    const std::vector<CRkPoint3d> edit = {{260.3, 430.7, 0.0}, {500.1, 520.9, 0.0}, {740.7, 480.2, 0.0}};
    for (auto _ : state) {
        state.PauseTiming();
        WqdTriMesh::CRkMeshData mesh;
        mesh_test::LoadGridTin(mesh, side, side, cell,
                               [](double x, double y) { return 20.0 * std::sin(x / 97.0) * std::cos(y / 131.0); });
        const long before = mesh.TriNum();
        const double peakBefore = PeakResidentMb();
        BumpDifference bump;
        WqdTriMesh::CRkMeshTrans trans(mesh);
        state.ResumeTiming();
        const bool adjusted = trans.AdjustByPtOrPl(edit, polygon, &bump, true);
        state.PauseTiming();
        if (!adjusted)
            state.SkipWithError("the adjusting was refused");
        state.counters["triangles_before"] = static_cast<double>(before);
        state.counters["triangles_after"] = static_cast<double>(mesh.TriNum());
        state.counters["vertices_moved"] = static_cast<double>(bump.mCalls);
        state.counters["peak_rss_mb_before"] = peakBefore;
        state.counters["peak_rss_mb_after"] = PeakResidentMb();
        state.ResumeTiming();
    }
}

}  // namespace

// 224 and 708 cells a side: about 10^5 and 10^6 triangles.
BENCHMARK(BM_AdjustByPtOrPl)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond)->Iterations(1);

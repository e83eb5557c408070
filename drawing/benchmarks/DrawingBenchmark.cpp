// Reading and redrawing a large drawing: a seeded R12 file of 100 000
// entities (lines, arcs, circles, bulged polylines, texts and block
// references) is read, drawn whole at 1920 x 1080, panned and zoomed 8
// times (through the entity list and through the quad tree). Every result
// carries "x_ezdxf_read": ezdxf's time to read the same file (system
// Python, same run) over ours for that operation. Goals: reading at least
// 20 times faster, a full redraw at least 10 times.

#include "drawing/benchmarks/EzdxfReadTiming.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/SystemMetrics.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kEntities = 100000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A coordinate of the drawing's 20 000 x 12 000 area.
double randomIn(double low, double high) { return low + (high - low) * platform::crtRand() / 32767.0; }

// Each run of 20 indices gives 6 lines, 2 arcs, 2 circles, 4 polylines, 3 texts and 3 block
// references, which makes 30 000, 10 000, 10 000, 20 000, 15 000 and 15 000 of them in the whole
// file.
bool writeBenchDrawing(const fs::path& path) {
    // The fixed seed restarts the generator, so the numbers drawn do not vary from run to run.
    platform::crtSrand(20261217);
    drawing::DXF dxf;
    if (dxf.NewDxf() != 1) return false;
    // The entities below refer to these layers, the style HZ and the block MARK by name, so a
    // renamed one must be changed in both places.
    for (const char* layer : {"ROADS", "PARCELS", "TEXT"}) dxf.AddLayer(layer, 3, "CONTINUOUS");
    dxf.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    dxf.AddArrowBlock("MARK", 0, 4, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER");
    for (int i = 0; i < kEntities; ++i) {
        const double x = randomIn(0, 20000), y = randomIn(0, 12000);
        switch (i % 20) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            dxf.AddLine(x, y, 0, x + randomIn(-40, 40), y + randomIn(-40, 40), 0, 1, "ROADS", "BYLAYER", "BYLAYER");
            break;
        case 6: case 7:
            // The angles come from 0 to 180 and from 180 to 360, so the second is never below the
            // first.
            dxf.AddArc(x, y, 0, randomIn(1, 30), randomIn(0, 180), randomIn(180, 360), 1, "ROADS", "1", "BYLAYER");
            break;
        case 8: case 9:
            dxf.AddCircle(x, y, 0, randomIn(1, 20), 1, "PARCELS", "2", "BYLAYER");
            break;
        case 10: case 11: case 12: case 13: {
            const double px[4] = {x, x + 25, x + 25, x}, py[4] = {y, y, y + 15, y + 15};
            // A bulge is the tangent of a quarter of the arc's angle: 0.4 bends the second side by
            // about 87 degrees and -0.25 the fourth by about 56 the other way, so the drawing has
            // curved polyline sides as well as straight ones.
            const double bulge[4] = {0, 0.4, 0, -0.25};
            dxf.AddPolylineD(4, px, py, nullptr, bulge, 1, nullptr, nullptr, 1, "PARCELS", "BYLAYER", "BYLAYER");
            break;
        }
        case 14: case 15: case 16:
            dxf.AddText(x, y, 0, 3.5, randomIn(0, 90), ("P" + std::to_string(i)).c_str(), "HZ", "TEXT", "7",
                        "BYLAYER");
            break;
        default: {
            // Built by hand and moved into the entity list, which owns it from then on.
            auto insert = std::make_unique<drawing::ACAD_INSERT>();
            insert->blockName = "MARK";
            insert->layer = "0";
            insert->insertPoint = {x, y, 0};
            insert->rotation = randomIn(0, 360);
            dxf.entities.push_back(std::move(insert));
            break;
        }
        }
    }
    return dxf.SaveDxfR12(platform::utf8ToGbk(path.string()).c_str(), 1) == 1;
}

// The process id keeps simultaneous runs apart. The path is the same at every call within a run,
// so the exit handler can work it out again without capturing anything.
fs::path benchScratch() { return platform::tempFolder() / ("drawing-bench-" + std::to_string(::getpid())); }

// The file, ezdxf's time to read it, and the drawing read twice: once drawn
// through its entity list, once through a quad tree.
struct BenchDrawing {
    fs::path path;
    int64_t bytes = 0;
    double ezdxfSeconds = 0;
    drawing::DXF listed;
    drawing::DXF indexed;
    // Set only after the file was written and both copies were read; the benchmarks skip with an
    // error while it is false.
    bool ready = false;
};

// The static initialiser runs once, at the first call, and later calls share its result. Each
// benchmark calls this before its loop, so the preparation is not timed. The object is never
// deleted and lives until the process ends.
BenchDrawing& benchDrawing() {
    static BenchDrawing* bench = [] {
        // Set before the large allocations, since it governs when freed heap memory goes back to
        // the system, which would otherwise weigh on loops that build and free a drawing each
        // time.
        mallopt(M_TRIM_THRESHOLD, drawing_bench::kTrimThreshold);
        auto* b = new BenchDrawing;
        const fs::path scratch = benchScratch();
        fs::create_directories(scratch);
        b->path = scratch / "drawing-100000.dxf";
        // Registered before the file is written, so the folder is removed at a normal exit even
        // when writing fails.
        std::atexit([] { fs::remove_all(benchScratch()); });
        if (!writeBenchDrawing(b->path)) return b;
        b->bytes = int64_t(fs::file_size(b->path));
        b->ezdxfSeconds = drawing_bench::ezdxfReadSeconds({b->path}, scratch)[0];
        const std::string gbk = platform::utf8ToGbk(b->path.string());
        b->listed.NewDxf();
        b->indexed.NewDxf();
        b->ready = b->listed.ReadDxfFile(gbk.c_str()) == 1 && b->indexed.ReadDxfFile(gbk.c_str()) == 1;
        // The quad tree is the one difference between the two copies, so a pair of redraw results
        // compares the two ways of finding entities.
        if (b->ready) b->indexed.BuildQuadTree();
        return b;
    }();
    return *bench;
}

// Reading and redrawing are both set against the same ezdxf reading time: 3 s there and 0.1 s per
// run here give 30. The counter is left out when either time is not positive.
void reportRatio(benchmark::State& state, double secondsPerRun) {
    const BenchDrawing& bench = benchDrawing();
    if (bench.ezdxfSeconds > 0 && secondsPerRun > 0) state.counters["x_ezdxf_read"] = bench.ezdxfSeconds / secondsPerRun;
}

void BM_ReadDrawing(benchmark::State& state) {
    BenchDrawing& bench = benchDrawing();
    if (!bench.ready) {
        state.SkipWithError("the drawing could not be made");
        return;
    }
    const std::string path = platform::utf8ToGbk(bench.path.string());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        drawing::DXF dxf;
        dxf.NewDxf();
        if (dxf.ReadDxfFile(path.c_str()) != 1) {
            state.SkipWithError("reading failed");
            return;
        }
        // The clock is read before dxf is destroyed, so the ratio leaves out freeing the drawing,
        // while the library's own loop time includes it.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bench.bytes);
    reportRatio(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_ReadDrawing)->Unit(benchmark::kMillisecond);

// Redraws: range(0) 0 the fitted view, 1 panned by a quarter of the width,
// 2 zoomed 8 times about the centre; range(1) 0 through the list, 1 through
// the quad tree.
void BM_Redraw(benchmark::State& state) {
    BenchDrawing& bench = benchDrawing();
    if (!bench.ready) {
        state.SkipWithError("the drawing could not be made");
        return;
    }
    drawing::DXF& drawing = state.range(1) == 0 ? bench.listed : bench.indexed;
    drawing::CFCoor view;
    view.client = {0, 0, kWidth, kHeight};
    view.FitToRect(drawing.GetExtents(), 1.02f);
    // A quarter of the width is 480 pixels, turned into world units at the fitted scale.
    if (state.range(0) == 1) view.origin[0] += float(view.LenToWorld(kWidth / 4));
    if (state.range(0) == 2) {
        float centre[3];
        // The centre must be taken before the scale changes. The origin is the view's top left
        // corner with y upwards, and scale is pixels per unit: for centre (10000, 6000) and scale
        // 0.1 raised to 0.8, it becomes 10000 - 960 / 0.8 = 8800 and 6000 + 540 / 0.8 = 6675, so
        // the centre stays put.
        view.ScreenToView({kWidth / 2, kHeight / 2}, centre);
        view.scale *= 8;
        view.origin[0] = centre[0] - float(kWidth / 2) / view.scale;
        view.origin[1] = centre[1] + float(kHeight / 2) / view.scale;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double seconds = 0;
    for (auto _ : state) {
        image.fill(Qt::black);
        // Started after the fill, so clearing the image stays out of the ratio, though not out of
        // the library's own time.
        const auto start = std::chrono::steady_clock::now();
        {
            platform::draw::DrawContext dc(&image);
            drawing.DrawInRect(&dc, &view, {0, 0, kWidth, kHeight});
            // The clip context is global and outlives dc, so its pointer is cleared before dc
            // goes. The inner block ends dc before the clock is read, which counts its teardown as
            // drawing time.
            drawing::g_clipDC.m_pDC = nullptr;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Indexed by range(0), so a new view needs a name here as well as a value in the registration
    // below.
    static const char* const kViews[] = {"full", "pan", "zoom8"};
    state.SetLabel(std::string(kViews[state.range(0)]) + (state.range(1) == 0 ? " list" : " quad tree"));
    reportRatio(state, seconds / double(state.iterations()));
}
// Three views by two ways of drawing, six benchmarks in all.
BENCHMARK(BM_Redraw)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform when the application object is built, so this must come first. A
    // value already set by the user is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Built before the benchmark library reads the arguments, so Qt takes out its own options
    // first.
    QGuiApplication app(argc, argv);
    // Pinned to the image's size before any benchmark runs, so that the metrics do not depend on
    // the machine's screen.
    platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, kWidth);
    platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, kHeight);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

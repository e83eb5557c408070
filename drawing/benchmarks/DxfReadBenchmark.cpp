// DXF reading throughput: DXF::ReadDxfFile on the largest real files of the
// fixtures and on a generated drawing of 100 000 entities, beside ezdxf
// (through the system Python) reading the same files in the same run.
// Counters: MB/s of our reader (bytes_per_second), "x_ezdxf" = ezdxf's time
// per read over ours (how many times faster we read), "ezdxf_MB/s", and the
// number of entities read.
//
// Both readers run with glibc's heap trimming off (mallopt here, the
// MALLOC_TRIM_THRESHOLD_ variable for Python): freed memory stays with the
// process, as in a viewer that has held a drawing before, so that repeated
// reads measure the readers and not the first touch of fresh pages, which
// costs tens of microseconds a page on the virtual machines this runs on.

#include "drawing/benchmarks/EzdxfReadTiming.h"
#include "drawing/model/Dxf.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kGeneratedEntities = 100000;
using drawing_bench::kTrimThreshold;

// The fixture files read, largest first.
const char* const kFixtureFiles[] = {"sample_AC1009_ascii.dxf", "wuson.dxf", "issue100.dxf", "images.dxf",
                                     "t.r2000.dxf"};

// The shared DXF fixtures: "shared/fixtures/dxf" beside the source tree or
// beside one of its parents (a worktree lies one level deeper).
fs::path fixtureFolder() {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    fs::path folder = source != nullptr ? fs::path(source) : fs::path(STRATA_BENCH_SOURCE_DIR);
    for (int up = 0; up < 4 && !folder.empty(); ++up, folder = folder.parent_path()) {
        fs::path candidate = folder / "shared" / "fixtures" / "dxf";
        if (fs::is_directory(candidate)) return candidate;
        if (folder == folder.parent_path()) break;
    }
    return {};
}

// A drawing in survey coordinates with lines, polylines, texts, circles, arcs,
// points, inserts, solids and 3-D faces, saved as R12.
bool writeGeneratedDrawing(const fs::path& path) {
    platform::crtSrand(7);
    drawing::DXF dxf;
    if (dxf.NewDxf() != 1) return false;
    dxf.AddLType("DASHED", "Dashed __ __", 2, 0.75f, std::vector<float>{0.5f, -0.25f}.data(), 1.0f);
    for (const char* layer : {"ROADS", "BUILDINGS", "CONTOURS", "TEXT"}) dxf.AddLayer(layer, 3, "CONTINUOUS");
    dxf.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    dxf.AddArrowBlock("MARK", 0, 2, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER");
    for (int i = 0; i < kGeneratedEntities; ++i) {
        const double x = 512345.678 + (i % 997) * 1.25, y = 3312345.125 + (i / 997) * 0.75, z = (i % 31) * 0.5;
        switch (i % 20) {
            case 0: case 1: case 2: case 3: case 4: case 5:
                dxf.AddLine(x, y, z, x + 3.5, y - 1.25, z, 1, "ROADS", "BYLAYER", "BYLAYER");
                break;
            case 6: case 7: case 8: {
                const double px[4] = {x, x + 2, x + 2, x}, py[4] = {y, y, y + 1.5, y + 1.5};
                const double bulge[4] = {0, 0.25, 0, 0};
                dxf.AddPolylineD(4, px, py, nullptr, bulge, 1, nullptr, nullptr, 1, "BUILDINGS", "BYLAYER", "DASHED");
                break;
            }
            case 9: case 10: case 11:
                dxf.AddText(x, y, z, 2.5, 30, ("K" + std::to_string(i) + "+125.50").c_str(), "HZ", "TEXT", "2",
                            "BYLAYER");
                break;
            case 12: case 13:
                dxf.AddCircle(x, y, z, 0.75 + (i % 7), 1, "CONTOURS", "1", "BYLAYER");
                break;
            case 14: case 15:
                dxf.AddArc(x, y, z, 2.5, 15, 285, 1, "CONTOURS", "BYLAYER", "BYLAYER");
                break;
            case 16: case 17:
                dxf.AddPoint(x, y, z, "0");
                break;
            case 18:
                dxf.AddSolid(x, y, z, x + 1, y, z, x, y + 1, z, x + 1, y + 1, z, "0", "5", "BYLAYER");
                break;
            default: {
                auto insert = std::make_unique<drawing::ACAD_INSERT>();
                insert->blockName = "MARK";
                insert->insertPoint = {x, y, z};
                insert->rotation = 45;
                dxf.entities.push_back(std::move(insert));
                break;
            }
        }
    }
    return dxf.SaveDxfR12(platform::utf8ToGbk(path.string()).c_str(), 1) == 1;
}

struct BenchFile {
    fs::path path;
    int64_t bytes = 0;
    double ezdxfSeconds = 0;  // per read; 0 when ezdxf could not read it
};

void measureWithEzdxf(std::vector<BenchFile>& files, const fs::path& scratch) {
    std::vector<fs::path> paths;
    for (const BenchFile& file : files) paths.push_back(file.path);
    const std::vector<double> seconds = drawing_bench::ezdxfReadSeconds(paths, scratch);
    for (std::size_t i = 0; i < files.size(); ++i) files[i].ezdxfSeconds = seconds[i];
}

// The run's own folder for the generated drawing and ezdxf's times.
fs::path scratchFolder() { return platform::tempFolder() / ("dxf-bench-" + std::to_string(::getpid())); }

// The files of the run, made and measured with ezdxf once.
std::vector<BenchFile>& benchFiles() {
    static std::vector<BenchFile> files = [] {
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        std::vector<BenchFile> list;
        const fs::path scratch = scratchFolder();
        fs::create_directories(scratch);
        const fs::path generated = scratch / "generated-100000.dxf";
        if (writeGeneratedDrawing(generated)) list.push_back({generated});
        const fs::path fixtures = fixtureFolder();
        for (const char* name : kFixtureFiles)
            if (!fixtures.empty() && fs::exists(fixtures / name)) list.push_back({fixtures / name});
        for (BenchFile& file : list) file.bytes = int64_t(fs::file_size(file.path));
        measureWithEzdxf(list, scratch);
        std::atexit([] { fs::remove_all(scratchFolder()); });
        return list;
    }();
    return files;
}

void BM_ReadDxf(benchmark::State& state) {
    std::vector<BenchFile>& files = benchFiles();
    const std::size_t index = std::size_t(state.range(0));
    if (index >= files.size()) {
        state.SkipWithError("file not available");
        return;
    }
    const BenchFile& file = files[index];
    const std::string path = platform::utf8ToGbk(file.path.string());
    state.SetLabel(file.path.filename().string());
    double seconds = 0;
    std::size_t entities = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        drawing::DXF dxf;
        dxf.NewDxf();
        if (dxf.ReadDxfFile(path.c_str()) != 1) {
            state.SkipWithError("reading failed");
            return;
        }
        entities = dxf.entities.size();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRead = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
    state.counters["entities"] = double(entities);
    if (file.ezdxfSeconds > 0) {
        state.counters["x_ezdxf"] = file.ezdxfSeconds / perRead;
        state.counters["ezdxf_MB/s"] = double(file.bytes) / file.ezdxfSeconds / 1e6;
    }
}
BENCHMARK(BM_ReadDxf)->DenseRange(0, int(std::size(kFixtureFiles)))->Unit(benchmark::kMillisecond);

}  // namespace

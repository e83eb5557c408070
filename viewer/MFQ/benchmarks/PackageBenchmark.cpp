// Publishing and loading a package of 10^6 triangles in 200 meshes, each
// beside plain minizip on the same files: BM_PublishRatio packs the same
// work folder with minizip alone, BM_LoadRatio unpacks the same package with
// minizip alone, and each reports ours over minizip as "ours_over_minizip".
// Loading is mostly OpenCTM's decoding of the meshes, so BM_LoadRatio also
// reports "ours_over_minizip_and_openctm", a reference that decodes the
// meshes with OpenCTM after unpacking, as the loader must, and
// "unpack_over_minizip", our unpacking alone beside minizip's.
// BM_ImportRatio imports a package of the same meshes, one element each,
// into the viewer's working drawing, beside unpacking it with minizip and
// decoding its meshes with OpenCTM ("import_over_minizip_and_openctm"; the
// goal: at most 2). It starts the viewer, so it needs an X server.

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/MFQ/QmfImport.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/JsonText.h"
#include "viewer/shell/CStrataviewApp.h"

#include "database/HvRxClient.h"
#include "geometry/RkGeMatrix.h"
#include "platform/os/Folders.h"
#include "platform/ui/UiApplication.h"

#include <benchmark/benchmark.h>
#include <openctm.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMeshes = 200;
constexpr int kGridSide = 50;  // 50 x 50 quads: 5000 triangles a mesh

// Flat arrays in the layout AppendMesh takes: three floats a vertex and three indices a triangle.
// One mesh has 51 x 51 = 2601 vertices and 15000 indices.
struct GridMesh {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

// A height field with a little noise, as terrain and structure meshes are.
GridMesh makeGridMesh(int index) {
    GridMesh mesh;
    // The seed depends on the mesh index alone, so each run builds the same vertices and the
    // ratios of different runs compare the same data. The unsigned arithmetic below wraps around,
    // which is well defined.
    uint32_t seed = 2166136261u + static_cast<uint32_t>(index);
    for (int y = 0; y <= kGridSide; ++y) {
        for (int x = 0; x <= kGridSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1,
            // which a float holds exactly; the noise therefore stays below 0.01.
            const float noise = static_cast<float>(seed >> 8) / 16777216.0f * 0.01f;
            // Meshes are 50 wide and start 60 apart along x, so they never overlap: mesh 0 covers
            // 0 to 50, mesh 1 covers 60 to 110.
            mesh.vertices.insert(mesh.vertices.end(),
                                 {static_cast<float>(index * 60 + x), static_cast<float>(y),
                                  std::sin(x * 0.2f + index) * std::cos(y * 0.15f) * 3.0f + noise});
        }
    }
    // Vertices lie row by row with 51 in a row, one more than the quads, so at(0, 1) is 51.
    const auto at = [](int x, int y) { return static_cast<uint32_t>(y * (kGridSide + 1) + x); };
    for (int y = 0; y < kGridSide; ++y) {
        // Each quad is split along the diagonal from (x, y) to (x + 1, y + 1). The first quad
        // gives the triangles 0, 1, 52 and 0, 52, 51.
        for (int x = 0; x < kGridSide; ++x)
            mesh.indices.insert(mesh.indices.end(),
                                {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    }
    return mesh;
}

// The meshes are made on the first call and shared by all later ones, so every writer is filled
// with identical geometry.
const std::vector<GridMesh>& benchmarkMeshes() {
    static const std::vector<GridMesh> meshes = [] {
        std::vector<GridMesh> made;
        for (int i = 0; i < kMeshes; ++i) made.push_back(makeGridMesh(i));
        return made;
    }();
    return meshes;
}

fs::path benchmarkFolder() {
    // Never destroyed: the exit handler that removes the folder runs after
    // the destructors of statics made later than it was registered.
    static const fs::path* folder = [] {
        // mkdtemp replaces the six X in place and creates the folder, so the text has to be a
        // modifiable string and holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "strata-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        // atexit takes a plain function without captures, so the handler asks benchmarkFolder()
        // for the path again; by then the static is set and the call just returns it.
        std::atexit([] { fs::remove_all(benchmarkFolder()); });
        return new fs::path(pattern);
    }();
    return *folder;
}

// A writer filled as the export fills it: meshes in numbered geometry files
// of about 3.2 MB each, one material, metadata naming the files and, with
// `elements`, one element per mesh placed once.
std::unique_ptr<CrkPublishQMF> filledWriter(const fs::path& package, bool elements = false) {
    auto writer = std::make_unique<CrkPublishQMF>(package, CrkPublishQMF::kWriteMode);
    const std::string material = writer->AddMaterial("808080", "", 0, 1.0f, 0, 0, 0, 0, 0);
    const std::string identity = MakeTransformText(RkGeMatrix());
    int file = 0;
    int position = 0;
    int64_t counted = 0;
    Json::Value metadata(Json::arrayValue);
    // Points to the group that receives the elements of the current geometry file and stays null
    // without `elements`; the loop then writes meshes only. startGroup must renew it whenever
    // `file` changes, or elements would land under the previous file's entry.
    Json::Value* group = nullptr;
    const auto startGroup = [&] {
        Json::Value& entry = metadata.append(Json::Value(Json::objectValue));
        entry["Gfn"] = std::to_string(file);
        entry["Cdn"] = std::to_string(file);
        group = elements ? &entry["Group"].append(Json::Value(Json::objectValue)) : nullptr;
    };
    startGroup();
    for (const GridMesh& mesh : benchmarkMeshes()) {
        const auto vertices = static_cast<uint32_t>(mesh.vertices.size() / 3);
        const auto triangles = static_cast<uint32_t>(mesh.indices.size() / 3);
        // The test comes before the mesh is added, so a file is closed only once its count has
        // passed the limit, and it exceeds the limit by at most one mesh.
        if (counted > qmf::kGeometryFileBytes) {
            ++file;
            position = 0;
            counted = 0;
            startGroup();
        }
        writer->AppendMesh(std::to_string(file), vertices, mesh.vertices.data(), mesh.indices.data(), triangles,
                           nullptr, nullptr, "");
        if (group) {
            // The place is the file number and the mesh's position in that file, which is why
            // `position` restarts with each file. The fourth mesh of file 1 gets the element id
            // "1-3" and the member key "1-3-0".
            std::string place = std::to_string(file);
            place += '-';
            place += std::to_string(position);
            Json::Value& element = (*group)["Eles"].append(Json::Value(Json::objectValue));
            element["Id"] = place;
            Json::Value& member = element["Subcid"][place + "-0"];
            member["Mid"] = material;
            member["Trs"].append(identity);
        }
        ++position;
        // A mesh counts 32 bytes a vertex and 12 a triangle: 32 * 2601 + 12 * 5000 = 143232. The
        // 64-bit factors keep the products from being computed in 32 bits.
        counted += 32 * int64_t{vertices} + 12 * int64_t{triangles};
    }
    writer->SetMetadataText(CompactJsonText(metadata));
    writer->SetBaseInfoText("{\"id\":\"bench\",\"name\":\"bench\"}");
    writer->SetTreeText("{\"Id\":\"root\",\"IsE\":0,\"Txt\":\"bench\"}");
    return writer;
}

// The published package and its unpacked work folder, made once.
const fs::path& referencePackage() {
    static const fs::path package = [] {
        const fs::path path = benchmarkFolder() / "reference.qmf";
        // The archive can be extracted only after Publish has written it, and || keeps that order.
        // Without this package there is nothing to measure, so a failure ends the program.
        if (!filledWriter(path)->Publish() || !ExtractArchive(path, benchmarkFolder() / "reference", L"ZIP"))
            std::abort();
        return path;
    }();
    return package;
}

// Plain minizip: every file below `root` deflated under its relative name.
void minizipPack(const fs::path& archive, const fs::path& root) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // The recursive iterator gives no fixed order; sorting makes the entries follow each other the
    // same way in every run.
    std::sort(files.begin(), files.end());
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    std::vector<char> buffer(256 << 10);
    for (const fs::path& file : files) {
        zip_fileinfo info{};
        // Names are stored relative to `root` with forward slashes, as zip entries need. The final
        // 0 leaves out the zip64 size fields, which is valid as long as a single file stays below
        // 4 GB.
        zipOpenNewFileInZip64(zip, file.lexically_relative(root).generic_string().c_str(), &info, nullptr, 0, nullptr,
                              0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        std::FILE* input = std::fopen(file.c_str(), "rb");
        for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), input)) > 0;)
            zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(count));
        std::fclose(input);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// Plain minizip: every entry written below `destination`.
void minizipUnpack(const fs::path& archive, const fs::path& destination) {
    unzFile zip = unzOpen64(archive.c_str());
    std::vector<char> buffer(256 << 10);
    // The loop ends on any status but UNZ_OK, which covers both the end of the entry list and an
    // error.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        const fs::path target = destination / name;
        // A name ending in a slash is a folder entry: it has no data to read, and opening it as a
        // file would fail.
        if (std::string_view(name).ends_with('/')) {
            fs::create_directories(target);
            continue;
        }
        // An archive need not hold folder entries, and minizipPack writes none, so the parent
        // folder is created for every file.
        fs::create_directories(target.parent_path());
        std::FILE* output = std::fopen(target.c_str(), "wb");
        unzOpenCurrentFile(zip);
        // unzReadCurrentFile returns 0 at the end of the entry and a negative number on an error;
        // both end the loop, hence the signed count.
        for (int count; (count = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(count), output);
        unzCloseCurrentFile(zip);
        std::fclose(output);
    }
    unzClose(zip);
}

// OpenCTM's read callback over a text in memory. `userData` is the text and the offset of the next
// unread byte; near the end fewer bytes than asked for are delivered, and their number is returned
// so that OpenCTM can notice the shortage.
CTMuint CTMCALL readBenchmarkBytes(void* buffer, CTMuint count, void* userData) {
    auto* cursor = static_cast<std::pair<const std::string*, std::size_t>*>(userData);
    const std::size_t available = std::min<std::size_t>(count, cursor->first->size() - cursor->second);
    std::copy_n(cursor->first->data() + cursor->second, available, static_cast<char*>(buffer));
    cursor->second += available;
    return static_cast<CTMuint>(available);
}

// The reference loader: minizip unpacking, then OpenCTM on every mesh.
int minizipUnpackAndDecode(const fs::path& archive, const fs::path& destination) {
    minizipUnpack(archive, destination);
    int meshes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(destination / "Geometry")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::pair<const std::string*, std::size_t> cursor{&bytes, 0};
        std::vector<CTMcontext> contexts;
        // A geometry file is a row of meshes one behind the other. The cursor lives outside the
        // contexts, so each load starts where the previous one stopped, until all bytes are used.
        while (cursor.second < bytes.size()) {
            CTMcontext context = ctmNewContext(CTM_IMPORT);
            ctmLoadCustom(context, readBenchmarkBytes, &cursor);
            // The context is stored before its error is checked, so one that failed to load is
            // freed with the others.
            contexts.push_back(context);
            // After an error the cursor may stand anywhere, even where it was before, so going on
            // could misread the rest or never end.
            if (ctmGetError(context) != CTM_NONE) break;
            ++meshes;
        }
        for (CTMcontext context : contexts) ctmFreeContext(context);
    }
    return meshes;
}

using BenchClock = std::chrono::steady_clock;
// The steady clock never runs backwards, so a change of the system time during a run cannot
// distort a difference.
double secondsSince(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// Both sides run in every iteration and their times are summed separately; the counter is the
// ratio of the sums, so slow phases of the machine touch both. The time the library itself reports
// covers the two together.
void BM_PublishRatio(benchmark::State& state) {
    const fs::path reference = referencePackage().parent_path() / "reference";
    double ours = 0.0;
    double minizip = 0.0;
    for (auto _ : state) {
        // Filling the writer is preparation and stays out of the library's time as well as out of
        // `ours`, which measures Publish alone.
        state.PauseTiming();
        const fs::path package = benchmarkFolder() / "published.qmf";
        std::unique_ptr<CrkPublishQMF> writer = filledWriter(package);
        state.ResumeTiming();
        BenchClock::time_point start = BenchClock::now();
        benchmark::DoNotOptimize(writer->Publish());
        ours += secondsSince(start);
        start = BenchClock::now();
        minizipPack(benchmarkFolder() / "minizip.zip", reference);
        minizip += secondsSince(start);
    }
    state.counters["ours_over_minizip"] = minizip > 0.0 ? ours / minizip : 0.0;
    state.counters["package_bytes"] = static_cast<double>(fs::file_size(benchmarkFolder() / "published.qmf"));
}

void BM_LoadRatio(benchmark::State& state) {
    const fs::path package = referencePackage();
    double ours = 0.0;
    double minizip = 0.0;
    double minizipAndCtm = 0.0;
    double unpack = 0.0;
    for (auto _ : state) {
        // The reader lives in a block of its own, so its destructor has run before the clock is
        // read and counts as part of loading.
        BenchClock::time_point start = BenchClock::now();
        {
            CrkPublishQMF reader(package, CrkPublishQMF::kReadMode);
            if (!reader.Load()) state.SkipWithError("the package does not load");
        }
        ours += secondsSince(start);
        const fs::path unpacked = benchmarkFolder() / "unpacked";
        start = BenchClock::now();
        minizipUnpack(package, unpacked);
        minizip += secondsSince(start);
        // Each removal stands between reading one clock and starting the next, so it is never
        // measured, and the following unpacking starts without the folder.
        fs::remove_all(unpacked);
        start = BenchClock::now();
        // This unpacks the package again instead of reusing the files just written, so the sum
        // holds a complete unpacking plus the decoding.
        benchmark::DoNotOptimize(minizipUnpackAndDecode(package, unpacked));
        minizipAndCtm += secondsSince(start);
        fs::remove_all(unpacked);
        start = BenchClock::now();
        benchmark::DoNotOptimize(ExtractArchive(package, unpacked, L"ZIP"));
        unpack += secondsSince(start);
        fs::remove_all(unpacked);
    }
    state.counters["ours_over_minizip"] = minizip > 0.0 ? ours / minizip : 0.0;
    state.counters["ours_over_minizip_and_openctm"] = minizipAndCtm > 0.0 ? ours / minizipAndCtm : 0.0;
    state.counters["unpack_over_minizip"] = minizip > 0.0 ? unpack / minizip : 0.0;
}

void BM_ImportRatio(benchmark::State& state) {
    // Without a display or a started viewer the benchmark is marked as skipped and returns before
    // the loop, so the other benchmarks can still run.
    if (!platform::ui::ensureApplication()) {
        state.SkipWithError("no Qt application (is a display available?)");
        return;
    }
    getHvRxClient()->setProgramPath(platform::programFolder() / "Strataview");
    CStrataviewApp app;
    if (!app.InitInstance({})) {
        state.SkipWithError("the viewer did not start");
        return;
    }
    const fs::path package = benchmarkFolder() / "elements.qmf";
    // The elements are needed here: in the other form of the package the metadata names geometry
    // files but places no mesh.
    if (!filledWriter(package, true)->Publish()) std::abort();
    double import = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        BenchClock::time_point start = BenchClock::now();
        // All iterations import into the one viewer started above; it is neither restarted nor
        // emptied between them.
        benchmark::DoNotOptimize(ImportQmfFile(TextOfPath(package), nullptr));
        import += secondsSince(start);
        const fs::path unpacked = benchmarkFolder() / "unpacked";
        start = BenchClock::now();
        benchmark::DoNotOptimize(minizipUnpackAndDecode(package, unpacked));
        reference += secondsSince(start);
        fs::remove_all(unpacked);
    }
    state.counters["import_over_minizip_and_openctm"] = reference > 0.0 ? import / reference : 0.0;
    app.ExitInstance();
}

// A fixed number of iterations replaces the library's own search for a run length, which would
// repeat these long bodies an unpredictable number of times.
BENCHMARK(BM_PublishRatio)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ImportRatio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

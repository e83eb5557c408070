// The view's frame time against osgviewer's on the same scene, under an X
// server (xvfb-run -a -s "-screen 0 1280x1024x24" VistacoreBenchmarks).
//
// Two scenes: a database of 100 000 box entities (a 316 × 317 grid of unit
// boxes) and one mesh entity of 1 000 000 triangles (a 1001 × 501 grid of a
// rolling surface). Each is handed to the scene of an off-screen view of
// 1280 × 1024; the benchmark times that hand-over (the scene build) and then
// the view's frames from the trackball's home. The same scene is written as
// an .osgb file and drawn by
// osgviewer at the same size from the same home, twice, with
// OSG_RUN_FRAME_COUNT frames each: the per-frame time is the difference of
// the two runs' times over the difference of their frame counts, which
// leaves out start-up and loading. The counters give our time per frame, the
// reference's with and without its optimizer (OSG_OPTIMIZER=OFF), and the
// ratios.
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "graphics/tools/ModelSession.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"

#include <benchmark/benchmark.h>
#include <osg/Image>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kBoxes = 100000;
constexpr int kGridSide = 317;
// 1000 × 500 cells of two triangles each.
constexpr int kMeshColumns = 1001;
constexpr int kMeshRows = 501;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// Waits for the frame's drawing to end, so that a frame's time is its whole
// cost: reading a pixel back waits for everything drawn before it.
class FinishDrawing : public osg::Camera::DrawCallback {
public:
    FinishDrawing() : mPixel(new osg::Image()) {}
    void operator()(osg::RenderInfo&) const override { mPixel->readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE); }

private:
    osg::ref_ptr<osg::Image> mPixel;
};

void addBoxes(HvDbDatabase* db) {
    for (int i = 0; i < kBoxes; ++i) {
        auto* box = new HvSpBox();
        box->Center(RkGePoint(2.0 * (i % kGridSide), 2.0 * (i / kGridSide), 0));
        box->LengthX(1);
        box->LengthY(1);
        box->LengthZ(1);
        box->setColor(HvDbCmColor(static_cast<uint8_t>(i % 200 + 40), 120, 80));
        box->ChangeAttribute(1);
        db->addKtDbEntity(box);
    }
}

// One rolling surface of 1 000 000 triangles, 0.1 apart.
void addMesh(HvDbDatabase* db) {
    auto* mesh = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    for (int row = 0; row < kMeshRows; ++row) {
        for (int column = 0; column < kMeshColumns; ++column) {
            const double x = 0.1 * column;
            const double y = 0.1 * row;
            points.append(RkGePoint(x, y, std::sin(x) * std::cos(y)));
        }
    }
    mesh->PointArray(points);
    KtArray<int> faces;
    for (int row = 0; row + 1 < kMeshRows; ++row) {
        for (int column = 0; column + 1 < kMeshColumns; ++column) {
            const int corner = row * kMeshColumns + column;
            for (int index : {corner, corner + 1, corner + kMeshColumns, corner + 1, corner + kMeshColumns + 1,
                              corner + kMeshColumns})
                faces.append(index);
        }
    }
    mesh->FaceIndexArray(faces);
    mesh->setColor(HvDbCmColor(160, 140, 90));
    mesh->ChangeAttribute(1);
    db->addKtDbEntity(mesh);
}

// Seconds osgviewer takes to load the file and draw `frames` frames at the
// benchmark's size; a negative value when it cannot run.
double osgviewerSeconds(const fs::path& scene, int frames, bool optimize) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.push_back("OSG_RUN_FRAME_COUNT=" + std::to_string(frames));
    environment.push_back("OSG_THREADING=SingleThreaded");
    if (!optimize) environment.push_back("OSG_OPTIMIZER=OFF");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments{"osgviewer", "--window", "0", "0", std::to_string(kWidth),
                                       std::to_string(kHeight), scene.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "osgviewer", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double osgviewerFrameSeconds(const fs::path& scene, bool optimize) {
    constexpr int kShortRun = 20;
    constexpr int kLongRun = 120;
    const double shortRun = osgviewerSeconds(scene, kShortRun, optimize);
    const double longRun = osgviewerSeconds(scene, kLongRun, optimize);
    if (shortRun < 0 || longRun < 0) return -1;
    return (longRun - shortRun) / (kLongRun - kShortRun);
}

// Builds the scene that `fill` puts into the database, then times our frames
// and osgviewer's on it.
void sceneAgainstOsgviewer(benchmark::State& state, void (*fill)(HvDbDatabase*)) {
    ModelSession session(platform::programFolder() / "RenderModel");
    if (!session.ready() || !session.openOffscreenView()) {
        state.SkipWithError(session.error().c_str());
        return;
    }
    RkGsOsgView* view = session.view();
    RkVnOsgViewKernelGs* kernel = view->kernel();
    fill(session.database());

    const auto buildStart = std::chrono::steady_clock::now();
    session.handOver();
    const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();

    RkGsRect rect;
    rect.right = kWidth;
    rect.bottom = kHeight;
    view->setUpOffscreenContext(rect);
    kernel->getCamera()->setProjectionMatrixAsPerspective(30.0, static_cast<double>(kWidth) / kHeight, 1.0, 10000.0);
    kernel->getCamera()->setFinalDrawCallback(new FinishDrawing());
    // From the trackball's home, as osgviewer starts.
    kernel->getCameraManipulator()->setAutoComputeHomePosition(true);
    kernel->home();
    kernel->drawFrame();

    const auto framesStart = std::chrono::steady_clock::now();
    for (auto _ : state) kernel->drawFrame();
    const double frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - framesStart).count() /
                                static_cast<double>(state.iterations());

    const fs::path folder = fs::temp_directory_path() / ("vistacore-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path scene = folder / "scene.osgb";
    double reference = -1;
    double unoptimized = -1;
    if (writeSceneFile(*kernel->sceneGroup(), platform::utf8ToWide(scene.string()).c_str())) {
        reference = osgviewerFrameSeconds(scene, true);
        unoptimized = osgviewerFrameSeconds(scene, false);
    }
    fs::remove_all(folder);

    state.counters["scene_build_s"] = buildSeconds;
    state.counters["frame_ms"] = frameSeconds * 1e3;
    state.counters["osgviewer_frame_ms"] = reference * 1e3;
    state.counters["osgviewer_unoptimized_frame_ms"] = unoptimized * 1e3;
    if (reference > 0) state.counters["ratio"] = frameSeconds / reference;
    if (unoptimized > 0) state.counters["ratio_unoptimized"] = frameSeconds / unoptimized;
}

void BoxSceneAgainstOsgviewer(benchmark::State& state) { sceneAgainstOsgviewer(state, addBoxes); }

void MeshSceneAgainstOsgviewer(benchmark::State& state) { sceneAgainstOsgviewer(state, addMesh); }

}  // namespace

BENCHMARK(BoxSceneAgainstOsgviewer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(MeshSceneAgainstOsgviewer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

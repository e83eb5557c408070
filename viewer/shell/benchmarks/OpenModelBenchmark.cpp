// Opening a generated model of 60 000 box entities through the viewer's
// document (the progress display, the records, the scene of the 3-D view)
// beside the database's readFile alone on the same file, in the same run.
// BM_OpenRatio reports "document_over_readfile" (the goal: at most 1.2).
// Needs an X server, as the program does.
#include "viewer/samples/SampleProject.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/Reactors.h"

#include "viewer/common/FileUtilities.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One model file holds at most 65 535 entities (its object count is 16 bits).
constexpr int kEntities = 60000;

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenRatio(benchmark::State& state) {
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
    // A message box is answered at once and ends the run with its text,
    // instead of waiting for a click that never comes.
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink prompts(responder);
    auto failed = [&](const char* what) {
        const std::vector<platform::MessageBoxRequest> boxes = responder->messageBoxes();
        if (boxes.empty()) return false;
        state.SkipWithError((std::string(what) + ": " + platform::wideToUtf8(boxes.front().text)).c_str());
        return true;
    };
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    const fs::path file = fs::temp_directory_path() / "strataview-open-benchmark.hvp";
    addSampleBoxGrid(db, kEntities);
    const bool saved = app.document()->OnSaveDocument(TextOfPath(file));
    if (!failed("saving the model") && !saved) state.SkipWithError("the model was not saved");
    if (!saved || !responder->messageBoxes().empty()) {
        app.ExitInstance();
        fs::remove(file);
        return;
    }
    double document = 0, readOnly = 0;
    for (auto _ : state) {
        document += secondsOf([&] { app.document()->OnOpenDocument(TextOfPath(file)); });
        if (failed("opening the model")) break;
        // readFile alone: without the viewer's reactor on the database.
        app.databaseReactor()->detachFromDatabase();
        readOnly += secondsOf([&] { db->readFile(TextOfPath(file).c_str()); });
        app.databaseReactor()->attachToDatabase();
    }
    state.counters["document_over_readfile"] = document / readOnly;
    app.ExitInstance();
    fs::remove(file);
}

BENCHMARK(BM_OpenRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

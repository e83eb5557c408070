// Opening a generated model of 60 000 box entities through the viewer's
// document (the progress display, the records, the scene of the 3-D view)
// beside the database's readFile alone on the same file, in the same run.
// BM_OpenRatio reports "document_over_readfile" (the goal: at most 1.2).
// BM_SaveRatio: saving it through the document (the progress display, the
// classification and viewpoint records) beside the database's saveAs alone:
// "document_over_saveas".
// BM_SelectAllProperties: the properties pane taking a selection of all of
// them (its sorted entity list, the grid of the first) beside reading their
// names alone: "pane_over_names".
// BM_SelectAllClasses: the class tree taking a selection of all of them
// filed in 10 000 classes of six each (every class selected, the first the
// caret, the last in view) beside finding each entity's class in an index
// of the classes alone: "tree_over_index".
// BM_SelectAllCommand: "全部选择" as the ribbon runs it on the model filed
// in 330 classes, in the shown window with the frame's own panes (the
// highlighting, the class tree, the component list, the properties pane)
// beside highlighting the entities and reading the selection back through
// the database alone: "command_over_database".
// BM_SelectAllClickEscape: on the same model seen from above, "全部选择",
// then a click in the single-pick mode on the box in the middle of the grid
// (the others are deselected, it is selected) and then Escape, as the user
// gives them to the shown window; each timed from the input until the view
// has drawn the result and the component list shows it: "select_all_seconds",
// "click_seconds", "escape_seconds" (each run's mean).
// Needs an X server, as the program does.
#include "viewer/samples/SampleProject.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/shell/Reactors.h"
#include "viewer/view/CStrataviewView.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/panes/CPropertiesWnd.h"

#include "viewer/panes/CComponentView.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "database/HvGsInterface.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/ScenePicks.h"
#include "runtime/HvEdCommandLine.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// One model file holds at most 65 535 entities (its object count is 16 bits).
constexpr int kEntities = 60000;

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The viewer started on a model of kEntities boxes saved to `file`; the
// benchmark's work runs between start and finish. A message box ends the
// run with its text instead of waiting for a click.
class ViewerOnBoxGrid {
public:
    explicit ViewerOnBoxGrid(benchmark::State& state, int classes = 0) : m_state(state) {
        if (!platform::ui::ensureApplication()) {
            state.SkipWithError("no Qt application (is a display available?)");
            return;
        }
        getHvRxClient()->setProgramPath(platform::programFolder() / "Strataview");
        if (!app.InitInstance({})) {
            state.SkipWithError("the viewer did not start");
            return;
        }
        m_started = true;
        m_prompts = std::make_unique<platform::ScopedPromptSink>(responder);
        db = dbHostApplicationServices()->workingDatabase();
        addSampleBoxGrid(db, kEntities, classes);
        // The save writes the classification the class tree holds.
        if (classes > 0) app.mainFrame()->OnProjectXml(16, ReadXrecordText(kViewerDictionary, L"Construct"));
        const bool saved = app.document()->OnSaveDocument(TextOfPath(file));
        if (!failed("saving the model") && !saved) state.SkipWithError("the model was not saved");
        m_ready = saved && responder->messageBoxes().empty();
    }
    ~ViewerOnBoxGrid() {
        if (m_started) app.ExitInstance();
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::remove(copy, ignored);
    }
    bool ready() const { return m_ready; }
    // Shows the main window and waits (at most 10 s) until it is on screen.
    bool showWindow() {
        CMainFrame* frame = app.mainFrame();
        if (!frame) return false;
        frame->show();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (frame->windowHandle() && frame->windowHandle()->isExposed()) return true;
        }
        return false;
    }
    // True (and the run ended with the box's text) when a message box showed.
    bool failed(const char* what) {
        const std::vector<platform::MessageBoxRequest> boxes = responder->messageBoxes();
        if (boxes.empty()) return false;
        m_state.SkipWithError((std::string(what) + ": " + platform::wideToUtf8(boxes.front().text)).c_str());
        return true;
    }

    // Opens the grid's file through the document; false (the run ended) when
    // a message box showed.
    bool openModel() {
        app.document()->OnOpenDocument(TextOfPath(file));
        return !failed("opening the model");
    }
    // The program ready, its main window on screen and the grid's file open;
    // false (the run ended) otherwise.
    bool shownWithModel() {
        if (!ready()) return false;
        if (!showWindow()) {
            m_state.SkipWithError("the main window was not shown");
            return false;
        }
        return openModel();
    }

    CStrataviewApp app;
    HvDbDatabase* db = nullptr;
    const fs::path file = fs::temp_directory_path() / "strataview-open-benchmark.hvp";
    const fs::path copy = fs::temp_directory_path() / "strataview-save-benchmark.hvp";

private:
    benchmark::State& m_state;
    std::shared_ptr<platform::ScriptedPromptResponder> responder = std::make_shared<platform::ScriptedPromptResponder>();
    std::unique_ptr<platform::ScopedPromptSink> m_prompts;
    bool m_started = false;
    bool m_ready = false;
};

void BM_OpenRatio(benchmark::State& state) {
    ViewerOnBoxGrid viewer(state);
    if (!viewer.ready()) return;
    double document = 0, readOnly = 0;
    for (auto _ : state) {
        document += secondsOf([&] { viewer.app.document()->OnOpenDocument(TextOfPath(viewer.file)); });
        if (viewer.failed("opening the model")) break;
        // readFile alone: without the viewer's reactor on the database.
        viewer.app.databaseReactor()->detachFromDatabase();
        readOnly += secondsOf([&] { viewer.db->readFile(TextOfPath(viewer.file).c_str()); });
        viewer.app.databaseReactor()->attachToDatabase();
    }
    state.counters["document_over_readfile"] = document / readOnly;
}

void BM_SaveRatio(benchmark::State& state) {
    ViewerOnBoxGrid viewer(state);
    // In the shown window, as the user saves: the progress display paints.
    if (!viewer.shownWithModel()) return;
    double document = 0, saveOnly = 0;
    for (auto _ : state) {
        document += secondsOf([&] { viewer.app.document()->OnSaveDocument(TextOfPath(viewer.copy)); });
        if (viewer.failed("saving the model")) break;
        // saveAs alone: without the viewer's reactor on the database.
        viewer.app.databaseReactor()->detachFromDatabase();
        saveOnly += secondsOf([&] { viewer.db->saveAs(TextOfPath(viewer.copy).c_str()); });
        viewer.app.databaseReactor()->attachToDatabase();
    }
    state.counters["document_over_saveas"] = document / saveOnly;
}

void BM_SelectAllProperties(benchmark::State& state) {
    ViewerOnBoxGrid viewer(state);
    if (!viewer.ready()) return;
    if (!viewer.openModel()) return;
    CMainFrame* frame = viewer.app.mainFrame();
    CPropertiesWnd* pane = frame && frame->dockingPanes() ? frame->dockingPanes()->PropertiesPane() : nullptr;
    if (!pane) {
        state.SkipWithError("no properties pane");
        return;
    }
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    double filled = 0, names = 0;
    for (auto _ : state) {
        filled += secondsOf([&] { pane->SetSelection(ids); });
        names += secondsOf([&] {
            std::wstring name;
            for (int32_t i = 0; i < ids.length(); ++i) GetEntityXDataText(ids[i], L"名称", name);
            benchmark::DoNotOptimize(name);
        });
        pane->SetSelection(HvDbObjectIdArray());
    }
    state.counters["pane_over_names"] = filled / names;
}

void BM_SelectAllClasses(benchmark::State& state) {
    constexpr int kEntitiesEach = 6;
    ViewerOnBoxGrid viewer(state);
    if (!viewer.shownWithModel()) return;
    CMainFrame* frame = viewer.app.mainFrame();
    CClassView* pane = frame && frame->dockingPanes() ? frame->dockingPanes()->ClassPane() : nullptr;
    if (!pane) {
        state.SkipWithError("no class pane");
        return;
    }
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::wstring xml = L"<Project><Item Type=\"Node\" ID=\"all\" Name=\"工程\">";
    for (int32_t i = 0; i < ids.length(); i += kEntitiesEach) {
        const std::wstring id = L"c" + std::to_wstring(i);
        xml += L"<Item Type=\"Node\" ID=\"" + id + L"\" Name=\"类" + std::to_wstring(i) + L"\">";
        for (int32_t j = i; j < i + kEntitiesEach && j < ids.length(); ++j) {
            std::wstring guid;
            GetEntityXDataText(ids[j], L"ID", guid);
            xml += L"<Item Type=\"Entity\" ID=\"" + guid + L"\" ParentID=\"" + id + L"\"/>";
        }
        xml += L"</Item>";
    }
    xml += L"</Item></Project>";
    frame->OnProjectXml(16, xml);
    std::map<DbObjectId, const TreeItemRecord*> index;
    for (const auto& record : pane->Records())
        for (const DbObjectId& id : record->entities) index.emplace(id, record.get());
    if (index.size() != size_t(ids.length())) {
        state.SkipWithError("the classes do not hold every entity");
        return;
    }
    const HvDbObjectIdArray none;
    double tree = 0, lookup = 0;
    for (auto _ : state) {
        tree += secondsOf([&] { pane->NotifyEntitySet(&ids, ES_SELECT, 1, nullptr); });
        lookup += secondsOf([&] {
            std::vector<const TreeItemRecord*> classes;
            for (int32_t i = 0; i < ids.length(); ++i) classes.push_back(index.find(ids[i])->second);
            benchmark::DoNotOptimize(classes.data());
        });
        pane->NotifyEntitySet(&none, ES_SELECT, 1, nullptr);
    }
    state.counters["tree_over_index"] = tree / lookup;
}

// Lets the view draw until no frame is owed (at most 60 s); false when one still is.
bool waitUntilDrawn() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        HvRxDocClient* client = hvCurrentDocClient();
        if (!client || !client->redrawPending()) return true;
    }
    return false;
}

void BM_SelectAllCommand(benchmark::State& state) {
    constexpr int kClasses = 330;
    constexpr int kSelectAll = 32782;
    constexpr int kSelectNone = 32783;
    ViewerOnBoxGrid viewer(state, kClasses);
    if (!viewer.shownWithModel()) return;
    CMainFrame* frame = viewer.app.mainFrame();
    CStrataviewView* view = frame ? frame->activeView() : nullptr;
    CClassView* classes = frame && frame->dockingPanes() ? frame->dockingPanes()->ClassPane() : nullptr;
    if (!view || !classes || classes->Records().size() < size_t(kClasses)) {
        state.SkipWithError("no view or no classes");
        return;
    }
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    double command = 0, drawn = 0, database = 0;
    for (auto _ : state) {
        // As a user clicks: with the view drawn.
        if (!waitUntilDrawn()) {
            state.SkipWithError("the view did not finish drawing");
            return;
        }
        command += secondsOf([&] { view->OnCommand(kSelectAll); });
        drawn += secondsOf([&] { waitUntilDrawn(); });
        HvDbObjectIdArray selected;
        hvedSSGet(selected);
        if (selected.length() != ids.length()) {
            state.SkipWithError("not every entity was selected");
            return;
        }
        view->OnCommand(kSelectNone);
        waitUntilDrawn();
        // The database alone: without the viewer's reactor, the entities
        // highlighted and the selection read back.
        viewer.app.databaseReactor()->detachFromDatabase();
        database += secondsOf([&] {
            hvedSSel(ids);
            HvDbObjectIdArray again;
            hvedSSGet(again);
            benchmark::DoNotOptimize(again.length());
        });
        hvedSSFree(ids);
        viewer.app.databaseReactor()->attachToDatabase();
        // The scene takes the changes now, not in the next timed command.
        hvedCommand(L"redrawall");
    }
    const double runs = double(state.iterations());
    state.counters["command_over_database"] = command / database;
    state.counters["command_seconds"] = command / runs;
    state.counters["then_drawn_seconds"] = drawn / runs;
}

// Lets the view draw until no frame is owed and the component list holds
// `rows` rows (at most 60 s); false when that did not come.
bool waitUntilListed(CComponentView& list, int rows) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        HvRxDocClient* client = hvCurrentDocClient();
        if (list.List().topLevelItemCount() == rows && (!client || !client->redrawPending())) return true;
    }
    return false;
}

// Where the world point shows in the view widget (Qt's pixels, y down).
QPoint widgetPointOf(CStrataviewView& view, const osg::Vec3d& world) {
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!graphics || !graphics->kernel()) return {-1, -1};
    osg::Vec3d window;
    {
        HvSceneChangeScope drawingHeld;
        window = worldToWindow(*graphics->kernel()->getCamera(), world);
    }
    const double scale = view.devicePixelRatioF();
    return QPointF(window.x() / scale, view.height() - window.y() / scale).toPoint();
}

void BM_SelectAllClickEscape(benchmark::State& state) {
    constexpr int kClasses = 330;
    constexpr int kSelectAll = 32782;
    constexpr int kLookFromTop = 32803;
    constexpr int kSinglePickMode = 40021;
    ViewerOnBoxGrid viewer(state, kClasses);
    if (!viewer.shownWithModel()) return;
    CMainFrame* frame = viewer.app.mainFrame();
    CStrataviewView* view = frame ? frame->activeView() : nullptr;
    CComponentView* list = frame && frame->dockingPanes() ? frame->dockingPanes()->ComponentPane() : nullptr;
    if (!view || !list) {
        state.SkipWithError("no view or no component list");
        return;
    }
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    view->OnCommand(kLookFromTop);
    view->OnCommand(kSinglePickMode);
    waitUntilDrawn();
    // The box in the middle of the grid, clicked at the middle of its top.
    const DbObjectId middle = ids[ids.length() / 2 + int32_t(std::sqrt(double(ids.length()))) / 2];
    RkDbExtents extents;
    {
        RkDbObject* object = nullptr;
        hvdbOpenRkDbEntity(object, middle, KtDb::kForRead, false);
        RkDbEntity* entity = RkDbEntity::cast(object);
        if (!entity || !entity->bounds(extents)) {
            if (object) object->close();
            state.SkipWithError("the middle box has no extents");
            return;
        }
        entity->close();
    }
    const RkGePoint low = extents.minPoint(), high = extents.maxPoint();
    const QPoint at = widgetPointOf(*view, osg::Vec3d((low.x + high.x) / 2, (low.y + high.y) / 2, high.z));
    auto send = [&](QEvent&& event) { QApplication::sendEvent(view, &event); };
    double selectAll = 0, click = 0, escape = 0;
    for (auto _ : state) {
        if (!waitUntilDrawn()) {
            state.SkipWithError("the view did not finish drawing");
            return;
        }
        bool listed = true;
        selectAll += secondsOf([&] {
            view->OnCommand(kSelectAll);
            listed = waitUntilListed(*list, ids.length());
        });
        click += secondsOf([&] {
            const QPointF local(at), global(view->mapToGlobal(at));
            send(QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {}));
            send(QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {}));
            listed = listed && waitUntilListed(*list, 1);
        });
        HvDbObjectIdArray picked;
        hvedSSGet(picked);
        if (!listed || picked.length() != 1 || picked[0] != middle) {
            state.SkipWithError("the click did not leave the middle box alone selected");
            return;
        }
        view->setFocus();
        escape += secondsOf([&] {
            send(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            send(QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            listed = waitUntilListed(*list, 0);
        });
        HvDbObjectIdArray left;
        hvedSSGet(left);
        if (!listed || !left.isEmpty()) {
            state.SkipWithError("Escape did not clear the selection");
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["select_all_seconds"] = selectAll / runs;
    state.counters["click_seconds"] = click / runs;
    state.counters["escape_seconds"] = escape / runs;
}

BENCHMARK(BM_OpenRatio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveRatio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAllProperties)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAllClasses)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAllCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAllClickEscape)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

/*
 * Starts the viewer inside the test process and gives tests the means to drive and observe it.
 * SetUp points the environment and library folders at the test folder, starts the app, puts a
 * group of recording commands in place of the program's own and hooks a recorder to the editor. A
 * test then acts through run() or direct kernel calls; the command lines that start gather in the
 * recorder until takeLines() empties it, while the entity and picture helpers read the resulting
 * state. TearDown unhooks the recorders before the objects they refer to go away.
 */
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/common/TextRecords.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/view/CStrataviewView.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "database/RkDbEntity.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

namespace {

constexpr const wchar_t* kRecordingGroup = L"VIEWCOMMANDTESTS";
// The groups of the program that serve the texts the recording group records.
constexpr const wchar_t* kServedGroups[] = {L"HVSDK_SOLIDPARTS", L"HVSDK_VISTACORE"};

HvEdCommandStack* testCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

HvEditor* testEditor() { return HvEditor::cast(hvrxSysRegistry()->at(L"HvEditor")); }

// What the shape-editing module does for the select-all pair.
void highlightAllEntities() {
    HvDbObjectIdArray all;
    hvedDbGet(all);
    hvedSSel(all);
}

// Frees exactly what is highlighted now. select() calls it directly too, so it works without the
// recording group.
void unhighlightAllEntities() {
    HvDbObjectIdArray highlighted;
    hvedSSGet(highlighted);
    hvedSSFree(highlighted);
}

// An empty body is enough, because the recorder hears the line as it starts. The name must still
// be registered: a text that no group serves is not announced at all.
void recordOnly() {}

// Sets an environment variable for the life of the object.
class ScopedTestVariable {
public:
    // Keeps the pointer `name`, not a copy, so pass a literal. The old value is copied before
    // setenv, which may invalidate what getenv returned.
    ScopedTestVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedTestVariable() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

// Hears every command line that runs.
class ViewCommandLineRecorder : public HvRxEventReactor {
public:
    void commandWillStart(const wchar_t* line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// Records the view's progress messages and hands them on to the frame.
class ViewCommandTest::ProgressRecorder : public FrameMessages {
public:
    // Holds references only, so `records` and `frame` must live for as long as the view sends its
    // messages here.
    ProgressRecorder(std::vector<RecordedProgress>& records, FrameMessages& frame) : m_records(records), m_frame(frame) {}
    int OnProgress(int32_t step, int32_t total, const std::wstring& text) override {
        // Recorded before the frame handles it; the frame's answer is passed back, so the view
        // gets the same reply as without the recorder.
        m_records.push_back({step, total, text});
        return m_frame.OnProgress(step, total, text);
    }
    int OnProjectXml(uint32_t flags, const std::wstring& xml) override { return m_frame.OnProjectXml(flags, xml); }
    int OnPropertyFile(const std::wstring& path) override { return m_frame.OnPropertyFile(path); }
    int OnViewpointXml(const std::wstring& xml) override { return m_frame.OnViewpointXml(xml); }
    int OnRoamXml(const std::wstring& xml) override { return m_frame.OnRoamXml(xml); }
    int OnReloadGeologyTree() override { return m_frame.OnReloadGeologyTree(); }

private:
    std::vector<RecordedProgress>& m_records;
    FrameMessages& m_frame;
};

struct ViewCommandTest::Environment {
    ScopedTestVariable data, config, temp;
};

void ViewTestPanes::ShowAllItems() {
    // The base class records the call as "show all". The redrawall below is a command line too and
    // turns up in takeLines().
    RecordingPanes::ShowAllItems();
    HvDbObjectIdArray all;
    hvedDbGet(all);
    hvedSShow(all);
    hvedCommand(L"redrawall");
}

// Constructor and destructor are defined here because the header only declares some of the types
// its unique_ptr members must delete.
ViewCommandTest::ViewCommandTest() = default;
ViewCommandTest::~ViewCommandTest() = default;

void ViewCommandTest::SetUp() {
    ASSERT_TRUE(platform::ui::ensureApplication());
    for (const char* sub : {"data", "config", "tmp", "program", "materials"})
        std::filesystem::create_directories(folder / sub);
    // Set before the app starts, so that its start already sees the test folder. Plain new is used
    // since make_unique cannot pass nested braces on to an aggregate.
    m_environment.reset(new Environment{{"XDG_DATA_HOME", (folder / "data").string()},
                                        {"XDG_CONFIG_HOME", (folder / "config").string()},
                                        {"TMPDIR", (folder / "tmp").string()}});
    SetLibraryFolders({platform::utf8ToWide((folder / "program").string()),
                       platform::utf8ToWide((folder / "materials").string())});
    // The viewer's module list, which brings the shape entities.
    getHvRxClient()->setProgramPath(platform::programFolder() / "Strataview");
    // Installed before InitInstance, so dialogs shown during the start already go to `dialogs`.
    m_scopedDialogs = std::make_unique<platform::ui::ScopedModalResponder>(dialogs);

    m_app = std::make_unique<CStrataviewApp>();
    m_app->SetFileOpener([](const std::wstring&) { return true; });
    ASSERT_TRUE(m_app->InitInstance({}));
    frame().SetPanes(&panes);
    m_progress = std::make_unique<ProgressRecorder>(progress, frame());
    view().SetFrameMessages(m_progress.get());

    static constexpr const wchar_t* kRecorded[] = {L"UnHideAll", L"purlselect", L"ModePick", L"ModeRaidoPick",
                                                   L"ModeFrameSaw", L"ModeEngageRotate", L"ModeTrans",
                                                   L"ModeFrameScale", L"ModeadjustEye", L"ModeDynamicRotate",
                                                   L"Drag_Start", L"Drag_Stop", L"StartPlaneClip", L"ModeShader",
                                                   L"Mode_3DWalk", L"Mode_3DWALKBYPATH", L"Mode_3DWALKBYPATH_STOP",
                                                   L"Mode_3DWALKBYPATH_CON", L"Mode_3DWALKBYPATH_HOME",
                                                   L"CameraPath_Start", L"CameraPath_End", L"CameraPath_PlayBack",
                                                   L"CameraPath_EndPlayBack"};
    HvEdCommandStack* stack = testCommandStack();
    ASSERT_NE(stack, nullptr);
    // The recording group stands in for the program's own servers of these
    // texts, the shape-UI module and the graphics library's interaction modes.
    for (const wchar_t* served : kServedGroups) stack->removeGroup(served);
    stack->addCommand(kRecordingGroup, L"HighlightAll", L"HighlightAll", 0, &highlightAllEntities, nullptr, -1,
                      nullptr, nullptr);
    stack->addCommand(kRecordingGroup, L"UnHighlightAll", L"UnHighlightAll", 0, &unhighlightAllEntities, nullptr, -1,
                      nullptr, nullptr);
    for (const wchar_t* name : kRecorded)
        stack->addCommand(kRecordingGroup, name, name, 0, &recordOnly, nullptr, -1, nullptr, nullptr);
    // Lets removeRecordingGroup() do its work once, whether a test or TearDown calls it first.
    m_groupRegistered = true;
    m_lines = new ViewCommandLineRecorder();
    // Lines run before this point are not recorded; those of the new document are dropped below,
    // so a test begins with an empty list.
    testEditor()->addReactor(m_lines);
    ASSERT_TRUE(m_app->document()->OnNewDocument());
    takeLines();
}

// Runs even after a fatal failure in SetUp, hence the checks for what was never made.
void ViewCommandTest::TearDown() {
    if (m_lines) {
        // Taken off the editor before it is deleted, or the editor would go on calling a deleted
        // object.
        if (HvEditor* editor = testEditor()) editor->removeReactor(m_lines);
        delete m_lines;
        m_lines = nullptr;
    }
    removeRecordingGroup();
    if (m_app) {
        // View and frame let go of the progress recorder and the panes while the app still exists,
        // ahead of its exit.
        view().SetFrameMessages(&frame());
        frame().SetPanes(nullptr);
        EXPECT_EQ(m_app->ExitInstance(), 0);
    }
    // Released while the responder and the environment still stand, so its destruction still meets
    // the test's dialogs and folders.
    m_app.reset();
    getHvRxClient()->setProgramPath({});
    m_scopedDialogs.reset();
    m_environment.reset();
}

// These three dereference without a check, so they may be called only after SetUp has started the
// app and before TearDown releases it.
CMainFrame& ViewCommandTest::frame() { return *m_app->mainFrame(); }
CStrataviewView& ViewCommandTest::view() { return *m_app->view(); }
platform::ui::RibbonBar& ViewCommandTest::ribbon() { return *frame().ribbonBar(); }

void ViewCommandTest::run(int id) { EXPECT_TRUE(frame().OnCommand(id)) << id; }

std::vector<std::wstring> ViewCommandTest::takeLines() {
    std::vector<std::wstring> lines;
    // Swapping leaves the recorder empty, so a line is handed out once.
    if (m_lines) lines.swap(m_lines->lines);
    return lines;
}

void ViewCommandTest::removeRecordingGroup() {
    if (!m_groupRegistered) return;
    if (HvEdCommandStack* stack = testCommandStack()) stack->removeGroup(kRecordingGroup);
    m_groupRegistered = false;
}

DbObjectId ViewCommandTest::addBox(const RkGePoint& base, double edge,
                                   const std::vector<std::pair<std::wstring, std::wstring>>& texts) {
    auto* box = new HvSpBox();
    box->Center(base);
    box->LengthX(edge);
    box->LengthY(edge);
    box->LengthZ(edge);
    DbObjectId id;
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(id, box), Vand::eOk);
    // Closed before the texts are written, since those go through the id and not through this
    // pointer.
    box->close();
    for (const auto& [application, text] : texts) EXPECT_TRUE(SetEntityXDataText(id, application, text));
    return id;
}

HvDbObjectIdArray ViewCommandTest::idArray(const std::vector<DbObjectId>& ids) {
    HvDbObjectIdArray array(0, 8);
    for (const DbObjectId& id : ids) array.append(id);
    return array;
}

void ViewCommandTest::select(const std::vector<DbObjectId>& ids) {
    // Clearing first makes the selection exactly `ids`, and an empty list leaves nothing selected.
    // Kernel calls are used instead of command texts, so this also works once the recording group
    // is gone.
    unhighlightAllEntities();
    hvedSSel(idArray(ids));
}

std::vector<DbObjectId> ViewCommandTest::selected() {
    HvDbObjectIdArray highlighted;
    hvedSSGet(highlighted);
    std::vector<DbObjectId> ids;
    for (int32_t i = 0; i < highlighted.length(); ++i) ids.push_back(highlighted[i]);
    return ids;
}

bool ViewCommandTest::isVisible(const DbObjectId& id) {
    RkDbObject* object = nullptr;
    // An entity that cannot be opened counts as not visible.
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return false;
    auto* entity = RkDbEntity::cast(object);
    const bool visible = entity->visibility() == KtDb::kVisible;
    entity->close();
    return visible;
}

std::wstring ViewCommandTest::xdataText(const DbObjectId& id, const std::wstring& application) {
    std::wstring text;
    GetEntityXDataText(id, application, text);
    return text;
}

void ViewCommandTest::openSample() {
    const std::filesystem::path sample = platform::programFolder() / "samples" / "sample.hvp";
    // A failure here leaves only this helper; the calling test goes on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    ASSERT_TRUE(m_app->document()->OpenDocumentFile(platform::utf8ToWide(sample.string())));
    takeLines();
}

QImage ViewCommandTest::picture() {
    // A frame drawn into the view's window, read back from the X server.
    hvedCommand(L"redrawall");
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_NE(screen, nullptr);
    if (!screen) return {};
    const QImage image = screen->grabWindow(view().winId()).toImage();
    EXPECT_FALSE(image.isNull());
    return image;
}

QImage ViewCommandTest::pictureChangedFrom(const QImage& before, int pixels) {
    QElapsedTimer clock;
    clock.start();
    QImage now = picture();
    // With `pixels` at 1000, exactly 1000 differing pixels keep it waiting and 1001 end it. After
    // a timeout the last picture is returned without a failure, so callers compare once more
    // themselves.
    while (differingPixels(before, now) <= pixels && clock.elapsed() < 5000) {
        QThread::msleep(20);
        now = picture();
    }
    return now;
}

int ViewCommandTest::differingPixels(const QImage& a, const QImage& b) {
    // Pictures of different sizes count as wholly different: 100 by 50 against another size gives
    // 5000.
    if (a.size() != b.size()) return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

std::vector<platform::ui::ShownDialog> ViewCommandTest::messageBoxes() const {
    std::vector<platform::ui::ShownDialog> boxes;
    for (const platform::ui::ShownDialog& shown : dialogs->shown())
        if (shown.kind == platform::ui::ModalKind::MessageBox) boxes.push_back(shown);
    return boxes;
}

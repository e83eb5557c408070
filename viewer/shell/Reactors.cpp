#include "viewer/shell/Reactors.h"

#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/view/CStrataviewView.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvRxSystemRegistry.h"
#include "runtime/HvRxDictionary.h"

#include <cstdio>
#include <cwchar>

HVRX_DEFINE_MEMBERS(CommandReactor)
HVRX_DEFINE_MEMBERS(CDatabaseReactorEx)

namespace {

HvEditor* registryEditor() {
    HvRxDictionary* registry = hvrxSysRegistry();
    return registry ? HvEditor::cast(registry->at(L"HvEditor")) : nullptr;
}

HvDbDatabase* workingDatabase() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// The progress text of an entity read or saved: "…（n%）" with the count
// as a share of the total, or the text without a share.
std::wstring progressText(bool saving, int32_t count, int32_t total) {
    if (total <= 0) return saving ? L"正在保存文件（.........）" : L"正在读取文件（100%）";
    const float share = float(double(count) * 100.0 / double(total));
    wchar_t text[64];
    std::swprintf(text, 64, saving ? L"正在保存文件（%.0f%%）" : L"正在读取文件（%.0f%%）", double(share));
    return text;
}

}  // namespace

CommandReactor::CommandReactor() {
    HvEditor* editor = registryEditor();
    if (editor) editor->addReactor(this);
    else m_attached = false;
}

CommandReactor::~CommandReactor() { detachFromEditor(); }

HvEditor* CommandReactor::editor() const { return registryEditor(); }

void CommandReactor::detachFromEditor() {
    HvEditor* source = editor();
    if (!m_attached || !source) return;
    source->removeReactor(this);
    m_attached = false;
}

void CommandReactor::attachToEditor() {
    detachFromEditor();
    HvEditor* source = editor();
    if (m_attached || !source) return;
    source->addReactor(this);
    m_attached = true;
}

namespace {

// Whether the command line runs "redrawall" (with or without the "." or
// "_" that a line may put before a command's name).
bool isRedrawAll(const wchar_t* commandLine) {
    if (*commandLine == L'.' || *commandLine == L'_') ++commandLine;
    return std::wcscmp(commandLine, L"redrawall") == 0;
}

// The component list draws its rows again; user-interface thread only.
void repaintComponentRows() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    if (FramePanes* panes = frame ? frame->panes() : nullptr) panes->RepaintComponentRows();
}

// Hands the selection to the ribbon and the panes; user-interface thread only.
void showSelection(const HvDbObjectIdArray& selection) {
    CStrataviewApp* app = CStrataviewApp::Instance();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    if (!frame) return;
    if (CStrataviewView* view = frame->activeView()) view->UpdateRibbonStates();
    FramePanes* panes = frame->panes();
    if (!panes) return;
    const HvDbObjectIdArray* ids = &selection;
    if (CFieldscopeBaseCtrl* pane = panes->classView()) pane->NotifyEntitySet(ids, ES_SELECT, 1, nullptr);
    if (CFieldscopeBaseCtrl* pane = panes->componentView()) pane->NotifyEntitySet(ids, ES_SELECT, 1, nullptr);
    if (CFieldscopeBaseCtrl* pane = panes->propertiesWnd()) pane->NotifyEntitySet(ids, ES_PROPERTIES, 1, nullptr);
    // The component list now lists the selection: the delete button follows
    // it, as the framework's idle update of the buttons would.
    frame->UpdateCommandStates();
}

}  // namespace

namespace {

CMFCRibbonStatusBarEx* frameStatusBar() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame ? frame->statusBar() : nullptr;
}

bool progressShown() {
    CMFCRibbonStatusBarEx* bar = frameStatusBar();
    return bar && bar->IsProgressShown();
}

}  // namespace

void CommandReactor::commandWillStart(const wchar_t* /*commandLine*/) {
    if (platform::ui::offApplicationThread()) return;
    if (m_commandDepth++ == 0) m_progressShownAtStart = progressShown();
}

void CommandReactor::commandEnded(const wchar_t* commandLine) {
    if (!platform::ui::offApplicationThread() && m_commandDepth > 0 && --m_commandDepth == 0 &&
        !m_progressShownAtStart && progressShown()) {
        // The command left a display it started: end it as a read does.
        CStrataviewApp* app = CStrataviewApp::Instance();
        if (CMainFrame* frame = app ? app->mainFrame() : nullptr) frame->OnProgress(-1, 0, {});
    }
    if (!commandLine) return;
    if (isRedrawAll(commandLine)) {
        // Whatever hid or showed entities redraws them all: the component
        // list's rows, grey for a hidden entity, are drawn again with them.
        if (platform::ui::offApplicationThread()) platform::ui::postToApplicationThread(repaintComponentRows);
        else repaintComponentRows();
        return;
    }
    if (std::wcscmp(commandLine, L"SelectedCmds") != 0 && std::wcscmp(commandLine, L"EscapeKey") != 0) return;
    // The selection as the command left it, read on the thread that changed it.
    HvDbObjectIdArray ids;
    hvedSSGet(ids);
    // The pick and key handlers that announce a selection run on whichever
    // thread draws the frame, the document's redraw worker too: the widgets
    // are reached from the user-interface thread only, in its next turn.
    if (platform::ui::offApplicationThread()) {
        platform::ui::postToApplicationThread([ids] { showSelection(ids); });
        return;
    }
    showSelection(ids);
}

CDatabaseReactorEx::CDatabaseReactorEx() {
    m_database = workingDatabase();
    if (m_database) m_database->addReactor(this);
    else m_attached = false;
}

CDatabaseReactorEx::~CDatabaseReactorEx() { detachFromDatabase(); }

HvDbDatabase* CDatabaseReactorEx::database() const { return workingDatabase(); }

void CDatabaseReactorEx::detachFromDatabase() {
    if (!m_attached || !m_database) return;
    m_database->removeReactor(this);
    m_database = nullptr;
    m_attached = false;
}

void CDatabaseReactorEx::attachToDatabase() {
    detachFromDatabase();
    HvDbDatabase* current = database();
    if (m_attached || !current) return;
    current->addReactor(this);
    m_database = current;
    m_attached = true;
}

void CDatabaseReactorEx::objectAppended(const HvDbDatabase* database, const RkDbObject* object) {
    reportObject(database, object, false);
}

void CDatabaseReactorEx::objectSaved(const HvDbDatabase* database, const RkDbObject* object) {
    reportObject(database, object, true);
}

void CDatabaseReactorEx::reportObject(const HvDbDatabase* database, const RkDbObject* object, bool saving) {
    if (!database || !RkDbEntity::cast(object)) return;
    ++g_nProgressCount;
    CStrataviewApp* app = CStrataviewApp::Instance();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    const int total = database->approxNumObjects();
    if (total > 0 && app) {
        app->m_nProgressTotal = total;
        if (frame) frame->OnProgress(0, total, {});
    }
    const int32_t progressTotal = app ? app->m_nProgressTotal : 0;
    if (progressTotal > 0 && g_nProgressCount > progressTotal) g_nProgressCount = 0;
    if (frame) frame->OnProgress(g_nProgressCount, 0, progressText(saving, g_nProgressCount, progressTotal));
}

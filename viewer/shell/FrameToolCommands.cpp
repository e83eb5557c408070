// The main frame's tool commands: the pipeline import, the type-attribute
// dialog, the entity search, the highlight mode and the classification
// export and import of the class tree, with the update states of the
// commands that have update handlers.

#include "viewer/shell/CMainFrame.h"

#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/EntitySearch.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/view/PlacementDialogs.h"

#include "viewer/Plugin/PropertyImport/ChooseExcelFile.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/CClassView.h"
#include "viewer/panes/CEntTypeAttributeDlg.h"
#include "viewer/pipeline/PipelineData.h"
#include "viewer/publish/CModelPublishDlg.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/RkGsView.h"
#include "platform/os/Prompt.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"

#include <filesystem>

namespace {

constexpr int kDeleteSubModelCommand = 32776;
constexpr int kHighlightModeCommand = 32960;
constexpr int kPublishModelCommand = 32900;
constexpr int kFormatPainterCommand = 32977;

}  // namespace

bool CMainFrame::OnToolCommand(int id) {
    switch (id) {
    case 32897:
        OnImportPipelineData();
        return true;
    case 32978:
        OnTypeAttributes();
        return true;
    case 32789:
        OnSearchItem();
        return true;
    case kHighlightModeCommand:
        OnHighlightMode();
        return true;
    case kPublishModelCommand:
        OnPublishModel();
        return true;
    case kFormatPainterCommand:
        OnFormatPainter();
        return true;
    case ID_CLASSIFY_EXPORT:
    case ID_CLASSIFY_IMPORT:
        if (CClassView* classes = m_panes ? m_panes->classTree() : nullptr) classes->OnCommand(id);
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnImportPipelineData() {
    const std::wstring path = ChooseExcelFile();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(PathOfText(path), error)) return;
    CRkDataBaseInsertDlg placement(this);
    if (placement.doModal() != platform::IDOK) return;
    OnStatusText(L"正在导入管线数据，请耐心等候...");
    HvDbObjectIdArray before;
    hvedDbGet(before);
    ImportPipelineWorkbook(path, placement.m_matrix, m_panes ? m_panes->classTree() : nullptr);
    // Pipes imported into an empty project are framed, as an opened project
    // is: the camera of an empty view looks from far above the origin, where
    // they are smaller than a pixel. Beside a shown model the camera stays.
    HvDbObjectIdArray after;
    hvedDbGet(after);
    if (before.isEmpty() && !after.isEmpty())
        if (RkGsView* view = hvgsGetGsView(0, 0)) view->home(1.0);
    // The database reactor stepped the progress display for each pipe
    // appended; the import ends it, which also shows "就绪".
    OnProgress(-1, 0, {});
}

void CMainFrame::OnPublishModel() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    CStrataviewDoc* document = app ? app->document() : nullptr;
    // The dialog deletes itself when it closes; the frame stays usable.
    auto* dialog = new CModelPublishDlg(m_panes ? m_panes->classTree() : nullptr, app ? PathOfText(app->m_strConfigIni) : std::filesystem::path(),
                                        document ? document->GetPathName() : L"", this);
    dialog->temporarilyShown = &CStrataviewDoc::TemporarilyShownEntities;
    dialog->currentDocumentPath = [] {
        CStrataviewApp* current = CStrataviewApp::Instance();
        CStrataviewDoc* open = current ? current->document() : nullptr;
        return open ? open->GetPathName() : std::wstring();
    };
    dialog->show();
}

void CMainFrame::OnTypeAttributes() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    CEntTypeAttributeDlg dialog(m_panes ? m_panes->classTree() : nullptr, app ? app->m_strTypeAttribIni : L"", this);
    dialog.doModal();
}

CEntityFindDialog* CMainFrame::findDialog() const { return m_pFindDialog.data(); }

void CMainFrame::OnSearchItem() {
    if (!m_pFindDialog) {
        m_pFindDialog = new CEntityFindDialog(this);
        m_pFindDialog->onFindNext = [this](const std::wstring& text, bool matchCase, bool wholeWord) {
            OnFindNext(text, matchCase, wholeWord);
        };
        m_pFindDialog->onClose = [this] { OnFindDialogClosed(); };
    }
    m_pFindDialog->show();
    m_pFindDialog->raise();
    m_pFindDialog->activateWindow();
}

void CMainFrame::OnFindNext(const std::wstring& text, bool matchCase, bool wholeWord) {
    if (!m_pFindIterator) m_pFindIterator = std::make_unique<EntitySearch>();
    const DbObjectId found = m_pFindIterator->FindNext(text, matchCase, wholeWord);
    if (found.isNull()) return;
    hvedCommand(L"_unHighlightAll");
    HvDbObjectIdArray ids;
    ids.append(found);
    HighlightEntities(ids);
    SelectFoundEntity(ids);
}

void CMainFrame::OnFindDialogClosed() {
    m_pFindIterator.reset();
    if (m_pFindDialog) m_pFindDialog->deleteLater();
    m_pFindDialog = nullptr;
}

void CMainFrame::OnHighlightMode() {
    const bool wasOn = m_bHighlightMode != 0;
    m_bHighlightMode = wasOn ? 0 : 1;
    hvedCommand(wasOn ? L"_UnHideAll" : L"_UnHighlightAll");
    if (m_panes) m_panes->SetEditFlags(m_bHighlightMode != 0);
}

void CMainFrame::OnFormatPainter() {
    CClassView* classes = m_panes ? m_panes->classTree() : nullptr;
    if (!classes || !classes->ClassTree().Caret()) return;
    CTreeCtrlEx& tree = classes->ClassTree();
    tree.m_bFormatPainter = tree.m_bFormatPainter ? 0 : 1;
    if (!tree.m_bFormatPainter) {
        tree.m_pFormatPainterRecord = nullptr;
        return;
    }
    // The class whose settings are carried is the one selected now.
    QTreeWidgetItem* selected = tree.Caret();
    tree.m_pFormatPainterRecord = selected ? RecordOfItem(selected) : nullptr;
    if (!selected) tree.m_bFormatPainter = 0;
}

bool CMainFrame::formatPainter() const {
    CClassView* classes = m_panes ? m_panes->classTree() : nullptr;
    return classes && classes->ClassTree().m_bFormatPainter != 0;
}

void CMainFrame::UpdateCommandStates() {
    if (!m_ribbonBar) return;
    bool changed = false;
    auto show = [&](int id, bool radio) {
        bool enabled = true, checked = false;
        if (!FrameCommandState(id, enabled, checked)) return;
        for (platform::ui::RibbonElement* element : m_ribbonBar->findElementsById(id)) {
            changed = changed || element->enabled != enabled || element->checked != checked || element->radio != radio;
            element->enabled = enabled;
            element->checked = checked;
            element->radio = radio;
        }
    };
    for (int id : {kDeleteSubModelCommand, kHighlightModeCommand, kFormatPainterCommand, 57609}) show(id, false);
    // The looks are one choice: the current one carries the radio mark.
    for (int id = 205; id <= 219; ++id) show(id, true);
    if (changed) m_ribbonBar->recalcLayout();
}

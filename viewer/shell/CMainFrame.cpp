#include "viewer/shell/CMainFrame.h"

#include "viewer/panes/CClassView.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/shell/AppLogger.h"
#include "viewer/shell/ApplicationLooks.h"
#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/shell/EntitySearch.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/shell/PrintPreviewPane.h"
#include "viewer/shell/RibbonAccess.h"
#include "viewer/shell/RibbonResources.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/common/DrawingHoldDeferral.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/CRkRoamView.h"

#include "platform/os/TextCodec.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"
#include "viewer/shell/RkEditorExtension.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeySequence>
#include <QProgressBar>
#include <QStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRoamContextId = 33008;
constexpr uint32_t kPaneModeNormal = 1;
constexpr uint32_t kPaneModeRoam = 0x800;

constexpr int kFirstLook = 205;
constexpr int kLastLook = 219;
constexpr int kPrintCommand = 57607;
constexpr int kPrintDirectCommand = 57608;
constexpr int kPrintPreviewCommand = 57609;
constexpr int kFullScreenCommand = 32821;

CStrataviewDoc* frameDocument() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    return app ? app->document() : nullptr;
}

}  // namespace

CMainFrame::CMainFrame(const std::wstring& extensionFolder, AppLogger* log)
    : m_extensions(extensionFolder.empty() ? std::filesystem::path() : std::filesystem::path(platform::wideToUtf8(extensionFolder))) {
    m_extensions.LoadAll(log);
    if (CStrataviewApp* app = CStrataviewApp::Instance()) m_applicationLook = app->m_nApplicationLook;
    if (m_applicationLook >= 215 && m_applicationLook <= 218) m_office2007Look = m_applicationLook;
    setWindowTitle(QString::fromStdWString(CStrataviewApp::GetDocString(0)));
}

CMainFrame::~CMainFrame() {
    SetEntitySetFrameHandler(std::move(m_replacedRelay));
    m_panes = nullptr;
    m_dockingPanes.reset();
    // The view's window goes with the frame; the extensions after it.
    delete m_view;
    m_view = nullptr;
    m_extensions.FreeAll();
    // The application's style and colours go back to what they were before
    // the first look, once the ribbon and the view's column are gone: a new
    // style restyles every widget there is, and restyling the whole frame
    // only to delete it made closing the program take seconds.
    if (m_lookApplied) {
        m_ribbonBar = nullptr;
        m_statusBar = nullptr;
        m_centralColumn = nullptr;
        delete menuWidget();
        delete takeCentralWidget();
        if (QStyle* style = QStyleFactory::create(m_originalStyle)) QApplication::setStyle(style);
        QApplication::setPalette(m_originalPalette);
    }
}

bool CMainFrame::OnCreate() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_centralColumn = column;
    // The ribbon spans the window's top, above the docking panes.
    m_ribbonBar = new platform::ui::RibbonBar(this);
    setMenuWidget(m_ribbonBar);
    m_view = new CStrataviewView(this, central);
    column->addWidget(m_view, 1);
    setCentralWidget(central);

    LoadRibbons();
    m_ribbonBar->setCommandHandler([this](int id) { OnCommand(id); });
    m_ribbonBar->setCategoryChangedHandler([this] { OnRibbonCategoryChanged(); });

    m_statusBar = new CMFCRibbonStatusBarEx(this);
    m_statusBar->addTextPane(CMFCRibbonStatusBarEx::kTextPaneId, L"", L"坐标显示栏");
    m_statusBar->addSeparator();
    setStatusBar(nullptr);
    column->addWidget(m_statusBar);
    m_statusBar->ShowStatusText(L"就绪");

    CreateAccelerators();
    m_dockingPanes = std::make_unique<DockingPanes>(this);
    for (int kind = 0; kind < DockingPanes::KindCount; ++kind) {
        if (QDockWidget* dock = m_dockingPanes->Dock(DockingPanes::Kind(kind)))
            QObject::connect(dock, &QDockWidget::visibilityChanged, this, [this, dock](bool visible) {
                if (!visible) OnPaneHidden(dock);
                UpdatePaneToggles();
            });
    }
    SetPanes(m_dockingPanes.get());
    if (CClassView* classes = m_dockingPanes->ClassPane()) {
        if (CStrataviewApp* app = CStrataviewApp::Instance())
            classes->SetSettingsFiles(app->m_strConfigIni, app->m_strTypeAttribIni);
        // The view's commands of the pane's menus and keys run as the ribbon's do.
        classes->onViewCommand = [this](int id) { OnCommand(id); };
    }
    // So do the commands of the component list's menus (129 and 346).
    if (CComponentView* components = m_dockingPanes->ComponentPane())
        components->onViewCommand = [this](int id) { OnCommand(id); };
    // A played roam brings up the roaming category; its path file goes to the program's roam folder.
    if (CRkRoamView* roams = m_dockingPanes->RoamPane()) {
        roams->showRoamCategory = [this] { ShowContextCategory(); };
        // A roam played from the pane plays through the view's playback, whose
        // flag the roaming buttons show.
        roams->onViewCommand = [this](int id) { OnCommand(id); };
        roams->playRoamFile = [this](const std::filesystem::path& path) {
            if (!m_view) return;
            m_view->PlayRoamFile(path);
            m_view->UpdateRibbonStates();
            UpdateCommandStates();
        };
        if (CStrataviewApp* app = CStrataviewApp::Instance()) roams->SetRoamFolder(PathOfText(app->m_strRoamFolder));
    }
    UpdatePaneToggles();
    UpdateCommandStates();
    m_replacedRelay = SetEntitySetFrameHandler(
        [this](const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender) { return RelayEntitySet(message, sender); });
    OnApplicationLook(m_applicationLook);
    // The view's window exists from now on, at its place in the laid-out
    // frame: the graphics device draws into it.
    if (layout()) layout()->activate();
    column->activate();
    m_view->winId();
    return true;
}

void CMainFrame::LoadRibbons() {
    std::string error;
    m_ribbonBar->loadDescription(ProgramRibbonText(kMainRibbonId), &error);
    for (const ExtensionManager::Ribbon& ribbon : m_extensions.Ribbons()) {
        if (m_ribbonBar->loadDescription(ribbon.text, &error)) ++m_extensionRibbons;
        else if (CStrataviewApp* app = CStrataviewApp::Instance(); app && app->logger())
            app->logger()->Log(__FILE__, __LINE__, 3, "extension ribbon %u is not a ribbon description: %s",
                               unsigned(ribbon.id), error.c_str());
    }
    m_ribbonBar->loadDescription(ProgramRibbonText(kPublishRibbonId), &error);
    // The transparency slider runs from 0 to 90.
    for (platform::ui::RibbonElement* element : m_ribbonBar->findElementsById(kTransparencySliderId)) {
        if (element->kind != platform::ui::RibbonElementKind::Slider) continue;
        element->rangeMin = 0;
        element->rangeMax = kMaxTransparency;
        break;
    }
    m_ribbonBar->recalcLayout();
}

void CMainFrame::CreateAccelerators() {
    static const std::pair<QKeyCombination, int> keys[] = {
        {Qt::CTRL | Qt::Key_N, 57600},         {Qt::CTRL | Qt::Key_O, 57601},     {Qt::CTRL | Qt::Key_S, 57603},
        {Qt::CTRL | Qt::Key_P, 57607},         {Qt::CTRL | Qt::Key_Z, 57643},     {Qt::ALT | Qt::Key_Backspace, 57643},
        {Qt::CTRL | Qt::Key_X, 57635},         {Qt::SHIFT | Qt::Key_Delete, 57635}, {Qt::CTRL | Qt::Key_C, 57634},
        {Qt::CTRL | Qt::Key_Insert, 57634},    {Qt::CTRL | Qt::Key_V, 57637},     {Qt::SHIFT | Qt::Key_Insert, 57637},
        {QKeyCombination(Qt::Key_F6), 57680},  {Qt::SHIFT | Qt::Key_F6, 57681},
    };
    for (const auto& [key, id] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = id;
        QObject::connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
    }
}

bool CMainFrame::ReplacesModel(int id) {
    constexpr int kFileNew = 57600, kFileOpen = 57601, kAppExit = 57665;
    const int firstRecent = CStrataviewApp::kFirstRecentFileCommand;
    return id == kFileNew || id == kFileOpen || id == kAppExit || (id >= firstRecent && id < firstRecent + 16);
}

bool CMainFrame::OnCommand(int id) {
    // Held back, the command is routed as it runs, the print preview
    // included when it shows then.
    if (ReplacesModel(id) && DeferPastDrawingHold(this, [this, id] { RouteAndUpdate(id); })) return true;
    return RouteAndUpdate(id);
}

bool CMainFrame::RouteAndUpdate(int id) {
    const bool handled = RouteCommand(id);
    // The buttons show what the command changed, as after the framework's idle update.
    if (handled && m_view) m_view->UpdateRibbonStates();
    if (handled) UpdatePaneToggles();
    if (handled) UpdateCommandStates();
    return handled;
}

bool CMainFrame::RouteCommand(int id) {
    bool handled = false;
    if (RoutePreviewCommand(id, handled)) return handled;
    // The view and the document come first, as the framework routes: the
    // view's own commands 40018 and 40021 lie in the extensions' range.
    if (m_view && m_view->OnCommand(id)) return true;
    if (CStrataviewDoc* document = frameDocument(); document && document->OnCommand(id)) return true;
    if (id >= int(kFirstExtensionCommand) && id <= int(kLastExtensionCommand))
        return m_extensions.OnCommand(uint32_t(id), static_cast<QWidget*>(this));
    if (OnFrameCommand(id)) return true;
    CStrataviewApp* app = CStrataviewApp::Instance();
    return app && app->OnCommand(id);
}

bool CMainFrame::RoutePreviewCommand(int id, bool& handled) {
    handled = true;
    switch (id) {
    case PrintPreviewPane::kPrint:
        // The preview closes and the view prints as its print command does.
        if (!m_preview) return false;
        ClosePrintPreview();
        OnCommand(kPrintCommand);
        return true;
    case PrintPreviewPane::kClose:
        if (!m_preview) return false;
        ClosePrintPreview();
        return true;
    default:
        break;
    }
    if (!m_preview) return false;
    if (id == kPrintCommand || id == kPrintDirectCommand) {
        PostCommand(PrintPreviewPane::kPrint);
        return true;
    }
    if (id == kPrintPreviewCommand) {
        PostCommand(PrintPreviewPane::kClose);
        return true;
    }
    if (printPreview()->OnCommand(id)) return true;
    handled = false;
    return false;
}

void CMainFrame::PostCommand(int id) {
    QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::ShowPrintPreview() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    if (m_preview || !app || !m_view || !m_centralColumn) return;
    CStrataviewView* view = m_view;
    auto* preview = new PrintPreviewPane(
        app->printer(), [view](QPrinter& printer) { view->PrintPages(printer); },
        [this](int command) { PostCommand(command); }, centralWidget());
    m_preview = preview;
    m_centralColumn->insertWidget(0, preview, 1);
    m_view->hide();
    preview->show();
    UpdateCommandStates();
}

PrintPreviewPane* CMainFrame::printPreview() const { return static_cast<PrintPreviewPane*>(m_preview.data()); }

void CMainFrame::ClosePrintPreview() {
    if (!m_preview) return;
    QWidget* preview = m_preview.data();
    m_preview = nullptr;
    preview->hide();
    m_centralColumn->removeWidget(preview);
    // The pane may be inside one of its own handlers: it goes once that is done.
    preview->deleteLater();
    if (m_view) m_view->show();
    UpdateCommandStates();
}

void CMainFrame::ShowRecentFiles(const std::vector<std::wstring>& files) {
    if (m_ribbonBar) m_ribbonBar->setRecentFiles(L"最近使用的文档", files, CStrataviewApp::kFirstRecentFileCommand);
}

bool CMainFrame::commandState(int commandId, bool& enabled, bool& checked) {
    if (m_view && !m_preview) {
        CStrataviewView::CommandUi ui;
        if (m_view->OnUpdateCommand(commandId, ui)) {
            enabled = ui.enabled;
            checked = ui.checked || ui.radio;
            return true;
        }
    }
    return FrameCommandState(commandId, enabled, checked);
}

bool CMainFrame::FrameCommandState(int id, bool& enabled, bool& checked) const {
    if (id >= kFirstLook && id <= kLastLook) {
        enabled = true;
        checked = id == m_applicationLook;
        return true;
    }
    const DockingPanes::Kind kind = DockingPanes::KindOfToggle(id);
    if (kind != DockingPanes::KindCount) {
        enabled = m_dockingPanes && m_dockingPanes->Dock(kind);
        checked = enabled && m_dockingPanes->IsShown(kind);
        return true;
    }
    switch (id) {
    case 32776: {
        CStrataviewDoc* document = frameDocument();
        enabled = document && document->CanDeleteSubModel();
        return true;
    }
    case 32960:
        checked = highlightMode();
        return true;
    case 32977:
        checked = formatPainter();
        return true;
    case kPrintPreviewCommand:
        checked = inPrintPreview();
        return true;
    case kFullScreenCommand:
        enabled = true;
        checked = false;
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnFrameCommand(int id) {
    if (id >= kFirstLook && id <= kLastLook) {
        OnApplicationLook(id);
        return true;
    }
    if (id == 57665) {  // ID_APP_EXIT
        close();
        return true;
    }
    if (id == 57680 || id == 57681) {  // next and previous pane
        MoveToPane(id == 57680);
        return true;
    }
    const DockingPanes::Kind kind = DockingPanes::KindOfToggle(id);
    if (kind != DockingPanes::KindCount) {
        if (m_dockingPanes) m_dockingPanes->Toggle(kind);
        return true;
    }
    return OnToolCommand(id);
}

void CMainFrame::UpdatePaneToggles() {
    if (!m_ribbonBar) return;
    for (int kind = 0; kind < DockingPanes::KindCount; ++kind) {
        const auto paneKind = DockingPanes::Kind(kind);
        const bool exists = m_dockingPanes && m_dockingPanes->Dock(paneKind);
        const bool shown = exists && m_dockingPanes->IsShown(paneKind);
        for (platform::ui::RibbonElement* element :
             m_ribbonBar->findElementsById(DockingPanes::Info(paneKind).toggleCommand)) {
            element->enabled = exists;
            element->checked = shown;
        }
    }
    m_ribbonBar->recalcLayout();
}

QWidget* CMainFrame::MoveToPane(bool forward) {
    std::vector<QWidget*> panes;
    if (m_view) panes.push_back(m_view);
    if (m_dockingPanes)
        for (QWidget* pane : m_dockingPanes->ShownPaneWidgets()) panes.push_back(pane);
    if (panes.empty()) return nullptr;
    // The pane holding the focus, else the one F6 moved to last, else the view.
    const QWidget* focus = QApplication::focusWidget();
    auto holds = [focus](const QWidget* pane) { return focus && (focus == pane || pane->isAncestorOf(focus)); };
    auto current = std::find_if(panes.begin(), panes.end(), holds);
    if (current == panes.end()) current = std::find(panes.begin(), panes.end(), m_paneWithFocus.data());
    const size_t index = current == panes.end() ? 0 : size_t(current - panes.begin());
    const size_t count = panes.size();
    QWidget* next = panes[forward ? (index + 1) % count : (index + count - 1) % count];
    next->setFocus(Qt::OtherFocusReason);
    m_paneWithFocus = next;
    return next;
}

void CMainFrame::OnApplicationLook(int id) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_applicationLook = id;
    if (id >= 215 && id <= 218) m_office2007Look = id;
    const ApplicationLook& look = LookOfId(id, m_office2007Look);
    if (!m_lookApplied) {
        m_originalStyle = QApplication::style()->name();
        m_originalPalette = QApplication::palette();
        m_lookApplied = true;
    }
    if (QApplication::style()->name().compare(QLatin1String(look.style), Qt::CaseInsensitive) != 0)
        if (QStyle* style = QStyleFactory::create(QString::fromLatin1(look.style))) QApplication::setStyle(style);
    // The look's colours are the application's, as the visual manager's
    // were: the frame, its panes and menus, and the dialogs over it.
    QApplication::setPalette(PaletteOfLook(look));
    setStyleSheet(StyleSheetOfLook(look));
    if (CStrataviewApp* app = CStrataviewApp::Instance()) {
        app->m_nApplicationLook = id;
        app->WriteProfileInt(L"ApplicationLook", id);
    }
    UpdateCommandStates();
    update();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnRibbonCategoryChanged() {
    platform::ui::RibbonCategory* active = m_ribbonBar ? m_ribbonBar->activeCategory() : nullptr;
    if (!active) return;
    const int mode = int(active->data());
    if (m_panes) m_panes->SetDisplayMode(mode);
    if (m_view) m_view->SetRibbonMode(mode);
    if (m_panes) m_panes->SetEditFlags(mode == kRibbonTagEdit);
    if (mode == kRibbonTagRoam) {
        if (m_panes) m_panes->SetMode(kPaneModeRoam);
        return;
    }
    if (m_panes) m_panes->SetMode(kPaneModeNormal);
    bool roamShown = false;
    for (int i = 1; i < m_ribbonBar->categoryCount(); ++i) {
        platform::ui::RibbonCategory* category = m_ribbonBar->category(i);
        if (category && category->contextId() == kRoamContextId && category->isVisible()) roamShown = true;
    }
    if (!roamShown) return;
    // Leaving roaming ends a recording (with the roaming pane's question) and a playback.
    if (m_view) m_view->EndRoaming();
    m_ribbonBar->hideAllContexts();
    hvedCommand(L"ModeEngageRotate");
}

void CMainFrame::ShowContextCategory() {
    for (int i = 1; i < m_ribbonBar->categoryCount(); ++i) {
        platform::ui::RibbonCategory* category = m_ribbonBar->category(i);
        if (!category || category->contextId() != kRoamContextId) continue;
        if (!category->isVisible()) {
            m_ribbonBar->showContext(kRoamContextId, true);
            if (m_ribbonBar->activeCategory() != category) m_ribbonBar->setActiveCategory(category);
        }
        break;
    }
    m_ribbonBar->recalcLayout();
}

void CMainFrame::SetPanes(FramePanes* panes) {
    m_panes = panes;
    if (m_panes) m_panes->SetMode(kPaneModeNormal);
}

void CMainFrame::ResetPanes() {
    if (m_panes) m_panes->ResetPanes();
    // The search position and the entities the view remembers belong to the
    // model that was replaced: the next find-next starts at the first entity
    // of the new one, and nothing of the old one is opened again.
    m_pFindIterator.reset();
    if (m_view) {
        m_view->ForgetModelEntities();
        // The section box stood around the replaced model: the section ends.
        m_view->EndSection();
        // The tick of 显示框线 tells what the new model shows.
        m_view->FollowModelFrameLines();
        m_view->update();
    }
    // The component list is empty now, and with it the delete button.
    UpdateCommandStates();
}

void CMainFrame::SelectFoundEntity(const HvDbObjectIdArray& ids) {
    if (m_view) m_view->OnCentreSelection();
    if (!m_panes) return;
    if (CFieldscopeBaseCtrl* tree = m_panes->classView()) tree->NotifyEntitySet(&ids, ES_SELECT, 1, nullptr);
    if (CFieldscopeBaseCtrl* properties = m_panes->propertiesWnd())
        properties->NotifyEntitySet(&ids, ES_PROPERTIES, 1, nullptr);
    if (CFieldscopeBaseCtrl* components = m_panes->componentView())
        components->NotifyEntitySet(&ids, ES_SELECT, 1, nullptr);
    // The found entity is the selection now: the buttons show it.
    if (m_view) m_view->UpdateRibbonStates();
    UpdateCommandStates();
}

void CMainFrame::AddCopiedEntity(const DbObjectId& copy, const DbObjectId& source) {
    if (!m_panes) return;
    m_panes->AddEntityBeside(copy, source);
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    if (CFieldscopeBaseCtrl* components = m_panes->componentView())
        components->NotifyEntitySet(&selection, ES_SELECT, 1, nullptr);
}

int64_t CMainFrame::RelayEntitySet(const EntitySetMessage& message, const CFieldscopeBaseCtrl* sender) {
    EntitySetReceivers receivers;
    receivers.activeView = m_view;
    if (m_panes) {
        receivers.classView = m_panes->classView();
        receivers.componentView = m_panes->componentView();
        receivers.roamView = m_panes->roamView();
        receivers.viewPointView = m_panes->viewPointView();
        receivers.propertiesWnd = m_panes->propertiesWnd();
    }
    const int64_t result = FanOutEntitySet(receivers, message, sender);
    // The view may have taken the set as its selection (a class or a row
    // chosen in a pane), and the component list's set may have changed: the
    // buttons that follow either show it, as after a pick in the view.
    if (m_view) m_view->UpdateRibbonStates();
    UpdateCommandStates();
    return result;
}

int CMainFrame::OnProjectXml(uint32_t flags, const std::wstring& xml) {
    const int root = (flags & 0x20) ? 32 : (flags & 0x10) ? 16 : -1;
    if (m_panes) m_panes->LoadClassificationUnderRoot(std::wstring(xml), int(flags & 1), root);
    return 1;
}

int CMainFrame::OnProgress(int32_t step, int32_t total, const std::wstring& text) {
    if (step == 0) {
        if (m_statusBar->IsProgressShown()) return 1;
        m_statusBar->ShowStatusText(L"正在处理，请稍候..........");
        m_statusBar->ShowProgress(true, total == -1);
        if (total != -1) m_statusBar->SetProgressRange(total);
        return 1;
    }
    if (step > 0) {
        if (!m_statusBar->IsProgressShown()) m_statusBar->ShowProgress(true, false);
        // The bar and the text are painted at once, as the work that reports
        // goes on without returning to the event loop; but only when what
        // they show changes (the bar's filled part by a pixel, the text),
        // not for each of a large model's entities.
        bool newBar = false;
        if (QProgressBar* bar = m_statusBar->progress()) {
            bar->setValue(std::clamp(int(step), bar->minimum(), bar->maximum()));
            const int64_t range = std::max<int64_t>(1, int64_t(bar->maximum()) - bar->minimum());
            const int fill = int((int64_t(bar->value()) - bar->minimum()) * bar->width() / range);
            newBar = bar != m_paintedProgress;
            if (newBar || fill != m_paintedProgressFill) {
                m_paintedProgress = bar;
                m_paintedProgressFill = fill;
                bar->repaint();
            }
        }
        if (newBar || text != m_statusBar->firstPaneText()) m_statusBar->ShowStatusText(text);
        return 1;
    }
    if (step == -1) {
        if (m_statusBar->IsProgressShown()) m_statusBar->ShowProgress(false, false);
        m_statusBar->ShowStatusText(L"就绪");
        g_nProgressCount = 0;
    }
    return 1;
}

int CMainFrame::OnPropertyFile(const std::wstring& path) {
    if (m_panes) m_panes->ImportEntityProperties(std::wstring(path));
    return 1;
}

int CMainFrame::OnViewpointXml(const std::wstring& xml) {
    if (m_panes) m_panes->LoadViewpointsXml(xml);
    return 1;
}

int CMainFrame::OnRoamXml(const std::wstring& xml) {
    if (m_panes) m_panes->LoadRoamXml(xml);
    return 1;
}

int CMainFrame::OnReloadGeologyTree() {
    if (m_panes) m_panes->ReloadGeologyTree();
    return 1;
}

void CMainFrame::OnStatusText(const std::wstring& text) {
    if (m_statusBar) m_statusBar->ShowStatusText(text);
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || !m_view) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    QKeyEvent escape(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                     ushort(event->count()));
    QApplication::sendEvent(m_view, &escape);
    event->accept();
}

bool CMainFrame::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // The activation is told before the focus is given back, so the view
    // taking it here is where the activation leaves it.
    if (event->type() == QEvent::WindowActivate) OnActivateFrame();
    return handled;
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    FocusActiveView();
}

void CMainFrame::OnActivateFrame() {
    const QWidget* kept = focusWidget();
    if (kept && kept != this && kept != m_view && kept->isVisible() && kept->isEnabled()) {
        if (kept->focusPolicy() & Qt::ClickFocus) return;
        for (const QWidget* parent = kept->parentWidget(); parent && parent != this; parent = parent->parentWidget())
            if (qobject_cast<const QDockWidget*>(parent)) return;
    }
    FocusActiveView();
}

void CMainFrame::OnPaneHidden(QDockWidget* dock) {
    // Told before the toolkit moves the focus on from a hidden widget: the
    // focus still lies in the pane, and once the view holds it, it stays
    // there. A pane behind another tab of its dock is told the same way.
    const QWidget* focus = focusWidget();
    if (focus && dock->isAncestorOf(focus)) FocusActiveView();
}

bool CMainFrame::FocusActiveView() {
    if (!m_view || !m_view->isVisible() || !m_view->isEnabled()) return false;
    if (m_view->hasFocus()) return true;
    m_view->setFocus(Qt::ActiveWindowFocusReason);
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Asked for while drawing is held, the close (the save prompt, the end
    // of the model) waits until the holds have ended.
    if (DeferPastDrawingHold(this, [this] { close(); })) {
        event->ignore();
        return;
    }
    // Closing the window in print preview closes the preview only.
    if (m_preview) {
        ClosePrintPreview();
        event->ignore();
        return;
    }
    CStrataviewDoc* document = frameDocument();
    if (document && !document->SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
    QApplication::quit();
}

namespace {

// A dropped file is opened where it lies: the window takes it as a copy
// (or a link) whatever the drag's source proposes, never as a move, after
// which the source would be free to delete the file it gave. Answers
// whether the drop can be taken so; a source that offers only a move is
// refused and keeps its file.
bool TakeDroppedFileAsCopy(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return false;
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction) event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction) event->setDropAction(Qt::LinkAction);
    else return false;
    event->accept();
    return true;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakeDroppedFileAsCopy(event)) event->ignore();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakeDroppedFileAsCopy(event)) event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        if (!TakeDroppedFileAsCopy(event)) return;
        // Dropped while drawing is held, the file opens once the holds have
        // ended, in place of the model then.
        const std::wstring path = url.toLocalFile().toStdWString();
        if (!DeferPastDrawingHold(this, [this, path] { OpenDroppedFile(path); })) OpenDroppedFile(path);
        return;
    }
}

void CMainFrame::OpenDroppedFile(const std::wstring& path) {
    if (CStrataviewDoc* document = frameDocument()) document->OpenDocumentFile(path);
    // The buttons show the opened model's selection, as after the open command.
    if (m_view) m_view->UpdateRibbonStates();
    UpdateCommandStates();
}

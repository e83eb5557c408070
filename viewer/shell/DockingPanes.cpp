/*
 * Builds a dock around each pane, places the docks in the main window and then passes the frame's
 * requests on to the pane concerned. One table indexed by pane kind supplies ids, captions, dock
 * areas, mode masks and toggle commands, while three parallel arrays hold the dock, the widget and
 * its entity-set interface for each kind. The constructor must create the docks before it can
 * place, tab and group them, and it then links the panes through callbacks so that an edit or a
 * tree rebuild in one reaches the others. Requests look their pane up at the time of the call, and
 * a pane that is absent or already destroyed turns them into a no-op or an empty, null or false
 * answer.
 */
#include "viewer/shell/DockingPanes.h"

#include "viewer/common/FileUtilities.h"

#include "viewer/panes/CClassView.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/Plugin/PropertyImport/ImportEntityProperties.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/panes/CRkRoamView.h"
#include "viewer/panes/CrkBimViewPointView.h"

#include "platform/ui/ControlId.h"

#include <QMainWindow>

namespace {

// The docks' features: they float, close and move (and tab with each other).
constexpr QDockWidget::DockWidgetFeatures kPaneDockFeatures =
    QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

// Rows are found by position, so they must stay in the order of the Kind enumeration: row 3 is
// Viewpoints and row 4 is Roaming. Swapping two rows would give a pane the other's caption, dock
// area and command without any compile error.
const DockingPanes::KindInfo kPaneKinds[DockingPanes::KindCount] = {
    {134, L"分类视图", Qt::LeftDockWidgetArea, PaneGroup::kModeNormal, 32791},
    {133, L"构件视图", Qt::LeftDockWidgetArea, PaneGroup::kModeNormal, 32792},
    {150, L"属性视图", Qt::RightDockWidgetArea, PaneGroup::kModeNormal, 32793},
    // The viewpoints serve both normal work and roaming; the roaming list only roaming.
    {329, L"视点", Qt::BottomDockWidgetArea, PaneGroup::kModeNormal | PaneGroup::kModeRoam, 139},
    {337, L"漫游管理", Qt::BottomDockWidgetArea, PaneGroup::kModeRoam, 33033},
};

}  // namespace

// Indexes the table unchecked, so KindCount, which KindOfToggle returns for an unknown command,
// must not be passed here.
const DockingPanes::KindInfo& DockingPanes::Info(Kind kind) { return kPaneKinds[kind]; }

// For example, 33033 matches the fifth row and gives Roaming, while a command that is in no row
// runs through the loop and gives KindCount.
DockingPanes::Kind DockingPanes::KindOfToggle(int command) {
    for (int kind = 0; kind < KindCount; ++kind)
        if (kPaneKinds[kind].toggleCommand == command) return Kind(kind);
    return KindCount;
}

// A kind left unassigned here would keep an empty function, which MakeDock takes as "no pane".
DockingPanes::PaneMakers DockingPanes::ProgramPanes() {
    PaneMakers makers;
    makers[ClassTree] = [](QWidget* parent) -> QWidget* { return new CClassView(parent); };
    makers[ComponentList] = [](QWidget* parent) -> QWidget* { return new CComponentView(parent); };
    makers[Properties] = [](QWidget* parent) -> QWidget* { return new CPropertiesWnd(parent); };
    makers[Viewpoints] = [](QWidget* parent) -> QWidget* { return new CrkBimViewPointView(parent); };
    makers[Roaming] = [](QWidget* parent) -> QWidget* { return new CRkRoamView(parent); };
    return makers;
}

DockingPanes::DockingPanes(QMainWindow* window, const PaneMakers& makers) {
    // Made in the order of the creation table, then docked and grouped.
    for (Kind kind : {ClassTree, ComponentList, Properties, Viewpoints, Roaming}) MakeDock(window, kind, makers[kind]);
    // Roaming comes before Viewpoints here, unlike in the creation order, so the roaming dock is
    // already in the bottom area when the viewpoints join it as a tab.
    for (Kind kind : {ClassTree, ComponentList, Properties, Roaming, Viewpoints}) {
        if (!m_docks[kind]) continue;
        window->addDockWidget(Qt::DockWidgetArea(kPaneKinds[kind].area), m_docks[kind]);
    }
    // The component list sits below the class tree; the viewpoints are a tab
    // of the roaming pane, shown and active.
    if (m_docks[ClassTree] && m_docks[ComponentList])
        window->splitDockWidget(m_docks[ClassTree], m_docks[ComponentList], Qt::Vertical);
    if (m_docks[Roaming] && m_docks[Viewpoints]) {
        // The second dock is placed on top of the first as a tab; raise() then makes the
        // viewpoints the active one.
        window->tabifyDockWidget(m_docks[Roaming], m_docks[Viewpoints]);
        m_docks[Viewpoints]->raise();
    }
    // Kinds without a pane are added too, with null pointers for pane and dock. The mask decides
    // which modes a pane belongs to; the viewpoints carry both bits and so belong to normal work
    // and to roaming.
    for (Kind kind : {ClassTree, ComponentList, Properties, Roaming, Viewpoints})
        m_group.Add(Pane(kind), m_docks[kind], kPaneKinds[kind].modeMask);
    // An edit in the properties pane shows in the component list and the class tree.
    if (CPropertiesWnd* properties = PropertiesPane()) {
        // The pane holds this callback itself, so the captured pane pointer is valid whenever it
        // runs. The other panes are looked up on each call because they may be missing. The edited
        // entity is refreshed by name as well, since it need not be among the selected rows.
        properties->onEntityChanged = [this, properties] {
            if (CComponentView* components = ComponentPane()) {
                components->RefreshSelectedRows();
                components->RefreshRowsOf(properties->CurrentEntity());
            }
        };
        properties->onItemChanged = [this] {
            if (CClassView* classes = ClassPane()) classes->RefreshSelectedLabels();
        };
    }
    // A rebuilt class tree frees the records of its classes, which the
    // properties pane may be showing (and would write an edit into).
    if (CClassView* classes = ClassPane()) {
        // An empty selection makes the properties pane let go of the class record it was showing.
        classes->onTreeRebuilt = [this] {
            if (CPropertiesWnd* properties = PropertiesPane()) properties->SetSelection(HvDbObjectIdArray());
        };
    }
    SetEditFlags(false);
}

// Runs while the members still exist, so the panes, whose callbacks capture this object, go before
// it does. A dock that the window has already destroyed reads as null here, and deleting null does
// nothing.
DockingPanes::~DockingPanes() {
    for (QPointer<QDockWidget>& dock : m_docks) delete dock.data();
}

void DockingPanes::MakeDock(QMainWindow* window, Kind kind, const PaneMaker& maker) {
    if (!maker) return;
    const KindInfo& info = kPaneKinds[kind];
    auto* dock = new QDockWidget(QString::fromWCharArray(info.caption), window);
    QWidget* pane = maker(dock);
    // The pane must also implement the entity-set interface, which is a separate base of the same
    // object. A null widget fails this cast as well, so both cases end in the branch below.
    auto* client = dynamic_cast<CFieldscopeBaseCtrl*>(pane);
    if (!client) {
        // The pane was made with the dock as its parent, so deleting the dock frees it too, and
        // the kind's array entries stay null.
        delete dock;
        return;
    }
    // Gives each dock a distinct object name, such as "pane134" for the class tree; QMainWindow
    // identifies docks by this name when it saves or restores a layout.
    dock->setObjectName(QStringLiteral("pane%1").arg(info.windowId));
    platform::ui::setControlId(dock, info.windowId);
    dock->setFeatures(kPaneDockFeatures);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    if (kind == ClassTree || kind == Properties) pane->setMinimumSize(300, 100);
    dock->setWidget(pane);
    m_docks[kind] = dock;
    m_widgets[kind] = pane;
    // This is a plain pointer that isn't cleared when the pane dies, so Pane() checks the guarded
    // m_widgets entry before handing it out.
    m_clients[kind] = client;
}

// The cast gives null when a caller's maker supplied another widget type. Such a pane is still
// docked and grouped, but requests meant for the class tree pass it by.
CClassView* DockingPanes::ClassPane() const { return dynamic_cast<CClassView*>(m_widgets[ClassTree].data()); }
CComponentView* DockingPanes::ComponentPane() const {
    return dynamic_cast<CComponentView*>(m_widgets[ComponentList].data());
}
CPropertiesWnd* DockingPanes::PropertiesPane() const {
    return dynamic_cast<CPropertiesWnd*>(m_widgets[Properties].data());
}
CrkBimViewPointView* DockingPanes::ViewPointPane() const {
    return dynamic_cast<CrkBimViewPointView*>(m_widgets[Viewpoints].data());
}
CRkRoamView* DockingPanes::RoamPane() const { return dynamic_cast<CRkRoamView*>(m_widgets[Roaming].data()); }

// isHidden() reads the dock's own state, so a dock in a main window that is not on screen yet
// still counts as shown.
bool DockingPanes::IsShown(Kind kind) const { return m_docks[kind] && !m_docks[kind]->isHidden(); }

bool DockingPanes::Toggle(Kind kind) {
    QDockWidget* dock = m_docks[kind];
    if (!dock) return false;
    // The current hidden state is exactly the wanted visibility: hidden gives true and shows the
    // dock, shown gives false and hides it.
    dock->setVisible(dock->isHidden());
    return true;
}

std::vector<QWidget*> DockingPanes::ShownPaneWidgets() const {
    std::vector<QWidget*> shown;
    for (Kind kind : {ClassTree, ComponentList, Properties, Roaming, Viewpoints})
        if (IsShown(kind)) shown.push_back(m_widgets[kind]);
    return shown;
}

void DockingPanes::LoadClassificationUnderRoot(const std::wstring& xml, int form, int root) {
    if (CClassView* classes = ClassPane()) classes->LoadClassificationUnderRoot(xml, form, root);
}

void DockingPanes::ReloadGeologyTree() {
    if (CClassView* classes = ClassPane()) classes->ReloadGeologyTree();
}

// Each pane is emptied separately, so a missing one doesn't keep the rest from being cleared.
void DockingPanes::ResetPanes() {
    if (CClassView* classes = ClassPane()) classes->ClearTree();
    if (CComponentView* components = ComponentPane()) components->FillList(HvDbObjectIdArray());
    if (CPropertiesWnd* properties = PropertiesPane()) properties->SetSelection(HvDbObjectIdArray());
    if (CrkBimViewPointView* viewpoints = ViewPointPane()) viewpoints->ResetContent();
    if (CRkRoamView* roams = RoamPane()) roams->ResetContent();
}

std::wstring DockingPanes::BuildProjectXml() {
    std::wstring text;
    if (CClassView* classes = ClassPane()) classes->BuildProjectXml(text);
    return text;
}

std::wstring DockingPanes::BuildExportProjectXml() {
    std::wstring text;
    if (CClassView* classes = ClassPane()) classes->BuildExportProjectXml(text);
    return text;
}

std::wstring DockingPanes::ViewpointExchangeXml() {
    CrkBimViewPointView* viewpoints = ViewPointPane();
    return viewpoints ? viewpoints->BuildExchangeXml() : std::wstring();
}

std::wstring DockingPanes::RoamExchangeXml() {
    CRkRoamView* roams = RoamPane();
    return roams ? roams->BuildExchangeXml() : std::wstring();
}

void DockingPanes::SetDisplayMode(int mode) {
    if (CClassView* classes = ClassPane()) classes->SetDisplayMode(mode);
}

// The constructor calls this with false, so structure editing in the tree and dragging in the list
// start switched off.
void DockingPanes::SetEditFlags(bool on) {
    if (CClassView* classes = ClassPane()) classes->ClassTree().m_bStructureEditing = on ? 1 : 0;
    if (CComponentView* components = ComponentPane()) components->List().m_bDragEnabled = on ? 1 : 0;
}

int DockingPanes::SetMode(uint32_t mode) { return m_group.SetMode(mode); }

void DockingPanes::LoadViewpointsXml(const std::wstring& xml) {
    if (CrkBimViewPointView* viewpoints = ViewPointPane()) viewpoints->LoadFromXml(xml);
}

void DockingPanes::LoadRoamXml(const std::wstring& xml) {
    if (CRkRoamView* roams = RoamPane()) roams->LoadFromXml(xml);
}

void DockingPanes::StoreViewpoints() {
    if (CrkBimViewPointView* viewpoints = ViewPointPane()) viewpoints->StoreViewpoints();
}

bool DockingPanes::SelectedComponentName(std::wstring& name) {
    CComponentView* components = ComponentPane();
    // isVisible() is stricter than IsShown(): a list hidden behind another tab gives no name, even
    // with a row selected. On every false answer the caller's string is left as it was.
    if (!components || !components->isVisible()) return false;
    const int row = components->List().GetFirstSelected();
    if (row < 0) return false;
    name = components->List().GetItemSubText(row);
    return true;
}

void DockingPanes::AddViewpoint() {
    if (CrkBimViewPointView* viewpoints = ViewPointPane()) viewpoints->OnAddViewpoint();
}

void DockingPanes::SaveRecordedRoam(const std::wstring& path) {
    if (CRkRoamView* roams = RoamPane()) roams->SaveRecordedRoam(PathOfText(path));
}

std::optional<RoamPathData> DockingPanes::SelectedRoam() {
    CRkRoamView* roams = RoamPane();
    // With no roaming pane or no record for the first selected row, the pointer is null and the
    // answer is empty. Otherwise the record is copied out, so the caller's data doesn't depend on
    // the pane's list afterwards.
    const RoamPathData* record = roams ? roams->RecordOf(roams->FirstSelectedRow()) : nullptr;
    if (!record) return std::nullopt;
    return *record;
}

// A copy joins the class of the entity it was copied from.
void DockingPanes::AddEntityBeside(const DbObjectId& entity, const DbObjectId& beside) {
    // The pane takes the two ids in the opposite order: first the entity whose class is used, then
    // the one to add.
    if (CClassView* classes = ClassPane()) classes->AddEntityBeside(beside, entity);
}

void DockingPanes::ShowAllItems() {
    if (CClassView* classes = ClassPane()) classes->ShowAllItems();
}

void DockingPanes::DetachEntities(const HvDbObjectIdArray& ids) {
    if (CClassView* classes = ClassPane()) classes->DetachEntities(ids);
}

void DockingPanes::ReloadProjectTree(const std::wstring& path) {
    if (CClassView* classes = ClassPane()) classes->ReloadProjectTree(path);
}

// The importers apply what they read to the drawing's entities.
void DockingPanes::ImportEntityProperties(const std::wstring& path) { ::ImportEntityProperties(path); }

HvDbObjectIdArray* DockingPanes::ComponentIdSet() {
    CComponentView* components = ComponentPane();
    // Hands out the address of the pane's own set rather than a copy, so the caller's changes
    // reach the pane, and the pointer must not be kept beyond the pane's life.
    return components ? &components->IdSet() : nullptr;
}

void DockingPanes::DeleteAllComponentItems() {
    if (CComponentView* components = ComponentPane()) components->DeleteAllItems();
}

void DockingPanes::RepaintComponentRows() {
    if (CComponentView* components = ComponentPane()) components->RepaintRows();
}

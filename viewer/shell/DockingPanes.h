#pragma once

#include "viewer/shell/FramePanes.h"
#include "viewer/shell/PaneGroup.h"

#include <QDockWidget>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CClassView;
class CComponentView;
class CPropertiesWnd;
class CRkRoamView;
class CrkBimViewPointView;
class CFieldscopeBaseCtrl;
class QMainWindow;
class QWidget;

// The five docking panes of the main frame, made, docked and grouped in a
// Qt main window: the classification tree and the component list below it
// on the left, the properties on the right, the roaming and viewpoint panes
// tabbed at the bottom. Each dock can float, close and be tabbed with
// another. A pane kind whose maker gives nothing gets no dock; the frame
// then hands that kind nothing. The docks (with their panes) live until this
// object or the window goes, whichever is first.
// User-interface thread only.
class DockingPanes : public FramePanes {
public:
    enum Kind { ClassTree, ComponentList, Properties, Viewpoints, Roaming, KindCount };

    // What the frame knows of each pane kind: its window id, caption, the
    // side it docks on, the pane-group modes it takes part in and the
    // command that shows and hides it.
    struct KindInfo {
        int windowId;
        const wchar_t* caption;
        int area;  // Qt::DockWidgetArea
        uint32_t modeMask;
        int toggleCommand;
    };
    static const KindInfo& Info(Kind kind);
    // The kind whose toggle command is `command`; KindCount when none.
    static Kind KindOfToggle(int command);

    // Makes a pane in `parent`; the widget must also be a CFieldscopeBaseCtrl
    // (null: the kind has no pane).
    using PaneMaker = std::function<QWidget*(QWidget* parent)>;
    using PaneMakers = std::array<PaneMaker, KindCount>;
    // The panes this program has.
    static PaneMakers ProgramPanes();

    // Makes the panes with `makers` and docks them in `window`.
    DockingPanes(QMainWindow* window, const PaneMakers& makers = ProgramPanes());
    ~DockingPanes() override;

    // The dock of a kind, null when the kind has no pane.
    QDockWidget* Dock(Kind kind) const { return m_docks[kind]; }
    // The pane of a kind as a widget and as a receiver of entity sets.
    QWidget* PaneWidget(Kind kind) const { return m_widgets[kind]; }
    CFieldscopeBaseCtrl* Pane(Kind kind) const { return m_widgets[kind] ? m_clients[kind] : nullptr; }
    // The panes of each kind, when the program has them.
    CClassView* ClassPane() const;
    CComponentView* ComponentPane() const;
    CPropertiesWnd* PropertiesPane() const;
    CrkBimViewPointView* ViewPointPane() const;
    CRkRoamView* RoamPane() const;
    // Shows a hidden pane, hides a shown one (a pane tabbed behind another
    // counts as shown); false when the kind has no pane.
    bool Toggle(Kind kind);
    // Whether the kind's pane is shown (for the toggle's tick).
    bool IsShown(Kind kind) const;
    // The panes that can take the keyboard focus, in group order: the
    // shown ones.
    std::vector<QWidget*> ShownPaneWidgets() const;
    PaneGroup& Group() { return m_group; }

    // FramePanes.
    CFieldscopeBaseCtrl* classView() override { return Pane(ClassTree); }
    CFieldscopeBaseCtrl* componentView() override { return Pane(ComponentList); }
    CFieldscopeBaseCtrl* propertiesWnd() override { return Pane(Properties); }
    CFieldscopeBaseCtrl* roamView() override { return Pane(Roaming); }
    CFieldscopeBaseCtrl* viewPointView() override { return Pane(Viewpoints); }
    void LoadClassificationUnderRoot(const std::wstring& xml, int form, int root) override;
    void LoadViewpointsXml(const std::wstring& xml) override;
    void LoadRoamXml(const std::wstring& xml) override;
    void ImportEntityProperties(const std::wstring& path) override;
    void ReloadGeologyTree() override;
    void ResetPanes() override;
    std::wstring BuildProjectXml() override;
    std::wstring BuildExportProjectXml() override;
    std::wstring ViewpointExchangeXml() override;
    std::wstring RoamExchangeXml() override;
    void StoreViewpoints() override;
    void SetDisplayMode(int mode) override;
    void SetEditFlags(bool on) override;
    int SetMode(uint32_t mode) override;
    void AddEntityBeside(const DbObjectId& entity, const DbObjectId& beside) override;
    void ShowAllItems() override;
    bool SelectedComponentName(std::wstring& name) override;
    HvDbObjectIdArray* ComponentIdSet() override;
    void DeleteAllComponentItems() override;
    void RepaintComponentRows() override;
    CClassView* classTree() override { return ClassPane(); }
    void DetachEntities(const HvDbObjectIdArray& ids) override;
    void ReloadProjectTree(const std::wstring& path) override;
    void AddViewpoint() override;
    void SaveRecordedRoam(const std::wstring& path) override;
    std::optional<RoamPathData> SelectedRoam() override;

private:
    void MakeDock(QMainWindow* window, Kind kind, const PaneMaker& maker);

    std::array<QPointer<QDockWidget>, KindCount> m_docks{};
    std::array<QPointer<QWidget>, KindCount> m_widgets{};
    std::array<CFieldscopeBaseCtrl*, KindCount> m_clients{};
    PaneGroup m_group;
};

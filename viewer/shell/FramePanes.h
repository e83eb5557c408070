#pragma once

#include "viewer/panes/RoamPathData.h"

#include "database/HvApInterface.h"

#include <cstdint>
#include <optional>
#include <string>

class CClassView;
class CFieldscopeBaseCtrl;

// What the main frame needs of its five docking panes (classification tree,
// component list, properties, viewpoints, roaming). The panes install one
// object of this kind on the frame when they are made; until then the frame
// hands nothing on. User-interface thread only.
class FramePanes {
public:
    virtual ~FramePanes() = default;

    // The panes as receivers of entity sets (any may be null).
    virtual CFieldscopeBaseCtrl* classView() = 0;
    virtual CFieldscopeBaseCtrl* componentView() = 0;
    virtual CFieldscopeBaseCtrl* propertiesWnd() = 0;
    virtual CFieldscopeBaseCtrl* roamView() = 0;
    virtual CFieldscopeBaseCtrl* viewPointView() = 0;

    // The class tree's loading under a root: the loading form (0 project XML,
    // 1 a package's element tree file) and the root choice (32, 16 or -1).
    virtual void LoadClassificationUnderRoot(const std::wstring& xml, int form, int root) = 0;
    virtual void LoadViewpointsXml(const std::wstring& xml) = 0;
    virtual void LoadRoamXml(const std::wstring& xml) = 0;
    virtual void ImportEntityProperties(const std::wstring& path) = 0;
    virtual void ReloadGeologyTree() = 0;
    // Empties every pane (new and open).
    virtual void ResetPanes() = 0;
    // The class tree's project XML, for saving.
    virtual std::wstring BuildProjectXml() = 0;
    // The exchange texts that publishing hands to an exporter: the class
    // tree's project XML in its export form, the viewpoints' and the roams'
    // exchange XML; empty while there is no such pane.
    virtual std::wstring BuildExportProjectXml() { return {}; }
    virtual std::wstring ViewpointExchangeXml() { return {}; }
    virtual std::wstring RoamExchangeXml() { return {}; }
    // Lets the viewpoint pane store its exchange XML into the drawing.
    virtual void StoreViewpoints() = 0;
    // Sets the display mode of the class tree and the component list.
    virtual void SetDisplayMode(int mode) = 0;
    // Switches the edit flags of the class tree and the component list.
    virtual void SetEditFlags(bool on) = 0;
    // Puts the panes into a mode (1 normal work, 0x800 roaming); 0 when it
    // was the current mode already.
    virtual int SetMode(uint32_t mode) = 0;
    // The class tree files `entity` (a copy) next to the item of `beside`.
    virtual void AddEntityBeside(const DbObjectId& entity, const DbObjectId& beside) = 0;
    // The class tree marks every item visible, shows their entities and
    // sends "redrawall".
    virtual void ShowAllItems() = 0;
    // The text of column 1 (the name) of the first selected row of the
    // component list into `name`; false when the component pane is not
    // visible or no row is selected.
    virtual bool SelectedComponentName(std::wstring& name) = 0;

    // The classification pane itself, for the commands that work on its
    // tree (null: none).
    virtual CClassView* classTree() { return nullptr; }
    // The class tree removes the ids from its classes and deletes the
    // classes left empty (after the entities were erased).
    virtual void DetachEntities(const HvDbObjectIdArray& ids) { (void)ids; }
    // The class tree is rebuilt from the classification text file `path`.
    virtual void ReloadProjectTree(const std::wstring& path) { (void)path; }
    // The component list's current id set (the entities it lists), which
    // the delete command empties; null while there is no component list.
    virtual HvDbObjectIdArray* ComponentIdSet() { return nullptr; }
    // Deletes every row of the component list.
    virtual void DeleteAllComponentItems() {}
    // The component list draws its rows again, in the colours the listed
    // entities' visibility gives them now.
    virtual void RepaintComponentRows() {}
    // The viewpoint pane adds a viewpoint made from the current graphics
    // view to its tree (its command 33043).
    virtual void AddViewpoint() = 0;
    // The roaming pane's keeping of a recorded camera-path file: it asks
    // "您是否需要保存本次漫游数据？"; No deletes the file, Yes asks for a name
    // and remarks and adds the roam to its list.
    virtual void SaveRecordedRoam(const std::wstring& path) = 0;
    // The roam of the roaming list's selected row; nullopt when no row is
    // selected (or there is no roaming pane).
    virtual std::optional<RoamPathData> SelectedRoam() = 0;
};

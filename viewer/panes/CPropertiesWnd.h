#pragma once

// The properties pane: what the user selected, in a property grid. In
// entity mode a combo box lists the selected entities by name and the grid
// shows the current one's fixed values (group "常规") and its component
// information groups; in classification mode the combo lists classification
// items and the grid shows the current item's name, number, type code and
// groups. Changes in the grid go straight into the entity or the item; a
// context menu adds and deletes groups and properties of the component
// information document. User-interface thread only.

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/panes/TreeItemRecord.h"

#include "database/HvApInterface.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QToolBar;
class RkDbEntity;
namespace platform::ui {
class PopupMenu;
class PropertyGrid;
class PropertyGridProperty;
}  // namespace platform::ui

// The toolbar's commands and the commands of the grid's menu 323.
inline constexpr int ID_PROPERTIES_EXPAND_ALL = 154;
inline constexpr int ID_PROPERTIES_SORT = 151;
inline constexpr int ID_PROPERTIES_ADD_GROUP = 32990;
inline constexpr int ID_PROPERTIES_ADD_PROPERTY = 32995;
inline constexpr int ID_PROPERTIES_DELETE = 32994;

class CPropertiesWnd : public QWidget, public CFieldscopeBaseCtrl {
public:
    static constexpr int kComboId = 313;
    static constexpr int kGridId = 314;
    // The modes.
    static constexpr int32_t kClassificationMode = 0;
    static constexpr int32_t kEntityMode = 1;

    explicit CPropertiesWnd(QWidget* parent = nullptr);
    ~CPropertiesWnd() override;

    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    // ES_CLASS_ITEMS shows the items, else ES_PROPERTIES the entities (both
    // only while the pane is visible); then ES_REFRESH empties the grid,
    // visible or not. The pane's own sets are ignored.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                            const CFieldscopeBaseCtrl* sender) override;

    // Entity mode with a copy of `ids`: one combo entry per entity, named by
    // its "名称", the first in sorted order shown; an empty set empties the grid.
    void SetSelection(const HvDbObjectIdArray& ids);
    // Classification mode with the records: one combo entry per record; no
    // list empties the grid, an empty list leaves it. The records belong to
    // the class tree and must outlive their entries.
    void SetItems(const TreeItemRecordList* records);
    // Removes every property from the grid.
    void ClearGrid();
    // Fills the grid for the current combo entry (also when the user picks one).
    void FillGrid();

    // A value changed in the grid: it goes into the entity (then the grid is
    // filled again once the current event is done) or into the item (then the
    // class tree relabels its selected items).
    void OnPropertyChanged(platform::ui::PropertyGridProperty& property);
    // The first popup of menu 323 as the grid's state greys it; null when
    // no menu is shown (an empty grid with nothing selected).
    std::unique_ptr<platform::ui::PopupMenu> ContextMenu() const;
    // Shows it at `screenPoint`; a picked command goes to OnCommand.
    void ShowContextMenu(QPoint screenPoint);
    // Runs the toolbar's and the menu's commands; false for others.
    bool OnCommand(int commandId);

    int32_t Mode() const { return m_nMode; }
    QComboBox& Combo() const { return *m_pCombo; }
    platform::ui::PropertyGrid& Grid() const { return *m_pGrid; }
    QToolBar& ToolBar() const { return *m_pToolBar; }
    const std::vector<std::wstring>& TypeCodeOptions() const { return m_typeCodeOptions; }
    // The entity of the current combo entry (null in classification mode or without one).
    DbObjectId CurrentEntity() const;
    // The record of the current combo entry (null in entity mode or without one).
    TreeItemRecord* CurrentRecord() const;

    // The component pane refreshes its selected rows, and the rows of the
    // entity, after the entity changed.
    std::function<void()> onEntityChanged;
    // The class tree relabels its selected items after an item changed.
    std::function<void()> onItemChanged;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void FillCombo(std::vector<std::pair<QString, QVariant>>& entries);
    void ReloadTypeCodeOptions();
    void FillEntityGrid(const DbObjectId& id);
    void FillItemGrid(const TreeItemRecord& record);
    void AddDocumentGroups(const std::wstring& text);
    void ApplyToEntity(RkDbEntity* entity, platform::ui::PropertyGridProperty& property);
    void PostFillGrid();
    // The component information text of the current entity or item; false
    // without one. ChangeDocument writes a new text back.
    bool CurrentDocument(std::wstring& text) const;
    void ChangeDocument(const std::function<std::wstring(const std::wstring&)>& change);
    void OnAddGroup();
    void OnAddProperty();
    void OnDeleteProperty();
    platform::ui::PropertyGridProperty* GroupOfSelection() const;

    QComboBox* m_pCombo = nullptr;
    QToolBar* m_pToolBar = nullptr;
    platform::ui::PropertyGrid* m_pGrid = nullptr;
    std::vector<std::wstring> m_typeCodeOptions;
    HvDbObjectIdArray m_ids;
    const TreeItemRecordList* m_pItems = nullptr;
    int32_t m_nMode = kClassificationMode;
    bool m_bSorted = false;
};

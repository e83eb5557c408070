#pragma once

// The component pane: a set of entities in a four-column list (序号, 编号,
// 名称, 类型编码), filled from the sets the other panes, the view and the
// shell announce as selected. Hidden entities are drawn grey; a click sends
// the selected rows' entities to the other panes as the new selection; the
// numbering command gives the selected entities numbers by a rule; while the
// classification is edited, rows can be dragged into the class tree.
// User-interface thread only.

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/panes/CTreeCtrlEx.h"

#include "database/HvApInterface.h"

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>

class QToolBar;

// The numbering command of the component pane's toolbar.
inline constexpr int ID_COMPONENT_NUMBERING = 135;

// The report list of the component pane. Each row's data is the index of
// its entity in the pane's id array.
class CComponentViewList : public QTreeWidget, public ComponentListDragSource {
public:
    static constexpr int kListId = 323;

    explicit CComponentViewList(const HvDbObjectIdArray& ids, QWidget* parent = nullptr);

    // Appends the ids of the selected rows, in row order, skipping null
    // ids; answers the array's length.
    int GetSelectedIds(HvDbObjectIdArray& ids) const;
    int CollectSelectedIds(HvDbObjectIdArray& ids) override { return GetSelectedIds(ids); }
    // Deletes the selected rows, from the last to the first.
    void DeleteSelectedRows() override;
    // The first selected row, or -1.
    int GetFirstSelected() const;
    // The text of column 1 (the number) of the row; empty for a bad row.
    std::wstring GetItemSubText(int row) const;
    // The entity of a row; null for a bad row.
    DbObjectId RowEntity(int row) const;
    // The text and background colours of a row: white on (51, 153, 255)
    // when selected, black on white otherwise, grey (177, 177, 177) text for
    // an entity that is hidden.
    std::pair<QColor, QColor> RowColours(int row, bool selected) const;

    // On while the classification is being edited: rows can then be dragged.
    int32_t m_bDragEnabled = 0;
    // Every click in the list, on a row or beside the rows, and every key
    // that changed which rows are selected.
    std::function<void()> onClick;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Rows selected from the keyboard (arrows, Shift+arrows, Ctrl+A, Space)
    // are handed on as a click hands them on, so that what the list shows
    // selected is what the view's commands act on.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const HvDbObjectIdArray& m_ids;
};

class CComponentView : public QWidget, public CFieldscopeBaseCtrl {
public:
    explicit CComponentView(QWidget* parent = nullptr);

    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    // ES_SELECT fills the list with the set; every other set, the pane's
    // own and any set while the pane is hidden change nothing.
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                            const CFieldscopeBaseCtrl* sender) override;

    // One row per id, in order: row number, "编号", "名称", "EntTypeCode"
    // (empty texts for an entity that does not open).
    void FillList(const HvDbObjectIdArray& ids);
    // Reads the three texts of every selected row's entity again.
    void RefreshSelectedRows();
    // Reads the three texts again in every row that lists the entity,
    // selected or not (a row listed for an entity picked in the view is not
    // selected, and would go on showing the texts the entity had).
    void RefreshRowsOf(const DbObjectId& id);
    // A click in the list: with rows selected their entities go to the
    // frame as ES_SELECT and then ES_PROPERTIES; "redrawall" in every case.
    void OnListClick();
    // The numbering command: asks for a rule and a first number and gives
    // the selected rows' entities the rule with "%d" replaced by the counter.
    void OnNumbering();
    // The context menu of the list at `screenPoint` (129 on a row, 346
    // beside the rows); nothing from the keyboard. A picked command goes
    // to onViewCommand.
    void ShowContextMenu(QPoint screenPoint, bool fromMouse);

    CComponentViewList& List() const { return *m_pList; }
    QToolBar& ToolBar() const { return *m_pToolBar; }
    const HvDbObjectIdArray& Ids() const { return m_ids; }
    // The listed ids, for the frame's delete command, which empties them.
    HvDbObjectIdArray& IdSet() { return m_ids; }
    // Removes every row; the id set is left to the caller.
    void DeleteAllItems();
    // Draws the rows again: their colours follow the entities' visibility,
    // which the view's commands change without the list being told.
    void RepaintRows();

    // The frame's and view's handling of the menus' commands.
    std::function<void(int commandId)> onViewCommand;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetRowTexts(int row);

    HvDbObjectIdArray m_ids;
    CComponentViewList* m_pList = nullptr;
    QToolBar* m_pToolBar = nullptr;
};

// The number text of the numbering rule for `counter`: every "%d" of the
// rule replaced by the counter in decimal, the rest of the rule as it is.
std::wstring NumberByRule(const std::wstring& rule, int64_t counter);

#pragma once

// The classification pane's tree control: a selection of several items
// (Shift ranges at one level), reordering with Ctrl and the arrow keys,
// moving a branch by dragging it, auto-scroll and hover-expand while
// dragging, two merge commands on a context menu, label editing that renames
// the item's record, and the drop of entities dragged out of the component
// list. Every item's data is its tree-item record.
//
// TreeCtrlExCore holds every decision (selection, moves, merges, drags,
// timers' work) and works on a QTreeWidget; CTreeCtrlEx is the widget that
// turns Qt's events into the core's calls. Tests drive the core directly.
// User-interface thread only.

#include "database/HvApInterface.h"
#include "viewer/panes/TreeItemRecord.h"

#include <QPoint>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class WindowTimers;
class PopupMenu;
}  // namespace platform::ui

// Where a point lies relative to the items.
enum class TreeHitArea { Nowhere, Indent, Button, Icon, Label, StateIcon, RightOfLabel };

struct TreeHit {
    QTreeWidgetItem* item = nullptr;
    TreeHitArea area = TreeHitArea::Nowhere;
    // True for a hit on the item's icon, label or state icon.
    bool onItemBody() const {
        return item && (area == TreeHitArea::Icon || area == TreeHitArea::Label || area == TreeHitArea::StateIcon);
    }
};

// The selection-changed notification: the old and the new item (either may
// be none); `fromClick` when a mouse click, not the keyboard, caused it.
struct TreeSelectionChange {
    QTreeWidgetItem* oldItem = nullptr;
    QTreeWidgetItem* newItem = nullptr;
    bool fromClick = false;
};

// Insertion places for CopyItem and CopyBranch: the first or the last place,
// or an index among the parent's children.
inline constexpr int kTreeInsertFirst = 0;
inline constexpr int kTreeInsertLast = -1;

// Commands of the tree's context menu (menu 312, "树操作").
inline constexpr int ID_TREE_MERGE = 32967;          // "选中合并"
inline constexpr int ID_TREE_MERGE_TO_PARENT = 32968;  // "选中合并到上级"

// Window timers of a drag.
inline constexpr uint32_t kTreeHoverTimer = 1;
inline constexpr int kTreeHoverMs = 800;
inline constexpr uint32_t kTreeAutoScrollTimer = 2;
inline constexpr int kTreeAutoScrollMs = 40;
// A drag starts no sooner than this after the press.
inline constexpr uint32_t kTreeMinDragDelayMs = 60;
// A drop this close to the left edge goes to the top level.
inline constexpr int kTreeTopLevelDropMargin = 20;
// Auto-scroll starts this close to the top or bottom edge.
inline constexpr int kTreeAutoScrollMargin = 10;

// True when the auto-scroll timer's tick `tick` scrolls, the cursor resting
// `pastMargin` pixels past the line 10 pixels inside the top or bottom edge:
// every (6 − step)-th tick with step = pastMargin / 20, every tick once that
// is not positive (100 pixels and more).
bool TreeAutoScrollDue(uint32_t tick, int pastMargin);

// The component list's side of a drop into the tree: the list that runs a
// drag publishes itself for the drag's duration.
class ComponentListDragSource {
public:
    virtual ~ComponentListDragSource() = default;
    // Appends the ids of the selected rows; answers their count.
    virtual int CollectSelectedIds(HvDbObjectIdArray& ids) = 0;
    // Deletes the selected rows.
    virtual void DeleteSelectedRows() = 0;
};
// The list whose drag runs, or null; set and cleared by the list around its drag.
ComponentListDragSource* DraggingComponentList();
void SetDraggingComponentList(ComponentListDragSource* list);

class TreeCtrlExCore {
public:
    using TickSource = std::function<uint32_t()>;

    explicit TreeCtrlExCore(QTreeWidget& tree);
    virtual ~TreeCtrlExCore();
    TreeCtrlExCore(const TreeCtrlExCore&) = delete;
    TreeCtrlExCore& operator=(const TreeCtrlExCore&) = delete;

    // --- items --------------------------------------------------------
    // Inserts an item with `text` and images under `parent` (null: top
    // level) at `position` (kTreeInsertFirst, kTreeInsertLast or an index).
    QTreeWidgetItem* InsertItem(const std::wstring& text, int image, int selectedImage, QTreeWidgetItem* parent,
                                int position = kTreeInsertLast);
    // Deletes the item with its branch. Records that named a deleted item
    // lose their link; the control forgets the deleted items.
    void DeleteItem(QTreeWidgetItem* item);
    // Deletes every item.
    void DeleteAllItems();
    // Deletes every child of `parent` (null: every item).
    void DeleteChildren(QTreeWidgetItem* parent);

    // The item in display order after / before `item` among the items whose
    // ancestors are all expanded; the first one for null (NextVisible).
    QTreeWidgetItem* NextVisible(QTreeWidgetItem* item) const;
    QTreeWidgetItem* PrevVisible(QTreeWidgetItem* item) const;
    // The number of ancestors.
    static int LevelOf(const QTreeWidgetItem* item);
    // True when `ancestor` is `item` or one of its ancestors.
    static bool IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor);

    // The caret item, or null; making an item the caret selects nothing.
    QTreeWidgetItem* Caret() const;
    void SetCaret(QTreeWidgetItem* item);
    static bool IsSelected(const QTreeWidgetItem* item);
    static void SetSelected(QTreeWidgetItem* item, bool selected);

    // The number of selected visible items.
    unsigned GetSelectedCount() const;
    // The first selected visible item, or null.
    QTreeWidgetItem* GetFirstSelectedItem() const;
    // The next selected visible item after `item`, or null.
    QTreeWidgetItem* GetNextSelectedItem(QTreeWidgetItem* item) const;
    // Removes the selected state from every visible item.
    void ClearSelection();
    // Makes `item` the caret and the one selected item, and tells the
    // selection-change handler, as a plain click on it does.
    void SelectOnly(QTreeWidgetItem* item);
    // Empties `items`: the first becomes the caret and every item is
    // selected and scrolled into view. 0 for an empty vector, else 1.
    int SelectItems(std::vector<QTreeWidgetItem*>& items);

    // A new item under `parent` at `position` with the text, images, font,
    // check state and record of `item`; the record now names the copy.
    QTreeWidgetItem* CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* parent, int position);
    // CopyItem, then each child's branch under the copy, in order.
    QTreeWidgetItem* CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* parent, int position);
    // The first item with exactly `text` among `start`, its descendants and
    // its following siblings with theirs, depth first; null when none.
    static QTreeWidgetItem* FindItemByText(QTreeWidgetItem* start, const std::wstring& text);
    // Appends the ids of the item's set (then, recursively, of its children's
    // sets) to `ids`; answers the array's length.
    static int CollectEntityIds(HvDbObjectIdArray& ids, QTreeWidgetItem* item, bool recursive);
    // Removes the ids from the item's set (and its descendants' sets).
    static void RemoveEntities(QTreeWidgetItem* item, const HvDbObjectIdArray& ids, bool recursive);
    // Moves the caret item with its branch among its siblings: Qt::Key_Home
    // to the first place, Key_Up one up, Key_Down one down, any other key to
    // the last place; the copy becomes the caret. Nothing without a caret.
    void MoveCaretAmongSiblings(int key);
    // Removes the ids from every selected visible item's branch, then adds them to `target`.
    void MoveEntitiesTo(QTreeWidgetItem* target, const HvDbObjectIdArray& ids);

    // --- what the owner hears and provides ------------------------------
    std::function<void(const TreeSelectionChange&)> onSelectionChanged;
    // Key-down notification (Qt key code) for every key the tree handles.
    std::function<void(int key)> onKeyDown;
    // Gates dragging, the merge menu and deleting with the Delete key.
    int32_t m_bStructureEditing = 0;
    // The format painter that the main frame's command 32977 switches: on
    // while the settings of one class are to be carried to others, with the
    // record of that class (null while off). The owner forgets the record
    // when it deletes its records.
    int32_t m_bFormatPainter = 0;
    TreeItemRecord* m_pFormatPainterRecord = nullptr;
    // The tick source (milliseconds); the system's tick count by default.
    void SetTickSource(TickSource source) { m_tickSource = std::move(source); }

    // --- events (points in viewport coordinates) ------------------------
    void OnLButtonDown(const TreeHit& hit, QPoint point, bool ctrl, bool shift);
    void OnMouseMove(QPoint point, const TreeHit& hit);
    void OnLButtonUp();
    // The begin-drag notification for `item` at `point`.
    void OnBeginDrag(QTreeWidgetItem* item, QPoint point);
    // A key (Qt key code) goes down; `defaultHandling` runs the tree's own
    // handling of it when the key is passed on.
    void OnKeyDown(int key, bool ctrl, bool shift, const std::function<void()>& defaultHandling);
    // The default handling moved the caret from `oldCaret`: the caret
    // becomes the one selected item, and selection-changed is sent.
    void OnCaretMovedByDefault(QTreeWidgetItem* oldCaret);
    // Right button down; `screenPoint` places the merge menu.
    void OnRButtonDown(const TreeHit& hit, QPoint screenPoint);
    // The merge commands; false for other ids.
    bool OnCommand(int commandId);
    // A branch collapses: its descendants lose the selected state.
    void OnItemCollapsing(QTreeWidgetItem* item);
    // A label edit ends with `text`; an empty text changes nothing.
    bool OnEndLabelEdit(QTreeWidgetItem* item, const std::wstring& text);
    void OnTimer(uint32_t id);

    // --- state, for the widget and for tests ------------------------------
    bool IsDragging() const { return m_bDragging != 0; }
    QTreeWidgetItem* DraggedItem() const { return m_hitemDrag; }
    QTreeWidgetItem* DropItem() const { return m_hitemDrop; }
    QTreeWidgetItem* DropHighlight() const { return m_dropHighlight; }
    QTreeWidgetItem* AnchorItem() const { return m_hSelectAnchor; }
    bool IsTimerRunning(uint32_t id) const;
    // The merge menu (menu 312).
    const platform::ui::PopupMenu& ContextMenu() const { return *m_contextMenu; }
    // Makes the item the drop highlight (null: none).
    void SetDropHighlight(QTreeWidgetItem* item);

protected:
    // What the widget does on screen; the defaults suit a tree not shown.
    virtual TreeHit HitTest(QPoint point) const;
    // The model index of an item of the tree (column 0).
    virtual QModelIndex ItemIndex(QTreeWidgetItem* item) const;
    virtual void ScrollOneLine(bool up);
    // The first item at the top of the viewport and how many fit in it.
    virtual QTreeWidgetItem* FirstOnScreen() const;
    virtual int OnScreenCount() const;
    // The cursor position in viewport coordinates.
    virtual QPoint CursorPosition() const;
    virtual int ViewportHeight() const;
    // Makes a drag image of the item; false when none can be made.
    virtual bool BeginDragImage(QTreeWidgetItem* item, QPoint point);
    virtual void MoveDragImage(QPoint point);
    virtual void ShowDragImage(bool shown);
    virtual void EndDragImage();
    virtual void SetTimer(uint32_t id, int periodMs);
    virtual void KillTimer(uint32_t id);
    // Shows the merge menu; answers the command picked (0: none).
    virtual int TrackContextMenu(QPoint screenPoint);
    virtual void Redraw() {}

    QTreeWidget& m_tree;

private:
    void SelectOnClick(QTreeWidgetItem* item, bool shift);
    void SelectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item);
    void NotifySelectionChanged(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, bool fromClick);
    void MergeItemInto(QTreeWidgetItem* item, QTreeWidgetItem* target);
    void ForgetItemsIn(QTreeWidgetItem* branch);
    void AutoScroll();

    QPoint m_ptPress;
    QTreeWidgetItem* m_hClickedItem = nullptr;
    QTreeWidgetItem* m_hSelectAnchor = nullptr;
    uint32_t m_nTickCount = 0;
    QPoint m_ptLastDrag;
    uint32_t m_nPressTick = 0;
    int32_t m_bDragging = 0;
    QTreeWidgetItem* m_hitemDrag = nullptr;
    QTreeWidgetItem* m_hitemDrop = nullptr;
    QTreeWidgetItem* m_dropHighlight = nullptr;
    std::vector<uint32_t> m_runningTimers;
    TickSource m_tickSource;
    std::unique_ptr<platform::ui::PopupMenu> m_contextMenu;
};

// The drop target through which entities dragged out of the component list
// move into a classification item. The dragged data itself is not read: the
// list that runs the drag answers for its selected rows.
class CListTreeDropTarget {
public:
    // The move effect.
    Qt::DropAction OnDragEnter(TreeCtrlExCore* tree);
    // The item under the point (`hit`) becomes the drop highlight; the move effect.
    Qt::DropAction OnDragOver(TreeCtrlExCore* tree, const TreeHit& hit);
    // Clears the drop highlight.
    void OnDragLeave(TreeCtrlExCore* tree);
    // Moves the ids of the dragging list's selected rows out of the tree's
    // selected branches into the highlighted item and deletes those rows.
    // False, with nothing changed, without a dragging list, without ids or
    // without a highlighted item.
    bool OnDrop(TreeCtrlExCore* tree);

    TreeCtrlExCore* m_pTree = nullptr;
    ComponentListDragSource* m_pSourceList = nullptr;
};

// The widget: a QTreeWidget with the core's behaviour, window timers, the
// drag image, label editing and the component list's drops.
class CTreeCtrlEx : public QTreeWidget, public TreeCtrlExCore {
public:
    explicit CTreeCtrlEx(QWidget* parent = nullptr);
    ~CTreeCtrlEx() override;

    // The control's SelectItems, not the item view's selection behaviour of that name.
    using TreeCtrlExCore::SelectItems;

    // The images that items' image indexes refer to.
    void SetImageList(std::vector<QIcon> images);
    // Switches label editing on or off.
    void SetLabelEditing(bool on);
    // The custom colours of an item: (background, text); invalid colours
    // leave the default. Null: default drawing.
    using ItemColours = std::function<std::pair<QColor, QColor>(QTreeWidgetItem* item, bool selected, bool focused)>;
    void SetItemColours(ItemColours colours) { m_itemColours = std::move(colours); }
    const std::vector<QIcon>& ImageList() const { return m_images; }
    const ItemColours& Colours() const { return m_itemColours; }

    TreeHit HitTest(QPoint point) const override;
    QModelIndex ItemIndex(QTreeWidgetItem* item) const override { return indexFromItem(item); }
    platform::ui::WindowTimers& Timers() { return *m_timers; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    void ScrollOneLine(bool up) override;
    QTreeWidgetItem* FirstOnScreen() const override;
    int OnScreenCount() const override;
    QPoint CursorPosition() const override;
    int ViewportHeight() const override;
    bool BeginDragImage(QTreeWidgetItem* item, QPoint point) override;
    void MoveDragImage(QPoint point) override;
    void ShowDragImage(bool shown) override;
    void EndDragImage() override;
    void SetTimer(uint32_t id, int periodMs) override;
    void KillTimer(uint32_t id) override;
    int TrackContextMenu(QPoint screenPoint) override;
    void Redraw() override;

private:
    class ItemDelegate;
    std::vector<QIcon> m_images;
    ItemColours m_itemColours;
    std::unique_ptr<platform::ui::WindowTimers> m_timers;
    class QLabel* m_dragImage = nullptr;
    CListTreeDropTarget m_dropTarget;
    // Set when the last right press showed the control's own menu: the
    // context-menu request of that press is then not the owner's.
    bool m_bMenuShownOnPress = false;
};

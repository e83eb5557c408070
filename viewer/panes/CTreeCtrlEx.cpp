/*
 * Runs a one-column tree whose selection, keyboard moves, merges and branch drags are decided in a
 * core that works on any QTreeWidget, while the widget turns Qt events into core calls and
 * supplies what needs a window: hit tests, scrolling, timers and the drag picture. Moving or
 * merging a branch copies it and then deletes the original, so item pointers change while the
 * record behind an item is handed on to the copy. Most selection work walks only rows under
 * expanded parents. Caret and selection are separate states, set by separate calls. A drop from
 * the component list goes through the drop highlight, which is both the visible mark and the
 * target that the drop reads.
 */
#include "viewer/panes/CTreeCtrlEx.h"

#include "platform/os/Clock.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowTimers.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace {

// The component list whose rows are being dragged, shared by the drag's source and the drop
// target. It is a plain pointer that nothing here owns or resets, so whoever sets it must set it
// back to null before the list goes away.
ComponentListDragSource* g_pDraggingList = nullptr;

// The item's index among its siblings (top-level items among the top level).
int siblingIndex(const QTreeWidgetItem* item) {
    // Qt's index lookups take a non-const pointer but only compare it, hence the casts.
    if (QTreeWidgetItem* parent = item->parent()) return parent->indexOfChild(const_cast<QTreeWidgetItem*>(item));
    // An item that belongs to no tree gives -1; siblingAt then finds no tree either, so
    // nextSiblingOf answers null for it.
    return item->treeWidget() ? item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

// Null for an index outside the siblings on either side, since Qt's child and topLevelItem answer
// null past the end.
QTreeWidgetItem* siblingAt(const QTreeWidgetItem* item, int index) {
    if (index < 0) return nullptr;
    if (QTreeWidgetItem* parent = item->parent()) return parent->child(index);
    return item->treeWidget() ? item->treeWidget()->topLevelItem(index) : nullptr;
}

QTreeWidgetItem* nextSiblingOf(const QTreeWidgetItem* item) { return siblingAt(item, siblingIndex(item) + 1); }

// Calls `visit` for the item and every descendant, depth first.
template <typename Visit>
void visitBranch(QTreeWidgetItem* item, const Visit& visit) {
    // The item is visited before its children and read again afterwards, so `visit` must not
    // delete it.
    visit(item);
    for (int i = 0; i < item->childCount(); ++i) visitBranch(item->child(i), visit);
}

}  // namespace

// Says whether this tick of the auto-scroll timer scrolls, more often the further the cursor is
// past the margin line. At 45 the period is 6 - 45 / 20 = 4, so ticks 4, 8 and 12 scroll; from 100
// on the period is 1 and every tick does.
bool TreeAutoScrollDue(uint32_t tick, int pastMargin) {
    int period = 6 - pastMargin / 20;
    if (period <= 0) period = 1;
    return tick % uint32_t(period) == 0;
}

ComponentListDragSource* DraggingComponentList() { return g_pDraggingList; }

void SetDraggingComponentList(ComponentListDragSource* list) { g_pDraggingList = list; }

// The menu holds just the two merge commands, with the ids that OnCommand accepts. The clock is
// kept as a callable, so the press time and the drag delay are read from the same source.
TreeCtrlExCore::TreeCtrlExCore(QTreeWidget& tree)
    : m_tree(tree), m_tickSource([] { return platform::tickCount(); }),
      m_contextMenu(std::make_unique<platform::ui::PopupMenu>()) {
    m_contextMenu->appendItem(ID_TREE_MERGE, L"选中合并");
    m_contextMenu->appendItem(ID_TREE_MERGE_TO_PARENT, L"选中合并到上级");
}

TreeCtrlExCore::~TreeCtrlExCore() = default;

// ---------------------------------------------------------------- items

QTreeWidgetItem* TreeCtrlExCore::InsertItem(const std::wstring& text, int image, int selectedImage,
                                            QTreeWidgetItem* parent, int position) {
    // Text and flags are set before the item joins the tree, so the tree reports no item change
    // for them. The parent or the tree takes ownership on insertion.
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdWString(text));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetItemImages(item, image, selectedImage);
    const int count = parent ? parent->childCount() : m_tree.topLevelItemCount();
    // A negative position or one past the end appends: with 3 children, -1 and 7 both become 3.
    const int at = (position < 0 || position > count) ? count : position;
    if (parent)
        parent->insertChild(at, item);
    else
        m_tree.insertTopLevelItem(at, item);
    return item;
}

// Drops each pointer the control holds into the branch. It follows parent links, so it must run
// while the items still exist.
void TreeCtrlExCore::ForgetItemsIn(QTreeWidgetItem* branch) {
    for (QTreeWidgetItem** held : {&m_hClickedItem, &m_hSelectAnchor, &m_hitemDrag, &m_hitemDrop, &m_dropHighlight}) {
        if (*held && IsInBranch(*held, branch)) *held = nullptr;
    }
}

// The way items must be removed here: it unhooks the records and the held pointers of the whole
// branch first. A bare delete would leave both pointing at freed items.
void TreeCtrlExCore::DeleteItem(QTreeWidgetItem* item) {
    if (!item) return;
    visitBranch(item, [](QTreeWidgetItem* each) {
        // After a copy the record already points at the new item, so it is reset only while it
        // still names the one being deleted. Without the comparison, deleting the original of a
        // move would cut the copy off from its record.
        TreeItemRecord* record = RecordOfItem(each);
        if (record && record->item == each) record->item = nullptr;
    });
    ForgetItemsIn(item);
    // Qt's destructor takes the item out of the tree and deletes its children with it.
    delete item;
}

// Removes from the last child back, each through DeleteItem so that records and held pointers are
// released. A null parent stands for the top level.
void TreeCtrlExCore::DeleteChildren(QTreeWidgetItem* parent) {
    if (!parent) {
        while (m_tree.topLevelItemCount() > 0) DeleteItem(m_tree.topLevelItem(m_tree.topLevelItemCount() - 1));
        return;
    }
    while (parent->childCount() > 0) DeleteItem(parent->child(parent->childCount() - 1));
}

void TreeCtrlExCore::DeleteAllItems() { DeleteChildren(nullptr); }

// The next row in display order, entering only expanded items; null starts at the first row and
// null comes back after the last. With A expanded over A1 and A2, followed by B, the walk is A,
// A1, A2, B. "Visible" means reachable through expanded parents, not scrolled into view.
QTreeWidgetItem* TreeCtrlExCore::NextVisible(QTreeWidgetItem* item) const {
    if (!item) return m_tree.topLevelItem(0);
    if (item->isExpanded() && item->childCount() > 0) return item->child(0);
    // With no child to enter, it climbs until some ancestor has a next sibling: from A2 it goes up
    // to A, whose next sibling is B.
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        if (QTreeWidgetItem* next = nextSiblingOf(at)) return next;
    }
    return nullptr;
}

// The reverse step: the last reachable descendant of the previous sibling, or the parent when
// there is no such sibling. Unlike NextVisible, null gives null, and so does the first row.
QTreeWidgetItem* TreeCtrlExCore::PrevVisible(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    QTreeWidgetItem* previous = siblingAt(item, siblingIndex(item) - 1);
    if (!previous) return item->parent();
    while (previous->isExpanded() && previous->childCount() > 0) previous = previous->child(previous->childCount() - 1);
    return previous;
}

// Top-level items are level 0, and so is null.
int TreeCtrlExCore::LevelOf(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* at = item ? item->parent() : nullptr; at; at = at->parent()) ++level;
    return level;
}

// An item counts as part of its own branch. A null item or a null ancestor gives false, which
// OnLButtonUp relies on when the drop goes to the top level.
bool TreeCtrlExCore::IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        if (at == ancestor) return true;
    }
    return false;
}

QTreeWidgetItem* TreeCtrlExCore::Caret() const { return m_tree.currentItem(); }

// NoUpdate moves the current item without touching the selection; callers that want the caret
// selected call SetSelected as well.
void TreeCtrlExCore::SetCaret(QTreeWidgetItem* item) {
    m_tree.setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

bool TreeCtrlExCore::IsSelected(const QTreeWidgetItem* item) { return item && item->isSelected(); }

// Skips items already in the wanted state, because each change has to be merged into the ranges of
// the selection model.
void TreeCtrlExCore::SetSelected(QTreeWidgetItem* item, bool selected) {
    if (item && item->isSelected() != selected) item->setSelected(selected);
}

// Counts only the rows that the walk reaches, so selected items under a collapsed parent are left
// out.
unsigned TreeCtrlExCore::GetSelectedCount() const {
    unsigned count = 0;
    for (QTreeWidgetItem* item = NextVisible(nullptr); item; item = NextVisible(item)) count += IsSelected(item);
    return count;
}

QTreeWidgetItem* TreeCtrlExCore::GetFirstSelectedItem() const {
    for (QTreeWidgetItem* item = NextVisible(nullptr); item; item = NextVisible(item)) {
        if (IsSelected(item)) return item;
    }
    return nullptr;
}

// Searches strictly after `item`. The test of `item` in the loop condition matters:
// NextVisible(null) would start again at the top, whereas null here must end the iteration.
QTreeWidgetItem* TreeCtrlExCore::GetNextSelectedItem(QTreeWidgetItem* item) const {
    for (QTreeWidgetItem* next = NextVisible(item); item && next; next = NextVisible(next)) {
        if (IsSelected(next)) return next;
    }
    return nullptr;
}

// Recurses up to the top-level item and builds the index downwards, each row under its parent's
// index. Null gives an invalid index.
QModelIndex TreeCtrlExCore::ItemIndex(QTreeWidgetItem* item) const {
    if (!item) return {};
    QTreeWidgetItem* parent = item->parent();
    if (!parent) return m_tree.model()->index(m_tree.indexOfTopLevelItem(item), 0);
    return m_tree.model()->index(parent->indexOfChild(item), 0, ItemIndex(parent));
}

// The tree's selection model merges every change into the ranges it holds,
// so selecting or clearing thousands of items one by one took time growing
// with the square of their count (16 s for "全部选择" over 10 000 classes):
// the items change in one step where the result is the same.
void TreeCtrlExCore::ClearSelection() {
    // Collected before anything is changed, so that the count can decide between the two ways of
    // clearing.
    std::vector<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item = NextVisible(nullptr); item; item = NextVisible(item))
        if (IsSelected(item)) selected.push_back(item);
    if (selected.empty()) return;
    // Only items that the walk reaches are cleared: those under a collapsed
    // class stay selected.
    if (selected.size() == size_t(m_tree.selectionModel()->selectedIndexes().size())) {
        // The widget has one column, so each selected item has one index, and equal counts mean
        // nothing is selected beyond the walk. With 5 selected and 3 reached, the loop below
        // clears those 3 and the other 2 stay.
        m_tree.selectionModel()->clearSelection();
        return;
    }
    for (QTreeWidgetItem* item : selected) SetSelected(item, false);
}

// Adds the items to the selection without clearing what was selected, makes the first the caret
// and brings the last into view. It answers 0 for an empty list, otherwise 1, and then the
// caller's list is emptied. No selection notice is sent.
int TreeCtrlExCore::SelectItems(std::vector<QTreeWidgetItem*>& items) {
    if (items.empty()) return 0;
    SetCaret(items.front());
    m_tree.scrollToItem(items.front());
    QItemSelection selection;
    std::unordered_set<QTreeWidgetItem*> taken;
    for (QTreeWidgetItem* item : items) {
        // Null, already selected and repeated entries are skipped: a, b, a adds two ranges.
        if (!item || item->isSelected() || !taken.insert(item).second) continue;
        const QModelIndex index = ItemIndex(item);
        if (index.isValid()) selection.select(index, index);
    }
    // One call for all ranges is what keeps a large selection fast.
    if (!selection.isEmpty()) m_tree.selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Scrolling an item into view expands the classes it lies in, and
    // scrolling each in turn leaves the last one in view.
    std::unordered_set<QTreeWidgetItem*> opened;
    // The climb from an item stops at the first parent already in `opened`, because that parent's
    // own ancestors were handled when it was added.
    for (QTreeWidgetItem* item : items)
        for (QTreeWidgetItem* parent = item ? item->parent() : nullptr; parent && opened.insert(parent).second; parent = parent->parent())
            if (!parent->isExpanded()) parent->setExpanded(true);
    m_tree.scrollToItem(items.back());
    items.clear();
    return 1;
}

QTreeWidgetItem* TreeCtrlExCore::CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* parent, int position) {
    QTreeWidgetItem* copy = InsertItem(item->text(0).toStdWString(), ItemImage(item), ItemSelectedImage(item), parent,
                                       position);
    // The copy takes over looks, flags and check state, but neither expansion nor selection; a
    // caller that wants those sets them itself.
    copy->setFont(0, item->font(0));
    copy->setFlags(item->flags());
    copy->setChildIndicatorPolicy(item->childIndicatorPolicy());
    const QVariant check = item->data(0, Qt::CheckStateRole);
    // Only set when the original has one, since any valid value here gives the item a check box.
    if (check.isValid()) copy->setData(0, Qt::CheckStateRole, check);
    TreeItemRecord* record = RecordOfItem(item);
    // Original and copy share one record until the original is deleted.
    SetItemRecord(copy, record);
    // A copy takes the place of its original, which the callers delete next.
    if (record) record->item = copy;
    return copy;
}

// Copies the item with everything below it and leaves the original in place. `parent` must lie
// outside the item's branch: otherwise the copies would be added to the very children being looped
// over and the loop would not end. OnLButtonUp tests this before it calls.
QTreeWidgetItem* TreeCtrlExCore::CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* parent, int position) {
    QTreeWidgetItem* copy = CopyItem(item, parent, position);
    // Children keep their order below the copy, whatever place the copy took.
    for (int i = 0; i < item->childCount(); ++i) CopyBranch(item->child(i), copy, kTreeInsertLast);
    return copy;
}

// Looks at `start`, its descendants and then its later siblings, collapsed branches included, and
// answers the first whose whole text matches. Siblings before `start` are not searched.
QTreeWidgetItem* TreeCtrlExCore::FindItemByText(QTreeWidgetItem* start, const std::wstring& text) {
    const QString wanted = QString::fromStdWString(text);
    for (QTreeWidgetItem* item = start; item; item = nextSiblingOf(item)) {
        if (item->text(0) == wanted) return item;
        if (item->childCount() > 0) {
            if (QTreeWidgetItem* found = FindItemByText(item->child(0), text)) return found;
        }
    }
    return nullptr;
}

// Appends to whatever `ids` already holds and answers its full length, not the number added: 2 ids
// held and 3 in the item give 5.
int TreeCtrlExCore::CollectEntityIds(HvDbObjectIdArray& ids, QTreeWidgetItem* item, bool recursive) {
    if (!item) return ids.length();
    if (TreeItemRecord* record = RecordOfItem(item)) {
        for (const DbObjectId& id : record->entities) ids.append(id);
    }
    if (recursive) {
        for (int i = 0; i < item->childCount(); ++i) CollectEntityIds(ids, item->child(i), true);
    }
    return ids.length();
}

// Ids that an item does not hold are passed over, so one list can be applied to a whole branch.
void TreeCtrlExCore::RemoveEntities(QTreeWidgetItem* item, const HvDbObjectIdArray& ids, bool recursive) {
    if (!item) return;
    if (TreeItemRecord* record = RecordOfItem(item)) {
        for (int32_t i = 0; i < ids.length(); ++i) record->entities.erase(ids[i]);
    }
    if (recursive) {
        for (int i = 0; i < item->childCount(); ++i) RemoveEntities(item->child(i), ids, true);
    }
}

// The ids first leave every selected branch and are then added to the target. The order matters
// when the target is itself selected or lies in a selected branch: the other way round they would
// be removed again at once.
void TreeCtrlExCore::MoveEntitiesTo(QTreeWidgetItem* target, const HvDbObjectIdArray& ids) {
    for (QTreeWidgetItem* item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) {
        RemoveEntities(item, ids, true);
    }
    if (TreeItemRecord* record = RecordOfItem(target)) {
        for (int32_t i = 0; i < ids.length(); ++i) record->entities.insert(ids[i]);
    }
}

// ---------------------------------------------------------------- selection by mouse and keys

void TreeCtrlExCore::NotifySelectionChanged(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, bool fromClick) {
    // `fromClick` is true only for notices from OnLButtonDown, which also passes no old item.
    if (onSelectionChanged) onSelectionChanged({oldItem, newItem, fromClick});
}

// Handles a left press; the area right of a label counts as empty space, where the selection is
// cleared but the caret stays. A plain press on another item than the caret clears the selection,
// while one on the caret keeps a multiple selection. Only a Ctrl or Shift press on the item's body
// is remembered as a possible start of a branch drag.
void TreeCtrlExCore::OnLButtonDown(const TreeHit& hit, QPoint point, bool ctrl, bool shift) {
    if (hit.item && hit.area != TreeHitArea::Nowhere && hit.area != TreeHitArea::RightOfLabel) {
        // OnBeginDrag measures its minimum delay from this time, and only structure editing allows
        // a drag.
        if (m_bStructureEditing) m_nPressTick = m_tickSource();
        if (!ctrl && !shift) {
            m_hSelectAnchor = nullptr;
            if (hit.item != Caret()) ClearSelection();
        } else if (hit.onItemBody()) {
            // With Ctrl or Shift, an item that is already selected keeps the whole selection; an
            // unselected one goes through SelectOnClick.
            m_hClickedItem = hit.item;
            if (!IsSelected(hit.item)) SelectOnClick(hit.item, shift);
            m_ptPress = point;
        }
        // Sent before the caret and the pressed item's selection are set, so a handler must take
        // the new item from the notice and not from Caret().
        NotifySelectionChanged(nullptr, hit.item, true);
        SetCaret(hit.item);
        SetSelected(hit.item, true);
    } else {
        ClearSelection();
        NotifySelectionChanged(nullptr, nullptr, true);
    }
    Redraw();
}

// Ctrl alone selects just this item. Shift selects from the anchor, which is taken from the caret
// once and then kept, so that further Shift clicks grow or shrink the range from the same end.
void TreeCtrlExCore::SelectOnClick(QTreeWidgetItem* item, bool shift) {
    QTreeWidgetItem* oldCaret = Caret();
    if (shift) {
        if (!m_hSelectAnchor) m_hSelectAnchor = oldCaret;
        SelectRange(m_hSelectAnchor, item);
        NotifySelectionChanged(oldCaret, item, false);
    } else {
        SelectOnly(item);
    }
}

// The old caret is read first because the notice needs it after SetCaret has replaced it. The item
// also becomes the anchor for a later Shift range.
void TreeCtrlExCore::SelectOnly(QTreeWidgetItem* item) {
    QTreeWidgetItem* oldCaret = Caret();
    ClearSelection();
    SetCaret(item);
    SetSelected(item, true);
    m_hSelectAnchor = item;
    NotifySelectionChanged(oldCaret, item, false);
}

// Selects the rows from one end to the other, in either direction, but only at the anchor's level.
// Other rows of that level are deselected and rows of other levels are left as they are. With A
// expanded over A1, then B, C and D, the range A to C selects A, B and C, clears D and does not
// touch A1.
void TreeCtrlExCore::SelectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item) {
    if (!anchor || !item) return;
    QTreeWidgetItem* first = nullptr;
    // This first walk only finds which end comes first on screen; if it reaches neither, nothing
    // changes.
    for (QTreeWidgetItem* at = NextVisible(nullptr); at && !first; at = NextVisible(at)) {
        if (at == anchor || at == item) first = at;
    }
    if (!first) return;
    QTreeWidgetItem* second = first == anchor ? item : anchor;
    const int level = LevelOf(anchor);
    bool inRange = false;
    for (QTreeWidgetItem* at = NextVisible(nullptr); at; at = NextVisible(at)) {
        if (at == first) inRange = true;
        if (LevelOf(at) == level) SetSelected(at, inRange);
        // Tested after the row is set, so the far end is included, and a range whose ends are the
        // same item selects that one row.
        if (at == second) inRange = false;
    }
}

// The widget's selection mode is NoSelection, so Qt's key handling moves the caret alone; this
// makes the selection follow it.
void TreeCtrlExCore::OnCaretMovedByDefault(QTreeWidgetItem* oldCaret) {
    QTreeWidgetItem* caret = Caret();
    if (caret == oldCaret) return;
    SetSelected(oldCaret, false);
    SetSelected(caret, true);
    NotifySelectionChanged(oldCaret, caret, false);
}

// Ctrl with an arrow, Home or End moves the item itself. Shift with an arrow extends the range,
// Shift with a page key leaves the move to the tree, and a plain arrow or page key moves a single
// selection. Other keys go to the callback and then to the tree.
void TreeCtrlExCore::OnKeyDown(int key, bool ctrl, bool shift, const std::function<void()>& defaultHandling) {
    // Here the callback runs before the tree acts and sees the old caret; after a Ctrl move or a
    // Shift arrow it is called with the caret already moved.
    auto passOn = [&] {
        if (onKeyDown) onKeyDown(key);
        if (defaultHandling) defaultHandling();
    };
    QTreeWidgetItem* caret = Caret();
    const bool moveKey = key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Up || key == Qt::Key_Down;
    if (ctrl && caret) {
        // The tree's own handling would move the caret on; the moved item keeps it.
        if (moveKey) {
            MoveCaretAmongSiblings(key);
            if (onKeyDown) onKeyDown(key);
        } else {
            passOn();
        }
        return;
    }
    const bool pageKey = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const bool arrowKey = key == Qt::Key_Up || key == Qt::Key_Down;
    if (!pageKey && !arrowKey) {
        passOn();
        return;
    }
    if (pageKey && shift) {
        passOn();
        NotifySelectionChanged(caret, Caret(), false);
        return;
    }
    if (arrowKey && shift) {
        QTreeWidgetItem* target = key == Qt::Key_Up ? PrevVisible(caret) : NextVisible(caret);
        if (target) {
            // The range starts at the caret of the first Shift arrow and keeps that end until a
            // plain move sets a new anchor.
            if (!m_hSelectAnchor) m_hSelectAnchor = caret;
            SetCaret(target);
            SelectRange(m_hSelectAnchor, target);
            NotifySelectionChanged(caret, target, false);
        }
        if (onKeyDown) onKeyDown(key);
        return;
    }
    if (GetSelectedCount() > 1) ClearSelection();
    QTreeWidgetItem* target = key == Qt::Key_Up ? PrevVisible(caret) : key == Qt::Key_Down ? NextVisible(caret) : nullptr;
    // An arrow with no row to go to is not passed on, neither to the callback nor to the tree.
    if (pageKey || target) {
        passOn();
        OnCaretMovedByDefault(caret);
    }
    m_hSelectAnchor = Caret();
}

// Moves the caret item among its siblings by inserting a copy and deleting the original, so the
// position is counted with the original still in the list.
void TreeCtrlExCore::MoveCaretAmongSiblings(int key) {
    QTreeWidgetItem* item = Caret();
    if (!item) return;
    const int index = siblingIndex(item);
    const int count = item->parent() ? item->parent()->childCount() : m_tree.topLevelItemCount();
    int position = kTreeInsertLast;
    if (key == Qt::Key_Home) position = kTreeInsertFirst;
    if (key == Qt::Key_Up) position = std::max(index - 1, 0);
    // Moving a down in a, b, c inserts at 0 + 2, giving a, b, a, c, and deleting the first a
    // leaves b, a, c. With index + 1 the copy would land right behind its original and nothing
    // would move. The last item is appended and so stays last.
    if (key == Qt::Key_Down) position = index + 1 < count ? index + 2 : kTreeInsertLast;
    const bool selected = IsSelected(item);
    QTreeWidgetItem* copy = CopyBranch(item, item->parent(), position);
    // Only the moved item keeps its expanded state; CopyBranch brings none for the items below it.
    copy->setExpanded(item->isExpanded());
    SetCaret(copy);
    SetSelected(copy, selected);
    // Deleted only once the caret is on the copy, so Qt does not have to choose another current
    // item.
    DeleteItem(item);
    m_tree.scrollToItem(copy);
}

// The count is taken before anything changes. With fewer than two selected items the press moves
// caret and selection to the item; with two or more the selection is left alone, since it is what
// the merge menu works on.
void TreeCtrlExCore::OnRButtonDown(const TreeHit& hit, QPoint screenPoint) {
    const unsigned selected = GetSelectedCount();
    if (hit.onItemBody() && selected < 2) {
        QTreeWidgetItem* oldCaret = Caret();
        if (oldCaret != hit.item) {
            ClearSelection();
            SetCaret(hit.item);
            SetSelected(hit.item, true);
            NotifySelectionChanged(oldCaret, hit.item, false);
        }
    }
    if (selected >= 2 && m_bStructureEditing) {
        // A result of 0 means that nothing was picked.
        if (int picked = TrackContextMenu(screenPoint)) OnCommand(picked);
    }
}

// ---------------------------------------------------------------- merges

void TreeCtrlExCore::MergeItemInto(QTreeWidgetItem* item, QTreeWidgetItem* target) {
    // Joins the item's entities and children to the target and deletes the item. The target must
    // not lie in the item's branch, as it would be deleted with it.
    TreeItemRecord* from = RecordOfItem(item);
    TreeItemRecord* into = RecordOfItem(target);
    if (from && into && from != into) into->entities.insert(from->entities.begin(), from->entities.end());
    for (int i = 0; i < item->childCount(); ++i) CopyBranch(item->child(i), target, kTreeInsertLast);
    DeleteItem(item);
}

// True means the command id belongs to the tree, even when there was nothing to merge; other ids
// give false.
bool TreeCtrlExCore::OnCommand(int commandId) {
    if (commandId != ID_TREE_MERGE && commandId != ID_TREE_MERGE_TO_PARENT) return false;
    QTreeWidgetItem* first = GetFirstSelectedItem();
    if (!first) return true;
    // Merging takes the first selected item in row order as target: with A, B and C selected, B
    // and C go into A. Merging to the parent takes that item's parent, and A itself is merged too;
    // a top-level A has no parent, so nothing happens.
    QTreeWidgetItem* target = commandId == ID_TREE_MERGE ? first : first->parent();
    if (!target) return true;
    QTreeWidgetItem* item = commandId == ID_TREE_MERGE ? GetNextSelectedItem(first) : first;
    while (item) {
        // The next one outside the merged branch: its selected descendants
        // move with it.
        QTreeWidgetItem* next = GetNextSelectedItem(item);
        while (next && IsInBranch(next, item)) next = GetNextSelectedItem(next);
        // `next` has to be known by now because this call deletes `item`. The copies it makes are
        // not selected, so the walk does not pick them up as further items to merge.
        MergeItemInto(item, target);
        item = next;
    }
    Redraw();
    return true;
}

// Deselects everything below the item, which keeps its own state. Rows under a collapsed parent
// are out of reach for the walks, so ClearSelection and GetSelectedCount would miss them.
void TreeCtrlExCore::OnItemCollapsing(QTreeWidgetItem* item) {
    if (!item) return;
    for (int i = 0; i < item->childCount(); ++i) visitBranch(item->child(i), [](QTreeWidgetItem* each) {
        SetSelected(each, false);
    });
}

// Empty text is refused and the old label stays. Otherwise label and record name change together.
bool TreeCtrlExCore::OnEndLabelEdit(QTreeWidgetItem* item, const std::wstring& text) {
    if (!item || text.empty()) return false;
    item->setText(0, QString::fromStdWString(text));
    if (TreeItemRecord* record = RecordOfItem(item)) record->name = text;
    return true;
}

// ---------------------------------------------------------------- dragging a branch

void TreeCtrlExCore::OnMouseMove(QPoint point, const TreeHit& hit) {
    // Each move of a drag sets the hover timer again, and OnTimer stops it the first time it
    // fires.
    if (m_bDragging) {
        SetTimer(kTreeHoverTimer, kTreeHoverMs);
        m_ptLastDrag = point;
        ShowDragImage(false);
        MoveDragImage(point);
        // Over empty space the last target is kept.
        if (hit.item) {
            SetDropHighlight(hit.item);
            m_hitemDrop = hit.item;
        }
        // Left of this margin the target is null, which drops the branch at the top level.
        if (point.x() < kTreeTopLevelDropMargin) m_hitemDrop = nullptr;
        ShowDragImage(true);
        return;
    }
    if (!m_hClickedItem) return;
    const QPoint moved = point - m_ptPress;
    // Passing the system's drag distance on one axis is enough.
    if (std::abs(moved.x()) > platform::ui::systemMetric(platform::ui::SM_CXDRAG) ||
        std::abs(moved.y()) > platform::ui::systemMetric(platform::ui::SM_CYDRAG)) {
        QTreeWidgetItem* item = m_hClickedItem;
        // Cleared before the attempt, so a drag that OnBeginDrag refuses is not tried again until
        // the next press.
        m_hClickedItem = nullptr;
        OnBeginDrag(item, point);
    }
}

// Starts a drag only during structure editing, after the minimum delay and with at most one
// selected item. The dragging flag is set last, so a refusal leaves no drag half begun.
void TreeCtrlExCore::OnBeginDrag(QTreeWidgetItem* item, QPoint point) {
    if (!m_bStructureEditing || !item) return;
    // The difference is taken modulo 2^32, so it stays right when a 32-bit counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32.
    if (uint32_t(m_tickSource() - m_nPressTick) < kTreeMinDragDelayMs) return;
    if (GetSelectedCount() > 1) return;
    m_hitemDrop = nullptr;
    m_hitemDrag = item;
    if (!BeginDragImage(item, point)) {
        m_hitemDrag = nullptr;
        return;
    }
    m_bDragging = 1;
    m_ptLastDrag = point;
    SetTimer(kTreeAutoScrollTimer, kTreeAutoScrollMs);
}

// Ends the drag state completely before the tree changes: both items are taken into locals and the
// members cleared, so no held drag pointer refers to the branch being deleted.
void TreeCtrlExCore::OnLButtonUp() {
    if (m_bDragging) {
        m_bDragging = 0;
        EndDragImage();
        SetDropHighlight(nullptr);
        KillTimer(kTreeHoverTimer);
        QTreeWidgetItem* dragged = m_hitemDrag;
        QTreeWidgetItem* drop = m_hitemDrop;
        m_hitemDrag = nullptr;
        m_hitemDrop = nullptr;
        // Onto itself, its own parent or into its own branch: nothing moves.
        const bool stays = !dragged || dragged == drop || dragged->parent() == drop || IsInBranch(drop, dragged);
        // A top-level branch dropped at the top level stays as well, since its parent and the drop
        // are both null. The branch test also keeps CopyBranch from copying a branch into itself.
        if (!stays) {
            if (drop) drop->setExpanded(true);
            // A null `drop` inserts at the top level. The copy must be complete before the
            // original goes.
            QTreeWidgetItem* copy = CopyBranch(dragged, drop, kTreeInsertLast);
            DeleteItem(dragged);
            SetCaret(copy);
        }
        KillTimer(kTreeAutoScrollTimer);
    }
    m_hClickedItem = nullptr;
    Redraw();
}

// When the pointer has rested on an item during a drag, the item opens so that its children can be
// reached as targets.
void TreeCtrlExCore::OnTimer(uint32_t id) {
    if (id == kTreeHoverTimer) {
        KillTimer(kTreeHoverTimer);
        TreeHit hit = HitTest(m_ptLastDrag);
        if (hit.item && m_bDragging) {
            SetCaret(hit.item);
            hit.item->setExpanded(true);
        }
    } else if (id == kTreeAutoScrollTimer) {
        AutoScroll();
    }
}

// Runs on the timer during a drag and scrolls one line while the cursor is inside the top or
// bottom margin or beyond it. The distance past the margin line sets the pace through
// TreeAutoScrollDue.
void TreeCtrlExCore::AutoScroll() {
    ++m_nTickCount;
    const int y = CursorPosition().y();
    const int top = 0;
    const int bottom = ViewportHeight();
    QTreeWidgetItem* first = FirstOnScreen();
    if (y < top + kTreeAutoScrollMargin) {
        if (!TreeAutoScrollDue(m_nTickCount, top - y + kTreeAutoScrollMargin)) return;
        ShowDragImage(false);
        ScrollOneLine(true);
        // `first` was read before scrolling, so the target is the row that was on top before the
        // view moved.
        SetDropHighlight(first);
        m_hitemDrop = first;
        ShowDragImage(true);
    } else if (y > bottom - kTreeAutoScrollMargin) {
        if (!TreeAutoScrollDue(m_nTickCount, y - bottom + kTreeAutoScrollMargin)) return;
        ShowDragImage(false);
        ScrollOneLine(false);
        QTreeWidgetItem* item = first;
        // Walks from the old first row to the last one that was on screen: 10 rows take 9 steps.
        // If the tree ends earlier, the last row found stays the target.
        for (int i = 1; item && i < OnScreenCount(); ++i) {
            item = NextVisible(item);
            if (!item) break;
            SetDropHighlight(item);
            m_hitemDrop = item;
        }
        ShowDragImage(true);
    }
}

// Besides being drawn, the highlight is what OnDrop reads as its target, so it has to follow the
// pointer for the whole drag.
void TreeCtrlExCore::SetDropHighlight(QTreeWidgetItem* item) {
    if (m_dropHighlight == item) return;
    m_dropHighlight = item;
    Redraw();
}

// ---------------------------------------------------------------- drops from the component list

Qt::DropAction CListTreeDropTarget::OnDragEnter(TreeCtrlExCore* tree) {
    m_pTree = tree;
    return Qt::MoveAction;
}

Qt::DropAction CListTreeDropTarget::OnDragOver(TreeCtrlExCore* tree, const TreeHit& hit) {
    m_pTree = tree;
    if (m_pTree) m_pTree->SetDropHighlight(hit.item);
    return Qt::MoveAction;
}

void CListTreeDropTarget::OnDragLeave(TreeCtrlExCore* tree) {
    m_pTree = tree;
    if (m_pTree) m_pTree->SetDropHighlight(nullptr);
}

// Moves the entities of the dragged rows to the highlighted item, then deletes the rows from their
// list. The ids are collected first because the rows are gone afterwards. Without a source list,
// ids or a highlighted item it answers false and moves nothing.
bool CListTreeDropTarget::OnDrop(TreeCtrlExCore* tree) {
    m_pTree = tree;
    m_pSourceList = DraggingComponentList();
    if (!m_pTree || !m_pSourceList) return false;
    HvDbObjectIdArray ids;
    if (m_pSourceList->CollectSelectedIds(ids) < 1 || ids.length() < 1) return false;
    // Read before the next line clears it.
    QTreeWidgetItem* highlighted = m_pTree->DropHighlight();
    m_pTree->SetDropHighlight(nullptr);
    if (!highlighted) return false;
    m_pTree->MoveEntitiesTo(highlighted, ids);
    m_pSourceList->DeleteSelectedRows();
    return true;
}

// ---------------------------------------------------------------- what a tree not shown does

bool TreeCtrlExCore::IsTimerRunning(uint32_t id) const {
    return std::find(m_runningTimers.begin(), m_runningTimers.end(), id) != m_runningTimers.end();
}

// With these answers the core runs without a window: no point hits an item, and the cursor is
// taken to be at the last drag point.
TreeHit TreeCtrlExCore::HitTest(QPoint) const { return {}; }
void TreeCtrlExCore::ScrollOneLine(bool) {}
QTreeWidgetItem* TreeCtrlExCore::FirstOnScreen() const { return m_tree.topLevelItem(0); }
int TreeCtrlExCore::OnScreenCount() const { return 1; }
QPoint TreeCtrlExCore::CursorPosition() const { return m_ptLastDrag; }
int TreeCtrlExCore::ViewportHeight() const { return 0; }
// True lets a drag begin although there is no picture.
bool TreeCtrlExCore::BeginDragImage(QTreeWidgetItem*, QPoint) { return true; }
void TreeCtrlExCore::MoveDragImage(QPoint) {}
void TreeCtrlExCore::ShowDragImage(bool) {}
void TreeCtrlExCore::EndDragImage() {}

// Only notes that the timer is on, each id once; the widget adds the real timer.
void TreeCtrlExCore::SetTimer(uint32_t id, int) {
    if (!IsTimerRunning(id)) m_runningTimers.push_back(id);
}

void TreeCtrlExCore::KillTimer(uint32_t id) { std::erase(m_runningTimers, id); }

int TreeCtrlExCore::TrackContextMenu(QPoint screenPoint) {
    return m_contextMenu->track(nullptr, {screenPoint.x(), screenPoint.y()}, true);
}

// ---------------------------------------------------------------- the widget

// Draws each item with the image of its index (the selected image when the
// item is selected), the owner's colours and the drop highlight, and hands
// finished label edits to the control.
class CTreeCtrlEx::ItemDelegate : public QStyledItemDelegate {
public:
    explicit ItemDelegate(CTreeCtrlEx& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

    // Qt's defaults are filled in first and then replaced where the item has an image or colours
    // of its own.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QTreeWidgetItem* item = m_tree.itemFromIndex(index);
        if (!item) return;
        const bool selected = TreeCtrlExCore::IsSelected(item);
        const int image = selected ? ItemSelectedImage(item) : ItemImage(item);
        // An index outside the image list draws no icon; HitTest makes the same test to know where
        // the label starts.
        if (image >= 0 && image < int(m_tree.m_images.size())) {
            option->icon = m_tree.m_images[size_t(image)];
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
        QColor background;
        QColor text;
        // The drop highlight takes precedence over the owner's colours.
        if (item == m_tree.DropHighlight()) {
            background = option->palette.color(QPalette::Active, QPalette::Highlight);
            text = option->palette.color(QPalette::Active, QPalette::HighlightedText);
        } else if (m_tree.m_itemColours) {
            std::tie(background, text) = m_tree.m_itemColours(item, selected, m_tree.hasFocus());
        }
        // A selected row is painted with the palette's Highlight colour, not with the background
        // brush, so both are set, for the focused and the unfocused group. An invalid colour
        // leaves the style's own.
        if (background.isValid()) {
            option->backgroundBrush = background;
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                option->palette.setColor(group, QPalette::Highlight, background);
        }
        if (text.isValid()) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                option->palette.setColor(group, QPalette::Text, text);
                option->palette.setColor(group, QPalette::HighlightedText, text);
            }
        }
    }

    // The edited text goes through OnEndLabelEdit and not straight into the model, so that empty
    // text is refused and the record's name follows the label.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line) m_tree.OnEndLabelEdit(m_tree.itemFromIndex(index), line->text().toStdWString());
    }

private:
    CTreeCtrlEx& m_tree;
};

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent)
    : QTreeWidget(parent), TreeCtrlExCore(static_cast<QTreeWidget&>(*this)),
      m_timers(std::make_unique<platform::ui::WindowTimers>([this](uint32_t id) { OnTimer(id); })) {
    setHeaderHidden(true);
    setColumnCount(1);
    // Keeps Qt's mouse and key handling from changing the selection; the core changes it through
    // the selection model.
    setSelectionMode(QAbstractItemView::NoSelection);
    // With this mode one scroll bar step is one row, which ScrollOneLine and dragMoveEvent count
    // on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setIconSize(QSize(16, 16));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setItemDelegate does not take ownership; the delegate is deleted as a child of the tree.
    setItemDelegate(new ItemDelegate(*this));
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnItemCollapsing(item); });
}

// The timer callback holds `this`, so the timers must stop before the object is taken apart.
CTreeCtrlEx::~CTreeCtrlEx() { m_timers->killAll(); }

void CTreeCtrlEx::SetImageList(std::vector<QIcon> images) {
    m_images = std::move(images);
    viewport()->update();
}

// The triggers also serve as the switch that mousePressEvent reads before a click starts an edit.
void CTreeCtrlEx::SetLabelEditing(bool on) {
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed : QAbstractItemView::NoEditTriggers);
}

// Splits the row from left to right with fixed offsets. With the cell at 40, an indentation of 20,
// no check box, a 16-pixel icon and a text 50 wide, 20 to 39 is the button of an item with
// children, 40 to 62 the icon, 63 to 118 the label and 119 onwards lies right of it.
TreeHit CTreeCtrlEx::HitTest(QPoint point) const {
    QTreeWidgetItem* item = itemAt(point);
    if (!item) return {};
    const QRect cell = visualItemRect(item);
    if (point.x() < cell.left()) {
        const bool onButton = item->childCount() > 0 && point.x() >= cell.left() - indentation();
        return {item, onButton ? TreeHitArea::Button : TreeHitArea::Indent};
    }
    int x = cell.left() + 3;
    if (item->data(0, Qt::CheckStateRole).isValid()) {
        x += 18;
        if (point.x() < x) return {item, TreeHitArea::StateIcon};
    }
    if (ItemImage(item) >= 0 && ItemImage(item) < int(m_images.size())) {
        x += iconSize().width() + 4;
        if (point.x() < x) return {item, TreeHitArea::Icon};
    }
    const QFontMetrics metrics(item->font(0));
    x += metrics.horizontalAdvance(item->text(0)) + 6;
    return {item, point.x() < x ? TreeHitArea::Label : TreeHitArea::RightOfLabel};
}

// Qt's own handler is not called, so selecting, opening a branch and starting an edit all happen
// here or in the core.
void CTreeCtrlEx::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const TreeHit hit = HitTest(point);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    setFocus(Qt::MouseFocusReason);
    // Reset at each press; TrackContextMenu sets it if this press opens the merge menu.
    m_bMenuShownOnPress = false;
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(hit, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Read before OnLButtonDown moves the caret, otherwise the first click on any label would
    // start an edit.
    QTreeWidgetItem* caretBefore = Caret();
    OnLButtonDown(hit, point, ctrl, shift);
    if (hit.area == TreeHitArea::Button && !ctrl && !shift) hit.item->setExpanded(!hit.item->isExpanded());
    // A click on the label of the item that was the caret already edits it.
    if (hit.area == TreeHitArea::Label && hit.item == caretBefore && !ctrl && !shift &&
        editTriggers() != QAbstractItemView::NoEditTriggers) {
        editItem(hit.item, 0);
    }
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    OnMouseMove(point, HitTest(point));
}

void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp();
}

void CTreeCtrlEx::keyPressEvent(QKeyEvent* event) {
    // With Num Lock on the keypad's decimal key arrives as a period (or, in
    // some layouts, a comma) with the keypad modifier; it deletes as the
    // Delete key does, which is what it sends with Num Lock off.
    int key = event->key();
    const bool keypadDecimal =
        (event->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma);
    if (keypadDecimal) key = Qt::Key_Delete;
    // The core works with the mapped key, while the tree's default handling gets the event as it
    // arrived.
    OnKeyDown(key, event->modifiers() & Qt::ControlModifier, event->modifiers() & Qt::ShiftModifier,
              [this, event] { QTreeWidget::keyPressEvent(event); });
}

void CTreeCtrlEx::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // The owner's colours depend on whether the tree has focus, so the rows are repainted on each
    // change of focus.
    viewport()->update();
}

void CTreeCtrlEx::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

void CTreeCtrlEx::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(m_dropTarget.OnDragEnter(this));
    // Without accepting the enter event Qt would send no further moves and no drop.
    event->accept();
}

void CTreeCtrlEx::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint point = event->position().toPoint();
    const Qt::DropAction action = m_dropTarget.OnDragOver(this, HitTest(point));
    const QRect area = viewport()->rect();
    constexpr int edge = 10;
    // Each move event within 10 pixels of an edge scrolls one step: in a viewport 200 high, y
    // above 189 scrolls down and y below 10 scrolls up.
    if (point.y() > area.bottom() - edge) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    if (point.y() < area.top() + edge) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (point.x() < area.left() + edge) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
    if (point.x() > area.right() - edge) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
    event->setDropAction(action);
    event->accept();
}

void CTreeCtrlEx::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropTarget.OnDragLeave(this);
    event->accept();
}

void CTreeCtrlEx::dropEvent(QDropEvent* event) {
    // Brings the highlight to the release point, since OnDrop takes its target from there.
    m_dropTarget.OnDragOver(this, HitTest(event->position().toPoint()));
    if (m_dropTarget.OnDrop(this)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CTreeCtrlEx::ScrollOneLine(bool up) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (up ? -1 : 1));
}

QTreeWidgetItem* CTreeCtrlEx::FirstOnScreen() const { return itemAt(QPoint(1, 1)); }

// Whole rows only, measured by the first row: 205 pixels at 20 a row give 10. An empty tree gives
// 0.
int CTreeCtrlEx::OnScreenCount() const {
    QTreeWidgetItem* first = FirstOnScreen();
    const int row = first ? visualItemRect(first).height() : 0;
    return row > 0 ? viewport()->height() / row : 0;
}

// Viewport coordinates, the same as the points passed to HitTest.
QPoint CTreeCtrlEx::CursorPosition() const {
    const platform::draw::Point cursor = platform::ui::cursorPos();
    return viewport()->mapFromGlobal(QPoint(cursor.x, cursor.y));
}

int CTreeCtrlEx::ViewportHeight() const { return viewport()->height(); }

bool CTreeCtrlEx::BeginDragImage(QTreeWidgetItem* item, QPoint point) {
    const QPixmap picture = viewport()->grab(visualItemRect(item));
    // Without a picture of the row OnBeginDrag gives up the drag.
    if (picture.isNull()) return false;
    delete m_dragImage;
    m_dragImage = new QLabel(viewport());
    m_dragImage->setPixmap(picture);
    // The label lies under the pointer; letting mouse events through keeps moves and the release
    // coming to the tree.
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->resize(picture.size());
    MoveDragImage(point);
    m_dragImage->show();
    return true;
}

void CTreeCtrlEx::MoveDragImage(QPoint point) {
    // The picture's hot spot is (8, 8).
    if (m_dragImage) m_dragImage->move(point - QPoint(8, 8));
}

void CTreeCtrlEx::ShowDragImage(bool shown) {
    if (m_dragImage) m_dragImage->setVisible(shown);
}

// Reset to null because moving and showing the picture test the pointer.
void CTreeCtrlEx::EndDragImage() {
    delete m_dragImage;
    m_dragImage = nullptr;
}

// The core's list feeds IsTimerRunning, while the window timer is what calls OnTimer; both are
// kept in step here and in KillTimer.
void CTreeCtrlEx::SetTimer(uint32_t id, int periodMs) {
    TreeCtrlExCore::SetTimer(id, periodMs);
    m_timers->set(id, periodMs);
}

void CTreeCtrlEx::KillTimer(uint32_t id) {
    TreeCtrlExCore::KillTimer(id);
    m_timers->kill(id);
}

int CTreeCtrlEx::TrackContextMenu(QPoint screenPoint) {
    // Set before the menu opens, so that a context menu request arriving while it is up already
    // finds the flag.
    m_bMenuShownOnPress = true;
    return ContextMenu().track(this, {screenPoint.x(), screenPoint.y()}, true);
}

// The window system asks for a context menu after a right press (on this
// system at the press itself). When that press showed the merge menu, the
// menu was the answer and the request goes no further; otherwise it goes to
// the owner, whose menu it is.
void CTreeCtrlEx::contextMenuEvent(QContextMenuEvent* event) {
    // A request from the keyboard has another reason and still reaches the owner. The flag is
    // cleared afterwards, so it answers one request at most.
    const bool answered = m_bMenuShownOnPress && event->reason() == QContextMenuEvent::Mouse;
    m_bMenuShownOnPress = false;
    if (answered) {
        event->accept();
        return;
    }
    QTreeWidget::contextMenuEvent(event);
}

void CTreeCtrlEx::Redraw() { viewport()->update(); }

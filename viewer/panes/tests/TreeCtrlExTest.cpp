// The classification tree control: selection, moves, merges, drags and drops
// decided by its core, and a few real clicks and keys on the widget.
#include "ClassTreeTestSupport.h"

#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowTimers.h"
#include "viewer/panes/CTreeCtrlEx.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The core on a tree that is not shown: hits come from a table the test
// fills, and scrolls, menus and the cursor are recorded or set by the test.
class ScriptedTreeCore : public TreeCtrlExCore {
public:
    // Time is read from `now`, so a test decides how long a button has been held without waiting.
    explicit ScriptedTreeCore(QTreeWidget& tree) : TreeCtrlExCore(tree) {
        SetTickSource([this] { return now; });
    }

    std::map<int, QTreeWidgetItem*> itemAtRow;  // hit test by y / 20
    uint32_t now = 1000;
    QPoint cursor;
    // The height auto-scroll measures its bottom margin from; a cursor at y = 195 is inside that
    // margin, one at 100 is in neither.
    int viewportHeight = 200;
    int scrolledUp = 0;
    int scrolledDown = 0;
    QTreeWidgetItem* firstOnScreen = nullptr;
    int onScreen = 3;
    bool imageAvailable = true;

    using TreeCtrlExCore::TrackContextMenu;

protected:
    // Rows are 20 px high, so y = 65 gives row 3. A row missing from the table is a miss, returned
    // as an empty hit.
    TreeHit HitTest(QPoint point) const override {
        auto found = itemAtRow.find(point.y() / 20);
        if (found == itemAtRow.end()) return {};
        return {found->second, TreeHitArea::Label};
    }
    // Counts the lines scrolled each way without moving anything, so a test sets firstOnScreen
    // itself to say what is in view.
    void ScrollOneLine(bool up) override { ++(up ? scrolledUp : scrolledDown); }
    QTreeWidgetItem* FirstOnScreen() const override { return firstOnScreen; }
    int OnScreenCount() const override { return onScreen; }
    QPoint CursorPosition() const override { return cursor; }
    int ViewportHeight() const override { return viewportHeight; }
    // Setting imageAvailable to false makes the drag image fail, and with it the start of the
    // drag.
    bool BeginDragImage(QTreeWidgetItem*, QPoint) override { return imageAvailable; }
};

// Drives the core directly, with hits and keys passed in as arguments, on a tree widget that is
// never shown. Each selection change the core reports is collected in `changes`.
class TreeCtrlExTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No widget can work without the application, so the test stops here if it could not be
        // made.
        ASSERT_TRUE(m_application);
        core.onSelectionChanged = [this](const TreeSelectionChange& change) { changes.push_back(change); };
    }

    // A click on the item's label.
    void click(const std::string& name, bool ctrl = false, bool shift = false) {
        // The hit is passed in, so itemAtRow need not be filled. Press and release follow at once,
        // leaving no pressed button behind for a later mouse move.
        core.OnLButtonDown({tree.item(name), TreeHitArea::Label}, QPoint(40, 5), ctrl, shift);
        core.OnLButtonUp();
    }
    // No handler is passed for the tree's own reaction to the key, so what happens is the core's
    // work alone.
    void key(int key, bool ctrl, bool shift = false) { core.OnKeyDown(key, ctrl, shift, nullptr); }
    // R{A{a1,a2},B,C}
    void buildSmallTree() {
        // The numbers in braces are the entity ids each class holds; the merge and drop tests
        // follow them.
        tree.add("A", "", {1});
        tree.add("a1", "A", {2});
        tree.add("a2", "A", {3});
        tree.add("B", "", {4});
        tree.add("C", "", {5});
    }

    // The application comes before the first widget.
    bool m_application = platform::ui::ensureApplication();
    // The order of these members matters: the core refers to the widget and the builder to both,
    // so they are made in this order and destroyed in reverse.
    QTreeWidget widget;
    ScriptedTreeCore core{widget};
    ClassTreeBuilder tree{core, widget};
    std::vector<TreeSelectionChange> changes;
};

using Names = std::vector<std::string>;

// One click of a sequence: the item's text and the modifier keys held down.
struct ClickStep {
    std::string item;
    bool ctrl = false;
    bool shift = false;
};

// A shift range between items of one level leaves out what lies below them: A to C gives A, B, C
// without a1 and a2. From a1 to B the levels differ, and the range takes the visible rows between
// them: a1, a2, B.
TEST_F(TreeCtrlExTest, ClicksSelectAsTheKeysSay) {
    struct Case {
        const char* what;
        std::vector<ClickStep> clicks;
        Names selected;
    } cases[] = {
        {"a plain click selects one item", {{"A"}, {"B"}}, {"B"}},
        {"shift range at the anchor's level", {{"A"}, {"C", false, true}}, {"A", "B", "C"}},
        {"shift range from a child ends at an item of another level", {{"a1"}, {"B", false, true}}, {"a1", "a2", "B"}},
        {"ctrl-click on an unselected item leaves it alone", {{"A"}, {"C", false, true}, {"a2", true}}, {"a2"}},
        {"ctrl-click on a selected item keeps the range", {{"A"}, {"C", false, true}, {"B", true}}, {"A", "B", "C"}},
        {"shift range upwards", {{"C"}, {"A", false, true}}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the widget deletes its items, so the records that name them must go as well
        // before the tree is built anew.
        widget.clear();
        tree.records.clear();
        buildSmallTree();
        for (const ClickStep& step : c.clicks) click(step.item, step.ctrl, step.shift);
        EXPECT_EQ(tree.selected(), c.selected);
        // The caret goes to the last item clicked in every case, also where a ctrl-click leaves
        // the selection as it was.
        EXPECT_EQ(TextOf(core.Caret()), c.clicks.back().item);
        EXPECT_EQ(core.GetSelectedCount(), c.selected.size());
    }
}

// The hit still names B, but its area is beside the label. The area decides: the selection is
// cleared and the change reports no item.
TEST_F(TreeCtrlExTest, ClickBesideTheLabelClearsTheSelectionAndNamesNoItem) {
    buildSmallTree();
    click("A");
    click("C", false, true);
    // Forgets the changes from the two clicks, so exactly one is left to check.
    changes.clear();
    core.OnLButtonDown({tree.item("B"), TreeHitArea::RightOfLabel}, QPoint(300, 5), false, false);
    EXPECT_TRUE(tree.selected().empty());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].newItem, nullptr);
    EXPECT_TRUE(changes[0].fromClick);
}

TEST_F(TreeCtrlExTest, CollapsingDeselectsTheBranchAndHidesItFromTheWalks) {
    buildSmallTree();
    click("a1");
    click("a2", false, true);
    EXPECT_EQ(core.GetSelectedCount(), 2u);
    // The core is told while the branch is still open; the next line then does the collapse
    // itself.
    core.OnItemCollapsing(tree.item("A"));
    tree.item("A")->setExpanded(false);
    EXPECT_TRUE(tree.selected().empty());
    // With A closed, a1 and a2 are not visible and the walk goes straight from A to B.
    EXPECT_EQ(core.NextVisible(tree.item("A")), tree.item("B"));
}

// Each case starts from x, y, z under P. Up on the first and Down on the last change nothing,
// while Home and End go to the ends of the siblings and not of the whole tree.
TEST_F(TreeCtrlExTest, CtrlArrowsMoveTheCaretAmongItsSiblings) {
    struct Case {
        const char* moved;
        int key;
        Names order;
    } cases[] = {
        {"x", Qt::Key_Up, {"x", "y", "z"}},   {"x", Qt::Key_Down, {"y", "x", "z"}},
        {"z", Qt::Key_Down, {"x", "y", "z"}}, {"z", Qt::Key_Up, {"x", "z", "y"}},
        {"y", Qt::Key_Up, {"y", "x", "z"}},   {"z", Qt::Key_Home, {"z", "x", "y"}},
        {"x", Qt::Key_End, {"y", "z", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " key " + std::to_string(c.key));
        widget.clear();
        tree.records.clear();
        tree.add("P");
        // The letter's character code serves as the entity id, so the three classes hold different
        // ids.
        for (const char* name : {"x", "y", "z"}) tree.add(name, "P", {int32_t(name[0])});
        tree.add("x1", "x");
        // Taken before the move, so the check below proves that this same record, and not a new
        // one, names the item afterwards.
        TreeItemRecord* record = tree.record(c.moved);
        click(c.moved);
        key(c.key, true);
        EXPECT_EQ(tree.children("P"), c.order);
        // The record follows its item, which keeps the caret and its branch.
        EXPECT_EQ(record->item, tree.item(c.moved));
        EXPECT_EQ(core.Caret(), tree.item(c.moved));
        // The branch under x must survive both when x itself is moved and when a sibling moves
        // past it.
        EXPECT_EQ(tree.children("x"), Names{"x1"});
        EXPECT_EQ(tree.record("x1")->item, tree.item("x1"));
    }
}

TEST_F(TreeCtrlExTest, ArrowKeysMoveTheCaretAndShiftExtendsFromTheAnchor) {
    buildSmallTree();
    click("B");
    int passedOn = 0;
    // A plain arrow is left to the tree through this callback; the core then makes the selection
    // and the anchor follow the new caret.
    core.OnKeyDown(Qt::Key_Up, false, false, [&] {
        ++passedOn;
        core.SetCaret(tree.item("a2"));  // what the tree itself does with the key
    });
    EXPECT_EQ(passedOn, 1);
    EXPECT_EQ(tree.selected(), Names{"a2"});
    // The anchor moves along on a plain arrow. The shift step below starts from it and selects a1
    // and a2.
    EXPECT_EQ(core.AnchorItem(), tree.item("a2"));
    EXPECT_EQ(TextOf(changes.back().newItem), "a2");

    std::vector<int> heard;
    // Set after the first key, so just the shifted one is heard.
    core.onKeyDown = [&](int k) { heard.push_back(k); };
    key(Qt::Key_Up, false, true);
    EXPECT_EQ(TextOf(core.Caret()), "a1");
    EXPECT_EQ(tree.selected(), (Names{"a1", "a2"}));
    EXPECT_EQ(heard, std::vector<int>{Qt::Key_Up});
}

// The first selected item is the target of a merge: X takes Y's entity 2 and its child Z, and Y
// disappears. Merging to the parent puts the entities of all selected items into the parent of the
// first one.
TEST_F(TreeCtrlExTest, MergesMoveEntitiesAndChildrenIntoTheTarget) {
    tree.add("X", "", {1});
    tree.add("Y", "", {2});
    tree.add("Z", "Y", {3});
    tree.add("W", "", {4});
    // Kept from before the merge, because the item of this record is deleted by it.
    TreeItemRecord* yRecord = tree.record("Y");
    click("X");
    click("Y", false, true);
    ASSERT_TRUE(core.OnCommand(ID_TREE_MERGE));
    EXPECT_EQ(tree.children(), (Names{"X", "W"}));
    EXPECT_EQ(tree.entities("X"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(tree.children("X"), Names{"Z"});
    EXPECT_EQ(tree.record("Z")->item, tree.item("Z"));
    // The merged item's record no longer names a deleted item.
    EXPECT_EQ(yRecord->item, nullptr);

    // To the parent: a top-level first item does nothing.
    click("X");
    // The command counts as handled although X has no parent to merge into; false is kept for ids
    // the core does not know.
    ASSERT_TRUE(core.OnCommand(ID_TREE_MERGE_TO_PARENT));
    EXPECT_EQ(tree.children(), (Names{"X", "W"}));

    // Gives Z a sibling, so both can be merged into X: its 1 and 2 are joined by 3 from Z and 5
    // from V.
    tree.add("V", "X", {5});
    click("Z");
    click("V", false, true);
    ASSERT_TRUE(core.OnCommand(ID_TREE_MERGE_TO_PARENT));
    EXPECT_TRUE(tree.children("X").empty());
    EXPECT_EQ(tree.entities("X"), (std::vector<int32_t>{1, 2, 3, 5}));
    EXPECT_FALSE(core.OnCommand(12345));
}

// Uses the same selection twice, first with structure editing off and then on, so the flag alone
// makes the difference.
TEST_F(TreeCtrlExTest, MergeMenuShowsOnlyForSeveralItemsWhileEditing) {
    auto responder = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder scoped(responder);
    tree.add("X", "", {1});
    tree.add("Y", "", {2});
    click("X");
    click("Y", false, true);
    core.OnRButtonDown({tree.item("Y"), TreeHitArea::Label}, QPoint(10, 10));
    EXPECT_TRUE(responder->shown().empty());  // structure editing is off

    core.m_bStructureEditing = 1;
    // The pick must be queued before the right click, since the menu is answered while that call
    // runs. The merge it names is carried out at once, as the last two checks show.
    responder->queuePick(ID_TREE_MERGE);
    core.OnRButtonDown({tree.item("Y"), TreeHitArea::Label}, QPoint(10, 10));
    const std::vector<platform::ui::ShownMenu> shown = responder->shown();
    ASSERT_EQ(shown.size(), 1u);
    const auto& items = shown[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].commandId, ID_TREE_MERGE);
    EXPECT_EQ(items[0].text, L"选中合并");
    EXPECT_EQ(items[1].text, L"选中合并到上级");
    EXPECT_EQ(tree.children(), Names{"X"});
    EXPECT_EQ(tree.entities("X"), (std::vector<int32_t>{1, 2}));
}

// A drag of `dragged` pressed at t = 1000 and started `delay` ms later,
// dropped at `drop` (x, y), with the top-level items and B's children after it.
struct DragCase {
    const char* what;
    const char* dragged;
    uint32_t delay;
    bool secondSelected;
    QPoint drop;
    bool starts;
    Names topLevel;
    Names underB;
};

// One case for each rule. A drop at x = 10 counts as near the left edge and puts a1 at the end of
// the top level, whatever row it is on; drops at x = 50 go by the row under the cursor.
TEST_F(TreeCtrlExTest, DraggingABranchMovesItWhereTheRulesAllow) {
    const DragCase cases[] = {
        {"a drop onto another item moves the branch under it", "A", 100, false, {50, 65}, true, {"B", "C"}, {"A"}},
        {"too soon after the press", "A", 59, false, {50, 65}, false, {"A", "B", "C"}, {}},
        {"two items selected", "A", 100, true, {50, 65}, false, {"A", "B", "C"}, {}},
        {"onto itself", "A", 100, false, {50, 5}, true, {"A", "B", "C"}, {}},
        {"onto its parent", "a1", 100, false, {50, 5}, true, {"A", "B", "C"}, {}},
        {"into its own branch", "A", 100, false, {50, 25}, true, {"A", "B", "C"}, {}},
        {"near the left edge to the top level", "a1", 100, false, {10, 65}, true, {"A", "B", "C", "a1"}, {}},
        {"a top-level branch near the left edge stays", "A", 100, false, {10, 65}, true, {"A", "B", "C"}, {}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves from the case before have changed the tree, so items and records are both dropped
        // and built again.
        widget.clear();
        tree.records.clear();
        buildSmallTree();  // rows of 20 px: A, a1, a2, B, C
        // With rows of 20 px, a drop at y = 5 lands on A, 25 on a1 and 65 on B. The table must be
        // refilled for each case, as it points at the new items.
        core.itemAtRow = {{0, tree.item("A")}, {1, tree.item("a1")}, {2, tree.item("a2")}, {3, tree.item("B")},
                          {4, tree.item("C")}};
        core.m_bStructureEditing = 1;
        // Clicking C and then shift-clicking A selects A, B and C. The ctrl-press below keeps that
        // range, so the drag must not start with more than one item selected.
        if (c.secondSelected) {
            click("C");
            click(c.dragged, false, true);
        }
        // Held across the drop to show that the record follows its item, wherever the branch ends
        // up.
        TreeItemRecord* record = tree.record(c.dragged);
        core.now = 1000;
        // The press carries ctrl and names its item directly; y = 5 is used for a1 too, and the
        // table is not asked.
        core.OnLButtonDown({tree.item(c.dragged), TreeHitArea::Label}, QPoint(50, 5), true, false);
        core.now = 1000 + c.delay;
        // One pixel further than the system's drag distance, so the distance is never what stops a
        // drag. At 59 ms the delay alone does, while 100 ms is enough.
        core.OnMouseMove(QPoint(50, 5 + platform::ui::systemMetric(platform::ui::SM_CYDRAG) + 1), {});
        EXPECT_EQ(core.IsDragging(), c.starts);
        // The auto-scroll timer runs just as long as the drag does.
        EXPECT_EQ(core.IsTimerRunning(kTreeAutoScrollTimer), c.starts);
        core.OnMouseMove(c.drop, {core.itemAtRow[c.drop.y() / 20], TreeHitArea::Label});
        // Moving over an item starts the hover timer, but only once a drag is under way.
        EXPECT_EQ(core.IsTimerRunning(kTreeHoverTimer), c.starts);
        // Drops if a drag is running and merely ends the press if not, so the same call serves
        // both kinds of case.
        core.OnLButtonUp();
        EXPECT_FALSE(core.IsDragging());
        EXPECT_FALSE(core.IsTimerRunning(kTreeAutoScrollTimer));
        EXPECT_EQ(tree.children(), c.topLevel);
        EXPECT_EQ(tree.children("B"), c.underB);
        // Wherever the branch is now, its records name its items.
        EXPECT_EQ(record->item, tree.item(c.dragged));
        // a1 moves along with A or is dragged itself; its record must name its item in both.
        if (QTreeWidgetItem* a1 = tree.item("a1")) {
            EXPECT_EQ(tree.record("a1")->item, a1);
        }
    }
}

TEST_F(TreeCtrlExTest, NoDragWithoutStructureEditingOrWithoutAnImage) {
    buildSmallTree();
    core.OnLButtonDown({tree.item("A"), TreeHitArea::Label}, QPoint(50, 5), true, false);
    // Well past the delay, so the time since the press cannot be the reason why no drag starts.
    core.now += 500;
    core.OnBeginDrag(tree.item("A"), QPoint(50, 50));
    EXPECT_FALSE(core.IsDragging());
    // Editing is now allowed, which leaves the missing image as the one thing that stops the
    // second try.
    core.m_bStructureEditing = 1;
    core.imageAvailable = false;
    core.OnBeginDrag(tree.item("A"), QPoint(50, 50));
    EXPECT_FALSE(core.IsDragging());
    EXPECT_EQ(core.DraggedItem(), nullptr);
}

// The expected ticks fit a period of 6 less one for each full 20 px past the margin, but at least
// 1. So 19 px still gives every 6th tick, 20 px every 5th, 60 px every 3rd, and from 100 px on
// every tick is due.
TEST_F(TreeCtrlExTest, AutoScrollPacingGrowsWithTheDistancePastTheMargin) {
    struct Case {
        int pastMargin;
        std::vector<uint32_t> dueTicks;  // among ticks 1..12
    } cases[] = {
        {0, {6, 12}},
        {19, {6, 12}},
        {20, {5, 10}},
        {60, {3, 6, 9, 12}},
        {80, {2, 4, 6, 8, 10, 12}},
        {100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {400, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pastMargin);
        std::vector<uint32_t> due;
        // Twelve ticks show each period up to 6 at least twice.
        for (uint32_t tick = 1; tick <= 12; ++tick) {
            if (TreeAutoScrollDue(tick, c.pastMargin)) due.push_back(tick);
        }
        EXPECT_EQ(due, c.dueTicks);
    }
}

TEST_F(TreeCtrlExTest, AutoScrollScrollsTowardsTheCursorAndMovesTheDropItem) {
    buildSmallTree();
    core.m_bStructureEditing = 1;
    core.now = 5000;
    // Starts the drag directly, without a press and a move; the timer is then fired by hand.
    core.OnBeginDrag(tree.item("C"), QPoint(50, 100));
    ASSERT_TRUE(core.IsDragging());
    // The core's idea of what is in view comes from here, as the widget is not shown.
    core.firstOnScreen = tree.item("A");
    core.cursor = QPoint(50, -90);  // 100 px past the top margin: every tick
    core.OnTimer(kTreeAutoScrollTimer);
    EXPECT_EQ(core.scrolledUp, 1);
    // When scrolling up, the drop item becomes the first one on screen and is highlighted,
    // although the mouse has not moved.
    EXPECT_EQ(core.DropItem(), tree.item("A"));
    EXPECT_EQ(core.DropHighlight(), tree.item("A"));

    core.cursor = QPoint(50, 195);  // inside the bottom margin: every 6th tick
    // Any six ticks in a row hold exactly one multiple of 6, so one line is scrolled wherever the
    // tick count stands after the upward scroll.
    for (int i = 0; i < 6; ++i) core.OnTimer(kTreeAutoScrollTimer);
    EXPECT_EQ(core.scrolledDown, 1);
    // The drop item is the last one on screen: onScreen 3 items from A.
    EXPECT_EQ(core.DropItem(), tree.item("a2"));

    // The middle of the viewport is in neither margin, so the total stays at one line up and one
    // down.
    core.cursor = QPoint(50, 100);
    core.OnTimer(kTreeAutoScrollTimer);
    EXPECT_EQ(core.scrolledUp + core.scrolledDown, 2);
    core.OnLButtonUp();
}

TEST_F(TreeCtrlExTest, HoverTimerExpandsTheItemUnderTheCursor) {
    buildSmallTree();
    tree.add("b1", "B");
    // B must be closed at the start, or its expansion by the timer could not be seen.
    tree.item("B")->setExpanded(false);
    core.itemAtRow = {{3, tree.item("B")}};
    core.m_bStructureEditing = 1;
    core.OnBeginDrag(tree.item("C"), QPoint(50, 100));
    core.OnMouseMove(QPoint(50, 65), {tree.item("B"), TreeHitArea::Label});
    ASSERT_TRUE(core.IsTimerRunning(kTreeHoverTimer));
    // Fires the timer by hand. It works once for each hover: it stops itself, opens B and puts the
    // caret there.
    core.OnTimer(kTreeHoverTimer);
    EXPECT_FALSE(core.IsTimerRunning(kTreeHoverTimer));
    EXPECT_TRUE(tree.item("B")->isExpanded());
    EXPECT_EQ(core.Caret(), tree.item("B"));
    core.OnLButtonUp();
    // The drop appends C behind the child that B already had.
    EXPECT_EQ(tree.children("B"), (Names{"b1", "C"}));
}

// Stands in for the component list as the source of a drag. It hands out the ids of its selected
// rows and counts how often it is told to delete them.
class FakeComponentList : public ComponentListDragSource {
public:
    // Appends to the caller's array without clearing it and returns the number of selected rows.
    int CollectSelectedIds(HvDbObjectIdArray& ids) override {
        for (int32_t id : selectedRows) ids.append(DbObjectId(id));
        return int(selectedRows.size());
    }
    void DeleteSelectedRows() override {
        ++deletes;
        selectedRows.clear();
    }
    std::vector<int32_t> selectedRows;
    int deletes = 0;
};

// Goes through a drag from the list step by step. Only a drop while a list is registered and an
// item is highlighted moves anything.
TEST_F(TreeCtrlExTest, DropsFromTheComponentListMoveEntitiesIntoTheHighlightedItem) {
    buildSmallTree();
    FakeComponentList list;
    // These ids belong to a1 and B, so the drop has to take them out of two different branches.
    list.selectedRows = {2, 4};
    CListTreeDropTarget target;
    EXPECT_EQ(target.OnDragEnter(&core), Qt::MoveAction);
    // Without a list drag nothing is read.
    target.OnDragOver(&core, {tree.item("C"), TreeHitArea::Label});
    // The item under the cursor is not enough: with no list registered the drop is refused.
    EXPECT_FALSE(target.OnDrop(&core));

    SetDraggingComponentList(&list);
    // A and B are the branches the entities are taken from. Entity 2 lies in a1, which is reached
    // through the selected A.
    click("A");
    click("B", false, true);
    target.OnDragOver(&core, {tree.item("C"), TreeHitArea::Label});
    // Leaving takes the highlight away, and with it the target, so the following drop does nothing
    // and the list keeps its rows.
    target.OnDragLeave(&core);
    EXPECT_EQ(core.DropHighlight(), nullptr);
    EXPECT_FALSE(target.OnDrop(&core));
    EXPECT_EQ(list.deletes, 0);
    EXPECT_EQ(list.selectedRows.size(), 2u);

    EXPECT_EQ(target.OnDragOver(&core, {tree.item("C"), TreeHitArea::Label}), Qt::MoveAction);
    EXPECT_TRUE(target.OnDrop(&core));
    EXPECT_EQ(core.DropHighlight(), nullptr);
    EXPECT_TRUE(tree.entities("a1").empty());  // removed from the selected branches
    EXPECT_TRUE(tree.entities("B").empty());
    // C held 5 before and now has the two moved ids as well.
    EXPECT_EQ(tree.entities("C"), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_EQ(list.deletes, 1);
    // The list is a local object, so the pointer to it must not outlast this test.
    SetDraggingComponentList(nullptr);
}

TEST_F(TreeCtrlExTest, ItemOperationsFindCollectAndRename) {
    buildSmallTree();
    tree.add("A", "C");  // a second "A", later in depth-first order
    EXPECT_EQ(TreeCtrlExCore::FindItemByText(tree.item("a1"), L"B"), nullptr);  // a1's siblings only
    EXPECT_EQ(TreeCtrlExCore::FindItemByText(widget.topLevelItem(0), L"a2"), tree.item("a2"));
    // The search starts at B and goes on through its later siblings and their children. So it
    // finds the A under C and not the first A, which lies before the start.
    EXPECT_EQ(TreeCtrlExCore::FindItemByText(widget.topLevelItem(1), L"A"), tree.item("C")->child(0));
    // The whole text must match, including its case: neither "A" nor "a1" answers to "a".
    EXPECT_EQ(TreeCtrlExCore::FindItemByText(widget.topLevelItem(0), L"a"), nullptr);

    HvDbObjectIdArray ids;
    // The array is not cleared between the calls, and the result is its length. The first call
    // adds 1 for A alone; the second adds 1, 2 and 3 for the whole branch, giving {1, 1, 2, 3}.
    EXPECT_EQ(TreeCtrlExCore::CollectEntityIds(ids, tree.item("A"), false), 1);
    EXPECT_EQ(TreeCtrlExCore::CollectEntityIds(ids, tree.item("A"), true), 4);
    EXPECT_EQ(ids[3].asIntId(), 3);

    // An empty name is refused and the record keeps the old one; an accepted name changes both the
    // item and its record.
    EXPECT_FALSE(core.OnEndLabelEdit(tree.item("B"), L""));
    EXPECT_EQ(tree.record("B")->name, L"B");
    EXPECT_TRUE(core.OnEndLabelEdit(tree.item("B"), L"新名"));
    EXPECT_EQ(widget.topLevelItem(1)->text(0), QStringLiteral("新名"));
    EXPECT_EQ(RecordOfItem(widget.topLevelItem(1))->name, L"新名");
}

// Real events on the widget: clicks on labels and beside them, and Ctrl+Down.
TEST(CTreeCtrlExWidget, ClicksAndKeysReachTheCore) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    CTreeCtrlEx widget;
    // CTreeCtrlEx is both the tree widget and the core here, so the builder gets it twice.
    ClassTreeBuilder tree(widget, widget);
    tree.add("First");
    tree.add("Second");
    tree.add("Third");
    widget.resize(300, 200);
    widget.show();
    // The click points come from the item rectangles, which need the window laid out on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // A few pixels in from the top left corner of the row is on the label even when the text is
    // short.
    auto labelPoint = [&](const char* name) { return widget.visualItemRect(tree.item(name)).topLeft() + QPoint(8, 5); };

    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, labelPoint("First"));
    EXPECT_EQ(tree.selected(), Names{"First"});
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::ShiftModifier, labelPoint("Third"));
    EXPECT_EQ(tree.selected(), (Names{"First", "Second", "Third"}));
    // Second lies in the selected range, so ctrl-click keeps all three.
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::ControlModifier, labelPoint("Second"));
    EXPECT_EQ(tree.selected(), (Names{"First", "Second", "Third"}));

    const QRect row = widget.visualItemRect(tree.item("Second"));
    // Near the right end of the row, far past the short label: the click hits the row but not its
    // text.
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.right() - 5, row.center().y()));
    EXPECT_TRUE(tree.selected().empty());

    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, labelPoint("First"));
    // Ctrl+Down swaps First with Second and keeps the caret on it. The plain Down that follows
    // therefore goes from First to Third.
    QTest::keyClick(&widget, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(tree.children(), (Names{"Second", "First", "Third"}));
    QTest::keyClick(&widget, Qt::Key_Down);
    EXPECT_EQ(TextOf(widget.currentItem()), "Third");
    EXPECT_EQ(tree.selected(), Names{"Third"});
}

// "全部选择" over a large classification selects thousands of classes at
// once: they are selected in one step of the tree's selection (item by item
// took time growing with the square of their count), the caret is the first,
// the classes they lie in are expanded as scrolling each into view does, and
// the last is in view. Clearing takes the visible ones off in one step too;
// one under a collapsed class keeps its selection, as the walk never meets it.
TEST(CTreeCtrlExWidget, ThousandsOfItemsAreSelectedAndClearedInOneStep) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    CTreeCtrlEx widget;
    ClassTreeBuilder tree(widget, widget);
    QTreeWidgetItem* project = tree.add("Project");
    QTreeWidgetItem* folded = tree.add("Folded", "Project");
    std::vector<QTreeWidgetItem*> classes;
    // Inserted directly through the widget, all under the one folder, to make the number of items
    // large.
    for (int i = 0; i < 3000; ++i) {
        QTreeWidgetItem* item = widget.InsertItem(L"C" + std::to_wstring(i), 0, 3, folded, kTreeInsertLast);
        ASSERT_NE(item, nullptr);
        classes.push_back(item);
    }
    QTreeWidgetItem* last = tree.add("Last", "Project");
    // Closed beforehand, so the expansion checked below must come from SelectItems.
    folded->setExpanded(false);
    widget.resize(300, 200);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Counts among the 3000 classes only; Last and the two parents are checked separately.
    auto selectedCount = [&] {
        return std::count_if(classes.begin(), classes.end(), [](QTreeWidgetItem* item) { return item->isSelected(); });
    };

    // One signal for the whole call is the proof that the selection was made in one step; item by
    // item there would be thousands.
    QSignalSpy changes(widget.selectionModel(), &QItemSelectionModel::selectionChanged);
    std::vector<QTreeWidgetItem*> items = classes;
    items.push_back(classes[5]);  // named twice, selected once
    items.push_back(last);
    EXPECT_EQ(widget.SelectItems(items), 1);
    // SelectItems empties the list it is given, which the last check of this test makes use of.
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selectedCount(), 3000);
    EXPECT_TRUE(last->isSelected());
    // The parents are opened on the way but must not be selected themselves.
    EXPECT_FALSE(project->isSelected());
    EXPECT_FALSE(folded->isSelected());
    EXPECT_EQ(widget.currentItem(), classes.front());
    EXPECT_TRUE(folded->isExpanded());
    EXPECT_TRUE(widget.viewport()->rect().contains(widget.visualItemRect(last).center()));

    // Sets the spy back, so the count below is that of ClearSelection alone.
    changes.clear();
    widget.ClearSelection();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_FALSE(last->isSelected());

    TreeCtrlExCore::SetSelected(classes[7], true);
    TreeCtrlExCore::SetSelected(last, true);
    folded->setExpanded(false);
    // Selected again after the collapse, because collapsing a branch deselects what is in it. This
    // gives a selected item that is not visible.
    TreeCtrlExCore::SetSelected(classes[7], true);
    widget.ClearSelection();
    EXPECT_TRUE(classes[7]->isSelected());
    EXPECT_FALSE(last->isSelected());
    // The list was emptied by the first call, and an empty list selects nothing and gives 0.
    EXPECT_EQ(widget.SelectItems(items), 0);
}

// A real drag with the mouse: Ctrl-press on a label, a move past the drag
// distance once the delay has passed, a move onto another item, release.
TEST(CTreeCtrlExWidget, DraggingWithTheMouseMovesTheBranch) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    CTreeCtrlEx widget;
    ClassTreeBuilder tree(widget, widget);
    tree.add("First");
    tree.add("Child", "First");
    tree.add("Second");
    widget.m_bStructureEditing = 1;
    uint32_t now = 1000;
    // The drag delay is measured on this clock, so the test advances `now` and does not have to
    // wait.
    widget.SetTickSource([&] { return now; });
    widget.resize(300, 200);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Both points are 30 px into the row, on the label and away from the left edge, where a drop
    // would leave a top-level branch in its place.
    const QPoint from = widget.visualItemRect(tree.item("First")).topLeft() + QPoint(30, 5);
    const QPoint onto = widget.visualItemRect(tree.item("Second")).topLeft() + QPoint(30, 5);

    QTest::mousePress(widget.viewport(), Qt::LeftButton, Qt::ControlModifier, from);
    // Must come before the move: the core compares the times when the mouse moves, and too short a
    // delay means no drag.
    now += 100;
    QTest::mouseMove(widget.viewport(), from + QPoint(0, 12));
    ASSERT_TRUE(widget.IsDragging());
    EXPECT_TRUE(widget.Timers().isRunning(kTreeAutoScrollTimer));
    // A second move is needed to reach the target, as the first one only starts the drag.
    QTest::mouseMove(widget.viewport(), onto);
    EXPECT_EQ(widget.DropItem(), tree.item("Second"));
    EXPECT_TRUE(widget.Timers().isRunning(kTreeHoverTimer));
    // Ctrl matters at the press and not at the release, so the drop works without it.
    QTest::mouseRelease(widget.viewport(), Qt::LeftButton, Qt::NoModifier, onto);

    EXPECT_FALSE(widget.IsDragging());
    // After the drop neither the auto-scroll nor the hover timer may go on running.
    EXPECT_TRUE(widget.Timers().running().empty());
    EXPECT_EQ(tree.children(), Names{"Second"});
    EXPECT_EQ(tree.children("Second"), Names{"First"});
    // The branch moves as a whole: Child is still under First, and the caret stays on the item
    // that was dragged.
    EXPECT_EQ(tree.children("First"), Names{"Child"});
    EXPECT_EQ(widget.currentItem(), tree.item("First"));
}

}  // namespace

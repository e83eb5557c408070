// The view's editing commands: move, rotate and copy the selection through
// the placement dialogs, and the solid-modelling commands not built yet.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/view/PlacementDialogs.h"

#include "platform/ui/RibbonBar.h"
#include "shapes/HvSpBox.h"

#include <cmath>

namespace {

using platform::ui::clickItem;
using platform::ui::typeIntoItem;
using Set = RecordingReceiver::Set;

// The helpers look entities up by id at the moment of the check, so an assertion sees what the
// command left in the model and not a pointer taken before it ran.
class EditingCommands : public ViewCommandTest {
protected:
    // Answers the next placement dialog by typing into its fields, then OK.
    void answerPlacement(std::vector<std::pair<int, std::wstring>> fields) {
        // The fields are copied into the lambda because it runs only when a later run() opens the
        // dialog, after this function has returned.
        dialogs->queueAction([fields](QDialog& dialog) {
            // A field that is not listed keeps the value the dialog opened with: the move test
            // types X and Z only and expects y to stay 2.
            for (const auto& [id, text] : fields) EXPECT_TRUE(typeIntoItem(dialog, id, text)) << id;
            EXPECT_TRUE(clickItem(dialog, platform::IDOK));
        });
    }
    // The id must be that of an HvSpBox, since the cast's result is used at once. The point is the
    // centre of the box's bottom face: a box of size 2 at (0, 0, 0) spans z from 0 to 2.
    static RkGePoint base(const DbObjectId& id) { return HvSpBox::cast(id.object())->Center(); }
    // Hidden entities are included, and the order is that of hvedDbGet; the copy test relies on
    // both when it counts five ids and takes the copies from the end.
    static std::vector<DbObjectId> allIds() {
        HvDbObjectIdArray all;
        hvedDbGet(all);
        std::vector<DbObjectId> ids;
        for (int32_t i = 0; i < all.length(); ++i) ids.push_back(all[i]);
        return ids;
    }
    static std::wstring componentXml(const std::wstring& guid) {
        return L"<NodeInfo Number=\"" + guid + L"\"><Attribute><Param 构件ID=\"" + guid +
               L"\" 名称=\"墙\"/></Attribute></NodeInfo>";
    }
};

TEST_F(EditingCommands, MoveShiftsTheVisibleSelectedEntitiesAndCancelChangesNothing) {
    const DbObjectId a = addBox(RkGePoint(1, 2, 3), 1);
    const DbObjectId hidden = addBox(RkGePoint(5, 0, 0), 1);
    // The box is hidden but still goes into the selection, so the command itself has to pass it
    // over.
    hvedSHide(idArray({hidden}));
    select({a, hidden});
    dialogs->queueAnswer(platform::IDCANCEL);
    run(32861);
    EXPECT_EQ(base(a), RkGePoint(1, 2, 3));
    // A cancelled dialog must not cause a redraw either.
    EXPECT_TRUE(takeLines().empty());
    answerPlacement({{placement_ids::kMoveX, L"10"}, {placement_ids::kMoveZ, L"1"}});
    run(32861);
    // (1, 2, 3) moved by (10, 0, 1) gives (11, 2, 4).
    EXPECT_EQ(base(a), RkGePoint(11, 2, 4));
    EXPECT_EQ(base(hidden), RkGePoint(5, 0, 0));
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"redrawall"});
    // The cancelled dialog counts as shown too, so two runs give two entries.
    ASSERT_EQ(dialogs->shown().size(), 2u);
    EXPECT_EQ(dialogs->shown().back().templateId, 364);
}

TEST_F(EditingCommands, RotateTurnsTheSelectionAboutTheCentreOfItsCommonExtents) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 2);  // (-1,-1,0)-(1,1,2)
    const DbObjectId b = addBox(RkGePoint(4, 0, 0), 2);  // (3,-1,0)-(5,1,2)
    select({a, b});
    answerPlacement({{placement_ids::kAngleAngle, L"90"}});
    // The common extents run from (-1, -1, 0) to (5, 1, 2). The bases lie 2 to either side of the
    // centre in x, so a quarter turn puts them at x = 2 and y = 2 or -2.
    run(32857);
    EXPECT_EQ(dialogs->shown().back().templateId, 365);
    // The common centre is (2, 0): each box turns a quarter about it, not
    // about its own centre.
    for (const DbObjectId& id : {a, b}) {
        EXPECT_NEAR(base(id).x, 2, 1e-9);
        EXPECT_NEAR(std::fabs(base(id).y), 2, 1e-9);
        EXPECT_NEAR(base(id).z, 0, 1e-9);
    }
    // The direction of the turn is left open, but the boxes must end on opposite sides of the
    // centre; the checks in the loop alone would also pass if both landed on the same spot.
    EXPECT_NEAR(base(a).y, -base(b).y, 1e-9);
}

TEST_F(EditingCommands, CopyGivesEachVisibleEntityACopyWithAGuidOfItsOwn) {
    const std::wstring guidA = NewGuidText();
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1, {{L"ID", guidA}, {L"ExAttribute", componentXml(guidA)}});
    const DbObjectId hidden = addBox(RkGePoint(3, 0, 0), 1, {{L"ID", NewGuidText()}});
    // This box is given no "ID", yet its copy must have a GUID like the other one.
    const DbObjectId b = addBox(RkGePoint(6, 0, 0), 1);
    hvedSHide(idArray({hidden}));
    select({a, hidden, b});
    // Drops the lines recorded during the setup, so that the check further down sees only those of
    // the copy command.
    takeLines();
    answerPlacement({{placement_ids::kMoveAngleX, L"10"}});
    // With three entities selected the percentages are rounded: 100/3 gives 33 and 200/3 gives 67,
    // where cutting off would give 66.
    run(32860);
    EXPECT_EQ(dialogs->shown().back().templateId, 370);

    // The progress counts every selected entity, the hidden one too.
    EXPECT_EQ(progress, (std::vector<RecordedProgress>{{0, 3, L""},
                                                        {1, 0, L"正在复制实体（33%）"},
                                                        {2, 0, L"正在复制实体（67%）"},
                                                        {3, 0, L"正在复制实体（100%）"},
                                                        {-1, 0, L""}}));
    const std::vector<DbObjectId> ids = allIds();
    // Three sources and two copies; a sixth id would mean that the hidden box was copied as well.
    // The check must stop the test on failure because ids[3] and ids[4] are read next.
    ASSERT_EQ(ids.size(), 5u);
    const DbObjectId copyA = ids[3];
    const DbObjectId copyB = ids[4];
    EXPECT_EQ(base(copyA), RkGePoint(10, 0, 0));
    EXPECT_EQ(base(copyB), RkGePoint(16, 0, 0));
    // The source keeps its GUID; the copy has a new one in "ID" and in the
    // component id of its attribute XML.
    EXPECT_EQ(xdataText(a, L"ID"), guidA);
    EXPECT_EQ(xdataText(a, L"ExAttribute"), componentXml(guidA));
    const std::wstring copyGuid = xdataText(copyA, L"ID");
    EXPECT_TRUE(IsGuidText(copyGuid)) << std::string(copyGuid.begin(), copyGuid.end());
    EXPECT_NE(copyGuid, guidA);
    EXPECT_NE(xdataText(copyA, L"ExAttribute").find(L"构件ID=\"" + copyGuid + L"\""), std::wstring::npos);
    EXPECT_TRUE(IsGuidText(xdataText(copyB, L"ID")));
    // The index must find the copy under its new GUID as soon as the command ends, with no
    // replaced GUIDs left over in its map.
    EXPECT_EQ(EntityGuidIndex::Instance().FindEntity(copyGuid), copyA);
    EXPECT_TRUE(EntityGuidIndex::Instance().ReplacedGuidMap().empty());
    // Each copy is filed beside its source, and the component list hears the selection.
    ASSERT_EQ(panes.besides.size(), 2u);
    // Each pair holds the copy first and its source second.
    EXPECT_EQ(panes.besides[0], std::make_pair(copyA, a));
    EXPECT_EQ(panes.besides[1], std::make_pair(copyB, b));
    EXPECT_EQ(panes.components.sets.size(), 2u);
    EXPECT_EQ(panes.components.sets[0].flags, ES_SELECT);
    EXPECT_EQ(panes.components.sets[0].value, 1);
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"redrawall"});

    // Cancel copies nothing.
    progress.clear();
    dialogs->queueAnswer(platform::IDCANCEL);
    run(32860);
    EXPECT_EQ(allIds().size(), 5u);
    // Not even the opening entry with the count is recorded, so the progress must not start before
    // the dialog is accepted.
    EXPECT_TRUE(progress.empty());
}

TEST_F(EditingCommands, SolidModellingCommandsOnlySayTheyAreNotBuilt) {
    for (int id : {33134, 33135, 33136, 32847, 32858, 32859}) run(id);
    // This ribbon element has an id of its own but carries command 33136 as its data. Running it
    // adds the seventh message box to the six from the loop.
    EXPECT_EQ(ribbon().findElementsById(33157).front()->data, 33136);
    run(33157);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 7u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, L"建设中....请耐心等待。");
        EXPECT_EQ(box.caption, L"提示");
    }
    EXPECT_TRUE(takeLines().empty());
}

}  // namespace

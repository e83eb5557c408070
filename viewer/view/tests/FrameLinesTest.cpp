// The view's frame-line commands: show or hide on multi-meshes only (by
// the command and by a click on the ribbon's check box), recompute with one question and the progress texts, delete with a
// question, run in the viewer program.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/shell/CStrataviewApp.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/RibbonBar.h"
#include "shapes/HvMulSpTriMesh.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace {

class FrameLines : public ViewCommandTest {
protected:
    // Gives null when the object is not an HvDbEntity; outlineParts tests for that, while the
    // other callers pass ids of entities they have just added.
    static HvDbEntity* graphicsEntity(const DbObjectId& id) { return HvDbEntity::cast(RkDbEntity::cast(id.object())); }
    // The result -1 means that there is no geometry info to ask, which keeps it apart from 0, an
    // entity whose info holds no outlines.
    static int outlineParts(const DbObjectId& id) {
        HvDbEntity* entity = graphicsEntity(id);
        return entity && entity->GetEntityGeoInfo() ? entity->GetEntityGeoInfo()->GetSubOutLineNumGeo() : -1;
    }
    // Gives the entity one outline part of its own.
    static void addOutline(const DbObjectId& id) {
        // However many points it has, one call adds one part. The tests use this count of 1 to
        // tell an outline that was kept from extracted ones, which number more.
        KtArray<RkGePoint> points(0, 8);
        points.append(RkGePoint(0, 0, 0));
        points.append(RkGePoint(1, 0, 0));
        graphicsEntity(id)->GetEntityGeoInfo()->AddGeoOutlineData(RkGeMatrix(), points);
    }
    DbObjectId addMultiMesh() {
        auto* multi = new HvMulSpTriMesh();
        DbObjectId id;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns an id.
        EXPECT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(id, multi), Vand::eOk);
        multi->close();
        return id;
    }
    std::filesystem::path configIni() { return platform::wideToUtf8(app().m_strConfigIni); }
};

TEST_F(FrameLines, ShowAndHideChangeOnlyMultiMeshes) {
    const DbObjectId box = addBox(RkGePoint(0, 0, 0), 2);
    const DbObjectId multi = addMultiMesh();
    // This is the ribbon's own element, whose checked state the command has to update; the click
    // test below looks at the Qt widget instead.
    auto* checkBox = ribbon().findElementsById(33162).front();
    // The same command id both shows and hides: each run turns the flag round, and each causes one
    // redraw.
    run(33162);
    EXPECT_TRUE(view().frameLinesShown());
    EXPECT_TRUE(checkBox->checked);
    EXPECT_TRUE(graphicsEntity(multi)->IsShowOutLine());
    // The plain box is the counterexample: the view's flag is on, yet the box's own flag must stay
    // off.
    EXPECT_FALSE(graphicsEntity(box)->IsShowOutLine());
    run(33162);
    EXPECT_FALSE(checkBox->checked);
    EXPECT_FALSE(graphicsEntity(multi)->IsShowOutLine());
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"redrawall", L"redrawall"}));
}

TEST_F(FrameLines, ClicksOnTheRibbonsCheckBoxShowAndHideThem) {
    const DbObjectId multi = addMultiMesh();
    // The category holding the check box has to be the active one, or its widget would not be on
    // screen for the exposure wait and the mouse clicks.
    for (int i = 0; i < ribbon().categoryCount(); ++i)
        if (ribbon().category(i)->title() == L"展示") ribbon().setActiveCategory(ribbon().category(i));
    auto* box = qobject_cast<QCheckBox*>(ribbon().findElementsById(33162).front()->widget);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // The lines start hidden, so the first click must show them and the second hide them. The
    // view's flag, the tick and the mesh are compared after each click, as they must not drift
    // apart.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        EXPECT_EQ(view().frameLinesShown(), shown);
        EXPECT_EQ(box->isChecked(), shown);
        EXPECT_EQ(graphicsEntity(multi)->IsShowOutLine(), shown);
    }
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"redrawall", L"redrawall"}));
}

// When the model is replaced the flag and the tick become what the model
// shows: set when one of its multi-meshes shows its frame lines.
TEST_F(FrameLines, FollowingAModelTakesTheFlagAndTheTickFromItsMultiMeshes) {
    struct Case {
        const char* what;
        // One multi-mesh is added for each entry, and the entry says whether it shows its lines.
        std::vector<bool> meshesShowing;
        bool shown;
    };
    // The last case mixes both states, so it fails if the flag is set only when all the meshes
    // show their lines.
    const Case cases[] = {
        {"no multi-mesh", {}, false},
        {"multi-meshes without lines shown", {false, false}, false},
        {"one of them showing its lines", {false, true}, true},
    };
    auto* checkBox = ribbon().findElementsById(33162).front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty model; meshes left from the case before would otherwise
        // count in the result.
        dbHostApplicationServices()->workingDatabase()->resetmodel();
        // The flag is the other way round first, as the replaced model left it.
        if (view().frameLinesShown() == c.shown) run(33162);
        // If the flag already had the expected value, the case would pass even when
        // FollowModelFrameLines did nothing. The first two cases expect false and so start from
        // true; the last expects true and starts from false.
        ASSERT_NE(view().frameLinesShown(), c.shown);
        // The plain box keeps the first case from being an empty model: there are entities to go
        // through, but no multi-mesh among them.
        addBox(RkGePoint(0, 0, 0), 2);
        // The meshes are set directly and not by the command, so the view's flag knows nothing of
        // them until it follows the model.
        for (bool showing : c.meshesShowing) graphicsEntity(addMultiMesh())->IsShowOutLine(showing);
        view().FollowModelFrameLines();
        EXPECT_EQ(view().frameLinesShown(), c.shown);
        EXPECT_EQ(checkBox->checked, c.shown);
    }
}

TEST_F(FrameLines, RecomputeAsksOnceThenShowsTheDialogAndCountsTheEntities) {
    const DbObjectId first = addBox(RkGePoint(0, 0, 0), 2);
    const DbObjectId second = addBox(RkGePoint(5, 0, 0), 2);
    const DbObjectId third = addBox(RkGePoint(10, 0, 0), 2);
    // Two of the three entities have outlines to lose, yet the question must come once and not
    // once for each. The first has none and must still get its outlines from the recompute.
    addOutline(second);
    addOutline(third);
    // Drawing gives the entities their graphics nodes, which the next line checks; the outlines
    // are later extracted from what was drawn.
    picture();
    for (const DbObjectId& id : {first, second, third}) ASSERT_NE(graphicsEntity(id)->gsNode(), nullptr);
    select({first, second, third});
    auto* recompute = ribbon().findElementsById(33163).front();
    // The button's state is brought up to date by this call, so it has to come after the selection
    // is changed, here and at the end of the test.
    view().UpdateRibbonStates();
    EXPECT_TRUE(recompute->enabled);

    // No keeps everything; the dialog is not shown.
    dialogs->queueAnswer(platform::IDNO);
    run(33163);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].text, L"是否覆盖原有框线？(不可恢复)");
    EXPECT_EQ(dialogs->shown()[0].caption, L"警告");
    EXPECT_EQ(dialogs->shown()[0].icon, platform::MB_ICONWARNING);
    // This is still the single part from addOutline, not an extracted set.
    EXPECT_EQ(outlineParts(second), 1);
    EXPECT_TRUE(progress.empty());

    // Yes, then the dialog's OK: the outlines are extracted again from the drawn boxes.
    dialogs->clear();
    // The answers are used in the order they are queued: the question comes first and the dialog
    // second.
    dialogs->queueAnswer(platform::IDYES);
    dialogs->queueAnswer(platform::IDOK);
    run(33163);
    ASSERT_EQ(dialogs->shown().size(), 2u);
    EXPECT_EQ(dialogs->shown()[1].templateId, 362);
    // The first entry gives the count of 3. Each entity is then announced with the number already
    // finished, so the texts run from 0/3 to 2/3; position 3 belongs to the regeneration, and -1
    // ends the progress.
    EXPECT_EQ(progress, (std::vector<RecordedProgress>{{0, 3, L""},
                                                        {0, 0, L"正在绘制框线(0/3)："},
                                                        {1, 0, L"正在绘制框线(1/3)："},
                                                        {2, 0, L"正在绘制框线(2/3)："},
                                                        {3, 0, L"正在重新生成模型..."},
                                                        {-1, 0, L""}}));
    // A cube's twelve edges are feature edges, found for every box.
    for (const DbObjectId& id : {first, second, third}) EXPECT_GT(outlineParts(id), 1);

    // The dialog cancelled: nothing runs.
    progress.clear();
    // Agreeing to overwrite is not enough to start the work, since the dialog can still be
    // cancelled after it.
    dialogs->queueAnswer(platform::IDYES);
    dialogs->queueAnswer(platform::IDCANCEL);
    run(33163);
    EXPECT_TRUE(progress.empty());

    select({});
    view().UpdateRibbonStates();
    EXPECT_FALSE(recompute->enabled);
}

TEST_F(FrameLines, TheRecomputeDialogKeepsAnyAngleItAcceptsForItsNextOpening) {
    // An angle as large as the field takes has 300 digits before the point
    // with two decimals: it is stored whole and shown again the next time.
    const DbObjectId box = addBox(RkGePoint(0, 0, 0), 2);
    // Nothing here gives the box an outline, so no overwrite question comes first and the one
    // action queued for each run meets the dialog itself.
    select({box});
    std::wstring shownNext;
    dialogs->queueAction([](QDialog& dialog) {
        auto* field = qobject_cast<QLineEdit*>(platform::ui::findControl(&dialog, placement_ids::kFrameLineAngle));
        ASSERT_NE(field, nullptr);
        // The field is emptied so that the typed angle is its whole text, whatever angle the
        // dialog opened with.
        field->clear();
        EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kFrameLineAngle, L"-1e300"));
        EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
    });
    run(33163);
    const std::wstring stored = platform::iniGetString(L"FRAMELINE", L"ANGLE", L"", configIni());
    // "-1", 300 more digits and ".00" make 305 characters. Only the two ends are compared below,
    // because 1e300 has no exact double and the digits between need not be zeros.
    ASSERT_EQ(stored.size(), std::wstring(L"-1").size() + 300 + std::wstring(L".00").size());
    EXPECT_EQ(stored.substr(0, 2), L"-1");
    EXPECT_EQ(stored.substr(stored.size() - 3), L".00");
    // Capturing by reference is fine here, as the action runs inside the run() below while
    // shownNext still exists. The dialog is cancelled because this opening is only for reading the
    // field.
    dialogs->queueAction([&shownNext](QDialog& dialog) {
        auto* field = qobject_cast<QLineEdit*>(platform::ui::findControl(&dialog, placement_ids::kFrameLineAngle));
        ASSERT_NE(field, nullptr);
        shownNext = field->text().toStdWString();
        EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDCANCEL));
    });
    run(33163);
    // The 305 stored characters are read back as a number and shown in the short exponent form, so
    // the text differs from the typed -1e300 while the value is the same.
    EXPECT_EQ(shownNext, L"-1e+300");
}

TEST_F(FrameLines, DeleteAsksAndClearsTheSelectionsOutlines) {
    const DbObjectId box = addBox(RkGePoint(0, 0, 0), 2);
    const DbObjectId other = addBox(RkGePoint(5, 0, 0), 2);
    addOutline(box);
    addOutline(other);

    // An empty selection only redraws.
    run(32997);
    // With nothing selected there is nothing to delete, so the question must not be asked.
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"redrawall"});

    // Only one of the two outlined boxes is selected; the other shows at the end that the command
    // keeps to the selection.
    select({box});
    dialogs->queueAnswer(platform::IDNO);
    run(32997);
    EXPECT_EQ(outlineParts(box), 1);
    // The run with the empty selection showed nothing, so this question is the first entry.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].text, L"是否删除框线？(不可恢复)");
    dialogs->queueAnswer(platform::IDYES);
    run(32997);
    // It must be 0 and not -1: the outlines are gone, but the entity keeps its geometry info.
    EXPECT_EQ(outlineParts(box), 0);
    EXPECT_EQ(outlineParts(other), 1);
}

}  // namespace

// The view's visibility commands: hide or show the selection, show all,
// isolate, temporary show-all, the relays to the panes and the update
// handlers of their buttons.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/view/CStrataviewView.h"

#include "platform/ui/RibbonBar.h"
#include "database/RkDbEntity.h"
#include "runtime/HvEdCommandLine.h"

namespace {

using Set = RecordingReceiver::Set;
using Lines = std::vector<std::wstring>;

class VisibilityCommands : public ViewCommandTest {
protected:
    std::vector<bool> visibility(const std::vector<DbObjectId>& ids) {
        std::vector<bool> shown;
        for (const DbObjectId& id : ids) shown.push_back(isVisible(id));
        return shown;
    }
    std::vector<DbObjectId> listed() {
        const HvDbObjectIdArray& list = view().shownByShowAll();
        std::vector<DbObjectId> ids;
        for (int32_t i = 0; i < list.length(); ++i) ids.push_back(list[i]);
        return ids;
    }
};

TEST_F(VisibilityCommands, AHalfVisibleSelectionIsHiddenThenShownAgainAndThePanesHear) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1);
    const DbObjectId c = addBox(RkGePoint(4, 0, 0), 1);
    hvedSHide(idArray({b}));
    select({a, b});
    run(32794);
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(takeLines(), Lines{L"redrawall"});
    run(33152);
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(panes.classes.sets, (std::vector<Set>{{2, ES_HIDE, 1}, {2, ES_HIDE, 0}}));
    EXPECT_EQ(panes.properties.sets, panes.classes.sets);
    EXPECT_EQ(ribbon().findElementsById(33152).front()->data, 32794);
    // Nothing selected: nothing changes.
    select({});
    takeLines();
    run(32794);
    EXPECT_TRUE(takeLines().empty());
    EXPECT_EQ(panes.classes.sets.size(), 2u);
}

TEST_F(VisibilityCommands, TemporaryShowAllRemembersExactlyTheHiddenEntities) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1);
    const DbObjectId c = addBox(RkGePoint(4, 0, 0), 1);
    hvedSHide(idArray({a, b}));
    select({});
    run(32797);
    EXPECT_TRUE(view().temporaryShowAll());
    EXPECT_EQ(listed(), (std::vector<DbObjectId>{a, b}));
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(selected(), (std::vector<DbObjectId>{a, b}));
    // Hiding a temporarily shown entity takes it off the list and leaves it shown.
    select({a});
    run(32794);
    EXPECT_EQ(listed(), std::vector<DbObjectId>{b});
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(panes.classes.sets, (std::vector<Set>{{1, ES_HIDE, 0}}));
    // Switching off hides the rest again and leaves them highlighted.
    select({});
    run(32797);
    EXPECT_FALSE(view().temporaryShowAll());
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(selected(), std::vector<DbObjectId>{b});
    EXPECT_EQ(takeLines(), (Lines{L"redrawall", L"redrawall", L"redrawall"}));
}

TEST_F(VisibilityCommands, AProjectOpenedWhileEntitiesAreShownForTheMomentKeepsNoneOfThem) {
    // An entity of the open project hidden, then shown for the moment.
    auto showFirstForTheMoment = [&] {
        HvDbObjectIdArray all;
        hvedDbGet(all);
        ASSERT_GT(all.length(), 1);
        hvedSHide(idArray({all[0]}));
        if (view().temporaryShowAll()) run(32797);
        run(32797);
        ASSERT_EQ(listed(), std::vector<DbObjectId>{all[0]});
    };
    auto visibleCount = [] {
        HvDbObjectIdArray all;
        hvedDbGet(all);
        int visible = 0;
        for (int32_t i = 0; i < all.length(); ++i) visible += isVisible(all[i]) ? 1 : 0;
        return visible;
    };
    openSample();
    const int entities = visibleCount();
    showFirstForTheMoment();
    // The project opened again replaces the model: the list goes with it
    // and the flag keeps its value, as after "显示全部".
    dialogs->queueAnswer(platform::IDNO);
    openSample();
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(view().temporaryShowAll());
    // Switching it off re-hides nothing of the new model.
    run(32797);
    EXPECT_FALSE(view().temporaryShowAll());
    EXPECT_EQ(visibleCount(), entities);
    // Neither does hiding a selection in the next project opened.
    showFirstForTheMoment();
    dialogs->queueAnswer(platform::IDNO);
    openSample();
    HvDbObjectIdArray all;
    hvedDbGet(all);
    select({all[1]});
    run(32794);
    EXPECT_FALSE(isVisible(all[1]));
    EXPECT_EQ(visibleCount(), entities - 1);
}

TEST_F(VisibilityCommands, ShowAllLetsTheClassTreeShowEverythingAndForgetsTheTemporaryList) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    hvedSHide(idArray({a}));
    run(32797);
    ASSERT_EQ(listed(), std::vector<DbObjectId>{a});
    run(32974);
    EXPECT_EQ(panes.calls.back(), L"show all");
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(view().temporaryShowAll());
    EXPECT_EQ(ribbon().findElementsById(33152).front()->data, 32974);
    // The split button now shows all; switching temporary show-all off re-hides nothing.
    run(33152);
    EXPECT_EQ(panes.calls.back(), L"show all");
    run(32797);
    EXPECT_TRUE(isVisible(a));
}

TEST_F(VisibilityCommands, IsolateHidesTheOthersAndEndingItShowsThemAgain) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1);
    const DbObjectId c = addBox(RkGePoint(4, 0, 0), 1);
    hvedCommand(L"redrawall");
    select({a});
    takeLines();
    run(32962);
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(takeLines(), Lines{L"redrawall"});
    CStrataviewView::CommandUi ui;
    ASSERT_TRUE(view().OnUpdateCommand(32962, ui));
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.checked);
    run(32962);
    EXPECT_EQ(visibility({a, b, c}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(panes.components.sets, (std::vector<Set>{{1, ES_ISOLATE, 1}, {1, ES_ISOLATE, 0}}));
    ASSERT_TRUE(view().OnUpdateCommand(32962, ui));
    EXPECT_FALSE(ui.checked);
}

TEST_F(VisibilityCommands, UpdateHandlersFollowTheSelectionAndItsHiddenState) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1);
    hvedSHide(idArray({b}));
    struct Case {
        int id;
        std::vector<DbObjectId> selection;
        bool enabled, checked, radio;
    };
    const Case cases[] = {
        {32794, {}, false, false, false},     {32794, {a}, true, false, false}, {32794, {b}, true, true, false},
        {32794, {a, b}, true, false, true},   {32962, {}, false, false, false}, {32962, {a, b}, false, false, false},
        {32853, {}, false, false, false},     {32853, {b}, true, false, false}, {32976, {}, false, false, false},
        {32976, {a}, true, false, false},
    };
    for (const Case& c : cases) {
        select(c.selection);
        CStrataviewView::CommandUi ui;
        ASSERT_TRUE(view().OnUpdateCommand(c.id, ui));
        EXPECT_EQ(ui.enabled, c.enabled) << c.id << " " << c.selection.size();
        EXPECT_EQ(ui.checked, c.checked) << c.id << " " << c.selection.size();
        EXPECT_EQ(ui.radio, c.radio) << c.id << " " << c.selection.size();
    }
    CStrataviewView::CommandUi ui;
    ASSERT_TRUE(view().OnUpdateCommand(32797, ui));
    EXPECT_FALSE(ui.checked);
    run(32797);
    ASSERT_TRUE(view().OnUpdateCommand(32797, ui));
    EXPECT_TRUE(ui.checked);
    EXPECT_FALSE(view().OnUpdateCommand(32803, ui));
    // After a command the ribbon's buttons show the states: switched off,
    // the re-hidden entity stays selected.
    auto states = [this](int id) {
        std::vector<std::pair<bool, bool>> shown;
        for (platform::ui::RibbonElement* element : ribbon().findElementsById(id))
            shown.emplace_back(element->enabled, element->checked);
        return shown;
    };
    select({});
    run(32797);
    ASSERT_FALSE(states(32797).empty());
    ASSERT_FALSE(states(32794).empty());
    for (const auto& state : states(32797)) EXPECT_FALSE(state.second);
    for (const auto& state : states(32794)) EXPECT_EQ(state, std::make_pair(true, true));
    select({a});
    run(32797);
    for (const auto& state : states(32797)) EXPECT_TRUE(state.second);
    for (const auto& state : states(32794)) EXPECT_EQ(state, std::make_pair(true, false));
}

}  // namespace

namespace {

// As a user tries it on the sample: select all, hide, show all, then colour
// and transparency of the selection. Hiding and colouring change the picture;
// showing again and transparency are checked on the entities, since the
// scene does not yet show entities shown again or a changed transparency.
TEST_F(VisibilityCommands, OnTheSampleHideShowAllColourAndTransparencyAct) {
    openSample();
    run(32827);
    run(32782);
    const std::vector<DbObjectId> all = selected();
    ASSERT_GE(all.size(), 10u);
    const QImage selectedPicture = picture();
    run(32794);
    EXPECT_GT(differingPixels(selectedPicture, pictureChangedFrom(selectedPicture, 1000)), 1000);
    for (const DbObjectId& id : all) EXPECT_FALSE(isVisible(id));
    run(32974);
    for (const DbObjectId& id : all) EXPECT_TRUE(isVisible(id));

    for (platform::ui::RibbonElement* element : ribbon().findElementsById(32799)) element->color = 0x000000FF;
    const QImage before = picture();
    run(32799);
    EXPECT_GT(differingPixels(before, pictureChangedFrom(before, 1000)), 1000);
    for (platform::ui::RibbonElement* element : ribbon().findElementsById(32800)) element->position = 80;
    run(32800);
    for (const DbObjectId& id : all) EXPECT_EQ(RkDbEntity::cast(id.object())->transparency(), 80);
}

}  // namespace

// The pane group: which panes a mode switch deactivates, activates and
// resizes, in which order, and which pane windows it shows.
#include "viewer/shell/PaneGroup.h"

#include "viewer/panes/CFieldscopeBaseCtrl.h"

#include "platform/ui/UiApplication.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A pane that records the group's calls in a log shared with the others.
class GroupRecordingPane : public CFieldscopeBaseCtrl {
public:
    GroupRecordingPane(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void SetLinkMode(int32_t mode, int32_t divisor, int32_t value) override {
        mLog.push_back(mName + " mode " + std::to_string(mode) + " " + std::to_string(divisor) + " " +
                       std::to_string(value));
        CFieldscopeBaseCtrl::SetLinkMode(mode, divisor, value);
    }
    void LayoutLinked(int32_t width, int32_t divisor) override {
        mLog.push_back(mName + " resize " + std::to_string(width) + " " + std::to_string(divisor));
    }

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

TEST(PaneGroup, SwitchingModesDeactivatesActivatesLastFirstAndResizesLastFirst) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    std::vector<std::string> log;
    struct Member {
        const char* name;
        uint32_t mask;
    };
    const Member members[] = {{"tree", 1}, {"roam", 0x800}, {"points", 0x801}, {"grid", 1}};
    std::vector<std::unique_ptr<GroupRecordingPane>> panes;
    std::vector<std::unique_ptr<QWidget>> windows;
    PaneGroup group;
    for (const Member& member : members) {
        panes.push_back(std::make_unique<GroupRecordingPane>(member.name, log));
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->show();
        group.Add(panes.back().get(), windows.back().get(), member.mask);
    }
    EXPECT_EQ(group.Mode(), 0u);

    struct Step {
        uint32_t mode;
        int result;
        std::vector<std::string> calls;
        std::vector<bool> shown;  // per member
    };
    const Step steps[] = {
        // Every pane starts active, so the first switch deactivates the ones outside the mode.
        {0x800, 1,
         {"tree mode 0 0 2048", "grid mode 0 0 2048", "points mode 1 1 2048", "roam mode 1 1 2048",
          "points resize 100 100", "roam resize 100 100"},
         {false, true, true, false}},
        {0x800, 0, {}, {false, true, true, false}},
        {1, 1,
         {"roam mode 0 0 1", "grid mode 1 1 1", "points mode 1 1 1", "tree mode 1 1 1", "grid resize 100 100",
          "points resize 100 100", "tree resize 100 100"},
         {true, false, true, true}},
        // A mode no pane takes part in deactivates the active ones only.
        {0x10, 1, {"tree mode 0 0 16", "points mode 0 0 16", "grid mode 0 0 16"}, {false, false, false, false}},
    };
    for (const Step& step : steps) {
        log.clear();
        EXPECT_EQ(group.SetMode(step.mode), step.result) << step.mode;
        EXPECT_EQ(group.Mode(), step.mode);
        EXPECT_EQ(log, step.calls) << step.mode;
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(!windows[i]->isHidden(), step.shown[i]) << step.mode << " " << members[i].name;
    }
    log.clear();
    ASSERT_EQ(group.SetMode(1), 1);
    const std::vector<CFieldscopeBaseCtrl*> active = {panes[0].get(), panes[2].get(), panes[3].get()};
    EXPECT_EQ(group.ActiveClients(), active);
}

// The windows a mode switch hid come back with their mode; a window the user
// closed stays closed through a switch away and back, and one the user
// shows again goes and comes back with its mode once more.
TEST(PaneGroup, AWindowTheUserClosedStaysClosedThroughAModeAndBack) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    std::vector<std::string> log;
    GroupRecordingPane tree("tree", log), grid("grid", log), roam("roam", log);
    QWidget treeWindow, gridWindow, roamWindow;
    for (QWidget* window : {&treeWindow, &gridWindow, &roamWindow}) window->show();
    PaneGroup group;
    group.Add(&tree, &treeWindow, 1);
    group.Add(&grid, &gridWindow, 1);
    group.Add(&roam, &roamWindow, 0x800);
    ASSERT_EQ(group.SetMode(1), 1);
    ASSERT_TRUE(roamWindow.isHidden());
    gridWindow.close();
    struct Step {
        uint32_t mode;
        bool treeShown, gridShown, roamShown;
    };
    const Step steps[] = {{0x800, false, false, true}, {1, true, false, false}};
    for (const Step& step : steps) {
        ASSERT_EQ(group.SetMode(step.mode), 1);
        EXPECT_EQ(!treeWindow.isHidden(), step.treeShown) << step.mode;
        EXPECT_EQ(!gridWindow.isHidden(), step.gridShown) << step.mode;
        EXPECT_EQ(!roamWindow.isHidden(), step.roamShown) << step.mode;
    }
    gridWindow.show();
    ASSERT_EQ(group.SetMode(0x800), 1);
    EXPECT_TRUE(gridWindow.isHidden());
    ASSERT_EQ(group.SetMode(1), 1);
    EXPECT_FALSE(gridWindow.isHidden());
}

}  // namespace

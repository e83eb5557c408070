/*
 * Checks how the scene manager keeps its current axis, action and frame, and what it tells
 * observers when they change. A NotificationSpy registered for each test records what it hears as
 * a kind and an entity, and take() hands over the list and empties it, so each expectation covers
 * the calls since the previous one. Outside a transaction changes are heard at once; inside one
 * they are held back and merged when it is committed. When something selected is removed, the
 * selection falls back to the manager's default axis and action.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvTimeAxis.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Heard = std::vector<std::pair<int, RkDbEntity*>>;

// Builds an axis with its actions in the given order, so the position in the list is the index the
// tests use. The tests hand the axis to the manager and do not delete it themselves.
HvTimeAxis* newAxis(const wchar_t* name, std::initializer_list<const wchar_t*> actions) {
    auto* axis = new HvTimeAxis();
    axis->SetName(name);
    for (const wchar_t* actionName : actions) {
        auto* action = new HvAction();
        action->SetName(actionName);
        axis->Insert(action);
    }
    return axis;
}

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override { mManager.RegisterOb(&mSpy); }
    // The spy is declared after the manager and so destroyed before it; unregistering here keeps
    // the manager from holding a pointer to it.
    void TearDown() override { mManager.RemoveOb(&mSpy); }

    HvSceneManager mManager;
    NotificationSpy mSpy;
};

TEST_F(SceneManagerTest, ANewManagerWorksOnItsDefaultAxisAndAction) {
    EXPECT_EQ(mManager.GetTimeAxisSize(), 0);
    HvTimeAxis* axis = mManager.GetCurrentTimeAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(mManager.GetActionSize(), 1);
    EXPECT_EQ(mManager.GetCurrentAction(), axis->GetAction(0));
    EXPECT_EQ(mManager.GetCurretFrame(), nullptr);
    EXPECT_EQ(mManager.GetFrameSize(), 0);

    // The default axis is not part of the list, so the list is empty and neither index exists:
    // both calls change nothing and tell nobody.
    mManager.SetCurrentTimeAxis(-1);
    mManager.SetCurrentTimeAxis(0);
    EXPECT_TRUE(mSpy.take().empty());
    EXPECT_EQ(mManager.GetCurrentTimeAxis(), axis);

    // Frames go to the default action.
    ASSERT_NE(mManager.InsertCrucialFrame(10), nullptr);
    EXPECT_EQ(mSpy.take(), (Heard{{32, axis}}));
    EXPECT_EQ(mManager.GetFrameSize(), 1);
}

TEST_F(SceneManagerTest, OutsideATransactionEveryChangeIsAnnouncedAtOnce) {
    HvTimeAxis* first = newAxis(L"first", {L"Stage", L"Other"});
    HvTimeAxis* byDefault = mManager.GetCurrentTimeAxis();
    EXPECT_FALSE(mManager.AddTimeAxis(nullptr));
    EXPECT_FALSE(mManager.AddTimeAxis(byDefault));
    ASSERT_TRUE(mManager.AddTimeAxis(first));
    EXPECT_FALSE(mManager.AddTimeAxis(first));
    // The three refused additions are silent. The accepted one names the current axis, not the
    // axis that was added.
    EXPECT_EQ(mSpy.take(), (Heard{{32, byDefault}}));

    mManager.SetCurrentTimeAxis(0);
    EXPECT_TRUE(first->IsCurrent());
    EXPECT_EQ(mSpy.take(), (Heard{{64, first}}));
    mManager.SetCurrentAction(1);
    EXPECT_TRUE(first->GetAction(1)->IsCurrent());
    EXPECT_EQ(mManager.GetCurrentAction(), first->GetAction(1));
    mManager.InsertCrucialFrame(20);
    EXPECT_EQ(mSpy.take(), (Heard{{64, first}, {32, first}}));

    mManager.SetCurrentFrame(5);
    EXPECT_EQ(mSpy.take(), (Heard{{64, first}, {16, first}}));
    ASSERT_NE(mManager.GetCurretFrame(), nullptr);
    EXPECT_TRUE(mManager.GetCurretFrame()->IsCurrent());
    EXPECT_EQ(mManager.GetCurrentPos(), 5u);
    // Position 99 has no frame, so none is selected afterwards, yet the move is still announced
    // with both kinds.
    mManager.SetCurrentFrame(99);
    EXPECT_EQ(mManager.GetCurretFrame(), nullptr);
    EXPECT_EQ(mSpy.take(), (Heard{{64, first}, {16, first}}));

    mManager.LockAction_All(true);
    // A change to all actions carries no entity, while one to the current action names its axis.
    EXPECT_EQ(mSpy.take(), (Heard{{64, nullptr}}));
    EXPECT_TRUE(first->GetAction(0)->IsLock());
    EXPECT_TRUE(mManager.IsActionLock());
    mManager.ActionVisible_All(false);
    EXPECT_EQ(mSpy.take(), (Heard{{64, nullptr}}));
    EXPECT_FALSE(first->GetAction(1)->IsVisible());
    mManager.LockAction(false);
    mManager.ActionVisible(true);
    EXPECT_EQ(mSpy.take(), (Heard{{64, first}, {64, first}}));
    EXPECT_FALSE(mManager.IsActionLock());

    // Binding default ids tells nobody.
    EXPECT_TRUE(mManager.BindDefaultID(idArray({}), 0));
    EXPECT_FALSE(mManager.BindDefaultID(idArray({}), 2));
    EXPECT_TRUE(mSpy.take().empty());
}

TEST_F(SceneManagerTest, ACommitAnnouncesWhatItCollected) {
    struct Case {
        const char* name;
        std::function<void(HvSceneManager&)> changes;
        std::vector<int> kinds;
    };
    // The rows share one manager, so each starts from the state the earlier ones left. Kind 64
    // takes the place of 32 when both were collected, several changes of one kind are heard once,
    // and 16 still follows 64.
    const Case cases[] = {
        {"nothing", [](HvSceneManager&) {}, {}},
        {"axis added and made current",
         [](HvSceneManager& m) {
             m.AddTimeAxis(newAxis(L"a", {}));
             m.SetCurrentTimeAxis(m.GetTimeAxisSize() - 1);
         },
         {64}},
        {"three actions",
         [](HvSceneManager& m) {
             for (int i = 0; i < 3; ++i) m.AddAction(new HvAction());
         },
         {32}},
        {"current frame", [](HvSceneManager& m) { m.SetCurrentFrame(0); }, {64, 16}},
        {"current frame and a structure change",
         [](HvSceneManager& m) {
             m.InsertCrucialFrame(4);
             m.SetCurrentFrame(0);
         },
         {64, 16}},
        {"all actions locked", [](HvSceneManager& m) { m.LockAction_All(true); }, {64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second begin does not nest: the single commit below ends the transaction.
        mManager.BeginTransaction();
        mManager.BeginTransaction();
        c.changes(mManager);
        EXPECT_TRUE(mSpy.heard.empty());
        mManager.CommitTransaction();
        std::vector<int> kinds;
        for (const auto& [kind, entity] : mSpy.take()) {
            kinds.push_back(kind);
            EXPECT_EQ(entity, mManager.GetCurrentTimeAxis());
        }
        EXPECT_EQ(kinds, c.kinds);
        // The transaction is over: the next change is heard at once.
        mManager.AddAction(new HvAction());
        EXPECT_EQ(mSpy.take().size(), 1u);
    }
}

TEST_F(SceneManagerTest, ActionsAreFoundByNameWithoutRegardToCase) {
    mManager.AddTimeAxis(newAxis(L"axis", {L"Stage One", L"stage two", L"Stage One"}));
    mManager.SetCurrentTimeAxis(0);
    // Two actions match here and the first one's index is returned. A part of a name does not
    // match, and null gives -1.
    EXPECT_EQ(mManager.GetActionIndex(L"STAGE ONE"), 0);
    EXPECT_EQ(mManager.GetActionIndex(L"Stage Two"), 1);
    EXPECT_EQ(mManager.GetActionIndex(L"Stage"), -1);
    EXPECT_EQ(mManager.GetActionIndex(nullptr), -1);
}

TEST_F(SceneManagerTest, RemovingWhatIsSelectedSelectsTheDefaults) {
    HvTimeAxis* byDefault = mManager.GetCurrentTimeAxis();
    HvAction* defaultAction = mManager.GetCurrentAction();
    auto expectDefaults = [&]() {
        EXPECT_EQ(mManager.GetCurrentTimeAxis(), byDefault);
        EXPECT_EQ(mManager.GetCurrentAction(), defaultAction);
        EXPECT_EQ(mManager.GetCurretFrame(), nullptr);
    };

    // The current axis.
    mManager.AddTimeAxis(newAxis(L"a", {L"x"}));
    mManager.SetCurrentTimeAxis(0);
    EXPECT_TRUE(mManager.RemoveTimeAxis(0));
    expectDefaults();
    EXPECT_FALSE(mManager.RemoveTimeAxis(0));

    // An axis that holds the current action, though another axis is current.
    mManager.AddTimeAxis(newAxis(L"a", {L"x"}));
    mManager.AddTimeAxis(newAxis(L"b", {L"y"}));
    mManager.SetCurrentTimeAxis(0);
    mManager.SetCurrentAction(0);
    // The action of axis a stays current while b is the current axis, so removing a resets both
    // and b loses its selection though it was not removed.
    mManager.SetCurrentTimeAxis(1);
    HvTimeAxis* kept = mManager.GetCurrentTimeAxis();
    EXPECT_TRUE(mManager.RemoveTimeAxis(0));
    expectDefaults();
    EXPECT_FALSE(kept->IsCurrent());

    // The current frame, and the current action.
    mManager.SetCurrentTimeAxis(0);
    mManager.SetCurrentAction(0);
    mManager.InsertCrucialFrame(5);
    mManager.InsertCrucialFrame(9);
    mManager.SetCurrentFrame(7);
    ASSERT_NE(mManager.GetCurretFrame(), nullptr);
    // Removing the frame clears the whole selection, so axis and action have to be chosen again
    // before the next step.
    EXPECT_TRUE(mManager.RemoveFrame(1));
    expectDefaults();
    mManager.SetCurrentTimeAxis(0);
    mManager.SetCurrentAction(0);
    mManager.SetCurrentFrame(1);
    EXPECT_TRUE(mManager.RemoveAction(0));
    expectDefaults();

    // Everything of the list.
    mManager.AddTimeAxis(newAxis(L"c", {L"z"}));
    mManager.SetCurrentTimeAxis(1);
    mManager.SetCurrentAction(0);
    ASSERT_STREQ(mManager.GetCurrentAction()->GetName(), L"z");
    EXPECT_TRUE(mManager.RemoveAllTimeAxis());
    expectDefaults();
    EXPECT_EQ(mManager.GetTimeAxisSize(), 0);

    // Removing the default action leaves no current action: frame operations refuse.
    EXPECT_TRUE(mManager.RemoveAllAction());
    EXPECT_EQ(mManager.GetCurrentAction(), nullptr);
    EXPECT_EQ(mManager.GetActionSize(), 0);
    mSpy.take();
    EXPECT_EQ(mManager.InsertCrucialFrame(3), nullptr);
    EXPECT_EQ(mManager.InsertBlankFrame(3), nullptr);
    EXPECT_FALSE(mManager.MoveFrame(0, 1));
    EXPECT_FALSE(mManager.RemoveFrame(0));
    // -1 tells a missing action from an action without frames, which gives 0.
    EXPECT_EQ(mManager.GetFrameSize(), -1);
    HvFrame* before = nullptr;
    HvFrame* after = nullptr;
    EXPECT_FALSE(mManager.GetCrucialFrame(1, before, after));
    mManager.SetCurrentFrame(1);
    mManager.LockAction(true);
    EXPECT_TRUE(mSpy.take().empty());
}

TEST_F(SceneManagerTest, ObserversHearInRegistrationOrderUntilRemoved) {
    NotificationSpy second;
    mManager.RegisterOb(nullptr);
    mManager.RegisterOb(&second);
    // Registering twice makes two entries: the observer hears each notification twice, and one
    // RemoveOb takes away one entry only. Null is ignored both ways.
    mManager.RegisterOb(&second);
    mManager.NotifyOb(kCommandType8, nullptr);
    EXPECT_EQ(mSpy.take().size(), 1u);
    EXPECT_EQ(second.take().size(), 2u);
    mManager.RemoveOb(&second);
    mManager.RemoveOb(nullptr);
    mManager.NotifyOb(kCommandType8, nullptr);
    EXPECT_EQ(second.take().size(), 1u);
    EXPECT_EQ(mSpy.take(), (Heard{{8, nullptr}}));
    // The last entry is removed because `second` ends with this test while the manager lives on in
    // the fixture.
    mManager.RemoveOb(&second);
    // The subject's own form tells nobody.
    mManager.NotifyOb(kCommandType8);
    EXPECT_TRUE(mSpy.take().empty());
    EXPECT_TRUE(second.take().empty());
}

}  // namespace

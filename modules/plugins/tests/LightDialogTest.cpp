/*
 * Drives the light commands and the dialog of EDITLIGHT through its real controls and reads the
 * effect back from the lights in the working database. ADDTHREELIGHT makes the main, back and fill
 * lights, and EDITLIGHT then opens a dialog that stays on screen after the command returns, so a
 * test can click in it. A change in the dialog goes straight to the light and triggers a redraw,
 * which the tests see through takeHandedOver(). Message boxes are answered by a modal responder
 * that also keeps their texts. The Qt application must exist before any of this.
 */
#include "PluginsTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/RkGsView.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/QtPromptSink.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSpLight.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using platform::ui::Dialog;

// Control ids of the light dialog used here.
constexpr int kMainX = 4009;
// A colour component has two controls: the field that holds the text and the spin button that
// changes it. Tests click the second and read the first.
constexpr int kMainDiffuseR = 4022;
constexpr int kMainDiffuseRSpin = 4045;
constexpr int kMainDiffuseG = 4025;
constexpr int kMainDiffuseGSpin = 4048;
constexpr int kFillType = 4091;
constexpr int kStep = 4021;
constexpr int kApplyStep = 4015;
constexpr int kReset = 4093;

class LightDialogTest : public PluginsTest {
protected:
    // The application comes first because Qt widgets cannot be made without one. The sink is
    // replaced only after the module has loaded.
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        PluginsTest::SetUp();
        ASSERT_TRUE(loadSolidpanel());
        mPreviousSink = platform::setPromptSink(std::make_shared<platform::ui::QtPromptSink>(nullptr));
    }
    void TearDown() override {
        platform::setPromptSink(mPreviousSink);
        PluginsTest::TearDown();
    }

    // The light dialogs on screen.
    static std::vector<Dialog*> shownLightDialogs() {
        std::vector<Dialog*> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The visibility check leaves out dialogs that are closed but not yet deleted, which
            // Qt still lists among the top-level widgets.
            if (widget->objectName() == QStringLiteral("CDialogLightEdit") && widget->isVisible())
                dialogs.push_back(dynamic_cast<Dialog*>(widget));
        }
        return dialogs;
    }
    // Runs EDITLIGHT and answers the dialog it opened.
    Dialog* openDialog() {
        // Counting before and after shows that the command opened exactly one dialog, whatever was
        // on screen already.
        const size_t before = shownLightDialogs().size();
        EXPECT_EQ(hvedCommand(L"EDITLIGHT"), kHvedCommandRan);
        std::vector<Dialog*> dialogs = shownLightDialogs();
        EXPECT_EQ(dialogs.size(), before + 1);
        return dialogs.empty() ? nullptr : dialogs.back();
    }
    static HvSpLight* lightOf(const DbObjectId& id) { return HvSpLight::cast(id.object()); }
    // Serves for the ambient, diffuse and specular values as well, since a light returns these as
    // points too. The tolerance allows for rounding.
    static void expectPoint(const RkGePoint& point, double x, double y, double z) {
        EXPECT_NEAR(point.x, x, 1e-9);
        EXPECT_NEAR(point.y, y, 1e-9);
        EXPECT_NEAR(point.z, z, 1e-9);
    }

    std::shared_ptr<platform::ui::ModalResponder> mResponder = std::make_shared<platform::ui::ModalResponder>();
    // Must stay below mResponder: members are built in order of declaration and destroyed in
    // reverse, so the responder exists for the whole life of this scope.
    platform::ui::ScopedModalResponder mScoped{mResponder};
    std::shared_ptr<platform::PromptSink> mPreviousSink;
};

TEST_F(LightDialogTest, ThreeLightsAroundAModelOfLightsOnlyStandAroundTheDefaultBox) {
    // One light keeps the model from being empty and yet gives the command no body to arrange the
    // new lights around.
    addLight({50, 50, 50});
    world().take();
    EXPECT_EQ(hvedCommand(L"ADDTHREELIGHT"), kHvedCommandRan);
    EXPECT_TRUE(world().matching(L"model").empty()) << "no redrawall follows";

    struct Expected {
        DbObjectId id;
        RkGePoint position;
        uint8_t red, green, blue;
        // One number per kind of light is enough, because its three components are equal.
        double ambient, diffuse, specular;
    };
    // The main light's place fits a box from 0 to 1 on each axis: lowest x and y are 0, and the
    // top 1 plus the height 1 gives z 2.
    const Expected lights[] = {
        {workingDb()->getMainLight(), {0, 0, 2}, 0, 255, 0, 0.3, 0.3, 0.1},
        {workingDb()->getBackLight(), {1.0 / 3, 2, 1.5}, 255, 0, 0, 0, 0.3, 0.03},
        {workingDb()->getSuppLight(), {1, 0, 1.5}, 0, 0, 255, 0, 0.3, 0.03},
    };
    int32_t previous = 0;
    for (const Expected& e : lights) {
        HvSpLight* light = lightOf(e.id);
        ASSERT_NE(light, nullptr);
        // Ids grow as objects are added, so rising ids show the order of creation. Starting from 0
        // also requires the first id to be positive.
        EXPECT_GT(e.id.asIntId(), previous) << "made in the order main, back, fill";
        previous = e.id.asIntId();
        expectPoint(light->GetPosition(), e.position.x, e.position.y, e.position.z);
        EXPECT_EQ(light->GetLightType(), kPointLight);
        EXPECT_EQ(light->color().red(), e.red);
        EXPECT_EQ(light->color().green(), e.green);
        EXPECT_EQ(light->color().blue(), e.blue);
        expectPoint(light->GetLightAmbint(), e.ambient, e.ambient, e.ambient);
        expectPoint(light->GetLightDiffuse(), e.diffuse, e.diffuse, e.diffuse);
        expectPoint(light->GetLightSpe(), e.specular, e.specular, e.specular);
    }

    // An empty model gets no lights.
    hvedCommand(L"earseall");
    // Read after the erasing, so the comparison shows that the command left the entry as it found
    // it.
    const DbObjectId main = workingDb()->getMainLight();
    hvedCommand(L"ADDTHREELIGHT");
    EXPECT_EQ(workingDb()->getMainLight(), main);
}

TEST_F(LightDialogTest, SpinsMoveByTheStepAndEveryChangeIsAppliedAtOnce) {
    addBox({0, 0, 0});
    hvedCommand(L"ADDTHREELIGHT");
    // Ids are kept instead of pointers, and lightOf fetches the light again for each check.
    const DbObjectId main = workingDb()->getMainLight();
    const DbObjectId fill = workingDb()->getSuppLight();
    Dialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->templateId(), 4003);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("EditDialog"));
    EXPECT_EQ(dialog->itemText(kMainDiffuseR), QStringLiteral("0.3"));
    EXPECT_EQ(dialog->itemText(kStep), QStringLiteral("100"));
    EXPECT_EQ(dialog->itemText(kFillType), QStringLiteral("点光源"));

    // The upper arrow adds the step, the lower one takes it away.
    world().take();
    // A delta of -1 is the upper arrow: 0.3 + 100 = 100.3. The light is checked without pressing
    // OK, since the change is applied at once.
    ASSERT_TRUE(platform::ui::clickSpin(*dialog, kMainDiffuseRSpin, -1));
    EXPECT_EQ(dialog->itemText(kMainDiffuseR), QStringLiteral("100.3"));
    EXPECT_NEAR(lightOf(main)->GetLightDiffuse().x, 100.3, 1e-9);
    EXPECT_FALSE(takeHandedOver().empty()) << "the lights are redrawn";
    // Angles of 0 leave the light's transform a pure translation to its
    // position (the box stands on z 0 to 10: main light at max z + dz).
    RkGeMatrix placement;
    placement.setTranslation(RkGeVector(-5, -5, 20));
    EXPECT_TRUE(lightOf(main)->GetHvDbShapeEntityMartix() == placement);
    // The lower arrow gives 0.3 - 100 = -99.7; the value is not held at 0.
    ASSERT_TRUE(platform::ui::clickSpin(*dialog, kMainDiffuseGSpin, +1));
    EXPECT_EQ(dialog->itemText(kMainDiffuseG), QStringLiteral("-99.7"));
    EXPECT_NEAR(lightOf(main)->GetLightDiffuse().y, -99.7, 1e-9);

    // A new step takes effect through "步长应用", which applies nothing itself.
    dialog->setItemText(kStep, QStringLiteral("0.1"));
    // Clears the record, so that the empty result after the click shows that applying the step
    // redraws nothing.
    world().take();
    ASSERT_TRUE(platform::ui::clickItem(*dialog, kApplyStep));
    EXPECT_TRUE(takeHandedOver().empty());
    // 100.3 + 0.1 = 100.4: the new step is in use and the earlier value was kept.
    ASSERT_TRUE(platform::ui::clickSpin(*dialog, kMainDiffuseRSpin, -1));
    EXPECT_NEAR(lightOf(main)->GetLightDiffuse().x, 100.4, 1e-9);

    // A text that is not a number is refused with a message and changes nothing.
    dialog->setItemText(kStep, QStringLiteral("ten"));
    ASSERT_TRUE(platform::ui::clickItem(*dialog, kApplyStep));
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(mResponder->shown().empty());
    EXPECT_EQ(mResponder->shown().back().text, L"请输入一个数字。");
    dialog->setItemText(kStep, QStringLiteral("0.1"));

    // Choosing "聚光灯" for the fill light makes it a spot light and redraws.
    auto* combo = qobject_cast<QComboBox*>(dialog->item(kFillType));
    ASSERT_NE(combo, nullptr);
    world().take();
    combo->setCurrentIndex(1);
    // In Qt setCurrentIndex does not send activated, which is reserved for a choice by the user,
    // so the signal is emitted by hand.
    emit combo->activated(1);
    EXPECT_EQ(lightOf(fill)->GetLightType(), kSpotLight);
    EXPECT_FALSE(takeHandedOver().empty());

    // "重置" puts the main light opposite the first view's up vector.
    RkGsView* view = hvgsGetGsView(0, 0);
    ASSERT_NE(view, nullptr);
    // With the up vector at (0, 0, 1), the light's expected place is its opposite, (0, 0, -1).
    view->setView(RkGePoint(0, -10, 0), RkGePoint(0, 0, 0), RkGeVector(0, 0, 1), 0, 0, 0);
    ASSERT_TRUE(platform::ui::clickItem(*dialog, kReset));
    expectPoint(lightOf(main)->GetPosition(), 0, 0, -1);
    // Resetting must refresh the fields as well as the light.
    EXPECT_EQ(dialog->itemText(kMainX + 0).toDouble(), 0);

    // OK closes the dialog for good.
    QPointer<Dialog> guard(dialog);
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    platform::ui::processPendingEvents();
    // An object deleted with deleteLater waits for a DeferredDelete event, which plain event
    // processing may hold back when no event loop is running. Sending it here lets the guard turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(LightDialogTest, AfterTheWorkingDatabaseChangedTheDialogAppliesNothing) {
    addBox({0, 0, 0});
    hvedCommand(L"ADDTHREELIGHT");
    const DbObjectId main = workingDb()->getMainLight();
    Dialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    HvDbDatabase other;
    HvDbDatabase* saved = workingDb();
    dbHostApplicationServices()->setWorkingDatabase(&other);
    // The click itself works, but the light belongs to the database that is no longer current. It
    // must keep 0.3 and not become 100.3.
    ASSERT_TRUE(platform::ui::clickSpin(*dialog, kMainDiffuseRSpin, -1));
    // Put back before the light is read and before other leaves scope, so that the working
    // database never points to a destroyed object.
    dbHostApplicationServices()->setWorkingDatabase(saved);
    EXPECT_NEAR(lightOf(main)->GetLightDiffuse().x, 0.3, 1e-9);

    // Unloading the module closes the dialogs it opened.
    QPointer<Dialog> guard(dialog);
    // No events are processed after this, so the dialog must already be deleted when the unloading
    // returns.
    unloadSolidpanel();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(LightDialogTest, WithoutLightsTheDialogShowsZerosAndChangesNothing) {
    addBox({0, 0, 0});
    Dialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->itemText(kMainX), QStringLiteral("0"));
    EXPECT_EQ(dialog->itemText(kFillType), QStringLiteral("平行光源"));
    world().take();
    // The spin of the main light's x. The field goes from 0 to 100 by the default step, but with
    // no light to change nothing is redrawn.
    ASSERT_TRUE(platform::ui::clickSpin(*dialog, 4004, -1));
    EXPECT_EQ(dialog->itemText(kMainX), QStringLiteral("100"));
    EXPECT_TRUE(takeHandedOver().empty());
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDCANCEL));
}

}  // namespace

// The scene lights of the program, added with "ADDTHREELIGHT" and changed in
// the light dialog of "EDITLIGHT" as a user does (a spin arrow, a light type
// chosen): every change shows in the view's scene at once, the light drawn
// anew with the dialog's values.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "platform/os/Prompt.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"

#include <osg/LightSource>
#include <osg/NodeVisitor>

#include <QApplication>
#include <QComboBox>

namespace {

// Control ids of the light dialog.
constexpr int kMainDiffuseRSpin = 4045;
constexpr int kMainType = 4090;
constexpr int kStep = 4021;
constexpr int kApplyStep = 4015;

// The lights of the light sources below a node.
class LightsBelow : public osg::NodeVisitor {
public:
    LightsBelow() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::LightSource& source) override {
        if (source.getLight()) lights.push_back(source.getLight());
        traverse(source);
    }
    std::vector<const osg::Light*> lights;
};

class LightEditInView : public InteractionTest {
protected:
    // The lights the scene draws for the entity.
    static std::vector<const osg::Light*> sceneLightsOf(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return {};
        RkDbEntity* entity = RkDbEntity::cast(object);
        auto* node = entity ? dynamic_cast<RkGsOsgNode*>(entity->gsNode()) : nullptr;
        osg::Group* group = node ? node->getOsgGroup() : nullptr;
        object->close();
        LightsBelow visitor;
        if (group) group->accept(visitor);
        return visitor.lights;
    }
    static platform::ui::Dialog* shownLightDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("CDialogLightEdit") && widget->isVisible())
                return dynamic_cast<platform::ui::Dialog*>(widget);
        }
        return nullptr;
    }
};

TEST_F(LightEditInView, EveryChangeInTheLightDialogShowsInTheScenesLightAtOnce) {
    hvedCommand(L"ADDTHREELIGHT");
    hvedCommand(L"redrawall");
    const DbObjectId main = dbHostApplicationServices()->workingDatabase()->getMainLight();
    ASSERT_FALSE(main.isNull());
    std::vector<const osg::Light*> lights = sceneLightsOf(main);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_FLOAT_EQ(lights[0]->getDiffuse().x(), 0.3f);
    EXPECT_EQ(lights[0]->getPosition().w(), 1.0f) << "a point light";

    hvedCommand(L"EDITLIGHT");
    platform::ui::Dialog* dialog = shownLightDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setItemText(kStep, QStringLiteral("0.25"));
    ASSERT_TRUE(platform::ui::clickItem(*dialog, kApplyStep));
    // The upper arrow beside the main light's diffuse red.
    ASSERT_TRUE(platform::ui::clickSpin(*dialog, kMainDiffuseRSpin, -1));
    ASSERT_TRUE(waitFor([&] {
        lights = sceneLightsOf(main);
        return lights.size() == 1 && lights[0]->getDiffuse().x() > 0.5f;
    })) << "the scene's light kept its diffuse red";
    EXPECT_FLOAT_EQ(lights[0]->getDiffuse().x(), 0.55f);
    EXPECT_FLOAT_EQ(lights[0]->getDiffuse().y(), 0.3f);

    // "平行光源" for the main light: a directional light at its position.
    auto* combo = qobject_cast<QComboBox*>(dialog->item(kMainType));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    ASSERT_TRUE(waitFor([&] {
        lights = sceneLightsOf(main);
        return lights.size() == 1 && lights[0]->getPosition().w() == 0.0f;
    })) << "the scene's light stayed a point light";
    EXPECT_FLOAT_EQ(lights[0]->getDiffuse().x(), 0.55f);
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    platform::ui::processPendingEvents();
}

}  // namespace

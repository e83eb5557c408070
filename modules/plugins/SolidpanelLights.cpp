// The scene-light commands of Solidpanel: the three lights around the model
// and the light-editing dialog.

#include "modules/plugins/CDialogLightEdit.h"
#include "modules/plugins/SolidpanelCommands.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbExtents.h"
#include "geometry/RkGePoint.h"
#include "shapes/HvSpLight.h"

#include <QApplication>
#include <QPointer>

#include <vector>

namespace {

// The light dialogs still open; the module closes them when it unloads.
std::vector<QPointer<CDialogLightEdit>>& openLightDialogs() {
    static std::vector<QPointer<CDialogLightEdit>> dialogs;
    return dialogs;
}

struct ThreeLightSpec {
    uint32_t rgb;  // entity colour, red in the low byte
    double ambient;
    double diffuse;
    double specular;
};

// Makes one point light, appends it and answers its id (null when refused).
DbObjectId addSceneLight(HvDbDatabase* database, const ThreeLightSpec& spec, const RkGePoint& position) {
    auto* light = new HvSpLight();
    light->setColor(spec.rgb, 1);
    light->SetLightType(kPointLight);
    light->SetPosition(position);
    light->SetLightAmbint(RkGePoint(spec.ambient, spec.ambient, spec.ambient));
    light->SetLightDiffuse(RkGePoint(spec.diffuse, spec.diffuse, spec.diffuse));
    light->SetLightSpe(RkGePoint(spec.specular, spec.specular, spec.specular));
    DbObjectId id;
    if (database->addKtDbEntity(id, light) != Vand::eOk) {
        delete light;
        return DbObjectId();
    }
    return id;
}

}  // namespace

namespace solidpanel {

void EDITLIGHT() {
    // A window needs the application's user interface.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* dialog = new CDialogLightEdit();
    std::erase_if(openLightDialogs(), [](const QPointer<CDialogLightEdit>& open) { return open.isNull(); });
    openLightDialogs().emplace_back(dialog);
    dialog->show();
}

void ADDTHREELIGHT() {
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    if (!database || ids.isEmpty()) return;
    RkDbExtents box(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1));
    GloGetGroupIdRkExtendsBaseUI(ids, box);
    const RkGePoint low = box.minPoint();
    const RkGePoint high = box.maxPoint();
    const double dx = high.x - low.x;
    const double dy = high.y - low.y;
    const double dz = high.z - low.z;
    database->SetMainLight(
        addSceneLight(database, {0x00FF00u, 0.3, 0.3, 0.1}, RkGePoint(low.x, low.y, high.z + dz)));
    database->SetBackLight(addSceneLight(database, {0x0000FFu, 0, 0.3, 0.03},
                                         RkGePoint(low.x + dx / 3, high.y + dy, high.z + dz / 2)));
    database->SetSuppLight(
        addSceneLight(database, {0xFF0000u, 0, 0.3, 0.03}, RkGePoint(high.x, low.y, high.z + dz / 2)));
}

void closeLightDialogs() {
    for (QPointer<CDialogLightEdit>& dialog : openLightDialogs()) delete dialog.data();
    openLightDialogs().clear();
}

}  // namespace solidpanel

// The commands with which the viewer selects, hides, shows, erases and makes
// transparent the whole model. They change entity flags and close the
// entities; the "redrawall" that follows hands the changes to the scene,
// which keeps the document's selection and hide sets.

#include "modules/plugins/SolidpanelCommands.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "runtime/HvEdCommandLine.h"

namespace {

// The entity of `id` opened in `mode`, also when it lies on a locked layer
// (the open reports 87 and still hands it out); null when none is handed out.
RkDbEntity* openEntityEvenLocked(const DbObjectId& id, KtDb::OpenMode mode) {
    RkDbObject* object = nullptr;
    hvdbOpenRkDbEntity(object, id, mode, false);
    return RkDbEntity::cast(object);
}

bool hasWorkingDatabase() { return dbHostApplicationServices()->workingDatabase() != nullptr; }

}  // namespace

namespace solidpanel {

void HighlightAll() {
    HvDbObjectIdArray ids;
    acedGetCurrentUnSelectionSet(ids);
    hvedSSel(ids);
}

void UnHighlightAll() {
    HvDbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    hvedSSFree(ids);
}

void purlselect() {
    if (!hasWorkingDatabase()) return;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbEntity* entity = openEntityEvenLocked(ids[i], KtDb::kForRead);
        if (!entity) continue;
        const bool toggles = !entity->isErase() && entity->visibility() != KtDb::kInvisible;
        const bool highlighted = entity->isHighlight() != 0;
        entity->close();
        if (!toggles) continue;
        // Only a toggled entity is opened for write, so only it reaches the scene.
        entity = openEntityEvenLocked(ids[i], KtDb::kForWrite);
        if (!entity) continue;
        if (highlighted)
            entity->unhighlight();
        else
            entity->highlight();
        entity->close();
    }
}

void HideAll() {
    HvDbObjectIdArray ids;
    acedGetCurrentUnHideSet(ids);
    hvedSHide(ids);
}

void UnHideAll() {
    HvDbObjectIdArray ids;
    acedGetCurrentHideSet(ids);
    hvedSShow(ids);
}

void TransAll() {
    // The reader accepts digits only and writes nothing when it cannot read,
    // so a value still negative means the line had no readable whole number:
    // then nothing changes.
    int argument = -1;
    hvedGetInt(0, argument);
    if (argument < 0 || !hasWorkingDatabase()) return;
    const uint16_t transparency = static_cast<uint16_t>(argument & 0xFFFF);
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbEntity* entity = openEntityEvenLocked(ids[i], KtDb::kForRead);
        if (!entity) continue;
        const bool unchanged = entity->isErase() || entity->transparency() == transparency;
        entity->close();
        if (unchanged) continue;
        entity = openEntityEvenLocked(ids[i], KtDb::kForWrite);
        if (!entity) continue;
        entity->setTransparency(transparency, 1);
        entity->close();
    }
}

void earseall() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    cDeldDbGet(ids);
}

void deleteselected() {
    HvDbObjectIdArray ids;
    hvedSSGet(ids);
    cDeldDbGet(ids);
}

}  // namespace solidpanel

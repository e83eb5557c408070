/*
 * Finds graphics objects by walking from the document manager to its graphics manager, then to the
 * device and its views. Each step passes on null when the one before it gave nothing, so callers
 * test only the final result.
 */
#include "database/HvGsInterface.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvDbDatabase.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"

RkGsManager* hvgsGetGsManager(CView* view) {
    HvApDocImpManager* manager = hvDocManagerPtr();
    return manager ? manager->gsManager(view) : nullptr;
}

RkGsDevice* hvCurrentGsDevice() {
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    return manager ? manager->device() : nullptr;
}

RkGsView* hvgsGetGsView(int index, int) {
    // The view is looked up on the current document's device; the second argument has no effect.
    RkGsDevice* device = hvCurrentGsDevice();
    return device ? device->viewAt(index) : nullptr;
}

RkGsUtils* hvgsGetGsUtils(CView* view) {
    // Only a missing manager leads to the working database; a manager whose utils() is null gives
    // null.
    if (RkGsManager* manager = hvgsGetGsManager(view)) return manager->utils();
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    return database ? database->gsUtil() : nullptr;
}

HvApDocument* hvgsGetApDocument(CDocument* document) {
    HvApDocImpManager* manager = hvDocManagerPtr();
    return manager ? manager->apDocument(document) : nullptr;
}

void hvDrawCurrentDevice() {
    if (RkGsDevice* device = hvCurrentGsDevice()) device->update();
}

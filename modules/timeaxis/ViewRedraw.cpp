/*
 * Sends the redrawall command for each played position, provided the constructor found a device
 * for the current document.
 */
#include "modules/timeaxis/ViewRedraw.h"

#include "database/HvGsInterface.h"
#include "database/RkGsManager.h"
#include "runtime/HvEdCommandLine.h"

ViewRedraw::ViewRedraw() {
    if (RkGsManager* manager = hvgsGetGsManager(nullptr)) mDevice = manager->device();
}

void ViewRedraw::Update(CommandType kind, RkDbEntity*) {
    if (mDevice && kind == kCommandFramePlayed) hvedCommand(L"redrawall");
}

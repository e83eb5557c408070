/*
 * Creates and deletes the class factories and hands out the view class record. The mutex guards
 * the factory count and also covers the command registration and removal that hang on it.
 */
#include "graphics/gs_osg/Vistacore.h"

#include "graphics/gs_osg/CRKVNViewKernelGs.h"
#include "graphics/gs_osg/RkGsOsgClassFactory.h"
#include "graphics/handlers/InteractionModeCommands.h"

#include <mutex>
#include <new>

namespace {

const RkVnViewClassRecord kViewClassRecord = {L"CRKVNViewKernelGs", L"CRKVNViewKernelBase",
                                              &CRKVNViewKernelGs::CreateObject};

// The interaction-mode commands exist while a class factory does: from the
// first document's graphics objects to the last one's.
std::mutex gFactoryMutex;
int gFactoryCount = 0;

}  // namespace

RkGsClassFactory* CreateClassFactory() {
    RkGsClassFactory* factory = new (std::nothrow) RkGsOsgClassFactory();
    if (!factory) return nullptr;
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    // Reached only after a successful allocation, so a failed one leaves the count alone. Two
    // factories take it 0, 1, 2, 1, 0: one registration and one removal.
    if (gFactoryCount++ == 0) InteractionModeCommands::registerCommands();
    return factory;
}

void DeleteClassFactory(RkGsClassFactory* factory) {
    if (!factory) return;
    delete factory;
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (--gFactoryCount == 0) InteractionModeCommands::removeCommands();
}

// The cast only fits the untyped return; the record is a const object and must not be written
// through it.
void* GetRunClassView() { return const_cast<RkVnViewClassRecord*>(&kViewClassRecord); }

/*
 * Plays a keyframe animation of drawing entities under command control. hvrxEntryPoint() registers
 * the commands, which share one DemoState: the scene manager, its redraw observers and the
 * recorder. Chronodemo() builds a demonstration and LoadTimeAxis() opens a saved animation; both
 * then call Pretreatment() and Preview() to start playback. Because playback has its own thread,
 * the teardown paths stop it and wait before they delete the manager, and an observer is deleted
 * after the manager or once it is unregistered.
 */
#include "modules/timeaxis/Chronodemo.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/HvRxService.h"
#include "database/RkDbEntity.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvMediaManager.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "modules/timeaxis/VideoDerive.h"
#include "modules/timeaxis/ViewRedraw.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <memory>
#include <vector>

namespace {

struct DemoCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    int flags;
    HvEdCommandFunction function;
};

// Registration order; flag 4 has the command stack redraw after the command.
const DemoCommand kDemoCommands[] = {
    {L"HVSDK_TIMEAXIS", L"Chronodemo", 1, &chronodemo::Chronodemo},
    {L"HVSDK_SAVETIMEAXIS", L"SaveTimeAxis", 5, &chronodemo::SaveTimeAxis},
    {L"HVSDK_LOADTIMEAXIS", L"LoadTimeAxis", 1, &chronodemo::LoadTimeAxis},
    {L"HVSDK_PAUSETIMEAXIS", L"PauseTimeAxis", 1, &chronodemo::PauseTimeAxis},
    {L"HVSDK_CONTINUETIMEAXIS", L"ContinueTimeAxis", 1, &chronodemo::ContinueTimeAxis},
    {L"HVSDK_STOPTIMEAXIS", L"StopTimeAxis", 1, &chronodemo::StopTimeAxis},
    {L"HVSDK_ENDVFW", L"EndVFW", 1, &chronodemo::EndVFW},
    {L"HVSDK_DERIVEVIDEO", L"DeriveWithFFMPEG", 1, &chronodemo::DeriveWithFFMPEG},
};

// The demonstration's frames: end position, visible, transparency.
struct DemoFrame {
    int position;
    bool visible;
    int transparency;
};
// At 12 positions per second the four frames end at 5, 10, 15 and 20 seconds; the entities are
// hidden in the third.
const DemoFrame kDemoFrames[] = {{60, true, 10}, {120, true, 70}, {180, false, 10}, {240, true, 10}};

// Positions per second of the demonstration's playback.
constexpr int kDemoFps = 12;

// What the module keeps for its lifetime. The commands run on the
// user-interface thread; playback runs on the scene manager's thread.
struct DemoState {
    std::unique_ptr<HvSceneManager> manager;
    // The redraw observers registered with the manager.
    std::vector<std::unique_ptr<ViewRedraw>> redrawers;
    std::unique_ptr<VideoDerive> recorder;
};

DemoState& demoState() {
    static DemoState state;
    return state;
}

HvTimeAxisClient gTimeAxisClient;

HvDbDatabase* demoWorkingDb() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

void hideEntities(const HvDbObjectIdArray& ids) {
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* opened = nullptr;
        // An object that cannot be opened is passed over; one that opens but is no entity is still
        // closed below.
        if (hvdbOpenRkDbEntity(opened, ids[i], KtDb::kForWrite, false) != Vand::eOk) continue;
        if (RkDbEntity* entity = RkDbEntity::cast(opened)) entity->setVisibility(KtDb::kInvisible, 1);
        opened->close();
    }
}

// Stops the manager's playback and waits for its thread, then puts the
// entities back and announces the end.
void stopAndRestore(HvSceneManager& manager) {
    // The wait comes before the recovery because a thread still playing could change the entities
    // again after they are put back.
    manager.Stop();
    manager.WaitForPlayback();
    manager.RecoverOriginState();
    manager.NotifyOb(kCommandFrameChanged, nullptr);
}

// Ends playback and deletes the manager with its redraw observers.
void dropSceneManager(DemoState& state) {
    // The manager was given plain pointers to the redraw observers, so it is deleted before them.
    // The recorder stays, for the caller to end.
    if (!state.manager) return;
    state.manager->Stop();
    state.manager->WaitForPlayback();
    state.manager.reset();
    state.redrawers.clear();
}

HvEdCommandStack* demoCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

void loadDemo(void* instance) {
    hvrxUnlockApplication(instance);
    hvrxRegisterAppMDIAware(instance);
    if (!hvrxServiceIsRegistered(chronodemo::kServiceName)) hvrxRegisterService(chronodemo::kServiceName);
    if (HvEdCommandStack* stack = demoCommandStack()) {
        for (const DemoCommand& command : kDemoCommands)
            stack->addCommand(chronodemo::kGroup, command.globalName, command.localName, command.flags,
                              command.function, nullptr, -1, nullptr, nullptr);
    }
    hvRxBuildClassHierarchy();
}

void unloadDemo() {
    DemoState& state = demoState();
    // No playback thread may run on in a module that is going away.
    dropSceneManager(state);
    // Comes after the manager, with which the recorder may still be registered as an observer.
    state.recorder.reset();
    if (HvEdCommandStack* stack = demoCommandStack()) stack->removeGroup(chronodemo::kGroup);
    if (auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary")))
        delete services->remove(chronodemo::kServiceName);
}

}  // namespace

namespace chronodemo {

// Both pointers are borrowed from the module's state: StopTimeAxis(), LoadTimeAxis() or unloading
// deletes the manager, and StopTimeAxis(), EndVFW() or unloading the recorder. Fetch them anew for
// each use.
HvSceneManager* sceneManager() { return demoState().manager.get(); }
VideoDerive* recorder() { return demoState().recorder.get(); }

// Builds the demonstration when there is no manager and otherwise replays what the manager holds,
// even an animation from LoadTimeAxis(); the ids gathered then matter only in that an empty list
// ends the command. During playback a call starts nothing new.
void Chronodemo() {
    if (!demoWorkingDb()) return;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    if (ids.length() == 0) return;
    DemoState& state = demoState();
    if (!state.manager) {
        state.manager = std::make_unique<HvSceneManager>();
        HvSceneManager& manager = *state.manager;
        manager.AddTimeAxis(new HvTimeAxis());
        manager.SetCurrentTimeAxis(0);
        manager.AddAction(new HvAction());
        manager.SetCurrentAction(0);
        for (const DemoFrame& frame : kDemoFrames) {
            manager.InsertCrucialFrame(frame.position);
            manager.BindFrameData(frame.position, ids, frame.visible, false, frame.transparency);
        }
        if (!state.recorder) state.recorder = std::make_unique<VideoDerive>();
        manager.RegisterOb(state.recorder.get());
        hideEntities(ids);
    }
    if (!state.manager->IsPlaying()) {
        state.manager->Pretreatment();
        state.manager->Preview(kDemoFps);
    }
}

void SaveTimeAxis() {
    if (HvSceneManager* manager = sceneManager()) manager->Save(kAnimationFile);
}

void LoadTimeAxis() {
    // Without a working database the current animation is left alone; otherwise it is replaced,
    // together with its redraw observers.
    if (!demoWorkingDb()) return;
    DemoState& state = demoState();
    // The manager it replaces may still be playing: end it first.
    dropSceneManager(state);
    state.manager = std::make_unique<HvSceneManager>();
    state.manager->Open(kAnimationFile);
    // Kept in the state rather than in a local, as the manager still has the pointer after this
    // command returns.
    state.redrawers.push_back(std::make_unique<ViewRedraw>());
    state.manager->RegisterOb(state.redrawers.back().get());
    state.manager->Pretreatment();
    state.manager->Preview(kDemoFps);
}

void PauseTimeAxis() {
    if (HvSceneManager* manager = sceneManager()) manager->Pause();
}

void ContinueTimeAxis() {
    if (HvSceneManager* manager = sceneManager()) manager->Continue();
}

void StopTimeAxis() {
    DemoState& state = demoState();
    if (state.manager) {
        // The entities are put back through the manager, so this has to come before it is deleted.
        stopAndRestore(*state.manager);
        dropSceneManager(state);
    }
    // Deleting the recorder completes its video file.
    state.recorder.reset();
}

void EndVFW() {
    DemoState& state = demoState();
    // The manager is kept, so the animation can be played again without the recorder.
    if (state.manager) stopAndRestore(*state.manager);
    if (!state.recorder) return;
    // Unregistered before it is deleted, since the manager lives on and would be left with a
    // dangling pointer.
    if (state.manager) state.manager->RemoveOb(state.recorder.get());
    state.recorder.reset();
}

// Works apart from the shared state: it neither needs a scene manager nor touches the recorder.
// The paths are relative to the current folder.
void DeriveWithFFMPEG() {
    HvMediaManager media;
    media.CreateVideo(L"./temp/temp-");
    media.DeriveVideo(L"./temp/test.avi");
}

}  // namespace chronodemo

extern "C" int hvrxEntryPoint(int message, void* moduleInstance) {
    if (message == 1) loadDemo(moduleInstance);
    else if (message == 2) unloadDemo();
    return 0;
}

#pragma once

#include "database/MyClient.h"
#include "modules/timeaxis/ChronodemoExport.h"

class HvSceneManager;
class VideoDerive;

// The module client of Chronodemo: one global object, made when the library
// is loaded; it adds nothing to the plug-in client.
class HvTimeAxisClient : public MyClient {
public:
    HvTimeAxisClient() = default;
};

namespace chronodemo {

// The service name and command group of the module.
inline constexpr const wchar_t* kServiceName = L"HVSDK_TIMEAXIS";
inline constexpr const wchar_t* kGroup = L"HVSDK_TIMEAXIS";
// The animation file the module saves and loads, in the current folder.
inline constexpr const wchar_t* kAnimationFile = L"Chronodemo";

// The module's scene manager and recorder (null when there is none). For
// callers on the user-interface thread.
CHRONODEMO_API HvSceneManager* sceneManager();
CHRONODEMO_API VideoDerive* recorder();

// The eight commands, in registration order.
void Chronodemo();
void SaveTimeAxis();
void LoadTimeAxis();
void PauseTimeAxis();
void ContinueTimeAxis();
void StopTimeAxis();
void EndVFW();
void DeriveWithFFMPEG();

}  // namespace chronodemo

// The module entry: message 1 announces the service "HVSDK_TIMEAXIS" and
// registers the eight commands in the group "HVSDK_TIMEAXIS"; message 2 ends
// a running playback, deletes the module's scene manager, observers and
// recorder, and removes the group and the service entry. Always answers 0.
extern "C" CHRONODEMO_API int hvrxEntryPoint(int message, void* moduleInstance);

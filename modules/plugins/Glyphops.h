#pragma once

#include "database/MyClient.h"

namespace glyphops {

// The module client of Glyphops: one global object, made when the library
// is loaded, that knows the module's folders.
class HvUIClient : public MyClient {
public:
    HvUIClient() = default;
};

// The service name and command group of the module.
inline constexpr const wchar_t* kServiceName = L"Glyphops";
inline constexpr const wchar_t* kGroup = L"HVSDK_GLYPHOPS";
// The block that InsertBlock defines and InsertBlockReference places.
inline constexpr const wchar_t* kBlockName = L"FirstBlockRd";
// The two layers that CreateLayer makes.
inline constexpr const wchar_t* kCreatedLayerA = L"图层A";
inline constexpr const wchar_t* kCreatedLayerB = L"图层B";

// The 13 commands, in registration order.
void LayerSaveSelected();
void drawTest();
void drawTestLayer();
void SetTestLayerOnOff();
void SetTestLayerWink();
void SetTestLayerColor();
void SetTestLayerTrans();
void LayerSaveByLayerByName();
void LayerNameGet();
void InsertOSg();
void CreateLayer();
void InsertBlock();
void InsertBlockReference();

}  // namespace glyphops

// The module entry: message 1 announces the service "Glyphops" and registers
// the 13 commands of "HVSDK_GLYPHOPS"; message 2 removes the group and the
// object stored under the service name. Always 0.
extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void* moduleInstance);

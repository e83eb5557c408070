#pragma once

#include "database/MyClient.h"

// The module client of Solidpanel: one global object, made when the library
// is loaded, that knows the module's folders.
class HvUIClient : public MyClient {
public:
    HvUIClient() = default;
};

// The module's client object.
HvUIClient& solidpanelClient();

// The module entry: message 1 announces the service "Solidpanel" and
// registers the 22 commands of "HVSDK_SOLIDPARTS" in table order; message 2
// removes the group and the service entry. Always 0.
extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void* moduleInstance);

// The service name and command group of the module.
inline constexpr const wchar_t* kSolidpanelServiceName = L"Solidpanel";
inline constexpr const wchar_t* kSolidpanelGroup = L"HVSDK_SOLIDPARTS";

#pragma once

#include "database/MyClient.h"

#include <string>

class HvTextureLibrary;

// The module client of Skinpanel: one global object, made when the library
// is loaded, that knows the module's folder.
class HvSkinpanelClient : public MyClient {
public:
    HvSkinpanelClient() = default;
};

// The module's client object.
HvSkinpanelClient& skinpanelClient();

// The module entry: message 1 announces the service "Skinpanel", registers
// the seven commands of "HVSDK_TEXTURE", points the system texture library at
// "<module folder>/../data/textureLibrary" and loads it, and registers the
// three test entity classes; message 2 saves the library, removes the group,
// the service entry and the classes. Always 0.
extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void* moduleInstance);

inline constexpr const wchar_t* kSkinpanelServiceName = L"Skinpanel";
inline constexpr const wchar_t* kSkinpanelGroup = L"HVSDK_TEXTURE";
inline constexpr const wchar_t* kSkinpanelGuideFile = L"TexLibConfig.ini";

namespace skinpanel {

// The system texture library the module works with (not owned); null before
// message 1 or when the texture library offers none.
HvTextureLibrary* systemLibrary();
// The starting folder of the folder chooser (empty at load).
std::wstring& chooserStartFolder();

// The commands of "HVSDK_TEXTURE".
void HELLO_Skinpanel();
void SetTexLibraryPath();
void test_texlib_box();
void test_texcachepool_box();
void test_texcachepool_Save();
void test_texcachepool_read();
void test_MarterTexture();

}  // namespace skinpanel

#pragma once

#include "database/MyClient.h"

#include <filesystem>
#include <string>
#include <vector>

class RkDbEntity;

namespace partsout {

// The module client of Partsout: one global object, made when the library
// is loaded, that knows the module's folders.
class HvUIClient : public MyClient {
public:
    HvUIClient() = default;
};

// The service name and command group of the module.
inline constexpr const wchar_t* kServiceName = L"Partsout";
inline constexpr const wchar_t* kGroup = L"HVSDK_Partsout";

// Appends a string value holding `text` to the entity's extended data of
// `application` (registering the application and starting the chain with
// its name when the entity has none). 1.
int AppendXDataText(RkDbEntity* entity, const wchar_t* application, const std::wstring& text);

// The entries under `folder` whose names contain ".txt" in any letter case,
// files and folders alike, as paths relative to `folder`: each folder's
// entries in name order (without regard to case), a sub-folder walked where
// it stands. Links are never followed; unreadable folders give nothing.
std::vector<std::filesystem::path> FindRevitExports(const std::filesystem::path& folder);

// The three commands.
void loadRevit();
void loadRevitPath();
void loadCtm();

}  // namespace partsout

// The module entry: message 1 announces the service "Partsout" and registers
// the commands "loadRevit", "loadRevitPath" and "loadCtm" of group
// "HVSDK_Partsout"; message 2 removes the group and the service entry. Always 0.
extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void* moduleInstance);

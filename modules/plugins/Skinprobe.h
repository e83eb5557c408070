#pragma once

#include "database/MyClient.h"

#include <memory>
#include <string>
#include <vector>

class HvTextureLibrary;
class RkDbEntity;
class RkImage;

// The cached library images the texture fitting commands use, one slot per
// library texture; the context owns the images it keeps (texture records
// receive copies of their own).
class SkinprobeTestContext {
public:
    // The library texture ids of the slots, in slot order.
    enum Slot { kRect, kCircle, kTriangle, kBox, kCylinder, kCylinder2, kSlotCount };
    static constexpr int kSlotTextureIds[kSlotCount] = {24, 13, 15, 26, 16, 27};

    // All slots empty; the library from systemTextureLibraryServices().
    SkinprobeTestContext();
    // Releases the images still in the slots.
    ~SkinprobeTestContext();

    HvTextureLibrary* library = nullptr;

    // A new image of the library texture (the caller owns it); null when the
    // library or the texture or its image is missing.
    RkImage* FetchLibraryImage(int textureId) const;
    // The slot's image, fetched from the library when the slot is empty; null
    // when the library cannot give it (the slot stays empty).
    RkImage* EnsureImage(Slot slot);
    // Empties the slot, releasing its image.
    void ReleaseImage(Slot slot) { m_Images[slot].reset(); }

private:
    std::unique_ptr<RkImage> m_Images[kSlotCount];
};

// The module client of Skinprobe: one global object, made when the library is
// loaded, holding the test context.
class CTextureTestClient : public MyClient {
public:
    CTextureTestClient();
    ~CTextureTestClient();

    std::unique_ptr<SkinprobeTestContext> m_pContext;
};

// The module entry: message 1 announces the service "Skinprobe", registers
// the 62 commands of "HVSDK_TEXTURETEST" and the five textured classes;
// message 2 removes the classes, the group and the service entry and
// releases the test context. Always 0.
extern "C" __attribute__((visibility("default"))) int hvrxEntryPoint(int message, void* moduleInstance);

inline constexpr const wchar_t* kSkinprobeServiceName = L"Skinprobe";
inline constexpr const wchar_t* kSkinprobeGroup = L"HVSDK_TEXTURETEST";

namespace skinprobe {

// The module's test context; null while the module is unloaded.
SkinprobeTestContext* testContext();
// Adds the entity to the working database's model space: closed when added,
// deleted otherwise.
void addToDatabase(RkDbEntity* entity);

// One command of the group.
struct CommandEntry {
    std::wstring globalName;
    std::wstring localName;
    void (*function)();
};
// The 62 commands in registration order.
const std::vector<CommandEntry>& commandTable();

}  // namespace skinprobe

/*
 * Writes the test texture library and swaps in the scripted prompt sink once the base fixture is
 * up, then puts the previous sink back before the base fixture goes down.
 */
#include "SkinpanelTestSupport.h"

#include "TextureLibraryFixture.h"

#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/TextCodec.h"

namespace fs = std::filesystem;

void SkinpanelTest::SetUp() {
    PluginsTest::SetUp();
    writeTestTextureLibrary(textureFolder());
    mPreviousSink = platform::setPromptSink(mPrompts);
}

void SkinpanelTest::TearDown() {
    platform::setPromptSink(mPreviousSink);
    PluginsTest::TearDown();
}

HvTextureLibrary* SkinpanelTest::library() { return systemTextureLibraryServices()->systemLibrary(); }

std::wstring SkinpanelTest::wideOf(const fs::path& path) { return platform::utf8ToWide(path.string()); }

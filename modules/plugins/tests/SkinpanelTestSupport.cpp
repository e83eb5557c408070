#include "SkinpanelTestSupport.h"

#include "TextureLibraryFixture.h"

#include "database/RkDbEntity.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

namespace fs = std::filesystem;

namespace {

HvRxImpDynamicLinker* skinpanelLinker() {
    return HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
}

}  // namespace

void SkinpanelTest::SetUp() {
    PluginsTest::SetUp();
    writeTestTextureLibrary(textureFolder());
    mPreviousSink = platform::setPromptSink(mPrompts);
}

void SkinpanelTest::TearDown() {
    unloadSkinpanel();
    platform::setPromptSink(mPreviousSink);
    PluginsTest::TearDown();
}

bool SkinpanelTest::loadSkinpanel() {
    // A module that stays mapped after unloading must not be overwritten in place.
    if (!fs::exists(mBin / "Skinpanel.so")) fs::copy_file(platform::programFolder() / "Skinpanel.so", mBin / "Skinpanel.so");
    writeTestFile(mBin / "texture.dlcfg", "Skinpanel.so\n");
    mSkinpanelLoaded = skinpanelLinker()->loadModuleList(wideOf(mBin / "texture.dlcfg").c_str());
    return mSkinpanelLoaded && skinpanelLinker()->findModule(L"Skinpanel.so") != nullptr;
}

void SkinpanelTest::unloadSkinpanel() {
    if (!mSkinpanelLoaded) return;
    skinpanelLinker()->unloadModule(L"Skinpanel.so", false);
    mSkinpanelLoaded = false;
}

HvTextureLibrary* SkinpanelTest::library() { return systemTextureLibraryServices()->systemLibrary(); }

std::wstring SkinpanelTest::wideOf(const fs::path& path) { return platform::utf8ToWide(path.string()); }

std::vector<RkDbEntity*> SkinpanelTest::modelEntities() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::vector<RkDbEntity*> entities;
    for (int32_t i = 0; i < ids.length(); ++i) entities.push_back(RkDbEntity::cast(ids[i].object()));
    return entities;
}

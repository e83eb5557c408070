#pragma once

// The Skinpanel module loaded from a module list beside the program, with
// the test texture library in the system's texture folder
// (<program folder>/../data/textureLibrary).

#include "PluginsTestSupport.h"

#include "platform/os/Prompt.h"

#include <memory>
#include <string>
#include <vector>

class HvTextureLibrary;
class RkDbEntity;

class SkinpanelTest : public PluginsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads Skinpanel.so from a module list; false when it did not load.
    bool loadSkinpanel();
    void unloadSkinpanel();

    // The system texture library of the process.
    static HvTextureLibrary* library();
    // The folder the module points the library at.
    std::filesystem::path textureFolder() const { return mBin / ".." / "data" / "textureLibrary"; }
    static std::wstring wideOf(const std::filesystem::path& path);
    // The entities of the model space, in order.
    static std::vector<RkDbEntity*> modelEntities();

    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts = std::make_shared<platform::ScriptedPromptResponder>();

private:
    bool mSkinpanelLoaded = false;
    std::shared_ptr<platform::PromptSink> mPreviousSink;
};

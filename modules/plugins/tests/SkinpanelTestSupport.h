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

class SkinpanelTest : public PluginsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    bool loadSkinpanel() { return loadPluginModule("Skinpanel.so"); }
    void unloadSkinpanel() { unloadPluginModule("Skinpanel.so"); }

    // The system texture library of the process.
    static HvTextureLibrary* library();
    // The folder the module points the library at.
    std::filesystem::path textureFolder() const { return mBin / ".." / "data" / "textureLibrary"; }
    static std::wstring wideOf(const std::filesystem::path& path);

    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts = std::make_shared<platform::ScriptedPromptResponder>();

private:
    std::shared_ptr<platform::PromptSink> mPreviousSink;
};

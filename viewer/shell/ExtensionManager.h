#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;

// The viewer's extension libraries (see RkEditorExtension.h): loaded from the
// program's own folder when the main frame is made, handed the commands
// 0x9000-0x9FFF and freed when the frame goes. A file or folder that another
// user owns or that group or others may write is not loaded: code placed
// there by someone else would run as the user. User-interface thread only.
class ExtensionManager {
public:
    // One extension's ribbon.
    struct Ribbon {
        void* module = nullptr;
        uint32_t id = 0;
        std::string text;
    };

    // Extensions come from `folder`; the program's folder when it is empty.
    explicit ExtensionManager(std::filesystem::path folder = {});
    // Frees the extensions still loaded.
    ~ExtensionManager();
    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;

    // Frees what is loaded, then loads every extension file of the folder by
    // its absolute path. Each load, refusal and failure is written to `log`
    // (to the standard error stream without one).
    void LoadAll(AppLogger* log = nullptr);
    // Calls OnCommand of every extension that has one, in the order of the
    // module handles; answers true (the command counts as handled).
    bool OnCommand(uint32_t commandId, void* mainWindow = nullptr) const;
    // Frees every extension.
    void FreeAll();

    // The loaded extensions' module handles, in ascending order.
    const std::set<void*>& Handles() const { return m_modules; }
    // The ribbons of the loaded extensions, in the order of their handles:
    // those whose RibbonId is not kNoExtensionRibbon and whose RibbonText
    // answers a text for it.
    std::vector<Ribbon> Ribbons() const;

    // True when a file name has the form "Rk*Editor" + module suffix.
    static bool IsExtensionFileName(std::string_view fileName);

private:
    std::filesystem::path m_folder;
    std::set<void*> m_modules;
};

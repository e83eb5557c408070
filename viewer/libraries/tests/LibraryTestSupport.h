#pragma once

#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"

#include <gtest/gtest.h>

#include <QColor>

#include <filesystem>
#include <memory>
#include <string>

// A program folder and a shared materials folder of their own for each test,
// made the libraries' folders, with responders for dialogs, menus and
// message boxes.
class LibraryTest : public ::testing::Test {
protected:
    LibraryTest();
    ~LibraryTest() override;

    std::filesystem::path programFolder() const { return folder / "program"; }
    std::filesystem::path materialsFolder() const { return folder / "materials"; }
    std::filesystem::path mapPictures() const { return programFolder() / "Mappicture"; }
    std::filesystem::path matsPictures() const { return materialsFolder() / "Textures" / "1" / "Mats"; }
    std::filesystem::path materialFile() const { return programFolder() / "RkStandardPropertyJson" / "RkmaterialJson.json"; }
    std::filesystem::path typeFile() const { return programFolder() / "RkStandardPropertyJson" / "RkStandardProperty.json"; }

    // Writes a small one-colour JPEG picture.
    static void writePicture(const std::filesystem::path& file, const QColor& color);
    // The path of a wide file name below a folder.
    static std::filesystem::path below(const std::filesystem::path& folder, const std::wstring& name);

    TestFolder folder;
    std::shared_ptr<platform::ui::ModalResponder> dialogs = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder scopedDialogs{dialogs};
    std::shared_ptr<platform::ui::PopupMenuResponder> menus = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder scopedMenus{menus};
    std::shared_ptr<platform::ScriptedPromptResponder> prompts = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink scopedPrompts{prompts};
};

// GBK bytes of a wide text.
std::string gbk(const std::wstring& text);

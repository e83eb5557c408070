#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/os/Prompt.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// Shows the modal Qt file dialog that a file question asks for (open,
// save, or with `folder` set an existing folder) through runModal, and
// answers the chosen path (absolute), or nullopt when cancelled or when no Qt
// application exists. The question's filter is the system's form,
// "Name (*.a;*.b)|*.a;*.b|...|"; its default extension (with or without a
// leading "*." or ".") is added to a chosen name that has none, except that
// an open question takes an existing file without an extension as it is
// when no file of that name with the extension exists; its initial file
// name may be a folder or a path. Application thread only.
PLATFORM_UI_API std::optional<std::wstring> showFileDialog(const FileDialogRequest& request);

// Asks for an existing folder with a modal folder dialog titled `title`
// (showFileDialog with a folder question).
PLATFORM_UI_API std::optional<std::wstring> browseForFolder(std::wstring_view title);

}  // namespace platform::ui

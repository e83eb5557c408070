#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// The clipboard's plain text, or nullopt when it holds none or no Qt
// application exists. Application thread only.
PLATFORM_UI_API std::optional<std::wstring> clipboardText();

// Puts plain text on the clipboard; false without a Qt application.
PLATFORM_UI_API bool setClipboardText(std::wstring_view text);

}  // namespace platform::ui

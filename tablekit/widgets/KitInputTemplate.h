#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>

namespace tablekit {

// The style of the kit's input-dialog template: a centred modal frame with
// a caption and a system menu.
inline constexpr uint32_t kKitInputStyle = platform::ui::WS_VISIBLE | platform::ui::WS_CAPTION |
                                           platform::ui::WS_SYSMENU | platform::ui::DS_CENTER |
                                           platform::ui::DS_MODALFRAME;

// Gives `dialog` the template the kit's input dialogs are made from in
// memory: `style`, caption "测试对话框", 100 by 100 dialog units at (10, 10)
// (placed there only without DS_CENTER), and the buttons 1 "确定" at
// (10, 70) and 2 "取消" at (60, 70), 40 by 12 units each.
void MakeKitInputTemplate(platform::ui::Dialog& dialog, uint32_t style);

// Re-texts buttons 1 and 2 (GBK) and shows the ones asked for with their
// bottom edges on `bottom`: both 36 pixels apart around the middle of
// `width`, a single one centred; a button not asked for is hidden.
void PlaceKitInputButtons(platform::ui::Dialog& dialog, int width, int bottom, const std::string& okText,
                          const std::string& cancelText, int showOk, int showCancel);

}  // namespace tablekit

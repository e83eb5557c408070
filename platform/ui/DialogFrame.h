#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/PlatformUiExport.h"

#include <QString>

namespace platform::ui {

// The dialog base units of a template in the 8-point "MS Shell Dlg" font
// that most of the system's templates use.
inline constexpr draw::Size kShellDialogBaseUnits{6, 13};

// Gives a dialog made in code its template's frame: the caption, the window
// style, the base units of the template's font and the client size given in
// dialog units.
PLATFORM_UI_API void applyTemplateFrame(Dialog& dialog, const QString& caption, uint32_t style,
                                        draw::Size dialogUnits, draw::Size baseUnits = kShellDialogBaseUnits);

// The style of a modal frame with a caption and a system menu.
inline constexpr uint32_t kModalFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

}  // namespace platform::ui

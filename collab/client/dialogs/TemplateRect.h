#pragma once

#include "platform/draw/DrawTypes.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogFrame.h"

// The base units of the templates in SimSun 10 points.
inline constexpr platform::draw::Size kSimSun10BaseUnits{7, 14};

// The pixel rectangle of a template control given in dialog units as left,
// top, width and height (the form the dialog templates list them in).
inline platform::draw::Rect TemplateRect(const platform::ui::Dialog& dialog, int x, int y, int cx, int cy) {
    return dialog.mapDialogRect(platform::draw::Rect{x, y, x + cx, y + cy});
}

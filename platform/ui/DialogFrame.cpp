/*
 * Sets a dialog's caption, style and base units, then its size; the units come before
 * mapDialogRect, which converts dialog units to pixels with them.
 */
#include "platform/ui/DialogFrame.h"

namespace platform::ui {

void applyTemplateFrame(Dialog& dialog, const QString& caption, uint32_t style, draw::Size dialogUnits,
                        draw::Size baseUnits) {
    dialog.setWindowTitle(caption);
    dialog.setWindowStyle(style);
    dialog.setBaseUnits(baseUnits);
    const draw::Rect client = dialog.mapDialogRect({0, 0, dialogUnits.cx, dialogUnits.cy});
    dialog.resize(client.width(), client.height());
}

}  // namespace platform::ui

/*
 * Builds the frame of a two-button input dialog and lays out its buttons. MakeKitInputTemplate
 * creates the buttons IDOK and IDCANCEL; PlaceKitInputButtons looks both up again by id, so it
 * needs a dialog that already has them.
 */
#include "tablekit/widgets/KitInputTemplate.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"

namespace tablekit {

using platform::draw::Rect;
using platform::draw::qStringFromGbk;

void MakeKitInputTemplate(platform::ui::Dialog& dialog, uint32_t style) {
    dialog.setWindowStyle(style);
    dialog.setWindowTitle(qStringFromGbk("测试对话框"));
    const Rect frame = dialog.mapDialogRect(Rect{10, 10, 110, 110});
    if (!(style & platform::ui::DS_CENTER)) dialog.move(frame.left, frame.top);
    dialog.resize(frame.width(), frame.height());
    dialog.addButton(platform::IDOK, qStringFromGbk("确定"), dialog.mapDialogRect(Rect{10, 70, 50, 82}));
    dialog.addButton(platform::IDCANCEL, qStringFromGbk("取消"), dialog.mapDialogRect(Rect{60, 70, 100, 82}));
}

void PlaceKitInputButtons(platform::ui::Dialog& dialog, int width, int bottom, const std::string& okText,
                          const std::string& cancelText, int showOk, int showCancel) {
    QWidget* ok = dialog.item(platform::IDOK);
    QWidget* cancel = dialog.item(platform::IDCANCEL);
    dialog.setItemText(platform::IDOK, qStringFromGbk(okText));
    dialog.setItemText(platform::IDCANCEL, qStringFromGbk(cancelText));
    const auto place = [bottom](QWidget* button, bool shown, int x) {
        button->setVisible(shown);
        // The top is worked out from the shared bottom edge, so buttons of different heights still
        // line up.
        if (shown) button->move(x, bottom - button->height());
    };
    const bool both = showOk && showCancel;
    // With both shown, each stands 18 pixels from the middle: in a width of 200, an OK button 50
    // wide runs from 32 to 82 and Cancel starts at 118.
    place(ok, showOk != 0, both ? width / 2 - ok->width() - 18 : width / 2 - ok->width() / 2);
    place(cancel, showCancel != 0, both ? width / 2 + 18 : width / 2 - cancel->width() / 2);
}

}  // namespace tablekit

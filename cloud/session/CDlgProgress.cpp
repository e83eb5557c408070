/*
 * Builds a small progress window from an icon, two text lines and a bar, and updates them by
 * control id. The constructor places the controls, CreateModeless shows the window, and the
 * setters then change the bar and the lines. The position and text setters run waiting events
 * first, so other handlers may run inside these calls.
 */
#include "cloud/session/CDlgProgress.h"

#include "platform/os/TextCodec.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

namespace {

QLabel* sunkenLine() {
    auto* label = new QLabel();
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QString fromGbkText(const std::string& text) { return QString::fromStdWString(platform::gbkToWide(text)); }

}  // namespace

CDlgProgress::CDlgProgress() : Dialog(nullptr, kTemplateId) {
    using platform::ui::DS_CENTER;
    using platform::ui::WS_POPUP;
    using platform::ui::WS_VISIBLE;
    platform::ui::applyTemplateFrame(*this, QString(), WS_POPUP | WS_VISIBLE | DS_CENTER, {331, 36});
    setModal(false);

    auto* icon = new QLabel();
    icon->setAlignment(Qt::AlignCenter);
    // Rectangles are left, top, right and bottom in dialog units: 6 to 26 is an icon 20 units
    // wide. The mapped pixel width also sets the pixmap's size.
    const platform::draw::Rect iconRect = mapDialogRect({6, 6, 26, 26});
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconRect.width()));
    placeControl(icon, 0, iconRect);
    placeControl(sunkenLine(), kTitleTextId, mapDialogRect({35, 0, 330, 12}));
    auto* bar = new QProgressBar();
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    placeControl(bar, kProgressBarId, mapDialogRect({35, 12, 330, 24}));
    placeControl(sunkenLine(), kMessageTextId, mapDialogRect({35, 24, 330, 36}));
}

void CDlgProgress::CreateModeless() {
    initialize();
    show();
}

void CDlgProgress::SetRange(int32_t low, int32_t high) {
    // The cast gives null when the id has no progress bar, and the call then does nothing.
    if (auto* bar = qobject_cast<QProgressBar*>(item(kProgressBarId))) bar->setRange(low, high);
}

void CDlgProgress::SetPos(int32_t pos) {
    platform::ui::processPendingEvents();
    // The bar is looked up after the events have run, so no pointer is held while other handlers
    // work.
    if (auto* bar = qobject_cast<QProgressBar*>(item(kProgressBarId))) bar->setValue(pos);
}

void CDlgProgress::SetMessageText(const std::string& text) {
    platform::ui::processPendingEvents();
    setItemText(kMessageTextId, fromGbkText(text));
}

void CDlgProgress::SetTitleText(const std::string& text) {
    platform::ui::processPendingEvents();
    setItemText(kTitleTextId, fromGbkText(text));
}

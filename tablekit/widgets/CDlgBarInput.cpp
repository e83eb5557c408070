/*
 * Runs a toolbar inside a modal dialog and turns a click on it into the dialog's OK, so the choice
 * comes back as the toolbar's current selection. The layout fields and m_pToolBar must be set
 * before doModal, because onInitDialog reads them to create the bar, size the window and place it.
 * PopupList builds a temporary bar from texts and shows it at a point, while SelectFromBar shows a
 * bar the caller owns. Both return -1 for an outcome other than OK.
 */
#include "tablekit/widgets/CDlgBarInput.h"

#include "tablekit/grid/TableKitMessages.h"
#include "tablekit/widgets/KitInputTemplate.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace tablekit {

using namespace platform::draw;
using platform::ui::WindowMessageEvent;

CDlgBarInput::CDlgBarInput(QWidget* pParent, uint32_t style)
    : Dialog(pParent), m_dwStyle(style), m_timers([this](uint32_t id) { OnTimer(id); }) {
    setObjectName(QStringLiteral("CDlgBarInput"));
    MakeKitInputTemplate(*this, style != 0 ? style : kKitInputStyle);
}

CDlgBarInput::~CDlgBarInput() {
    // The timer callback captures this, so the timers stop before the rest of the dialog is torn
    // down.
    m_timers.killAll();
    // The toolbar belongs to the caller: its window goes, the object stays.
    if (m_pToolBar != nullptr && m_pToolBar->parentWidget() == this) m_pToolBar->DestroyWindow();
}

bool CDlgBarInput::onInitDialog() {
    Dialog::onInitDialog();
    if (m_pToolBar == nullptr) return false;
    setWindowTitle(qStringFromGbk(m_strCaption));
    m_pToolBar->Create(Rect{m_nLeftMargin, m_nTopMargin, m_nLeftMargin + m_nBarWidth, m_nTopMargin + m_nBarHeight},
                       this, 0);
    m_pToolBar->show();

    const int width = m_nBarWidth + 2 * m_nLeftMargin;
    const int buttonArea = (m_bShowOK || m_bShowCancel) ? item(platform::IDCANCEL)->height() + 10 : 0;
    // Qt sizes the client area and puts the frame around it; the caption
    // allowance is the frame's height as far as Qt knows it.
    const int frameHeight = frameGeometry().height() - geometry().height();
    m_nCaptionHeight = frameHeight > 5 ? frameHeight : 0;
    // This height includes the caption allowance, which resize takes off again because it sets the
    // client area. With a bar of 100, a top margin of 10, no buttons and a frame of 30, height is
    // 140 and the client area 110.
    const int height = m_nBarHeight + m_nTopMargin + buttonArea + m_nCaptionHeight;
    resize(width, height - m_nCaptionHeight);
    PlaceButtons(width, height);

    if (m_bPosGiven) {
        const int limitX = platform::ui::systemMetric(platform::ui::SM_CXSCREEN) - 5;
        const int limitY = platform::ui::systemMetric(platform::ui::SM_CYSCREEN) - 5;
        // Only the width needs the frame added here, since height already carries it.
        const int windowWidth = width + frameGeometry().width() - geometry().width();
        int x = m_ptPos.x;
        int y = m_ptPos.y;
        // On a screen 1920 wide limitX is 1915, so a window 200 wide asked for at 1800 moves to
        // 1715.
        if (x + windowWidth > limitX) x = limitX - windowWidth;
        if (y + height > limitY) y = limitY - height;
        move(x, y);
        m_timers.set(kCursorPollId, kCursorPollMs);
    }
    m_timers.set(kTimerId, 2000);
    return true;
}

void CDlgBarInput::PlaceButtons(int width, int height) {
    PlaceKitInputButtons(*this, width, height - 5 - m_nCaptionHeight, m_strOK, m_strCancel, m_bShowOK,
                         m_bShowCancel);
}

// Cancels a positioned popup once a poll finds the cursor outside its frame; other timer ids are
// ignored.
void CDlgBarInput::OnTimer(uint32_t id) {
    if (id != kCursorPollId || !m_bPosGiven || !isVisible()) return;
    const Point cursor = platform::ui::cursorPos();
    if (!frameGeometry().contains(QPoint(cursor.x, cursor.y))) onCancel();
}

bool CDlgBarInput::onWindowMessage(WindowMessageEvent& message) {
    if (message.message() == msg::ToolbarClick) {
        onOK();
        message.setResult(0);
        return true;
    }
    return Dialog::onWindowMessage(message);
}

int PopupList(Point pt, const std::vector<std::string>& items, QWidget* parent) {
    if (items.empty()) return -1;
    // The shift puts a cursor resting at pt inside the window, so the cursor poll does not cancel
    // at once.
    pt.x -= 2;
    pt.y -= 2;
    // Made before the dialog, which gives the toolbar back when it goes.
    CRkBcgToolBar bar;
    CDlgBarInput dialog(parent, platform::ui::WS_POPUP | platform::ui::WS_VISIBLE);
    size_t longest = 0;
    for (const std::string& text : items) longest = std::max(longest, text.size());
    // Length is counted in bytes: a longest text of 12 gives 84, and one of 3 gives the minimum of
    // 60.
    const int itemWidth = 6 * std::max(10, int(longest) + 2);
    const CRkBcgItemGrid grid{itemWidth, 20, 1, 1, 1};
    for (size_t n = 0; n < items.size(); ++n) bar.AddItem(grid.ItemRect(int(n), true), items[n], std::string());
    bar.ClearSelection();
    dialog.m_nTopMargin = 0;
    dialog.m_nLeftMargin = 0;
    dialog.m_nBarWidth = itemWidth + 2;
    dialog.m_nBarHeight = bar.GetItem(int(items.size()) - 1)->m_rect.bottom + 2;
    dialog.m_bShowOK = 0;
    dialog.m_bShowCancel = 0;
    dialog.m_bPosGiven = 1;
    dialog.m_ptPos = pt;
    dialog.m_pToolBar = &bar;
    return dialog.doModal() == platform::IDOK ? bar.GetCurSel() : -1;
}

int SelectFromBar(CRkBcgToolBar* bar, int width, int height, const std::string& caption, int showCancel,
                  int showOK) {
    if (bar == nullptr) return -1;
    CDlgBarInput dialog(nullptr, 0);
    dialog.m_nBarWidth = width;
    dialog.m_nBarHeight = height;
    // An empty caption leaves the dialog's own m_strCaption in place.
    if (!caption.empty()) dialog.m_strCaption = caption;
    dialog.m_bShowCancel = showCancel;
    dialog.m_bShowOK = showOK;
    dialog.m_pToolBar = bar;
    return dialog.doModal() == platform::IDOK ? bar->GetCurSel() : -1;
}

}  // namespace tablekit

#pragma once

#include "tablekit/widgets/CRkBcgToolBar.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/WindowTimers.h"

#include <string>
#include <vector>

namespace tablekit {

// A small modal dialog hosting one skinned toolbar; it ends as OK as soon
// as one of the toolbar's items is clicked (0x6401). Made in code: caption
// "测试对话框", 100 by 100 dialog units, buttons 1 "确定" and 2 "取消" of
// 40 by 12 units, which the initialisation re-texts, places or hides around
// the toolbar. The members from m_strCaption on are public; PopupList and
// SelectFromBar set them before the run.
class CDlgBarInput : public platform::ui::Dialog {
public:
    // The timer that runs while the dialog shows, and the poll that ends a
    // pick-list once the cursor is outside it.
    static constexpr uint32_t kTimerId = 1008;
    static constexpr uint32_t kCursorPollId = 0x118;
    static constexpr int kCursorPollMs = 500;

    // `style` 0 is the captioned default (WS_VISIBLE | WS_CAPTION |
    // WS_SYSMENU | DS_CENTER | DS_MODALFRAME); a style without WS_CAPTION
    // makes a window without any frame.
    explicit CDlgBarInput(QWidget* pParent = nullptr, uint32_t style = 0);
    ~CDlgBarInput() override;

    uint32_t m_dwStyle = 0;
    int m_nCaptionHeight = 0;  // caption allowance, set in the initialisation
    std::string m_strCaption = "请输入";
    std::string m_strOK = "确认";
    std::string m_strCancel = "取消";
    int m_bPosGiven = 0;              // pop-up mode: place the window at m_ptPos
    platform::draw::Point m_ptPos;    // screen pixels
    int m_nTopMargin = 20;
    int m_nLeftMargin = 0;
    int m_nBarWidth = 200;
    int m_nBarHeight = 24;
    int m_bShowOK = 1;
    int m_bShowCancel = 1;
    CRkBcgToolBar* m_pToolBar = nullptr;  // not owned

    // The timer tick: 1008 does nothing of its own; the cursor poll ends a
    // pop-up as Cancel while the cursor lies outside the window.
    void OnTimer(uint32_t id);
    bool IsTimerRunning(uint32_t id) const { return m_timers.isRunning(id); }

protected:
    bool onInitDialog() override;
    bool onWindowMessage(platform::ui::WindowMessageEvent& message) override;

private:
    void PlaceButtons(int width, int height);
    platform::ui::WindowTimers m_timers;
};

// Shows `items` (GBK) as a borderless column at the screen point `pt` and
// answers the index of the item clicked (either button), or -1 (Escape,
// Enter, the cursor leaving the list, or no items at all).
int PopupList(platform::draw::Point pt, const std::vector<std::string>& items, QWidget* parent);

// Shows a prepared toolbar (made, with its items, but not created) in a
// captioned dialog `width` by `height` with the optional buttons; answers
// the toolbar's selected index after OK, else -1. An empty caption keeps "请输入".
int SelectFromBar(CRkBcgToolBar* bar, int width, int height, const std::string& caption, int showCancel,
                  int showOK);

}  // namespace tablekit

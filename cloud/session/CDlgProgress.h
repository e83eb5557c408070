#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>

// The small modeless window that the model transfers show while they work:
// an upper and a lower text line (ids 1003 and 1002) around a smooth
// progress bar (id 1131), beside an icon, on template 131 (331 x 36 dialog
// units, no caption). Every setter first handles the events that wait on
// the calling thread, so the window repaints during long transfers on the
// user-interface thread. Texts are GBK. Application thread only.
class CDlgProgress : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 131;
    static constexpr int kTitleTextId = 1003;
    static constexpr int kMessageTextId = 1002;
    static constexpr int kProgressBarId = 1131;

    CDlgProgress();

    // Shows the window without owner; when it had been closed, it is made
    // visible again on the same object.
    void CreateModeless();
    // True while the window is shown.
    bool IsWindowShown() const { return isVisible(); }

    // Sets the bar's range (32-bit, so that large slice counts do not wrap).
    void SetRange(int32_t low, int32_t high);
    void SetPos(int32_t pos);
    void SetMessageText(const std::string& text);
    void SetTitleText(const std::string& text);
};

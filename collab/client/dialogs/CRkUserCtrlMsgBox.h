#pragma once

#include "collab/client/dialogs/CDlgLayoutScaler.h"

#include "platform/ui/Dialog.h"

#include <cstdint>

// The update notice (template 7004, "提示", 250 x 93 dialog units): in its
// mandatory form it tells the user that an update package exists and that
// the program must be started through the desktop shortcut, with one OK
// button, and ends at the marker line 7041; in its optional form it asks
// whether to update now, with "是" (7038) and "否" (7039). The run answers
// IDOK (1) after OK or Yes and IDCANCEL (2) after No, Escape or the close box.
class CRkUserCtrlMsgBox : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 7004;
    static constexpr int kMandatoryText = 7032;
    static constexpr int kMandatoryPicture = 7033;
    static constexpr int kOptionalText = 7031;
    static constexpr int kOptionalPicture = 7035;
    static constexpr int kYes = 7038;
    static constexpr int kNo = 7039;
    static constexpr int kMarker = 7041;

    explicit CRkUserCtrlMsgBox(QWidget* pParent = nullptr);

    // Non-zero: the mandatory form (the default); 0: the optional form.
    int32_t m_bMustUpdate = 1;

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;

private:
    CDlgLayoutScaler m_scaler;
};

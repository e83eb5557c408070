#pragma once

#include "platform/ui/Dialog.h"

#include <string>

// Asks for the current user's old password and a new one twice (template
// 7000, "修改当前用户密码"); OK stays open with "新密码和确认新密码不匹配 !"
// while the two new texts differ. The caller checks the old password and
// wipes the fields. Texts are GBK.
class CDlgPwd : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 7000;
    static constexpr int kOldPassword = 7012;
    static constexpr int kNewPassword = 7013;
    static constexpr int kConfirmation = 7014;

    explicit CDlgPwd(QWidget* pParent = nullptr);
    ~CDlgPwd() override;

    std::string m_strOldPassword;
    std::string m_strNewPassword;
    std::string m_strConfirmation;

protected:
    void onOK() override;
    bool doDataExchange(bool saveAndValidate) override;
};

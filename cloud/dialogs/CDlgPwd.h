#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sitevault {

// The password dialog of the project users: a new password typed twice
// (masked), or a generated one the user accepts. It ends with IDOK only
// when the password has 4 to 20 bytes of GBK text and the confirmation
// equals it. The caller reads m_strPwd, stores only its digest and wipes it.
class CDlgPwd : public platform::ui::Dialog {
public:
    static constexpr int kPwdEdit = 1032;
    static constexpr int kConfirmEdit = 1033;
    static constexpr int kGenerate = 1040;

    explicit CDlgPwd(QWidget* parent = nullptr);
    ~CDlgPwd() override;

    std::string m_strPwd;      // GBK, as typed
    std::string m_strPwd2;     // the confirmation
    std::string m_strUserName; // shown in the caption

    // Overwrites both password texts and the edits' contents.
    void WipePasswords();
    // Makes a password of four letter-digit pairs ("a1b2c3d4" pattern) from
    // the random source and offers it; on Yes both edits take it.
    void OnGeneratePassword();
    // The source of the generated passwords: a value in [0, bound). The
    // system's secure random source unless a test replaced it.
    static std::function<uint32_t(uint32_t bound)>& RandomSource();

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int id, int notifyCode) override;
};

}  // namespace sitevault

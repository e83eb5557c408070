/*
 * Collects a new password in two masked edits, or fills both with a generated one, and checks it
 * before closing. The edits hold the text until onOK copies it as GBK into m_strPwd and m_strPwd2,
 * which the caller reads after doModal. The destructor wipes both, so the password has to be taken
 * while the dialog object still exists. m_strUserName must be set before the dialog runs, as
 * onInitDialog builds the caption from it.
 */
#include "cloud/dialogs/CDlgPwd.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QLabel>
#include <QLineEdit>

#include <random>
#include <strings.h>

namespace sitevault {

namespace {

std::string pwdEditText(const platform::ui::Dialog& dialog, int id) {
    return platform::wideToGbk(dialog.itemText(id).toStdWString());
}

// clear() alone only resets the length, and a plain memset before it may be optimised away, hence
// explicit_bzero over the current bytes.
void wipePwdText(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

// `bound` must be at least 1: with 0, `bound - 1` wraps to the largest uint32_t.
uint32_t securePwdRandom(uint32_t bound) {
    static std::random_device device;
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(device);
}

}  // namespace

std::function<uint32_t(uint32_t)>& CDlgPwd::RandomSource() {
    static std::function<uint32_t(uint32_t)> source = securePwdRandom;
    return source;
}

CDlgPwd::CDlgPwd(QWidget* parent) : platform::ui::Dialog(parent, 135) {
    setObjectName(QStringLiteral("CDlgPwd"));
    setWindowTitle(QStringLiteral("输入密码"));
    resize(300, 140);
    addControl<QLabel>(-1, {10, 14, 80, 34}, QStringLiteral("密码"));
    addControl<QLineEdit>(kPwdEdit, {80, 12, 290, 34})->setEchoMode(QLineEdit::Password);
    addControl<QLabel>(-1, {10, 48, 80, 68}, QStringLiteral("确认密码"));
    addControl<QLineEdit>(kConfirmEdit, {80, 46, 290, 68})->setEchoMode(QLineEdit::Password);
    addButton(kGenerate, QStringLiteral("自动产生密码"), {10, 100, 130, 126});
    addButton(platform::IDOK, QStringLiteral("确定"), {200, 100, 290, 126}, true);
}

CDlgPwd::~CDlgPwd() { WipePasswords(); }

void CDlgPwd::WipePasswords() {
    wipePwdText(m_strPwd);
    wipePwdText(m_strPwd2);
    if (auto* edit = qobject_cast<QLineEdit*>(item(kPwdEdit))) edit->clear();
    if (auto* edit = qobject_cast<QLineEdit*>(item(kConfirmEdit))) edit->clear();
}

bool CDlgPwd::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    setWindowTitle(QString::fromStdWString(platform::gbkToWide("设置用户“" + m_strUserName + "”的登录密码")));
    return true;
}

void CDlgPwd::onOK() {
    wipePwdText(m_strPwd);
    wipePwdText(m_strPwd2);
    m_strPwd = pwdEditText(*this, kPwdEdit);
    m_strPwd2 = pwdEditText(*this, kConfirmEdit);
    // The length counts GBK bytes, not characters: "abc" is refused with 3, while two Chinese
    // characters pass with 4. A refusal leaves the dialog open.
    if (m_strPwd.size() < 4 || m_strPwd.size() > 20) {
        platform::messageBoxGbk("密码应在4-20位 !", "Sitevault", platform::MB_OK);
        return;
    }
    if (m_strPwd != m_strPwd2) {
        platform::messageBoxGbk("密码和确认密码不匹配 !", "Sitevault", platform::MB_OK);
        return;
    }
    endDialog(platform::IDOK);
}

void CDlgPwd::OnGeneratePassword() {
    std::string pwd;
    for (int pair = 0; pair < 4; ++pair) {
        // Draws of 0 and 1 give "a1"; four rounds give 8 bytes, within the limits of onOK.
        pwd += char('a' + RandomSource()(26));
        pwd += char('0' + RandomSource()(10));
    }
    const int answer = platform::messageBoxGbk("自动登录密码为 " + pwd + " 是否接受 ?", "Sitevault", platform::MB_YESNO);
    if (answer == platform::IDYES) {
        setItemText(kPwdEdit, QString::fromStdString(pwd));
        setItemText(kConfirmEdit, QString::fromStdString(pwd));
    }
    wipePwdText(pwd);
}

bool CDlgPwd::onCommand(int id, int notifyCode) {
    if (id == kGenerate) {
        OnGeneratePassword();
        return true;
    }
    return platform::ui::Dialog::onCommand(id, notifyCode);
}

}  // namespace sitevault

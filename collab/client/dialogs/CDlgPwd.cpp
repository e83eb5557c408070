/*
 * Shows three masked edits and moves their texts between the controls and GBK string members. OK
 * pulls the controls into the members before comparing the two new texts, and only a match ends
 * the dialog with IDOK. The members go to WipeSecret when the object is destroyed, so a caller has
 * to read them before that.
 */
#include "collab/client/dialogs/CDlgPwd.h"

#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/LoginState.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using platform::draw::gbkFromQString;
using platform::draw::qStringFromGbk;

}  // namespace

CDlgPwd::CDlgPwd(QWidget* pParent) : Dialog(pParent, kTemplateId) {
    setObjectName("CDlgPwd");
    platform::ui::applyTemplateFrame(*this, qStringFromGbk("修改当前用户密码"), platform::ui::kModalFrameStyle, {150, 116},
                                     kSimSun10BaseUnits);
    const struct {
        const char* label;
        int id;
        int y;
    } rows[] = {{"旧密码", kOldPassword, 15}, {"新密码", kNewPassword, 38}, {"确认新密码", kConfirmation, 61}};
    // Each label sits 2 units below the top of its edit: the first row has its edit at y 15 and
    // its label at 17.
    for (const auto& row : rows) {
        addControl<QLabel>(-1, TemplateRect(*this, 10, row.y + 2, 45, 10), qStringFromGbk(row.label));
        addControl<QLineEdit>(row.id, TemplateRect(*this, 58, row.y, 80, 13))->setEchoMode(QLineEdit::Password);
    }
    addButton(platform::IDOK, qStringFromGbk("确认"), TemplateRect(*this, 25, 92, 43, 15), true);
    addButton(platform::IDCANCEL, qStringFromGbk("取消"), TemplateRect(*this, 82, 92, 43, 15));
}

CDlgPwd::~CDlgPwd() {
    for (std::string* secret : {&m_strOldPassword, &m_strNewPassword, &m_strConfirmation})
        userservice::WipeSecret(*secret);
}

bool CDlgPwd::doDataExchange(bool saveAndValidate) {
    const std::pair<int, std::string*> fields[] = {
        {kOldPassword, &m_strOldPassword}, {kNewPassword, &m_strNewPassword}, {kConfirmation, &m_strConfirmation}};
    for (const auto& [id, value] : fields) {
        if (saveAndValidate) {
            userservice::SetSecret(*value, gbkFromQString(itemText(id)));
        } else {
            setItemText(id, qStringFromGbk(*value));
        }
    }
    return true;
}

void CDlgPwd::onOK() {
    // Without this pull the comparison would see the members as they were before the user typed.
    updateData(true);
    // Equality is the only test, so two empty new texts pass as well.
    if (m_strNewPassword != m_strConfirmation) {
        platform::messageBoxGbk("新密码和确认新密码不匹配 !", "Teamlogin", platform::MB_OK | platform::MB_ICONEXCLAMATION,
                                this);
        return;
    }
    endDialog(platform::IDOK);
}

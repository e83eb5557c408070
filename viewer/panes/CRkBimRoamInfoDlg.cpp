/*
 * Lays out a modal form with a name and a remarks edit and moves both texts between the edits and
 * the members. The constructor arguments are the initial texts, and the caller reads the members
 * after doModal returns IDOK.
 */
#include "viewer/panes/CRkBimRoamInfoDlg.h"

#include "platform/os/Prompt.h"
#include "platform/ui/DialogFrame.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A rectangle of the template, given as position and size in dialog units.
platform::draw::Rect roamInfoRect(const platform::ui::Dialog& dialog, int x, int y, int width, int height) {
    // mapDialogRect takes left, top, right and bottom, so the size is added to the position: the
    // OK button's 77, 63, 50, 14 becomes 77, 63, 127, 77.
    return dialog.mapDialogRect({x, y, x + width, y + height});
}

}  // namespace

CRkBimRoamInfoDlg::CRkBimRoamInfoDlg(std::wstring name, std::wstring remarks, QWidget* parent)
    : Dialog(parent, kTemplateId), m_strName(std::move(name)), m_strRemarks(std::move(remarks)) {
    setObjectName(QStringLiteral("CRkBimRoamInfoDlg"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("漫游信息修改"), platform::ui::kModalFrameStyle, {195, 84});
    addButton(platform::IDOK, QStringLiteral("确定"), roamInfoRect(*this, 77, 63, 50, 14), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), roamInfoRect(*this, 138, 63, 50, 14));
    addControl<QLineEdit>(kNameId, roamInfoRect(*this, 35, 7, 154, 14));
    addControl<QLineEdit>(kRemarksId, roamInfoRect(*this, 35, 30, 153, 14));
    addControl<QLabel>(0, roamInfoRect(*this, 7, 10, 25, 8), QStringLiteral("名称："));
    addControl<QLabel>(0, roamInfoRect(*this, 7, 34, 25, 8), QStringLiteral("备注："));
}

// Both texts are taken as typed and no value is refused, so an empty name can come back and the
// caller must decide what it means.
bool CRkBimRoamInfoDlg::doDataExchange(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strName = itemText(kNameId).toStdWString();
        m_strRemarks = itemText(kRemarksId).toStdWString();
    } else {
        setItemText(kNameId, QString::fromStdWString(m_strName));
        setItemText(kRemarksId, QString::fromStdWString(m_strRemarks));
    }
    return true;
}

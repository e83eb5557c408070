/*
 * Builds a small modal box with one edit field and wraps it in a loop that accepts only a
 * non-empty answer. The caller's caption reaches the title bar in onInitDialog, and doDataExchange
 * carries the text between the edit and m_strText.
 */
#include "viewer/panes/CRkBimAcceptTextDlg.h"

#include "platform/os/Prompt.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/ModalRun.h"

#include <QLabel>
#include <QLineEdit>

CRkBimAcceptTextDlg::CRkBimAcceptTextDlg(QWidget* parent) : Dialog(parent, kTemplateId) {
    setObjectName(QStringLiteral("CRkBimAcceptTextDlg"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("Dialog"), platform::ui::kModalFrameStyle, {200, 70});
    addControl<QLabel>(0, mapDialogRect({7, 9, 60, 21}), QStringLiteral("输入文本："));
    addControl<QLineEdit>(kTextId, mapDialogRect({62, 7, 192, 21}));
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect({82, 48, 132, 62}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({142, 48, 192, 62}));
}

bool CRkBimAcceptTextDlg::onInitDialog() {
    Dialog::onInitDialog();
    setWindowTitle(QString::fromStdWString(m_strCaption));
    return true;
}

// Returning true accepts whatever was typed, even nothing, so the check for empty text is left to
// AskForNonEmptyText.
bool CRkBimAcceptTextDlg::doDataExchange(bool saveAndValidate) {
    if (saveAndValidate) m_strText = itemText(kTextId).toStdWString();
    else setItemText(kTextId, QString::fromStdWString(m_strText));
    return true;
}

std::optional<std::wstring> AskForNonEmptyText(const std::wstring& caption, QWidget* parent) {
    while (true) {
        // Each round makes a fresh dialog, so the edit starts empty again and the caption has to
        // be set anew.
        CRkBimAcceptTextDlg dialog(parent);
        dialog.m_strCaption = caption;
        if (dialog.doModal() != platform::IDOK) return std::nullopt;
        if (!dialog.m_strText.empty()) return dialog.m_strText;
    }
}

/*
 * Lets the user choose a subsystem, users and granted functions, and leaves the results with the
 * caller. The caller sets the mode, subsystem and user ids before the dialog is initialised, since
 * onInitDialog reads them to fill the combo box, the rights table and the names field. The
 * subsystem and user ids come back in the dialog's public members, while the table works on the
 * catalogue that the caller lent. Nothing is stored from here.
 */
#include "collab/admin/pages/CDlgRight.h"

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/FuncCatalog.h"
#include "collab/admin/SysRegTable.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/client/dialogs/TemplateRect.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/ui/DialogFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString RightDialogText(const char* gbk) { return platform::draw::qStringFromGbk(gbk); }

}  // namespace

CDlgRight::CDlgRight(SysRegTable& sysReg, FuncCatalog& catalog, QWidget* parent)
    : tablekit::CRkBcgDialog(kTemplateId, parent), m_sysReg(sysReg), m_catalog(catalog) {
    platform::ui::applyTemplateFrame(*this, RightDialogText("子系统管理员及权限设置"), platform::ui::kModalFrameStyle,
                                     {317, 329});
    CreateControls();
}

CDlgRight::~CDlgRight() = default;

void CDlgRight::CreateControls() {
    placeControl(new QLabel(RightDialogText("子系统")), 0, TemplateRect(*this, 5, 9, 27, 11));
    m_pSubsystem = addControl<QComboBox>(kSubsystem, TemplateRect(*this, 33, 7, 152, 14));
    placeControl(new QLabel(RightDialogText("用户")), 0, TemplateRect(*this, 6, 29, 22, 11));
    addControl<QLineEdit>(kUsers, TemplateRect(*this, 33, 27, 222, 30))->setReadOnly(true);
    addButton(kPickUsers, RightDialogText(">>"), TemplateRect(*this, 258, 27, 18, 30));
    placeControl(new QLabel(RightDialogText("权限")), 0, TemplateRect(*this, 7, 62, 22, 10));
    addButton(kSelectAll, RightDialogText("全选"), TemplateRect(*this, 98, 59, 21, 15));
    addButton(kDeleteAll, RightDialogText("全删"), TemplateRect(*this, 119, 59, 21, 15));
    // Only marks where the rights table goes: onInitDialog puts m_table on this button's place, so
    // the button is disabled and hidden.
    QPushButton* place = addButton(kTablePlace, "TAB", TemplateRect(*this, 6, 75, 307, 229));
    place->setEnabled(false);
    place->hide();
    addButton(platform::IDOK, RightDialogText("确认"), TemplateRect(*this, 110, 308, 40, 17), true);
    addButton(platform::IDCANCEL, RightDialogText("取消"), TemplateRect(*this, 154, 308, 40, 17));
}

bool CDlgRight::onInitDialog() {
    AddBitmapButton(kSelectAll, 0, 0, "选择全部功能");
    AddBitmapButton(kDeleteAll, 0, 0, "删除全部功能");
    AddBitmapButton(platform::IDOK, 0, 0, "");
    AddBitmapButton(platform::IDCANCEL, 0, 0, "");
    AddBitmapButton(kPickUsers, 0, 0, "");
    tablekit::CRkBcgDialog::onInitDialog();

    // Registry ids start at 1 and combo indexes at 0, so id 3 is added as index 2. Both the
    // selection below and OnSubsystemChanged count on this unbroken order.
    for (int32_t id = 1; id <= m_sysReg.Count(); ++id)
        m_pSubsystem->addItem(platform::draw::qStringFromGbk(" " + m_sysReg.Entry(id).m_strName));
    m_pSubsystem->setCurrentIndex(m_nSubsystemId - 1);  // -1 for no subsystem chosen
    // A modified administrator keeps the subsystem of its record.
    if (m_nMode == 1) m_pSubsystem->setEnabled(false);

    // The table needs its registry, catalogue and subsystem before it is placed and before
    // SetAllGranted works on it.
    m_table.m_pSysReg = &m_sysReg;
    m_table.m_pCatalog = &m_catalog;
    m_table.m_nSubsystemId = m_nSubsystemId;
    tablekit::PlaceTableWndOnControl(this, &m_table, kTablePlace, tablekit::SW_SHOW);
    // Mode 1 skips this, so the flags already in the catalogue show as the administrator's present
    // rights.
    if (m_nMode == 0) m_table.SetAllGranted(1);
    ShowUserNames();
    return true;
}

bool CDlgRight::onCommand(int id, int notifyCode) {
    switch (id) {
    case kSelectAll: OnSelectAll(); return true;
    case kDeleteAll: OnDeleteAll(); return true;
    case kPickUsers: OnPickUsers(); return true;
    case kSubsystem:
        if (notifyCode == platform::ui::CBN_SELCHANGE) OnSubsystemChanged();
        return true;
    default: return tablekit::CRkBcgDialog::onCommand(id, notifyCode);
    }
}

// Turns the combo index back into an id (index 2 gives 3) and ignores an empty selection. The
// dialog and the table each hold the id, so both must be set before Refresh, or the table would
// show one subsystem and the caller read another.
void CDlgRight::OnSubsystemChanged() {
    const int index = m_pSubsystem->currentIndex();
    if (index < 0) return;
    m_nSubsystemId = index + 1;
    m_table.m_nSubsystemId = m_nSubsystemId;
    m_table.Refresh();
}

void CDlgRight::OnPickUsers() {
    CTeamadminAPI* client = teamadmin::UserClient();
    if (client != nullptr && client->SelUser(this, m_arUserIds) != 0) ShowUserNames();
}

// Runs at the start and again after a successful pick. The field holds display text only; the ids
// in m_arUserIds are what counts.
void CDlgRight::ShowUserNames() {
    CTeamadminAPI* client = teamadmin::UserClient();
    if (client == nullptr) return;
    std::string names;
    for (std::size_t i = 0; i < m_arUserIds.size(); ++i) {
        std::string name;
        if (client->GetUserOrRolesName(m_arUserIds[i], 0, name) != 1) continue;
        names += name;
        if (i + 1 < m_arUserIds.size()) names += ",";
    }
    if (!names.empty()) setItemText(kUsers, platform::draw::qStringFromGbk(names));
}

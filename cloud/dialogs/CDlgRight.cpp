/*
 * Edits one rights text as a table of functions with check marks, together with the users it is
 * meant for. The caller fills the public members before doModal; onInitDialog then loads
 * m_funcList and hands it to the page, whose check cells write straight into it. The two
 * select-all buttons change the same flags through SetAllRights. onOK turns the flags back into
 * m_strRightValue, so after a cancel that text is still what the caller put in.
 */
#include "cloud/dialogs/CDlgRight.h"

#include "cloud/session/Login.h"
#include "collab/admin/CTeamadminAPI.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "tablekit/grid/TableKitMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// A name is delivered only with the result 1; any other result, kNotLoaded included, leaves `name`
// empty, even if the client had written something into it.
int LookUpRightUserName(const std::string& userId, std::string& name) {
    name.clear();
    if (!g_pTeamadminAPI) return CTeamadminAPI::kNotLoaded;
    const int found = g_pTeamadminAPI->GetUserOrRolesName(userId, 0, name);
    if (found != 1) name.clear();
    return found;
}

namespace sitevault {

namespace {

// Background of the page's name and description labels.
constexpr platform::draw::ColorRef kRightLabelBackground = platform::draw::rgb(255, 255, 255);

QString qRightText(const std::string& gbk) { return QString::fromStdWString(platform::gbkToWide(gbk)); }

}  // namespace

CTabRight::~CTabRight() = default;

int CTabRight::FillTable() {
    ResetItems();
    const std::string headers[] = {"", "功能号", "功能名称", "授权", "功能说明"};
    // Column edges, ended by -1. The first column runs from 0 to 0 and so has no width; the number
    // column spans 0 to 50, the name 50 to 170, the mark 170 to 230 and the description 230 to
    // 530.
    const int positions[] = {0, 0, 50, 170, 230, 530, -1};
    SetColumns(0, 0, positions, headers);
    m_nHeaderHeight = 20;
    AddRule(5, int(tablekit::msg::RuleCellChanged), 0, 0);
    AddRule(5, int(tablekit::msg::RuleAfterEdit), 0, 0);
    if (!m_pFuncList) return 1;
    static const std::string marks[] = {" ", "√"};
    int row = 0;
    for (RightFuncItem& item : m_pFuncList->m_arFuncs) {
        ++row;
        AddLabelCell(row, 2, " %d", item.m_nFuncNo);
        AddLabelCell(row, 3, "%s", item.m_strName.c_str())->SetBkColor(kRightLabelBackground);
        // The cell keeps the address of the item's flag, so m_arFuncs must not grow or be replaced
        // while the page shows these rows.
        AddCheckCell(row, 4, &item.m_bRight, marks)->AddRule(4, 0, 0, 0);
        AddLabelCell(row, 5, "%s", item.m_strDesc.c_str())->SetBkColor(kRightLabelBackground);
    }
    m_nRowCount = row;
    return 1;
}

// The check cells are bound to these flags, so a repaint is enough and the table is not filled
// again.
void CTabRight::SetAllRights(int32_t granted) {
    if (m_pFuncList)
        for (RightFuncItem& item : m_pFuncList->m_arFuncs) item.m_bRight = granted;
    update();
}

CDlgRight::CDlgRight(QWidget* parent) : tablekit::CRkBcgDialog(135, parent) {
    setObjectName(QStringLiteral("CDlgRight"));
    setWindowTitle(QStringLiteral("子系统管理员及权限设置"));
    resize(560, 330);
    addControl<QLabel>(-1, {10, 12, 60, 32}, QStringLiteral("子系统"));
    addControl<QComboBox>(kSubsystemCombo, {60, 10, 300, 32});
    addControl<QLabel>(-1, {10, 42, 60, 62}, QStringLiteral("用户"));
    addControl<QLineEdit>(kUsersEdit, {60, 40, 490, 62})->setReadOnly(true);
    addButton(kSelectUsers, QStringLiteral(">>"), {495, 40, 550, 62});
    addControl<QLabel>(-1, {10, 72, 60, 92}, QStringLiteral("权限"));
    // Hidden at once: the button only marks the rectangle where onInitDialog places the rights
    // page.
    addButton(kPagePlace, QStringLiteral("TAB"), {10, 95, 550, 280})->hide();
    addButton(kSelectAll, QStringLiteral("全选"), {10, 290, 90, 318});
    addButton(kDeleteAll, QStringLiteral("全删"), {95, 290, 175, 318});
    addButton(platform::IDOK, QStringLiteral("确认"), {380, 290, 460, 318}, true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), {470, 290, 550, 318});
}

CDlgRight::~CDlgRight() = default;

bool CDlgRight::onInitDialog() {
    AddBitmapButton(kSelectAll, 0, 0, "选择全部功能");
    AddBitmapButton(kDeleteAll, 0, 0, "删除全部功能");
    AddBitmapButton(platform::IDOK, 0, 0, "");
    AddBitmapButton(platform::IDCANCEL, 0, 0, "");
    AddBitmapButton(kSelectUsers, 0, 0, "");
    tablekit::CRkBcgDialog::onInitDialog();
    if (auto* combo = qobject_cast<QComboBox*>(item(kSubsystemCombo))) combo->clear();
    // Changing a right keeps its user fixed and starts from the stored text. A new right starts
    // with every function granted, set below once the page has its list, because SetAllRights
    // skips a null list.
    if (m_bChangeMode) {
        m_funcList.SetRightValue(m_strRightValue);
        enableItem(kSelectUsers, false);
    }
    m_tabRight.m_pFuncList = &m_funcList;
    tablekit::PlaceTableWndOnControl(this, &m_tabRight, kPagePlace, tablekit::SW_SHOW);
    if (!m_bChangeMode) m_tabRight.SetAllRights(1);
    ShowUserNames();
    return true;
}

void CDlgRight::ShowUserNames() {
    std::string text;
    for (size_t i = 0; i < m_arUserIds.size(); ++i) {
        std::string name;
        // A user without a known name is left out of the box but stays in m_arUserIds, so the
        // caller still receives the id.
        if (LookUpRightUserName(m_arUserIds[i], name) != 1) continue;
        text += name;
        if (i + 1 < m_arUserIds.size()) text += ",";
    }
    if (!text.empty()) setItemText(kUsersEdit, qRightText(text));
}

void CDlgRight::OnSelectUsers() {
    if (!g_pTeamadminAPI) return;
    // The picker works on m_arUserIds itself; the names are looked up again only when it reports a
    // choice with a non-zero result.
    if (g_pTeamadminAPI->SelUser(this, m_arUserIds) != 0) ShowUserNames();
}

void CDlgRight::onOK() {
    m_strRightValue = m_funcList.GetRightValue();
    endDialog(platform::IDOK);
}

bool CDlgRight::onCommand(int id, int notifyCode) {
    switch (id) {
    case kSelectAll: OnSelectAll(); return true;
    case kDeleteAll: OnDeleteAll(); return true;
    case kSelectUsers: OnSelectUsers(); return true;
    default: return tablekit::CRkBcgDialog::onCommand(id, notifyCode);
    }
}

}  // namespace sitevault

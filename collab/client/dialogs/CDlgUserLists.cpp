/*
 * Two user pickers share one base that builds the list and collects the highlighted rows. Each
 * fetches its records when the dialog opens, adds one item per record in the same order and keeps
 * the array, so that OK can turn a row straight into a user id.
 */
#include "collab/client/dialogs/CDlgUserLists.h"

#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/RequestWrappers.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"

#include <QListWidget>

namespace {

using platform::draw::qStringFromGbk;

// Indexed by the right type, so the order of the entries must not change.
constexpr const char* kRightTypeNames[] = {"系统管理", "设计资源管理", "打印管理", "协同管理", "查询统计"};

}  // namespace

CDlgUserListBase::CDlgUserListBase(QWidget* pParent, int templateId, const char* className)
    : Dialog(pParent, templateId) {
    setObjectName(className);
    platform::ui::applyTemplateFrame(*this, qStringFromGbk("选择用户"), platform::ui::kModalFrameStyle, {117, 255},
                                     kSimSun10BaseUnits);
    m_pList = addControl<QListWidget>(kList, TemplateRect(*this, 9, 10, 94, 210));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addButton(platform::IDOK, qStringFromGbk("确认"), TemplateRect(*this, 9, 230, 43, 14), true);
    addButton(platform::IDCANCEL, qStringFromGbk("取消"), TemplateRect(*this, 60, 230, 43, 14));
    // The call is virtual, so a double click runs the OK handling of the derived dialog.
    QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { onOK(); });
}

// Tells the user when nothing is highlighted; callers only have to return on an empty result,
// which keeps the dialog open.
std::vector<int> CDlgUserListBase::ChosenRows() {
    std::vector<int> rows;
    for (int row = 0; row < m_pList->count(); ++row)
        if (m_pList->item(row)->isSelected()) rows.push_back(row);
    if (rows.empty())
        platform::messageBoxGbk("请选择一个用户 !", "Teamlogin", platform::MB_OK | platform::MB_ICONINFORMATION, this);
    return rows;
}

CDlgDepUser::CDlgDepUser(QWidget* pParent) : CDlgUserListBase(pParent, kTemplateId, "CDlgDepUser") {}

bool CDlgDepUser::onInitDialog() {
    m_pList->clear();
    m_pUsers = userrequest::GetDepartUsers(m_strDepartId, m_nUserCount);
    // Keeps the loop below from reading through a null array.
    if (!m_pUsers) m_nUserCount = 0;
    for (int32_t i = 0; i < m_nUserCount; ++i) m_pList->addItem(qStringFromGbk(GetInfoText(m_pUsers[i].UserName)));
    return true;
}

void CDlgDepUser::onOK() {
    const std::vector<int> rows = ChosenRows();
    if (rows.empty()) return;
    // Several rows can be highlighted, but only the topmost is returned.
    m_strChosenUser = GetInfoText(m_pUsers[rows.front()].UserID);
    endDialog(platform::IDOK);
}

CDlgSelManager::CDlgSelManager(QWidget* pParent) : CDlgUserListBase(pParent, kTemplateId, "CDlgSelManager") {}

std::string CDlgSelManager::RightTypeName(int32_t rightType) {
    // Types 0 to 4 have a name; any other is shown as its number, so 5 gives "5".
    if (rightType >= 0 && rightType < static_cast<int32_t>(std::size(kRightTypeNames))) return kRightTypeNames[rightType];
    return std::to_string(rightType);
}

bool CDlgSelManager::onInitDialog() {
    // Type 2, for example, gives the title 请选“打印管理员”.
    setWindowTitle(qStringFromGbk("请选“" + RightTypeName(m_nRightType) + "员”"));
    m_arChosenIds.clear();
    m_pList->clear();
    m_pManagers = userrequest::GetManagers(
        m_nManagerCount, "RightType=" + std::to_string(m_nRightType) + " order by CoManager.SU_UserID");
    if (!m_pManagers) m_nManagerCount = 0;
    for (int32_t i = 0; i < m_nManagerCount; ++i)
        m_pList->addItem(qStringFromGbk(GetInfoText(m_pManagers[i].UserName)));
    return true;
}

void CDlgSelManager::onOK() {
    const std::vector<int> rows = ChosenRows();
    if (rows.empty()) return;
    for (int row : rows) {
        // Overwritten on each pass, so it ends as the last highlighted user, while m_arChosenIds
        // holds them all in list order.
        m_strChosenUser = GetInfoText(m_pManagers[row].UserID);
        m_arChosenIds.push_back(m_strChosenUser);
    }
    endDialog(platform::IDOK);
}

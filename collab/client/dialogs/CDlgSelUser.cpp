/*
 * Lists the users of the current department and lets the caller take one of them or collect
 * several. A change of tree item, search text or check box runs ListUsers, which asks for the
 * users again and leaves out those already chosen. Moves between the two lists change m_arSelected
 * first and then redraw both lists from it. The caller's id vector fills m_arSelected at the start
 * and is rewritten only on OK.
 */
#include "collab/client/dialogs/CDlgSelUser.h"

#include "collab/client/dialogs/GbkInitials.h"
#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/client/userservice/UserServiceRecords.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

using platform::draw::gbkFromQString;
using platform::draw::qStringFromGbk;

// Sent to GetDepartUsers in place of the root's own id while the check box is ticked.
constexpr char kAllUsersId[] = "XTROOT0";

// Whether a user name qualifies for a search text (see ListUsers).
bool QualifiesForSearch(const std::string& name, const std::string& search) {
    if (search.empty()) return true;
    const std::string converted = GetGbkInitials(search);
    // A text whose initials form is empty or is a prefix of the text itself is taken as initials
    // and searched, ignoring ASCII case, in the initials of the name. Other texts must occur in
    // the name exactly as typed.
    if (converted.empty() || search.rfind(converted, 0) == 0) {
        return platform::lowerAsciiGbk(GetGbkInitials(name)).find(platform::lowerAsciiGbk(search)) !=
               std::string::npos;
    }
    return name.find(search) != std::string::npos;
}

// Rows come back in ascending order; the removal in onCommand depends on that.
std::vector<int> HighlightedRows(const QListWidget& list) {
    std::vector<int> rows;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected()) rows.push_back(row);
    return rows;
}

}  // namespace

CDlgSelUser::CDlgSelUser(QWidget* pParent) : Dialog(pParent, kTemplateId) {
    setObjectName("CDlgSelUser");
    platform::ui::applyTemplateFrame(*this, qStringFromGbk("选择用户"), platform::ui::kModalFrameStyle, {346, 267},
                                     kSimSun10BaseUnits);

    m_pTree = addControl<QTreeWidget>(kTree, TemplateRect(*this, 7, 7, 179, 244));
    m_pTree->setHeaderHidden(true);
    addControl<QLabel>(7008, TemplateRect(*this, 195, 12, 40, 9), qStringFromGbk("未选用户"));
    m_pListed = addControl<QListWidget>(kListedUsers, TemplateRect(*this, 195, 24, 55, 206));
    addControl<QLabel>(7010, TemplateRect(*this, 279, 12, 40, 9), qStringFromGbk("已选用户"));
    m_pChosen = addControl<QListWidget>(kChosenUsers, TemplateRect(*this, 279, 24, 55, 206));
    for (QListWidget* list : {m_pListed, m_pChosen}) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addControl<QCheckBox>(kAllCheck, TemplateRect(*this, 236, 12, 28, 9), qStringFromGbk("所有"));
    addButton(kAdd, ">>", TemplateRect(*this, 253, 70, 24, 14));
    addButton(kRemove, "<<", TemplateRect(*this, 253, 95, 24, 14));
    addButton(kAddAll, qStringFromGbk("全选"), TemplateRect(*this, 253, 130, 24, 14));
    addButton(kRemoveAll, qStringFromGbk("全删"), TemplateRect(*this, 253, 155, 24, 14));
    auto* search = addControl<QLineEdit>(kSearch, TemplateRect(*this, 195, 236, 55, 15));
    addButton(platform::IDOK, qStringFromGbk("确认"), TemplateRect(*this, 230, 246, 50, 14), true);
    addButton(platform::IDCANCEL, qStringFromGbk("取消"), TemplateRect(*this, 287, 246, 50, 14));

    QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // The current item is null when the tree loses its last item, and there is nothing to list
        // then.
        if (current) ListUsers("");
    });
    QObject::connect(m_pListed, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_bSingle) {
            onOK();
        } else {
            onCommand(kAdd, platform::ui::BN_CLICKED);
        }
    });
    QObject::connect(m_pChosen, &QListWidget::itemDoubleClicked, this,
                     [this] { onCommand(kRemove, platform::ui::BN_CLICKED); });
    QObject::connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string typed = gbkFromQString(text);
        // ListUsers answers 0 when there was no user to filter, not when no name qualifies, so a
        // text without a match leaves the list empty.
        if (typed.empty() || ListUsers(typed) == 0) ListUsers("");
    });
}

bool CDlgSelUser::onInitDialog() {
    m_arSelected.clear();
    if (m_pChosenIds) {
        for (const std::string& id : *m_pChosenIds) {
            CTeamadminInfo user{};
            const bool found = userrequest::GetUserInfoById(id, user) == 1;
            // A failed lookup keeps the id with an empty name, so OK still returns it.
            m_arSelected.push_back({id, found ? GetInfoText(user.UserName) : std::string()});
        }
    }
    ShowChosen();
    if (m_bSingle) {
        for (int id : {kChosenUsers, kAdd, kRemove, kAddAll, kRemoveAll, 7010}) showItem(id, false);
        setItemText(7008, qStringFromGbk("部门用户"));
        // Takes up the room of the hidden controls: 55 units become about 132, which ends near x
        // 327, close to the right edge of the hidden list at 334.
        m_pListed->resize(static_cast<int>(m_pListed->width() * 2.4), m_pListed->height());
    }
    // If building the tree makes an item current, ListUsers runs at once, so m_arSelected has to
    // be filled by now.
    m_tree.Build(*m_pTree, false);
    return true;
}

int CDlgSelUser::ListUsers(const std::string& search) {
    m_pListed->clear();
    // Cleared together with the widget, because the items hold indexes into this vector.
    m_arListed.clear();
    QTreeWidgetItem* selected = m_pTree->currentItem();
    if (!selected) return 0;
    // Set before the root is turned away, so it names the root even when nobody is listed for it.
    m_strShownDepart = DepartTree::IdOf(selected);
    const bool root = m_strShownDepart == userrequest::kRootDepartId;
    showItem(kAllCheck, root);
    if (root && !m_bListRoot) return 0;
    const std::string asked = root && isButtonChecked(kAllCheck) == 1 ? std::string(kAllUsersId) : m_strShownDepart;
    int32_t count = 0;
    const std::unique_ptr<CTeamadminInfo[]> users = userrequest::GetDepartUsers(asked, count);
    if (!users || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) m_arListed.push_back({GetInfoText(users[i].UserID), GetInfoText(users[i].UserName)});

    for (std::size_t i = 0; i < m_arListed.size(); ++i) {
        const UserEntry& entry = m_arListed[i];
        const bool chosen = std::any_of(m_arSelected.begin(), m_arSelected.end(),
                                        [&entry](const UserEntry& s) { return s.id == entry.id; });
        if (chosen || !QualifiesForSearch(entry.name, search)) continue;
        auto* item = new QListWidgetItem(qStringFromGbk(entry.name), m_pListed);
        // Skipped users stay in m_arListed, so row and index can differ: with three users of whom
        // the second is already chosen, row 1 carries index 2.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    return 1;
}

// Makes no check for duplicates. It relies on ListUsers having left out the chosen users, so a
// caller that keeps the dialog open must relist afterwards.
int CDlgSelUser::AddListed(bool all) {
    int added = 0;
    for (int row = 0; row < m_pListed->count(); ++row) {
        QListWidgetItem* item = m_pListed->item(row);
        if (!all && !item->isSelected()) continue;
        m_arSelected.push_back(m_arListed[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())]);
        ++added;
    }
    return added;
}

void CDlgSelUser::ShowChosen() {
    m_pChosen->clear();
    // One item per entry in the same order, so a row of this list is also an index into
    // m_arSelected.
    for (const UserEntry& entry : m_arSelected) new QListWidgetItem(qStringFromGbk(entry.name), m_pChosen);
}

void CDlgSelUser::Relist() {
    // Lists without the search text, so the whole department shows again after a move although the
    // edit keeps its text.
    ListUsers("");
    ShowChosen();
}

bool CDlgSelUser::onCommand(int id, int notifyCode) {
    switch (id) {
    case kAdd:
    case kAddAll:
        if (AddListed(id == kAddAll) > 0) Relist();
        return true;
    case kRemove: {
        const std::vector<int> rows = HighlightedRows(*m_pChosen);
        // Erases from the highest row down, so the remaining row numbers stay valid. With rows 1
        // and 3, erasing 1 first would shift the entry of row 3 to 2.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            m_arSelected.erase(m_arSelected.begin() + *it);
        if (!rows.empty()) Relist();
        return true;
    }
    case kRemoveAll:
        m_arSelected.clear();
        Relist();
        return true;
    case kAllCheck:
        ListUsers("");
        return true;
    default:
        return Dialog::onCommand(id, notifyCode);
    }
}

void CDlgSelUser::onOK() {
    if (m_bSingle) {
        const std::vector<int> rows = HighlightedRows(*m_pListed);
        if (rows.empty()) {
            platform::messageBoxGbk("请选择一个用户 !", "Teamlogin", platform::MB_OK | platform::MB_ICONINFORMATION, this);
            return;
        }
        // The list allows several highlighted rows even in single choice; the topmost one counts.
        m_strChosenUser = m_arListed[static_cast<std::size_t>(m_pListed->item(rows.front())->data(Qt::UserRole).toInt())].id;
    } else {
        // Users highlighted on the left but not yet moved over count as chosen too.
        AddListed(false);
        if (m_pChosenIds) {
            m_pChosenIds->clear();
            for (const UserEntry& entry : m_arSelected) m_pChosenIds->push_back(entry.id);
        }
    }
    endDialog(platform::IDOK);
}

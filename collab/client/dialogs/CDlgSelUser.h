#pragma once

#include "collab/client/dialogs/DepartTree.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QTreeWidget;

// Picks users of the collaboration system (template 7007, "选择用户"): the
// department tree (7006) on the left, the users of the selected department
// (7021, narrowed by the search text of 7028: initials or a part of the
// name) and, in multiple choice, the chosen users (7001) moved with ">>",
// "<<", "全选" and "全删". The root lists the users outside every department,
// or all users with "所有" (7026). Texts are GBK.
class CDlgSelUser : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 7007;
    static constexpr int kTree = 7006;
    static constexpr int kListedUsers = 7021;
    static constexpr int kChosenUsers = 7001;
    static constexpr int kAllCheck = 7026;
    static constexpr int kAdd = 7002;
    static constexpr int kRemove = 7003;
    static constexpr int kAddAll = 7004;
    static constexpr int kRemoveAll = 7005;
    static constexpr int kSearch = 7028;

    struct UserEntry {
        std::string id;
        std::string name;
    };

    explicit CDlgSelUser(QWidget* pParent = nullptr);

    int32_t m_bSingle = 0;    // 1: one user from the department lists
    int32_t m_bListRoot = 1;  // 0: the root lists nobody
    // In: the users already chosen; out (several, after OK): all chosen ids.
    std::vector<std::string>* m_pChosenIds = nullptr;
    std::string m_strChosenUser;   // out, single choice
    std::string m_strShownDepart;  // out: the department listed last

    // Lists the users of the selected department that qualify for `search`:
    // 1, or 0 when nothing was asked (no selection, the root not listed, no
    // users).
    int ListUsers(const std::string& search);

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int id, int notifyCode) override;

private:
    // Appends copies of the listed entries of the highlighted (or all) items
    // of 7021; answers how many.
    int AddListed(bool all);
    void ShowChosen();
    void Relist();

    QTreeWidget* m_pTree = nullptr;
    QListWidget* m_pListed = nullptr;
    QListWidget* m_pChosen = nullptr;
    DepartTree m_tree;
    std::vector<UserEntry> m_arSelected;
    std::vector<UserEntry> m_arListed;
};

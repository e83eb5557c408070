#pragma once

#include "cloud/dialogs/CRightFuncList.h"
#include "tablekit/easytable/CEasyTableWnd.h"
#include "tablekit/widgets/CRkBcgDialog.h"

#include <QAbstractButton>

#include <memory>
#include <string>
#include <vector>

namespace sitevault {

// The function rights page: one row per catalogue function with its number,
// name, a granted mark the user toggles, and its description.
class CTabRight : public tablekit::CEasyTableWnd {
public:
    ~CTabRight() override;

    CRightFuncList* m_pFuncList = nullptr;  // shown and edited; null: the page stays empty

    int FillTable() override;
    // Grants (1) or clears (0) every function and redraws the page.
    void SetAllRights(int32_t granted);
};

// The rights dialog: chooses the users (new mode, through the user client's
// picker) and the granted functions of a model access right. After IDOK
// m_strRightValue holds the rights text and m_arUserIds the users.
class CDlgRight : public tablekit::CRkBcgDialog {
public:
    static constexpr int kUsersEdit = 1032;
    static constexpr int kSelectUsers = 1033;
    static constexpr int kSelectAll = 3;
    static constexpr int kDeleteAll = 4;
    static constexpr int kPagePlace = 1012;
    static constexpr int kSubsystemCombo = 7033;

    explicit CDlgRight(QWidget* parent = nullptr);
    ~CDlgRight() override;

    int32_t m_bChangeMode = 0;  // 0 new rights; 1 changing one right
    CRightFuncList m_funcList;
    std::vector<std::string> m_arUserIds;
    std::string m_strRightValue;
    CTabRight m_tabRight;

    void OnSelectAll() { m_tabRight.SetAllRights(1); }
    void OnDeleteAll() { m_tabRight.SetAllRights(0); }
    // Runs the user picker; on a choice shows the users' names.
    void OnSelectUsers();
    // The names of the chosen users joined by "," in the users box.
    void ShowUserNames();

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int id, int notifyCode) override;
};

}  // namespace sitevault

// The user client's name of a user: 1 and the name, else 0 with an empty name
// (no user client, or the user is unknown).
int LookUpRightUserName(const std::string& userId, std::string& name);

#pragma once

#include "collab/client/userservice/UserServiceRecords.h"
#include "collab/common/CTeamadminInfo.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QListWidget;

// The two list dialogs of the user selection (templates 7021 and 7022,
// "选择用户", 117 x 255 dialog units): one list (7021, several may be
// highlighted) of users, OK refuses an empty choice with "请选择一个用户 !",
// a double click is OK. Texts are GBK.
class CDlgUserListBase : public platform::ui::Dialog {
public:
    static constexpr int kList = 7021;

protected:
    CDlgUserListBase(QWidget* pParent, int templateId, const char* className);
    // The highlighted rows in list order; an empty choice is told and gives none.
    std::vector<int> ChosenRows();
    QListWidget* m_pList = nullptr;
};

// The users of one department; OK gives the first highlighted one.
class CDlgDepUser : public CDlgUserListBase {
public:
    static constexpr int kTemplateId = 7021;

    explicit CDlgDepUser(QWidget* pParent = nullptr);

    std::string m_strDepartId;   // in
    std::string m_strChosenUser; // out

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    std::unique_ptr<CTeamadminInfo[]> m_pUsers;
    int32_t m_nUserCount = 0;
};

// The administrators of one right type ("请选“<name>员”"); OK gives every
// highlighted one (the chosen user is the last).
class CDlgSelManager : public CDlgUserListBase {
public:
    static constexpr int kTemplateId = 7022;

    explicit CDlgSelManager(QWidget* pParent = nullptr);

    int32_t m_nRightType = 0;                 // in
    std::string m_strChosenUser;              // out
    std::vector<std::string> m_arChosenIds;   // out

    // The name of a right type (0 to 4), else its decimal number.
    static std::string RightTypeName(int32_t rightType);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    std::unique_ptr<ManagerInfo[]> m_pManagers;
    int32_t m_nManagerCount = 0;
};

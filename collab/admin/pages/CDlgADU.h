#pragma once

#include "collab/common/CTeamadminInfo.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QProgressBar;
class QTreeWidget;

// One listed domain account.
struct ADAccountRec {
    int32_t number;         // 1-based row of the account in the list as last filled
    char account[128];      // account name (at most 127 bytes)
    char displayName[128];  // display name (at most 127 bytes), empty when the listing gives none
};

// The domain accounts dialog (dialog 7015, "<domain> 内用户帐号"): the
// accounts of a domain, filtered by account and display name (case counts)
// and, with 1010 ticked, without the accounts already used as login names
// (case ignored); 导入全部 and 导入选中 add accounts as users with the login
// name "<domain>\<account>" and the display name as user name. An account
// whose login name would not fit the user record (50 bytes) is not added;
// such accounts are reported. Texts are GBK.
class CDlgADU : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 7015;
    static constexpr int kHideUsed = 1010;
    static constexpr int kList = 1011;
    static constexpr int kFilter = 1034;
    static constexpr int kAccountFilter = 1037;
    static constexpr int kProgress = 1038;
    static constexpr int kDisplayFilter = 1079;
    static constexpr int kImportAll = 3;
    static constexpr int kImportSelected = 4;

    // `users`: the records the users page holds (their login names count as used).
    CDlgADU(QWidget* parent, const CTeamadminInfo* users, int32_t userCount);
    ~CDlgADU() override;

    std::string m_strDomain;  // set before LoadDomainUsers

    // Lists the domain's accounts through the directory controller: 1 when
    // listed (also with no account), 0 after a failure shown to the user.
    int LoadDomainUsers();

    // 1 once any account was added as a user.
    int Imported() const { return m_bImported; }
    const std::vector<ADAccountRec>& Accounts() const { return m_accounts; }

protected:
    bool onInitDialog() override;
    void onOK() override {}
    bool onCommand(int id, int notifyCode) override;

private:
    void CreateControls();
    bool IsAccountUsed(const ADAccountRec& account) const;
    bool PassesFilter(const ADAccountRec& account) const;
    void FillList();
    void AddAccountRow(ADAccountRec& account);
    std::string LoginNameOf(const ADAccountRec& account) const;
    // Adds the account as a user: 1 when added.
    int ImportAccount(const ADAccountRec& account);
    // Tells which accounts were not added because their login name is too long.
    void ReportLongLogins();
    void OnFilter();
    void OnImportAll();
    void OnImportSelected();

    const CTeamadminInfo* m_pUsers;
    int32_t m_nUserCount;
    std::vector<ADAccountRec> m_accounts;
    std::vector<std::string> m_usedLogins;   // lower case
    std::vector<std::string> m_longLogins;   // of the running import
    int m_bImported = 0;
    std::string m_strAccountFilter;
    std::string m_strDisplayFilter;
    QTreeWidget* m_pList = nullptr;
    QProgressBar* m_pProgress = nullptr;
};

// Asks for a domain (offering the setting "DefaultDomain" of section
// "Teamadmin"), lists its accounts and runs CDlgADU over `users`, the
// records of the users page `parent`. 1 when at least one account was added
// as a user; 0 when the form was cancelled, the listing failed or nothing
// was added.
int ImportDomainUsers(QWidget* parent, const CTeamadminInfo* users, int32_t userCount);

#pragma once

#include "collab/common/CTeamadminInfo.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <memory>
#include <string>

class CLoadUserInfoToDbFormXLS;
class QTreeWidget;

// The users page (dialog 130, a child page without caption): every user of
// the user service with code, names, recorded adapter address, machine
// binding, description and suspension, narrowed by a user-name and a
// login-name filter; buttons add, delete and modify users, set a password,
// bind users to their machine or release it, empty the recorded address,
// suspend users or take them back, import and export users through a
// spreadsheet and import users from a domain. With a user type other than 0
// the page only shows, filters and exports. Texts are GBK; passwords leave
// the page only as their digest (never logged), and the forms' password
// texts are wiped once used.
class CDlgUser : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kList = 1022;
    static constexpr int kNewUser = 1023;
    static constexpr int kDeleteUsers = 1024;
    static constexpr int kModifyUser = 1025;
    static constexpr int kChangePassword = 1026;
    static constexpr int kBindNic = 1028;
    static constexpr int kClearMac = 1029;
    static constexpr int kSuspend = 1030;
    static constexpr int kImportUsers = 1031;
    static constexpr int kExportUsers = 1032;
    static constexpr int kImportDomainUsers = 1033;
    static constexpr int kFilter = 1034;
    static constexpr int kUserNameFilter = 1037;
    static constexpr int kLoginNameFilter = 1038;

    // Longest password accepted, in bytes.
    static constexpr std::size_t kMaxPassword = 20;

    CDlgUser();
    ~CDlgUser() override;

    // Makes the page: modeless, without parent, initialised, not yet filled. 1.
    int Create();
    // Reloads every user ("1 = 1 order by SU_UserName") and fills the list
    // through the filters last applied: 1 when users were received, else 0
    // with the list empty.
    int LoadUsers();

    // The users of the last load (also those the filters hide).
    const CTeamadminInfo* Users() const { return m_pUsers.get(); }
    int32_t UserCount() const { return m_nUserCount; }

    // An initial password of 8 characters, a lower-case letter and a digit
    // alternating from a letter, drawn from the system's random source.
    static std::string MakeRandomPassword();

    // The message that ends an import that read its sheet (GBK): "导入用户信息成功!"
    // only when every row was imported, else "导入用户信息完成!" with the users
    // skipped for an existing login name, the rows refused for their texts
    // and, apart, the rows whose login name could not be checked and the
    // rows the user service did not store. Both pages that import users show
    // it.
    static std::string ImportSummary(const CLoadUserInfoToDbFormXLS& xls);

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(int id, int notifyCode) override;
    bool doDataExchange(bool saveAndValidate) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void InitColumns();
    void EnableByUserType();
    void OnSize();
    bool PassesFilter(const CTeamadminInfo& user) const;
    void AddUserRow(const CTeamadminInfo& user);
    // The input form of one user: 1 with the record filled when confirmed.
    int EditUser(CTeamadminInfo& user, bool isNew);
    // A form of a password and its confirmation: 1 with `password` set.
    int AskPassword(std::string& password);
    // A form of one check row with `label`: 1 with `flag` set.
    int AskFlag(const std::string& label, const std::string& tip, int& flag);
    // True when another user (not `exceptUserId`) has the login name.
    bool LoginNameUsed(const std::string& login, const std::string& exceptUserId);
    // Asks about the selected rows (the count for several, the user name for
    // one) with Yes and No: the selected rows when confirmed, else none.
    std::vector<int> ConfirmSelection(const char* manyFormat, const char* oneFormat);
    bool IsCurrentUser(const std::string& userId) const;

    void OnNewUser();
    void OnDeleteUsers();
    void OnModifyUser();
    void OnListDblClk();
    void OnChangePassword();
    void OnBindNic();
    void OnClearMac();
    void OnSuspend();
    void OnImportUsers();
    void OnExportUsers();
    void OnImportDomainUsers();
    void OnFilter();

    QTreeWidget* m_pList = nullptr;
    std::string m_strUserNameFilter;
    std::string m_strLoginNameFilter;
    std::unique_ptr<CTeamadminInfo[]> m_pUsers;
    int32_t m_nUserCount = 0;
};

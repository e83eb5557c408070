#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/schema/RkSnRecords.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <string>

// The information page of one project user, its values bound to the record.
// The role is editable only for the administrator of all projects, the
// disabled mark of an administrator likewise.
class CTabProjectUserInfo : public tablekit::CEasyTableWnd {
public:
    ~CTabProjectUserInfo() override;

    RkSn_ProjectUserRec* m_pRec = nullptr;  // the record edited; null: the page stays empty

    int FillTable() override;
};

// The users of one project (m_strScopeId) by user code: New (with the
// password), Delete, Modify, Set password (3004) and Refresh. Passwords are
// stored only as their MD5 digest; a project's administrators cannot be
// deleted unless the system administrator is at work (g_bSystemAdmin).
class CDlgProjectUserMgr : public CRecordMgrDialogBase {
public:
    static constexpr int kSetPassword = 3004;

    explicit CDlgProjectUserMgr(QWidget* parent = nullptr);
    ~CDlgProjectUserMgr() override;

    // "PU" and the local date as yymmdd, then the serial after the largest
    // one of that date on the server (all projects) as six digits; serial 1
    // when the server has none or the query fails. After serial 999999 the
    // lowest serial of the day that no id has; empty when none is free (or
    // the server cannot say which are), and New then stops with a message.
    std::string MakeNewUserID();
    // The first "%03d" code after the number of loaded users that no loaded user has.
    std::string MakeDefaultUserCode() const;
    // Sets the selected user's password through the password dialog.
    void OnSetPassword();

protected:
    std::string Caption() const override { return "项目用户管理"; }
    std::vector<std::string> ButtonCaptions() const override { return {"新增用户", "删除用户", "修改用户"}; }
    std::vector<std::string> MenuCaptions() const override { return {"新建用户", "删除用户", "修改用户"}; }
    std::vector<ButtonSpec> ExtraButtons() const override { return {{kSetPassword, "设置密码", 194}}; }
    bool OnExtraCommand(int id) override;
    std::vector<ColumnSpec> Columns() const override;
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_ProjectUser; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_ProjectUser[index]; }
    std::string RecordId(const void* record) const override;
    std::string RecordItemId(const void* record) const override;
    std::vector<std::string> FilterFields(const void* record) const override;
    std::vector<std::string> RowTexts(const void* record) const override;
    std::shared_ptr<void> MakeNewRecord() override;
    std::shared_ptr<void> CopyRecord(const void* record) const override;
    std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void* record) override;
    bool ValidateRecord(const void* record) override;
    // Asks for the password first; stores nothing when it is cancelled.
    int InsertRecord(void* record) override;
    int UpdateRecord(const void* record) override;
    int DeleteRecord(const std::string& itemId) override;
    std::vector<int> DeletableRows(const std::vector<int>& rows) override;
    std::string DeleteQuestion(int n) const override;
    std::string SecondDeleteQuestion(int n) const override;
    std::string SelectToDeleteText() const override { return "请先选择要删除的用户 !"; }
    std::string SelectOneToModifyText() const override { return "请选择一个用户修改 !"; }
    std::string SelectOneText() const override { return "请选择一个用户 !"; }

private:
    // Runs the password dialog for the user; the digest into `digest` after
    // OK, false when cancelled. The typed password is wiped.
    bool AskPasswordDigest(const std::string& userName, char (&digest)[51]);
};

// Runs the project user dialog of the project over `parent`; 1.
int RunProjectUserMgrDialogImpl(void* parent, const std::string& projectId);

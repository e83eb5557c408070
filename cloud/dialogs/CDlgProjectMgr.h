#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/schema/RkSnRecords.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <string>

// The information page of one project: a label and a value row per field,
// the values bound to the record, so what the user types is in the record
// when the form closes. Texts are held to their record fields.
class CTabProjectInfo : public tablekit::CEasyTableWnd {
public:
    ~CTabProjectInfo() override;

    RkSn_ProjectRec* m_pRec = nullptr;  // the record edited; null: the page stays empty

    int FillTable() override;
};

// The project management dialog: every project of the cloud database,
// newest first, with New, Delete, Modify, the management list of one
// project (3013) and Refresh. For the administrator of the whole system.
class CDlgProjectMgr : public CRecordMgrDialogBase {
public:
    static constexpr int kManage = 3013;

    explicit CDlgProjectMgr(QWidget* parent = nullptr);
    ~CDlgProjectMgr() override;

    RkSn_ProjectRec m_pickedRec;  // the picked project after IDOK

    // The management list of the selected project.
    void OnManage();

protected:
    std::string Caption() const override { return "项目用户"; }
    std::vector<std::string> ButtonCaptions() const override { return {"新建项目", "删除项目", "修改项目"}; }
    std::vector<ButtonSpec> ExtraButtons() const override { return {{kManage, "管理项目", 194}}; }
    std::vector<std::string> ExtraMenuTexts() const override { return {"用户管理"}; }
    bool OnExtraCommand(int id) override;
    std::vector<ColumnSpec> Columns() const override;
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_Project; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_Project[index]; }
    std::string RecordId(const void* record) const override;
    std::string RecordItemId(const void* record) const override;
    std::vector<std::string> FilterFields(const void* record) const override;
    std::vector<std::string> RowTexts(const void* record) const override;
    std::shared_ptr<void> MakeNewRecord() override;
    std::shared_ptr<void> CopyRecord(const void* record) const override;
    std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void* record) override;
    bool ValidateRecord(const void* record) override;
    int InsertRecord(void* record) override;
    int UpdateRecord(const void* record) override;
    int DeleteRecord(const std::string& itemId) override;
    std::string DeleteQuestion(int n) const override;
    std::string SecondDeleteQuestion(int n) const override;
    std::string SelectToDeleteText() const override { return "请先选择要删除的项目 !"; }
    std::string SelectOneToModifyText() const override { return "请选择一个项目修改 !"; }
    std::string SelectOneText() const override { return "请选择一个项目 !"; }
    void KeepPicked(const void* record) override { m_pickedRec = *static_cast<const RkSn_ProjectRec*>(record); }
};

// Sets the system-administrator flag, runs the project management dialog
// over `parent` and answers 1.
int RunProjectMgrDialogImpl(void* parent);
// Shows the project with the id read-only in the input form "项目信息":
// 0 at once for an empty id, else 1 (an unknown id shows empty values).
int ShowProjectInfoImpl(void* parent, const std::string& projectId);

#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/dialogs/CRightFuncList.h"
#include "cloud/schema/RkSnRecords.h"

#include <string>

// The access rights of one model (m_strModelId): one row per user with the
// names of the functions granted; new rights for users chosen in the user
// client's picker, a user at most once per model.
class CDlgRightMgr : public CRecordMgrDialogBase {
public:
    static constexpr int kRightList = 3008;

    explicit CDlgRightMgr(QWidget* parent = nullptr);
    ~CDlgRightMgr() override;

    std::string m_strProjectId;  // kept, not used
    std::string m_strModelId;

    void OnNewRecord() override;
    void OnModifyRecord() override;
    // The buttons stay enabled; there is no OK button.
    void UpdateButtons() override;

protected:
    std::string Caption() const override { return "模型访问权限管理"; }
    std::vector<std::string> ButtonCaptions() const override { return {"新增权限", "删除权限", "修改权限"}; }
    std::vector<std::string> MenuCaptions() const override { return {"新建授权", "删除授权", "修改授权"}; }
    std::string FilterLabel() const override { return "用户名称过滤："; }
    std::vector<ColumnSpec> Columns() const override;
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_Model_Right; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_Model_Right[index]; }
    // Rows are known by their ItemID.
    std::string RecordId(const void* record) const override;
    std::string RecordItemId(const void* record) const override { return RecordId(record); }
    std::vector<std::string> FilterFields(const void* record) const override;
    std::vector<std::string> RowTexts(const void* record) const override;
    std::shared_ptr<void> MakeNewRecord() override { return nullptr; }
    std::shared_ptr<void> CopyRecord(const void* record) const override;
    std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void*) override { return nullptr; }
    bool ValidateRecord(const void*) override { return true; }
    int InsertRecord(void* record) override;
    int UpdateRecord(const void* record) override;
    int DeleteRecord(const std::string& itemId) override;
    std::string DeleteQuestion(int n) const override;
    std::string SecondDeleteQuestion(int) const override { return {}; }
    std::string SelectToDeleteText() const override { return "请先选择要删除的权限项 !"; }
    std::string SelectOneToModifyText() const override { return "请选择一个权限项修改 !"; }
    std::string SelectOneText() const override { return "请选择一个权限项修改 !"; }

private:
    mutable CRightFuncList m_funcList;  // turns rights texts into names
};

// Runs the access rights dialog of the model over `parent`; 1.
int RunModelRightDialog(void* parent, const std::string& projectId, const std::string& modelId);

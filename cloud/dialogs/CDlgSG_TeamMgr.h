#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/schema/RkSnRecords.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <string>

// The information page of one construction team, its values bound to the record.
class CTabSG_TeamInfo : public tablekit::CEasyTableWnd {
public:
    ~CTabSG_TeamInfo() override;

    RkSn_SG_TeamRec* m_pRec = nullptr;  // the record edited; null: the page stays empty

    int FillTable() override;
};

// The construction teams of one project (m_strScopeId), by team number:
// New, Delete, Modify and Refresh. A team's number is positive and unique in
// the project, and so are its name and its leader's name and phone together.
class CDlgSG_TeamMgr : public CRecordMgrDialogBase {
public:
    explicit CDlgSG_TeamMgr(QWidget* parent = nullptr);
    ~CDlgSG_TeamMgr() override;

    // The first number from the count of loaded teams plus 1 that no loaded
    // team has (tried at most 1000 times).
    int32_t MakeNextTeamNumber() const;

protected:
    std::string Caption() const override { return "施工队管理"; }
    std::vector<std::string> ButtonCaptions() const override { return {"新增队伍", "删除队伍", "修改队伍"}; }
    std::vector<std::string> MenuCaptions() const override { return {"新建队伍", "删除队伍", "修改队伍"}; }
    std::vector<ColumnSpec> Columns() const override;
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_SG_Team; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_SG_Team[index]; }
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
    std::string SelectToDeleteText() const override { return "请先选择要删除的施工队 !"; }
    std::string SelectOneToModifyText() const override { return "请选择一个施工队修改 !"; }
    std::string SelectOneText() const override { return "请选择一个施工队 !"; }
};

// Runs the construction team dialog of the project over `parent`; 1.
int RunSgTeamMgrDialogImpl(void* parent, const std::string& projectId);

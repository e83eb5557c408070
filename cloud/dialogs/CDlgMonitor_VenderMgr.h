#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/schema/RkSnRecords.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <string>

// The information page of one monitoring data source, its values bound to
// the record. The data-source ID is shown but cannot be changed.
class CTabMonitor_VenderInfo : public tablekit::CEasyTableWnd {
public:
    ~CTabMonitor_VenderInfo() override;

    RkSn_Monitor_VenderRec* m_pRec = nullptr;  // the record edited; null: the page stays empty

    int FillTable() override;
};

// The monitoring data sources of one project (m_strScopeId), by number: New,
// Delete, Modify, Refresh and, from the context menu, the catalogue points
// uploaded for one source. A source's ID is unique over the whole database,
// its name and number within the project. In picking mode the user picks one
// source (double click or OK).
class CDlgMonitor_VenderMgr : public CRecordMgrDialogBase {
public:
    static constexpr int kViewMonitorPoints = 32773;

    explicit CDlgMonitor_VenderMgr(QWidget* parent = nullptr);
    ~CDlgMonitor_VenderMgr() override;

    RkSn_Monitor_VenderRec m_pickedRec;  // the picked source after IDOK
    std::string m_strProjectBH;          // the project's number, read when the dialog opens

    // The first free ID "<project number>-%03d" counted on from the number of
    // loaded sources, asked of the server for every project (1000 tries, then
    // a fresh GUID text).
    std::string MakeDefaultVenderID();
    // The first number from the count of loaded sources plus 1 whose "%03d"
    // no loaded source has as its number (at most 1000 steps).
    int32_t MakeDefaultVenderNumber() const;
    // Shows the catalogue points uploaded for the selected source.
    void OnViewMonitorPoints();

protected:
    bool onInitDialog() override;
    bool onNotify(int id, int code, intptr_t lParam) override;
    std::string Caption() const override { return m_bPickMode ? "请选择监测数据提供者" : "监测数据源管理"; }
    std::vector<std::string> ButtonCaptions() const override { return {"新增数据源", "删除数据源", "修改数据源"}; }
    std::vector<ColumnSpec> Columns() const override;
    bool OnExtraCommand(int id) override;
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_Monitor_Vender; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_Monitor_Vender[index]; }
    std::string RecordId(const void* record) const override;
    std::string RecordItemId(const void* record) const override;
    std::vector<std::string> FilterFields(const void* record) const override;
    std::vector<std::string> RowTexts(const void* record) const override;
    std::shared_ptr<void> MakeNewRecord() override;
    std::shared_ptr<void> CopyRecord(const void* record) const override;
    std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void* record) override;
    // The checks within the project, then the ID over the whole database.
    bool ValidateRecord(const void* record) override;
    int InsertRecord(void* record) override;
    int UpdateRecord(const void* record) override;
    int DeleteRecord(const std::string& itemId) override;
    std::string DeleteQuestion(int n) const override;
    std::string SecondDeleteQuestion(int n) const override;
    std::string SelectToDeleteText() const override { return "请先选择要删除的数据源 !"; }
    std::string SelectOneToModifyText() const override { return "请选择一个数据源修改 !"; }
    std::string SelectOneText() const override { return "请选择一个数据源 !"; }
    void KeepPicked(const void* record) override {
        m_pickedRec = *static_cast<const RkSn_Monitor_VenderRec*>(record);
    }

private:
    // The context menu of the list (management mode only).
    void ShowListMenu();
    // False, with the message, when another row of any project has the record's ID.
    bool CheckVenderIdUnique(const RkSn_Monitor_VenderRec& rec);
};

// Runs the data source dialog of the project over `parent`; 1.
int RunVenderMgrDialogImpl(void* parent, const std::string& projectId);
// Lets the user pick a data source of the project: 1 with the source in
// `picked` after OK, else 0 with `picked` untouched.
int SelectMonitorVender(QWidget* parent, const std::string& projectId, RkSn_Monitor_VenderRec& picked);

#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/schema/RkSnRecords.h"

#include <string>

// The project's catalogue of monitoring points of one data source
// (RkSn_Monitor_Project), by item code and number, for the user to pick one.
// Only ever run in picking mode: a list, the filter, Refresh and OK, which
// shows while a row is selected.
class CDlgMonitor_ProjectMgr : public CRecordMgrDialogBase {
public:
    explicit CDlgMonitor_ProjectMgr(QWidget* parent = nullptr);
    ~CDlgMonitor_ProjectMgr() override;

    std::string m_strVenderId;               // the data source whose points are listed
    RkSn_Monitor_ProjectRec m_pickedRec;     // the picked point after IDOK

    // OK is shown while at least one row is selected; the management
    // buttons never show.
    void UpdateButtons() override;

protected:
    std::string Caption() const override { return m_bPickMode ? "请选择监测点数据" : "监测数据源管理"; }
    std::vector<std::string> ButtonCaptions() const override { return {"", "", ""}; }
    std::vector<ColumnSpec> Columns() const override;
    std::string FilterLabel() const override { return "编号或类型过滤："; }
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_Monitor_Project; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_Monitor_Project[index]; }
    std::string RecordId(const void* record) const override;
    std::string RecordItemId(const void* record) const override;
    std::vector<std::string> FilterFields(const void* record) const override;
    std::vector<std::string> RowTexts(const void* record) const override;
    // The catalogue is read-only here: the New, Delete and Modify steps of
    // the family have no command in this dialog and change nothing.
    std::shared_ptr<void> MakeNewRecord() override { return nullptr; }
    std::shared_ptr<void> CopyRecord(const void*) const override { return nullptr; }
    std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void*) override { return nullptr; }
    bool ValidateRecord(const void*) override { return false; }
    int InsertRecord(void*) override { return 0; }
    int UpdateRecord(const void*) override { return 0; }
    int DeleteRecord(const std::string&) override { return 0; }
    std::string DeleteQuestion(int) const override { return {}; }
    std::string SecondDeleteQuestion(int) const override { return {}; }
    std::string SelectToDeleteText() const override { return {}; }
    std::string SelectOneToModifyText() const override { return {}; }
    std::string SelectOneText() const override { return "请选择一个数据源 !"; }
    void KeepPicked(const void* record) override {
        m_pickedRec = *static_cast<const RkSn_Monitor_ProjectRec*>(record);
    }
    bool onCommand(int id, int notifyCode) override;
};

// Lets the user pick one catalogue point of the data source `venderId` of
// the project over `parent`: 1 with the point in `picked` after OK, else 0
// with `picked` untouched.
int SelectProjectMonitorPoint(QWidget* parent, const std::string& projectId, const std::string& venderId,
                              RkSn_Monitor_ProjectRec& picked);

// A number as the monitoring lists show it ("%.3f" in the C locale).
std::string MonitorNumberText(double value);

#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "tablekit/easytable/CEasyTableWnd.h"
#include "tablekit/widgets/CRkBcgDialog.h"

#include <cstdint>
#include <string>

// What the point dialog edits: the point's record and, shown beside it but
// never stored, the names of its data source and of its monitoring item.
struct MonitorPointEditRec {
    RkSn_MonitorRec rec;
    std::string venderName;
    std::string itemName;
};

// The page of the point dialog: one row per field, values bound to the
// record. The data source, the point number and the item type carry cell
// buttons (codes -100, 120 and -110) that the dialog answers.
class CTabMonitor : public tablekit::CEasyTableWnd {
public:
    static constexpr int kVenderButton = -100;
    static constexpr int kNumberButton = 120;
    static constexpr int kItemButton = -110;

    ~CTabMonitor() override;

    int m_nFlags = 1;                        // bit 1: the general rows; bit 2: the insertion point
    MonitorPointEditRec* m_pRec = nullptr;   // null: the page stays empty

    int FillTable() override;
    // After the dialog answered a cell button: fills the page again. 1.
    int OnCellButton(int id) override;
};

// The monitoring point input dialog "请输入监测点参数" over one point of a model
// of the project m_strProjectId. OK checks the point and ends with IDOK; the
// caller stores it.
class CDlgMonitor : public tablekit::CRkBcgDialog {
public:
    static constexpr int kPagePlace = 32772;

    explicit CDlgMonitor(QWidget* parent = nullptr);
    ~CDlgMonitor() override;

    std::string m_strProjectId;
    MonitorPointEditRec* m_pRec = nullptr;
    CTabMonitor m_tabMonitor;

    // A cell button of the page: -100 picks the data source, -110 the item
    // type, 120 a catalogue point of the chosen data source. Answers 0.
    int OnTableButton(int code);

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onWindowMessage(platform::ui::WindowMessageEvent& message) override;

private:
    // Shows the first failure of the checks; true when none.
    bool CheckPoint();
};

// Edits a monitoring point of the model `modelId` in the point dialog over
// `parent`: a new point (isNew not 0) with fresh ids, or `point`. 1 with the
// edited values in `point` after OK; 0 with `point` untouched when cancelled
// or when no model has that id ("读入服务器“模型基本信息”错误 !").
int EditMonitorPointImpl(void* parent, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId);

/*
 * Lets the user enter or change one monitoring point in a modal table. EditMonitorPointImpl
 * prepares a working record, either new or copied from the caller's, and CDlgMonitor binds it to
 * CTabMonitor, whose cells edit it directly. The cell buttons open choosers, and OnTableButton
 * puts their results into the record and refreshes the table. OK closes the dialog only when
 * CheckPoint passes, and then the working record is copied back to the caller; the code here reads
 * the cloud database but does not write the point to it.
 */
#include "cloud/dialogs/CDlgMonitor.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/datasets/CloudTableSet.h"
#include "cloud/dialogs/CDlgMonitor_ProjectMgr.h"
#include "cloud/dialogs/CDlgMonitor_VenderMgr.h"
#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/dialogs/MonitorItemTable.h"
#include "cloud/schema/RkSnFields.h"
#include "platform/os/Prompt.h"
#include "platform/ui/WindowMessage.h"
#include "tablekit/grid/TableKitMessages.h"

#include <QPushButton>

namespace {

// Display text only: CheckPoint tests MonitorVenderID and MON_Type, not the names shown in the
// cells.
constexpr const char* kNotChosen = "请选择...";

// The base units of the dialog's 9-point font.
constexpr platform::draw::Size kMonitorDialogBaseUnits{6, 12};

}  // namespace

CTabMonitor::~CTabMonitor() = default;

int CTabMonitor::FillTable() {
    ResetItems();
    const std::string headers[] = {"", "名称", "数值"};
    const int positions[] = {0, 0, 120, 320, -1};
    SetColumns(0, 0, positions, headers);
    m_nHeaderHeight = 30;
    m_nRowHeight = 25;
    AddRule(5, int(tablekit::msg::RuleCellChanged), 0, 0);
    AddRule(5, int(tablekit::msg::RuleAfterEdit), 0, 0);
    // Columns and rules are set up before this test, so a table without a record still has its
    // header.
    if (!m_pRec) return 1;
    RkSn_MonitorRec& rec = m_pRec->rec;
    // Bit 1 shows the general rows and bit 2 the insertion point; 3 shows both. The coordinates
    // stand between the warning values and the angles, which is why `general` is tested twice.
    const bool general = (m_nFlags & 1) != 0;
    const bool place = (m_nFlags & 2) != 0;
    // Passes the address of the record's field, so that an edited number lands in the record
    // without a separate step.
    auto number = [this](const char* label, double* value) {
        AddDoubleCell(AddRecordInfoRow(*this, label), 3, value, "%.3f");
    };
    if (general) {
        AddTextCell(AddRecordInfoRow(*this, "GUID"), 3, rec.ItemID)->SetState(tablekit::ETCS_GRAY);
        AddTextCell(AddRecordInfoRow(*this, "模型ID"), 3, rec.ModelID)->SetState(tablekit::ETCS_GRAY);
        AddTextCell(AddRecordInfoRow(*this, "监测数据源"), 3, &m_pRec->venderName)->SetButton(1, kVenderButton);
        AddTextCell(AddRecordInfoRow(*this, "监测点编号"), 3, rec.MON_BH)->SetButton(1, kNumberButton);
        AddTextCell(AddRecordInfoRow(*this, "监测点类型"), 3, &m_pRec->itemName)->SetButton(1, kItemButton);
        number("总量报警控制值", &rec.MON_WarningValue);
        number("变化率报警控制值", &rec.MON_WarningRatio);
    }
    if (place) {
        number("插入点X坐标", &rec.MON_InsPointX);
        number("插入点Y坐标", &rec.MON_InsPointY);
        number("插入点Z坐标", &rec.MON_InsPointZ);
    }
    if (general) {
        number("竖向旋转角度(度)", &rec.MON_RotAngleV);
        number("水平旋转角度(度)", &rec.MON_RotAngleH);
        AddTextCell(AddRecordInfoRow(*this, "备注"), 3, rec.Notes);
    }
    return 1;
}

// Only rebuilds the rows; the choosing itself happens in CDlgMonitor::OnTableButton, reached
// through the CellButton message.
int CTabMonitor::OnCellButton(int) {
    Refresh();
    return 1;
}

CDlgMonitor::CDlgMonitor(QWidget* parent) : tablekit::CRkBcgDialog(8037, parent) {
    setObjectName(QStringLiteral("CDlgMonitor"));
    setWindowTitle(QStringLiteral("请输入监测点参数"));
    // Must come before the mapDialogRect calls, which convert dialog units with it. By the usual
    // rule of a quarter of the width and an eighth of the height, 234 x 314 units become 351 x 471
    // pixels.
    setBaseUnits(kMonitorDialogBaseUnits);
    const platform::draw::Rect size = mapDialogRect({0, 0, 234, 314});
    resize(size.right, size.bottom);
    addControl<QWidget>(kPagePlace, mapDialogRect({7, 7, 227, 263}))->hide();
    addButton(platform::IDOK, QStringLiteral("确认"), mapDialogRect({52, 287, 102, 304}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({124, 287, 174, 304}));
}

CDlgMonitor::~CDlgMonitor() = default;

bool CDlgMonitor::onInitDialog() {
    AddBitmapButton(platform::IDOK, 32548, 0, "");
    AddBitmapButton(platform::IDCANCEL, 32501, 0, "");
    tablekit::CRkBcgDialog::onInitDialog();
    m_tabMonitor.m_pRec = m_pRec;
    if (m_pRec) {
        RkSn_Monitor_VenderRec vender;
        // The record holds only the data source's id, so the name to show is looked up here.
        // Without a matching row the cell shows the prompt to choose.
        const bool found = CloudDb::GetTopRkSn_Monitor_VenderByCnd(
            "MonitorVenderID = " + rkSnSqlText(m_pRec->rec.MonitorVenderID), &vender);
        m_pRec->venderName = found ? vender.VenderName : kNotChosen;
        m_pRec->itemName = GetMonitorItemNameImpl(m_pRec->rec.MON_Type);
        if (m_pRec->itemName.empty()) m_pRec->itemName = kNotChosen;
    }
    m_tabMonitor.m_nFlags = 3;
    tablekit::PlaceTableWndOnControl(this, &m_tabMonitor, kPagePlace, tablekit::SW_SHOW);
    return true;
}

int CDlgMonitor::OnTableButton(int code) {
    if (!m_pRec) return 0;
    RkSn_MonitorRec& rec = m_pRec->rec;
    switch (code) {
    case CTabMonitor::kVenderButton: {
        RkSn_Monitor_VenderRec vender;
        // A chooser left without a choice changes nothing. After a choice, id and name are set
        // together, so that the cell and the message in CheckPoint name the source that is stored.
        if (!SelectMonitorVender(this, m_strProjectId, vender)) break;
        CopyRecordText(rec.MonitorVenderID, vender.MonitorVenderID);
        m_pRec->venderName = vender.VenderName;
        m_tabMonitor.Refresh();
        break;
    }
    case CTabMonitor::kItemButton: {
        const int32_t chosen = SelectMonitorItem(rec.MON_Type);
        // 0 stands for no choice here, just as CheckPoint takes a MON_Type of 0 as missing.
        if (chosen == 0) break;
        rec.MON_Type = chosen;
        m_pRec->itemName = GetMonitorItemNameImpl(chosen);
        m_tabMonitor.Refresh();
        break;
    }
    case CTabMonitor::kNumberButton: {
        // The points offered next are those of one data source, so the source has to be known
        // first.
        if (rec.MonitorVenderID[0] == 0) {
            ShowRecordMgrMessage("请先选择数据源，然后再点此按钮！", platform::MB_OK);
            break;
        }
        RkSn_Monitor_ProjectRec point;
        if (!SelectProjectMonitorPoint(this, m_strProjectId, rec.MonitorVenderID, point)) break;
        // Takes over number, type, position, warning values and notes from the project's point,
        // replacing what was typed before. The record's ids, the data source and both rotation
        // angles stay.
        CopyRecordText(rec.MON_BH, point.MON_BH);
        rec.MON_Type = point.MON_Type;
        m_pRec->itemName = GetMonitorItemNameImpl(point.MON_Type);
        rec.MON_InsPointX = point.MON_InsPointX;
        rec.MON_InsPointY = point.MON_InsPointY;
        rec.MON_InsPointZ = point.MON_InsPointZ;
        rec.MON_WarningValue = point.MON_WarningValue;
        rec.MON_WarningRatio = point.MON_WarningRatio;
        CopyRecordText(rec.Notes, point.Notes);
        m_tabMonitor.Refresh();
        break;
    }
    default: break;
    }
    return 0;
}

// Needs a bound record, which onOK tests first. The empty source and number are refused before the
// query because its condition is built from both.
bool CDlgMonitor::CheckPoint() {
    const RkSn_MonitorRec& rec = m_pRec->rec;
    if (rec.MonitorVenderID[0] == 0) {
        ShowRecordMgrMessage("监测数据源不能为空！", platform::MB_OK);
        return false;
    }
    if (rec.MON_BH[0] == 0) {
        ShowRecordMgrMessage("监测点编号不能为空！", platform::MB_OK);
        return false;
    }
    RkSn_MonitorRec used;
    const std::string condition = "ModelID = " + rkSnSqlText(rec.ModelID) + " and MonitorVenderID = " +
                                  rkSnSqlText(rec.MonitorVenderID) + " and MON_BH =" + rkSnSqlText(rec.MON_BH);
    // A number may occur once per model and data source. An existing point finds its own row when
    // it is confirmed unchanged, so only a row with another ItemID counts as a duplicate.
    if (CloudDb::GetTopRkSn_MonitorByCnd(condition, &used) && std::string(used.ItemID) != rec.ItemID) {
        ShowRecordMgrMessage("本模型中，监测数据源“" + m_pRec->venderName + "”中编号“" + rec.MON_BH +
                                 "”的监测点已经使用，不能重复使用 !",
                             platform::MB_OK);
        return false;
    }
    if (rec.MON_Type == 0) {
        ShowRecordMgrMessage("监测点类型不能为空！", platform::MB_OK);
        return false;
    }
    return true;
}

void CDlgMonitor::onOK() {
    // An open cell editor hands its text to the record when it loses the focus.
    setFocus();
    // Without a record or with a failed check the dialog stays open, and the user can correct the
    // entry.
    if (!m_pRec || !CheckPoint()) return;
    endDialog(platform::IDOK);
}

bool CDlgMonitor::onWindowMessage(platform::ui::WindowMessageEvent& message) {
    switch (message.message()) {
    // lParam carries the code of the pressed button, one of the constants that OnTableButton
    // switches on.
    case tablekit::msg::CellButton: message.setResult(OnTableButton(int(message.lParam()))); return true;
    case tablekit::msg::RuleAfterEdit:
    case tablekit::msg::CurrentRowSet: message.setResult(0); return true;
    default: return tablekit::CRkBcgDialog::onWindowMessage(message);
    }
}

int EditMonitorPointImpl(void* parent, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId) {
    RkSn_ModelRec model;
    // The model's row supplies the project id that the choosers for data source and point need, so
    // the dialog does not open without it.
    if (!CloudDb::GetTopRkSn_ModelByCnd("ModelID=" + rkSnSqlText(modelId), &model)) {
        ShowRecordMgrMessage("读入服务器“模型基本信息”错误 !", platform::MB_OK);
        return 0;
    }
    CDlgMonitor dialog(static_cast<QWidget*>(parent));
    dialog.m_strProjectId = model.ProjectId;
    MonitorPointEditRec edited;
    if (isNew) {
        // This table set serves only as a source of new ids; no table is loaded into it. For a new
        // point the incoming content of `point` is ignored.
        CCloudTableSet ids;
        CopyRecordText(edited.rec.ItemID, ids.NewItemID());
        CopyRecordText(edited.rec.MON_ID, ids.NewItemID());
        CopyRecordText(edited.rec.ModelID, modelId);
    } else {
        edited.rec = point;
    }
    dialog.m_pRec = &edited;
    // Until this test passes the caller's record is untouched, so cancelling loses only the
    // working copy.
    if (dialog.doModal() != platform::IDOK) return 0;
    point = edited.rec;
    return 1;
}

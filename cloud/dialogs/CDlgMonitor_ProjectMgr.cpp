/*
 * Lists the catalogue points of one data source of a project and hands back the one the user
 * picks. The class supplies the query, columns, filter texts and row texts to the shared record
 * manager dialog, and shuts off that dialog's commands for changing records.
 * SelectProjectMonitorPoint sets the project and data source before the dialog runs, because
 * ReadRecords builds its condition from both, and copies the picked record out after OK.
 */
#include "cloud/dialogs/CDlgMonitor_ProjectMgr.h"

#include "cloud/dialogs/MonitorItemTable.h"
#include "cloud/schema/RkSnFields.h"
#include "platform/os/Prompt.h"

#include <charconv>

namespace {

// Records travel through the base class as untyped pointers; the cast is valid because RecordAt
// hands out elements of the RkSn_Monitor_Project array.
const RkSn_Monitor_ProjectRec& catalogPointOf(const void* record) {
    return *static_cast<const RkSn_Monitor_ProjectRec*>(record);
}

}  // namespace

std::string MonitorNumberText(double value) {
    char buffer[64];
    // Three decimals are kept, so 12.5 gives "12.500". A number too long for the buffer, such as
    // 1e60 with its 65 characters, gives an empty text.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

CDlgMonitor_ProjectMgr::CDlgMonitor_ProjectMgr(QWidget* parent) : CRecordMgrDialogBase(8040, parent) {}

CDlgMonitor_ProjectMgr::~CDlgMonitor_ProjectMgr() = default;

std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgMonitor_ProjectMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    // Columns and RowTexts belong together by position: a column added or moved here needs the
    // same change there.
    return {{"监测点ID", Align::Left, 0},      {"监测点编号", Align::Left, 100},     {"监测点类型", Align::Left, 200},
            {"插入点X坐标", Align::Left, 80},   {"插入点Y坐标", Align::Left, 80},     {"插入点Z坐标", Align::Left, 80},
            {"总量报警控制值", Align::Left, 150}, {"变化率报警控制值", Align::Left, 150}, {"备注", Align::Left, 280}};
}

void CDlgMonitor_ProjectMgr::ReadRecords() {
    // The old rows are freed first, so a pointer got from RecordAt must not be used after a new
    // read.
    m_set.FreeRkSn_Monitor_Project();
    m_set.ReadRkSn_Monitor_Project("ProjectId=" + rkSnSqlText(m_strScopeId) + " and MonitorVenderID = " +
                                       rkSnSqlText(m_strVenderId) + " order by MON_Type,MON_BH",
                                   0);
}

std::string CDlgMonitor_ProjectMgr::RecordId(const void* record) const { return catalogPointOf(record).MON_ID; }

std::string CDlgMonitor_ProjectMgr::RecordItemId(const void* record) const { return catalogPointOf(record).ItemID; }

std::vector<std::string> CDlgMonitor_ProjectMgr::FilterFields(const void* record) const {
    const RkSn_Monitor_ProjectRec& rec = catalogPointOf(record);
    // The filter gets the type's name, not its code, so it works on the same text that the type
    // column shows.
    return {rec.MON_BH, GetMonitorItemNameImpl(rec.MON_Type)};
}

std::vector<std::string> CDlgMonitor_ProjectMgr::RowTexts(const void* record) const {
    const RkSn_Monitor_ProjectRec& rec = catalogPointOf(record);
    return {rec.MON_ID,
            rec.MON_BH,
            GetMonitorItemNameImpl(rec.MON_Type),
            MonitorNumberText(rec.MON_InsPointX),
            MonitorNumberText(rec.MON_InsPointY),
            MonitorNumberText(rec.MON_InsPointZ),
            MonitorNumberText(rec.MON_WarningValue),
            MonitorNumberText(rec.MON_WarningRatio),
            rec.Notes};
}

void CDlgMonitor_ProjectMgr::UpdateButtons() {
    for (int id : {recordmgr::kNew, recordmgr::kDelete, recordmgr::kModify}) showItem(id, false);
    showItem(platform::IDOK, !List()->selectedRows().empty());
}

bool CDlgMonitor_ProjectMgr::onCommand(int id, int notifyCode) {
    // The family's New, Delete and Modify commands are not part of this dialog.
    if (id == recordmgr::kNew || id == recordmgr::kDelete || id == recordmgr::kModify) return true;
    // OK, Refresh and the other commands take the base class's usual way.
    return CRecordMgrDialogBase::onCommand(id, notifyCode);
}

int SelectProjectMonitorPoint(QWidget* parent, const std::string& projectId, const std::string& venderId,
                              RkSn_Monitor_ProjectRec& picked) {
    CDlgMonitor_ProjectMgr dialog(parent);
    dialog.m_strScopeId = projectId;
    dialog.m_strVenderId = venderId;
    dialog.m_bPickMode = 1;
    // Leaving the dialog in another way than by OK returns before `picked` is written.
    if (dialog.doModal() != platform::IDOK) return 0;
    picked = dialog.m_pickedRec;
    return 1;
}

/*
 * Lists the access rights of one model and stores new or changed ones through CDlgRight. The base
 * class drives the list through the overrides, passing records as untyped pointers into m_set,
 * which ReadRecords refills. The new and modify commands are handled here instead, each in a loop
 * that shows the rights dialog again while the database refuses the write. m_strModelId must be
 * set before doModal, since the query and each new record use it.
 */
#include "cloud/dialogs/CDlgRightMgr.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgRight.h"
#include "cloud/schema/RkSnFields.h"
#include "platform/os/Prompt.h"

namespace {

// The type is not checked: `record` must point to a RkSn_Model_RightRec, as the pointers from
// RecordAt and CopyRecord do.
const RkSn_Model_RightRec& rightOf(const void* record) { return *static_cast<const RkSn_Model_RightRec*>(record); }

}  // namespace

CDlgRightMgr::CDlgRightMgr(QWidget* parent) : CRecordMgrDialogBase(7051, parent, kRightList) {}

CDlgRightMgr::~CDlgRightMgr() = default;

std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgRightMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    // The four columns match the order of RowTexts. The id column has width 0, so it takes no room
    // in the list.
    return {{"数据ID", Align::Left, 0}, {"用户ID", Align::Left, 100}, {"用户姓名", Align::Left, 80},
            {"访问权限", Align::Left, 850}};
}

void CDlgRightMgr::ReadRecords() {
    // The old records are freed first, so a pointer taken from RecordAt must not be used after a
    // reload.
    m_set.FreeRkSn_Model_Right();
    m_set.ReadRkSn_Model_Right("ModelID=" + rkSnSqlText(m_strModelId), 0);
}

std::string CDlgRightMgr::RecordId(const void* record) const { return rightOf(record).ItemID; }

std::vector<std::string> CDlgRightMgr::FilterFields(const void* record) const { return {rightOf(record).UserName}; }

std::vector<std::string> CDlgRightMgr::RowTexts(const void* record) const {
    const RkSn_Model_RightRec& rec = rightOf(record);
    // m_funcList is scratch space that each row overwrites, which is why it is mutable; the names
    // have to be fetched before the next SetRightValue.
    m_funcList.SetRightValue(rec.RightValue);
    return {rec.ItemID, rec.UserID, rec.UserName, m_funcList.GetRightNames()};
}

std::shared_ptr<void> CDlgRightMgr::CopyRecord(const void* record) const {
    return std::make_shared<RkSn_Model_RightRec>(rightOf(record));
}

int CDlgRightMgr::InsertRecord(void* record) { return CloudDb::InsertOneRkSn_Model_Right(&rightOf(record)); }

int CDlgRightMgr::UpdateRecord(const void* record) {
    // Only the rights text is written; the user and the model of a stored right do not change.
    return CloudDb::UpdateOneRkSn_Model_Right(&rightOf(record), "RightValue");
}

int CDlgRightMgr::DeleteRecord(const std::string& itemId) { return CloudDb::DelRkSn_Model_RightByItemID(itemId); }

std::string CDlgRightMgr::DeleteQuestion(int n) const {
    return "是否删除选中的 " + std::to_string(n) + " 个权限项 ?";
}

void CDlgRightMgr::UpdateButtons() { showItem(platform::IDOK, false); }

void CDlgRightMgr::OnNewRecord() {
    // The users whose right was refused are offered again, as fixed users
    // with the rights chosen (the dialog's change mode), until every right
    // is stored or the user gives up.
    std::vector<std::string> refusedUsers;
    std::string chosenRights;
    std::vector<std::string> added;
    // Example: A, B and C are chosen, A already has a right, B is stored and C is refused. A gets
    // a message and is dropped, and the dialog returns with C alone. Once C is stored the loop
    // ends with B and C in `added`.
    for (;;) {
        sitevault::CDlgRight dialog;
        if (!refusedUsers.empty()) {
            dialog.m_bChangeMode = 1;
            dialog.m_arUserIds = refusedUsers;
            dialog.m_strRightValue = chosenRights;
        }
        // Leaves the loop rather than the method, because earlier rounds may have stored rights
        // that the list must still show.
        if (dialog.doModal() != platform::IDOK) break;
        std::vector<std::string> refused;
        for (const std::string& userId : dialog.m_arUserIds) {
            const RkSn_Model_RightRec* existing = nullptr;
            // Ids are compared with Latin case folded, so "ann" and "ANN" count as the same user.
            for (int i = 0; i < m_set.m_nRkSn_Model_Right && !existing; ++i)
                if (FoldLatinCase(m_set.m_pRkSn_Model_Right[i].UserID) == FoldLatinCase(userId))
                    existing = &m_set.m_pRkSn_Model_Right[i];
            if (existing) {
                ShowRecordMgrMessage(std::string("用户“") + existing->UserName + "”已经添加，不能重复添加 !",
                                     platform::MB_OK);
                continue;
            }
            RkSn_Model_RightRec rec;
            CopyRecordText(rec.ItemID, m_set.NewItemID());
            CopyRecordText(rec.ModelID, m_strModelId);
            CopyRecordText(rec.UserID, userId);
            std::string name;
            // The result is not needed: a user whose name is not found gets an empty UserName and
            // the right is stored all the same.
            LookUpRightUserName(userId, name);
            CopyRecordText(rec.UserName, name);
            CopyRecordText(rec.RightValue, dialog.m_strRightValue);
            if (InsertRecord(&rec)) {
                added.push_back(rec.ItemID);
            } else {
                refused.push_back(userId);
            }
        }
        if (refused.empty()) break;
        ShowRecordMgrMessage(InsertRefusedText(), platform::MB_OK);
        refusedUsers = refused;
        chosenRights = dialog.m_strRightValue;
    }
    if (added.empty()) return;
    // A filter still in place could keep the new users out of the list, and their rows could then
    // not be selected.
    setItemText(recordmgr::kFilter, QString());
    LoadList();
    for (const std::string& itemId : added) SelectRowById(itemId, true);
}

void CDlgRightMgr::OnModifyRecord() {
    const std::vector<int> selected = m_pList->selectedRows();
    // No selection and a selection of several rows both end in the same message as a row without a
    // record.
    const void* record = selected.size() == 1 ? RowRecord(selected[0]) : nullptr;
    if (!record) {
        ShowRecordMgrMessage(SelectOneToModifyText(), platform::MB_OK);
        return;
    }
    // Works on a copy: a cancelled dialog leaves the loaded record as it was, and the id is still
    // valid after LoadList has replaced the records.
    RkSn_Model_RightRec rec = rightOf(record);
    // A refused change is told and the dialog shows again with the rights chosen.
    for (;;) {
        sitevault::CDlgRight dialog;
        dialog.m_bChangeMode = 1;
        dialog.m_arUserIds = {rec.UserID};
        dialog.m_strRightValue = rec.RightValue;
        if (dialog.doModal() != platform::IDOK) return;
        // Kept in `rec` before the update, so after a refusal the next round opens with this
        // choice and not with the stored one.
        CopyRecordText(rec.RightValue, dialog.m_strRightValue);
        if (UpdateRecord(&rec)) break;
        ShowRecordMgrMessage(UpdateRefusedText(), platform::MB_OK);
    }
    LoadList();
    SelectRowById(rec.ItemID, true);
}

int RunModelRightDialog(void* parent, const std::string& projectId, const std::string& modelId) {
    CDlgRightMgr dialog(static_cast<QWidget*>(parent));
    dialog.m_strProjectId = projectId;
    dialog.m_strModelId = modelId;
    dialog.doModal();
    return 1;
}

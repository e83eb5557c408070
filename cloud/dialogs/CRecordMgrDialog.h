#pragma once

#include "cloud/datasets/CloudTableSet.h"
#include "platform/os/Clock.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ReportList.h"
#include "tablekit/easytable/CEasyTableWnd.h"
#include "tablekit/widgets/CRkBcgDialog.h"

#include <QAbstractButton>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Command and control ids that every record management dialog shares.
namespace recordmgr {
inline constexpr int kNew = 3001;
inline constexpr int kDelete = 3002;
inline constexpr int kModify = 3003;
inline constexpr int kFilter = 3006;
inline constexpr int kList = 3012;
inline constexpr int kRefresh = 32771;
inline constexpr int kRowImage = 11;  // image of column 0 in every row
}  // namespace recordmgr

// The common form of the management dialogs over one cloud table: a list of
// the table's rows loaded into the dialog's own data set, a filter box,
// buttons and a context menu for New, Delete, Modify and Refresh, an
// information page shown in the table kit's input form, checks before a
// record is stored, confirmations before rows are deleted and fresh ids for
// new rows. Each list row carries the address of its record in the data
// set, so rows are valid until the next load. Texts are GBK. A member gives
// the table's operations and its texts through the hooks below; the steps
// keep their names (LoadList, PassesFilter, AddListRow, ...).
class CRecordMgrDialogBase : public tablekit::CRkBcgDialog {
public:
    // Picking mode: switch on before the run; after IDOK the picked record
    // is in the member's picked-record field.
    int m_bPickMode = 0;
    // The scope id (project id) of project-scoped members.
    std::string m_strScopeId;
    // The id of the record to select after the next reload.
    std::string m_strReselectId;

    // The list control (null before the dialog is initialised).
    platform::ui::ReportList* List() const { return m_pList; }

    // The steps of the family.
    void LoadList();
    void SelectRowById(const std::string& id, bool scroll);
    virtual void UpdateButtons();
    virtual void OnListClick() { UpdateButtons(); }
    void OnListRClick();
    void OnListDblClk();
    void OnRefresh() { LoadList(); }
    virtual void OnNewRecord();
    void OnDeleteRecords();
    virtual void OnModifyRecord();
    void OnPickOK();

protected:
    // One button of the dialog: id, caption, icon resource (0 none).
    struct ButtonSpec {
        int id;
        std::string caption;
        uint32_t icon;
    };
    // One list column: title, alignment, width (0 hides it).
    struct ColumnSpec {
        std::string title;
        platform::ui::ReportList::Align align;
        int width;
    };

    // `listId`: the id of the list control (3012 unless the member says otherwise).
    CRecordMgrDialogBase(int templateId, QWidget* parent, int listId = recordmgr::kList);

    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;
    bool onNotify(int id, int code, intptr_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

    // ---- the member's hooks ----
    // The dialog's caption and its buttons in addition to New, Delete,
    // Modify, Refresh and OK, whose captions come from ButtonCaptions.
    virtual std::string Caption() const = 0;
    virtual std::vector<std::string> ButtonCaptions() const = 0;  // New, Delete, Modify
    // The context menu's texts of New, Delete and Modify (the buttons' by default).
    virtual std::vector<std::string> MenuCaptions() const { return ButtonCaptions(); }
    virtual std::vector<ButtonSpec> ExtraButtons() const { return {}; }
    virtual std::vector<ColumnSpec> Columns() const = 0;
    virtual std::string FilterLabel() const { return "名称与编码过滤："; }
    // Context-menu texts of the extra buttons, in ExtraButtons' order.
    virtual std::vector<std::string> ExtraMenuTexts() const { return {}; }
    // Whether the context menu has a separator before Refresh.
    virtual bool SeparatorBeforeRefresh() const { return false; }
    // Runs an extra button's command; false when the id is none of them.
    virtual bool OnExtraCommand(int) { return false; }
    // Frees and reads the member's table into m_set with its condition and order.
    virtual void ReadRecords() = 0;
    virtual int RecordCount() const = 0;
    virtual void* RecordAt(int index) const = 0;
    // The record's own id (column 1) and its row key.
    virtual std::string RecordId(const void* record) const = 0;
    virtual std::string RecordItemId(const void* record) const = 0;
    // The record's texts whose lower-cased form the filter searches.
    virtual std::vector<std::string> FilterFields(const void* record) const = 0;
    // The texts of columns 1 and on.
    virtual std::vector<std::string> RowTexts(const void* record) const = 0;
    // A new record with its defaults (fresh ids, -1 creation time), the
    // reselect id set; null when none can be made.
    virtual std::shared_ptr<void> MakeNewRecord() = 0;
    virtual std::shared_ptr<void> CopyRecord(const void* record) const = 0;
    // The information page bound to the record.
    virtual std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void* record) = 0;
    // Shows the first failure of the member's checks; true when none.
    virtual bool ValidateRecord(const void* record) = 0;
    // Stores the record: 1 stored; 0 refused by the database; -1 when the
    // user cancelled a question the member asked first (nothing stored,
    // nothing to tell). The member may complete the record with what it
    // asked, so a repeated attempt does not ask again.
    virtual int InsertRecord(void* record) = 0;
    // Stores the changed record: 1 stored, 0 refused.
    virtual int UpdateRecord(const void* record) = 0;
    // What a refused insert and a refused update tell the user: the caption
    // of the New or the Modify button followed by "失败！" unless the member
    // says otherwise. The input form then shows again with what was typed.
    virtual std::string InsertRefusedText() const { return ButtonCaptions().at(0) + "失败！"; }
    virtual std::string UpdateRefusedText() const { return ButtonCaptions().at(2) + "失败！"; }
    virtual int DeleteRecord(const std::string& itemId) = 0;
    // The delete questions for n rows (the second may be empty: none asked).
    virtual std::string DeleteQuestion(int n) const = 0;
    virtual std::string SecondDeleteQuestion(int n) const = 0;
    // Messages when nothing is selected to delete, and when not exactly one
    // row is selected to modify or to pick.
    virtual std::string SelectToDeleteText() const = 0;
    virtual std::string SelectOneToModifyText() const = 0;
    virtual std::string SelectOneText() const = 0;
    // Takes the picked record.
    virtual void KeepPicked(const void*) {}
    // Whether a selected row may be deleted; a member may refuse some (with
    // its own message); the base deletes the others.
    virtual std::vector<int> DeletableRows(const std::vector<int>& rows) { return rows; }

    // Shows the record in the input form until it is confirmed and valid: 1,
    // or 0 when the form is cancelled.
    int EditRecord(void* record);
    // Whether the record passes the filter box's text.
    bool PassesFilter(const void* record) const;
    virtual void AddListRow(const void* record);
    void InitListColumns();
    // The record of a list row, or null.
    void* RowRecord(int row) const;

    CCloudTableSet m_set;
    platform::ui::ReportList* m_pList = nullptr;
    // The caption of the input form that EditRecord shows.
    std::string m_strEditCaption = "请输入";
    const int m_nListId;

private:
    void CreateControls();
};

// Starts an information page of the family on a cleared table: a hidden
// column 0, the label column and the value column of these widths, header
// texts "名称" and "数值", header and rows 20 pixels high, and the two rules
// that send the owner 0x1610 and 0x1601 after an edit.
void StartRecordInfoPage(tablekit::CEasyTableWnd& page, int labelWidth, int valueWidth);
// Adds the label of the page's next row (column 2); answers the row, whose
// value goes into column 3.
int AddRecordInfoRow(tablekit::CEasyTableWnd& page, const char* label);

// The local date and time that new records take their defaults from (the
// project number's year, the user id's date): the system's clock unless a
// test put a fixed one in its place.
std::function<platform::LocalTime()>& RecordMgrClock();

// The text with its Latin letters lower-cased (GBK trail bytes kept), for
// the filters and the checks that ignore Latin case.
std::string FoldLatinCase(std::string text);
// Seconds since 1970 as local time in the strftime format; empty for a time
// the C library cannot convert.
std::string RecordListTime(int32_t seconds, const char* format = "%Y-%m-%d %H:%M");

// Copies a GBK text into a record's text field, cut to the field at a
// character boundary.
template <std::size_t N>
void CopyRecordText(char (&field)[N], const std::string& text) {
    const std::string cut = platform::cutGbk(text, N - 1);
    std::memcpy(field, cut.c_str(), cut.size() + 1);
}

// Shows one GBK message in a plain box; answers the button pressed.
int ShowRecordMgrMessage(const std::string& text, unsigned flags);

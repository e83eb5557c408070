/*
 * Runs a list dialog over one cloud table, with the table's own details left to virtual hooks.
 * Records are read into the data set, tested against the filter box and added as rows that each
 * carry the bare address of their record. A reload therefore invalidates every address taken from
 * a row, and the code fetches the record again by id afterwards. New and Modify edit a record
 * outside the data set, store it through a hook and only then reload. The mode flag decides
 * whether the dialog manages records or picks one.
 */
#include "cloud/dialogs/CRecordMgrDialog.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"
#include "tablekit/easytable/CEasyInput.h"
#include "tablekit/grid/TableKitMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <ctime>

namespace {

QString qTextOfGbk(const std::string& text) { return QString::fromStdWString(platform::gbkToWide(text)); }

}  // namespace

// The reference is to one function object kept for the whole process, so a clock assigned through
// it stays in force for every later caller until another is assigned.
std::function<platform::LocalTime()>& RecordMgrClock() {
    static std::function<platform::LocalTime()> clock = [] { return platform::localTime(); };
    return clock;
}

// Takes widths but hands the table running edges: widths 100 and 250 give 0, 0, 100, 350. A page
// that wants other heights must set them after this call, which puts both at 20.
void StartRecordInfoPage(tablekit::CEasyTableWnd& page, int labelWidth, int valueWidth) {
    page.ResetItems();
    const std::string headers[] = {"", "名称", "数值"};
    const int positions[] = {0, 0, labelWidth, labelWidth + valueWidth, -1};
    page.SetColumns(0, 0, positions, headers);
    page.m_nHeaderHeight = 20;
    page.m_nRowHeight = 20;
    page.AddRule(5, int(tablekit::msg::RuleCellChanged), 0, 0);
    page.AddRule(5, int(tablekit::msg::RuleAfterEdit), 0, 0);
}

// Raises the row count first, so the answered row is the new count and the caller can put the
// value cell in the same row. The label goes through "%s", so a percent sign in it is printed as
// it stands.
int AddRecordInfoRow(tablekit::CEasyTableWnd& page, const char* label) {
    const int row = ++page.m_nRowCount;
    page.AddLabelCell(row, 2, "%s", label);
    return row;
}

// Walks the bytes and steps over double-byte characters whole: the pair 0x81 0x41 keeps its 0x41,
// while a lone 0x41 ("A") becomes "a". A lead byte at the very end just ends the loop.
std::string FoldLatinCase(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81) {
            ++i;  // the trail byte of a double-byte character may look like a Latin letter
            continue;
        }
        if (c >= 'A' && c <= 'Z') text[i] = char(c - 'A' + 'a');
    }
    return text;
}

// The formatted text must fit in 31 bytes plus the terminator; the default format needs 16 for a
// four-digit year.
std::string RecordListTime(int32_t seconds, const char* format) {
    const std::time_t value = seconds;
    std::tm local{};
    if (!localtime_r(&value, &local)) return {};
    char text[32] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

int ShowRecordMgrMessage(const std::string& text, unsigned flags) {
    return platform::messageBoxGbk(text, "Sitevault", flags);
}

CRecordMgrDialogBase::CRecordMgrDialogBase(int templateId, QWidget* parent, int listId)
    : tablekit::CRkBcgDialog(templateId, parent), m_nListId(listId) {}

void CRecordMgrDialogBase::CreateControls() {
    setWindowTitle(qTextOfGbk(Caption()));
    resize(760, 460);
    // The hook must give at least three captions, since at() throws on a shorter list.
    const std::vector<std::string> captions = ButtonCaptions();
    std::vector<ButtonSpec> buttons = {{recordmgr::kNew, captions.at(0), 32682},
                                       {recordmgr::kDelete, captions.at(1), 32650},
                                       {recordmgr::kModify, captions.at(2), 32663}};
    for (const ButtonSpec& extra : ExtraButtons()) buttons.push_back(extra);
    buttons.push_back({recordmgr::kRefresh, "刷新", 0});
    buttons.push_back({platform::IDOK, "确认", 32661});
    // Each button is 84 wide in a slot of 88. The five standard ones end at x = 443, so the filter
    // box ends at 687 and fits in 760; one extra button moves that to 775 and the dialog grows to
    // 781.
    int x = 3;
    for (const ButtonSpec& button : buttons) {
        addButton(button.id, qTextOfGbk(button.caption), {x, 4, x + 84, 30});
        AddBitmapButton(uint32_t(button.id), button.icon, 0, "");
        x += 88;
    }
    auto* label = addControl<QLabel>(-1, {x + 4, 8, x + 124, 28}, qTextOfGbk(FilterLabel()));
    label->setObjectName("filterLabel");
    addControl<QLineEdit>(recordmgr::kFilter, {x + 124, 6, x + 244, 28});
    // The filter box follows every button slot (the OK button's too, shown
    // only when picking): with an extra button it would lie past the right
    // edge, so the dialog is made wide enough to show it whole.
    if (width() < x + 244 + 6) resize(x + 244 + 6, height());
    m_pList = addControl<platform::ui::ReportList>(m_nListId, {3, 35, 757, 395});
}

bool CRecordMgrDialogBase::onInitDialog() {
    // Comes first because the columns, the load and the button states below all use the list or
    // the filter box made here.
    CreateControls();
    tablekit::CRkBcgDialog::onInitDialog();
    InitListColumns();
    LoadList();
    UpdateButtons();
    return true;
}

void CRecordMgrDialogBase::InitListColumns() {
    m_pList->setFullRowSelect(true);
    // The running number takes column 0, so the member's columns start at 1; AddListRow relies on
    // this offset.
    m_pList->addColumn(L"序号", platform::ui::ReportList::Align::Left, 60);
    for (const ColumnSpec& column : Columns())
        m_pList->addColumn(platform::gbkToWide(column.title), column.align, column.width);
}

void CRecordMgrDialogBase::LoadList() {
    // The rows go before the read, because they hold addresses of records that ReadRecords frees.
    m_pList->deleteAllRows();
    ReadRecords();
    for (int i = 0; i < RecordCount(); ++i)
        if (PassesFilter(RecordAt(i))) AddListRow(RecordAt(i));
}

// Both sides are folded, so "ab" finds "xAB1"; one matching field is enough, and an empty box lets
// every record through.
bool CRecordMgrDialogBase::PassesFilter(const void* record) const {
    const std::string filter = FoldLatinCase(platform::wideToGbk(itemText(recordmgr::kFilter).toStdWString()));
    if (filter.empty()) return true;
    for (const std::string& field : FilterFields(record))
        if (FoldLatinCase(field).find(filter) != std::string::npos) return true;
    return false;
}

void CRecordMgrDialogBase::AddListRow(const void* record) {
    // Numbers the rows shown, not the records read, so a filtered list still counts 1, 2, 3
    // without gaps.
    const int row = m_pList->addRow(std::to_wstring(m_pList->rowTotal() + 1), recordmgr::kRowImage);
    const std::vector<std::string> texts = RowTexts(record);
    for (size_t c = 0; c < texts.size(); ++c) m_pList->setCellText(row, int(c) + 1, platform::gbkToWide(texts[c]));
    // The row only borrows the record; the data set keeps owning it.
    m_pList->setRowData(row, reinterpret_cast<intptr_t>(record));
}

void* CRecordMgrDialogBase::RowRecord(int row) const { return reinterpret_cast<void*>(m_pList->rowData(row)); }

// Selects the first row with this id. When the filter hides the record there is no such row and
// the selection is left as it is.
void CRecordMgrDialogBase::SelectRowById(const std::string& id, bool scroll) {
    for (int row = 0; row < m_pList->rowTotal(); ++row) {
        const void* record = RowRecord(row);
        if (!record || RecordId(record) != id) continue;
        m_pList->selectRow(row, true);
        if (scroll) m_pList->ensureRowVisible(row);
        return;
    }
}

// Picking shows OK and hides the management buttons; managing does the reverse. Refresh is not in
// the list and so stays visible in both modes.
void CRecordMgrDialogBase::UpdateButtons() {
    const size_t selected = m_pList->selectedRows().size();
    std::vector<int> management = {recordmgr::kNew, recordmgr::kDelete, recordmgr::kModify};
    for (const ButtonSpec& extra : ExtraButtons()) management.push_back(extra.id);
    showItem(platform::IDOK, m_bPickMode != 0);
    for (int id : management) showItem(id, m_bPickMode == 0);
    if (m_bPickMode) return;
    // Enables everything first, then narrows by selection: Modify and the extra buttons need
    // exactly one row, Delete at least one, and New stays enabled.
    for (int id : management) enableItem(id, true);
    enableItem(recordmgr::kModify, selected == 1);
    for (const ButtonSpec& extra : ExtraButtons()) enableItem(extra.id, selected == 1);
    enableItem(recordmgr::kDelete, selected > 0);
}

// The items use the buttons' command ids and the same selection rules as UpdateButtons, so a
// change to one belongs in the other too.
void CRecordMgrDialogBase::OnListRClick() {
    if (m_bPickMode) return;
    const size_t selected = m_pList->selectedRows().size();
    const std::vector<std::string> captions = MenuCaptions();
    platform::ui::PopupMenu menu;
    menu.appendItem(recordmgr::kNew, platform::gbkToWide(captions.at(0)));
    menu.appendItem(recordmgr::kDelete, platform::gbkToWide(captions.at(1)), selected > 0);
    menu.appendSeparator();
    menu.appendItem(recordmgr::kModify, platform::gbkToWide(captions.at(2)), selected == 1);
    const std::vector<ButtonSpec> extras = ExtraButtons();
    const std::vector<std::string> extraTexts = ExtraMenuTexts();
    if (!extras.empty()) menu.appendSeparator();
    for (size_t i = 0; i < extras.size(); ++i)
        menu.appendItem(extras[i].id, platform::gbkToWide(i < extraTexts.size() ? extraTexts[i] : extras[i].caption),
                        selected == 1);
    if (SeparatorBeforeRefresh()) menu.appendSeparator();
    menu.appendItem(recordmgr::kRefresh, L"刷新");
    const platform::draw::Point cursor = platform::ui::cursorPos();
    menu.track(this, {cursor.x + 10, cursor.y + 10});
}

void CRecordMgrDialogBase::OnListDblClk() {
    if (m_bPickMode)
        OnPickOK();
    else
        OnModifyRecord();
}

// The page is made once and shown again after a failed check, so the typed values remain. It is
// bound to the record, which may hold edits even after a cancel; callers here therefore pass a new
// record or a copy.
int CRecordMgrDialogBase::EditRecord(void* record) {
    std::unique_ptr<tablekit::CEasyTableWnd> page = MakeInfoPage(record);
    for (;;) {
        if (!tablekit::CEasyInput::ShowDialog(page.get(), m_strEditCaption, 1, 1, 0)) return 0;
        if (ValidateRecord(record)) return 1;
    }
}

void CRecordMgrDialogBase::OnNewRecord() {
    std::shared_ptr<void> record = MakeNewRecord();
    if (!record) return;
    // A refused insert is told and the form shows again with what was typed,
    // until the record is stored or the user gives up.
    for (;;) {
        if (!EditRecord(record.get())) return;
        const int stored = InsertRecord(record.get());
        if (stored == 1) break;
        // A negative answer means the user backed out of a question, so the dialog ends the
        // attempt without a failure message.
        if (stored < 0) return;
        ShowRecordMgrMessage(InsertRefusedText(), platform::MB_OK);
    }
    // Clears the filter before the reload, since a new record that did not match it would get no
    // row and could not be selected. The id to select was set by MakeNewRecord.
    setItemText(recordmgr::kFilter, QString());
    LoadList();
    SelectRowById(m_strReselectId, true);
    UpdateButtons();
}

void CRecordMgrDialogBase::OnDeleteRecords() {
    const std::vector<int> selected = m_pList->selectedRows();
    const int n = int(selected.size());
    if (n == 0) {
        ShowRecordMgrMessage(SelectToDeleteText(), platform::MB_OK);
        return;
    }
    // Any answer but Yes stops here, before a single row is touched; the count in the question is
    // that of the selected rows, taken before DeletableRows may drop some.
    if (ShowRecordMgrMessage(DeleteQuestion(n), platform::MB_YESNOCANCEL) != platform::IDYES) return;
    const std::string second = SecondDeleteQuestion(n);
    if (!second.empty() && ShowRecordMgrMessage(second, platform::MB_YESNOCANCEL) != platform::IDYES) return;
    bool deletedOne = false;
    // The list is not reloaded inside the loop, so the row numbers and record addresses stay valid
    // to its end. A row that fails to delete does not stop the others, and one success is enough
    // for a reload.
    for (int row : DeletableRows(selected)) {
        const void* record = RowRecord(row);
        if (record && DeleteRecord(RecordItemId(record))) deletedOne = true;
    }
    if (!deletedOne) return;
    LoadList();
    UpdateButtons();
}

void CRecordMgrDialogBase::OnModifyRecord() {
    const std::vector<int> selected = m_pList->selectedRows();
    // A double click arrives here without passing the Modify button, so the selection is checked
    // again.
    const void* record = selected.size() == 1 ? RowRecord(selected[0]) : nullptr;
    if (!record) {
        ShowRecordMgrMessage(SelectOneToModifyText(), platform::MB_OK);
        return;
    }
    m_strReselectId = RecordId(record);
    // The form changes the copy, so cancelling leaves the loaded record as it was. A refused
    // update loops with the same copy and keeps what was typed.
    std::shared_ptr<void> copy = CopyRecord(record);
    for (;;) {
        if (!EditRecord(copy.get())) return;
        if (UpdateRecord(copy.get())) break;
        ShowRecordMgrMessage(UpdateRefusedText(), platform::MB_OK);
    }
    LoadList();
    // The filter is kept here, unlike after New: a record changed so that it no longer matches
    // gets no row, and nothing is selected for it.
    SelectRowById(m_strReselectId, true);
    UpdateButtons();
}

void CRecordMgrDialogBase::OnPickOK() {
    const std::vector<int> selected = m_pList->selectedRows();
    const void* record = selected.size() == 1 ? RowRecord(selected[0]) : nullptr;
    if (!record) {
        ShowRecordMgrMessage(SelectOneText(), platform::MB_OK);
        return;
    }
    // The record must be taken while the dialog's data set still holds it, hence before the dialog
    // ends.
    KeepPicked(record);
    endDialog(platform::IDOK);
}

// The shared ids are matched first, so an extra button that reused one of them would never reach
// OnExtraCommand.
bool CRecordMgrDialogBase::onCommand(int id, int notifyCode) {
    switch (id) {
    case recordmgr::kNew: OnNewRecord(); return true;
    case recordmgr::kDelete: OnDeleteRecords(); return true;
    case recordmgr::kModify: OnModifyRecord(); return true;
    case recordmgr::kRefresh: OnRefresh(); return true;
    case platform::IDOK: OnPickOK(); return true;
    default: break;
    }
    if (OnExtraCommand(id)) return true;
    return tablekit::CRkBcgDialog::onCommand(id, notifyCode);
}

// Only other controls' notifications go to the base class; codes of the list that are not handled
// here are answered false.
bool CRecordMgrDialogBase::onNotify(int id, int code, intptr_t lParam) {
    if (id != m_nListId) return tablekit::CRkBcgDialog::onNotify(id, code, lParam);
    switch (code) {
    case platform::ui::NM_CLICK: OnListClick(); return true;
    case platform::ui::NM_RCLICK: OnListRClick(); return true;
    case platform::ui::NM_DBLCLK: OnListDblClk(); return true;
    default: return false;
    }
}

void CRecordMgrDialogBase::resizeEvent(QResizeEvent* event) {
    tablekit::CRkBcgDialog::resizeEvent(event);
    // The list may not exist yet when a resize arrives. It keeps 3 pixels at each side, 35 above
    // and 30 below, so 760 by 460 gives 754 by 395; the lower bound of 0 prevents negative sizes
    // in a tiny window.
    if (m_pList) m_pList->setGeometry(3, 35, std::max(0, width() - 6), std::max(0, height() - 65));
}

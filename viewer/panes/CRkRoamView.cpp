/*
 * Keeps a list of named roams on screen and stores it as one XML text in an xrecord. Each row
 * holds the address of a record that m_records owns, so rows and records are added in AddRow and
 * removed in DeleteItem as pairs. Recording, importing, modifying and deleting change the list
 * first and then call StoreRoams, which writes the whole list again; LoadFromXml goes the other
 * way and does not store. Playing a row first turns its record into a path file, then hands that
 * file to a callback or to the graphics view.
 */
#include "viewer/panes/CRkRoamView.h"

#include "viewer/common/TextRecords.h"
#include "viewer/panes/CRkBimRoamInfoDlg.h"
#include "viewer/panes/PaneChrome.h"

#include "database/RkGsView.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PopupMenu.h"
#include "runtime/HvEdCommandLine.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>

#include <system_error>

namespace fs = std::filesystem;
using platform::XmlDocument;
using platform::XmlElement;
using platform::ui::PopupMenu;

namespace {

// The item data under this role is the record's address as an integer; it does not own the record.
constexpr int kRoamRecordRole = Qt::UserRole + 1;
constexpr int kRoamToolButton = 135;
// Reading and writing both look for the roams under this element of the exchange text.
constexpr const wchar_t* kRoamListPath = L"/exchange/Roams";

}  // namespace

CRkRoamView::CRkRoamView(QWidget* parent) : QWidget(parent) {
    m_pToolBar = MakePaneToolBar(this);
    QAction* tool = m_pToolBar->addAction(PaneListImage(2), QString());
    tool->setData(kRoamToolButton);
    // The pane has no command for its toolbar's one button, whose updates
    // go to the pane: a button without a handler shows disabled.
    tool->setEnabled(false);

    m_pList = new QTreeWidget(this);
    platform::ui::setControlId(m_pList, kListId);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { OnPlayItem(m_pList->indexOfTopLevelItem(item)); });

    LayOutPane(this, m_pToolBar, m_pList);
    // The columns are set on m_pList, so this has to follow its creation.
    SetupPane();
}

CRkRoamView::~CRkRoamView() { ResetContent(); }

void CRkRoamView::SetupPane() {
    m_pList->setColumnCount(3);
    m_pList->setHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("备注")});
    const int widths[] = {80, 160, 120};
    for (int column = 0; column < 3; ++column) {
        m_pList->setColumnWidth(column, widths[column]);
        m_pList->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

int64_t CRkRoamView::NotifyEntitySet(const void*, uint32_t, uint8_t, const CFieldscopeBaseCtrl* sender) {
    return sender == this ? 0 : 1;
}

int CRkRoamView::RowCount() const { return m_pList->topLevelItemCount(); }

// A row outside the list, including the -1 of FirstSelectedRow, gives no item and so null; callers
// can pass such a row without checking it first.
RoamPathData* CRkRoamView::RecordOf(int row) const {
    const QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (!item) return nullptr;
    return reinterpret_cast<RoamPathData*>(item->data(0, kRoamRecordRole).value<quintptr>());
}

// Several rows may be selected; the topmost one counts, whichever was clicked first.
int CRkRoamView::FirstSelectedRow() const {
    for (int row = 0; row < RowCount(); ++row)
        if (m_pList->topLevelItem(row)->isSelected()) return row;
    return -1;
}

void CRkRoamView::AddRow(std::unique_ptr<RoamPathData> record) {
    auto* item = new QTreeWidgetItem();
    // The number comes from the count before the row is added: with three rows in the list the new
    // one shows 4.
    item->setText(0, QString::number(RowCount() + 1));
    item->setIcon(0, PaneListImage(2));
    item->setText(1, QString::fromStdWString(record->GetName()));
    item->setText(2, QString::fromStdWString(record->GetRemarks()));
    item->setData(0, kRoamRecordRole, QVariant::fromValue(quintptr(record.get())));
    // std::move is only a cast here, so record.get() still yields the address for the key. The
    // record moves into the map without changing its address, which keeps the pointer stored in
    // the item valid.
    m_records.emplace(record.get(), std::move(record));
    m_pList->addTopLevelItem(item);
}

// Tries the plain base name, then numbered ones. With rows 漫游 and 漫游(1), row 0 rejects 漫游, row 1
// rejects 漫游(1), and 漫游(2) passes both rows and is returned.
std::wstring CRkRoamView::MakeUniqueName() const {
    const std::wstring base = L"漫游";
    std::wstring candidate = base;
    int n = 0;
    for (int row = 0; row < RowCount();) {
        if (m_pList->topLevelItem(row)->text(1).toStdWString() == candidate) {
            candidate = base + L"(" + std::to_wstring(++n) + L")";
            // A new candidate may equal a row already passed, so the search starts over from the
            // top.
            row = 0;
        } else {
            ++row;
        }
    }
    return candidate;
}

void CRkRoamView::SaveRecordedRoam(const fs::path& path) {
    const int answer = platform::messageBox(L"您是否需要保存本次漫游数据？", L"提示", platform::MB_YESNO);
    if (answer != platform::IDYES) {
        // The error code overload keeps a failed removal from throwing; the result does not matter
        // here.
        std::error_code ignored;
        fs::remove(path, ignored);
        return;
    }
    const std::wstring offered = MakeUniqueName();
    CRkBimRoamInfoDlg dialog(offered, L"", this);
    if (dialog.doModal() != platform::IDOK) return;
    // A roam without a name is dropped when the drawing is opened again: a
    // name cleared in the dialog gives way to the one it offered.
    const std::wstring name = dialog.m_strName.empty() ? offered : dialog.m_strName;
    auto record = std::make_unique<RoamPathData>(name, L"", dialog.m_strRemarks);
    // The points come from the recorded file; name and remarks come from the dialog.
    record->ReadPathFile(path);
    AddRow(std::move(record));
    StoreRoams();
}

// Writes the row's path file and returns its location; -1 means the first selected row. An empty
// path tells the caller that there is no record, no folder or no written file.
fs::path CRkRoamView::GetItemRoam(int row) {
    if (row == -1) row = FirstSelectedRow();
    const RoamPathData* record = RecordOf(row);
    // Without a roam folder there is nowhere to write a path file.
    if (!record || m_roamFolder.empty()) return {};
    const fs::path file = record->WritePathFile(m_roamFolder);
    std::error_code ec;
    return !file.empty() && fs::exists(file, ec) ? file : fs::path();
}

// A playRoamFile callback takes over the playback completely. Without it the pane drives the view
// itself, and the steps below run in a fixed order.
void CRkRoamView::OnPlayItem(int row) {
    if (row < 0 || row >= RowCount()) return;
    const fs::path path = GetItemRoam(row);
    if (path.empty()) return;
    if (playRoamFile) {
        playRoamFile(path);
        return;
    }
    if (showRoamCategory) showRoamCategory();
    hvedCommand(L"ModeEngageRotate");
    // The path is loaded before the walk command is issued, so that the walk finds it. Without a
    // view the load is skipped.
    if (RkGsView* view = graphicsView ? graphicsView() : nullptr) view->loadTravelPath(path.string().c_str());
    hvedCommand(L"Mode_3DWALKBYPATH");
}

void CRkRoamView::OnDeleteRoam() {
    const int row = FirstSelectedRow();
    if (row < 0) return;
    // Of several selected rows only the first is deleted.
    DeleteItem(row);
    StoreRoams();
}

void CRkRoamView::OnModifyRoam() {
    const int row = FirstSelectedRow();
    if (row < 0) return;
    if (RoamPathData* record = RecordOf(row)) {
        CRkBimRoamInfoDlg dialog(record->GetName(), record->GetRemarks(), this);
        if (dialog.doModal() == platform::IDOK) {
            // An empty name keeps the old one (a roam without a name is
            // dropped when the drawing is opened again).
            if (!dialog.m_strName.empty()) record->SetName(dialog.m_strName);
            record->SetRemarks(dialog.m_strRemarks);
            QTreeWidgetItem* item = m_pList->topLevelItem(row);
            // The name is read back from the record, since an empty entry left the old one there;
            // the remarks may be emptied.
            item->setText(1, QString::fromStdWString(record->GetName()));
            item->setText(2, QString::fromStdWString(dialog.m_strRemarks));
        }
    }
    StoreRoams();
}

void CRkRoamView::OnImportRoam() {
    platform::FileDialogRequest request;
    request.title = L"导入漫游数据文件";
    request.owner = this;
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (!chosen) return;
    XmlDocument document;
    // The roams are added to the rows already listed, not put in their place. AddRoamsOf runs only
    // when the file has loaded.
    const bool added = document.load(fs::path(platform::wideToUtf8(*chosen))) && AddRoamsOf(document.xml()) > 0;
    // A file that is not a roam exchange file, or holds no named roam, adds
    // nothing: the user hears so rather than seeing nothing happen.
    if (!added) platform::messageBox(L"读取漫游数据错误。", L"", platform::MB_OK, this);
    StoreRoams();
}

bool CRkRoamView::OnCommand(int commandId) {
    switch (commandId) {
    case ID_ROAM_DELETE: OnDeleteRoam(); return true;
    case ID_ROAM_IMPORT: OnImportRoam(); return true;
    case ID_ROAM_MODIFY: OnModifyRoam(); return true;
    // The main window's playback: the first selected roam.
    case ID_ROAM_PLAY:
        // With onViewCommand set, the command is passed on and the pane starts no playback of its
        // own.
        if (onViewCommand) onViewCommand(ID_ROAM_PLAY);
        else OnPlayItem(FirstSelectedRow());
        return true;
    default: return false;
    }
}

void CRkRoamView::StoreRoams() { WriteXrecordText(BuildExchangeXml(), kViewerDictionary, kRoamXrecord); }

// Starts from the exchange skeleton and appends one roam element per row, in list order. If the
// skeleton cannot be used, its bare text is returned. A record whose XML does not parse is left
// out and the others are still written.
std::wstring CRkRoamView::BuildExchangeXml() const {
    XmlDocument document;
    if (!document.loadXml(kRoamExchangeXml)) return std::wstring(kRoamExchangeXml);
    XmlElement roams = document.selectSingleNode(kRoamListPath);
    if (!roams) return std::wstring(kRoamExchangeXml);
    for (int row = 0; row < RowCount(); ++row) {
        const RoamPathData* record = RecordOf(row);
        if (!record) continue;
        XmlDocument roam;
        if (!roam.loadXml(record->ToXml())) continue;
        // The element belongs to the temporary document of this pass, so a copy of it is put into
        // the result.
        if (const XmlElement element = roam.selectSingleNode(L"/roam")) roams.appendCopy(element);
    }
    return document.xml();
}

// Returns how many rows were added; text that does not parse or has no roam list gives 0. Nameless
// roams are skipped and not counted, so a file holding only those also gives 0.
int CRkRoamView::AddRoamsOf(const std::wstring& text) {
    XmlDocument document;
    if (!document.loadXml(text)) return 0;
    const XmlElement roams = document.selectSingleNode(kRoamListPath);
    if (!roams) return 0;
    int added = 0;
    for (const XmlElement& child : roams.childElements()) {
        auto record = std::make_unique<RoamPathData>();
        record->ReadXml(child.xml());
        if (record->GetName().empty()) continue;
        AddRow(std::move(record));
        ++added;
    }
    return added;
}

void CRkRoamView::LoadFromXml(const std::wstring& text) {
    m_pList->setUpdatesEnabled(false);
    // The old rows go first, so text that cannot be read leaves the list empty.
    ResetContent();
    AddRoamsOf(text);
    m_pList->setUpdatesEnabled(true);
}

// The record is freed first and its pointer is not used again; the row index then finds the item.
// takeTopLevelItem hands the item over to the caller, hence the delete.
void CRkRoamView::DeleteItem(int row) {
    const RoamPathData* record = RecordOf(row);
    if (!record) return;
    m_records.erase(record);
    delete m_pList->takeTopLevelItem(row);
}

void CRkRoamView::ResetContent() {
    // Going from the last row up keeps the remaining indices valid while rows disappear.
    for (int row = RowCount() - 1; row >= 0; --row) DeleteItem(row);
    m_pList->clear();
    m_records.clear();
}

// Without a row under the pointer only the import command makes sense, as the others need a roam.
std::unique_ptr<PopupMenu> CRkRoamView::ContextMenu(bool rowHit) {
    auto menu = std::make_unique<PopupMenu>();
    menu->appendItem(ID_ROAM_PLAY, L"播放");
    menu->appendSeparator();
    menu->appendItem(ID_ROAM_IMPORT, L"导入");
    menu->appendItem(ID_ROAM_MODIFY, L"修改信息");
    menu->appendItem(ID_ROAM_DELETE, L"删除");
    if (!rowHit) {
        // Positions count the separator: play 0, separator 1, import 2, modify 3, delete 4.
        // Removing from the highest down keeps the lower positions unchanged, and import is what
        // remains.
        menu->removeByPosition(4);
        menu->removeByPosition(3);
        menu->removeByPosition(1);
        menu->removeByPosition(0);
    }
    return menu;
}

void CRkRoamView::ShowContextMenu(QPoint screenPoint) {
    // itemAt expects viewport coordinates, so the screen point is converted first.
    const bool rowHit = m_pList->itemAt(m_pList->viewport()->mapFromGlobal(screenPoint)) != nullptr;
    const std::unique_ptr<PopupMenu> menu = ContextMenu(rowHit);
    // A result of 0 means that no command was picked.
    if (const int picked = menu->track(this, {screenPoint.x(), screenPoint.y()}, true)) OnCommand(picked);
}

void CRkRoamView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos());
    event->accept();
}

void CRkRoamView::paintEvent(QPaintEvent*) {
    DrawPaneFrame(this, m_pList);
}

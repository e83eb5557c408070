/*
 * Shows viewpoints and folders as a tree and keeps the tree, the records and the drawing's stored
 * XML in step. An item carries just the address of its record; m_records owns the record, so
 * records are freed before their items go. Commands reach OnCommand, which adds or deletes, and
 * label edits reach OnEndLabelEdit; these paths end in StoreViewpoints, which rebuilds the whole
 * XML from the records. LoadFromXml goes the other way and stores nothing. m_bChanging mutes the
 * selection handlers while items are removed or loaded, so the camera does not jump.
 */
#include "viewer/panes/CrkBimViewPointView.h"

#include "viewer/common/TextRecords.h"
#include "viewer/panes/PaneChrome.h"
#include "viewer/panes/TreeItemRecord.h"

#include "platform/os/Prompt.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PopupMenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

using platform::XmlDocument;
using platform::XmlElement;
using platform::ui::PopupMenu;

namespace {

// Holds the record's address as a quintptr. It is a plain address that owns nothing, so it must be
// cleared when the record is freed.
constexpr int kViewPointRecordRole = Qt::UserRole + 1;
// The toolbar's one button, which the pane leaves to others.
constexpr int kViewPointToolButton = 135;
// Commands of the menu's message map that only say the feature is not there yet.
constexpr int kViewPointUnbuiltCommands[] = {33046, 33048};
// OnCommand reports these as handled but does nothing for them.
constexpr int kViewPointIgnoredCommands[] = {33045, 33049, 33050};

// A label edit ends through the pane: the text is not written to the item
// by the editor itself.
class ViewPointLabelDelegate : public QStyledItemDelegate {
public:
    // The tree is the QObject parent and deletes the delegate. The tree is itself a child of the
    // pane, so both references outlive the delegate.
    ViewPointLabelDelegate(CrkBimViewPointView& pane, QTreeWidget& tree)
        : QStyledItemDelegate(&tree), m_pane(pane), m_tree(tree) {}
    // The base class is not called, so the label keeps its old text until OnEndLabelEdit accepts
    // the new one. An emptied editor therefore leaves the old name standing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return;
        m_pane.OnEndLabelEdit(m_tree.itemFromIndex(index), line->text().toStdWString());
    }

private:
    CrkBimViewPointView& m_pane;
    QTreeWidget& m_tree;
};

std::wstring viewPointDeleteQuestion(bool folder, const std::wstring& name) {
    return folder ? L"您确定要删除'" + name + L"'吗？子项同时被删除且不可恢复。" : L"您确定要删除'" + name + L"'吗？";
}

// The right edge of an item's icon and label, in viewport coordinates.
int viewPointLabelRight(const QTreeWidget& tree, QTreeWidgetItem* item) {
    // The row's rectangle starts after the indentation of its level. With left 40 and a label 50
    // wide, the edge is 40 + 16 + 8 + 50 = 114.
    const QRect row = tree.visualItemRect(item);
    return row.left() + 16 + 8 + tree.fontMetrics().horizontalAdvance(item->text(0));
}

// The view XML of a `view` element without the `view` elements a folder
// nests in it: the record of an item reads only its own camera.
std::wstring ownViewXml(const XmlElement& element) {
    // The copy is built in a fresh document, so the element being loaded keeps its nested views
    // for LoadItems to walk afterwards.
    XmlDocument own;
    // The fallback returns the whole element, nested views included.
    if (!own.loadXml(L"<view/>")) return element.xml();
    XmlElement root = own.documentElement();
    for (const platform::XmlAttribute& attribute : element.attributes()) root.setAttribute(attribute.name, attribute.value);
    for (const XmlElement& child : element.childElements())
        if (child.name() != L"view") root.appendCopy(child);
    return own.xml();
}

}  // namespace

CrkBimViewPointView::CrkBimViewPointView(QWidget* parent) : QWidget(parent) {
    m_pToolBar = MakePaneToolBar(this);
    QAction* tool = m_pToolBar->addAction(PaneListImage(kViewpointImage), QString());
    tool->setData(kViewPointToolButton);
    // The pane has no command for its toolbar's one button, whose updates
    // go to the pane: a button without a handler shows disabled.
    tool->setEnabled(false);

    m_pTree = new QTreeWidget(this);
    platform::ui::setControlId(m_pTree, kTreeId);
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    // Label editing: a new item's label is edited at once, and a click on the
    // label of the selected item edits it, which renames an item made earlier.
    m_pTree->setEditTriggers(QAbstractItemView::SelectedClicked);
    // setItemDelegate does not take ownership; the tree frees the delegate because it was passed
    // as its parent.
    m_pTree->setItemDelegate(new ViewPointLabelDelegate(*this, *m_pTree));
    // Covers keyboard moves as well as clicks that change the current item.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (!m_bChanging) ApplyItem(current);
    });
    // A click on the item that is already current raises no currentItemChanged. This handler lets
    // the user return to a viewpoint after moving the camera away from it.
    connect(m_pTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) {
        if (!m_bChanging) ApplyItem(m_pTree->currentItem());
    });

    LayOutPane(this, m_pToolBar, m_pTree);
}

// The tree is deleted later by the QWidget base, when this class's members are already gone.
// Emptying it here keeps its selection signals from reaching the handlers at that point.
CrkBimViewPointView::~CrkBimViewPointView() { ResetContent(); }

int64_t CrkBimViewPointView::NotifyEntitySet(const void*, uint32_t, uint8_t, const CFieldscopeBaseCtrl* sender) {
    return sender == this ? 0 : 1;
}

CRkViewPointData* CrkBimViewPointView::RecordOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    // An item without the role, or one whose record was freed, yields an invalid QVariant, which
    // converts to 0 and so to null.
    return reinterpret_cast<CRkViewPointData*>(item->data(0, kViewPointRecordRole).value<quintptr>());
}

// Takes ownership of the record, which must not be null, and appends the item as the last child of
// parent, or at the top level when parent is null.
QTreeWidgetItem* CrkBimViewPointView::AddRecordItem(std::unique_ptr<CRkViewPointData> record, QTreeWidgetItem* parent) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdWString(record->GetName()));
    item->setIcon(0, PaneListImage(record->type == 0 ? kViewpointImage : kFolderImage));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, kViewPointRecordRole, QVariant::fromValue(quintptr(record.get())));
    // std::move only casts here, so record.get() still reads the address whichever argument is
    // evaluated first. The map is keyed by that address so FreeRecord can find the record from the
    // item alone.
    m_records.emplace(record.get(), std::move(record));
    if (parent) parent->addChild(item);
    else m_pTree->addTopLevelItem(item);
    return item;
}

// The address is read from the item before the role is cleared. Clearing it makes RecordOf answer
// null instead of a freed address; an item without a record erases nothing.
void CrkBimViewPointView::FreeRecord(QTreeWidgetItem* item) {
    m_records.erase(RecordOf(item));
    item->setData(0, kViewPointRecordRole, QVariant());
}

// Compares against the labels of all siblings, folders and viewpoints alike. With "视点" and "视点(2)"
// present, the first candidate is taken and n = 1 gives "视点(1)", so gaps are filled.
std::wstring CrkBimViewPointView::MakeUniqueName(QTreeWidgetItem* parent, int kind) const {
    const std::wstring base = kind == 0 ? L"视点" : L"文件夹";
    std::vector<std::wstring> texts;
    const int count = parent ? parent->childCount() : m_pTree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts.push_back((parent ? parent->child(i) : m_pTree->topLevelItem(i))->text(0).toStdWString());
    std::wstring candidate = base;
    for (int n = 0; std::find(texts.begin(), texts.end(), candidate) != texts.end();)
        candidate = base + L"(" + std::to_wstring(++n) + L")";
    return candidate;
}

void CrkBimViewPointView::OnAddViewpoint() { AddItem(0); }
void CrkBimViewPointView::OnAddFolder() { AddItem(1); }

// Shared path of both add commands. The order matters: the parent must be known before the name is
// made, and the record must be complete before it moves into AddRecordItem.
void CrkBimViewPointView::AddItem(int kind) {
    auto record = std::make_unique<CRkViewPointData>();
    CaptureViewPoint(*record, graphicsView ? graphicsView() : nullptr);
    // Set after the capture so that the requested kind stands. A folder's record goes through the
    // capture too.
    record->type = kind;
    QTreeWidgetItem* caret = m_pTree->currentItem();
    const CRkViewPointData* caretRecord = RecordOf(caret);
    QTreeWidgetItem* parent = nullptr;
    bool expandParent = false;
    if (caret && caretRecord && caretRecord->type == 1) {
        parent = caret;
        record->SetParentId(caretRecord->GetId());
        expandParent = true;
    } else if (caret) {
        // A top-level caret has no parent item, which leaves parent null and puts the new item at
        // the top level. The parent id is copied so that both siblings name the same folder.
        parent = caret->parent();
        record->SetParentId(caretRecord ? caretRecord->GetParentId() : std::wstring());
    }
    // Made before the item is inserted, so the new item does not compete with its own name.
    record->SetName(MakeUniqueName(parent, kind));
    QTreeWidgetItem* item = AddRecordItem(std::move(record), parent);
    if (m_pTree->isVisible()) m_pTree->editItem(item, 0);
    if (expandParent) parent->setExpanded(true);
    // Stores the generated name at once, so the item is kept even if the label edit is cancelled.
    // A completed edit stores again.
    StoreViewpoints();
}

// Works on the current item, not on the highlighted selection.
void CrkBimViewPointView::OnDeleteItem() {
    QTreeWidgetItem* caret = m_pTree->currentItem();
    if (!caret) return;
    const CRkViewPointData* record = RecordOf(caret);
    const std::wstring name = record ? record->GetName() : caret->text(0).toStdWString();
    const bool folder = record && record->type == 1;
    const int answer = platform::messageBox(viewPointDeleteQuestion(folder, name), L"删除警告",
                                            platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES) return;
    // Deleting the current item makes the tree choose another one, and without the flag that
    // item's camera would be applied.
    m_bChanging = true;
    // Frees the records of the whole subtree while its items can still be walked. Deleting the
    // caret then removes it and its children from the tree.
    DeleteItem(caret);
    delete caret;
    m_bChanging = false;
    StoreViewpoints();
}

bool CrkBimViewPointView::OnCommand(int commandId) {
    switch (commandId) {
    case ID_VIEWPOINT_ADD:
    case ID_SAVE_VIEWPOINT: OnAddViewpoint(); return true;
    case ID_VIEWPOINT_ADD_FOLDER: OnAddFolder(); return true;
    case ID_VIEWPOINT_DELETE: OnDeleteItem(); return true;
    default: break;
    }
    for (int unbuilt : kViewPointUnbuiltCommands) {
        if (commandId != unbuilt) continue;
        platform::messageBox(L"建设中....请耐心等待。", L"提示", platform::MB_OK | platform::MB_ICONINFORMATION);
        return true;
    }
    for (int ignored : kViewPointIgnoredCommands)
        if (commandId == ignored) return true;
    return false;
}

// A typed name is not checked against the siblings, so duplicates are accepted here, unlike for
// generated names.
void CrkBimViewPointView::OnEndLabelEdit(QTreeWidgetItem* item, const std::wstring& text) {
    if (!item || text.empty()) return;
    item->setText(0, QString::fromStdWString(text));
    // The XML is built from the records, not from the labels, so the name must change in both
    // before storing.
    if (CRkViewPointData* record = RecordOf(item)) record->SetName(text);
    StoreViewpoints();
}

// A null item, as when the tree has no current one, has no record and ends here too.
void CrkBimViewPointView::ApplyItem(QTreeWidgetItem* item) {
    const CRkViewPointData* record = RecordOf(item);
    if (!record || record->type != 0) return;
    ApplyViewPoint(*record, graphicsView ? graphicsView() : nullptr);
}

// Writes the complete text each time, so callers finish changing items and records first.
void CrkBimViewPointView::StoreViewpoints() {
    WriteXrecordText(BuildExchangeXml(), kViewerDictionary, kViewpointXrecord);
}

// Falls back to the bare template when it does not parse or lacks the list node. The list element
// refers into the document, so what is appended to it shows up in document.xml().
std::wstring CrkBimViewPointView::BuildExchangeXml() const {
    XmlDocument document;
    if (!document.loadXml(kViewpointExchangeXml)) return std::wstring(kViewpointExchangeXml);
    const XmlElement list = document.selectSingleNode(kViewpointExchangeListPath);
    if (!list) return std::wstring(kViewpointExchangeXml);
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) AppendViewXml(m_pTree->topLevelItem(i), list);
    return document.xml();
}

// A folder's children go inside the folder's own view element, so nesting in the XML mirrors the
// tree. An item without a record is skipped together with its children.
void CrkBimViewPointView::AppendViewXml(const QTreeWidgetItem* item, XmlElement parent) const {
    const CRkViewPointData* record = RecordOf(item);
    if (!record) return;
    const XmlElement view = AppendViewElement(parent, *record);
    if (!view || record->type != 1) return;
    for (int i = 0; i < item->childCount(); ++i) AppendViewXml(item->child(i), view);
}

void CrkBimViewPointView::LoadFromXml(const std::wstring& text) {
    m_bChanging = true;
    m_pTree->setUpdatesEnabled(false);
    // Runs before parsing, so a text that fails to parse still clears the old content.
    ResetContent();
    XmlDocument document;
    if (document.loadXml(text)) {
        if (const XmlElement list = document.selectSingleNode(kViewpointExchangeListPath)) LoadItems(nullptr, list, 0);
    }
    m_pTree->setUpdatesEnabled(true);
    m_bChanging = false;
}

// Walks all child elements, whatever their name, and makes an item for each one with an id. The
// tree position comes from the nesting, not from the parent ids in the records.
void CrkBimViewPointView::LoadItems(QTreeWidgetItem* parent, const XmlElement& element, int depth) {
    // A stored text nested deeper than any tree a user builds is not followed further.
    if (depth > kMaxTreeFileDepth) return;
    const std::wstring id = element.attributeText(L"id");
    // Reassigning parent hangs the children below the new item. An element without an id adds no
    // item and passes its own parent on, so its children move up to that level.
    if (!id.empty()) parent = AddRecordItem(std::make_unique<CRkViewPointData>(ownViewXml(element)), parent);
    for (const XmlElement& child : element.childElements()) LoadItems(parent, child, depth + 1);
}

// Leaves the items in place with empty roles; the caller removes them afterwards.
void CrkBimViewPointView::DeleteItem(QTreeWidgetItem* item) {
    if (!item) {
        for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) DeleteItem(m_pTree->topLevelItem(i));
        return;
    }
    FreeRecord(item);
    for (int i = 0; i < item->childCount(); ++i) DeleteItem(item->child(i));
}

void CrkBimViewPointView::ResetContent() {
    // The earlier value is restored rather than set to false, because LoadFromXml calls this with
    // the flag already set and needs it to stay set while it adds items.
    const bool changing = std::exchange(m_bChanging, true);
    DeleteItem(nullptr);
    m_pTree->clear();
    m_records.clear();
    m_bChanging = changing;
}

std::unique_ptr<PopupMenu> CrkBimViewPointView::ContextMenu() const {
    auto menu = std::make_unique<PopupMenu>();
    menu->appendItem(ID_VIEWPOINT_ADD, L"新建视点");
    menu->appendItem(ID_VIEWPOINT_ADD_FOLDER, L"新建文件夹");
    menu->appendSeparator();
    menu->appendItem(ID_VIEWPOINT_DELETE, L"删除");
    // Without a current item there is nothing to delete. Position 3 goes before 2, since removing
    // the separator first would shift the delete entry to position 2.
    if (!m_pTree->currentItem()) {
        menu->removeByPosition(3);
        menu->removeByPosition(2);
    }
    return menu;
}

void CrkBimViewPointView::ShowContextMenu(QPoint screenPoint, bool fromMouse) {
    // A menu opened from the keyboard skips the hit test and leaves the highlight alone.
    if (fromMouse) {
        const QPoint point = m_pTree->viewport()->mapFromGlobal(screenPoint);
        QTreeWidgetItem* hit = m_pTree->itemAt(point);
        // Beside the rows, or right of a label, the highlight goes; the caret stays.
        if (!hit || point.x() > viewPointLabelRight(*m_pTree, hit))
            m_pTree->selectionModel()->clearSelection();
    }
    // Built from the current item, which survives the cleared highlight, so delete can still be
    // offered after a click beside the rows.
    const std::unique_ptr<PopupMenu> menu = ContextMenu();
    // A result of 0 means nothing was picked and runs no command.
    if (const int picked = menu->track(this, {screenPoint.x(), screenPoint.y()}, true)) OnCommand(picked);
}

void CrkBimViewPointView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Mouse);
    event->accept();
}

void CrkBimViewPointView::paintEvent(QPaintEvent*) {
    DrawPaneFrame(this, m_pTree);
}

/*
 * Shows the drawing's classes as a tree and keeps it in step with the other panes. Tree items
 * point at records that hold a class's id, name, hidden mark and entities; the view owns the
 * records, so items have to go before them. Loading fills both from project XML or a JSON tree
 * file. A selection made in the tree goes out as entity ids and records, while selections, hiding
 * and isolating from elsewhere come in through NotifyEntitySet. A flag keeps a selection that came
 * in from being sent out again. A second tree for geology takes the class tree's place in display
 * mode 2.
 */
#include "viewer/panes/CClassView.h"

#include "database/RkDbObject.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/ControlId.h"
#include "runtime/HvEdCommandLine.h"
#include "viewer/common/DrawingHoldDeferral.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/JsonText.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// The six 16 x 16 class images: 0 class, 1 spare, 2 hidden class, 3 selected
// class, 4 forced-show class, 5 spare.
std::vector<QIcon> makeClassImages() {
    const QColor fills[] = {QColor(240, 200, 80), QColor(200, 200, 200), QColor(177, 177, 177),
                            QColor(51, 153, 255), QColor(90, 190, 90), QColor(200, 200, 200)};
    std::vector<QIcon> images;
    for (const QColor& fill : fills) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(fill.darker(160));
        painter.setBrush(fill);
        painter.drawRect(1, 4, 13, 10);
        painter.drawRect(1, 2, 6, 2);
        // Painting has to end before the picture is copied into an icon, as the painter is still
        // active on it until then.
        painter.end();
        images.emplace_back(picture);
    }
    return images;
}

const QColor kUnfocusedSelectionBackground(51, 153, 255);
// The same grey as the hidden class image, so that picture and text match.
const QColor kHiddenClassText(177, 177, 177);

}  // namespace

CClassView::CClassView(QWidget* parent) : QWidget(parent) {
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->setMovable(false);
    QAction* newClass = m_pToolBar->addAction(QStringLiteral("新建"));
    newClass->setToolTip(QStringLiteral("建立新的分类节点"));
    newClass->setData(ID_NEW_CLASS);
    connect(newClass, &QAction::triggered, this, [this] { OnCommand(ID_NEW_CLASS); });

    m_pClassTree = new CTreeCtrlEx(this);
    platform::ui::setControlId(m_pClassTree, kClassTreeId);
    m_pClassTree->SetImageList(makeClassImages());
    m_pClassTree->SetItemColours([this](QTreeWidgetItem* item, bool selected, bool focused) {
        return ItemColours(item, selected, focused);
    });
    // The callbacks hold a bare pointer to this view, which is the parent of the tree and so
    // deletes it.
    m_pClassTree->onSelectionChanged = [this](const TreeSelectionChange& change) { OnTreeSelectionChanged(change); };
    m_pClassTree->onKeyDown = [this](int key) { OnTreeKeyDown(key); };

    m_pGeoTree = new CRkGeoTreeCtrl(this);
    platform::ui::setControlId(m_pGeoTree, kGeologyTreeId);
    m_pGeoTree->hide();
    // Nothing else loads the geology tree, so the pane reads it when it is made.
    m_pGeoTree->LoadTreeXml();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(m_pToolBar);
    layout->addWidget(m_pClassTree, 1);
    layout->addWidget(m_pGeoTree, 1);
    setFocusProxy(m_pClassTree);
}

// The tree widget is a child that QWidget's destructor deletes later, so it still exists while
// this body empties it.
CClassView::~CClassView() {
    // The items go before the records they point at.
    EmptyTree();
}

// Each record is allocated on its own, so its address stays the same while the vector grows and
// the bare pointers in items and root members stay valid.
TreeItemRecord* CClassView::NewRecord() {
    m_records.push_back(std::make_unique<TreeItemRecord>());
    return m_records.back().get();
}

QTreeWidgetItem* CClassView::ModelRoot() const { return m_pModelRootRecord ? m_pModelRootRecord->item : nullptr; }

QTreeWidgetItem* CClassView::GeologyRoot() const {
    return m_pGeologyRootRecord ? m_pGeologyRootRecord->item : nullptr;
}

// Makes the root on the first call and returns the same one afterwards. The record pointer is
// passed by reference, so the view's member is set here. Once EmptyTree has cleared that member,
// the next call makes a new root with a new GUID.
QTreeWidgetItem* CClassView::EnsureRoot(TreeItemRecord*& rootRecord, const wchar_t* text) {
    if (rootRecord && rootRecord->item) return rootRecord->item;
    QTreeWidgetItem* root = m_pClassTree->InsertItem(text, kClassImage, kClassImage, nullptr, kTreeInsertLast);
    SetItemBold(root, true);
    rootRecord = NewRecord();
    rootRecord->id = NewGuidText();
    rootRecord->name = text;
    rootRecord->item = root;
    SetItemRecord(root, rootRecord);
    return root;
}

void CClassView::EmptyTree() {
    m_pClassTree->DeleteAllItems();
    // The format painter's record goes with the others.
    m_pClassTree->m_bFormatPainter = 0;
    m_pClassTree->m_pFormatPainterRecord = nullptr;
    m_records.clear();
    // Both pointed into the records just freed; left as they were, the next EnsureRoot would read
    // freed memory.
    m_pModelRootRecord = nullptr;
    m_pGeologyRootRecord = nullptr;
}

void CClassView::ClearTree() { EmptyTree(); }

void CClassView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    // The frame lies in the one-pixel margin and spacing of the layout. An outline reaches one
    // pixel past the rectangle's width and height, so only the top left corner is moved: a tree at
    // (1, 30) of 100 x 200 gets lines at x 0 and 101 and at y 29 and 230.
    painter.drawRect(m_pClassTree->geometry().adjusted(-1, -1, 0, 0));
}

// ---------------------------------------------------------------- display modes

void CClassView::SetDisplayMode(int mode) {
    if (mode == m_nDisplayMode) return;
    // Both trees are hidden first and one is shown again below; a mode other than 0, 1 or 2 shows
    // neither.
    m_pClassTree->hide();
    m_pGeoTree->hide();
    if (mode == 2) {
        m_pGeoTree->show();
    } else if (mode == 0 || mode == 1) {
        // The geology tree is copied only on leaving mode 2: going from 2 to 0 and then to 1
        // copies once. The view's record list is passed along with the class tree and the root.
        if (m_nDisplayMode == 2) {
            QTreeWidgetItem* root = EnsureRoot(m_pGeologyRootRecord, kGeologyRootText);
            m_pGeoTree->CopyTreeTo(*m_pClassTree, root, m_records);
        }
        m_pClassTree->show();
    }
    m_nDisplayMode = mode;
    m_pClassTree->SetLabelEditing(mode == 1);
}

void CClassView::ReloadGeologyTree() { m_pGeoTree->LoadTreeXml(); }

// ---------------------------------------------------------------- loading

void CClassView::LoadClassificationUnderRoot(const std::wstring& text, int kind, int root) {
    EntityGuidIndex::Instance();
    QTreeWidgetItem* parent = nullptr;
    // The root has to exist before loading, as the loaded classes go below it. Another root number
    // returns here with the tree unchanged.
    if (root == kModelRoot)
        parent = EnsureRoot(m_pModelRootRecord, kModelRootText);
    else if (root == kGeologyRoot)
        parent = EnsureRoot(m_pGeologyRootRecord, kGeologyRootText);
    else
        return;
    // For kind 0 the text goes to the project XML loader; for other kinds it is the path of a JSON
    // file.
    if (kind == 0)
        LoadProjectXmlUnder(text, parent);
    else
        LoadElementsTreeFile(text, parent);
}

void CClassView::LoadElementsTreeFile(const std::wstring& path, QTreeWidgetItem* parent) {
    Json::Value root;
    // A file that does not parse adds no classes and leaves the entities' data as it was.
    if (!ParseJsonFile(PathOfText(path), root)) return;
    ReadElementsTreeNode(root, parent, true, 0);
    std::set<DbObjectId> unplaced;
    EntityGuidIndex::Instance().CopyIdToNameXData(unplaced);
    PlaceUnclassifiedEntities(unplaced, kUnclassifiedClassName, kUnclassifiedEntityName);
}

// Reads one node and, through recursion, those below it. A node marked IsE is an entity and joins
// the record of the class it stands under; another node becomes a class item, and its Cid children
// go below that. Nodes deeper than the limit are dropped with all their children, which bounds the
// recursion.
void CClassView::ReadElementsTreeNode(const Json::Value& node, QTreeWidgetItem* current, bool isRoot, int depth) {
    if (!node.isObject() || depth > kMaxTreeFileDepth) return;
    const std::wstring id = AnsiToWideString(JsonString(JsonMember(node, "Id")));
    const std::wstring text = AnsiToWideString(JsonString(JsonMember(node, "Txt")));
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    if (JsonTruth(JsonMember(node, "IsE"))) {
        // An entity has to stand under a class, so a file whose outermost node is an entity adds
        // nothing.
        if (isRoot) return;
        const DbObjectId entity = index.FindEntity(id);
        // An id that the index does not find in the drawing is passed over.
        if (entity.isNull()) return;
        // Loading changes the drawing too: the name in the file is written to the entity.
        SetEntityXDataText(entity, kNameApplication, text);
        if (TreeItemRecord* record = RecordOfItem(current)) record->entities.insert(entity);
        return;
    }
    // A node with neither id nor text makes no item; its children go under the item that was
    // current before.
    if (!id.empty() || !text.empty()) {
        QTreeWidgetItem* item = m_pClassTree->InsertItem(text, kClassImage, kSelectedClassImage, current);
        TreeItemRecord* record = NewRecord();
        record->id = index.ResolveReplacedGuid(id);
        record->name = text;
        record->item = item;
        SetItemRecord(item, record);
        // Changes this call's copy only, so the siblings read by the caller's loop still go under
        // the old parent.
        current = item;
    }
    if (const Json::Value* children = JsonMember(node, "Cid"); children && children->isArray()) {
        for (const Json::Value& child : *children) ReadElementsTreeNode(child, current, false, depth + 1);
    }
}

void CClassView::PlaceUnclassifiedEntities(const std::set<DbObjectId>& ids, const std::wstring& className,
                                           const std::wstring& entityName) {
    QTreeWidgetItem* catchAll = nullptr;
    QTreeWidgetItem* parent = m_pClassTree->topLevelItem(0);
    // The class is placed below the first top-level item, so an empty tree gets such an item
    // first.
    if (!parent) {
        parent = m_pClassTree->InsertItem(className, kClassImage, kSelectedClassImage, nullptr);
        TreeItemRecord* record = NewRecord();
        record->name = className;
        record->item = parent;
        SetItemRecord(parent, record);
    } else {
        catchAll = TreeCtrlExCore::FindItemByText(parent, className);
    }
    // A class of this name that is already there is used again, and its record gains the new
    // entities.
    if (!catchAll) {
        catchAll = m_pClassTree->InsertItem(className, kClassImage, kSelectedClassImage, parent);
        TreeItemRecord* record = NewRecord();
        record->name = className;
        record->id = L"0";
        record->item = catchAll;
        SetItemRecord(catchAll, record);
    }
    TreeItemRecord* record = RecordOfItem(catchAll);
    for (const DbObjectId& id : ids) {
        if (id.isNull()) continue;
        // Each id gets a GUID of its own but the same name, both written to the entity before it
        // joins the record.
        SetEntityXDataText(id, kGuidApplication, NewGuidText());
        SetEntityXDataText(id, kNameApplication, entityName);
        if (record) record->entities.insert(id);
    }
}

void CClassView::ReloadProjectTree(const std::wstring& path) {
    // The rebuild frees the records of every class and the tree's items.
    // Asked for inside a drawing hold (an import among the window messages
    // that a class click's hold handles), it waits until the hold ends: the
    // click goes on to walk the tree and hand its records to the other panes.
    if (DeferPastDrawingHold(this, [this, path] { ReloadProjectTree(path); })) return;
    std::wstring text;
    platform::XmlDocument file;
    // Three sources in turn: the file, if it loads and its outermost element is Project, then the
    // project XML stored before, then the empty project. An empty path goes straight to the
    // second.
    if (!path.empty() && file.load(PathOfText(path)) && file.documentElement().name() == L"Project") {
        text = file.xml();
    } else {
        ReadStoredProjectXml(text);
    }
    if (text.empty()) text = kEmptyProjectXml;
    m_pClassTree->setUpdatesEnabled(false);
    LoadProjectXmlText(text);
    m_pClassTree->setUpdatesEnabled(true);
    m_pClassTree->viewport()->update();
    // Called last, when the new tree is complete. Item and record pointers kept from before the
    // rebuild are no longer valid by then.
    if (onTreeRebuilt) onTreeRebuilt();
}

// ---------------------------------------------------------------- selection exchange

void CClassView::OnTreeSelectionChanged(const TreeSelectionChange& change) {
    // ApplySelection is changing the selection; sending that out would answer a notification with
    // another one.
    if (m_bApplying) return;
    HvDbObjectIdArray ids(0, 8);
    TreeItemRecordList records;
    QTreeWidgetItem* item = m_pClassTree->GetFirstSelectedItem();
    // If the tree reports no selected item, the walk starts from the item named in the change.
    if (!item) item = change.newItem;
    for (; item; item = m_pClassTree->GetNextSelectedItem(item)) {
        TreeCtrlExCore::CollectEntityIds(ids, item, true);
        if (TreeItemRecord* record = RecordOfItem(item)) records.push_back(record);
    }
    // Entities erased in the view (its Delete key erases the selection there)
    // stay in their classes' records: the others hear only of those that are
    // still in the drawing, or the component list showed blank rows for them
    // and 删除 asked to erase them again.
    HvDbObjectIdArray live(0, 8);
    for (int32_t i = 0; i < ids.length(); ++i) {
        if (const RkDbObject* object = ids[i].object(); object && !object->isErased()) live.append(ids[i]);
    }
    ids = live;
    // Both payloads are locals, so a receiver has to copy whatever it wants to keep. The flag
    // tells it the payload's type: ids for ES_SELECT, the record list for ES_CLASS_ITEMS.
    CFieldscopeBaseCtrl::NotifyEntitySet(&ids, ES_SELECT, 1, this);
    hvedCommand(L"redrawall");
    CFieldscopeBaseCtrl::NotifyEntitySet(&records, ES_CLASS_ITEMS, 1, this);
}

int64_t CClassView::NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value,
                                    const CFieldscopeBaseCtrl* sender) {
    if (IgnoresEntitySet(sender, isVisible())) return 0;
    // One flag is handled per call, even if several are set. The payload is read for ES_SELECT
    // only; hiding and isolating act on what is selected in this tree.
    switch (FirstEntitySetFlag(flags, kClassViewFlagOrder)) {
    case ES_SELECT:
        if (payload) ApplySelection(*static_cast<const HvDbObjectIdArray*>(payload));
        break;
    case ES_HIDE:
        for (QTreeWidgetItem* item = m_pClassTree->GetFirstSelectedItem(); item;
             item = m_pClassTree->GetNextSelectedItem(item)) {
            // Set here because MarkBranch changes the item's image but only its descendants'
            // records.
            if (TreeItemRecord* record = RecordOfItem(item)) record->hidden = value;
            MarkBranch(item, value);
        }
        break;
    case ES_ISOLATE: {
        std::set<QTreeWidgetItem*> keep;
        std::vector<QTreeWidgetItem*> selected;
        QTreeWidgetItem* first = m_pClassTree->topLevelItem(0);
        keep.insert(first);
        for (QTreeWidgetItem* item = m_pClassTree->GetFirstSelectedItem(); item;
             item = m_pClassTree->GetNextSelectedItem(item)) {
            selected.push_back(item);
            // The ancestors are kept as well, so that the path down to a selected class is not
            // marked as hidden.
            for (QTreeWidgetItem* at = item; at; at = at->parent()) keep.insert(at);
        }
        if (first) MarkBranchKeeping(first, value, keep);
        // The pass above also marked the classes below a selected one, which are not in the kept
        // set. This pass gives them the selected class's own state: with value 1 and a selected
        // class whose mark is 0, its children went to 1 and now return to 0.
        for (QTreeWidgetItem* item : selected) {
            const TreeItemRecord* record = RecordOfItem(item);
            MarkBranchKeeping(item, record ? record->hidden : 0, keep);
        }
        break;
    }
    default: break;
    }
    m_pClassTree->viewport()->update();
    return 0;
}

void CClassView::ApplySelection(const HvDbObjectIdArray& ids) {
    // Has to be set before the selection is cleared and stay set until the new items are selected,
    // since both steps can report a selection change.
    m_bApplying = 1;
    m_pClassTree->setUpdatesEnabled(false);
    m_pClassTree->ClearSelection();
    // Every id selects the first class in the records' order that holds it.
    // Each record looks up the ids that no record before it took, as long as
    // there are fewer of them than it holds entities; otherwise it walks its
    // entities and looks each up among those ids. Either way the classes
    // chosen are the same; looking up every id in every record took time
    // growing with classes times ids (seconds for 10 000 classes).
    std::set<DbObjectId> remaining;
    for (int32_t i = 0; i < ids.length(); ++i) remaining.insert(ids[i]);
    std::vector<QTreeWidgetItem*> items;
    for (const auto& record : m_records) {
        if (!record->item || remaining.empty()) continue;
        bool holds = false;
        // With 3 ids left and a class of 10 entities this makes 3 look-ups; with 500 ids left and
        // a class of 2 the other branch makes 2.
        if (remaining.size() <= record->entities.size()) {
            for (auto it = remaining.begin(); it != remaining.end();) {
                if (record->entities.count(*it) > 0) {
                    it = remaining.erase(it);
                    holds = true;
                } else {
                    ++it;
                }
            }
        } else {
            // The erase stands before the || so that it runs for each entity. The other way round,
            // the first hit would end the erasing, and ids left over would select later classes
            // too.
            for (const DbObjectId& id : record->entities) holds = remaining.erase(id) > 0 || holds;
        }
        if (holds) items.push_back(record->item);
    }
    m_pClassTree->SelectItems(items);
    m_pClassTree->setUpdatesEnabled(true);
    m_bApplying = 0;
}

namespace {

// A hidden class has the same image for both states, so selecting it does not make it look shown.
void setClassImages(QTreeWidgetItem* item, int32_t hidden) {
    if (hidden == 0)
        SetItemImages(item, kClassImage, kSelectedClassImage);
    else
        SetItemImages(item, kHiddenClassImage, kHiddenClassImage);
}

}  // namespace

void CClassView::MarkBranch(QTreeWidgetItem* item, int32_t value) {
    setClassImages(item, value);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (TreeItemRecord* record = RecordOfItem(child)) record->hidden = value;
        MarkBranch(child, value);
    }
}

// Like MarkBranch, but items in the kept set keep their image and record. The walk still goes
// through them, as classes below a kept one may need marking.
void CClassView::MarkBranchKeeping(QTreeWidgetItem* item, int32_t value, const std::set<QTreeWidgetItem*>& keep) {
    if (!keep.count(item)) setClassImages(item, value);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        TreeItemRecord* record = RecordOfItem(child);
        if (!keep.count(child) && record) record->hidden = value;
        // With value 0 a child passes on its own mark: a kept child that is hidden gives 1 to the
        // classes below it, while one just set to 0 gives 0. Any other value goes down unchanged.
        MarkBranchKeeping(child, value == 0 && record ? record->hidden : value, keep);
    }
}

std::pair<QColor, QColor> CClassView::ItemColours(QTreeWidgetItem* item, bool selected, bool focused) const {
    // Both colours start out invalid and stay so where no case below sets them.
    QColor background;
    QColor text;
    if (!item || item->text(0).isEmpty()) return {background, text};
    if (selected && !focused) {
        background = kUnfocusedSelectionBackground;
        text = Qt::white;
    }
    // Comes after the selection case, so the grey replaces the white: a hidden class selected
    // without focus has grey text on blue.
    if (const TreeItemRecord* record = RecordOfItem(item); record && record->hidden != 0) text = kHiddenClassText;
    return {background, text};
}

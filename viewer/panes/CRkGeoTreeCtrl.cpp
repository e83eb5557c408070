/*
 * Reads nested XML elements into a tree of ticked items and copies that tree under an item of
 * another tree. Each item carries a plain pointer to a record, while the record list owns the
 * records. Items and records must therefore be made and dropped together, and a copy needs records
 * that belong to the target's list.
 */
#include "viewer/panes/CRkGeoTreeCtrl.h"

#include "platform/os/XmlDocument.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/CTreeCtrlEx.h"

namespace {

// Copies the branch of `item` under `parent` of `target`, each copy with a
// record copied from the item's.
void copyGeologyBranch(const QTreeWidgetItem* item, TreeCtrlExCore& target, QTreeWidgetItem* parent,
                       TreeItemRecords& records) {
    // The copy is appended as the last child, so walking the children in order keeps their order
    // in the target.
    QTreeWidgetItem* copy = target.InsertItem(item->text(0).toStdWString(), ItemImage(item), ItemSelectedImage(item),
                                              parent, kTreeInsertLast);
    copy->setFont(0, item->font(0));
    if (const TreeItemRecord* source = RecordOfItem(item)) {
        records.push_back(std::make_unique<TreeItemRecord>(*source));
        // The copied record still points at the source item, so it has to be turned to the new
        // one.
        records.back()->item = copy;
        SetItemRecord(copy, records.back().get());
    }
    for (int i = 0; i < item->childCount(); ++i) copyGeologyBranch(item->child(i), target, copy, records);
}

}  // namespace

CRkGeoTreeCtrl::CRkGeoTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
}

CRkGeoTreeCtrl::~CRkGeoTreeCtrl() { ClearAll(); }

std::filesystem::path CRkGeoTreeCtrl::GeoTreeFile() {
    const std::wstring folder = GetAppDataSubFolder(L"Tarnel\\RkStratahub\\Strataview\\Data");
    if (folder.empty()) return {};
    return PathOfText(folder + L"\\Test\\GeoTreeXML.xml");
}

// The items go before the records, because they hold pointers into the record list.
void CRkGeoTreeCtrl::ClearAll() {
    clear();
    m_records.clear();
}

void CRkGeoTreeCtrl::LoadTreeXml() { LoadTreeXmlFile(GeoTreeFile()); }

// The old content is dropped before the file is opened, so a failed load leaves an empty tree
// rather than the previous one.
bool CRkGeoTreeCtrl::LoadTreeXmlFile(const std::filesystem::path& file) {
    ClearAll();
    platform::XmlDocument document;
    if (!document.load(file)) return false;
    const platform::XmlElement root = document.selectSingleNode(L"/Item");
    if (!root) return false;
    ReadElement(root, nullptr, 0);
    ExpandThreeLevels(topLevelItem(0));
    return true;
}

// Walks depth first. With A holding a nameless element that holds B, B becomes a child of A,
// because the nameless level passes on the parent it was given. Nameless levels still count
// towards the depth.
void CRkGeoTreeCtrl::ReadElement(const platform::XmlElement& element, QTreeWidgetItem* parent, int depth) {
    // Deeper nesting than any topic tree has is not read, so that a damaged
    // file cannot exhaust the stack.
    if (depth > kMaxTreeFileDepth) return;
    const std::wstring name = element.attributeText(L"name");
    if (!name.empty()) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdWString(name));
        SetItemImages(item, 0, 3);
        item->setCheckState(0, Qt::Checked);
        m_records.push_back(std::make_unique<TreeItemRecord>());
        m_records.back()->name = name;
        m_records.back()->item = item;
        SetItemRecord(item, m_records.back().get());
        // From here on the children hang under the new item.
        parent = item;
    }
    for (const platform::XmlElement& child : element.childElements()) ReadElement(child, parent, depth + 1);
}

void CRkGeoTreeCtrl::CopyTreeTo(TreeCtrlExCore& target, QTreeWidgetItem* targetParent,
                                TreeItemRecords& targetRecords) const {
    if (!targetParent) return;
    // The old children are removed first, so copying a second time replaces the branch instead of
    // doubling it.
    target.DeleteChildren(targetParent);
    for (int i = 0; i < topLevelItemCount(); ++i) copyGeologyBranch(topLevelItem(i), target, targetParent, targetRecords);
}

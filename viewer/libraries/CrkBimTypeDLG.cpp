/*
 * Edits a three-level catalogue of type codes held as JSON, with the tree and the property grid as
 * views on it. A tree item carries the path of member names that leads to its entry, and clicks
 * turn that path into the selection shared by the menu commands, the grid's change handler and OK.
 * Edits go straight into the catalogue in memory, and the file is written in OK alone. Callers of
 * ShowEntry empty the grid first, because it appends. Looking up an entry by its code reads the
 * catalogue directly and needs no filled tree.
 */
#include "viewer/libraries/CrkBimTypeDLG.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/libraries/CrkPropertyTextureGridProperty.h"
#include "viewer/libraries/LibraryFolders.h"

#include "platform/os/Prompt.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/PropertyGrid.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string_view>

using platform::ui::PropertyGrid;
using platform::ui::PropertyGridProperty;

namespace {

// Item data role of the path: the member names from the catalogue's root down to the entry, as
// bytes. The label cannot serve for this, since it may be a name that differs from the key or
// occurs twice.
constexpr int kEntryPathRole = Qt::UserRole + 1;
const wchar_t* const kTypeCaption = L"BIM类型窗口";
constexpr uintptr_t kTypeIdItemData = 102;

// The catalogue tree: left and right presses go to the dialog with the item
// hit (null for empty space).
class TypeCatalogueTree : public QTreeWidget {
public:
    std::function<void(QTreeWidgetItem* item, Qt::MouseButton button)> m_onPress;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base class goes first, so the tree has done its own handling of the press before the
        // dialog reacts, which for a right press means opening a menu.
        QTreeWidget::mousePressEvent(event);
        if (m_onPress) m_onPress(itemAt(event->position().toPoint()), event->button());
    }
};

// A missing flag, a flag that is not a boolean and an entry that is not an object all count as not
// made by the user, so such an entry stays read-only.
bool isOperatorEntry(const Json::Value& entry) {
    const std::string_view member = kLibraryIsOperatorMember;
    const Json::Value* flag = entry.isObject() ? entry.find(member.data(), member.data() + member.size()) : nullptr;
    return flag && flag->isBool() && flag->asBool();
}

// The object-valued members of `entry` from the last to the first (the
// descending byte order of their names), with their names.
std::vector<std::pair<std::string, const Json::Value*>> childrenDescending(const Json::Value& entry) {
    std::vector<std::pair<std::string, const Json::Value*>> children;
    if (!entry.isObject()) return children;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        // An entry keeps its own attributes (ID, name, flag) beside its children in the same
        // object. Those are not objects, and this test keeps them from becoming tree nodes.
        if (it->isObject()) children.emplace_back(it.name(), &*it);
    }
    // JsonCpp iterates members in ascending byte order of their names, so reversing gives the
    // descending one: "A", "B", "C" come out as C, B, A. The pointers lead into `entry` and hold
    // until its members are removed or replaced.
    std::reverse(children.begin(), children.end());
    return children;
}

// The tree label of an entry at `level` (1-3) stored under `key`.
std::wstring typeEntryLabel(const Json::Value& entry, const std::string& key, int level) {
    // Categories and groups show their name whenever they have one. At level 3 the name is shown
    // just for entries made by the user; another item shows its key even if it has a name.
    const bool useName = level < 3 ? LibraryHas(entry, LibraryNameMember()) : isOperatorEntry(entry);
    return useName ? LibraryText(entry, LibraryNameMember()) : AnsiToWideString(key);
}

QVariant entryPathData(const std::vector<std::string>& path) {
    QList<QByteArray> keys;
    // Keys are kept as raw bytes and not as QString, so that the path read back matches the member
    // names byte for byte, without a conversion between encodings.
    for (const std::string& key : path) keys.push_back(QByteArray(key.data(), qsizetype(key.size())));
    return QVariant::fromValue(keys);
}

std::vector<std::string> entryPathOf(const QTreeWidgetItem* item) {
    std::vector<std::string> path;
    // A null item (empty space) gives an empty path. entryAt takes an empty path for the root, so
    // callers have to test the item itself.
    if (!item) return path;
    for (const QByteArray& key : item->data(0, kEntryPathRole).value<QList<QByteArray>>()) {
        path.push_back(key.toStdString());
    }
    return path;
}

}  // namespace

// The copy in m_readCatalogue depends on m_catalogue being declared before it in the class, since
// members are initialised in declaration order.
CrkBimTypeDLG::CrkBimTypeDLG(bool chooseMode, QWidget* parent)
    : Dialog(parent, kTemplateId),
      m_chooseMode(chooseMode),
      m_catalogue(TypeLibraryFilePath()),
      m_readCatalogue(m_catalogue.root()) {
    setObjectName(QStringLiteral("CrkBimTypeDLG"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("编码类型"), platform::ui::kModalFrameStyle, {447, 314});

    // Rectangles are written as left, top, left + width, top + height in dialog units. The tree at
    // 12, 18 to 144, 276 thus lies inside this box, which spans 7, 7 to 146, 280.
    addControl<QGroupBox>(0, mapDialogRect({7, 7, 7 + 139, 7 + 273}), QStringLiteral("分类"));
    auto* tree = addControl<TypeCatalogueTree>(kTreeId, mapDialogRect({12, 18, 12 + 132, 18 + 258}));
    tree->setHeaderHidden(true);
    // With this policy Qt delivers right presses to the tree's mousePressEvent and raises no
    // context menu event, so the menu opens from OnTreeRightClick.
    tree->setContextMenuPolicy(Qt::PreventContextMenu);
    tree->m_onPress = [this](QTreeWidgetItem* item, Qt::MouseButton button) {
        if (button == Qt::LeftButton) OnTreeClick(item);
        if (button == Qt::RightButton) OnTreeRightClick(item);
    };
    m_tree = tree;
    addControl<QGroupBox>(0, mapDialogRect({156, 7, 156 + 284, 7 + 273}), QStringLiteral("属性"));
    m_grid = addControl<PropertyGrid>(kGridId, mapDialogRect({163, 18, 163 + 277, 18 + 258}));
    m_grid->setChangeHandler([this](PropertyGridProperty& property) { OnPropertyChanged(property); });
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect({320, 293, 320 + 50, 293 + 14}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({390, 293, 390 + 50, 293 + 14}));

    m_menu.appendItem(kAddCommand, L"添加节点");
    m_menu.appendItem(kDeleteCommand, L"删除节点");
}

CrkBimTypeDLG::~CrkBimTypeDLG() = default;

// The tree is filled here and not in the constructor, so an object made just for FindTypeEntry
// does not build it.
bool CrkBimTypeDLG::onInitDialog() {
    Dialog::onInitDialog();
    FillTree();
    m_grid->setNameColumnWidth(m_grid->width() / 3);
    m_grid->removeAll();
    return true;
}

// Walks from the root one member name at a time. An empty path gives the root; a missing member or
// a value that is not an object gives null. The pointer leads into m_catalogue and dangles once
// that entry is removed.
Json::Value* CrkBimTypeDLG::entryAt(const EntryPath& path) {
    Json::Value* entry = &m_catalogue.root();
    for (const std::string& key : path) {
        // The member is looked up with find first because operator[] on a non-const value would
        // insert a null member for an unknown key, and so alter the catalogue.
        if (!entry->isObject() || !entry->find(key.data(), key.data() + key.size())) return nullptr;
        entry = &(*entry)[key];
    }
    return entry->isObject() ? entry : nullptr;
}

QTreeWidgetItem* CrkBimTypeDLG::AddTreeItem(QTreeWidgetItem* parent, const EntryPath& path,
                                            const std::wstring& label) {
    // Creating the item with a parent appends it there and hands its ownership to that parent item
    // or to the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, QString::fromStdWString(label));
    item->setData(0, kEntryPathRole, entryPathData(path));
    return item;
}

void CrkBimTypeDLG::FillTree() {
    m_tree->clear();
    // clear() has deleted the items, so the old pointer would dangle.
    m_selectedItem = nullptr;
    for (const auto& [categoryKey, category] : childrenDescending(m_catalogue.root())) {
        QTreeWidgetItem* categoryItem =
            AddTreeItem(nullptr, {categoryKey}, typeEntryLabel(*category, categoryKey, 1));
        for (const auto& [groupKey, group] : childrenDescending(*category)) {
            QTreeWidgetItem* groupItem =
                AddTreeItem(categoryItem, {categoryKey, groupKey}, typeEntryLabel(*group, groupKey, 2));
            // The walk ends at level 3; objects nested deeper get no tree item.
            for (const auto& [itemKey, entry] : childrenDescending(*group)) {
                AddTreeItem(groupItem, {categoryKey, groupKey, itemKey}, typeEntryLabel(*entry, itemKey, 3));
            }
        }
    }
}

void CrkBimTypeDLG::ShowEntry(const Json::Value& entry) {
    const bool editable = isOperatorEntry(entry);
    const bool hasMaterial = LibraryHas(entry, LibraryMaterialMember());
    // An entry not made by the user shows the label of the clicked item, so m_selectedText has to
    // be set before this method runs.
    const QString name = editable ? QString::fromStdWString(LibraryText(entry, LibraryNameMember()))
                                  : QString::fromStdWString(m_selectedText);
    auto node = std::make_unique<PropertyGridProperty>(QStringLiteral("节点属性"));
    node->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("名称"), name, QStringLiteral("节点名称")))
        ->allowEdit(editable);
    auto type = std::make_unique<PropertyGridProperty>(QStringLiteral("类型属性"));
    type->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("ID"),
                                                            QString::fromStdWString(LibraryText(entry, kLibraryIdMember)),
                                                            QStringLiteral("节点ID"), kTypeIdItemData))
        ->allowEdit(false);
    const std::wstring material = LibraryText(entry, LibraryMaterialMember());
    auto texture = std::make_unique<CrkPropertyTextureGridProperty>(
        QStringLiteral("材质"), QString::fromStdWString(material), QStringLiteral("节点材质"));
    texture->ChooseFromLibrary(material);
    // The material can be changed when the user made the entry and it has a material member, even
    // an empty one. A category or group without that member shows the row disabled.
    texture->enable(editable && hasMaterial);
    type->addSubItem(std::move(texture));
    m_grid->addProperty(std::move(node));
    m_grid->addProperty(std::move(type));
}

void CrkBimTypeDLG::OnTreeClick(QTreeWidgetItem* item) {
    // A left click on empty space keeps the selection and the grid as they are, unlike a right
    // click, which clears the selection.
    if (!item) return;
    const EntryPath path = entryPathOf(item);
    const Json::Value* entry = entryAt(path);
    m_selectedItem = item;
    m_selectedText = item->text(0).toStdWString();
    // An item whose entry cannot be found leaves an empty path, which selectedEntry() answers with
    // null; the grid then stays empty.
    m_selectedPath = entry ? path : EntryPath();
    m_grid->removeAll();
    if (entry) ShowEntry(*entry);
    m_modified = true;
}

// Sets the selection the commands will work on, then the menu to match. Empty space allows adding
// (a category); an entry not made by the user allows nothing; a level 3 entry allows deleting; a
// category or group with children allows adding, and one without children allows both.
void CrkBimTypeDLG::OnTreeRightClick(QTreeWidgetItem* item) {
    // The menu object is reused, so both commands are enabled again before the cases below switch
    // some off; otherwise the state of the last click would remain.
    m_menu.enableByCommand(kAddCommand, true);
    m_menu.enableByCommand(kDeleteCommand, true);
    const EntryPath path = entryPathOf(item);
    // The null test is needed: an empty path would make entryAt return the root, and empty space
    // would pass for an entry.
    const Json::Value* entry = item ? entryAt(path) : nullptr;
    m_selectedPath = entry ? path : EntryPath();
    m_selectedItem = entry ? item : nullptr;
    if (!entry) {
        m_menu.enableByCommand(kDeleteCommand, false);
    } else if (!isOperatorEntry(*entry)) {
        m_menu.enableByCommand(kAddCommand, false);
        m_menu.enableByCommand(kDeleteCommand, false);
    } else if (path.size() >= 3) {
        m_menu.enableByCommand(kAddCommand, false);
    } else if (item->childCount() > 0) {
        m_menu.enableByCommand(kDeleteCommand, false);
    }
    m_menu.trackAtCursor(this);
}

bool CrkBimTypeDLG::onCommand(int id, int notifyCode) {
    if (id == kAddCommand) AddEntry();
    if (id == kDeleteCommand) DeleteSelectedEntry();
    return Dialog::onCommand(id, notifyCode);
}

// Adds a child to the selected entry, or a category when none is selected. The length of the
// parent's path decides the kind: 0 gives a category, 1 a group, 2 a type-code item.
void CrkBimTypeDLG::AddEntry() {
    // The new GUID is both the member name and the ID, so a new entry does not replace a sibling.
    const std::string id = WideToAnsiString(NewGuidText());
    Json::Value entry(Json::objectValue);
    entry[kLibraryIdMember] = id;
    entry[LibraryNameMember()] = WideToAnsiString(L"默认名称");
    entry[kLibraryIsOperatorMember] = true;
    Json::Value* parent = selectedEntry();
    EntryPath path = parent ? m_selectedPath : EntryPath();
    // Level 3 is the deepest, so nothing is added below it. This returns before the catalogue or
    // the tree is touched.
    if (path.size() >= 3) return;
    // Under a category the new entry is a group; under a group it is a
    // type-code item, which has a material.
    if (path.size() == 2) entry[LibraryMaterialMember()] = "";
    // `stored` refers to the entry inside the catalogue, because `entry` has been moved from and
    // can no longer be shown.
    Json::Value& stored = (parent ? *parent : m_catalogue.root())[id] = std::move(entry);
    path.push_back(id);
    QTreeWidgetItem* parentItem = parent ? m_selectedItem : nullptr;
    // The item is appended after its siblings, whatever its key. FillTree puts it in key order
    // when the tree is next built from the saved catalogue.
    m_selectedItem = AddTreeItem(parentItem, path, L"默认名称");
    if (parentItem) parentItem->setExpanded(true);
    m_selectedPath = path;
    // OnTreeClick is tied to mouse presses and does not run for this call, so the path, item, text
    // and grid are set here by hand.
    m_tree->setCurrentItem(m_selectedItem);
    m_selectedText = L"默认名称";
    m_grid->removeAll();
    ShowEntry(stored);
    m_modified = true;
}

void CrkBimTypeDLG::DeleteSelectedEntry() {
    if (!selectedEntry() || !m_selectedItem) return;
    EntryPath parentPath = m_selectedPath;
    // The path has at least one key here, since selectedEntry() answers null for an empty one. For
    // {"A", "B"} the key is "B" and the parent path {"A"}.
    const std::string key = parentPath.back();
    parentPath.pop_back();
    Json::Value* parent = parentPath.empty() ? &m_catalogue.root() : entryAt(parentPath);
    if (parent) parent->removeMember(key);
    m_selectedPath.clear();
    // Deleting a QTreeWidgetItem also takes it out of its tree, so no separate removal is needed.
    // The pointer is reset because other methods test it.
    delete m_selectedItem;
    m_selectedItem = nullptr;
    m_grid->removeAll();
    m_modified = true;
}

// Writes a grid change into the selected entry. Rows are recognised by their captions, which have
// to stay the same as those given in ShowEntry.
void CrkBimTypeDLG::OnPropertyChanged(PropertyGridProperty& property) {
    Json::Value* entry = selectedEntry();
    if (!entry) return;
    if (isOperatorEntry(*entry) && property.name() == QStringLiteral("名称")) {
        const std::wstring name = property.value().toString().toStdWString();
        (*entry)[LibraryNameMember()] = WideToAnsiString(name);
        if (m_selectedItem) m_selectedItem->setText(0, QString::fromStdWString(name));
    }
    if (LibraryHas(*entry, LibraryMaterialMember()) && property.name() == QStringLiteral("材质")) {
        // The cast has no run-time check. It rests on ShowEntry giving this caption to the texture
        // row and to no other.
        auto& texture = static_cast<CrkPropertyTextureGridProperty&>(property);
        const std::wstring material = texture.GetStoredText();
        (*entry)[LibraryMaterialMember()] = WideToAnsiString(material);
        texture.ChooseFromLibrary(material);
    }
    m_modified = true;
}

void CrkBimTypeDLG::onOK() {
    const Json::Value* entry = selectedEntry();
    // In choose mode the presence of the material member marks a type-code item; its text may be
    // empty, as in an item just added. The check comes before saving, so a refused OK writes
    // nothing.
    if (m_chooseMode && (!entry || !LibraryHas(*entry, LibraryMaterialMember()))) {
        platform::messageBox(L"请选择一个有效类型代码项", kTypeCaption, platform::MB_OK, this);
        return;
    }
    // Without a selection, which browse mode permits, m_chosen keeps its earlier value.
    if (entry) m_chosen = *entry;
    if (m_modified) {
        // A click on an item marks the catalogue modified too. A catalogue
        // that the user did not change loses nothing when its file cannot be
        // written (a program folder the user may not write to), and the
        // chosen item stands; a changed one stays open with the message.
        if (!m_catalogue.save() && m_catalogue.root() != m_readCatalogue) {
            platform::messageBox(LibrarySaveFailureText(m_catalogue), kTypeCaption,
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            return;
        }
        m_modified = false;
    }
    endDialog(platform::IDOK);
}

void CrkBimTypeDLG::onCancel() {
    // The question comes up after a mere click on an item too, since that sets m_modified. Edits
    // have been made in memory alone, so closing without save() is enough to drop them.
    if (m_modified && platform::messageBox(L"类型数据将不被保存,确定吗", kTypeCaption,
                                           platform::MB_YESNO | platform::MB_ICONEXCLAMATION,
                                           this) != platform::IDYES) {
        return;
    }
    endDialog(platform::IDCANCEL);
}

// Compares level 3 IDs only, so a category or group with the same ID does not match. If the code
// occurs twice, the later key wins: of "1" and "2" in one group, "2" is returned. `entry` is left
// untouched when nothing matches.
bool CrkBimTypeDLG::FindTypeEntry(Json::Value& entry, const std::wstring& code) const {
    for (const auto& category : childrenDescending(m_catalogue.root())) {
        for (const auto& group : childrenDescending(*category.second)) {
            for (const auto& item : childrenDescending(*group.second)) {
                if (LibraryText(*item.second, kLibraryIdMember) == code) {
                    entry = *item.second;
                    return true;
                }
            }
        }
    }
    return false;
}

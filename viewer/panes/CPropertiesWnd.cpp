/*
 * Shows the properties of one entity or classification item in a grid and writes edits back to it.
 * An incoming set goes through SetSelection or SetItems, which fill the combo box; FillGrid then
 * rebuilds the grid for the combo's current entry. Edits arrive in OnPropertyChanged and end in
 * the entity's extended data or in the item's record. m_nMode ties this together: it says whether
 * the combo's data are indices into m_ids or record addresses, so it has to change together with
 * the combo's contents.
 */
#include "viewer/panes/CPropertiesWnd.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/common/TextRecords.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/CrkPropertyTextureGridProperty.h"
#include "viewer/libraries/CrkPropertyTypeGridProperty.h"
#include "viewer/libraries/LibraryJsonFile.h"
#include "viewer/panes/ComponentInfo.h"
#include "viewer/panes/PaneChrome.h"
#include "viewer/panes/PaneGridItems.h"

#include "database/HvDbCmColor.h"
#include "database/RkDbEntity.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/ColorRef.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/PropertyGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using platform::ui::PopupMenu;
using platform::ui::PropertyGrid;
using platform::ui::PropertyGridColorProperty;
using platform::ui::PropertyGridProperty;

namespace {

// The length is passed along because a string view need not end in a null character.
QString propertiesText(std::wstring_view text) { return QString::fromWCharArray(text.data(), qsizetype(text.size())); }

// The largest transparency and reflection the spin items offer.
constexpr int kPropertiesPercentMaximum = 100;

// The fixed value `name` of the general group.
constexpr const FixedComponentField& fixedField(std::wstring_view name) {
    // A name the table does not hold falls through to the first field, so a lookup gives a usable
    // reference in every case.
    for (const FixedComponentField& field : kFixedComponentFields)
        if (field.name == name) return field;
    return kFixedComponentFields[0];
}

// The data numbers of the fixed rows.
constexpr uintptr_t kNameData = uintptr_t(fixedField(kXDataName).entityDataNumber);
// These numbers are compile-time constants because the switches on property.data() use them as
// case labels; two equal numbers in one switch would not compile.
constexpr uintptr_t kNumberData = uintptr_t(fixedField(kXDataNumber).entityDataNumber);
// Taken from the item's column, unlike its neighbours: the item grid gives its type row this
// number, while the entity grid's type row is recognised by its class.
constexpr uintptr_t kTypeCodeData = uintptr_t(fixedField(kXDataTypeCode).itemDataNumber);
constexpr uintptr_t kColourData = uintptr_t(fixedField(L"颜色").entityDataNumber);
constexpr uintptr_t kTransparencyData = uintptr_t(fixedField(L"透明度").entityDataNumber);
constexpr uintptr_t kReflectionData = uintptr_t(fixedField(L"反光度").entityDataNumber);

// A fixed row's name and its description for an entity or an item.
QString fixedName(std::wstring_view name) { return propertiesText(fixedField(name).name); }
QString fixedDescription(std::wstring_view name, bool forItem) {
    const FixedComponentField& field = fixedField(name);
    return propertiesText(forItem ? field.itemDescription : field.entityDescription);
}

// The entity opened in `mode`, or null; the caller closes it.
RkDbEntity* openPropertiesEntity(const DbObjectId& id, KtDb::OpenMode mode) {
    // CurrentEntity answers a null id when nothing is selected, so callers can pass its result
    // here unchecked.
    if (id.isPtNULL()) return nullptr;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, mode, false) != Vand::eOk) return nullptr;
    RkDbEntity* entity = RkDbEntity::cast(object);
    // An object that is no entity is closed here, because the caller receives null and would have
    // nothing to close.
    if (!entity && object) object->close();
    return entity;
}

std::wstring entityXData(const RkDbEntity* entity, std::wstring_view application) {
    std::wstring text;
    ReadXDataText(entity, std::wstring(application), text);
    return text;
}

// The "名称" of the type-code library item whose code is `code`; empty for
// an empty code or one the library does not hold.
std::wstring typeNameOfCode(const std::wstring& code) {
    if (code.empty()) return {};
    const CrkBimTypeDLG library(false);
    Json::Value entry;
    if (!library.FindTypeEntry(entry, code)) return {};
    return LibraryText(entry, LibraryNameMember());
}

// The name of the group holding `property`: its own for a group, else its
// top-level group's.
QString groupNameOf(const PropertyGridProperty* property) {
    while (property && property->parent()) property = property->parent();
    return property ? property->name() : QString();
}

}  // namespace

CPropertiesWnd::CPropertiesWnd(QWidget* parent) : QWidget(parent) {
    m_pCombo = new QComboBox(this);
    platform::ui::setControlId(m_pCombo, kComboId);
    // `activated` fires when the user picks an entry, not on setCurrentIndex. SetSelection and
    // SetItems therefore call FillGrid themselves.
    connect(m_pCombo, &QComboBox::activated, this, [this](int) { FillGrid(); });

    m_pToolBar = MakePaneToolBar(this);
    QAction* expand = m_pToolBar->addAction(QStringLiteral("展开"));
    expand->setData(ID_PROPERTIES_EXPAND_ALL);
    connect(expand, &QAction::triggered, this, [this] { OnCommand(ID_PROPERTIES_EXPAND_ALL); });
    QAction* sort = m_pToolBar->addAction(QStringLiteral("排序"));
    // OnCommand finds the sort action again by this number when it sets the check mark.
    sort->setData(ID_PROPERTIES_SORT);
    sort->setCheckable(true);
    connect(sort, &QAction::triggered, this, [this] { OnCommand(ID_PROPERTIES_SORT); });

    m_pGrid = new PropertyGrid(this);
    platform::ui::setControlId(m_pGrid, kGridId);
    m_pGrid->setHeaderVisible(false);
    m_pGrid->setDescriptionRows(3);
    // The handler runs while the grid is still working on the edit, so it must not remove the
    // grid's properties directly; PostFillGrid exists for that.
    m_pGrid->setChangeHandler([this](PropertyGridProperty& property) { OnPropertyChanged(property); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pCombo);
    layout->addWidget(m_pToolBar);
    layout->addWidget(m_pGrid, 1);
    setFocusProxy(m_pGrid);
}

CPropertiesWnd::~CPropertiesWnd() = default;

// The entity and item bits need a payload and a visible pane, and the first one in
// kPropertiesFlagOrder wins. The pane's own sets are dropped.
int64_t CPropertiesWnd::NotifyEntitySet(const void* payload, uint32_t flags, uint8_t, const CFieldscopeBaseCtrl* sender) {
    if (sender == this) return 0;
    const uint32_t first = FirstEntitySetFlag(flags, kPropertiesFlagOrder);
    if (first && isVisible() && payload) {
        // The flag alone tells what the untyped payload points to: a record list for
        // ES_CLASS_ITEMS, an id array for ES_PROPERTIES. A sender that mixed them up would have
        // its data read as the wrong type.
        if (first == ES_CLASS_ITEMS) SetItems(static_cast<const TreeItemRecordList*>(payload));
        else SetSelection(*static_cast<const HvDbObjectIdArray*>(payload));
    }
    // Tested apart from the other bits, so a refresh empties the grid even when the pane is hidden
    // or no payload came. The combo box keeps its entries.
    if (flags & ES_REFRESH) ClearGrid();
    return 0;
}

void CPropertiesWnd::FillCombo(std::vector<std::pair<QString, QVariant>>& entries) {
    // The list keeps its entries sorted by their text; entries of the same
    // text keep the order they came in. Sorted once and appended in one go,
    // so a selection of many entities fills the list in n log n.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    // Appending in one go needs the standard item model; with another model the entries are added
    // one by one, in the same sorted order.
    auto* model = qobject_cast<QStandardItemModel*>(m_pCombo->model());
    if (!model) {
        for (const auto& [label, data] : entries) m_pCombo->addItem(label, data);
        return;
    }
    QList<QStandardItem*> items;
    items.reserve(qsizetype(entries.size()));
    for (const auto& [label, data] : entries) {
        auto* item = new QStandardItem(label);
        // Qt::UserRole is the role currentData() reads by default, which CurrentEntity and
        // CurrentRecord rely on.
        item->setData(data, Qt::UserRole);
        items.append(item);
    }
    // The model takes ownership of the items.
    model->invisibleRootItem()->appendRows(items);
}

void CPropertiesWnd::SetSelection(const HvDbObjectIdArray& ids) {
    m_nMode = kEntityMode;
    // The array belongs to the sender and lives just for the call, so the pane works on its own
    // copy.
    const HvDbObjectIdArray copy = ids;
    m_ids = copy;
    m_pCombo->clear();
    if (m_ids.isEmpty()) {
        ClearGrid();
        return;
    }
    std::vector<std::pair<QString, QVariant>> entries;
    entries.reserve(size_t(m_ids.length()));
    const std::wstring nameApplication(kXDataName);
    for (int32_t i = 0; i < m_ids.length(); ++i) {
        std::wstring name;
        // An entity that cannot be opened still gets an entry, with an empty name, so the combo
        // has one entry per id.
        if (RkDbEntity* entity = openPropertiesEntity(m_ids[i], KtDb::kForRead)) {
            ReadXDataText(entity, nameApplication, name);
            entity->close();
        }
        // The index travels as the entry's data because sorting breaks the match between position
        // and id: ids named "B" and "A" are listed as "A" with data 1 and "B" with data 0.
        entries.emplace_back(QString::fromStdWString(name), QVariant(i));
    }
    FillCombo(entries);
    m_pCombo->setCurrentIndex(0);
    FillGrid();
}

// The combo stores the addresses of the records, not copies, so that edits go straight into them.
// The records must therefore live as long as the combo lists them.
void CPropertiesWnd::SetItems(const TreeItemRecordList* records) {
    m_nMode = kClassificationMode;
    m_pItems = records;
    m_pCombo->clear();
    if (!records) {
        ClearGrid();
        return;
    }
    if (records->empty()) return;
    std::vector<std::pair<QString, QVariant>> entries;
    entries.reserve(records->size());
    for (TreeItemRecord* record : *records)
        if (record) entries.emplace_back(QString::fromStdWString(record->name), QVariant::fromValue(quintptr(record)));
    FillCombo(entries);
    m_pCombo->setCurrentIndex(0);
    FillGrid();
}

void CPropertiesWnd::ClearGrid() { m_pGrid->removeAll(); }

// The mode test keeps a record address from being read as an index. An empty combo or an index
// outside m_ids gives a null id.
DbObjectId CPropertiesWnd::CurrentEntity() const {
    if (m_nMode != kEntityMode || m_pCombo->currentIndex() < 0) return {};
    const int index = m_pCombo->currentData().toInt();
    return index >= 0 && index < m_ids.length() ? m_ids[index] : DbObjectId();
}

// The counterpart of CurrentEntity: the mode test comes first, as an entity's index turned into a
// pointer would point nowhere valid.
TreeItemRecord* CPropertiesWnd::CurrentRecord() const {
    if (m_nMode != kClassificationMode || m_pCombo->currentIndex() < 0) return nullptr;
    return reinterpret_cast<TreeItemRecord*>(m_pCombo->currentData().value<quintptr>());
}

// Runs at each grid fill, so the choices follow the type list stored in the drawing. Missing or
// unparsable text leaves no choices, and types without a code are left out.
void CPropertiesWnd::ReloadTypeCodeOptions() {
    m_typeCodeOptions.clear();
    const std::wstring text = ReadXrecordText(kViewerDictionary, L"EntTypeCode");
    platform::XmlDocument document;
    if (text.empty() || !document.loadXml(text)) return;
    for (const platform::XmlElement& item : document.selectNodes(L"/ItemGroup/Item")) {
        const std::wstring code = item.attributeText(L"EntTypeCode");
        if (!code.empty()) m_typeCodeOptions.push_back(code);
    }
}

// Clears first, so the grid stays empty when there is no current entry. The type codes are
// reloaded before the rows are built because FillItemGrid hands them to its choice row.
void CPropertiesWnd::FillGrid() {
    ClearGrid();
    ReloadTypeCodeOptions();
    if (m_nMode == kEntityMode) {
        const DbObjectId id = CurrentEntity();
        if (!id.isNull()) FillEntityGrid(id);
    } else if (const TreeItemRecord* record = CurrentRecord()) {
        FillItemGrid(*record);
    }
    // Sorting reorders the rows in place, and the order they were added in comes back just by
    // building them anew. That is why OnCommand refills the grid when sorting is switched.
    if (m_bSorted) m_pGrid->tree()->sortItems(0, Qt::AscendingOrder);
}

// Builds the general group while the entity is open for reading, then adds the groups of its
// attribute document. An entity that cannot be opened leaves the grid empty.
void CPropertiesWnd::FillEntityGrid(const DbObjectId& id) {
    RkDbEntity* entity = openPropertiesEntity(id, KtDb::kForRead);
    if (!entity) return;
    auto general = std::make_unique<PropertyGridProperty>(propertiesText(kGeneralGroupName));
    general->addSubItem(std::make_unique<PropertyGridProperty>(fixedName(kXDataName),
                                                               QString::fromStdWString(entityXData(entity, kXDataName)),
                                                               fixedDescription(kXDataName, false), kNameData));
    general->addSubItem(std::make_unique<PropertyGridProperty>(fixedName(kXDataNumber),
                                                               QString::fromStdWString(entityXData(entity, kXDataNumber)),
                                                               fixedDescription(kXDataNumber, false), kNumberData));
    // Shows the library's name for the code rather than the code. The row has no data number here;
    // ApplyToEntity knows it by its class and takes the code from its member.
    auto type = std::make_unique<CrkPropertyTypeGridProperty>(
        fixedName(kXDataTypeCode), QString::fromStdWString(typeNameOfCode(entityXData(entity, kXDataTypeCode))));
    type->m_entity = id;
    general->addSubItem(std::move(type));
    general->addSubItem(std::make_unique<BoundedNumberGridProperty>(
        fixedName(L"透明度"), entity->transparency(), 0, kPropertiesPercentMaximum, fixedDescription(L"透明度", false),
        kTransparencyData));
    general->addSubItem(std::make_unique<BoundedNumberGridProperty>(
        fixedName(L"反光度"), entity->ReFlex(), 0, kPropertiesPercentMaximum, fixedDescription(L"反光度", false),
        kReflectionData));
    const std::wstring material = entityXData(entity, kXDataMaterial);
    auto texture = std::make_unique<CrkPropertyTextureGridProperty>(fixedName(kXDataMaterial),
                                                                    QString::fromStdWString(material), QString());
    texture->allowEdit(false);
    texture->m_entity = id;
    texture->ChooseFromLibrary(material);
    general->addSubItem(std::move(texture));
    const HvDbCmColor& colour = entity->color();
    // Packs the colour with red in the lowest byte: red 255, green 128 and blue 0 give 0x0080FF,
    // which is 33023.
    auto colourItem = std::make_unique<PropertyGridColorProperty>(
        fixedName(L"颜色"), uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16,
        fixedDescription(L"颜色", false), kColourData);
    colourItem->enableOtherButton(QStringLiteral("其他..."));
    colourItem->enableAutomaticButton(QStringLiteral("默认"),
                                      platform::ui::colorRefOf(QApplication::palette().color(QPalette::Button)));
    general->addSubItem(std::move(colourItem));
    // Copied out while the entity is still open. The entity can then be closed before the grid is
    // touched, and the groups are built from the text alone.
    const std::wstring document = entityXData(entity, kXDataExAttribute);
    entity->close();
    m_pGrid->addProperty(std::move(general));
    AddDocumentGroups(document);
}

// An item has just three fixed rows. Its type row shows the code itself, chosen from
// m_typeCodeOptions, where an entity's row shows a library name.
void CPropertiesWnd::FillItemGrid(const TreeItemRecord& record) {
    auto general = std::make_unique<PropertyGridProperty>(propertiesText(kGeneralGroupName));
    general->addSubItem(std::make_unique<PropertyGridProperty>(fixedName(kXDataName), QString::fromStdWString(record.name),
                                                               fixedDescription(kXDataName, true), kNameData));
    general->addSubItem(std::make_unique<PropertyGridProperty>(fixedName(kXDataNumber), QString::fromStdWString(record.number),
                                                               fixedDescription(kXDataNumber, true), kNumberData));
    general->addSubItem(std::make_unique<ChoiceGridProperty>(fixedName(kXDataTypeCode),
                                                             QString::fromStdWString(record.typeCode), m_typeCodeOptions,
                                                             fixedDescription(kXDataTypeCode, true), kTypeCodeData));
    m_pGrid->addProperty(std::move(general));
    AddDocumentGroups(record.componentInfo);
}

// Adds one top-level group per group of the document. The rows are built without a data number, so
// an edit of one reaches the last branch of the edit handlers, which finds the property by its
// name.
void CPropertiesWnd::AddDocumentGroups(const std::wstring& text) {
    for (const NodeInfoGroup& group : ReadGroups(text)) {
        auto item = std::make_unique<PropertyGridProperty>(QString::fromStdWString(group.name));
        for (const NodeInfoProperty& property : group.properties)
            item->addSubItem(std::make_unique<PropertyGridProperty>(QString::fromStdWString(property.name),
                                                                    QString::fromStdWString(property.value)));
        m_pGrid->addProperty(std::move(item));
    }
}

void CPropertiesWnd::PostFillGrid() {
    // The queued call runs when control is back in the event loop. Because `this` is its context,
    // Qt drops it if the pane is destroyed first.
    QMetaObject::invokeMethod(this, [this] { FillGrid(); }, Qt::QueuedConnection);
}

// An entity is opened for writing, changed and closed, and the grid is then filled again from what
// is stored. An item's record is changed in memory and its grid stays as it is.
void CPropertiesWnd::OnPropertyChanged(PropertyGridProperty& property) {
    if (m_nMode == kEntityMode) {
        if (RkDbEntity* entity = openPropertiesEntity(CurrentEntity(), KtDb::kForWrite)) {
            ApplyToEntity(entity, property);
            // Closed before onEntityChanged runs, so the receiver does not meet the entity still
            // open for writing.
            entity->close();
            // The entry of the entity in the list above the grid is its name.
            if (property.data() == kNameData)
                m_pCombo->setItemText(m_pCombo->currentIndex(), property.value().toString());
            if (onEntityChanged) onEntityChanged();
        }
        // Filled again once the grid has finished with the edit.
        PostFillGrid();
        // The refill is posted even when the entity could not be opened; the grid then goes back
        // to the stored value instead of showing an edit that was not written.
        return;
    }
    TreeItemRecord* record = CurrentRecord();
    if (!record) return;
    const std::wstring text = property.value().toString().toStdWString();
    switch (property.data()) {
    case kNameData:
        // A class without a name is not read back from the project XML (its
        // entities would leave the classification when the drawing is opened
        // again), and the tree's own label edit refuses one too: the name
        // stays as it was.
        if (text.empty()) {
            // Puts the old name back into the row and returns early, so onItemChanged does not
            // report a change.
            property.setValue(QString::fromStdWString(record->name));
            return;
        }
        record->name = text;
        // The entry keeps its place although the list is sorted by text; its data are untouched,
        // so CurrentRecord still finds the same record.
        m_pCombo->setItemText(m_pCombo->currentIndex(), property.value().toString());
        break;
    case kNumberData: record->number = text; break;
    case kTypeCodeData: record->typeCode = text; break;
    default:
        // An item without a document has no rows from one, and an empty text is left empty rather
        // than turned into a document.
        if (!record->componentInfo.empty())
            record->componentInfo = SetPropertyValue(record->componentInfo, property.name().toStdWString(), text);
    }
    // Reached after an accepted edit; the refused empty name and the missing record have returned
    // before this.
    if (onItemChanged) onItemChanged();
}

// Expects an entity open for writing and leaves closing it to the caller. Numbered rows are
// handled in the switch, the type and texture rows by their class, and the rest as document
// properties.
void CPropertiesWnd::ApplyToEntity(RkDbEntity* entity, PropertyGridProperty& property) {
    // The fixed rows are known by their data numbers and kinds, so that a
    // document property that happens to share a fixed row's name stays a
    // document property.
    const std::wstring text = property.value().toString().toStdWString();
    switch (property.data()) {
    case kNameData: AppendXDataText(entity, std::wstring(kXDataName), text); return;
    case kNumberData: AppendXDataText(entity, std::wstring(kXDataNumber), text); return;
    case kColourData:
        // The cast guards against a row that carries the colour's number without being a colour
        // row; such a row changes nothing.
        if (auto* colour = dynamic_cast<PropertyGridColorProperty*>(&property)) SetEntityColor(entity, colour->color());
        return;
    // The spin row was built with the range 0 to 100, so its value fits the narrower type.
    case kTransparencyData: SetEntityTransparency(entity, uint16_t(property.value().toInt())); return;
    case kReflectionData: SetEntityReflection(entity, uint16_t(property.value().toInt())); return;
    default: break;
    }
    if (auto* type = dynamic_cast<CrkPropertyTypeGridProperty*>(&property)) {
        AppendXDataText(entity, std::wstring(kXDataTypeCode), type->m_strTypeCode);
        // A type brings its material along, so choosing a type replaces the entity's stored
        // material too. The posted refill then shows the new one in the texture row.
        AppendXDataText(entity, std::wstring(kXDataMaterial), type->m_strMaterial);
    } else if (auto* texture = dynamic_cast<CrkPropertyTextureGridProperty*>(&property)) {
        const std::wstring material = texture->GetStoredText();
        texture->ChooseFromLibrary(material);
        AppendXDataText(entity, std::wstring(kXDataMaterial), material);
    } else {
        // The document is stored as one text, so changing one property means reading it whole,
        // replacing the value and writing it whole. Without a document there is nothing to change.
        const std::wstring document = entityXData(entity, kXDataExAttribute);
        if (document.empty()) return;
        AppendXDataText(entity, std::wstring(kXDataExAttribute),
                        SetPropertyValue(document, property.name().toStdWString(), text));
    }
}

// For an entity the answer depends on its stored text being read; for an item it is true even when
// the text is empty. ChangeDocument therefore tests for empty text as well.
bool CPropertiesWnd::CurrentDocument(std::wstring& text) const {
    if (m_nMode == kEntityMode) {
        const DbObjectId id = CurrentEntity();
        return !id.isNull() && GetEntityXDataText(id, std::wstring(kXDataExAttribute), text);
    }
    const TreeItemRecord* record = CurrentRecord();
    if (!record) return false;
    text = record->componentInfo;
    return true;
}

// Reads the current document, passes the whole text to `change` and stores what comes back.
// `change` is not called when there is no current entry or its document is empty. The grid is not
// refilled here.
void CPropertiesWnd::ChangeDocument(const std::function<std::wstring(const std::wstring&)>& change) {
    std::wstring text;
    if (!CurrentDocument(text) || text.empty()) return;
    // CurrentRecord cannot be null in the item branch, since CurrentDocument has just found a
    // record through the same call.
    if (m_nMode == kEntityMode) SetEntityXDataText(CurrentEntity(), std::wstring(kXDataExAttribute), change(text));
    else CurrentRecord()->componentInfo = change(text);
}

PropertyGridProperty* CPropertiesWnd::GroupOfSelection() const {
    PropertyGridProperty* selected = m_pGrid->currentProperty();
    // Without a selection the last group stands in, the same one ContextMenu looks at when it
    // decides whether a property can be added.
    if (!selected) return m_pGrid->property(m_pGrid->propertyCount() - 1);
    while (selected->parent()) selected = selected->parent();
    return selected;
}

// Builds the menu afresh for the present selection, or answers null when the grid is empty and
// nothing is selected.
std::unique_ptr<PopupMenu> CPropertiesWnd::ContextMenu() const {
    auto menu = std::make_unique<PopupMenu>();
    menu->appendItem(ID_PROPERTIES_ADD_GROUP, L"添加新属性分组");
    menu->appendItem(ID_PROPERTIES_ADD_PROPERTY, L"添加新属性");
    menu->appendSeparator();
    menu->appendItem(ID_PROPERTIES_DELETE, L"删除");
    const QString general = propertiesText(kGeneralGroupName);
    if (const PropertyGridProperty* selected = m_pGrid->currentProperty()) {
        if (groupNameOf(selected) == general) {
            // The general group's rows are built by this pane and are not part of the document, so
            // they can be neither deleted nor added to.
            menu->enableByCommand(ID_PROPERTIES_DELETE, false);
            menu->enableByCommand(ID_PROPERTIES_ADD_PROPERTY, false);
        }
        return menu;
    }
    if (m_pGrid->propertyCount() == 0) return nullptr;
    // With nothing selected there is nothing to delete. A new property would go to the last group,
    // so adding stays possible when a document group stands there, and is disabled when the
    // general group is the last.
    menu->enableByCommand(ID_PROPERTIES_DELETE, false);
    if (m_pGrid->property(m_pGrid->propertyCount() - 1)->name() == general)
        menu->enableByCommand(ID_PROPERTIES_ADD_PROPERTY, false);
    return menu;
}

void CPropertiesWnd::ShowContextMenu(QPoint screenPoint) {
    const std::unique_ptr<PopupMenu> menu = ContextMenu();
    if (!menu) return;
    // A result of 0 means that no command was picked, and nothing runs.
    if (const int picked = menu->track(this, {screenPoint.x(), screenPoint.y()}, true)) OnCommand(picked);
}

void CPropertiesWnd::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos());
    // Accepting the event keeps it from going on to the parent widget, which could open a menu of
    // its own.
    event->accept();
}

// Shared by the toolbar and the context menu; answers false for a command that is not the pane's.
bool CPropertiesWnd::OnCommand(int commandId) {
    switch (commandId) {
    case ID_PROPERTIES_EXPAND_ALL: m_pGrid->tree()->expandAll(); return true;
    case ID_PROPERTIES_SORT:
        // Flipped before FillGrid, which reads it. The check mark is then set from the flag, so
        // the button also agrees when the command did not come from a click on it; setChecked does
        // not emit `triggered`, so the command is not run twice.
        m_bSorted = !m_bSorted;
        for (QAction* action : m_pToolBar->actions())
            if (action->data().toInt() == ID_PROPERTIES_SORT) action->setChecked(m_bSorted);
        FillGrid();
        return true;
    case ID_PROPERTIES_ADD_GROUP: OnAddGroup(); return true;
    case ID_PROPERTIES_ADD_PROPERTY: OnAddProperty(); return true;
    case ID_PROPERTIES_DELETE: OnDeleteProperty(); return true;
    default: return false;
    }
}

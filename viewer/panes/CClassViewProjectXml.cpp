// The classification pane's project XML: writing the tree into a `Project`
// document and reading such a document back into the tree.
#include "viewer/panes/CClassView.h"

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "platform/os/XmlDocument.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <cwchar>
#include <limits>
#include <optional>

namespace {

constexpr const wchar_t* kProjectRecordName = L"Construct";

// The decimal integer at the start of `text` (after blanks, with a sign), as
// the C library reads one; 0 when there is none, held to the 32-bit range.
int32_t projectXmlInteger(const std::wstring& text) {
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The entity opened in `mode`, or null; the caller closes it.
RkDbEntity* openProjectEntity(const DbObjectId& id, KtDb::OpenMode mode) {
    if (id.isNull()) return nullptr;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, mode, false) != Vand::eOk) return nullptr;
    if (RkDbEntity* entity = RkDbEntity::cast(object)) return entity;
    object->close();
    return nullptr;
}

std::wstring xdataOf(const RkDbEntity* entity, std::wstring_view application) {
    std::wstring text;
    ReadXDataText(entity, std::wstring(application), text);
    return text;
}

// One entity of a class as an `Item` element; bare when it does not open.
void writeProjectEntity(platform::XmlElement& element, const DbObjectId& id, const std::wstring& parentId) {
    RkDbEntity* entity = openProjectEntity(id, KtDb::kForRead);
    if (!entity) return;
    const HvDbCmColor& colour = entity->color();
    const uint32_t rgb = uint32_t(colour.red()) + 256u * colour.green() + 65536u * colour.blue();
    element.setAttribute(L"ID", xdataOf(entity, kGuidApplication));
    element.setAttribute(L"Type", L"Entity");
    element.setAttribute(L"Name", xdataOf(entity, kXDataName));
    element.setAttribute(L"Number", xdataOf(entity, kXDataNumber));
    element.setAttribute(L"TypeCode", xdataOf(entity, kXDataEntTypeCode));
    element.setAttribute(L"Color", std::to_wstring(rgb));
    element.setAttribute(L"Transparency", std::to_wstring(entity->transparency()));
    element.setAttribute(L"Reflectance", std::to_wstring(entity->ReFlex()));
    element.setAttribute(L"ExAttribute", xdataOf(entity, kXDataExAttribute));
    element.setAttribute(L"ParentID", parentId);
    entity->close();
}

// The text of `application` that the element's attribute gives the entity:
// an empty component information document stands for the empty one.
std::optional<std::wstring> projectEntityText(const platform::XmlElement& element, const wchar_t* attribute) {
    std::optional<std::wstring> value = element.attribute(attribute);
    if (value && value->empty() && std::wstring_view(attribute) == L"ExAttribute") return std::wstring(kNewNodeInfoText);
    return value;
}

// The entity's texts the element carries, with their application names.
constexpr std::pair<const wchar_t*, std::wstring_view> kProjectEntityTexts[] = {
    {L"Name", kXDataName}, {L"Number", kXDataNumber}, {L"TypeCode", kXDataEntTypeCode}, {L"ExAttribute", kXDataExAttribute}};

// The reflection value the element carries, when it is one the ribbon
// allows; none for a value that is no number or above that.
std::optional<uint16_t> projectEntityReflection(const platform::XmlElement& element) {
    const std::optional<std::wstring> value = element.attribute(L"Reflectance");
    if (!value || value->empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long reflection = std::wcstoul(value->c_str(), &end, 10);
    if (!end || *end != L'\0' || reflection > kMaxEntityTransparency) return std::nullopt;
    return static_cast<uint16_t>(reflection);
}

// Whether the element would change the entity: a text it carries that the
// entity's text of that application is not (a missing text included), or
// another reflection value.
bool projectEntityChanges(const platform::XmlElement& element, const RkDbEntity* entity) {
    for (const auto& [attribute, application] : kProjectEntityTexts) {
        const std::optional<std::wstring> value = projectEntityText(element, attribute);
        if (!value) continue;
        std::wstring current;
        if (!ReadXDataText(entity, std::wstring(application), current) || current != *value) return true;
    }
    const std::optional<uint16_t> reflection = projectEntityReflection(element);
    return reflection && *reflection != entity->ReFlex();
}

// Rewrites the entity's texts from the attributes its element carries. A
// text already there is not appended again: the document was written from
// these very texts, so every open of a saved project would otherwise add one
// more copy of each to every entity, and each save would store them all. An
// entity the element leaves as it is is not opened for writing either: an
// entity closed after writing goes to the scene to be built again, and every
// open of a large project left all its entities for the first redraw to
// rebuild (a second or more of frozen window at the first click).
void readProjectEntityTexts(const platform::XmlElement& element, const DbObjectId& id) {
    RkDbEntity* entity = openProjectEntity(id, KtDb::kForRead);
    if (!entity) return;
    const bool changes = projectEntityChanges(element, entity);
    entity->close();
    if (!changes || !(entity = openProjectEntity(id, KtDb::kForWrite))) return;
    for (const auto& [attribute, application] : kProjectEntityTexts) {
        const std::optional<std::wstring> value = projectEntityText(element, attribute);
        std::wstring current;
        if (value && !(ReadXDataText(entity, std::wstring(application), current) && current == *value))
            AppendXDataText(entity, std::wstring(application), *value);
    }
    // The entity's own record keeps no reflection value (its file form has
    // none), so the one the document carries is the only one saved: without
    // it a reopened project lost every reflection the user had set.
    if (const std::optional<uint16_t> reflection = projectEntityReflection(element);
        reflection && *reflection != entity->ReFlex())
        SetEntityReflection(entity, *reflection);
    entity->close();
}

}  // namespace

std::wstring CClassView::BuildProjectXmlText(bool exportForm) {
    platform::XmlDocument document;
    if (!document.loadXml(kEmptyProjectXml)) return kEmptyProjectXml;
    platform::XmlElement project = document.selectSingleNode(L"/Project");
    if (!project) return kEmptyProjectXml;
    if (QTreeWidgetItem* first = m_pClassTree->topLevelItem(0)) WriteProjectItem(project, first);
    for (int i = 1; exportForm && i < m_pClassTree->topLevelItemCount(); ++i) {
        platform::XmlElement further = project.appendElement(L"UnDefine");
        WriteProjectItem(further, m_pClassTree->topLevelItem(i));
    }
    return document.xml();
}

std::wstring CClassView::BuildProjectXml(std::wstring& text) { return text = BuildProjectXmlText(false); }

std::wstring CClassView::BuildExportProjectXml(std::wstring& text) { return text = BuildProjectXmlText(true); }

void CClassView::WriteProjectItem(platform::XmlElement& element, QTreeWidgetItem* item) {
    const std::wstring name = item == ModelRoot() ? std::wstring() : item->text(0).toStdWString();
    TreeItemRecord fallback;
    TreeItemRecord* record = RecordOfItem(item);
    if (!record) record = &fallback;
    record->name = name;
    element.setAttribute(L"TypeCode", record->typeCode);
    element.setAttribute(L"Type", L"Node");
    element.setAttribute(L"ID", record->id);
    element.setAttribute(L"Number", record->number);
    element.setAttribute(L"Name", name);
    element.setAttribute(L"IsHide", std::to_wstring(record->hidden));
    element.setAttribute(L"ExAttribute", record->componentInfo);
    for (const DbObjectId& id : record->entities) {
        platform::XmlElement entity = element.appendElement(L"Item");
        writeProjectEntity(entity, id, record->id);
    }
    for (int i = 0; i < item->childCount(); ++i) {
        platform::XmlElement child = element.appendElement(L"Item");
        WriteProjectItem(child, item->child(i));
    }
}

void CClassView::LoadProjectXmlText(const std::wstring& text) {
    platform::XmlDocument document;
    if (!document.loadXml(text)) return;
    const platform::XmlElement project = document.selectSingleNode(L"/Project");
    if (!project) return;
    EmptyTree();
    ReadProjectElement(project, nullptr, 0);
    ExpandThreeLevels(m_pClassTree->topLevelItem(0));
}

void CClassView::LoadProjectXmlUnder(const std::wstring& text, QTreeWidgetItem* parent) {
    platform::XmlDocument document;
    if (!document.loadXml(text)) return;
    const platform::XmlElement project = document.selectSingleNode(L"/Project");
    if (!project) return;
    EntityGuidIndex::Instance().Rebuild();
    ReadProjectElement(project, parent, 0);
    ExpandThreeLevels(parent);
}

void CClassView::ReadProjectElement(const platform::XmlElement& element, QTreeWidgetItem* parent, int depth) {
    if (depth > kMaxTreeFileDepth) return;
    std::wstring id = element.attributeText(L"ID");
    if (id.empty()) id = NewGuidText();
    const std::wstring name = element.attributeText(L"Name");
    const std::vector<platform::XmlElement> children = element.childElements();
    if (name.empty()) {
        // A nameless element lifts its contents one level.
        for (const platform::XmlElement& child : children) ReadProjectElement(child, parent, depth + 1);
        return;
    }
    if (element.attributeText(L"Type") != L"Node") return;

    QTreeWidgetItem* item = m_pClassTree->InsertItem(name, kClassImage, kSelectedClassImage, parent);
    TreeItemRecord* record = NewRecord();
    record->id = id;
    record->name = name;
    if (auto value = element.attribute(L"IsHide")) record->hidden = projectXmlInteger(*value);
    if (auto value = element.attribute(L"IsCoerceShow")) record->forcedShow = projectXmlInteger(*value);
    if (auto value = element.attribute(L"TypeCode")) record->typeCode = *value;
    if (auto value = element.attribute(L"Number")) record->number = *value;
    if (auto value = element.attribute(L"ExAttribute")) record->componentInfo = *value;

    EntityGuidIndex& index = EntityGuidIndex::Instance();
    for (const platform::XmlElement& child : children) {
        // Entities are matched by comparing the values, never through a query built from them.
        if (child.name() != L"Item" || child.attributeText(L"Type") != L"Entity" ||
            child.attributeText(L"ParentID") != id) {
            continue;
        }
        const DbObjectId entity = index.FindEntity(child.attributeText(L"ID"));
        if (entity.isNull()) continue;
        record->entities.insert(entity);
        readProjectEntityTexts(child, entity);
    }
    record->item = item;
    SetItemRecord(item, record);
    for (const platform::XmlElement& child : children) ReadProjectElement(child, item, depth + 1);
}

std::wstring CClassView::ReadStoredProjectXml(std::wstring& text) {
    return text = ReadXrecordText(kViewerDictionary, kProjectRecordName);
}

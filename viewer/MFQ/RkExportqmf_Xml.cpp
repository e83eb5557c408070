/*
 * Walks a project's XML tree and writes it out as a `.qmf` package: element tree, geometry
 * metadata, properties and viewpoints. ExportPackage drives the run. It counts the nodes for the
 * progress display, asks for the target file, opens the writer, then has ExportTreeNode descend
 * the XML while one open geometry group, its byte count and its number are passed along by
 * reference. The JSON texts go to the writer only after that walk, then the viewpoints, and
 * Publish comes last. The writer lives in m_writer for the length of one run, and the viewpoint
 * methods do nothing without it.
 */
#include "viewer/MFQ/RkExportqmf_Xml.h"

#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/MFQ/QmfFormat.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CRkViewPointData.h"
#include "viewer/panes/JsonText.h"
#include "viewer/panes/ViewPointCamera.h"
#include "viewer/shell/FrameMessages.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "database/RkGsView.h"
#include "platform/os/Clock.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"

#include <cstdio>

using platform::XmlElement;

namespace {

constexpr char kExportSource[] = "MFQ/RkExportqmf_Xml.cpp";
constexpr wchar_t kSettingsSection[] = L"AppFilePath";
constexpr wchar_t kExportFolderKey[] = L"EXPORT";
constexpr std::size_t kMaxSettingChars = 260;
// The producer address that package heads carry ("Url") is a setting.
constexpr wchar_t kPackageSection[] = L"QMF";
constexpr wchar_t kProducerUrlKey[] = L"Url";
constexpr wchar_t kProducer[] = L"Strataview";
constexpr wchar_t kDefaultViewpointName[] = L"默认视点";

std::wstring attributeOf(const XmlElement& element, const wchar_t* name) { return element.attributeText(name); }

// All three conditions must hold for an element to get its own tree entry. An element that fails
// can still have qualifying descendants, so callers go on to its children.
bool isNodeElement(const std::wstring& id, const std::wstring& name, const std::wstring& type) {
    return !id.empty() && !name.empty() && type == L"Node";
}

// The child Items of type "Entity" whose ParentID is `parentId`, in document order.
std::vector<XmlElement> entityItemsOf(const XmlElement& element, const std::wstring& parentId) {
    std::vector<XmlElement> items;
    for (const XmlElement& child : element.childElements()) {
        if (child.name() == L"Item" && attributeOf(child, L"Type") == L"Entity" &&
            attributeOf(child, L"ParentID") == parentId)
            items.push_back(child);
    }
    return items;
}

// The pattern must hold exactly six int conversions in the order year, month, day, hour, minute,
// second. It is not a literal at the call, so the compiler may not catch a mismatch. Output beyond
// 63 characters is cut.
std::string formatLocalTime(const char* pattern) {
    const platform::LocalTime now = platform::localTime();
    char text[64];
    std::snprintf(text, sizeof text, pattern, now.year, now.month, now.day, now.hour, now.minute, now.second);
    return text;
}

}  // namespace

// Stores the entry under the index equal to its number, so groups must be closed in rising order
// without gaps: indexing past the end would leave null slots between. The entry is copied, so the
// caller may reset its own afterwards. A second call with the same number would append another
// entry to that group's "Group" array.
void CloseGeometryGroup(Json::Value& groups, const Json::Value& groupEntry, uint32_t groupNumber) {
    Json::Value& group = groups[static_cast<Json::ArrayIndex>(groupNumber)];
    group["Gfn"] = std::to_string(groupNumber);
    group["Cdn"] = std::to_string(groupNumber);
    group["Group"].append(groupEntry);
}

std::string BuildBaseInfoJson(const std::string& name, const std::string& id, const std::string& url) {
    Json::Value info(Json::objectValue);
    info["id"] = id;
    info["name"] = name;
    info["CreatBySoftware"] = WideToAnsiString(kProducer);
    info["SchemaVersion"] = "1.0";
    info["CreatTime"] = formatLocalTime("%04d/%02d/%02d/ %02d:%02d:%02d");
    info["Url"] = url;
    info["Desc"] = WideToAnsiString(L"描述.....");
    Json::Value matrix(Json::arrayValue);
    for (int i = 0; i < 16; ++i) matrix.append(0);
    info["Basematrix"] = matrix;
    return StyledJsonText(info);
}

// The frame is kept as a plain pointer and never deleted here, so it must outlive the exporter.
// Null is allowed and silences the progress.
RkExportqmf_Xml::RkExportqmf_Xml(std::filesystem::path configIni, FrameMessages* frame)
    : m_configIni(std::move(configIni)), m_frame(frame) {}

// Defined here, where CrkPublishQMF is a complete type, because destroying m_writer has to delete
// one.
RkExportqmf_Xml::~RkExportqmf_Xml() = default;

void RkExportqmf_Xml::progress(int32_t step, int32_t total, const std::wstring& text) const {
    if (m_frame) m_frame->OnProgress(step, total, text);
}

// Returns true only when Publish succeeded. Empty or unreadable XML, a project without nodes, a
// cancelled dialog and a writer that is not ready all give false. Once the progress has started,
// every way out must release m_writer and send step -1, which ends the progress.
bool RkExportqmf_Xml::ExportPackage(const std::wstring& projectXml, const std::wstring& viewpointXml,
                                    const std::wstring& /*roamXml*/) {
    if (projectXml.empty()) {
        platform::messageBox(L"没有分类信息。", L"", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    platform::XmlDocument document;
    if (!document.loadXml(projectXml)) return false;
    const XmlElement root = document.documentElement();
    int32_t count = 0;
    // A root with any other name leaves the count at 0, so it ends in the same message as a
    // project without typed nodes.
    if (root && root.name() == L"Project") CountExportNodes(root, count);
    if (count < 1) {
        platform::messageBox(L"没有可以发布的节点数据，可能没有设置节点类型。", L"",
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    m_nodeTotal = count;
    m_subElementCounter = 0;

    std::wstring folder = platform::iniGetString(kSettingsSection, kExportFolderKey, L"", m_configIni);
    if (folder.size() > kMaxSettingChars) folder.resize(kMaxSettingChars);
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = L"DuVaravuza 图形(*.qmf)|*.qmf||";
    request.defaultExtension = L"qmf";
    request.folder = folder;
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (!chosen) return false;
    // The chosen folder is stored before anything is written, so the next dialog opens there even
    // if this export fails.
    platform::iniWriteString(kSettingsSection, kExportFolderKey, GetFolderPart(*chosen), m_configIni);
    if (chosen->empty()) return false;

    EntityGuidIndex::Instance();
    progress(0, m_nodeTotal, {});
    m_writer = std::make_unique<CrkPublishQMF>(PathOfText(*chosen), CrkPublishQMF::kWriteMode);
    if (!m_writer->IsReady()) {
        // Without its work folder (a folder that cannot be written) every
        // mesh would fail on its own: stop before the first.
        WritePropertyImportLog(kExportSource, __LINE__, kLogError, L"QMF发布失败：" + *chosen);
        m_writer.reset();
        progress(-1, 0, {});
        return false;
    }
    Json::Value tree;
    Json::Value groups;
    Json::Value groupEntry;
    int64_t byteCount = 0;
    uint32_t groupNumber = 0;
    const std::string projectName = WideToAnsiString(attributeOf(root, L"Name"));
    const std::wstring url = platform::iniGetString(kPackageSection, kProducerUrlKey, L"", m_configIni);
    m_writer->SetBaseInfoText(BuildBaseInfoJson(projectName, projectName, WideToAnsiString(url)));
    ExportTreeNode(*m_writer, tree, groups, groupEntry, root, byteCount, groupNumber);
    // Each closed group adds one array entry and raises the number by one, so the size equals the
    // number of the group still open. After groups 0 and 1 are closed, both are 2, and the
    // remainder is stored as group 2. Without this step, entities added since the last size limit
    // would be missing from the metadata.
    if (groups.size() == groupNumber) CloseGeometryGroup(groups, groupEntry, groupNumber);
    progress(m_nodeTotal, 0, L"正在发布文件：");
    m_writer->SetTreeText(StyledJsonText(tree));
    m_writer->SetMetadataText(StyledJsonText(groups));
    ExportViewPoints(viewpointXml);
    const bool published = m_writer->Publish();
    if (!published) {
        WritePropertyImportLog(kExportSource, __LINE__, kLogError, L"QMF发布失败：" + *chosen);
    }
    m_writer.reset();
    progress(-1, 0, {});
    return published;
}

// Adds one for the node itself and one for each of its entity items, matching the steps that the
// export reports: a node with 3 items adds 4. A missing ID is replaced by a fresh GUID so that
// items with an empty ParentID are not taken for children of this node.
void RkExportqmf_Xml::CountExportNodes(const XmlElement& element, int32_t& count) const {
    std::wstring id = attributeOf(element, L"ID");
    if (id.empty()) id = NewGuidText();
    if (!attributeOf(element, L"Name").empty() && attributeOf(element, L"Type") == L"Node")
        count += 1 + static_cast<int32_t>(entityItemsOf(element, id).size());
    for (const XmlElement& child : element.childElements()) CountExportNodes(child, count);
}

// Fills `node` for one element and recurses. The group entry, byte count and group number are
// shared by the whole walk, so a geometry group can span several nodes. In "Cid" a node's entities
// come before its child nodes.
void RkExportqmf_Xml::ExportTreeNode(CrkPublishQMF& writer, Json::Value& node, Json::Value& groups,
                                     Json::Value& groupEntry, const XmlElement& element, int64_t& byteCount,
                                     uint32_t& groupNumber) {
    const std::wstring id = attributeOf(element, L"ID");
    std::wstring name = attributeOf(element, L"Name");
    TruncateTextBytes(name);
    if (isNodeElement(id, name, attributeOf(element, L"Type"))) {
        ++g_nProgressCount;
        node["Id"] = WideToAnsiString(id);
        node["Txt"] = WideToAnsiString(name);
        node["IsE"] = 0;
        for (const XmlElement& item : entityItemsOf(element, id)) {
            // The size is checked only after a whole entity has been written, so no entity is
            // split between groups and a group may exceed the limit by its last entity. A count
            // exactly at the limit keeps the group open. Skipped entities never close a group.
            if (!exportEntityItem(writer, node, item, groupEntry, byteCount, groupNumber) ||
                byteCount <= qmf::kGeometryFileBytes)
                continue;
            CloseGeometryGroup(groups, groupEntry, groupNumber);
            groupEntry = Json::Value(Json::objectValue);
            byteCount = 0;
            // Entry, byte count and sub-element counter restart together with the new group
            // number. Resetting only some of them would mix positions or sizes of two groups.
            m_subElementCounter = 0;
            ++groupNumber;
        }
    }
    for (const XmlElement& child : element.childElements()) {
        Json::Value childNode;
        ExportTreeNode(writer, childNode, groups, groupEntry, child, byteCount, groupNumber);
        // A child that is neither a node nor has exported descendants stays null and is dropped.
        // An untyped element above real nodes is kept, with only its "Cid" list.
        if (!childNode.isNull()) node["Cid"].append(childNode);
    }
}

// Exports one entity: geometry, tree entry, then properties. False means that nothing was added
// for it, because its GUID is not in the index, it does not open as an entity, or it is invisible.
// Progress advances in any case.
bool RkExportqmf_Xml::exportEntityItem(CrkPublishQMF& writer, Json::Value& node, const XmlElement& item,
                                       Json::Value& groupEntry, int64_t& byteCount, uint32_t groupNumber) {
    ++g_nProgressCount;
    std::wstring text;
    if (m_nodeTotal > 0) {
        // Wrapping to 0 keeps the percentage within 100. With a total of 200, step 50 shows 25.
        if (g_nProgressCount > m_nodeTotal) g_nProgressCount = 0;
        char percent[64];
        std::snprintf(percent, sizeof percent, "%.0f", g_nProgressCount * 100.0 / m_nodeTotal);
        text = L"正在准备数据（" + AnsiToWideString(percent) + L"%）";
    }
    progress(g_nProgressCount, 0, text);

    std::wstring id = attributeOf(item, L"ID");
    if (id.empty()) id = NewGuidText();
    const DbObjectId entityId = EntityGuidIndex::Instance().FindEntity(id);
    if (entityId.isPtNULL()) return false;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, entityId, KtDb::kForRead, false) != Vand::eOk || !object) return false;
    RkDbEntity* entity = RkDbEntity::cast(object);
    if (!entity || entity->visibility() == KtDb::kInvisible) {
        // A successful open must be matched by a close on every path, here and at the end of the
        // method.
        object->close();
        return false;
    }
    ExportEntityGeometry(byteCount, entity, writer, std::to_string(groupNumber), groupEntry, m_subElementCounter);
    std::wstring entityName;
    ReadXDataText(entity, kNameApplication, entityName);
    Json::Value element(Json::objectValue);
    element["Id"] = WideToAnsiString(id);
    element["Txt"] = WideToAnsiString(entityName);
    element["IsE"] = 1;
    node["Cid"].append(element);
    std::wstring attributes;
    ReadXDataText(entity, L"ExAttribute", attributes);
    ExportExAttributes(writer, attributes);
    std::wstring typeCode;
    // The import's ApplyPackageTypeCodes looks for the name "EntType", so the two must stay the
    // same. An entity without a type code gets no row.
    if (ReadXDataText(entity, L"类型代码", typeCode) && !typeCode.empty())
        writer.AddStdProperty(WideToAnsiString(id), "StdClass", "EntType", WideToAnsiString(typeCode));
    entity->close();
    return true;
}

// Expects a root with a "Number", groups below it named by "CUN", and property elements below
// those. Each XML attribute of a property element becomes one row: number 7, group "Size" and a
// property with W=3 and H=5 give two rows, both under 7. The rows are keyed by "Number", not by
// the entity's GUID. Text that does not parse or has no "Number" adds nothing.
void RkExportqmf_Xml::ExportExAttributes(CrkPublishQMF& writer, const std::wstring& text) {
    if (text.empty()) return;
    platform::XmlDocument document;
    if (!document.loadXml(text)) return;
    const XmlElement root = document.documentElement();
    if (!root || !root.hasAttribute(L"Number")) return;
    const std::string number = WideToAnsiString(attributeOf(root, L"Number"));
    for (const XmlElement& group : root.childElements()) {
        const std::string groupName = WideToAnsiString(attributeOf(group, L"CUN"));
        for (const XmlElement& property : group.childElements()) {
            for (const platform::XmlAttribute& attribute : property.attributes())
                writer.AddElementProperty(number, groupName, WideToAnsiString(attribute.name),
                                          WideToAnsiString(attribute.value));
        }
    }
}

// Writes the viewpoints of the exchange XML first, then the current view as the only one marked
// default. Empty or unreadable XML ends the method before that default is captured, while XML that
// loads without the list still gets it.
void RkExportqmf_Xml::ExportViewPoints(const std::wstring& viewpointXml) {
    if (!m_writer || viewpointXml.empty()) return;
    {
        platform::XmlDocument document;
        if (!document.loadXml(viewpointXml)) return;
        if (const XmlElement list = document.selectSingleNode(kViewpointExchangeListPath)) ExportViewPointNode(list);
    }
    CRkViewPointData record;
    record.SetName(kDefaultViewpointName);
    CaptureViewPoint(record, hvgsGetGsView(0, 0));
    addViewPoint(record, true);
}

// Elements without an id write nothing themselves, but their children are still visited, so
// wrapper elements do not hide the viewpoints below them.
void RkExportqmf_Xml::ExportViewPointNode(const XmlElement& element) {
    if (!attributeOf(element, L"id").empty()) addViewPoint(CRkViewPointData(element.xml()), false);
    for (const XmlElement& child : element.childElements()) ExportViewPointNode(child);
}

// Each viewpoint is handed to the writer twice, as its own JSON under the record's name and as a
// row with the exchange JSON. Both come from the same record, so they agree.
void RkExportqmf_Xml::addViewPoint(const CRkViewPointData& record, bool isDefault) {
    if (!m_writer) return;
    const std::wstring now = AnsiToWideString(formatLocalTime("%04d-%02d-%02d %02d:%02d:%02d"));
    m_writer->AddViewPointJson(record.GetName(), record.ToJson());
    m_writer->AddViewPoint(record.GetId(), record.GetName(), record.GetName(), record.GetParentId(), record.type != 0,
                           L"", isDefault, record.ToExchangeJson(), kProducer, now, L"", L"", now);
}

/*
 * Builds or edits small XML texts through an in-memory platform::XmlDocument and hands them back
 * as strings, with no state kept between calls. Both functions return early when a document does
 * not load: the builder with its bare Project text, the editor with the caller's own text.
 */
#include "viewer/common/ClassificationXml.h"

#include "platform/os/XmlDocument.h"
#include "viewer/common/FileUtilities.h"

namespace {

constexpr const wchar_t* kImportProjectStart = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><Project/>";
constexpr const wchar_t* kComponentIdAttribute = L"构件ID";

}  // namespace

std::wstring BuildImportProjectXml(const std::wstring& entityGuid, const std::wstring& name) {
    // Made once because the same GUID goes in twice, as the ID of the Project and as the ParentID
    // of its Item; two calls would break that link.
    const std::wstring nodeId = NewGuidText();
    platform::XmlDocument document;
    if (!document.loadXml(kImportProjectStart)) return kImportProjectStart;
    platform::XmlElement project = document.selectSingleNode(L"/Project");
    if (!project) return kImportProjectStart;
    project.setAttribute(L"ID", nodeId);
    project.setAttribute(L"Type", L"Node");
    project.setAttribute(L"Number", L"");
    project.setAttribute(L"Name", name);
    project.setAttribute(L"IsHide", L"0");
    project.setAttribute(L"ExAttribute", L"");
    platform::XmlElement item = project.appendElement(L"Item");
    item.setAttribute(L"ID", entityGuid);
    item.setAttribute(L"Type", L"Entity");
    item.setAttribute(L"Name", name);
    item.setAttribute(L"Number", L"");
    item.setAttribute(L"TypeCode", L"");
    item.setAttribute(L"ExAttribute", L"");
    item.setAttribute(L"ParentID", nodeId);
    return document.xml();
}

std::wstring SetNodeInfoGuid(const std::wstring& guid, const std::wstring& xml) {
    platform::XmlDocument document;
    if (!document.loadXml(xml)) return xml;
    if (platform::XmlElement nodeInfo = document.selectSingleNode(L"NodeInfo")) nodeInfo.setAttribute(L"Number", guid);
    for (platform::XmlElement param : document.selectNodes(L"NodeInfo//Attribute//Param")) {
        // Params without the attribute are passed over rather than given one, and the loop ends at
        // the first match, so later Params keep their values.
        if (!param.hasAttribute(kComponentIdAttribute)) continue;
        param.setAttribute(kComponentIdAttribute, guid);
        break;
    }
    return document.xml();
}

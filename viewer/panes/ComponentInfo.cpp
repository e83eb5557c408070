/*
 * Reads and edits property groups kept as XML text. No state is held between calls: each function
 * parses its text anew, works on that private document, and returns either plain structs or a
 * newly serialised text. An edit therefore takes effect only when the caller stores the returned
 * string and passes it to the next call. A text equal to the input can mean that nothing matched,
 * since failures are not reported separately.
 */
#include "viewer/panes/ComponentInfo.h"

#include "platform/os/XmlDocument.h"

#include <optional>

using platform::XmlDocument;
using platform::XmlElement;

namespace {

// Every path below is a constant; names from data are compared in code.
constexpr std::wstring_view kGroupsPath = L"/NodeInfo//Attribute";
// The double slashes match at any depth, so a nested Param counts here, while RemoveProperty looks
// only at direct children of its group.
constexpr std::wstring_view kParamsPath = L"/NodeInfo//Attribute//Param";

// Empty and unparsable text both give nullopt, so callers need a single test.
std::optional<XmlDocument> parsedNodeInfo(std::wstring_view text) {
    XmlDocument document;
    if (text.empty() || !document.loadXml(text)) return std::nullopt;
    return document;
}

// The first group below the root `NodeInfo` whose `CUN` is `group`; a group
// without `CUN` matches no name, not even the empty one.
XmlElement findGroup(const XmlDocument& document, std::wstring_view group) {
    for (const XmlElement& candidate : document.selectNodes(kGroupsPath)) {
        if (candidate.attribute(L"CUN") == group) return candidate;
    }
    return {};
}

}  // namespace

std::vector<NodeInfoGroup> ReadGroups(std::wstring_view text) {
    std::vector<NodeInfoGroup> groups;
    std::optional<XmlDocument> document = parsedNodeInfo(text);
    if (!document) return groups;
    int nameless = 0;
    for (const XmlElement& element : document->documentElement().childElements()) {
        std::wstring name = element.attributeText(L"CUN");
        // Counting comes before the empty-group check below: if the first nameless group has no
        // children and the second has some, the second shows as 未定义2. This name exists only in the
        // result, so findGroup won't find the group by it.
        if (name.empty()) name = L"未定义" + std::to_wstring(++nameless);
        if (!element.hasChildNodes()) continue;
        NodeInfoGroup group{std::move(name), {}};
        for (const XmlElement& holder : element.childElements()) {
            for (platform::XmlAttribute& attribute : holder.attributes()) {
                group.properties.push_back({std::move(attribute.name), std::move(attribute.value)});
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::wstring SetPropertyValue(std::wstring_view text, std::wstring_view name, std::wstring_view value) {
    std::optional<XmlDocument> document = parsedNodeInfo(text);
    if (!document) return std::wstring(text);
    // `param` is a handle: setting an attribute through this copy changes the document serialised
    // below.
    for (XmlElement param : document->selectNodes(kParamsPath)) {
        if (param.hasAttribute(name)) {
            param.setAttribute(name, value);
            return document->xml();
        }
    }
    return std::wstring(text);
}

std::wstring AddGroup(std::wstring_view text, std::wstring_view name) {
    std::optional<XmlDocument> document = parsedNodeInfo(text);
    if (!document) return std::wstring(text);
    document->documentElement().appendElement(L"Attribute").setAttribute(L"CUN", name);
    return document->xml();
}

std::wstring AddProperty(std::wstring_view text, std::wstring_view group, std::wstring_view name) {
    std::optional<XmlDocument> document = parsedNodeInfo(text);
    // The name is checked before anything is appended, so a bad one cannot leave an empty Param
    // behind.
    if (!document || !platform::isXmlName(name)) return std::wstring(text);
    XmlElement found = findGroup(*document, group);
    if (!found) return std::wstring(text);
    found.appendElement(L"Param").setAttribute(name, L"");
    return document->xml();
}

std::wstring RemoveGroup(std::wstring_view text, std::wstring_view group) {
    std::optional<XmlDocument> document = parsedNodeInfo(text);
    if (!document) return std::wstring(text);
    XmlElement found = findGroup(*document, group);
    // findGroup searches at any depth, but removal works only on the root's own children; a deeper
    // match ends here with the text unchanged.
    if (!found || !document->documentElement().removeChild(found)) return std::wstring(text);
    return document->xml();
}

std::wstring RemoveProperty(std::wstring_view text, std::wstring_view group, std::wstring_view name) {
    std::optional<XmlDocument> document = parsedNodeInfo(text);
    if (!document) return std::wstring(text);
    XmlElement found = findGroup(*document, group);
    for (const XmlElement& param : found.childElements()) {
        if (param.name() == L"Param" && param.hasAttribute(name)) {
            // The whole Param goes, including any other attributes on it. Returning at once avoids
            // continuing the loop after the children have changed.
            found.removeChild(param);
            return document->xml();
        }
    }
    return std::wstring(text);
}

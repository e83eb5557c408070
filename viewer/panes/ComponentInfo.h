#pragma once

#include <string>
#include <string_view>
#include <vector>

// The component information document: an XML text whose root `NodeInfo`
// holds property groups (`Attribute`, named by `CUN`) of properties (`Param`,
// one attribute each: name = value). Every entity keeps one as its
// "ExAttribute" extended data and every classification item one in its record.

// The text of a new classification item's document (the blanks around the
// hyphen are as the system writes them).
inline constexpr std::wstring_view kNewNodeInfoText = L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo/>";
// The text the property importers start each document from.
inline constexpr std::wstring_view kImportedNodeInfoText = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo/>";

// Extended-data applications that hold an entity's fixed component texts.
inline constexpr std::wstring_view kXDataName = L"名称";
inline constexpr std::wstring_view kXDataNumber = L"编号";
inline constexpr std::wstring_view kXDataTypeCode = L"类型代码";
inline constexpr std::wstring_view kXDataMaterial = L"材质";
inline constexpr std::wstring_view kXDataEntTypeCode = L"EntTypeCode";
inline constexpr std::wstring_view kXDataExAttribute = L"ExAttribute";

// The group under which the properties pane shows the fixed values; it is
// never stored in a document.
inline constexpr std::wstring_view kGeneralGroupName = L"常规";

// One fixed value as the properties pane shows it: the shown name, the
// descriptions for an entity and for a classification item (empty: none, or
// not shown for items) and the data numbers its grid item carries.
struct FixedComponentField {
    std::wstring_view name;
    std::wstring_view entityDescription;
    std::wstring_view itemDescription;
    int entityDataNumber;
    int itemDataNumber;
    bool shownForItems;
};

inline constexpr FixedComponentField kFixedComponentFields[] = {
    {L"名称", L"指定实体的名称", L"指定分类节点的名称", 101, 101, true},
    {L"编号", L"指定实体的编号", L"指定分类节点的编号", 102, 102, true},
    {L"类型代码", L"", L"指定分类节点的类型代码", 0, 103, true},
    {L"颜色", L"指定实体的颜色", L"", 104, 0, false},
    {L"透明度", L"指定实体的透明度", L"", 105, 0, false},
    {L"反光度", L"指定实体的反光度", L"", 106, 0, false},
    {L"材质", L"", L"", 0, 0, false},
};

// One property as read from a document.
struct NodeInfoProperty {
    std::wstring name;
    std::wstring value;
    bool operator==(const NodeInfoProperty&) const = default;
};

// One property group as shown: its name ("未定义%d" for a nameless group) and
// its properties in document order.
struct NodeInfoGroup {
    std::wstring name;
    std::vector<NodeInfoProperty> properties;
    bool operator==(const NodeInfoGroup&) const = default;
};

// The groups of a document for display: every element child of the root is a
// group, named by its `CUN` or, when that is missing or empty, "未定义" and
// the running number of nameless groups (from 1); a group without any child
// node is left out but still counted. Each element child of a group gives one
// property per attribute, in attribute order; other nodes are skipped. An
// empty text or one that does not parse gives no groups.
std::vector<NodeInfoGroup> ReadGroups(std::wstring_view text);

// The change operations below answer the changed document, serialised anew,
// or `text` itself when it is empty, does not parse or the lookup finds
// nothing. Names compare as plain text, case-sensitively, whatever quotation
// marks they hold.

// Sets property `name` in the first `Param` (in document order, below an
// `Attribute` below the root `NodeInfo`) that carries it; a name that two
// groups share therefore changes in the first group only.
std::wstring SetPropertyValue(std::wstring_view text, std::wstring_view name, std::wstring_view value);

// Appends a group `Attribute` with `CUN` = `name` as the root's last child.
std::wstring AddGroup(std::wstring_view text, std::wstring_view name);

// Appends a property `name` with an empty value to the first `Attribute`
// below the root `NodeInfo` whose `CUN` is `group`. A name that XML cannot
// hold changes nothing.
std::wstring AddProperty(std::wstring_view text, std::wstring_view group, std::wstring_view name);

// Removes the first `Attribute` whose `CUN` is `group`, found as AddProperty
// finds it, when it is a child of the root.
std::wstring RemoveGroup(std::wstring_view text, std::wstring_view group);

// In the group found as AddProperty finds it, removes the first `Param` child
// that carries property `name`.
std::wstring RemoveProperty(std::wstring_view text, std::wstring_view group, std::wstring_view name);

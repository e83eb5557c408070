#pragma once

// The two small XML texts that the import and copy code hand to the
// classification tree and the property panes.

#include <string>

// The classification text of one imported model: a "Project" node with a new
// GUID as its ID and `name`, holding one "Item" for the entity `entityGuid`
// whose ParentID is the node's ID. Names are escaped as XML requires.
std::wstring BuildImportProjectXml(const std::wstring& entityGuid, const std::wstring& name);

// The component attribute text `xml` with `guid` as the "Number" attribute of
// its root "NodeInfo" and as the "构件ID" attribute of the first "Param"
// below an "Attribute" below the root that carries one. A text whose root is
// not "NodeInfo" is only serialised again; a text that does not parse is
// answered unchanged.
std::wstring SetNodeInfoGuid(const std::wstring& guid, const std::wstring& xml);

#pragma once

// The rows of a model publish, gathered from the project XML of the
// classification and the entities' extended data: type rows from the type
// list kept in the drawing, class rows for the class nodes, component rows
// for the entity items filed under them and property rows for the extended
// attributes of both. Rows go to the table writers of the publish binding.
// User-interface thread only.

#include "platform/os/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <string>

class CloudPublishBinding;

// What the row passes share with the publish dialog: the binding whose
// writers receive the rows, the counts of the counting pass and the
// progress position, which the collecting pass advances and reports.
struct PublishRowState {
    CloudPublishBinding* binding = nullptr;
    int32_t progressPosition = 0;
    int32_t classCount = 0;
    int32_t componentCount = 0;
    // Receives every new progress position; may be empty.
    std::function<void(int32_t)> setProgress;
};

// Adds to `count`, and to the state's class and component counts, the class
// nodes (ID, Name and Type "Node") at and below `element` and the entity
// Items directly under each that name it as ParentID.
void CountPublishNodes(PublishRowState& state, const platform::XmlElement& element, int32_t& count);

// Adds class, component and property rows for `element` and its subtree to
// the binding's writers and advances the progress. `parentId` is the class
// id of the enclosing element, `codePrefix` the ConsUniCode handed down.
void CollectClassRows(PublishRowState& state, const platform::XmlElement& element, std::wstring parentId,
                      std::wstring codePrefix);

// Adds one property row per attribute of every property element of every
// group of the property document `text`, under the root's ID; `kind` is 0
// for a class node's properties and 1 for a component's. Nothing for an
// empty text, one that does not parse or a root without an ID.
void CollectPropertyRows(PublishRowState& state, const std::wstring& text, int32_t kind);

// Builds the type rows from the type list of the working database (xrecord
// "EntTypeCode" of dictionary "RkStratahub") and writes them at once; the
// model's type rows are deleted even when the list has no item. Nothing at
// all without a list or with one that does not parse.
void CollectTypeRows(PublishRowState& state);

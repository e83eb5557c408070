/*
 * Turns the classification tree into table records: CountPublishNodes walks it to size the job,
 * and CollectClassRows walks it again to build rows. At a class node the second walk adds the
 * class row, its property rows and then the component rows of the items directly below, before it
 * descends. These rows are only gathered here and need a later WriteAll, while CollectTypeRows
 * writes its own. The binding's table writers must exist before collecting starts, because a row
 * without a writer is dropped without a message.
 */
#include "viewer/publish/PublishRows.h"

#include "viewer/publish/CloudPublishBinding.h"

#include "cloud/tables/RkSnWideRecords.h"
#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <cstdlib>
#include <cwchar>
#include <optional>
#include <vector>

using platform::XmlElement;

namespace {

// Copies `text` into a record's UTF-16 field, cut to the field.
template <std::size_t Units>
void putRowText(char16_t (&field)[Units], const std::wstring& text) {
    // The text is converted to UTF-16 before it is cut because wchar_t is wider than 16 bits on
    // some platforms. Units is deduced from the array, so the limit follows the record layout.
    PutRecordText(field, Units, platform::wideToUtf16(text));
}

// The leading integer of a text, as the C run-time's _wtoi reads it.
int32_t rowInteger(const std::wstring& text) { return static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10)); }

// The leading decimal number of a text, as _wtof reads it in the C locale,
// whatever locale the process runs in (a German one ends numbers at '.').
double rowNumber(const std::wstring& text) { return platform::readDecimalDouble(platform::wideToUtf8(text)); }

// The class id: the ID padded on the left with zeros to 4 characters; a
// present but empty ID gets a new GUID; an absent one stays empty.
std::wstring publishClassId(const XmlElement& element) {
    const std::optional<std::wstring> id = element.attribute(L"ID");
    if (!id) return {};
    if (id->empty()) return NewGuidText();
    // "7" becomes "0007" and "12345" stays as it is. The size test comes first because 4 - size is
    // unsigned and would wrap for a longer ID.
    return id->size() < 4 ? std::wstring(4 - id->size(), L'0') + *id : *id;
}

// The child Items of type "Entity" whose ParentID is `parentId`, in document order.
std::vector<XmlElement> publishEntityItems(const XmlElement& element, const std::wstring& parentId) {
    std::vector<XmlElement> items;
    // Only direct children are looked at; items deeper down are picked up when the walk reaches
    // the node that holds them.
    for (const XmlElement& child : element.childElements()) {
        if (child.name() == L"Item" && child.attributeText(L"Type") == L"Entity" &&
            child.attributeText(L"ParentID") == parentId)
            items.push_back(child);
    }
    return items;
}

CloudTableWriter* publishWriter(const PublishRowState& state, int slot) {
    // Null when the state has no binding and also while the binding has no writers, so each caller
    // tests the result.
    return state.binding ? state.binding->Writer(slot) : nullptr;
}

void advancePublishProgress(PublishRowState& state) {
    ++state.progressPosition;
    // The position counts on without a callback; the test is needed because calling an empty
    // std::function throws.
    if (state.setProgress) state.setProgress(state.progressPosition);
}

// The component row of one entity Item, or nothing when the item has no ID
// attribute or its entity is not in the drawing.
void collectComponentRow(PublishRowState& state, const XmlElement& item, const std::wstring& classId,
                         const std::wstring& codePrefix, double sortXh) {
    std::optional<std::wstring> guid = item.attribute(L"ID");
    if (!guid) return;
    if (guid->empty()) *guid = NewGuidText();
    const DbObjectId entityId = EntityGuidIndex::Instance().FindEntity(*guid);
    // The caller advances the progress for an item that ends here as well, so the position follows
    // the items and not the rows added.
    if (entityId.isPtNULL()) return;

    std::wstring name, typeCode, number, attributes;
    GetEntityXDataText(entityId, L"名称", name);
    GetEntityXDataText(entityId, L"EntTypeCode", typeCode);
    GetEntityXDataText(entityId, L"编号", number);
    // The name stands in for a missing number, both in GouJianBH and at the end of ConsUniCode
    // below.
    if (number.empty()) number = name;
    // The publish leaves the type code under "编码" on the entity.
    SetEntityXDataText(entityId, L"编码", typeCode);

    RkSn_Model_GouJianRecW row;
    RkDbObject* object = nullptr;
    // A failed open does not drop the row: it is still added, with the colour, reflex and
    // transparency the record was constructed with.
    if (hvdbOpenRkDbEntity(object, entityId, KtDb::kForRead, false) == Vand::eOk && object) {
        if (const RkDbEntity* entity = RkDbEntity::cast(object)) {
            const HvDbCmColor& colour = entity->color();
            // Red goes in the low byte, then green, then blue: red 255, green 128, blue 0 gives
            // 255 + 128 * 256 = 33023.
            row.GjColor = static_cast<int32_t>(colour.red() | colour.green() << 8 | colour.blue() << 16);
            row.GjReflex = entity->ReFlex();
            row.GjTransparency = entity->transparency();
        }
        // Closed whether or not the cast succeeded, since the open has succeeded either way.
        object->close();
    }
    putRowText(row.GouJianID, *guid);
    putRowText(row.ClassID, classId);
    putRowText(row.GJName, name);
    row.EntTypeCode = rowInteger(typeCode);
    putRowText(row.GouJianBH, number);
    // The prefix already ends with the ClassBH of the item's own class: prefix "A", ClassBH "B"
    // and number "7" give "AB7".
    putRowText(row.ConsUniCode, codePrefix + number);
    row.SortXH = sortXh;
    if (CloudTableWriter* writer = publishWriter(state, CloudPublishBinding::kComponentWriter)) writer->AddRow(row);

    GetEntityXDataText(entityId, L"ExAttribute", attributes);
    CollectPropertyRows(state, attributes, 1);
}

}  // namespace

// Adds to the counters without resetting them, so the caller sets the starting values. Elements
// that are not class nodes add nothing but are still descended into. A class with one item that
// holds another class with one item adds 2 + 2 = 4.
void CountPublishNodes(PublishRowState& state, const XmlElement& element, int32_t& count) {
    std::optional<std::wstring> id = element.attribute(L"ID");
    if (id && id->empty()) id = NewGuidText();
    if (id && !id->empty() && !element.attributeText(L"Name").empty() && element.attributeText(L"Type") == L"Node") {
        const auto items = static_cast<int32_t>(publishEntityItems(element, *id).size());
        count += 1 + items;
        state.classCount += 1;
        state.componentCount += items;
    }
    for (const XmlElement& child : element.childElements()) CountPublishNodes(state, child, count);
}

// An element that is no class node adds no row, yet its children are visited with its own class id
// as their parent and the prefix unchanged. A root without an ID therefore gives its top classes
// an empty ParentClassID.
void CollectClassRows(PublishRowState& state, const XmlElement& element, std::wstring parentId,
                      std::wstring codePrefix) {
    const std::wstring classId = publishClassId(element);
    std::wstring name = element.attributeText(L"Name");
    TruncateTextBytes(name);
    const std::wstring typeCode = element.attributeText(L"TypeCode");
    if (!name.empty() && !classId.empty() && !typeCode.empty() && element.attributeText(L"Type") == L"Node") {
        const std::wstring sortText = element.attributeText(L"SortXH");
        // Only the leading integer counts, so "2.5" sorts as 2; a missing SortXH gives 1. The
        // component rows of the class reuse this value.
        const double sortXh = sortText.empty() ? 1.0 : rowInteger(sortText);
        const std::wstring classBh = element.attributeText(L"ClassBH");

        RkSn_Model_GouJianClassRecW row;
        putRowText(row.ClassID, classId);
        putRowText(row.ParentClassID, parentId);
        putRowText(row.ClassName, name);
        row.EntTypeCode = rowInteger(typeCode);
        putRowText(row.ClassBH, classBh);
        putRowText(row.ConsUniCode, codePrefix + classBh);
        row.SortXH = sortXh;
        if (CloudTableWriter* writer = publishWriter(state, CloudPublishBinding::kClassWriter)) writer->AddRow(row);
        CollectPropertyRows(state, element.attributeText(L"ExAttribute"), 0);
        advancePublishProgress(state);

        // Lengthened only after the class row is built, which appends classBh itself; doing it
        // earlier would put the code in twice. The string is this call's own copy, so siblings of
        // this element do not see the change.
        codePrefix += classBh;
        // Items name their class by the id as written in the drawing's XML;
        // the padded id is only what the rows carry.
        const std::wstring written = element.attributeText(L"ID");
        for (const XmlElement& item : publishEntityItems(element, written.empty() ? classId : written)) {
            collectComponentRow(state, item, classId, codePrefix, sortXh);
            advancePublishProgress(state);
        }
    }
    for (const XmlElement& child : element.childElements()) CollectClassRows(state, child, classId, codePrefix);
}

// Three levels make one row: the root gives the ID, the group its CUN, and each attribute of a
// property element a name and value. With root ID "G-2", CUN "力学" and an attribute 长度="4", the row
// is G-2, 力学, 长度, 4. The property element's own name is not stored.
void CollectPropertyRows(PublishRowState& state, const std::wstring& text, int32_t kind) {
    if (text.empty()) return;
    platform::XmlDocument document;
    if (!document.loadXml(text)) return;
    const XmlElement root = document.documentElement();
    const std::wstring entityId = root ? root.attributeText(L"ID") : std::wstring();
    if (entityId.empty()) return;
    CloudTableWriter* writer = publishWriter(state, CloudPublishBinding::kPropertyWriter);
    if (!writer) return;
    for (const XmlElement& group : root.childElements()) {
        const std::wstring groupCode = group.attributeText(L"CUN");
        for (const XmlElement& property : group.childElements()) {
            for (const platform::XmlAttribute& attribute : property.attributes()) {
                RkSn_PropRecW row;
                putRowText(row.EntID, entityId);
                row.EntType = kind;
                putRowText(row.GroupName, groupCode);
                putRowText(row.PropName, attribute.name);
                putRowText(row.PropValue, attribute.value);
                writer->AddRow(row);
            }
        }
    }
}

void CollectTypeRows(PublishRowState& state) {
    const std::wstring text = ReadXrecordText(L"RkStratahub", L"EntTypeCode");
    if (text.empty()) return;
    platform::XmlDocument document;
    if (!document.loadXml(text)) return;
    CloudTableWriter* writer = publishWriter(state, CloudPublishBinding::kEntTypeWriter);
    if (!writer) return;
    // The path is absolute, so only Items directly under an ItemGroup root count.
    for (const XmlElement& item : document.selectNodes(L"/ItemGroup/Item")) {
        RkSn_Model_EntTypeRecW row;
        row.EntTypeCode = rowInteger(item.attributeText(L"EntTypeCode"));
        putRowText(row.EntTypeName, item.attributeText(L"EntTypeName"));
        putRowText(row.EntTypeGroupName, item.attributeText(L"EntTypeGroupName"));
        const std::wstring sortText = item.attributeText(L"SortXH");
        // Unlike the class rows, a fraction is kept here: "2.5" stays 2.5.
        row.SortXH = sortText.empty() ? 1.0 : rowNumber(sortText);
        putRowText(row.Notes, item.attributeText(L"Notes"));
        writer->AddRow(row);
    }
    // Outside the loop, so that an empty list still reaches the delete that WriteAll starts with.
    writer->WriteAll();
}

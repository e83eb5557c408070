/*
 * Carries imported documents over to the entities of the drawing. ImportEntityProperties picks an
 * importer by the path, runs it and hands its entries to ApplyImportedProperties, which finds each
 * entity through the shared GUID index and reads the root attributes with the small parsers at the
 * top. Texts are stored through the object id before the entity is opened for writing; colour,
 * reflection and transparency are set on the opened object, which is closed before the next entry.
 * The index must already know the entities, as it is not built here.
 */
#include "viewer/Plugin/PropertyImport/ImportEntityProperties.h"

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "platform/os/XmlDocument.h"
#include "viewer/Plugin/PropertyImport/CRkBimPropertySqlite.h"
#include "viewer/Plugin/PropertyImport/CRkBimPropertyTxt.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/ComponentInfo.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// The leading decimal integer of `text` (blanks and a sign allowed), 0 when
// there is none; `rest` is left after it.
int32_t leadingInteger(std::wstring_view text, std::wstring_view* rest = nullptr) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    int64_t value = 0;
    // Capping at each step keeps the next multiplication by ten well within 64 bits, while surplus
    // digits are still consumed. "-99999999999" therefore reads as -2147483647.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) value = std::min<int64_t>(value * 10 + (text[i] - L'0'), INT32_MAX);
    if (rest) *rest = text.substr(i);
    return int32_t(negative ? -value : value);
}

// The three parts of "r,g,b"; a missing part reads 0.
void readColourParts(std::wstring_view text, int32_t parts[3]) {
    for (int k = 0; k < 3; ++k) {
        // The text goes in by value, so overwriting it through the pointer does not disturb the
        // parsing. What stands between a number and its comma is skipped: "10.5,20" gives 10 and
        // then 20.
        parts[k] = leadingInteger(text, &text);
        const size_t comma = text.find(L',');
        // Leaves the remaining parts untouched, so the caller must have set them to 0.
        if (comma == std::wstring_view::npos) return;
        text = text.substr(comma + 1);
    }
}

// Out-of-range parts are pulled to the nearest end: 300 becomes 255 and -5 becomes 0.
uint8_t colourByte(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

// Limits the value to what 16 bits hold, so that the cast cannot wrap: -5 becomes 0 and 70000
// becomes 65535.
uint16_t entityPercent(int32_t value) { return uint16_t(std::clamp(value, 0, 0xFFFF)); }

}  // namespace

void ApplyImportedProperties(const std::vector<PropertyXmlEntry>& entries) {
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    for (const PropertyXmlEntry& entry : entries) {
        const DbObjectId id = index.FindEntity(entry.elementKey);
        if (id.isNull()) continue;
        // Zero doubles as "not given" for these four, so a missing attribute and an explicit 0
        // have the same effect below. They start afresh for each entry, so nothing carries over
        // from the one before.
        int32_t colour[3] = {0, 0, 0};
        int32_t shininess = 0;
        int32_t transparency = 0;
        int32_t smoothness = 0;
        platform::XmlDocument document;
        if (document.loadXml(entry.xmlText)) {
            for (const platform::XmlAttribute& attribute : document.documentElement().attributes()) {
                if (attribute.name == L"Color")
                    readColourParts(attribute.value, colour);
                else if (attribute.name == L"Shininess")
                    shininess = leadingInteger(attribute.value);
                else if (attribute.name == L"Transparency")
                    transparency = leadingInteger(attribute.value);
                else if (attribute.name == L"Smoothness")
                    smoothness = leadingInteger(attribute.value);
                else if (attribute.name == L"BH")
                    SetEntityXDataText(id, std::wstring(kXDataNumber), attribute.value);
            }
            // Written only once the text has parsed, so an earlier "ExAttribute" survives a broken
            // document.
            SetEntityXDataText(id, std::wstring(kXDataExAttribute), entry.xmlText);
        }
        RkDbObject* object = nullptr;
        // A failed open skips only the appearance; the texts stored above stay.
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false) != Vand::eOk) continue;
        if (RkDbEntity* entity = RkDbEntity::cast(object)) {
            if (colour[0] != 0 || colour[1] != 0 || colour[2] != 0) {
                // Red goes in the lowest byte: "10,20,30" becomes 0x1E140A.
                SetEntityColor(entity, colourByte(colour[0]) | colourByte(colour[1]) << 8 |
                                           uint32_t(colourByte(colour[2])) << 16);
            }
            // The reflection follows Shininess, and only where a smoothness is given.
            if (smoothness != 0) SetEntityReflection(entity, entityPercent(shininess));
            if (transparency != 0) SetEntityTransparency(entity, entityPercent(transparency));
        }
        // Stands outside the cast check because an object that is no RkDbEntity has been opened as
        // well.
        object->close();
    }
}

int ImportEntityProperties(const std::wstring& path) {
    std::unique_ptr<CRkBimProperty> importer;
    // With an error code, is_directory answers false for a path that cannot be examined instead of
    // throwing.
    std::error_code ec;
    if (path.find(L".txt") != std::wstring::npos || std::filesystem::is_directory(PathOfText(path), ec))
        importer = std::make_unique<CRkBimPropertyTxt>(path);
    else if (path.find(L".db") != std::wstring::npos)
        importer = std::make_unique<CRkBimPropertySqlite>(path);
    else
        return 0;
    importer->Import();
    ApplyImportedProperties(importer->m_entries);
    return 0;
}

#pragma once

// The program's one index from an entity's GUID text (the last text value of
// its extended data "ID") to its identifier. An entity registered under a
// GUID that another entity already holds gets a new GUID, and the old text is
// remembered as replaced by the new one, so that data that still names the
// old text resolves to the newcomer. User-interface thread only.

#include "database/DbObjectId.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

// The application name of the extended data that holds an entity's GUID.
inline constexpr const wchar_t* kGuidApplication = L"ID";
// The application name of the extended data that holds an entity's name.
inline constexpr const wchar_t* kNameApplication = L"名称";
// The application name of the extended data that holds the name of the
// model node (a pipeline's worksheet) an imported entity came from.
inline constexpr const wchar_t* kNodeNameApplication = L"节点名称";

class EntityGuidIndex {
public:
    // One entry of the GUID map: the entity and whether a lookup found it
    // since the last rebuild.
    struct Entry {
        DbObjectId id;
        int32_t referenced = 0;
    };

    // The index, created and rebuilt from the working database on first use;
    // it lives until the program exits.
    static EntityGuidIndex& Instance();

    // Empties the GUID map (the replaced-GUID map stays) and enters every
    // entity of the working database in database order under its GUID text;
    // an entity without one gets a new GUID written to its "ID" extended data.
    void Rebuild();
    // Enters the entity under `guid`; when the text is taken already, `guid`
    // becomes a new GUID and the old text is recorded as replaced by it (a
    // text replaced before gets its recorded replacement while that one is
    // not in use). The entity's own extended data is not changed.
    void RegisterEntity(const DbObjectId& id, std::wstring& guid);
    // The entity of the GUID (after one replacement step), marked referenced;
    // a null identifier when the text is not in the index.
    DbObjectId FindEntity(const std::wstring& guid);
    // The GUID that replaced `guid`, or `guid` itself (one step only).
    std::wstring ResolveReplacedGuid(const std::wstring& guid) const;
    // For every entry not referenced since the last rebuild, in GUID order:
    // appends the entity's "ID" text to its "名称" extended data and adds the
    // entity to `ids`. Answers 0.
    int CopyIdToNameXData(std::set<DbObjectId>& ids);
    // Empties the GUID map.
    void ClearGuidMap();
    // Empties the replaced-GUID map.
    void ClearReplacedGuidMap();

    // The GUID map and the replaced-GUID map (old text to new text).
    const std::map<std::wstring, Entry>& GuidMap() const { return m_guids; }
    const std::map<std::wstring, std::wstring>& ReplacedGuidMap() const { return m_replaced; }

    EntityGuidIndex(const EntityGuidIndex&) = delete;
    EntityGuidIndex& operator=(const EntityGuidIndex&) = delete;

private:
    EntityGuidIndex() = default;

    std::map<std::wstring, Entry> m_guids;
    std::map<std::wstring, std::wstring> m_replaced;
};

/*
 * Keeps one program-wide map from GUID text to entity and a second map from a duplicate's old text
 * to its new one. A rebuild walks the working database and fills the first map; lookups go through
 * the second map before the first and mark what they find; the copy step then treats the unmarked
 * entries. Lookups therefore have to come between a rebuild and that copy, since a rebuild starts
 * again with no marks.
 */
#include "viewer/common/EntityGuidIndex.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <memory>

EntityGuidIndex& EntityGuidIndex::Instance() {
    static EntityGuidIndex index;
    // A function-local static is initialised once, so the rebuild runs on the first call only;
    // later changes of the drawing reach the index through Rebuild or RegisterEntity.
    static const bool built = (index.Rebuild(), true);
    (void)built;
    return index;
}

void EntityGuidIndex::Rebuild() {
    m_guids.clear();
    DbHostApplicationServices* services = dbHostApplicationServices();
    HvDbDatabase* db = services ? services->workingDatabase() : nullptr;
    HvDbBlockTableRecordIterator* iterator = nullptr;
    if (!db || db->newEntityIterator(iterator) != Vand::eOk || !iterator) return;
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    for (iterator->start(); !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk || !entity) continue;
        DbObjectId id = entity->objectId();
        std::wstring guid;
        ReadXDataText(entity, kGuidApplication, guid);
        if (!guid.empty()) {
            RegisterEntity(id, guid);
        } else {
            guid = NewGuidText();
            // A GUID generated here is entered only once it has been written to the entity, so a
            // failed write leaves no entry behind.
            if (!guid.empty() && AppendXDataText(entity, kGuidApplication, guid) == 1) {
                m_guids.emplace(guid, Entry{id, 0});
            }
        }
        entity->close();
    }
}

void EntityGuidIndex::RegisterEntity(const DbObjectId& id, std::wstring& guid) {
    if (m_guids.count(guid) != 0) {
        // A text replaced before (by an earlier rebuild of the same drawing)
        // gets the same replacement again while that one is free, so that the
        // recorded pair keeps leading to an entity.
        auto replaced = m_replaced.find(guid);
        bool reuse = replaced != m_replaced.end() && m_guids.count(replaced->second) == 0;
        std::wstring fresh = reuse ? replaced->second : NewGuidText();
        if (fresh.empty()) return;
        // emplace leaves an existing pair alone. With three entities of text A, the second becomes
        // B and the pair A to B is recorded; the third finds B in use and gets C, and A still
        // leads to B.
        m_replaced.emplace(guid, fresh);
        guid = fresh;
    }
    m_guids.emplace(guid, Entry{id, 0});
}

DbObjectId EntityGuidIndex::FindEntity(const std::wstring& guid) {
    auto found = m_guids.find(ResolveReplacedGuid(guid));
    if (found == m_guids.end()) return DbObjectId();
    found->second.referenced = 1;
    return found->second.id;
}

std::wstring EntityGuidIndex::ResolveReplacedGuid(const std::wstring& guid) const {
    auto found = m_replaced.find(guid);
    return found == m_replaced.end() ? guid : found->second;
}

int EntityGuidIndex::CopyIdToNameXData(std::set<DbObjectId>& ids) {
    for (const auto& [guid, entry] : m_guids) {
        if (entry.referenced != 0) continue;
        std::wstring text;
        GetEntityXDataText(entry.id, kGuidApplication, text);
        SetEntityXDataText(entry.id, kNameApplication, text);
        ids.insert(entry.id);
    }
    return 0;
}

void EntityGuidIndex::ClearGuidMap() { m_guids.clear(); }

void EntityGuidIndex::ClearReplacedGuidMap() { m_replaced.clear(); }

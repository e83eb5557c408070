/*
 * Implements the flat functions through which other modules open database objects, copy the
 * client's id sets and change entities in bulk. Opening goes through hvdbOpenRkDbEntity or
 * hvdbOpenRkDbObject, which hold the current document client's lock while they resolve the id. The
 * bulk changers build on the first of these, so they pass over erased entities and entities on
 * locked layers. Functions that walk a whole drawing take an iterator over the working database
 * instead and do not ask for a document client. The rest work on bounds, camera positions, file
 * names, a stored point and heap memory.
 */
#include "database/HvApInterface.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "geometry/RkGePoint.h"
#include "runtime/HvRxClass.h"
#include "runtime/VandErrorStatus.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <memory>
#include <mutex>

namespace {

// An entity's bounds this thin in z count as flat.
constexpr double kFlatThickness = 1e-4;

// Shared body of the object opener; the caller must already hold the client's lock. The erased
// test comes before setOpenMode, so a refused object keeps the mode it had, although `out` already
// points to it.
int openObject(RkDbObject*& out, const DbObjectId& id, int mode, bool openErased) {
    if (id.isNull()) return Vand::eInvalidInput;
    out = id.object();
    if (!out) return Vand::eInvalidInput;
    if (!openErased && out->isErased()) return Vand::eWasErased;
    out->setOpenMode(static_cast<KtDb::OpenMode>(mode));
    return Vand::eOk;
}

// True when the live layer record of `layerId` is locked; the record is
// opened for reading and closed again.
bool isOnLockedLayer(const DbObjectId& layerId) {
    // A null id, a layer record that does not open (an erased one included) and an object that is
    // no layer record all count as not locked.
    if (layerId.isNull()) return false;
    RkDbObject* object = nullptr;
    // When called from hvdbOpenRkDbEntity this takes the client's lock a second time on the same
    // thread, so that lock has to stay reentrant.
    if (hvdbOpenRkDbObject(object, layerId, KtDb::kForRead, false) != Vand::eOk) return false;
    HvDbLayerTableRecord* layer = HvDbLayerTableRecord::cast(object);
    const bool locked = layer && layer->isLocked();
    object->close();
    return locked;
}

// `set` is a pointer to the client's accessor, which lets one body serve all the copying
// functions. Without a client it returns before `out` is emptied, so the caller's old contents
// survive that failure.
int copySet(HvRxIdSet& (HvRxDocClient::*set)(), HvDbObjectIdArray& out) {
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return Vand::eInvalidInput;
    // A hand-over in a redraw worker's frame moves ids between the sets
    // under the client's lock.
    std::lock_guard<platform::ReentrantLock> guard(client->lock());
    out.removeAll();
    for (const auto& entry : (client->*set)()) {
        if (!entry.first.isNull()) out.append(entry.first);
    }
    return Vand::eOk;
}

HvRxIdSet* liveSet(HvRxIdSet& (HvRxDocClient::*set)()) {
    HvRxDocClient* client = hvCurrentDocClient();
    return client ? &(client->*set)() : nullptr;
}

// Opens each entity of `ids` for writing, hands it to `change` and closes it;
// ids that do not open are skipped.
template <typename Change>
void changeEach(const HvDbObjectIdArray& ids, Change change) {
    // An entity on a locked layer fails to open here, so highlighting, hiding, showing and erasing
    // all leave it as it is. The cast below cannot give null, because the opener answers eOk only
    // for an entity.
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForWrite, false) != Vand::eOk) continue;
        RkDbEntity* entity = RkDbEntity::cast(object);
        change(entity);
        entity->close();
    }
}

// A new iterator over the working database's entities, or null without one.
std::unique_ptr<HvDbBlockTableRecordIterator> workingEntities() {
    // Callers test the returned pointer in their loop condition. Without a working database their
    // loop body never runs and they still answer eOk.
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (!db) return nullptr;
    HvDbBlockTableRecordIterator* iterator = nullptr;
    db->newEntityIterator(iterator);
    return std::unique_ptr<HvDbBlockTableRecordIterator>(iterator);
}

bool isFlat(const RkDbExtents& extents) {
    return std::fabs(extents.maxPoint().z - extents.minPoint().z) < kFlatThickness;
}

// Compares the full class name, so a class with any other name is not taken for a light, even if
// it derives from this one.
bool isLight(const RkDbEntity* entity) {
    HvRxClass* classRecord = entity->isA();
    return classRecord && std::wcscmp(classRecord->name(), L"HvSpLight") == 0;
}

}  // namespace

int hvdbOpenRkDbEntity(RkDbObject*& out, DbObjectId id, int mode, bool openErased) {
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return Vand::eInvalidInput;
    std::lock_guard<platform::ReentrantLock> guard(client->lock());
    if (id.isNull()) return Vand::eInvalidInput;
    RkDbEntity* entity = RkDbEntity::cast(id.object());
    out = entity;
    if (!entity) return Vand::eInvalidInput;
    // The mode is recorded before the two tests below, unlike in openObject. Erasure is tested
    // first, so an erased entity on a locked layer answers eWasErased, and with `openErased` true
    // it can still be refused for its layer.
    entity->setOpenMode(static_cast<KtDb::OpenMode>(mode));
    if (!openErased && entity->isErased()) return Vand::eWasErased;
    if (isOnLockedLayer(entity->layerId())) return Vand::eOnLockedLayer;
    return Vand::eOk;
}

int hvdbOpenRkDbObject(RkDbObject*& out, DbObjectId id, int mode, bool openErased) {
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return Vand::eInvalidInput;
    std::lock_guard<platform::ReentrantLock> guard(client->lock());
    return openObject(out, id, mode, openErased);
}

HvRxIdSet* GetCurrentSelectionSet() { return liveSet(&HvRxDocClient::selectionSet); }
HvRxIdSet* GetCurrentUnSelectionSet() { return liveSet(&HvRxDocClient::unselectionSet); }
HvRxIdSet* GetCurrentHideSet() { return liveSet(&HvRxDocClient::hideSet); }
HvRxIdSet* GetCurrentUnHideSet() { return liveSet(&HvRxDocClient::unhideSet); }
HvRxIdSet* GetCurrentWinkSet() { return liveSet(&HvRxDocClient::winkSet); }
HvRxIdSet* GetCurrentUnWinkSet() { return liveSet(&HvRxDocClient::unwinkSet); }

int acedGetCurrentSelectionSet(HvDbObjectIdArray& out) { return copySet(&HvRxDocClient::selectionSet, out); }
int acedGetCurrentUnSelectionSet(HvDbObjectIdArray& out) { return copySet(&HvRxDocClient::unselectionSet, out); }
int acedGetCurrentHideSet(HvDbObjectIdArray& out) { return copySet(&HvRxDocClient::hideSet, out); }
int acedGetCurrentUnHideSet(HvDbObjectIdArray& out) { return copySet(&HvRxDocClient::unhideSet, out); }

int acedGetCurrentWinkSet(HvDbObjectIdArray& out) {
    const int status = copySet(&HvRxDocClient::winkSet, out);
    if (status != Vand::eOk) return status;
    // An empty set gives the same status as a missing client. The two differ only in `out`, which
    // is emptied in the first case and left alone in the second.
    return out.isEmpty() ? Vand::eInvalidInput : Vand::eOk;
}

int hvedSSGet(HvDbObjectIdArray& out) {
    std::unique_ptr<HvDbBlockTableRecordIterator> iterator = workingEntities();
    // An empty place or an entity that cannot be fetched is passed over, and the walk goes on to
    // the next step.
    for (; iterator && !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk || !entity) continue;
        if (entity->isHighlight() && !entity->isErased()) out.append(entity->objectId());
        entity->close();
    }
    return Vand::eOk;
}

int hvedDbGet(HvDbObjectIdArray& out) {
    out.removeAll();
    std::unique_ptr<HvDbBlockTableRecordIterator> iterator = workingEntities();
    for (; iterator && !iterator->done(); iterator->step()) {
        DbObjectId id;
        // Only the id is read, so no open mode is set and there is nothing to close, unlike in
        // hvedSSGet.
        if (iterator->getEntityId(id) == Vand::eOk) out.append(id);
    }
    return Vand::eOk;
}

int hvedSSel(const HvDbObjectIdArray& ids) {
    changeEach(ids, [](RkDbEntity* entity) { entity->highlight(); });
    return 1;
}

int hvedSSFree(const HvDbObjectIdArray& ids) {
    changeEach(ids, [](RkDbEntity* entity) {
        entity->unhighlight();
        entity->modified(entity);
    });
    return 0;
}

int hvedSHide(const HvDbObjectIdArray& ids) {
    changeEach(ids, [](RkDbEntity* entity) { entity->setVisibility(KtDb::kInvisible, 1); });
    return 1;
}

int hvedSShow(const HvDbObjectIdArray& ids) {
    changeEach(ids, [](RkDbEntity* entity) { entity->setVisibility(KtDb::kVisible, 1); });
    return 1;
}

int cDeldDbGet(const HvDbObjectIdArray& ids) {
    changeEach(ids, [](RkDbEntity* entity) { entity->erase(); });
    return 0;
}

int acedSetPoint(double x, double y, double z) {
    HvRxDocClient* client = hvCurrentDocClient();
    // The point functions report a missing client as -1, not as a Vand::ErrorStatus value, so
    // their results must not be compared with eOk.
    if (!client) return -1;
    client->setPoint(x, y, z);
    return 1;
}

int acedGetPoint(const void*, int, double point[3]) {
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return -1;
    // A null `point` skips the copy but still answers 1, which makes the call usable as a test for
    // a current client.
    if (point) {
        const double* stored = client->point();
        point[0] = stored[0];
        point[1] = stored[1];
        point[2] = stored[2];
    }
    return 1;
}

void GloGetGroupIdRkExtendsBaseUI(const HvDbObjectIdArray& ids, RkDbExtents& extents) {
    // Counts the entities that have gone into the result. While it is 0, each examined entity is
    // given `extents` itself; afterwards each gets a box of its own, so a flat one can be dropped
    // before the merge. For a flat entity followed by solids A and B, the flat one and A are both
    // handled as the first, and B is merged with addExt.
    int counted = 0;
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) != Vand::eOk) continue;
        RkDbEntity* entity = RkDbEntity::cast(object);
        if (entity->isErased() || entity->visibility() == KtDb::kInvisible || isLight(entity)) continue;
        if (counted == 0) {
            // The first entity's bounds go straight into the result; a flat
            // one leaves them there but does not count.
            entity->bounds(extents);
            if (isFlat(extents)) continue;
            ++counted;
            continue;
        }
        RkDbExtents bounds;
        // An entity that reports no bounds adds nothing to the union.
        if (!entity->bounds(bounds)) {
            ++counted;
            continue;
        }
        if (isFlat(bounds)) continue;
        extents.addExt(bounds);
        ++counted;
    }
}

void GetPointEyeTargeUpRkExtendsAPI(const RkDbExtents& extents, int direction, RkGePoint& eye, RkGePoint& target,
                                    RkGePoint& up) {
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    target.set((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    // The largest of the three edges sets the distance, so a long thin box is viewed from as far
    // away as a cube of its length. For a box from (0,0,0) to (10,4,2) the target is (5,2,1), size
    // is 10 and d is about 31.
    double size = high.x - low.x;
    if (high.y - low.y > size) size = high.y - low.y;
    if (high.z - low.z > size) size = high.z - low.z;
    // The distance factor is kept in single precision, as the view command has it.
    const float factor = 1.55f;
    const double d = static_cast<double>(factor) * size * 2;
    struct Side {
        double dx, dy, dz;
        double ux, uy, uz;
    };
    // Indexed by `direction`: first the offset from the target in units of d, then the up vector.
    // With d = 31 and target (5,2,1), direction 1 puts the eye at (5,-29,1). The last four rows
    // move along all three axes at once, so their eye is farther away, by a factor of the square
    // root of 3. Rows 4 and 5 look along z and therefore take y as up.
    static constexpr Side kSides[] = {
        {-1, 0, 0, 0, 0, 1},  {0, -1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1},  {0, 1, 0, 0, 0, 1},  {0, 0, 1, 0, 1, 0},
        {0, 0, -1, 0, -1, 0}, {-1, -1, 1, 0, 0, 1}, {1, -1, 1, 0, 0, 1}, {-1, 1, 1, 0, 0, 1}, {1, 1, 1, 0, 0, 1},
    };
    // Target is already set at this point; eye and up keep the caller's values for an index
    // outside the table.
    if (direction < 0 || direction >= static_cast<int>(std::size(kSides))) return;
    const Side& side = kSides[direction];
    eye.set(target.x + side.dx * d, target.y + side.dy * d, target.z + side.dz * d);
    up.set(side.ux, side.uy, side.uz);
}

int cDbIDGet(DbObjectId& id) {
    std::unique_ptr<HvDbBlockTableRecordIterator> iterator = workingEntities();
    for (; iterator && !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk || !entity) continue;
        // Only the integers are compared, because the caller's id may not yet refer to an object.
        // The entity's own id then replaces it.
        if (entity->objectId().asIntId() == id.asIntId()) {
            id = entity->objectId();
            break;
        }
    }
    return Vand::eOk;
}

int hvFindsubFileName(const wchar_t* name, wchar_t* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    // Terminated before the remaining checks, so each later return of 0 leaves an empty string
    // behind.
    out[0] = L'\0';
    if (!name) return 0;
    const wchar_t* dot = std::wcsrchr(name, L'.');
    const wchar_t* underscore = std::wcsrchr(name, L'_');
    if (!dot) return 0;
    const wchar_t* start = underscore ? underscore + 1 : name;
    // The last dot lies before the last underscore, as in "a.b_c", so no text stands between them.
    // By contrast "wall_12.png" starts after the underscore at index 4, finds the dot at 7 and
    // copies the 2 characters "12".
    if (dot < start) return 0;
    int count = static_cast<int>(dot - start);
    // One place is kept for the terminator: with capacity 2, "12" is cut to "1" and the answer is
    // 1.
    if (count > capacity - 1) count = capacity - 1;
    std::wmemcpy(out, start, static_cast<size_t>(count));
    out[count] = L'\0';
    return count;
}

// Modules can be linked to different C runtimes with separate heaps, so memory obtained here has
// to go back through acdbFree and not through the caller's own free. Null when the allocation
// fails.
void* acdbAlloc(size_t size) { return std::malloc(size); }

void acdbFree(void* memory) { std::free(memory); }

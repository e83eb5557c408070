#pragma once

#include "database/DbObjectId.h"
#include "database/HvRxDocClient.h"
#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

#include <cstddef>

class HvDbBlockTable;
class HvDbDatabase;
class HvDbLayerTable;
class HvDbMaterialTextureTable;
class HvDbTextureTable;
class RkDbEntity;
class RkDbExtents;
class RkDbObject;
class RkGePoint;

// Identifiers own their stubs, so arrays of them copy element by element.
using HvDbObjectIdArray = KtArray<DbObjectId, KtArrayObjectCopyReallocator<DbObjectId>>;
// Entity pointers (not owned by the array).
using HvDbEntityPtrArray = KtArray<RkDbEntity*>;

// Characters an hvFindsubFileName result buffer holds unless the caller says
// otherwise, terminator included.
constexpr int kHvSubFileNameCapacity = 256;

// The flat programming interface of the database library, for the viewer, the
// graphics system, the shape and imported-model libraries and the plug-ins.
// Most functions work on the client of the current document; error numbers
// are those of Vand::ErrorStatus (0 success, 3 invalid id or no current
// document client, 80 erased, 87 on a locked layer).
extern "C" {

// Opens the entity of `id` in `mode` under the current document client's
// lock (only the open mode is recorded). 3 without a client, for a null id
// (out untouched) or when the object is no entity (out null); 80 when it is
// erased and `openErased` is false, 87 when its layer is locked (out set in
// both); else 0.
MUROVANTEX_API int hvdbOpenRkDbEntity(RkDbObject*& out, DbObjectId id, int mode, bool openErased);
// Opens any database object the same way, without the layer check: 3 without
// a client, for a null id (out untouched) or no object (out null); 80 for an
// erased object unless `openErased` (mode unchanged); else 0.
MUROVANTEX_API int hvdbOpenRkDbObject(RkDbObject*& out, DbObjectId id, int mode, bool openErased);

// The live sets of the current document client (the client owns them;
// callers insert and erase ids directly), or null without a client.
MUROVANTEX_API HvRxIdSet* GetCurrentSelectionSet();
MUROVANTEX_API HvRxIdSet* GetCurrentUnSelectionSet();
MUROVANTEX_API HvRxIdSet* GetCurrentHideSet();
MUROVANTEX_API HvRxIdSet* GetCurrentUnHideSet();
MUROVANTEX_API HvRxIdSet* GetCurrentWinkSet();
MUROVANTEX_API HvRxIdSet* GetCurrentUnWinkSet();

// Empty `out`, then append the set's ids that are not null, in set order: 0,
// or 3 without a current document client. The wink copier also answers 3
// when `out` ends empty.
MUROVANTEX_API int acedGetCurrentSelectionSet(HvDbObjectIdArray& out);
MUROVANTEX_API int acedGetCurrentUnSelectionSet(HvDbObjectIdArray& out);
MUROVANTEX_API int acedGetCurrentHideSet(HvDbObjectIdArray& out);
MUROVANTEX_API int acedGetCurrentUnHideSet(HvDbObjectIdArray& out);
MUROVANTEX_API int acedGetCurrentWinkSet(HvDbObjectIdArray& out);

// Appends (without emptying `out`) the ids of the working database's
// highlighted entities that are not erased. 0.
MUROVANTEX_API int hvedSSGet(HvDbObjectIdArray& out);
// Empties `out`, then appends the id of every entity of the working database
// in iteration order. 0.
MUROVANTEX_API int hvedDbGet(HvDbObjectIdArray& out);
// Each opens the entities for writing (ids that cannot be opened are
// skipped), changes them and closes them, so the scene update sees the change.
// Highlights; answers 1.
MUROVANTEX_API int hvedSSel(const HvDbObjectIdArray& ids);
// Unhighlights and reports the entity modified; answers 0.
MUROVANTEX_API int hvedSSFree(const HvDbObjectIdArray& ids);
// Hides (visibility 1), sub-entities included; answers 1.
MUROVANTEX_API int hvedSHide(const HvDbObjectIdArray& ids);
// Shows (visibility 0), sub-entities included; answers 1.
MUROVANTEX_API int hvedSShow(const HvDbObjectIdArray& ids);
// Erases; answers 0.
MUROVANTEX_API int cDeldDbGet(const HvDbObjectIdArray& ids);

// Stores the point in the current document client: 1, or -1 without a client.
MUROVANTEX_API int acedSetPoint(double x, double y, double z);
// Copies the point last stored with acedSetPoint into `point` (it asks the
// user nothing): 1, or -1 without a current document client.
MUROVANTEX_API int acedGetPoint(const void* unused1, int unused2, double point[3]);

// Copies the entity into the database of the four tables (open for writing):
// the clone (with `cloneFirst`) or the entity itself is appended to the block
// record of its owner's name, on the layer of its layer's name and with its
// material texture; missing layer and block records are added. On success
// `entity` becomes the appended entity; on failure it is left unchanged, the
// answer is false and a clone made here is released.
MUROVANTEX_API bool AppendEntSinglePtrToDb(RkDbEntity*& entity, HvDbBlockTable* blocks, HvDbLayerTable* layers,
                                           HvDbMaterialTextureTable* materials, HvDbTextureTable* textures,
                                           bool cloneFirst);
// Gives `target` a material-texture record of `materials` matching the
// source's (by name and texture-coordinate count of unit 0, else a clone
// added, renamed "<n>_HvDbMaterialTextureTableRecord" when the name is
// taken) and points its unit 0 at the source texture's record in `textures`.
// False when a piece is missing.
MUROVANTEX_API bool appendEntptrArrToDbDealMaterialInAPI(RkDbEntity* source, RkDbEntity* target,
                                                        HvDbMaterialTextureTable* materials,
                                                        HvDbTextureTable* textures);
// AppendEntSinglePtrToDb for each entity (failed ones skipped; the array keeps
// the pointers it was given) with the four tables of `db`, which it opens and
// closes. False for a null database, an empty array or a missing table.
MUROVANTEX_API bool AppendEntPtrArrToDb(HvDbEntityPtrArray& entities, HvDbDatabase* db, bool cloneFirst);
// Clones the entities of the ids that open for writing into `db`.
MUROVANTEX_API bool AppendEntIdArrToDb(const HvDbObjectIdArray& ids, HvDbDatabase* db);

// The union of the bounds of the listed entities that open for reading, are
// visible and are no lights ("HvSpLight"); entities flat in z are not counted.
// Extents is untouched when no entity is examined.
MUROVANTEX_API void GloGetGroupIdRkExtendsBaseUI(const HvDbObjectIdArray& ids, RkDbExtents& extents);
// Target is the centre of the extents; for directions 0-9 ("left", "front",
// "right", "back", "top", "bottom", "leftfront", "rightfront", "leftback",
// "rightback") eye and up are set to look at it from that side, at 3.1 times
// the largest edge of the extents. Any other direction sets only target.
MUROVANTEX_API void GetPointEyeTargeUpRkExtendsAPI(const RkDbExtents& extents, int direction, RkGePoint& eye,
                                                   RkGePoint& target, RkGePoint& up);
// Replaces `id` by the own id of the working database's first entity with the
// same integer id (an id rebuilt from an integer becomes the live one); `id`
// stays as it was when none matches. 0.
MUROVANTEX_API int cDbIDGet(DbObjectId& id);

// Copies into `out` (of `capacity` characters, terminator included) the
// characters of `name` between its last "_" (or its start) and its last ".",
// cut to fit, and answers how many were copied; 0 and an empty `out` when
// there is no "." after the last "_". Nothing is written for capacity 0.
MUROVANTEX_API int hvFindsubFileName(const wchar_t* name, wchar_t* out, int capacity = kHvSubFileNameCapacity);

// Memory from the C heap for what crosses the interface; release it with acdbFree.
MUROVANTEX_API void* acdbAlloc(size_t size);
// Releases memory from acdbAlloc; null is ignored.
MUROVANTEX_API void acdbFree(void* memory);

}  // extern "C"

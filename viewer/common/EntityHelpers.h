#pragma once

// Free functions through which the viewer's commands, panes and import code
// change and query entities of the working drawing. Functions that take
// identifiers open each entity themselves, change or read it and close it
// before the next one; null identifiers and entities that do not open are
// skipped without a message. The setters work on an entity the caller holds
// open for write and closes afterwards. What is set on a multi-mesh entity is
// set on each of its sub-meshes too. User-interface thread only.

#include "database/HvApInterface.h"
#include "database/RkDbExtents.h"

#include <cstdint>
#include <string>

class RkDbEntity;
class RkGeMatrix;

// Highest transparency and reflection value an entity accepts.
inline constexpr uint16_t kMaxEntityTransparency = 90;

// Makes the entity visible.
void ShowEntity(const DbObjectId& id);
// Sets the highlight flag of each entity.
void HighlightEntities(const HvDbObjectIdArray& ids);
// Erases each entity.
void EraseEntities(const HvDbObjectIdArray& ids);
// Gives each visible entity the matrix (its shape matrix, for a graphics
// entity) times `matrix`; hidden entities stay where they are. Sends
// "redrawall" once when the array is not empty.
void TransformEntities(const HvDbObjectIdArray& ids, const RkGeMatrix& matrix);
// Puts the picture on a triangle mesh, or on every sub-mesh of a multi-mesh:
// texture scale 40, texture face 3, triangle-mesh type 2 and a 100 x 100
// repeat on texture unit 0. Other entities stay as they are. Sends
// "redrawall" in every case; answers 0.
int ApplyTextureImage(const DbObjectId& id, const std::wstring& picturePath);
// The path under which an import gives the picture at `path` (a file in a
// folder the import writes, such as its temporary picture folder) to a
// texture of the working drawing. The drawing's texture table takes the
// pictures of one file name for one picture; when it holds another picture
// of this file name (another model's "skin.png"), the picture is copied
// beside itself under a name the table holds for no other picture
// ("skin~2.png") and that copy's path is answered. Otherwise `path`.
std::wstring DistinctTexturePicture(const std::wstring& path);
// 1 when every element is an entity that opens and is hidden (also for an
// empty array), -1 when none is, else 0.
int GetEntitiesHiddenState(const HvDbObjectIdArray& ids);
// True when every element is an entity that opens and is hidden.
bool AreAllEntitiesHidden(const HvDbObjectIdArray& ids);
// 1 when the document's un-hide set is as large as the array, or smaller
// while not all of the array's entities are hidden; -1 otherwise.
int GetUnhideSetState(const HvDbObjectIdArray& ids);
// The entity's bounds; the box (0,0,0)-(1,1,1) for a null id, an entity that
// does not open or a hidden entity.
RkDbExtents GetEntityExtents(const DbObjectId& id);
// GetEntityExtents of the first element grown by that of every further one;
// the box (0,0,0)-(1,1,1) for an empty array.
RkDbExtents GetEntitiesExtents(const HvDbObjectIdArray& ids);
// Appends the id of every entity of the working database in database order.
void CollectAllEntityIds(HvDbObjectIdArray& ids);
// Empties the array and fills it with the ids of the working database's
// layers other than "0"; answers the array's length (0 without a layer table).
int CollectLayerIds(HvDbObjectIdArray& ids);

// Sets the colour (red in bits 0-7, green 8-15, blue 16-23).
void SetEntityColor(RkDbEntity* entity, uint32_t colour);
// Sets the transparency; a value above 90 changes nothing.
void SetEntityTransparency(RkDbEntity* entity, uint16_t value);
// Sets the reflection value; a value above 90 changes nothing.
void SetEntityReflection(RkDbEntity* entity, uint16_t value);

// Renders the entities off screen, seen from above the south-west corner of
// their joint extents (direction 9) and framed by them, and writes a 500 x
// 500 picture to `picturePath` (format by extension). False, with no file
// written, without a current graphics manager, device or off-screen device,
// for an empty array or when the picture cannot be written. The off-screen
// device and view are released on every path.
bool SaveEntitiesSnapshot(const std::wstring& picturePath, const HvDbObjectIdArray& ids);
// The side of a snapshot picture in pixels.
inline constexpr int kEntitySnapshotSide = 500;

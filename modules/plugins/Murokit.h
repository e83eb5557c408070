#pragma once

#include "database/DbObjectId.h"
#include "database/HvApInterface.h"
#include "geometry/RkGeMatrix.h"
#include "modules/plugins/MurokitExport.h"
#include "modules/plugins/RkReadWriteTool.h"

#include <string>

class HvSpUnivesal;
class RkDbEntity;

// The ids of the working database's model-space entities on the layer of
// that name (without regard to case): 0, 35 without a working database, 3
// without its block table or "*Model3D", 20050 on a caught exception.
MUROKIT_API int GetEntitysOnLayerByLayerName(const std::wstring& name, HvDbObjectIdArray& ids);
// The same for the layer of that id (compared by integer id).
MUROKIT_API int GetEntitysOnLayerByLayerID(const DbObjectId& layerId, HvDbObjectIdArray& ids);
// Appends the entity to the working database's model space and closes it: 0.
// 35 without a working database; 3 without the block table or "*Model3D", or
// when the append is refused: the entity then stays open and the caller's.
MUROKIT_API int addToModelSpace(RkDbEntity* entity);

// A new universal shape holding what the graphics system shows for `entity`:
// the 3DS model its scene node was built from, or the corner points of the
// node's triangles, with the entity's properties. False, handing out nothing,
// for a null entity, one never drawn or one whose node has no triangles. The
// new entity is in no database; the caller appends or deletes it.
MUROKIT_API bool PluginsEntConvertToPlatUnivesalEnt(RkDbEntity* entity, HvSpUnivesal** result);

// The placement matrix R_Y(v) × R_Z(h) × T(x, y, z): v and h are the vertical
// and horizontal angles in radians.
MUROKIT_API RkGeMatrix Get_XYZ_VH_Mat1(double x, double y, double z, double v, double h);

// The module entry: message 1 announces the service "Murokit", message 2
// deletes the object stored under it in "ServiceDictionary". Always 0.
extern "C" MUROKIT_API int hvrxEntryPoint(int message, void* moduleInstance);

// The service name the library announces.
inline constexpr const wchar_t* kMurokitServiceName = L"Murokit";

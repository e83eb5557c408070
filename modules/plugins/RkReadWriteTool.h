#pragma once

#include "database/DbObjectId.h"
#include "database/HvApInterface.h"
#include "database/KtDbTypes.h"
#include "modules/plugins/MurokitExport.h"
#include "runtime/VandErrorStatus.h"

#include <map>
#include <string>

class HvDbBlockTable;
class HvDbBlockTableRecord;
class HvDbLayerTable;
class HvDbLayerTableRecord;
class RkDbEntity;

// Result of the tool and the C functions when there is no working database.
inline constexpr Vand::ErrorStatus kMurokitNoWorkingDatabase = static_cast<Vand::ErrorStatus>(35);
// Result when an exception was caught while walking a table.
inline constexpr Vand::ErrorStatus kMurokitWalkFailed = static_cast<Vand::ErrorStatus>(20050);

// Layer names to layer ids, in ordinal order of the names.
using RkLayerNameIdMap = std::map<std::wstring, DbObjectId>;

// Recurring work on the working database for plug-in modules: Init opens its
// block table, the model space "*Model3D" and its layer table for reading
// once; the other members then append entities and layers, find layers and
// list entities and layers. The tables belong to the database; Release closes
// them (the tool keeps the references). Results: 0 success, 3 a table or
// record is missing or an append or add was refused, 35 no working database,
// 20050 an exception during a walk; others are the database's own.
class MUROKIT_API RkReadWriteTool {
public:
    RkReadWriteTool() = default;
    ~RkReadWriteTool() = default;
    RkReadWriteTool(const RkReadWriteTool&) = default;
    RkReadWriteTool& operator=(const RkReadWriteTool&) = default;

    // Opens the three tables; 35 without a working database, 3 at the first
    // that cannot be had (what was opened before stays for Release).
    Vand::ErrorStatus Init();
    // Closes the layer table, the model space and the block table that the
    // tool holds; always 0.
    Vand::ErrorStatus Release();

    // Appends the entity to the model space and closes it: 0. 3 without a
    // model space or when the append is refused; the entity then stays open
    // and belongs to the caller.
    Vand::ErrorStatus AddEntityToModelSpace(RkDbEntity* entity);
    // The same; `id` receives the new entity's id.
    Vand::ErrorStatus AddEntityToModelSpace(DbObjectId& id, RkDbEntity* entity);
    // Adds the layer record to the layer table and closes it: 0. 3 without a
    // layer table or when the table refuses it (a name in use, in any case);
    // the record then stays open and belongs to the caller.
    Vand::ErrorStatus AddLayerToModelSpace(HvDbLayerTableRecord* layer);
    // The same; `id` receives the new record's id.
    Vand::ErrorStatus AddLayerToModelSpace(DbObjectId& id, HvDbLayerTableRecord* layer);
    // The layer of that name (without regard to case), opened in `mode`: the
    // table's answer (22 no such layer, 81 erased), or 3 without a table.
    Vand::ErrorStatus FindLayerToModelSpace(const std::wstring& name, HvDbLayerTableRecord*& layer,
                                            KtDb::OpenMode mode, bool openErased) const;
    // The ids of the model-space entities on the layer named `name` (without
    // regard to case), in model-space order. Closes the model space.
    Vand::ErrorStatus GetEntitysOnLayer(const std::wstring& name, HvDbObjectIdArray& ids);
    // Every live layer's name and id (the first id for a repeated name).
    // Closes the layer table.
    Vand::ErrorStatus GetAllLayerNameAndId(RkLayerNameIdMap& layers);
    // The layer ids in ordinal order of the layer names.
    Vand::ErrorStatus GetAllLayerId(HvDbObjectIdArray& ids);

private:
    HvDbBlockTable* mBlockTable = nullptr;
    HvDbBlockTableRecord* mModelSpace = nullptr;
    HvDbLayerTable* mLayerTable = nullptr;
};

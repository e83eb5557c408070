#pragma once

#include "database/HvApInterface.h"
#include "runtime/VandErrorStatus.h"

#include <functional>

class HvDbBlockTableRecord;
class RkDbEntity;

// Walks the block record's live entities (closing the record once the
// iterator is made) and appends the ids of those `matches` accepts, each
// opened for read and closed again. The iterator's code (0), or 20050 when
// an exception was caught; `ids` keeps what was collected.
Vand::ErrorStatus murokitEntitiesOnLayer(HvDbBlockTableRecord* modelSpace, HvDbObjectIdArray& ids,
                                         const std::function<bool(const RkDbEntity&)>& matches);

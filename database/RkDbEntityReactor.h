#pragma once

#include "database/RkDbObjectReactor.h"

class RkDbEntity;

// Observer of entity events; every notification does nothing here.
class MUROVANTEX_API RkDbEntityReactor : public RkDbObjectReactor {
    HVRX_DECLARE_MEMBERS(RkDbEntityReactor)

public:
    RkDbEntityReactor() = default;
    ~RkDbEntityReactor() override = default;

    virtual void modifiedGraphics(const RkDbEntity* entity);
    virtual void dragCloneToBeDeleted(const RkDbEntity* entity, const RkDbEntity* clone);
};

#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

class RkDbObject;

// Observer of one database object; every notification does nothing here.
// The object does not own its reactors: remove a reactor before deleting it.
class MUROVANTEX_API RkDbObjectReactor : public HvRxObject {
    HVRX_DECLARE_MEMBERS(RkDbObjectReactor)

public:
    RkDbObjectReactor() = default;
    ~RkDbObjectReactor() override = default;

    virtual void cancelled(const RkDbObject* object);
    virtual void copied(const RkDbObject* object, const RkDbObject* newObject);
    // `erasing` is the flag handed to erase.
    virtual void erased(const RkDbObject* object, int erasing);
    virtual void goodbye(const RkDbObject* object);
    virtual void openedForModify(const RkDbObject* object);
    virtual void modified(const RkDbObject* object);
    virtual void subObjModified(const RkDbObject* object, const RkDbObject* subObject);
    virtual void modifyUndone(const RkDbObject* object);
    virtual void modifiedXData(const RkDbObject* object);
    virtual void unappended(const RkDbObject* object);
    virtual void reappended(const RkDbObject* object);
    // The reactor receives its own copy of the identifier.
    virtual void objectClosed(DbObjectId objectId);
};

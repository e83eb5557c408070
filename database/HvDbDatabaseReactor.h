/*
 * Declares the base class for objects that watch a database. Derived classes override the
 * notifications they need, and HvDbDatabase keeps the registered reactors in a list that
 * addReactor and removeReactor change.
 */
#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

// Declared only by name, since the notifications take nothing but pointers to them.
class HvDbDatabase;
class RkDbObject;

// Observer of a whole database; every notification does nothing here. A
// database owns the reactors registered with it.
class MUROVANTEX_API HvDbDatabaseReactor : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvDbDatabaseReactor)

public:
    HvDbDatabaseReactor() = default;
    // Virtual through the base class, so a derived reactor is destroyed in full when deleted
    // through a pointer to this type.
    ~HvDbDatabaseReactor() override = default;

    virtual void objectAppended(const HvDbDatabase* database, const RkDbObject* object);
    virtual void objectUnAppended(const HvDbDatabase* database, const RkDbObject* object);
    virtual void objectReAppended(const HvDbDatabase* database, const RkDbObject* object);
    virtual void objectOpenedForModify(const HvDbDatabase* database, const RkDbObject* object);
    virtual void objectModified(const HvDbDatabase* database, const RkDbObject* object);
    virtual void objectErased(const HvDbDatabase* database, const RkDbObject* object, int erased);
    virtual void objectSaved(const HvDbDatabase* database, const RkDbObject* object);
    virtual void headerSysVarWillChange(const HvDbDatabase* database, const wchar_t* name);
    virtual void headerSysVarChanged(const HvDbDatabase* database, const wchar_t* name, int success);
    virtual void proxyResurrectionCompleted(const HvDbDatabase* database, const wchar_t* application,
                                            KtArray<DbObjectId, KtArrayObjectCopyReallocator<DbObjectId>>& ids);
    virtual void goodbye(const HvDbDatabase* database);
};

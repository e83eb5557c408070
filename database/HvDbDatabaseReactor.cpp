/*
 * Gives every notification of the database observer an empty body, so that a derived reactor
 * overrides just the events it needs and the rest pass without effect.
 */
#include "database/HvDbDatabaseReactor.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbDatabaseReactor, HvRxObject, 3071)

void HvDbDatabaseReactor::objectAppended(const HvDbDatabase*, const RkDbObject*) {}
void HvDbDatabaseReactor::objectUnAppended(const HvDbDatabase*, const RkDbObject*) {}
void HvDbDatabaseReactor::objectReAppended(const HvDbDatabase*, const RkDbObject*) {}
void HvDbDatabaseReactor::objectOpenedForModify(const HvDbDatabase*, const RkDbObject*) {}
void HvDbDatabaseReactor::objectModified(const HvDbDatabase*, const RkDbObject*) {}
void HvDbDatabaseReactor::objectErased(const HvDbDatabase*, const RkDbObject*, int) {}
void HvDbDatabaseReactor::objectSaved(const HvDbDatabase*, const RkDbObject*) {}
void HvDbDatabaseReactor::headerSysVarWillChange(const HvDbDatabase*, const wchar_t*) {}
void HvDbDatabaseReactor::headerSysVarChanged(const HvDbDatabase*, const wchar_t*, int) {}
// The id array arrives as a non-const reference, so an override may change it for the caller; here
// it stays as it was.
void HvDbDatabaseReactor::proxyResurrectionCompleted(const HvDbDatabase*, const wchar_t*,
                                                     KtArray<DbObjectId, KtArrayObjectCopyReallocator<DbObjectId>>&) {}
void HvDbDatabaseReactor::goodbye(const HvDbDatabase*) {}

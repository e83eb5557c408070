/*
 * Gives each notification an empty body, so a derived reactor overrides just the events it cares
 * about. RkDbObject calls these methods through the reactor list in its record, and an event that
 * is not overridden passes without effect.
 */
#include "database/RkDbObjectReactor.h"

HVRX_DEFINE_CONCRETE_CLASS(RkDbObjectReactor, HvRxObject, 3071)

void RkDbObjectReactor::cancelled(const RkDbObject*) {}
void RkDbObjectReactor::copied(const RkDbObject*, const RkDbObject*) {}
void RkDbObjectReactor::erased(const RkDbObject*, int) {}
void RkDbObjectReactor::goodbye(const RkDbObject*) {}
void RkDbObjectReactor::openedForModify(const RkDbObject*) {}
void RkDbObjectReactor::modified(const RkDbObject*) {}
void RkDbObjectReactor::subObjModified(const RkDbObject*, const RkDbObject*) {}
void RkDbObjectReactor::modifyUndone(const RkDbObject*) {}
void RkDbObjectReactor::modifiedXData(const RkDbObject*) {}
void RkDbObjectReactor::unappended(const RkDbObject*) {}
void RkDbObjectReactor::reappended(const RkDbObject*) {}
void RkDbObjectReactor::objectClosed(DbObjectId) {}

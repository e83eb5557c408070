/*
 * Supplies empty default bodies for observer and subject, so a derived class overrides just the
 * operations it needs.
 */
#include "modules/timeaxis/HvTimeAxisOb.h"

#include "runtime/HvRxClass.h"

HvTimeAxisOb::~HvTimeAxisOb() = default;

void HvTimeAxisOb::Update(CommandType, RkDbEntity*) {}

HVRX_DEFINE_CONCRETE_CLASS(HvTimeAxisObSubject, RkDbEntity, 1)

void HvTimeAxisObSubject::RegisterOb(HvTimeAxisOb*) {}
void HvTimeAxisObSubject::RemoveOb(HvTimeAxisOb*) {}
void HvTimeAxisObSubject::NotifyOb(CommandType) {}

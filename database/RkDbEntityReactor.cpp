/*
 * Gives the entity reactor empty notifications, so derived reactors override what they need.
 */
#include "database/RkDbEntityReactor.h"

HVRX_DEFINE_CONCRETE_CLASS(RkDbEntityReactor, RkDbObjectReactor, 3071)

void RkDbEntityReactor::modifiedGraphics(const RkDbEntity*) {}
void RkDbEntityReactor::dragCloneToBeDeleted(const RkDbEntity*, const RkDbEntity*) {}

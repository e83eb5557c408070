#include "database/RkGiDrawable.h"

#include "runtime/HvRxClass.h"

HVRX_DEFINE_ABSTRACT_CLASS(RkGiDrawable, HvRxObject)

int RkGiDrawable::isPersistent() const { return 0; }

DbObjectId RkGiDrawable::id() const { return DbObjectId(); }

RkGiDrawable::DrawableType RkGiDrawable::drawableType() const { return kGeometry; }

int RkGiDrawable::RolloverHit(unsigned long, unsigned long, int) { return 0; }

int RkGiDrawable::worldDraw(RkGiWorldDraw* draw) {
    int result = subWorldDraw(draw);
    // Looked up each time: the class records live only while the registry does.
    HvRxClass* lookup = nullptr;
    HvRxClass* entityClass = hvrxLookupClassRecord(&lookup, L"HvDbEntity");
    if (!entityClass || !isKindOf(entityClass)) return 0;
    return result;
}

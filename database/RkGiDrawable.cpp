/*
 * Supplies the base drawable's default answers and the fixed drawing sequence: subclasses draw in
 * subWorldDraw, then worldDraw applies an entity's material, matrices, colour and outline.
 */
#include "database/RkGiDrawable.h"

#include "database/HvDbEntity.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "runtime/HvRxClass.h"

HVRX_DEFINE_ABSTRACT_CLASS(RkGiDrawable, HvRxObject)

int RkGiDrawable::isPersistent() const { return 0; }

DbObjectId RkGiDrawable::id() const { return DbObjectId(); }

RkGiDrawable::DrawableType RkGiDrawable::drawableType() const { return kGeometry; }

int RkGiDrawable::RolloverHit(unsigned long, unsigned long, int) { return 0; }

int RkGiDrawable::worldDraw(RkGiWorldDraw* draw) {
    // Runs before the entity check, so a non-entity still draws even though worldDraw then answers
    // 0.
    int result = subWorldDraw(draw);
    HvDbEntity* entity = HvDbEntity::cast(this);
    if (!entity) return 0;
    RkGiNonEntityTraits* traits = draw ? RkGiNonEntityTraits::cast(draw->subEntityTraits()) : nullptr;
    RkGiWorldGeometry* geometry = traits ? draw->worldGeometry() : nullptr;
    // A null draw, other traits or missing geometry skip the entity settings but keep
    // subWorldDraw's result.
    if (!traits || !geometry) return result;

    int number = 0;
    RkDbEntity* parent = nullptr;
    int count = 0;
    // Fetches the three values that drawOutline takes after endEntity.
    traits->getGeomNumAndparentEntity(number, parent, count);
    traits->setupForEntity(entity);
    traits->setMaterial(entity->MaterialTextureTableRecordId());
    geometry->setShapeMatrix(entity->GetHvDbShapeMartix());
    if (traits->ApplyColorAndTrans()) {
        geometry->setColor(&entity->color());
        geometry->setTransparency(entity->transparency());
    }
    geometry->endEntity();
    geometry->drawOutline(number, parent, count);
    geometry->setEntityMatrix(entity->GetHvDbShapeEntityMartix());
    return result;
}

#include "database/RkGiSubEntityTraits.h"

#include "database/RkGiGeometry.h"

HVRX_DEFINE_CONCRETE_CLASS(RkGiSubEntityTraits, HvRxObject, 3071)
HVRX_DEFINE_CONCRETE_CLASS(RkGiDrawableTraits, RkGiSubEntityTraits, 3071)
HVRX_DEFINE_CONCRETE_CLASS(RkGiNonEntityTraits, RkGiDrawableTraits, 3071)

void RkGiNonEntityTraits::setMaterial(DbObjectId id) {
    mMaterialId = id;
    if (mGeometry) mGeometry->applyEntityMaterial(mEntity);
}

void RkGiNonEntityTraits::setGeomNumAndparentEntity(int number, RkDbEntity* parent, int count) {
    mGeomNumber = number;
    mParentEntity = parent;
    mGeomCount = count;
}

void RkGiNonEntityTraits::getGeomNumAndparentEntity(int& number, RkDbEntity*& parent, int& count) const {
    number = mGeomNumber;
    parent = mParentEntity;
    count = mGeomCount;
}

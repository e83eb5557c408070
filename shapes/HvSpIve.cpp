/*
 * Hands the path and placement of a scene file to the modelfile helpers and draws the model from
 * them. A new object starts with colour index 255, and both SetModelInfo forms ask for write
 * access before they touch mModel.
 */
#include "shapes/HvSpIve.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpIve, HvShapeSymbol, 1)

HvSpIve::HvSpIve() { setColorIndex(255); }

HvSpIve::HvSpIve(const HvSpIve& other) : HvShapeSymbol() { *this = other; }

HvSpIve& HvSpIve::operator=(const HvSpIve& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mModel = other.mModel;
    return *this;
}

void HvSpIve::SetModelInfo(const wchar_t* path) {
    assertWriteEnabled(1, 1);
    modelfile::setPath(mModel.path, path);
}

void HvSpIve::SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                           double scale) {
    assertWriteEnabled(1, 1);
    modelfile::place(mModel, path, insertion, axis, angle, scale);
}

int HvSpIve::subWorldDraw(RkGiWorldDraw* draw) {
    // Both extensions lead to the same pair of functions: iveModel, or iveModelPlaced for a placed
    // model.
    return modelfile::draw(draw->worldGeometry(), mModel, {L".ive", L".osg"}, &RkGiGeometry::iveModel,
                           &RkGiGeometry::iveModelPlaced);
}

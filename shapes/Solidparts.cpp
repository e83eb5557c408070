/*
 * Puts the drawable shape classes into the runtime class system and takes them out again, as the
 * message given to the entry function asks. Loading runs each class's own registration in table
 * order, announces the service name and then builds the class hierarchy. Unloading goes the other
 * way: the service entry goes first, then the class records by a second table. Both loops work on
 * rows of static member addresses, so the order of the rows is the order of the work.
 */
#include "shapes/Solidparts.h"

#include "database/HvRxService.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvDriverPathLine.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSp3ds.h"
#include "shapes/HvSpArc.h"
#include "shapes/HvSpArcRectFace.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpEyePoint.h"
#include "shapes/HvSpIve.h"
#include "shapes/HvSpLight.h"
#include "shapes/HvSpPoint.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpRectFace.h"
#include "shapes/HvSpRoad.h"
#include "shapes/HvSpSectPline.h"
#include "shapes/HvSpShadow.h"
#include "shapes/HvSpShape.h"
#include "shapes/HvSpSignBase.h"
#include "shapes/HvSpSphere.h"
#include "shapes/HvSpText.h"
#include "shapes/HvSpTriMesh.h"
#include "shapes/HvSpTriangle.h"
#include "shapes/HvSpUnivesal.h"

#include <iterator>

namespace {

// One table row: the addresses of three static members of a class, so that one loop can handle
// classes of different types. gpDesc points to the class's own record pointer, which lets unload()
// clear it.
struct ShapeClass {
    void (*rxInit)();
    HvRxClass* (*desc)();
    HvRxClass** gpDesc;
};

// Each row names its class once, so the three addresses cannot come from different classes.
#define SHAPE_CLASS(CLASS) {&CLASS::rxInit, &CLASS::desc, &CLASS::gpDesc}

// Registration order; a parent comes before its children.
const ShapeClass kRegistrationOrder[] = {
    SHAPE_CLASS(HvSpEyePoint),    SHAPE_CLASS(HvSp3ds),       SHAPE_CLASS(HvSpArc),
    SHAPE_CLASS(HvSpBox),         SHAPE_CLASS(HvSpCircle),    SHAPE_CLASS(HvSpComboX),
    SHAPE_CLASS(HvSpCylinder),    SHAPE_CLASS(HvSpDxf),       SHAPE_CLASS(HvSpIve),
    SHAPE_CLASS(HvSpPoint),       SHAPE_CLASS(HvSpPolyline),  SHAPE_CLASS(HvSpTriangle),
    SHAPE_CLASS(HvSpTriMesh),     SHAPE_CLASS(HvSpRoad),      SHAPE_CLASS(HvSpRectFace),
    SHAPE_CLASS(HvSpArcRectFace), SHAPE_CLASS(HvDriverPathLine), SHAPE_CLASS(HvSpShape),
    SHAPE_CLASS(HvSpLight),       SHAPE_CLASS(HvSpSectPline), SHAPE_CLASS(HvSpShadow),
    SHAPE_CLASS(HvSpSphere),      SHAPE_CLASS(HvSpCone),      SHAPE_CLASS(HvSpText),
    SHAPE_CLASS(HvSpSignBase),    SHAPE_CLASS(HvSpUnivesal),  SHAPE_CLASS(HvMulSpTriMesh),
};

// Removal order: the multi-mesh first, then the registration order with the
// light taken out before its parent.
const ShapeClass kRemovalOrder[] = {
    SHAPE_CLASS(HvMulSpTriMesh),  SHAPE_CLASS(HvSpEyePoint),  SHAPE_CLASS(HvSp3ds),
    SHAPE_CLASS(HvSpArc),         SHAPE_CLASS(HvSpBox),       SHAPE_CLASS(HvSpCircle),
    SHAPE_CLASS(HvSpComboX),      SHAPE_CLASS(HvSpCylinder),  SHAPE_CLASS(HvSpDxf),
    SHAPE_CLASS(HvSpIve),         SHAPE_CLASS(HvSpPoint),     SHAPE_CLASS(HvSpPolyline),
    SHAPE_CLASS(HvSpTriangle),    SHAPE_CLASS(HvSpTriMesh),   SHAPE_CLASS(HvSpRoad),
    SHAPE_CLASS(HvSpRectFace),    SHAPE_CLASS(HvSpArcRectFace), SHAPE_CLASS(HvDriverPathLine),
    SHAPE_CLASS(HvSpLight),       SHAPE_CLASS(HvSpShape),     SHAPE_CLASS(HvSpSectPline),
    SHAPE_CLASS(HvSpShadow),      SHAPE_CLASS(HvSpSphere),    SHAPE_CLASS(HvSpCone),
    SHAPE_CLASS(HvSpText),        SHAPE_CLASS(HvSpSignBase),  SHAPE_CLASS(HvSpUnivesal),
};

#undef SHAPE_CLASS

// Catches a class added to one table and not to the other. It compares sizes only: a wrong order
// or a class listed twice still compiles.
static_assert(std::size(kRegistrationOrder) == 27 && std::size(kRemovalOrder) == 27);

void load() {
    for (const ShapeClass& shape : kRegistrationOrder) shape.rxInit();
    // A name already registered is left as it is, so loading twice does not announce the service
    // twice.
    if (!hvrxServiceIsRegistered(kSolidpartsServiceName)) hvrxRegisterService(kSolidpartsServiceName);
    // Runs once after the loop, when the records of the whole table exist.
    hvRxBuildClassHierarchy();
}

void unload() {
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    // The entry taken out of the dictionary is deleted here. Without the dictionary only this step
    // is left out; the class records below still go.
    if (services) delete services->remove(kSolidpartsServiceName);
    for (const ShapeClass& shape : kRemovalOrder) {
        deleteHvRxClass(shape.desc());
        // The record is gone: forget it so that desc() does not answer a deleted record.
        *shape.gpDesc = nullptr;
    }
}

}  // namespace

extern "C" int hvrxEntryPoint(int message, void* /*moduleInstance*/) {
    if (message == 1) load();
    else if (message == 2) unload();
    return 0;
}

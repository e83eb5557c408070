#include "shapes/HvSpTriMesh.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpTriMesh, HvShapeSymbol, 1)

HvSpTriMesh::HvSpTriMesh() = default;

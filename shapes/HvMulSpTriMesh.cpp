#include "shapes/HvMulSpTriMesh.h"

HVRX_DEFINE_CONCRETE_CLASS(HvMulSpTriMesh, HvShapeSymbol, 1)

HvMulSpTriMesh::HvMulSpTriMesh() = default;

#pragma once

#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "spatial/ClashcheckExport.h"

// Collision check of two triangle meshes. A mesh is a flat list of triangle
// corners: corners 0, 1, 2 make triangle 0, corners 3, 4, 5 triangle 1 and so
// on; one or two corners left over at the end are ignored. The check holds
// no state between calls.
namespace GeCollision {

// Answers 1 when some triangle of mesh 1, placed by `rotation1` and
// `translation1` (a point p goes to rotation1 · p + translation1, the rotation
// given row by row), touches some triangle of mesh 2, placed in the same way,
// and 0 otherwise. For every touching pair, in order of triangle number in
// mesh 1 and then in mesh 2, appends the corners of the mesh-1 triangle to
// `touching1` and those of the mesh-2 triangle to `touching2`, each in the
// order first, third, second, so that both outputs grow alike and the
// triangle at place k of one touches that at place k of the other. The
// outputs are never emptied; a null output is skipped. Null corner lists
// and triangles with a corner that is not a finite number take no part; a
// null rotation is the identity and a null translation zero.
CLASHCHECK_API int CollisionCheck(double translation1[3], double rotation1[3][3], KtArray<RkGePoint>* corners1,
                                  double translation2[3], double rotation2[3][3], KtArray<RkGePoint>* corners2,
                                  KtArray<RkGePoint>* touching1, KtArray<RkGePoint>* touching2);

// Both meshes in one frame: the first form with identity rotations and zero
// translations.
CLASHCHECK_API int CollisionCheck(KtArray<RkGePoint>* corners1, KtArray<RkGePoint>* corners2,
                                  KtArray<RkGePoint>* touching1, KtArray<RkGePoint>* touching2);

}  // namespace GeCollision

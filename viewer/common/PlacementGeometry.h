#pragma once

// Geometry that the import, copy and placement code share: vertex normals of
// imported triangle meshes and the placement matrix of the placement dialogs.

#include "geometry/RkGeMatrix.h"

#include <cstdint>

class RkGePoint;
class RkGeVector;

// Fills `normals` (3 x vertexCount floats) with each vertex's normal: the
// normalised sum of the unit normals of the triangles that use the vertex,
// whatever their size. `positions` holds x, y, z per vertex, `indices` three
// vertex indices per triangle. A triangle with an index at or beyond the
// vertex count is skipped; a vertex used only by degenerate triangles keeps
// the normal (0, 0, 0). Single precision throughout.
void ComputeVertexNormals(int32_t vertexCount, int32_t triangleCount, const float* positions,
                          const uint32_t* indices, float* normals);

// The matrix that first rotates by `angle` radians about `axis` through
// `rotationCentre`, then scales by `scale` about `scaleCentre`, then moves by
// `translation` (T x S x R for column vectors, R x S x T in the row form).
RkGeMatrix ComposePlacementMatrix(const RkGeVector& translation, double angle, const RkGeVector& axis,
                                  const RkGePoint& rotationCentre, double scale, const RkGePoint& scaleCentre);

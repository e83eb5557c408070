#pragma once

// Internal to the library: how a piece found on a mesh triangle is filed as
// records for densification, shared by the mesh intersection and the map
// segments of digging. The crossing records of the triangle's edges (one
// vertex each, made by the plane test) are kept for the edges on which a
// piece end lies; the piece goes to the triangle's densification record.

#include "math/mesh/MeshElements.h"

#include <set>
#include <vector>

namespace WqdTriMesh {

using SplitRecordSet = std::set<_sEdgeConVer*, CompEdgeConVer>;
using DenseRecordSet = std::set<_sDenseTri*, CompDenseTri>;

// Moves p onto the first corner of t (in corner order) that it differs from by at most dSnap on every axis.
void SnapToTriCorner(CRkPoint3d& p, _sTri const* t, double dSnap);

// Deletes the records and the vertices they hold, and empties the set.
void FreeSplitRecords(SplitRecordSet& records);

// Files the crossing records of temp (each holding one vertex of its own) into cons: a record whose vertex
// lies within 1e-4 of end V1 or V2 (in that order of preference) takes that end in its place; one that
// matches neither is deleted with its vertex. When cons already holds a record for the edge, the end joins
// it: a vertex of it closer than 0.01 becomes the end instead, or the end is inserted next to its nearest
// vertex so that the list stays ordered from the edge's first end. temp is left empty.
void FileSplitRecords(SplitRecordSet& temp, _sVertex*& V1, _sVertex*& V2, SplitRecordSet& cons);

// Files the piece end V as a split vertex of the edge of tri on which it lies between the edge's ends
// (within 1e-4 of the edge, not within 1e-4 of either end): a piece that runs along an edge or ends on it
// without crossing it leaves no crossing record, yet both triangles of that edge must be split at V so
// that they keep sharing their border. Joins the edge's record in cons as FileSplitRecords does (V may
// become a vertex of it closer than 0.01), or files a new record, and gives the triangle on the edge's
// other side a densification record (without pieces when it has none) so that it is split there too.
// Nothing happens for an end off the edges.
void FileEndOnTriEdge(_sTri const* tri, _sVertex*& V, SplitRecordSet& cons, DenseRecordSet& dense);

// Adds the piece (V1, V2) to the densification record of tri in dense (made when missing), unless the
// record already holds it in either direction.
void FileDensePiece(_sTri* tri, _sVertex* V1, _sVertex* V2, DenseRecordSet& dense);

}  // namespace WqdTriMesh

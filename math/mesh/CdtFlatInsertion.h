#pragma once

// The point insertion of the triangulator on flat arrays: triangles as corner
// and neighbour indices in one vector, freed slots reused, no allocation per
// point. It makes exactly the triangles the insertion on the mesh store makes
// (the same order of points, the same cavity rule, the same corner order of
// each new triangle) as long as every step stays well shaped; when one does
// not (a new triangle flat or turned, an edge shared by three triangles), it
// says so and the caller inserts on the store instead.

#include "math/mesh/HandoverArray.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/RkPoint3d.h"

#include <cstdint>
#include <vector>

namespace WqdTriMesh::cdt_detail {

class CdtFlatInsertion {
public:
    // Inserts the points of live, in that order, into the triangle super[2], super[1], super[0] (the
    // super triangle, holding them all). False when a step left the well-shaped path: the triangles are
    // then not to be used. xy, when given, holds the plan positions of live, two numbers each, after six
    // numbers for the super corners (whatever they hold): its storage is taken over instead of reading
    // the positions from the vertices again.
    bool Build(_sVertex* const super[3], std::vector<_sVertex*> const& live, std::vector<double>* xy = nullptr);

    // The triangles made: verts the store vertices by local index (the super corners first), corners
    // three local indices per triangle in corner order, and for each edge k (corner k to corner k + 1)
    // the index of the triangle across it in the same list, or -1. Build may be called again afterwards:
    // the storage is reused.
    void Result(std::vector<_sVertex*>& verts, std::vector<int32_t>& corners, std::vector<int32_t>& across);

    // Hands over the storage of the triangle table (about 64 bytes a point), leaving the table empty: for
    // a caller done with the triangles that has a use for the storage. A later Build takes new storage.
    HandedStorage HandOverTriStorage() { return m_tris.HandOver(); }

private:
    // A triangle's corners, neighbours and cavity marks, read together.
    struct Tri {
        int32_t v[3];       // corners (local vertex indices); v[0] < 0 for a free slot
        int32_t n[3];       // the triangle across edge k, or -1
        int32_t stamp = 0;  // the cavity it was last taken into
        int32_t tested = 0; // the cavity whose circle test last left it out
    };
    enum class Step { Inserted, Skipped, Irregular };

    Step Insert(int32_t p);
    int32_t Locate(int32_t start, double x, double y) const;
    int32_t StartFor(double x, double y) const;
    void NoteHint(int32_t p, int32_t t);
    void ResetHintGrid();
    int32_t NewTri();
    int32_t EdgeTowards(int32_t t, int32_t from) const;

    std::vector<_sVertex*> m_verts;  // local index -> store vertex; the super corners first
    std::vector<double> m_xy;        // plan positions, two per vertex
    HandoverArray<Tri> m_tris;
    std::vector<int32_t> m_free;
    std::vector<int32_t> m_vertexTri;  // per vertex: a triangle it was last made a corner of
    int32_t m_cavityStamp = 0;
    int32_t m_last = -1;
    // Cavity work lists, kept between points.
    std::vector<int32_t> m_cavity, m_stack, m_boundaryTri;
    // A side of the cavity's boundary: its ends as directed in its cavity triangle, and the triangle
    // outside it (-1 for none).
    struct Side {
        int32_t a, b, out;
    };
    std::vector<Side> m_boundary;
    // Per vertex: the new triangle whose cavity side starts at it, under m_cavityStamp.
    std::vector<int32_t> m_fanStart, m_fanStamp;
    // Result's new index of each triangle.
    std::vector<int32_t> m_index;

    // Where the point location starts: a coarse grid over the extents holding the last vertex inserted
    // in each cell.
    std::vector<int32_t> m_hintGrid;
    long m_hintCells = 0;
    double m_hintMinX = 0.0, m_hintMinY = 0.0, m_hintCell = 0.0;
};

}  // namespace WqdTriMesh::cdt_detail

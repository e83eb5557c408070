#pragma once

#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <set>
#include <utility>
#include <vector>

namespace WqdTriMesh {

// The triangulator's vertex order: vertices whose x and y both differ by less
// than the triangulator's own tolerance are one vertex; z plays no part.
struct MESHFORGE_API CompVertex2D {
    CompVertex2D() = default;
    explicit CompVertex2D(double tol) : dTol(tol) {}
    bool operator()(CRkPoint3d const* a, CRkPoint3d const* b) const;

    double dTol = 0.01;
};

// Constrained Delaunay triangulation in the x-y plane into a mesh store: the
// points keep their z; constraint lines become mesh edges; triangles outside
// the outline or inside a hole are removed. Construct on a fresh store, give
// the outline, holes, lines and points in any order, then call Delaunay once.
// The store is not owned and must outlive the triangulator.
class MESHFORGE_API CRkDelaunay {
public:
    // Binds the store; dTol is this triangulator's vertex tolerance.
    CRkDelaunay(CRkMeshData& mesh, double dTol);
    virtual ~CRkDelaunay();
    CRkDelaunay(CRkDelaunay const&) = delete;
    CRkDelaunay& operator=(CRkDelaunay const&) = delete;

    // The vertex at pt: an existing one within the tolerance (unchanged), else a new one in the store.
    _sVertex* AddVertex(CRkPoint3d const& pt);
    // The same; a new vertex gets nID = nTag.
    _sVertex* AddVertex(CRkPoint3d const& pt, int nTag);
    // A constraint line through pts, its new vertices tagged nTag; false for fewer than 2 points.
    bool AddSegYS(std::vector<CRkPoint3d> const& pts, int nTag, bool bClosed);
    // A constraint line; with bEndTag its first and last new vertices are tagged 1 and the others 0.
    bool AddSegYS(std::vector<CRkPoint3d> const& pts, bool bClosed, bool bEndTag);
    // A closed constraint line and a hole outline; false for fewer than 3 points.
    bool AddHoleLine(std::vector<CRkPoint3d> const& pts);
    // Sets the outline (also a closed constraint line); false for fewer than 3 points.
    bool SetOutline(std::vector<CRkPoint3d> const& pts);
    bool SetOutline(std::vector<CRkPoint3d> const& pts, int nTag);
    // When true, crossing constraint segments are split at their crossing first.
    void SetIsCheckYS(bool b);
    // Triangulates into the store; true when the store then holds a triangle.
    bool Delaunay();

    CRkMeshData* pMesh = nullptr;
    CRkPoint3d ptOrigin;
    _sVertex* pSuper[3] = {nullptr, nullptr, nullptr};
    CRkPolyLine plOutline;
    std::vector<CRkPolyLine*> vecHole;
    std::vector<_sSeg*> vecSeg;
    bool bCheckYS = false;
    std::set<_sVertex*, CompVertex2D> setVertex;

protected:
    bool InsertPtIntoMesh(_sVertex* v);
    void DealSegYS(_sSeg const* seg);
    void SetTriBound();
    void TranslateCoord(bool bBack);

private:
    int BreakSeg(_sSeg*& s1, _sSeg*& s2, _sSeg*& s1a, _sSeg*& s1b, _sSeg*& s2a, _sSeg*& s2b);
    void FindCircumTri(_sVertex const* v, _sTri* t, std::vector<_sTri*>& cavity) const;
    _sTri* FindNextTri(_sTri* t, _sVertex* a, _sVertex* b, double x1, double y1, double x2, double y2);
    _sTri* FindTri(double x, double y) const;
    bool GetSegYsPoly(_sVertex* a, _sVertex* b, std::vector<_sVertex*>& polyA, std::vector<_sVertex*>& polyB,
                      _sVertex*& next);
    bool IsNotMesh() const;
    void PreDealForEdge();
    bool TriPolyDelaunay(std::vector<_sVertex*>& poly);
    // Flips non-constraint edges until every one passes the empty-circle test (bounded).
    void LegalizeEdges();
    void RekeyAll();

    // Where point location starts: a coarse grid over the extents holding the
    // last vertex inserted in each cell (a triangle around the nearest such
    // vertex), else the last triangle made anywhere.
    void ResetHints();
    void NoteHint(_sVertex* v, _sTri* t);
    _sTri* HintFor(double x, double y) const;
    _sTri* pHint = nullptr;
    std::vector<_sVertex*> vecHintGrid;
    long nHintCells = 0;
    CRkPoint3d ptHintMin;
    double dHintCell = 0.0;
    // The vertex pairs recovered as constraint edges; never flipped.
    std::set<std::pair<_sVertex*, _sVertex*>> mConstrained;
};

}  // namespace WqdTriMesh

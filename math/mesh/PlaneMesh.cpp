/*
 * Fills an exchange mesh in two ways. A plane outline is brought into 2-D coordinates,
 * triangulated by CRkDelaunay in a temporary store, and the result is carried back to space
 * through the same frame. A sweep sets a copy of the section at each path vertex and joins
 * neighbouring copies with triangles; both public sweeps pass their end directions to one shared
 * routine.
 */
#include "math/mesh/PlaneMesh.h"

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkGeneratePt.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkTransReferent.h"
#include "math/mesh/RkWqdGeoPLine.h"

#include <limits>

bool BuildPlaneMesh(std::vector<CRkPoint3d> const& pts, CGeDataTriMesh& mesh, double dStep, double dDelLimit) {
    const size_t n = pts.size();
    if (n < 3)
        return false;
    RkWqdGeo::CGeoVector vNormal;
    CRkPoint3d ptOrigin;
    bool found = false;
    // Corners are tried cyclically, starting with the last, first and second points, so collinear
    // or repeated points at the start do not stop the search.
    for (size_t k = 0; k < n && !found; ++k) {
        const RkWqdGeo::CGeoVector a(pts[(k + n - 1) % n]), b(pts[k]), c(pts[(k + 1) % n]);
        found = CRkSpaceMath::PlaneFromPointsEx(a, b, c, vNormal, ptOrigin) != 0;
    }
    if (!found)
        return false;
    CRkTransReferent frame;
    if (!frame.SetData(vNormal, ptOrigin))
        return false;
    std::vector<CRkPoint3d> flat;
    if (!frame.Trans3DTo2D(flat, pts))
        return false;
    return BuildPlaneMesh(vNormal, ptOrigin, flat, mesh, dStep, dDelLimit);
}

bool BuildPlaneMesh(RkWqdGeo::CGeoVector const& vNormal, CRkPoint3d const& ptOrigin,
                    std::vector<CRkPoint3d> const& pts, CGeDataTriMesh& mesh, double dStep, double dDelLimit) {
    // Written as a negation so that a NaN limit is refused too. The limit is checked even when
    // dStep is too small for the generator to run.
    if (pts.size() < 3 || !(dDelLimit >= 1e-6))
        return false;
    CRkTransReferent frame;
    if (!frame.SetData(vNormal, ptOrigin))
        return false;
    std::vector<CRkPoint3d> flat(pts);
    // Heights off the plane are dropped before the outline is used.
    for (CRkPoint3d& p : flat)
        p.z = 0.0;
    CRkPolyLine outline;
    outline.SetVertex(flat);
    outline.SetClosed(true);

    // The triangulator keeps a pointer to the store, so the store is declared first and outlives
    // it.
    WqdTriMesh::CRkMeshData store(0.01);
    WqdTriMesh::CRkDelaunay triangulator(store, 0.01);
    if (dStep > 1e-6) {
        CRkGeneratePt generator;
        generator.SetStep(dStep);
        generator.SetDelLimit(dDelLimit);
        generator.SetOutline(outline);
        generator.RunGenerate();
        generator.GetOutline(outline);
        std::vector<CRkPoint3d> added;
        generator.GetPtAdd(added);
        // The generator's own outline goes in before its interior points: an added point within
        // tolerance of an outline vertex is then given to that vertex instead of making a new one.
        triangulator.SetOutline(outline.vecVertex);
        for (CRkPoint3d const& p : added)
            triangulator.AddVertex(p);
    } else {
        triangulator.SetOutline(outline.vecVertex);
    }
    if (!triangulator.Delaunay())
        return false;

    std::vector<CRkPoint3d> pts2d;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    store.OutputData(pts2d, ids);
    std::vector<CRkPoint3d> pts3d;
    if (!frame.Trans2DTo3D(pts3d, pts2d))
        return false;
    // The old mesh is given up only now, after the triangulation and the way back to space have
    // succeeded.
    mesh.Clear();
    mesh.aPoints.setLength(static_cast<int32_t>(pts3d.size()));
    mesh.aFaces.setLength(static_cast<int32_t>(ids.size()));
    if (mesh.aPoints.length() != static_cast<int32_t>(pts3d.size()) ||
        mesh.aFaces.length() != static_cast<int32_t>(ids.size())) {
        mesh.aPoints.setLength(0);
        mesh.aFaces.setLength(0);
        return false;
    }
    for (size_t i = 0; i < pts3d.size(); ++i)
        mesh.aPoints.at(static_cast<int32_t>(i)) = new CGeDataPoint3D{pts3d[i].x, pts3d[i].y, pts3d[i].z};
    for (size_t i = 0; i < ids.size(); ++i)
        mesh.aFaces.at(static_cast<int32_t>(i)) = new CGeDataIndex3{ids[i].nV1, ids[i].nV2, ids[i].nV3};
    return true;
}

namespace {

// Point j of the section at path vertex i gets index i * nS + j. A path of 3 vertices with a
// closed section of 4 gives 12 points, 2 * 4 quads and 16 triangles. Failures before the mesh is
// cleared leave it as it was; later ones leave it empty.
bool Sweep(CRkPolyLine const& path, RkWqdGeo::CGeoVector const& dirStart, RkWqdGeo::CGeoVector const& dirEnd,
           CRkPolyLine const& section, CGeDataTriMesh& mesh, double dStep) {
    auto tooShort = [](CRkPolyLine const& pl) {
        // A closed line of two vertices would produce the same strip twice, out and back.
        return pl.NumVerts() < 2 || (pl.IsClosed() && pl.NumVerts() < 3);
    };
    if (tooShort(path) || tooShort(section))
        return false;
    CRkPolyLine P, S;
    if (dStep > 1e-6) {
        if (!path.Average(dStep, P, false) || !section.Average(dStep, S, false))
            return false;
    } else {
        P = path;
        S = section;
    }
    P.SetClosed(path.IsClosed());
    S.SetClosed(section.IsClosed());
    const size_t nP = P.NumVerts(), nS = S.NumVerts();
    mesh.Clear();
    // Counted again because Average may have changed the numbers of vertices. The product is
    // bounded so that point indices fit int32_t.
    if (nP < 2 || nS < 2 || nP * nS > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
        return false;
    const int32_t total = static_cast<int32_t>(nP * nS);
    mesh.aPoints.setLength(total);
    if (mesh.aPoints.length() != total) {
        mesh.aPoints.setLength(0);
        return false;
    }
    // A later ring can fail and call Clear, so slots not yet filled must already hold null.
    for (int32_t i = 0; i < total; ++i)
        mesh.aPoints.at(i) = nullptr;
    for (size_t i = 0; i < nP; ++i) {
        RkWqdGeo::CGeoVector d;
        // The end directions come from the caller, which knows the path as it was before
        // resampling or cutting; only inner vertices use P.
        if (i == 0)
            d = dirStart;
        else if (i + 1 == nP)
            d = dirEnd;
        else
            d = RkWqdGeo::CalcPLineNodeDir(P, static_cast<int>(i));
        CRkTransReferent frame;
        std::vector<CRkPoint3d> ring;
        if (!frame.SetData(d, P.vecVertex[i]) || !frame.Trans2DTo3D(ring, S.vecVertex)) {
            mesh.Clear();
            return false;
        }
        for (size_t j = 0; j < nS; ++j)
            mesh.aPoints.at(static_cast<int32_t>(i * nS + j)) = new CGeDataPoint3D{ring[j].x, ring[j].y, ring[j].z};
    }
    const size_t stripsP = P.IsClosed() ? nP : nP - 1;
    const size_t stripsS = S.IsClosed() ? nS : nS - 1;
    for (size_t i = 0; i < stripsP; ++i) {
        // The remainder matters only for closed lines, whose last strip returns to vertex 0.
        const size_t i1 = (i + 1) % nP;
        for (size_t j = 0; j < stripsS; ++j) {
            const size_t j1 = (j + 1) % nS;
            const int32_t a = static_cast<int32_t>(i * nS + j), b = static_cast<int32_t>(i * nS + j1);
            const int32_t c = static_cast<int32_t>(i1 * nS + j), d = static_cast<int32_t>(i1 * nS + j1);
            // The shared edge runs b to c in one triangle and c to b in the other, so both face
            // the same way. The first quad of a 4-point section gives (0, 1, 4) and (1, 5, 4).
            if (mesh.aFaces.append(new CGeDataIndex3{a, b, c}) < 0 || mesh.aFaces.append(new CGeDataIndex3{b, d, c}) < 0) {
                mesh.Clear();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool SweepByPath(CRkPolyLine const& plPath, CRkPolyLine const& plSection, CGeDataTriMesh& mesh, double dStep) {
    if (plPath.NumVerts() < 2 || plSection.NumVerts() < 2)
        return false;
    const int n = static_cast<int>(plPath.NumVerts());
    return Sweep(plPath, RkWqdGeo::CalcPLineNodeDir(plPath, 0), RkWqdGeo::CalcPLineNodeDir(plPath, n - 1), plSection,
                 mesh, dStep);
}

bool SweepByPathPart(CRkPolyLine const& plPath, unsigned int nStart, unsigned int nEnd, CRkPolyLine const& plSection,
                     CGeDataTriMesh& mesh, double dStep) {
    const unsigned int n = plPath.NumVerts();
    if (n < 2 || plSection.NumVerts() < 2 || nStart >= n || nEnd >= n || nEnd < nStart)
        return false;
    // nEnd is included: 2 to 5 copies four vertices. Equal ends pass the check above but leave one
    // vertex, which Sweep refuses.
    std::vector<CRkPoint3d> stretch(plPath.vecVertex.begin() + nStart, plPath.vecVertex.begin() + nEnd + 1);
    CRkPolyLine part;
    part.SetVertex(stretch);
    return Sweep(part, RkWqdGeo::CalcPLineNodeDir(plPath, static_cast<int>(nStart)),
                 RkWqdGeo::CalcPLineNodeDir(plPath, static_cast<int>(nEnd)), plSection, mesh, dStep);
}

#pragma once

#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"

#include <string>
#include <vector>

namespace WqdTriMesh {

// Union, intersection and both differences of two closed meshes (solids) A
// and B with outward normals. The constructor cuts each mesh along its
// intersection lines with the other and sorts every triangle by where it lies
// relative to the other solid; each set operation then picks classes of both
// meshes, reversing those that must face the other way, and loads them into
// one mesh where coinciding vertices along the cuts merge. The meshes the
// object was built from must outlive it and not be edited meanwhile.
class MESHFORGE_API CRkSolidBoolean {
public:
    // Classifies the caller's meshes, which are cut along their intersection lines. When the classification
    // leaves a triangle without a class (a cut that could not be inserted), both meshes are put back as they
    // were and every set operation answers false. When both meshes are closed, a set operation whose result
    // would not be closed (solid detail thinner than the 0.01 merging tolerance collapses as the result is
    // loaded) answers false too, leaving out as it was.
    CRkSolidBoolean(CRkMeshData& meshA, CRkMeshData& meshB);
    // Loads the records into meshes of the object's own and classifies those.
    CRkSolidBoolean(CGeDataTriMesh const& dataA, CGeDataTriMesh const& dataB);
    virtual ~CRkSolidBoolean();
    CRkSolidBoolean(CRkSolidBoolean const&) = delete;
    CRkSolidBoolean& operator=(CRkSolidBoolean const&) = delete;

    // out := A outside + A on B facing as B + B outside; false, out untouched, when the classification failed
    // or the result of two closed meshes is not closed.
    bool Union_A_And_B(CRkMeshData& out);
    // out := A inside + A on B facing as B + B inside.
    bool Intersect_A_And_B(CRkMeshData& out);
    // out := A outside + A on B facing against B + B inside reversed.
    bool Diference_A_And_B(CRkMeshData& out);
    // out := B outside + A inside reversed + A on B facing against B reversed.
    bool Diference_B_And_A(CRkMeshData& out);

    // The folder (a UTF-8 path) into which every later construction writes the eight diagnostic files of its
    // intersection lines and classes; empty, the default, writes nothing.
    static void SetDumpFolder(std::string const& folder);
    static std::string GetDumpFolder();

private:
    void Classify(CRkMeshData& meshA, CRkMeshData& meshB);
    // Loads the A classes named by codeA1 and codeA2 and the B class named by codeB (1 outside, 2 inside,
    // 3 same, 4 opposite) into out; false, out as it was, when both operands are closed and the result is not.
    bool ComposeSolid(int codeA1, int codeA2, int codeB, CRkMeshData& out);
    // Where a vertex on an open edge of the result lies on another open edge (within the result's vertex
    // tolerance, between its ends), that edge's triangle is split there: the two selections then meet edge
    // to edge also where faces of A and B lay in one plane and only one of them was cut.
    static void CloseSeams(CRkMeshData& out);
    void InvertAInsideTris();
    void InvertAOppositeTris();
    void InvertBInsideTris();

    std::vector<_sTri*> vecAIn, vecAOut, vecASame, vecAOpposite, vecAFail;
    std::vector<_sTri*> vecBIn, vecBOut, vecBSame, vecBOpposite, vecBFail;
    CRkMeshData meshOwnA;
    CRkMeshData meshOwnB;
    bool bClassified = false;
    // Whether both meshes were closed when the object was built: their results must be closed too.
    bool bClosedOperands = false;
};

}  // namespace WqdTriMesh

#include "math/geology/SplitSolid.h"

#include "math/mesh/RkSolidBoolean.h"

void SplitSolid(WqdTriMesh::CRkMeshData& body, WqdTriMesh::CRkMeshData& cutter, WqdTriMesh::CRkMeshData& outside) {
    WqdTriMesh::CRkMeshData inside(0.01);
    {
        WqdTriMesh::CRkSolidBoolean boolean(body, cutter);
        // A failed classification answers false to both and touches neither
        // result; the body is then kept rather than emptied.
        if (!boolean.Intersect_A_And_B(inside))
            return;
        boolean.Diference_A_And_B(outside);
    }
    body.ClearAllData();
    inside.OutputData(body);
}

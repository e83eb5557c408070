#include "math/geology/SplitSolid.h"

#include "math/mesh/RkSolidBoolean.h"

void SplitSolid(WqdTriMesh::CRkMeshData& body, WqdTriMesh::CRkMeshData& cutter, WqdTriMesh::CRkMeshData& outside) {
    WqdTriMesh::CRkMeshData inside(0.01), rest(0.01);
    {
        WqdTriMesh::CRkSolidBoolean boolean(body, cutter);
        // A piece the booleans refuse (a cut that cannot be classified, or a piece of two closed solids that
        // would not come out closed) keeps both results as they were: the body is not emptied for half a cut.
        if (!boolean.Intersect_A_And_B(inside) || !boolean.Diference_A_And_B(rest))
            return;
    }
    outside.ClearAllData();
    rest.OutputData(outside);
    body.ClearAllData();
    inside.OutputData(body);
}

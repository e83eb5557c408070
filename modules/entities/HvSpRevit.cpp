/*
 * Chooses a drawing call from which of the inherited arrays are filled, and lets the world
 * geometry fill them from the model file when they are empty. No separate state records the
 * loading: the array lengths alone decide, so whatever fills the arrays also selects the form
 * drawn.
 */
#include "modules/entities/HvSpRevit.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "runtime/HvRxClass.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpRevit, HvDbGouJian, 1)

bool HvSpRevit::GetFirstMartix(RkGeMatrix& matrix) const {
    if (mMatrices.isEmpty()) return false;
    matrix = mMatrices[0];
    return true;
}

int HvSpRevit::subWorldDraw(RkGiWorldDraw* draw) {
    RkGiWorldGeometry* geometry = draw ? draw->worldGeometry() : nullptr;
    if (!geometry) return 1;
    // Lengths are taken once, before any geometry call that may fill the arrays.
    const int32_t normals = mNormals.length();
    const int32_t points = mPoints.length();
    const int32_t groups = mGroupSizes.length();
    const int32_t faces = mFaceIndices.length();
    const int32_t matrices = mMatrices.length();
    // Filled arrays are drawn whether the path is kept or not: after the
    // first drawing read the file into them, every later drawing (a scene
    // rebuild) draws from them.
    if (normals > 0 && points > 0) {
        // Groups win over face indices when both are filled. Matrices matter only together with
        // groups, where they select the instanced form.
        if (groups > 0 && matrices == 0)
            geometry->revitIndexedMesh(mPoints, mNormals, mGroupSizes);
        else if (groups > 0)
            geometry->revitInstancedMesh(mPoints, mNormals, mGroupSizes, mMatrices);
        else if (faces > 0)
            geometry->revitConstrainedMesh(mPoints, mNormals, mFaceIndices);
        return 1;
    }
    if (normals == 0 && points == 0 && groups == 0 && faces == 0) {
        // The arrays are passed to be filled, and their order differs between the two calls. While
        // they stay empty, each drawing asks for the file again.
        const wchar_t* path = mModelPath.c_str();
        if (geometry->revitMeshFromFileWithMatrices(path, mPoints, mGroupSizes, mNormals, mMatrices) != 1)
            geometry->revitMeshFromFile(path, mPoints, mNormals, mFaceIndices);
    } else if (normals == 0 && points > 0 && groups == 0) {
        geometry->revitTriangles(mPoints, mGroupSizes, mNormals);
    }
    return 1;
}

/*
 * Turns the triangle mesh of a CTM file into the arrays inherited from HvSpModelMesh and draws
 * from them. Drawing calls LoadMesh, which does its work while the points are empty and afterwards
 * just checks that the arrays fit together. A failed read is remembered in mLoadFailed, so later
 * redraws skip the disk and fall through to the path-based draw call.
 */
#include "modules/entities/HvSpCtm.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "database/RkGsUnreadFiles.h"
#include "modules/entities/CtmMeshReader.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The parent named here is HvDbGouJian because HvSpModelMesh, the direct C++ base, declares no
// runtime class of its own.
HVRX_DEFINE_CONCRETE_CLASS(HvSpCtm, HvDbGouJian, 1)

namespace {

struct CtmVector {
    double x = 0, y = 0, z = 0;
};

// Coordinates lie in one flat list, three per vertex, so index 2 reads elements 6, 7 and 8. The
// index is widened before the multiplication, and the caller must keep it within the list.
CtmVector ctmVertex(const std::vector<float>& vertices, uint32_t index) {
    const size_t at = size_t{index} * 3;
    return {vertices[at], vertices[at + 1], vertices[at + 2]};
}

// One normal per vertex: the mean of the unit normals of the faces around
// it, made unit length; (0, 0, 1) where the faces give no direction.
std::vector<CtmVector> ctmVertexNormals(const modelparts::CtmMeshData& mesh) {
    std::vector<CtmVector> sums(mesh.vertices.size() / 3);
    for (size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
        const CtmVector a = ctmVertex(mesh.vertices, mesh.indices[t]);
        const CtmVector b = ctmVertex(mesh.vertices, mesh.indices[t + 1]);
        const CtmVector c = ctmVertex(mesh.vertices, mesh.indices[t + 2]);
        const CtmVector u{b.x - a.x, b.y - a.y, b.z - a.z};
        const CtmVector v{c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product of two edges gives the face direction from the corner order: (0,0,0),
        // (1,0,0), (0,1,0) gives (0,0,1).
        CtmVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Written as a negated test so that a NaN length is skipped as well as the zero length of
        // a collapsed triangle; either would spoil the sums of its three vertices.
        if (!(length > 0)) continue;
        for (size_t k = 0; k < 3; ++k) {
            CtmVector& sum = sums[mesh.indices[t + k]];
            // Dividing by the length gives a large and a small face the same weight.
            sum.x += n.x / length;
            sum.y += n.y / length;
            sum.z += n.z / length;
        }
    }
    for (CtmVector& sum : sums) {
        const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        // Faces pointing along (0,0,1) and (1,0,0) sum to (1,0,1), which becomes about (0.707, 0,
        // 0.707). Opposite faces can cancel to zero and then take the fallback.
        sum = length > 0 ? CtmVector{sum.x / length, sum.y / length, sum.z / length} : CtmVector{0, 0, 1};
    }
    return sums;
}

}  // namespace

bool HvSpCtm::LoadMesh() {
    // Existing points count as loaded, whether they came from the file or from a filed record, so
    // the model file is not read again.
    if (!mPoints.isEmpty()) return !mFaceIndices.isEmpty() && mNormals.length() == mPoints.length();
    if (mModelPath.empty() || mLoadFailed) return false;
    modelparts::CtmMeshData mesh;
    std::string error;
    // A path written on Windows may name the file in another letter case.
    const std::filesystem::path file =
        platform::existingPathIgnoringCase(platform::pathFromText(platform::wideToUtf8(mModelPath)));
    if (!modelparts::ReadCtmFile(file, mesh, error)) {
        mLoadFailed = true;
        std::fprintf(stderr, "HvSpCtm: %s: %s\n", platform::wideToUtf8(mModelPath).c_str(), error.c_str());
        // The open or import that drew the entity tells the user.
        std::error_code missing;
        RkGsUnreadFiles::note(mModelPath, std::filesystem::is_regular_file(file, missing) ? L"文件已损坏或无法读取"
                                                                                          : L"找不到该文件");
        return false;
    }
    const auto vertexCount = static_cast<int32_t>(mesh.vertices.size() / 3);
    const auto cornerCount = static_cast<int32_t>(mesh.indices.size());
    mPoints.setLength(vertexCount);
    mNormals.setLength(vertexCount);
    mFaceIndices.setLength(cornerCount);
    // Group sizes and matrices belong to the grouped form; emptying them leaves a plain indexed
    // mesh.
    mGroupSizes.setLength(0);
    mMatrices.setLength(0);
    if (mPoints.length() != vertexCount || mNormals.length() != vertexCount || mFaceIndices.length() != cornerCount) {
        // Points left behind here would make the next call take the mesh for loaded.
        clearArrays();
        mLoadFailed = true;
        return false;
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        const CtmVector v = ctmVertex(mesh.vertices, static_cast<uint32_t>(i));
        mPoints[i] = RkGePoint(v.x, v.y, v.z);
    }
    // The reader's indices start at 0 and the drawn ones at 1, so a triangle 0, 1, 2 is stored as
    // 1, 2, 3.
    for (int32_t i = 0; i < cornerCount; ++i) mFaceIndices[i] = static_cast<int32_t>(mesh.indices[i]) + 1;
    if (mesh.normals.empty()) {
        const std::vector<CtmVector> normals = ctmVertexNormals(mesh);
        for (int32_t i = 0; i < vertexCount; ++i) mNormals[i] = RkGePoint(normals[i].x, normals[i].y, normals[i].z);
    } else {
        for (int32_t i = 0; i < vertexCount; ++i) {
            const CtmVector n = ctmVertex(mesh.normals, static_cast<uint32_t>(i));
            mNormals[i] = RkGePoint(n.x, n.y, n.z);
        }
    }
    return true;
}

int HvSpCtm::subWorldDraw(RkGiWorldDraw* draw) {
    if (!draw) return 1;
    // The material is set before any geometry call so that it applies to the mesh that follows.
    if (RkGiSubEntityTraits* traits = draw->subEntityTraits()) traits->setMaterial(MaterialTextureTableRecordId());
    RkGiWorldGeometry* geometry = draw->worldGeometry();
    if (!geometry) return 1;
    if (LoadMesh())
        geometry->revitConstrainedMesh(mPoints, mNormals, mFaceIndices);
    else
        geometry->ctmMesh(mModelPath.c_str());
    return 1;
}

/*
 * Writes the meshes of the working drawing as readable text and as OpenCTM data. WriteMeshDump
 * opens each entity in turn: multi-meshes go through dumpSubMesh, which fills the text and a
 * DumpMesh together, and other entities through collectDrawnMeshes, which takes what the graphics
 * system drew. Everything is gathered in memory first, and the three files are written only after
 * the last entity is closed. Broken indices stay visible in the text, while isWhole keeps such
 * meshes away from the encoder.
 */
#include "viewer/shell/MeshDump.h"

#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/common/FileUtilities.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "database/RkEntityGraphInfo.h"
#include "platform/os/FileReplace.h"
#include "platform/os/IniFile.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <openctm.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One mesh as OpenCTM takes it.
struct DumpMesh {
    // Three floats a point and three indices a triangle: 8 points and 12 triangles give 24 floats
    // and 36 indices.
    std::vector<float> vertices;
    std::vector<CTMuint> indices;

    void addPoint(const RkGePoint& point) {
        vertices.insert(vertices.end(), {float(point.x), float(point.y), float(point.z)});
    }
    // At least one whole triangle, every corner one of the points.
    bool isWhole() const {
        const size_t vertexCount = vertices.size() / 3;
        if (indices.size() < 3 || indices.size() % 3 != 0) return false;
        // The encoder gets raw arrays, so an index past the last point must be caught here. With 8
        // points, 7 passes and 8 does not.
        for (CTMuint index : indices)
            if (index >= vertexCount) return false;
        return true;
    }
};

// OpenCTM calls this with successive pieces of the file and takes a returned count smaller than
// `size` as a write error, so the full size is returned.
CTMuint CTMCALL appendDumpBytes(const void* buffer, CTMuint size, void* userData) {
    static_cast<std::string*>(userData)->append(static_cast<const char*>(buffer), size);
    return size;
}

// The mesh in the CTM format; empty when it cannot be encoded.
std::string encodeDumpMesh(const DumpMesh& mesh) {
    std::string bytes;
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    if (!context) return {};
    // For export the context refers to the caller's arrays instead of copying them, so `mesh` must
    // stay unchanged until the save is done.
    ctmDefineMesh(context, mesh.vertices.data(), CTMuint(mesh.vertices.size() / 3), mesh.indices.data(),
                  CTMuint(mesh.indices.size() / 3), nullptr);
    ctmSaveCustom(context, appendDumpBytes, &bytes);
    // The error is read once for both calls above and before the context is freed. Bytes of a
    // failed save are dropped, so no half mesh reaches the file.
    const bool encoded = ctmGetError(context) == CTM_NONE;
    ctmFreeContext(context);
    return encoded ? bytes : std::string();
}

// Appends the whole meshes to the CTM file; false when writing failed or
// the file is one the user made read-only (it is kept as it is).
bool appendDumpMeshes(const fs::path& file, const std::vector<DumpMesh>& meshes) {
    // All meshes are encoded before the file is touched: with nothing to write, no empty file is
    // created and the result is still true. Several meshes simply follow one another in the file.
    std::string bytes;
    for (const DumpMesh& mesh : meshes)
        if (mesh.isWhole()) bytes += encodeDumpMesh(mesh);
    if (bytes.empty()) return true;
    if (platform::isReadOnlyFile(file)) return false;
    StdioFile out = OpenStdioFile(file, "ab");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // The close comes first in the condition so that it also runs after a short write; its own
    // result counts because buffered bytes may only reach the disk then.
    return CloseStdioFile(out) && written;
}

void appendDumpNumber(std::string& text, double value) {
    // Room for any finite double with three decimals (309 digits before the
    // point at most): a point far out is written whole, never as the
    // buffer's unwritten bytes.
    char number[std::numeric_limits<double>::max_exponent10 + 8];
    const auto result = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 3);
    text.append(number, result.ptr);
}

void appendDumpLine(std::string& text, int position, const std::vector<int32_t>& values) {
    text += std::to_string(position);
    text += '\t';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(values[i]);
    }
    text += '\n';
}

// The sub-mesh's three text blocks; its CTM mesh into `mesh`.
void dumpSubMesh(HvSpTriMesh& part, std::string& text, DumpMesh& mesh) {
    const KtArray<RkGePoint*>& points = part.PointArray();
    text += "--KtGePoint3dPtrArray\n";
    for (int32_t i = 0; i < points.length(); ++i) {
        // A null entry is written as a default point instead of being skipped; otherwise every
        // later point would move down one position and the face indices would name the wrong
        // corners.
        const RkGePoint point = points[i] ? *points[i] : RkGePoint();
        text += std::to_string(i);
        text += '\t';
        appendDumpNumber(text, point.x);
        text += ", ";
        appendDumpNumber(text, point.y);
        text += ", ";
        appendDumpNumber(text, point.z);
        text += ";\n";
        mesh.addPoint(point);
    }
    const KtArray<int>& flat = part.GetFaceIndexArray();
    text += "--KtGePoint3dPtrArray\n";
    for (int32_t i = 0; i < flat.length(); ++i) {
        appendDumpLine(text, i, {flat[i]});
        // The text keeps a negative index as it is, but the mesh gets the point count in its
        // place, the first index out of range. With 8 points, -1 becomes 8, and isWhole then
        // rejects the mesh.
        mesh.indices.push_back(CTMuint(flat[i] < 0 ? points.length() : flat[i]));
    }
    // The faces go to the text only; the CTM mesh is built from the flat indices above, so the two
    // lists can be compared.
    const KtArray<tagGeIndex3*>& faces = part.FaceIndexArray();
    text += "--KtGePoint3dPtrArray\n";
    for (int32_t i = 0; i < faces.length(); ++i) {
        const tagGeIndex3 face = faces[i] ? *faces[i] : tagGeIndex3();
        appendDumpLine(text, i, {face.v[0], face.v[1], face.v[2]});
    }
}

// The parts of the geometry the graphics system drew for the entity.
void collectDrawnMeshes(RkDbEntity* entity, std::vector<DumpMesh>& meshes) {
    RkEntityGraphInfo info;
    if (!CollectSceneGeometry(entity, {}, info)) return;
    // Geometry parts count from 1 here, unlike the sub-meshes of a multi-mesh, which count from 0.
    for (int part = 1; part <= info.GetSubNumGeo(); ++part) {
        KtArray<RkGePoint> points;
        KtArray<int32_t> indices;
        info.GetGeoPointsArrbyNum(part, points);
        info.GetGeoVertexIndexListbyNum(part, indices);
        DumpMesh mesh;
        for (int32_t i = 0; i < points.length(); ++i) mesh.addPoint(points[i]);
        for (int32_t i = 0; i < indices.length(); ++i)
            mesh.indices.push_back(CTMuint(indices[i] < 0 ? points.length() : indices[i]));
        meshes.push_back(std::move(mesh));
    }
}

}  // namespace

bool WriteMeshDump(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return false;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::string text;
    std::vector<DumpMesh> subMeshes;
    std::vector<DumpMesh> drawnMeshes;
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) != Vand::eOk || !object) continue;
        // Multi-meshes are tested first, so their stored sub-meshes are dumped and not their drawn
        // geometry as well.
        if (HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(object)) {
            for (int part = 0; part < multi->GetSubNum(); ++part) {
                HvSpTriMesh* subMesh = multi->GetSubMesh(part);
                if (!subMesh) continue;
                subMeshes.emplace_back();
                dumpSubMesh(*subMesh, text, subMeshes.back());
            }
        } else if (RkDbEntity* entity = RkDbEntity::cast(object)) {
            collectDrawnMeshes(entity, drawnMeshes);
        }
        object->close();
    }
    // Each result is kept in its own variable so that a failure in one file does not stop the
    // other two from being written.
    const bool textWritten = platform::writeFileReplacing(folder / kMeshDumpTextFile, text);
    const bool subMeshesWritten = appendDumpMeshes(folder / kMeshDumpMultiMeshFile, subMeshes);
    const bool drawnWritten = appendDumpMeshes(folder / kMeshDumpEntityFile, drawnMeshes);
    return textWritten && subMeshesWritten && drawnWritten;
}

/*
 * Turns one entity at a time into meshes for the package writer and, alongside, into a JSON entry
 * that tells how each mesh is placed and coloured. ExportEntityGeometry picks one of three routes
 * by casting the entity (multi-mesh, triangle mesh, otherwise as drawn) and then adds its outline
 * parts. Each route fills an ExportMesh and ends in writeMesh, the one place where writer, entry,
 * counter and byte count advance together. Counter and byte count belong to the caller and come in
 * by reference, so the numbering can run on from one entity to the next. The collector that
 * replaces the scene-node route is state shared by the whole process.
 */
#include "viewer/MFQ/QmfExportGeometry.h"

#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfFormat.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include "database/HvApInterface.h"
#include "database/HvDbEntity.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkEntityGraphInfo.h"
#include "database/RkGsNode.h"
#include "database/RkImage.h"
#include "database/RkTextureValues.h"
#include "geometry/RkGeMatrix.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr char kExportGeometrySource[] = "MFQ/QmfExportGeometry.cpp";

// The transparency value an entity holds when none was set.
constexpr uint16_t kUnsetTransparency = 0xFFFF;

// The collector lives in a function-local static, so it exists from the first call on, whatever
// order other globals start up in. It is handed out by reference because SetSceneGeometryCollector
// replaces it in place.
SceneGeometryCollector& sceneGeometryCollector() {
    static SceneGeometryCollector collector;
    return collector;
}

// The built-in collector: the geometry the entity's scene node drew, its
// triangles as sub-geometries and its lines as outline parts.
bool collectFromSceneNode(RkDbEntity* entity, const std::wstring& imageFolder, RkEntityGraphInfo& info) {
    RkGsNode* node = entity->gsNode();
    RkEntityGraphInfo* drawn = nullptr;
    if (!node || !node->collectGraphInfo(drawn, imageFolder.c_str()) || !drawn) return false;
    // The drawn data goes into the caller's object first, since the steps below change that
    // object: its outline is emptied and then refilled from the node's line segments. Clearing
    // after collecting would lose those lines.
    info = *drawn;
    // The entity's own outline travels from its drawing data; here only the lines it drew.
    info.ClearOutLine();
    node->collectLineSegments(info);
    // Either kind is enough: a drawing made of lines alone has no sub-geometry and still counts as
    // collected.
    return info.GetSubNumGeo() > 0 || info.GetSubOutLineNumGeo() > 0;
}

// One mesh on its way to the writer.
struct ExportMesh {
    // Coordinates lie flat, three floats a vertex, so vertex v starts at 3 * v and twelve floats
    // are four vertices. Normals follow the same layout; texture coordinates take two floats a
    // vertex.
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    std::vector<float> normals;  // empty: none
    std::vector<float> uvs;      // empty: none
    std::string textureFileName;

    uint32_t vertexCount() const { return static_cast<uint32_t>(vertices.size() / 3); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
    // True when the mesh has a triangle and every corner names one of its vertices.
    bool storable() const {
        if (indices.empty()) return false;
        for (uint32_t index : indices) {
            // Vertices count from 0, so with 4 vertices the index 3 passes and 4 fails. One bad
            // index turns down the whole mesh, not just its triangle.
            if (index >= vertexCount()) return false;
        }
        return true;
    }
    void addVertex(const RkGePoint& p) {
        vertices.insert(vertices.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
};

// Makes the name that SplitGeometryMemberName takes apart on import: file "3", counter 5 and kind
// 0 give "3-5-0". The import splits at the first dash, so a file name must not contain one.
std::string memberKey(const std::string& fileName, uint32_t counter, int kind) {
    return fileName + "-" + std::to_string(counter) + "-" + std::to_string(kind);
}

// Hands the mesh to the writer and enters its member; false (nothing entered)
// when the mesh cannot be stored.
bool writeMesh(int64_t& byteCount, const ExportMesh& mesh, CrkPublishQMF& writer, const std::string& fileName,
               Json::Value& entityEntry, int kind, Json::Value member, uint32_t& subElementCounter) {
    // The check comes before anything is changed, so a refused mesh leaves the counter where it
    // was and the next mesh takes the same number.
    if (!mesh.storable()) {
        WritePropertyImportLog(kExportGeometrySource, __LINE__, kLogWarning,
                               L"跳过没有完整三角形的网格：" + AnsiToWideString(fileName));
        return false;
    }
    // Missing normals and texture coordinates are passed as an explicit null, because data() of an
    // empty vector need not be null.
    writer.AppendMesh(fileName, mesh.vertexCount(), mesh.vertices.data(), mesh.indices.data(), mesh.triangleCount(),
                      mesh.normals.empty() ? nullptr : mesh.normals.data(),
                      mesh.uvs.empty() ? nullptr : mesh.uvs.data(), mesh.textureFileName);
    // The name takes the counter as it stood for the mesh just appended; stepping it first would
    // name the following position. On a fresh entry, which is a null value, this access also turns
    // it into an object.
    entityEntry["Subcid"][memberKey(fileName, subElementCounter, kind)] = std::move(member);
    ++subElementCounter;
    // 4 vertices and 2 triangles add 32 * 4 + 12 * 2 = 152 bytes. The constants are 64-bit, so the
    // products do not wrap at 32 bits.
    byteCount += kExportBytesPerVertex * mesh.vertexCount() + kExportBytesPerTriangle * mesh.triangleCount();
    return true;
}

// The matrix is written transposed and ParseTransformText transposes it back, so both ends have to
// change together. "Trs" is a list because the import places the mesh once for each text in it;
// the export enters exactly one.
Json::Value meshMember(const std::string& materialKey, RkGeMatrix matrix, const std::string& typeCode) {
    Json::Value member(Json::objectValue);
    member["Mid"] = materialKey;
    Json::Value placements(Json::arrayValue);
    placements.append(MakeTransformText(matrix.transposeIt()));
    member["Trs"] = placements;
    member["Etp"] = typeCode;
    member["Stp"] = "";
    return member;
}

std::string addEntityMaterial(CrkPublishQMF& writer, const RkDbEntity& source, const std::string& textureFileName) {
    return writer.AddMaterial(EntityColourText(source), textureFileName, source.ReFlex(), EntityOpacity(source), 0.0f,
                              0.0f, 0.0f, 0.0f, 0.0);
}

// The texture file name of an image name (its last path piece) when it can
// name a file of the Images folder; empty otherwise.
std::wstring plainTextureName(const std::wstring& imageName) {
    // The check refuses more than separators: "a..b.png" holds ".." and gives an empty text. The
    // mesh is then still exported, only without a texture name.
    std::wstring name = GetFileNamePart(imageName);
    return qmf::IsPlainFileName(name) ? name : std::wstring();
}

// The texture of a triangle mesh: unit 0 of its material-texture record gives
// the coordinates (at most one pair a vertex, the rest 0) and the texture
// record the image, which is saved into the Images folder.
void readTriMeshTexture(HvSpTriMesh* mesh, CrkPublishQMF& writer, ExportMesh& out) {
    // Must run after the points are in `out`, because the size of the coordinate list follows from
    // the vertex count. Both early returns leave the list empty, which stands for a mesh without
    // texture.
    if (mesh->MaterialTextureTableRecordId().isPtNULL()) return;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbObject(object, mesh->MaterialTextureTableRecordId(), KtDb::kForRead, false) != Vand::eOk) return;
    HvDbMaterialTextureTableRecord* record = HvDbMaterialTextureTableRecord::cast(object);
    // A record of another type makes the cast null and skips the texture, but the object was
    // opened all the same, so it is still closed at the end.
    RkDbTextureUnit* unit = record ? record->getTextureUnit(0) : nullptr;
    if (unit) {
        // With 4 vertices and 3 pairs the list gets 8 floats, the last two staying 0. A null pair
        // is left at 0 rather than dropped, so the pairs after it keep their vertex; pairs beyond
        // the vertex count are cut off.
        out.uvs.assign(2 * static_cast<std::size_t>(out.vertexCount()), 0.0f);
        const KtArray<vec2d*>& coords = unit->TextureCoordArray();
        const int32_t pairs = std::min<int32_t>(coords.length(), static_cast<int32_t>(out.vertexCount()));
        for (int32_t i = 0; i < pairs; ++i) {
            if (!coords[i]) continue;
            out.uvs[2 * i] = static_cast<float>(coords[i]->x);
            out.uvs[2 * i + 1] = static_cast<float>(coords[i]->y);
        }
        RkDbObject* textureObject = nullptr;
        if (hvdbOpenRkDbObject(textureObject, unit->GetTextureTdId(), KtDb::kForRead, false) == Vand::eOk) {
            HvDbTextureTableRecord* texture = HvDbTextureTableRecord::cast(textureObject);
            RkImage* image = texture ? texture->LoadTexResource() : nullptr;
            // The coordinates read above stay even when there is no image or no usable name; only
            // the texture name and the saved file are missing then.
            const std::wstring name = image ? plainTextureName(image->FileName()) : std::wstring();
            if (!name.empty()) {
                out.textureFileName = WideToAnsiString(name);
                // The image is saved while the texture record that loaded it is still open. Mesh
                // and file carry the same name in two encodings.
                image->saveImageToNative((writer.GetImagesFolder() / platform::wideToUtf8(name)).string());
            }
            textureObject->close();
        }
    }
    object->close();
}

// The outline parts of `info` as line meshes whose triangles are (a, b, b),
// each placed by its own matrix times `matrix`.
void exportLineParts(int64_t& byteCount, const RkEntityGraphInfo& info, const RkGeMatrix& matrix, CrkPublishQMF& writer,
                     const std::string& fileName, Json::Value& entityEntry, const std::string& entityId,
                     const std::string& typeCode, uint32_t& subElementCounter) {
    for (int part = 1; part <= info.GetSubOutLineNumGeo(); ++part) {
        KtArray<RkGePoint> points;
        RkGeMatrix placed;
        info.GetGeoOutLineData(part, points, placed);
        placed *= matrix;
        ExportMesh mesh;
        // Points come in pairs, each a segment of its own: four points give vertices 0 to 3 and
        // the triangles (0, 1, 1) and (2, 3, 3). A last point without a partner is left out, and a
        // part with fewer than two points has no triangle, so writeMesh refuses it.
        for (int32_t i = 1; i < points.length(); i += 2) {
            const uint32_t first = mesh.vertexCount();
            mesh.addVertex(points[i - 1]);
            mesh.addVertex(points[i]);
            mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 1});
        }
        // An entity that draws lines only is known by them.
        if (writeMesh(byteCount, mesh, writer, fileName, entityEntry, 1, meshMember("", placed, typeCode),
                      subElementCounter))
            entityEntry["Id"] = entityId;
    }
}

}  // namespace

// The former collector is given back so that a caller can install it again later. An empty one is
// a valid value here and brings back the built-in route.
SceneGeometryCollector SetSceneGeometryCollector(SceneGeometryCollector collector) {
    return std::exchange(sceneGeometryCollector(), std::move(collector));
}

bool CollectSceneGeometry(RkDbEntity* entity, const std::wstring& imageFolder, RkEntityGraphInfo& info) {
    if (!entity) return false;
    const SceneGeometryCollector& collector = sceneGeometryCollector();
    return collector ? collector(entity, imageFolder, info) : collectFromSceneNode(entity, imageFolder, info);
}

std::string MakeTransformText(const RkGeMatrix& matrix) {
    const double* values = matrix;
    std::string text;
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so the buffer suffices and the result needs no error check. to_chars
    // ignores the locale, so a decimal comma cannot mix with the separating ones.
    char number[400];
    for (int i = 0; i < 16; ++i) {
        if (i > 0) text += ',';
        const auto result = std::to_chars(number, number + sizeof number, values[i], std::chars_format::fixed, 6);
        text.append(number, result.ptr);
    }
    return text;
}

std::string EntityColourText(const RkDbEntity& entity) {
    const HvDbCmColor& colour = entity.color();
    // Six digits and the closing zero need 7 bytes. Red comes first: red 255, green 128 and blue 0
    // give "FF8000".
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    return text;
}

float EntityOpacity(const RkDbEntity& entity) {
    // The unset mark has to be replaced before the division, since 65535 / 100 would give an
    // opacity of about -654. A transparency of 30 gives 0.7.
    const uint16_t transparency = entity.transparency() == kUnsetTransparency ? 0 : entity.transparency();
    return static_cast<float>(1.0 - transparency / 100.0);
}

void ExportEntityGeometry(int64_t& byteCount, RkDbEntity* entity, CrkPublishQMF& writer, const std::string& fileName,
                          Json::Value& groupEntry, uint32_t& subElementCounter) {
    if (!entity) return;
    std::wstring guid;
    std::wstring typeCode;
    ReadXDataText(entity, kGuidApplication, guid);
    ReadXDataText(entity, L"EntTypeCode", typeCode);
    const std::string entityId = WideToAnsiString(guid);
    const std::string typeCodeText = WideToAnsiString(typeCode);

    HvDbEntity* graphics = HvDbEntity::cast(entity);
    const RkGeMatrix entityMatrix = graphics ? graphics->GetHvDbShapeEntityMartix() : RkGeMatrix();
    // Filled by the first mesh that is written. The import logs and passes over an entry without
    // "Subcid", which is what an entity without meshes leaves behind.
    Json::Value entityEntry;
    if (HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(entity)) {
        // The package shows each part as the view draws it: a lone plain part
        // in the multi-mesh's look, whatever colour the part itself holds.
        const RkDbEntity* look = multi->PartsShowOwnLook() ? nullptr : multi;
        for (int i = 0; i < multi->GetSubNum(); ++i) {
            HvSpTriMesh* part = multi->GetSubMesh(i);
            if (!part) continue;
            RkGeMatrix matrix = part->GetHvDbShapeMartix();
            // The product is part matrix times entity matrix, the same order as for drawn and
            // outline parts. Swapping the factors would place the part elsewhere unless the two
            // happen to commute.
            matrix *= entityMatrix;
            ExportTriMeshGeometry(byteCount, part, matrix, writer, fileName, entityEntry, entityId, typeCodeText,
                                  subElementCounter, look);
        }
    } else if (HvSpTriMesh* mesh = HvSpTriMesh::cast(entity)) {
        ExportTriMeshGeometry(byteCount, mesh, entityMatrix, writer, fileName, entityEntry, entityId, typeCodeText,
                              subElementCounter);
    } else {
        ExportDrawnGeometry(byteCount, entity, entityMatrix, writer, fileName, entityEntry, entityId, typeCodeText,
                            subElementCounter);
    }
    // Runs after all three routes, so these members are numbered last. For an entity exported as
    // drawn, the built-in collector has cleared this outline from its own result, which keeps it
    // from being written twice.
    if (const RkEntityGraphInfo* outline = graphics ? graphics->GetEntityGeoInfo() : nullptr) {
        exportLineParts(byteCount, *outline, entityMatrix, writer, fileName, entityEntry, entityId, typeCodeText,
                        subElementCounter);
    }
    groupEntry["Eles"].append(entityEntry);
}

void ExportTriMeshGeometry(int64_t& byteCount, HvSpTriMesh* mesh, RkGeMatrix matrix, CrkPublishQMF& writer,
                           const std::string& fileName, Json::Value& entityEntry, const std::string& entityId,
                           const std::string& typeCode, uint32_t& subElementCounter, const RkDbEntity* look) {
    if (!mesh) return;
    ExportMesh out;
    const KtArray<RkGePoint*>& points = mesh->PointArray();
    // A null point becomes the origin instead of being left out, because dropping it would shift
    // each later vertex and make the face indices name the wrong ones.
    for (int32_t i = 0; i < points.length(); ++i) out.addVertex(points[i] ? *points[i] : RkGePoint(0, 0, 0));
    const int32_t triangles = mesh->FaceIndexArray().length();
    const KtArray<int>& faces = mesh->GetFaceIndexArray();
    // Takes whole triangles only, and no more than the mesh declares: 2 triangles with 7 indices
    // give min(6, 6) = 6, with 5 indices min(6, 3) = 3.
    const int32_t indexCount = std::min<int32_t>(3 * triangles, faces.length() / 3 * 3);
    // A negative index turns into a huge unsigned value, -1 into 4294967295, which storable then
    // refuses.
    for (int32_t i = 0; i < indexCount; ++i) out.indices.push_back(static_cast<uint32_t>(faces[i]));
    readTriMeshTexture(mesh, writer, out);

    // Has to follow readTriMeshTexture, which fills in the texture name that goes into the
    // material.
    const std::string materialKey = addEntityMaterial(writer, look ? *look : *mesh, out.textureFileName);
    if (writeMesh(byteCount, out, writer, fileName, entityEntry, 0, meshMember(materialKey, matrix, typeCode),
                  subElementCounter))
        entityEntry["Id"] = entityId;
}

void ExportDrawnGeometry(int64_t& byteCount, RkDbEntity* entity, RkGeMatrix matrix, CrkPublishQMF& writer,
                         const std::string& fileName, Json::Value& entityEntry, const std::string& entityId,
                         const std::string& typeCode, uint32_t& subElementCounter) {
    auto info = std::make_unique<RkEntityGraphInfo>();
    // Nothing drawn is no error: the entry stays as it is, and ExportEntityGeometry still adds the
    // entity's outline.
    if (!CollectSceneGeometry(entity, TextOfPath(writer.GetImagesFolder()) + L"/", *info)) return;
    for (int part = 1; part <= info->GetSubNumGeo(); ++part) {
        KtArray<RkGePoint> points;
        KtArray<int32_t> indices;
        KtArray<RkGePoint> normals;
        info->GetGeoPointsArrbyNum(part, points);
        info->GetGeoVertexIndexListbyNum(part, indices);
        info->GetGeoNormalArraybyNum(part, normals);

        ExportMesh out;
        for (int32_t i = 0; i < points.length(); ++i) out.addVertex(points[i]);
        const int32_t indexCount = indices.length() / 3 * 3;
        for (int32_t i = 0; i < indexCount; ++i) out.indices.push_back(static_cast<uint32_t>(indices[i]));
        // Each vertex gets a normal, (0, 0, 0) where none was drawn, so these meshes are written
        // with normals even if the part gave none. Surplus normals are dropped.
        out.normals.assign(out.vertices.size(), 0.0f);
        for (int32_t i = 0; i < std::min(normals.length(), points.length()); ++i) {
            out.normals[3 * i] = static_cast<float>(normals[i].x);
            out.normals[3 * i + 1] = static_cast<float>(normals[i].y);
            out.normals[3 * i + 2] = static_cast<float>(normals[i].z);
        }
        wchar_t* imageName = nullptr;
        if (info->GetGeoImageNamebyNum(part, imageName) && imageName) {
            // The name arrives as an array that has to be freed here; the array form of unique_ptr
            // releases it with delete[] at the end of the block.
            const std::unique_ptr<wchar_t[]> owned(imageName);
            KtArray<RkGePoint2d> coords;
            info->GetGeoTextureArraybyNum(part, coords);
            // Only a part with an image name gets texture coordinates. Vertices beyond the
            // coordinates it has stay at (0, 0).
            out.uvs.assign(2 * static_cast<std::size_t>(points.length()), 0.0f);
            for (int32_t i = 0; i < std::min(coords.length(), points.length()); ++i) {
                out.uvs[2 * i] = static_cast<float>(coords[i].x);
                out.uvs[2 * i + 1] = static_cast<float>(coords[i].y);
            }
            out.textureFileName = WideToAnsiString(plainTextureName(owned.get()));
        }
        const std::string materialKey = addEntityMaterial(writer, *entity, out.textureFileName);
        RkGeMatrix placed;
        info->GetGeoMatrixArrbyNum(part, placed);
        placed *= matrix;
        if (writeMesh(byteCount, out, writer, fileName, entityEntry, 0, meshMember(materialKey, placed, typeCode),
                      subElementCounter))
            entityEntry["Id"] = entityId;
    }
    // The lines it drew (a drawing's lines and polylines) as line meshes.
    exportLineParts(byteCount, *info, matrix, writer, fileName, entityEntry, entityId, typeCode, subElementCounter);
}

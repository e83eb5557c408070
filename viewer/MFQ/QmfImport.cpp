/*
 * Brings a package into the working database. ImportQmfFile loads it and walks the metadata from
 * group to element to sub-mesh; each element becomes one multi-mesh, its OpenCTM meshes turned
 * into placed triangle meshes or outlines. Elements whose GUID was taken are collected in a map on
 * the way. Only after that walk can the package database be rewritten to the new GUIDs, and only
 * then do the type codes find their entities by GUID. At the end the frame is handed the tree, the
 * viewpoints and the property file.
 */
#include "viewer/MFQ/QmfImport.h"

#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/ImportPackageViewpoints.h"
#include "viewer/MFQ/QmfFormat.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/PlacementGeometry.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/JsonText.h"
#include "viewer/shell/FrameMessages.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/RkGePoint2d.h"
#include "geometry/RkGeMatrix.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <openctm.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The source name and lines under which the application log has always
// shown these entries.
constexpr char kImportSource[] = "RkBimImportFile";
constexpr int kLogLineStart = 79;
constexpr int kLogLineNullElement = 126;
constexpr int kLogLineMissingMesh = 152;
constexpr char kImportOwnSource[] = "MFQ/QmfImport.cpp";

constexpr uint32_t kWhite = 0xFFFFFF;
// Colours are packed with the first pair of a "RRGGBB" text in the lowest byte, as colourOfText
// does, so this value equals the text "A0FFC0". It applies, with the transparency below, when no
// material is found for a mesh.
constexpr uint32_t kNoMaterialColour = 0xC0FFA0;
constexpr uint16_t kNoMaterialTransparency = 30;
constexpr double kImportTextureScale = 40.0;
constexpr double kLeastTextureScale = 1e-6;
constexpr uint32_t kOutlineKind = 1;
constexpr const wchar_t* kDatabaseFailure = L"读取QMF数据库失败";

std::wstring wideOfGbk(const std::string& text) { return AnsiToWideString(text); }

// One mesh as OpenCTM holds it.
struct PackageMesh {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    // The pointers lead into arrays that the OpenCTM context owns. Nothing is copied, so a
    // PackageMesh must not be used once its context is freed.
    const float* vertices = nullptr;
    const uint32_t* indices = nullptr;
    const float* uvs = nullptr;  // null: no texture coordinates

    RkGePoint vertex(uint32_t i) const { return RkGePoint(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]); }
};

PackageMesh meshOfContext(void* context) {
    auto* ctm = static_cast<CTMcontext>(context);
    PackageMesh mesh;
    mesh.vertexCount = ctmGetInteger(ctm, CTM_VERTEX_COUNT);
    mesh.triangleCount = ctmGetInteger(ctm, CTM_TRIANGLE_COUNT);
    mesh.vertices = ctmGetFloatArray(ctm, CTM_VERTICES);
    mesh.indices = ctmGetIntegerArray(ctm, CTM_INDICES);
    // Asking OpenCTM for a UV map the mesh lacks is an error, so the count is checked first. The
    // null pointer left otherwise is what addTriangles tests before it sets a picture or
    // coordinates.
    if (ctmGetInteger(ctm, CTM_UV_MAP_COUNT) > 0) mesh.uvs = ctmGetFloatArray(ctm, CTM_UV_MAP_1);
    return mesh;
}

// The placements of a sub-mesh, each times the insert matrix; a placement
// that is not 16 numbers is skipped with a log line.
std::vector<RkGeMatrix> placementsOf(const Json::Value& member, const std::string& memberName) {
    std::vector<RkGeMatrix> placements;
    const Json::Value* list = JsonMember(member, "Trs");
    // No list means no placement, and a mesh without a placement is not added to the multi-mesh at
    // all.
    if (!list || !list->isArray()) return placements;
    for (const Json::Value& text : *list) {
        RkGeMatrix matrix;
        if (!ParseTransformText(JsonString(&text), matrix)) {
            WritePropertyImportLog(kImportOwnSource, __LINE__, kLogWarning,
                                   L"放置矩阵无效，已跳过：" + wideOfGbk(memberName));
            continue;
        }
        placements.push_back(matrix * g_insertMatrix);
    }
    return placements;
}

void addOutline(HvMulSpTriMesh& multi, const PackageMesh& mesh, const Json::Value& member,
                const std::string& memberName) {
    KtArray<RkGePoint> points;
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const uint32_t* corner = mesh.indices + 3 * t;
        // Undoes the export's (a, b, b) form: a triangle whose last two corners differ is no line
        // and is passed over, as is one that names a missing vertex. The third corner needs no
        // range check because it equals the second. Triangles (0, 1, 1) and (2, 3, 3) give four
        // points, two a segment.
        if (corner[1] != corner[2] || corner[0] >= mesh.vertexCount || corner[1] >= mesh.vertexCount) continue;
        points.append(mesh.vertex(corner[0]));
        points.append(mesh.vertex(corner[1]));
    }
    for (RkGeMatrix& matrix : placementsOf(member, memberName)) multi.SetEntityInfoOutLine(matrix, points);
    // The lines come from what the exported entity showed (a drawing's
    // lines, a shown outline): they are shown again.
    if (!points.isEmpty()) multi.IsShowOutLine(true);
}

// The colour value of a "RRGGBB" text; a field that is no hexadecimal pair reads as 0.
uint32_t colourOfText(const std::string& text) {
    uint32_t colour = 0;
    // "FF8000" gives 0xFF, then 0x80 << 8, then 0, together 0x0080FF. A short text fills only the
    // fields it has, so "FF80" gives the same value.
    for (int field = 0; field < 3 && 2 * static_cast<std::size_t>(field) + 2 <= text.size(); ++field) {
        unsigned value = 0;
        const char* first = text.data() + 2 * field;
        const auto result = std::from_chars(first, first + 2, value, 16);
        // from_chars stops at the first character that is no digit, so "1G" reads as 1 with a
        // character left over; comparing the end pointer catches this. The loop ends there, so the
        // fields after a bad one stay 0 as well.
        if (result.ec != std::errc() || result.ptr != first + 2) break;
        colour |= value << (8 * field);
    }
    return colour;
}

void addTriangles(HvMulSpTriMesh& multi, const PackageMesh& mesh, const MaterialData* material,
                  const fs::path& imagesFolder, const Json::Value& member, const std::string& memberName) {
    const auto vertexCount = static_cast<int32_t>(mesh.vertexCount);
    const auto triangleCount = static_cast<int32_t>(mesh.triangleCount);
    // Normals stored in the package are not read; these are worked out anew from points and faces,
    // three floats a vertex.
    std::vector<float> normals(3 * static_cast<std::size_t>(mesh.vertexCount));
    ComputeVertexNormals(vertexCount, triangleCount, mesh.vertices, mesh.indices, normals.data());
    // The mesh's lists are filled straight from OpenCTM's arrays, with no
    // list of points or indices made in between.
    auto prototype = std::make_unique<HvSpTriMesh>();
    prototype->FaceIndexArray(mesh.indices, triangleCount);
    prototype->PointArray(mesh.vertices, vertexCount);
    prototype->NormalIndexArray(normals.data(), vertexCount);

    uint32_t colour = kNoMaterialColour;
    uint16_t transparency = kNoMaterialTransparency;
    if (material) {
        const std::wstring image = wideOfGbk(material->Imp);
        if (mesh.uvs && !image.empty()) {
            const fs::path imagePath = imagesFolder / platform::wideToUtf8(image);
            std::error_code ec;
            // The name is checked before the file system is asked about the path built from it. A
            // refused name or a missing file leaves the mesh with its plain colour, and only the
            // refused name is logged.
            if (!qmf::IsPlainFileName(image)) {
                WritePropertyImportLog(kImportOwnSource, __LINE__, kLogWarning, L"贴图名称无效：" + image);
            } else if (fs::is_regular_file(imagePath, ec)) {
                prototype->ResetImagePath(DistinctTexturePicture(TextOfPath(imagePath)).c_str(), kImportTextureScale);
            }
        }
        colour = colourOfText(material->Col);
        transparency = TransparencyOfOpacity(material->Tra);
    }
    prototype->setColor(colour);
    // The multi-mesh takes the look of each surface in turn, so the last one handled decides it.
    // An element with outlines only keeps the white set in importElement.
    multi.setColor(colour);
    prototype->setTransparency(transparency);
    multi.setTransparency(transparency);
    if (mesh.uvs) {
        KtArray<RkGePoint2d> coords;
        if (material) {
            // Coordinates are divided by the material's scale, so u = 2 with a scale of 4 becomes
            // 0.5. A scale of 0 or close to it cannot be divided by and counts as 1; a negative
            // one is kept, since the test looks at its size only.
            const double su = std::fabs(material->Us) <= kLeastTextureScale ? 1.0 : material->Us;
            const double sv = std::fabs(material->Vs) <= kLeastTextureScale ? 1.0 : material->Vs;
            for (uint32_t i = 0; i < mesh.vertexCount; ++i)
                coords.append(RkGePoint2d(mesh.uvs[2 * i] / su, mesh.uvs[2 * i + 1] / sv));
        }
        prototype->SetCoords(coords);
    }
    // Every placement but the last takes a copy of the prototype; the last
    // takes the prototype itself, which saves copying the mesh once. A copy
    // takes the mesh only, so the entity values are set on each (a filed
    // clone could not hold meshes beyond the drawing record's 16-bit counts).
    const std::vector<RkGeMatrix> placements = placementsOf(member, memberName);
    // Read before the loop because the last round releases the prototype, which can then no longer
    // be asked. With three placements, rounds 0 and 1 copy and round 2 releases; with none, the
    // prototype is deleted on return.
    const DbObjectId textureRecord = prototype->MaterialTextureTableRecordId();
    for (std::size_t i = 0; i < placements.size(); ++i) {
        HvSpTriMesh* placed = i + 1 < placements.size() ? new HvSpTriMesh(*prototype) : prototype.release();
        placed->setColor(colour);
        placed->setTransparency(transparency);
        RkGeMatrix matrix = placements[i];
        placed->SetHvDbEntityMartix(matrix);
        placed->MaterialTextureTableRecordId(textureRecord);
        multi.AddTriMesh(placed);
    }
}

// The multi-mesh of one element; false when none of its sub-meshes was found.
bool buildElement(HvMulSpTriMesh& multi, const Json::Value& element, const std::string& groupMaterial,
                  const CrkPublishQMF& package) {
    // Relies on importElement having found "Subcid" already: the pointer is not tested again here.
    const Json::Value& members = *JsonMember(element, "Subcid");
    if (!members.isObject()) return false;
    bool found = false;
    // Byte order is not number order: "0-10-0" comes before "0-2-0". It fixes the order in which
    // parts are added and which surface sets the multi-mesh's colour last.
    for (const std::string& name : members.getMemberNames()) {  // ascending byte order
        std::string fileName;
        int32_t position = 0;
        int32_t kind = 0;
        // A name that cannot be split and a mesh that the package does not hold end alike, in a
        // null context, and only this one member is skipped.
        void* context = SplitGeometryMemberName(name, fileName, position, kind)
                            ? package.GetCtmContext(fileName, position)
                            : nullptr;
        if (!context) {
            WritePropertyImportLog(kImportSource, kLogLineMissingMesh, kLogError, wideOfGbk(name) + L"不存在");
            continue;
        }
        found = true;
        const Json::Value& member = members[name];
        const PackageMesh mesh = meshOfContext(context);
        // Outlines leave before the material is looked up, so their empty key does not fall back
        // to the group's material.
        if (kind == static_cast<int32_t>(kOutlineKind)) {
            addOutline(multi, mesh, member, name);
            continue;
        }
        std::string key = JsonString(JsonMember(member, "Mid"));
        // A surface without a key of its own takes the group's. If that finds no material either,
        // addTriangles uses its fixed colour and transparency.
        if (key.empty()) key = groupMaterial;
        addTriangles(multi, mesh, package.FindMaterial(key), package.GetImagesFolder(), member, name);
    }
    return found;
}

// Appends the element's multi-mesh to the working database and registers it
// under the element's GUID (a new GUID when that is taken or missing); a
// GUID that was taken is entered in `replaced` with the one the entity got.
void importElement(const Json::Value& element, const std::string& groupMaterial, const CrkPublishQMF& package,
                   std::map<std::wstring, std::wstring>& replaced) {
    const Json::Value* members = JsonMember(element, "Subcid");
    if (!members || members->isNull()) {
        WritePropertyImportLog(kImportSource, kLogLineNullElement, kLogWarning, L"元数据节点:NULL");
        return;
    }
    std::wstring guid = wideOfGbk(JsonString(JsonMember(element, "Id")));
    if (guid.empty()) guid = NewGuidText();
    auto multi = std::make_unique<HvMulSpTriMesh>();
    multi->setColor(kWhite);
    // Nothing has been added to the database yet, so giving up here just deletes the multi-mesh.
    if (!buildElement(*multi, element, groupMaterial, package)) return;
    DbHostApplicationServices* services = dbHostApplicationServices();
    HvDbDatabase* db = services ? services->workingDatabase() : nullptr;
    DbObjectId id;
    // The unique_ptr keeps the multi-mesh until the database has accepted it, so a failed add
    // still deletes it. After success ownership is given up, and the object is closed rather than
    // deleted.
    if (!db || db->addKtDbEntity(id, multi.get()) != Vand::eOk) return;
    multi.release()->close();
    // RegisterEntity may change `guid`, so the package's own text is kept to tell whether it did.
    const std::wstring packageGuid = guid;
    EntityGuidIndex::Instance().RegisterEntity(id, guid);
    // emplace keeps the first pair: if two elements carry the taken GUID A and get B and C, the
    // map holds only A to B.
    if (guid != packageGuid) replaced.emplace(packageGuid, guid);
    // Comes after the registration, so that the entity stores the GUID the index settled on.
    SetEntityXDataText(id, kGuidApplication, guid);
}

// Calls `visit(element, group material)` for every element of the metadata.
template <typename Visit>
void forEachElement(const Json::Value& metadata, Visit visit) {
    // The same walk serves for counting and for importing, so the total shown to the frame matches
    // the elements visited. A level that is missing or no array is passed over without a log line.
    if (!metadata.isArray()) return;
    for (const Json::Value& entry : metadata) {
        const Json::Value* groups = JsonMember(entry, "Group");
        if (!groups || !groups->isArray()) continue;
        for (const Json::Value& group : *groups) {
            const Json::Value* elements = JsonMember(group, "Eles");
            if (!elements || !elements->isArray()) continue;
            const std::string material = JsonString(JsonMember(group, "Mid"));
            for (const Json::Value& element : *elements) visit(element, material);
        }
    }
}

// A connection to the package database, bounded as qmf::BoundPackageDatabase says.
struct PackageDatabase {
    sqlite3* db = nullptr;
    // The connection uses this budget until it is closed, so both live in one object that cannot
    // be copied, and the destructor closes the connection before the budget goes. Handles hold the
    // object on the heap, which keeps the budget's address the same when a handle is moved.
    qmf::DatabaseStepBudget budget;
    PackageDatabase() = default;
    PackageDatabase(const PackageDatabase&) = delete;
    PackageDatabase& operator=(const PackageDatabase&) = delete;
    ~PackageDatabase() { sqlite3_close(db); }
    sqlite3* get() const { return db; }
};
using PackageSqliteHandle = std::unique_ptr<PackageDatabase>;

PackageSqliteHandle openPackageDatabase(const fs::path& path) {
    auto handle = std::make_unique<PackageDatabase>();
    // Without SQLITE_OPEN_CREATE a missing file is a failure and not a new, empty database. SQLite
    // can hand out a connection even when opening fails; the destructor closes that one too.
    if (sqlite3_open_v2(path.c_str(), &handle->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        platform::messageBox(kDatabaseFailure, L"", platform::MB_OK);
        return nullptr;
    }
    qmf::BoundPackageDatabase(handle->db, path, handle->budget);
    return handle;
}

bool runUpdate(sqlite3* db, const char* sql, std::initializer_list<std::string> values) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    // SQLite counts parameters from 1, so `values` must follow the order of the question marks in
    // the statement.
    int index = 1;
    for (const std::string& value : values)
        sqlite3_bind_text(statement, index++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    // The statements run here return no rows, so SQLITE_DONE is the only success. The statement is
    // finalized either way, as an open one would keep the connection from closing.
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
}

std::wstring utf8Column(sqlite3_stmt* statement, int column) {
    // A NULL column comes back as a null pointer and is read as empty text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? platform::utf8ToWide(text) : std::wstring();
}

}  // namespace

bool SplitGeometryMemberName(std::string_view name, std::string& fileName, int32_t& position, int32_t& kind) {
    // "12-5-1" gives file "12", position 5 and kind 1. The first dash ends the file name, which
    // must not be empty, and the numbers must use up the rest of the text: "12-5" and "12-5-1x"
    // both fail.
    const std::size_t firstDash = name.find('-');
    if (firstDash == 0 || firstDash == std::string_view::npos) return false;
    const char* cursor = name.data() + firstDash + 1;
    const char* end = name.data() + name.size();
    int32_t parsedPosition = 0;
    int32_t parsedKind = 0;
    auto result = std::from_chars(cursor, end, parsedPosition);
    if (result.ec != std::errc() || result.ptr == end || *result.ptr != '-') return false;
    result = std::from_chars(result.ptr + 1, end, parsedKind);
    if (result.ec != std::errc() || result.ptr != end) return false;
    // The outputs are written only once the whole name has parsed, so a failed split leaves them
    // as the caller had them.
    fileName.assign(name.substr(0, firstDash));
    position = parsedPosition;
    kind = parsedKind;
    return true;
}

bool ParseTransformText(std::string_view text, RkGeMatrix& matrix) {
    double values[16];
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 16; ++i) {
        while (cursor < end && *cursor == ' ') ++cursor;
        const auto result = std::from_chars(cursor, end, values[i]);
        // from_chars also accepts "inf" and "nan", which would spoil the whole matrix, hence the
        // test for a finite value.
        if (result.ec != std::errc() || !std::isfinite(values[i])) return false;
        cursor = result.ptr;
        while (cursor < end && *cursor == ' ') ++cursor;
        if (i < 15) {
            if (cursor == end || *cursor != ',') return false;
            ++cursor;
        }
    }
    // Anything after the sixteenth number, even a single comma, refuses the text. `matrix` is
    // unchanged in that case.
    if (cursor != end) return false;
    RkGeMatrix read;
    // The value at k = 7 goes to row 1, column 3, and the transpose below moves it to row 3,
    // column 1, undoing the one made on export.
    for (int k = 0; k < 16; ++k) read(k / 4, k % 4) = values[k];
    matrix = read.transposeIt();
    return true;
}

uint16_t TransparencyOfOpacity(float opacity) {
    const float transparency = (1.0f - opacity) * 100.0f;
    // Written as a negated comparison so that NaN, which fails every ordering test, gives 0 too.
    // An opacity of 0.75 gives 25, one of 2 gives 0 and one of -1 gives 100; fractions are cut
    // off, not rounded.
    if (!(transparency > 0.0f)) return 0;
    if (transparency >= 100.0f) return 100;
    return static_cast<uint16_t>(transparency);
}

int ImportQmfFile(const std::wstring& path, FrameMessages* frame) {
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    std::error_code ec;
    const fs::path packagePath = PathOfText(path);
    if (!fs::is_regular_file(packagePath, ec)) {
        if (frame) frame->OnProgress(-1, 0, {});
        return 1;
    }
    WritePropertyImportLog(kImportSource, kLogLineStart, kLogInfo, L"开始读取" + path);
    CrkPublishQMF package(packagePath, CrkPublishQMF::kReadMode);
    // A damaged package is refused whole: nothing of it is imported.
    if (!package.Load() && !package.LoadProblem().empty()) {
        if (frame) frame->OnProgress(-1, 0, {});
        platform::messageBox(L"无法导入文件：" + path + L"\n" + package.LoadProblem(), L"导入模型",
                             platform::MB_OK | platform::MB_ICONERROR);
        return 0;
    }
    Json::Value metadata;
    if (!ParseJsonFile(package.GetGeometryMetadataPath(), metadata)) return 0;

    int32_t elementCount = 0;
    // The first walk only counts, so that the frame has the total before the work begins. Elements
    // that importElement will skip are counted as well.
    forEachElement(metadata, [&](const Json::Value&, const std::string&) { ++elementCount; });
    if (frame) frame->OnProgress(0, elementCount, {});
    // The GUIDs this import replaced: the index's map also holds pairs of
    // earlier imports, which would rewrite this package's rows of an element
    // that only shares a GUID with an earlier package's.
    std::map<std::wstring, std::wstring> replacedHere;
    forEachElement(metadata, [&](const Json::Value& element, const std::string& groupMaterial) {
        importElement(element, groupMaterial, package, replacedHere);
    });
    if (frame) frame->OnProgress(-1, 0, {});

    const fs::path database = package.GetDatabasePath();
    const std::wstring viewpoints = ImportPackageViewpoints(database, package.GetCameraFolder());
    // Must come before the type codes are applied. A row still under its old GUID would match the
    // entity that held this GUID before the import, and the type code would go to that one.
    RewritePackageElementIds(replacedHere, database);
    ApplyPackageTypeCodes(index, database);
    if (frame) {
        frame->OnProjectXml(17, TextOfPath(package.GetElementsTreePath()));
        if (!viewpoints.empty()) frame->OnViewpointXml(viewpoints);
        frame->OnStatusText(L"正在读取实体属性，请耐心等候...");
        // Handed over after both database steps, so the rows behind this path already carry the
        // new ids.
        frame->OnPropertyFile(TextOfPath(database));
        frame->OnStatusText(L"就绪");
    }
    return 1;
}

void RewritePackageElementIds(const std::map<std::wstring, std::wstring>& replaced, const fs::path& database) {
    if (replaced.empty()) return;
    PackageSqliteHandle db = openPackageDatabase(database);
    if (!db) return;
    const auto exec = [&db](const char* sql) {
        return sqlite3_exec(db->get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // Each statement of the rewrite is bounded on its own: one budget for the
    // whole rewrite would stop a large sound package part way.
    const auto update = [&db](const char* sql, std::initializer_list<std::string> values) {
        db->budget.left = db->budget.full;
        return runUpdate(db->get(), sql, values);
    };
    // Every row is rewritten once, from its old id: a pair whose new GUID is
    // another pair's old one does not carry the row on along the chain.
    bool done = exec("BEGIN;") &&
                exec("CREATE TEMP TABLE IF NOT EXISTS ReplacedElementIds(OldId TEXT PRIMARY KEY, "
                     "NewId TEXT NOT NULL);") &&
                exec("DELETE FROM temp.ReplacedElementIds;");
    for (const auto& [oldGuid, newGuid] : replaced) {
        if (!done) break;
        done = update("INSERT OR REPLACE INTO temp.ReplacedElementIds(OldId,NewId) VALUES(?,?);",
                      {platform::wideToUtf8(oldGuid), platform::wideToUtf8(newGuid)});
    }
    const std::string group = platform::wideToUtf8(L"自定义属性");
    const std::string name = platform::wideToUtf8(L"构件ID");
    // The order of the updates matters: the property value is found through the old ElementID, so
    // it has to change before the ElementID of the same table does. With the pairs A to B and B to
    // C, a row of A ends as B, because each update looks at a row once.
    done = done &&
           update("UPDATE stdProperty SET ElementID=(SELECT NewId FROM temp.ReplacedElementIds WHERE "
                  "OldId=ElementID) WHERE ElementID IN (SELECT OldId FROM temp.ReplacedElementIds);",
                  {}) &&
           update("UPDATE ElementProperty SET PropertyValue=(SELECT NewId FROM temp.ReplacedElementIds WHERE "
                  "OldId=ElementID) WHERE ElementID IN (SELECT OldId FROM temp.ReplacedElementIds) AND "
                  "PropertyGroup=? AND PropertyName=?;",
                  {group, name}) &&
           update("UPDATE ElementProperty SET ElementID=(SELECT NewId FROM temp.ReplacedElementIds WHERE "
                  "OldId=ElementID) WHERE ElementID IN (SELECT OldId FROM temp.ReplacedElementIds);",
                  {});
    // All changes sit in one transaction, so a failure at any step takes back the earlier ones and
    // the package keeps its old ids throughout instead of a mixture.
    if (done && exec("COMMIT;")) return;
    exec("ROLLBACK;");
    WritePropertyImportLog(kImportOwnSource, __LINE__, kLogError,
                           L"改写QMF数据库的构件ID失败：" + platform::utf8ToWide(sqlite3_errmsg(db->get())));
}

void ApplyPackageTypeCodes(const EntityGuidIndex& index, const fs::path& database) {
    // Covers all entities the index knows, not only those of this import; with none registered the
    // database is not even opened.
    const std::map<std::wstring, EntityGuidIndex::Entry> entities = index.GuidMap();
    if (entities.empty()) return;
    PackageSqliteHandle db = openPackageDatabase(database);
    if (!db) return;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db->get(), "SELECT ElementID,PropertyValue FROM stdProperty where PropertyName='EntType';",
                           -1, &statement, nullptr) != SQLITE_OK) {
        WritePropertyImportLog(kImportOwnSource, __LINE__, kLogError,
                               L"读取QMF数据库的类型代码失败：" + platform::utf8ToWide(sqlite3_errmsg(db->get())));
        return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // A row whose element has no entity, for instance because none of its meshes was found, is
        // passed over.
        const auto found = entities.find(utf8Column(statement, 0));
        if (found != entities.end()) SetEntityXDataText(found->second.id, L"类型代码", utf8Column(statement, 1));
    }
    // Finalized before `db` goes out of scope, because sqlite3_close refuses a connection that
    // still has an open statement.
    sqlite3_finalize(statement);
}

// Reading a package: unpacking, the meshes of the geometry files and the
// materials.
#include "viewer/MFQ/CrkPublishQMF.h"

#include "modules/entities/CtmMeshReader.h"
#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/QmfImport.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/JsonText.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The source name and lines under which the application log has always
// recorded the loader's entries.
constexpr char kLoaderSource[] = "..\\..\\MFQ\\CrkPublishQMF";
constexpr int kLogLineMissingGeometry = 610;
constexpr int kLogLineBadMetadata = 675;
constexpr int kLogLineNoMesh = 686;
constexpr int kLogLineBadMaterials = 699;
constexpr char kLoaderOwnSource[] = "MFQ/CrkPublishQMFLoad.cpp";

// The largest geometry file the loader reads into memory.
constexpr std::uintmax_t kMaxGeometryFileBytes = std::uintmax_t{1} << 30;

// A package is read in proportion to its size: what it unpacks to, its
// metadata, the vertices and triangles its meshes decode to and those its
// placements make may each be so many times its bytes (and always the floor
// beside it), far more than real packages reach and far less than a crafted
// one asks for. Past any of them the package is refused before anything of
// it is imported.
constexpr uint64_t kUnpackedPerPackageByte = 100;
constexpr uint64_t kLeastUnpackedBytes = uint64_t{64} << 20;
constexpr uint64_t kMetadataPerPackageByte = 64;
constexpr uint64_t kLeastMetadataBytes = uint64_t{4} << 20;
constexpr uint64_t kMeshItemsPerGeometryByte = 16;
constexpr uint64_t kLeastMeshItems = uint64_t{1} << 20;
constexpr uint64_t kPlacedItemsPerPackageByte = 1024;
constexpr uint64_t kLeastPlacedItems = uint64_t{1} << 24;
// Steps of SQLite's machine per byte of the package database (and a floor)
// that a read of it may take.
constexpr uint64_t kDatabaseStepsPerByte = 256;
constexpr uint64_t kLeastDatabaseSteps = uint64_t{1} << 26;
// The tables of the package database, read by name.
constexpr const char* kPackageTables[] = {"Viewpoint", "stdProperty", "ElementProperty"};

std::wstring loaderPathText(const fs::path& path) { return platform::utf8ToWide(path.string()); }

uint64_t proportion(uint64_t bytes, uint64_t perByte, uint64_t least) {
    return std::max(least, bytes > UINT64_MAX / perByte ? UINT64_MAX : bytes * perByte);
}

uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

}  // namespace

namespace qmf {

namespace {

// Counts SQLite's machine steps against a budget; past it the query stops.
int stopPastBudget(void* budget) {
    auto* steps = static_cast<DatabaseStepBudget*>(budget);
    constexpr uint64_t kStepsPerCall = 1000;
    if (steps->left < kStepsPerCall) return 1;
    steps->left -= kStepsPerCall;
    return 0;
}

}  // namespace

void BoundPackageDatabase(sqlite3* db, const fs::path& path, DatabaseStepBudget& budget) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    budget.full = proportion(ec ? 0 : size, kDatabaseStepsPerByte, kLeastDatabaseSteps);
    budget.left = budget.full;
    sqlite3_progress_handler(db, 1000, stopPastBudget, &budget);
    // Data, not code: no trigger runs and no view is read, whatever the file holds.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

std::wstring CheckPackageDatabase(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return L"属性数据库无法打开";
    }
    DatabaseStepBudget budget{};
    BoundPackageDatabase(db, path, budget);
    std::wstring problem;
    sqlite3_stmt* statement = nullptr;
    // The schema: no views and no triggers at all; the tables the format
    // names, where present, are tables.
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master;", -1, &statement, nullptr) != SQLITE_OK) {
        problem = L"属性数据库已损坏";
    } else {
        int step = SQLITE_ROW;
        while (problem.empty() && (step = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const std::string kind = type ? type : "";
            if (kind == "view" || kind == "trigger") problem = L"属性数据库含有视图或触发器";
        }
        if (problem.empty() && step != SQLITE_DONE) problem = L"属性数据库已损坏或过大";
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    // The pages themselves: a table whose pages are damaged would give the
    // import whatever rows come before the damage and end there, as if the
    // package held no more. Such a database is refused before anything of the
    // package is imported.
    if (problem.empty()) {
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1);", -1, &statement, nullptr) != SQLITE_OK ||
            sqlite3_step(statement) != SQLITE_ROW) {
            problem = L"属性数据库已损坏或过大";
        } else {
            const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            if (!verdict || std::string_view(verdict) != "ok") problem = L"属性数据库已损坏";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return problem;
}

}  // namespace qmf

bool CrkPublishQMF::refuseLoad(std::wstring problem) {
    if (m_loadProblem.empty()) m_loadProblem = std::move(problem);
    return false;
}

bool CrkPublishQMF::Load() {
    m_loadProblem.clear();
    if (!m_ready) return refuseLoad(L"无法建立解压用的工作目录");
    std::error_code ec;
    const uintmax_t packageBytes = fs::file_size(m_packagePath, ec);
    m_packageBytes = ec ? 0 : packageBytes;
    ZipExtractLimits limits;
    limits.maxTotalBytes = std::min(limits.maxTotalBytes,
                                    proportion(m_packageBytes, kUnpackedPerPackageByte, kLeastUnpackedBytes));
    bool writeFailed = false;
    if (!ExtractArchive(m_packagePath, m_workFolder, L"ZIP", limits, &writeFailed)) {
        WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError, L"解压文件" + loaderPathText(m_packagePath) + L"出错");
        // A disk that is full, or a folder that cannot be written, is not
        // the package's damage: the user is told which of the two it is.
        if (writeFailed)
            return refuseLoad(L"无法写入解压用的工作目录（磁盘空间不足或没有写入权限）：" +
                              loaderPathText(m_workFolder));
        return refuseLoad(L"压缩包已损坏，无法完整解压");
    }
    const uintmax_t metadataBytes = fs::file_size(GetGeometryMetadataPath(), ec);
    if (!ec && metadataBytes > proportion(m_packageBytes, kMetadataPerPackageByte, kLeastMetadataBytes)) {
        WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError,
                               L"几何元数据过大：" + std::to_wstring(metadataBytes) + L" 字节");
        return refuseLoad(L"几何元数据（GeometryMetadata.json）过大");
    }
    const std::wstring databaseProblem = qmf::CheckPackageDatabase(GetDatabasePath());
    if (!databaseProblem.empty()) {
        WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError, databaseProblem);
        return refuseLoad(databaseProblem);
    }
    Json::Value metadata;
    if (!ParseJsonFile(GetGeometryMetadataPath(), metadata)) {
        WritePropertyImportLog(kLoaderSource, kLogLineBadMetadata, kLogError,
                               L"读取文件" + loaderPathText(GetGeometryMetadataPath()) + L"出错");
        return refuseLoad(L"几何元数据（GeometryMetadata.json）缺失或已损坏");
    }
    int32_t meshCount = 0;
    if (!LoadGeometryFiles(metadata, meshCount)) return false;
    if (meshCount == 0) {
        WritePropertyImportLog(kLoaderSource, kLogLineNoMesh, kLogWarning, L"实体个数为0");
        return false;
    }
    if (!placementsWithinBounds(metadata)) return false;
    return loadMaterials();
}

bool CrkPublishQMF::placementsWithinBounds(const Json::Value& metadata) {
    // Every placement of a sub-mesh becomes a mesh of its own: their
    // vertices and triangles together are bounded by the package's size.
    const uint64_t bound = proportion(m_packageBytes, kPlacedItemsPerPackageByte, kLeastPlacedItems);
    uint64_t placed = 0;
    if (!metadata.isArray()) return true;
    for (const Json::Value& entry : metadata) {
        const Json::Value* groups = JsonMember(entry, "Group");
        if (!groups || !groups->isArray()) continue;
        for (const Json::Value& group : *groups) {
            const Json::Value* elements = JsonMember(group, "Eles");
            if (!elements || !elements->isArray()) continue;
            for (const Json::Value& element : *elements) {
                const Json::Value* members = JsonMember(element, "Subcid");
                if (!members || !members->isObject()) continue;
                for (const std::string& name : members->getMemberNames()) {
                    std::string fileName;
                    int32_t position = 0, kind = 0;
                    if (!SplitGeometryMemberName(name, fileName, position, kind)) continue;
                    const auto found = m_meshSizes.find({fileName, position});
                    const Json::Value* list = JsonMember((*members)[name], "Trs");
                    if (found == m_meshSizes.end() || !list || !list->isArray()) continue;
                    placed += uint64_t{list->size()} * found->second;
                    if (placed > bound) {
                        WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError,
                                               L"放置的网格过多：超过 " + std::to_wstring(bound) + L" 个顶点与三角形");
                        return refuseLoad(L"模型放置的网格过多，超出该文件所能容纳的规模");
                    }
                }
            }
        }
    }
    return true;
}

bool CrkPublishQMF::loadMaterials() {
    Json::Value materials;
    if (!ParseJsonFile(GetMaterialsPath(), materials) || !materials.isObject()) {
        WritePropertyImportLog(kLoaderSource, kLogLineBadMaterials, kLogError,
                               L"读取文件" + loaderPathText(GetMaterialsPath()) + L"出错");
        return refuseLoad(L"材质（Materials.json）缺失或已损坏");
    }
    // The member names are not read: each key is made again from the values.
    for (const std::string& name : materials.getMemberNames()) {
        const Json::Value& material = materials[name];
        if (!material.isObject()) continue;
        AddMaterial(JsonString(JsonMember(material, "Col")), JsonString(JsonMember(material, "Imp")),
                    JsonInt(JsonMember(material, "Shi")), static_cast<float>(JsonNumber(JsonMember(material, "Tra"))),
                    static_cast<float>(JsonNumber(JsonMember(material, "Uf"))),
                    static_cast<float>(JsonNumber(JsonMember(material, "Us"))),
                    static_cast<float>(JsonNumber(JsonMember(material, "Vf"))),
                    static_cast<float>(JsonNumber(JsonMember(material, "Vs"))),
                    JsonNumber(JsonMember(material, "Ang")));
    }
    return true;
}

bool CrkPublishQMF::LoadGeometryFiles(const Json::Value& metadata, int32_t& meshCount) {
    if (!metadata.isArray()) return true;
    for (const Json::Value& entry : metadata) {
        const std::string fileName = JsonString(JsonMember(entry, "Gfn"));
        if (m_geometry.count(fileName)) continue;  // a name met before keeps its meshes
        if (!loadGeometryFile(fileName, meshCount)) return false;
    }
    return true;
}

bool CrkPublishQMF::loadGeometryFile(const std::string& fileName, int32_t& meshCount) {
    const std::wstring name = AnsiToWideString(fileName);
    const fs::path path = GetGeometryFolder() / platform::wideToUtf8(name);
    std::string bytes;
    if (!qmf::IsPlainFileName(name) || !platform::readFileBytes(path, bytes, kMaxGeometryFileBytes)) {
        WritePropertyImportLog(kLoaderSource, kLogLineMissingGeometry, kLogWarning,
                               qmf::IsPlainFileName(name) ? loaderPathText(path) + L"不存在" : name + L"不存在");
        return refuseLoad(L"几何文件“" + name + L"”缺失或无法读取");
    }
    std::vector<modelparts::CtmContextPtr>& meshes = m_geometry[fileName];
    m_geometryBytes += bytes.size();
    const uint64_t meshBound = proportion(m_geometryBytes, kMeshItemsPerGeometryByte, kLeastMeshItems);
    std::size_t offset = 0;
    // The file is whole meshes back to back: bytes that do not make a mesh are damage.
    while (offset < bytes.size()) {
        // The counts the mesh states are added up before it is decoded: the
        // meshes of a package are held at once.
        if (bytes.size() - offset >= 20) {
            const uint64_t items = uint64_t{littleEndian32(bytes, offset + 12)} + littleEndian32(bytes, offset + 16);
            m_meshItems += items;
            if (m_meshItems > meshBound) {
                WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError,
                                       loaderPathText(path) + L"的网格过大：超过 " + std::to_wstring(meshBound) +
                                           L" 个顶点与三角形");
                return refuseLoad(L"几何文件“" + name + L"”的网格过大，超出该文件所能容纳的规模");
            }
            m_meshSizes[{fileName, static_cast<int32_t>(meshes.size())}] = items;
        }
        std::size_t length = 0;
        modelparts::CtmReadStatus status = modelparts::CtmReadStatus::Ok;
        modelparts::CtmContextPtr context = modelparts::LoadCtmMesh(std::string_view(bytes).substr(offset), length, status);
        if (status == modelparts::CtmReadStatus::NoContext) {
            WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError, L"创建CTM上下文失败");
            return refuseLoad(L"内存不足，无法读入几何文件“" + name + L"”");
        }
        if (!context || length == 0) {
            WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError,
                                   loaderPathText(path) + L"的第" + std::to_wstring(meshes.size() + 1) + L"个网格已损坏");
            return refuseLoad(L"几何文件“" + name + L"”的第 " + std::to_wstring(meshes.size() + 1) + L" 个网格已损坏");
        }
        meshes.push_back(std::move(context));
        ++meshCount;
        offset += length;
    }
    return true;
}

void* CrkPublishQMF::GetCtmContext(const std::string& fileName, int32_t position) const {
    const auto found = m_geometry.find(fileName);
    if (found == m_geometry.end() || position < 0 || static_cast<std::size_t>(position) >= found->second.size())
        return nullptr;
    return found->second[static_cast<std::size_t>(position)].get();
}

const MaterialData* CrkPublishQMF::FindMaterial(const std::string& key) const {
    const auto found = m_materials.find(key);
    return found == m_materials.end() ? nullptr : &found->second;
}

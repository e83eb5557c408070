// Reading a package: unpacking, the meshes of the geometry files and the
// materials.
#include "viewer/MFQ/CrkPublishQMF.h"

#include "modules/entities/CtmMeshReader.h"
#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/JsonText.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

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

std::wstring loaderPathText(const fs::path& path) { return platform::utf8ToWide(path.string()); }

}  // namespace

bool CrkPublishQMF::refuseLoad(std::wstring problem) {
    if (m_loadProblem.empty()) m_loadProblem = std::move(problem);
    return false;
}

bool CrkPublishQMF::Load() {
    m_loadProblem.clear();
    if (!m_ready) return refuseLoad(L"无法建立解压用的工作目录");
    if (!ExtractArchive(m_packagePath, m_workFolder, L"ZIP")) {
        WritePropertyImportLog(kLoaderOwnSource, __LINE__, kLogError, L"解压文件" + loaderPathText(m_packagePath) + L"出错");
        return refuseLoad(L"压缩包已损坏，无法完整解压");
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
    return loadMaterials();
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
    std::size_t offset = 0;
    // The file is whole meshes back to back: bytes that do not make a mesh are damage.
    while (offset < bytes.size()) {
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

#pragma once

// The package in memory. It owns a work folder next to the package file, a
// folder named "$" and a new GUID text. In write mode its users fill it
// (property rows, viewpoint rows and camera files, materials, meshes and the
// JSON texts they build; texture images go straight into the Images folder)
// and Publish lays everything out in the package layout and packs it into the
// package file. In read mode Load unpacks a package into the work folder,
// reads its meshes into OpenCTM contexts and its materials, and answers
// lookups; the import reads the other files by the paths the object gives.
// Deleting the object frees the meshes and removes the work folder.
//
// Narrow texts are GBK, as the package's JSON files store them; paths are
// paths on disk. User-interface thread only.

#include "modules/entities/CtmMeshReader.h"
#include "viewer/MFQ/QmfFormat.h"

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One row of ElementProperty or stdProperty.
struct ModelPropertyData {
    std::string elementId;
    std::string group;
    std::string name;
    std::string value;
};

// The fourteen texts of one ViewPoint row, in column order.
using ViewPortData = std::array<std::string, 14>;

// One material of Materials.json.
struct MaterialData {
    std::string Col;
    std::string Imp;
    int32_t Shi = 0;
    float Tra = 0.0f;
    float Uf = 0.0f;
    float Us = 0.0f;
    float Vf = 0.0f;
    float Vs = 0.0f;
    double Ang = 0.0;
};

class CrkPublishQMF {
public:
    static constexpr int32_t kWriteMode = 0;
    static constexpr int32_t kReadMode = 1;

    // The package at `packagePath` and its new work folder beside it. Write
    // mode creates the work folder with its subfolders, read mode the empty
    // work folder. IsReady says whether that worked.
    CrkPublishQMF(const std::filesystem::path& packagePath, int32_t mode);
    // Frees every mesh context and deletes the work folder tree.
    virtual ~CrkPublishQMF();
    CrkPublishQMF(const CrkPublishQMF&) = delete;
    CrkPublishQMF& operator=(const CrkPublishQMF&) = delete;

    // True when the work folder (and, in write mode, its subfolders) exists.
    bool IsReady() const { return m_ready; }

    // The texts of BaseInfo.json, ElementsTree.json and GeometryMetadata.json.
    void SetBaseInfoText(std::string text) { m_baseInfoText = std::move(text); }
    void SetTreeText(std::string text) { m_treeText = std::move(text); }
    void SetMetadataText(std::string text) { m_metadataText = std::move(text); }
    const std::string& GetBaseInfoText() const { return m_baseInfoText; }
    // The text of Materials.json that the last Publish wrote.
    const std::string& GetMaterialsText() const { return m_materialsText; }

    // Appends a row of ElementProperty (tags count from 0 in call order).
    void AddElementProperty(std::string elementId, std::string group, std::string name, std::string value);
    // Appends a row of stdProperty (tags count from 0 on their own).
    void AddStdProperty(std::string elementId, std::string group, std::string name, std::string value);
    // Appends a ViewPoint row: the texts in GBK, IsFolder and IsDefault "1"
    // or "0", IsOriginExport "1".
    void AddViewPoint(const std::wstring& id, const std::wstring& name, const std::wstring& jsonFileName,
                      const std::wstring& parentId, bool isFolder, const std::wstring& snapImage, bool isDefault,
                      const std::wstring& override, const std::wstring& creator, const std::wstring& createTime,
                      const std::wstring& markUp, const std::wstring& markUpBy, const std::wstring& markUpTime);
    // Appends a camera file: Camera/<name>.json holding `json`, in GBK.
    void AddViewPointJson(const std::wstring& name, const std::wstring& json);

    // Compresses one mesh with OpenCTM and appends it to Geometry/<fileName>,
    // so that calls with one name store their meshes back to back. Normals
    // (three floats a vertex) and texture coordinates (two floats a vertex,
    // stored as the UV map "UVMap1" naming `textureFileName`) may be null.
    // A file that cannot be opened shows its path and "打开失败", a mesh that
    // cannot be written its path and "写入出错"; either answers false and
    // makes the next Publish fail, but does not stop the caller.
    bool AppendMesh(const std::string& fileName, uint32_t vertexCount, const float* vertices,
                    const uint32_t* indices, uint32_t triangleCount, const float* normals, const float* uvCoords,
                    const std::string& textureFileName);

    // qmf::MakeTextKey.
    static std::string MakeTextKey(std::string_view text) { return qmf::MakeTextKey(text); }
    // Enters the material under the key of its values unless that key is
    // taken (the first material stays) and answers the key.
    std::string AddMaterial(const std::string& col, const std::string& imp, int32_t shi, float tra, float uf,
                            float us, float vf, float vs, double ang);

    // Writes the package layout into the work folder (BaseInfo.json gets the
    // six folder keys when its text is a JSON object), the property database
    // in one transaction, packs the work folder into the package file and
    // removes the work folder. Camera files whose name could leave the Camera
    // folder are skipped with a log line. False, with a log line, when any
    // step fails or a mesh could not be written; the package file is then
    // left as it was.
    bool Publish();

    // Unpacks the package, reads the meshes of every geometry file that the
    // metadata names and the materials. False, with a log line, when the
    // package is damaged (LoadProblem() then says how: it does not unpack
    // whole, its metadata or materials do not parse, a geometry file that
    // the metadata names is missing or is not whole meshes back to back, a
    // mesh context cannot be made) or when it holds no mesh at all (then
    // LoadProblem() is empty).
    bool Load();
    // Why the last Load refused the package; empty when it did not.
    const std::wstring& LoadProblem() const { return m_loadProblem; }
    // Reads every geometry file named by the entries of `metadata` (once per
    // name) into the geometry table and adds the number of meshes read to
    // `meshCount`. False (LoadProblem() says why) when a named file is
    // missing, holds bytes that are not a whole mesh, or a mesh context
    // cannot be made.
    bool LoadGeometryFiles(const Json::Value& metadata, int32_t& meshCount);
    // The OpenCTM context of mesh `position` (from 0) of geometry file
    // `fileName`; null when there is none. The object keeps it.
    void* GetCtmContext(const std::string& fileName, int32_t position) const;
    // The material stored under `key`, or null.
    const MaterialData* FindMaterial(const std::string& key) const;
    const std::map<std::string, MaterialData>& GetMaterials() const { return m_materials; }

    const std::filesystem::path& GetPackagePath() const { return m_packagePath; }
    const std::filesystem::path& GetWorkFolder() const { return m_workFolder; }
    std::filesystem::path GetBaseInfoPath() const;
    std::filesystem::path GetDatabasePath() const;
    std::filesystem::path GetElementsTreePath() const;
    std::filesystem::path GetMaterialsPath() const;
    std::filesystem::path GetGeometryMetadataPath() const;
    std::filesystem::path GetGeometryFolder() const;
    std::filesystem::path GetCameraFolder() const;
    std::filesystem::path GetImagesFolder() const;

private:
    bool writePackageFiles();
    bool writePropertyDatabase() const;
    bool loadGeometryFile(const std::string& fileName, int32_t& meshCount);
    bool loadMaterials();
    // False (LoadProblem() says why) when the placements of the metadata
    // would make more vertices and triangles than the package's size allows.
    bool placementsWithinBounds(const Json::Value& metadata);
    // Records why the package is refused (the first cause found); false.
    bool refuseLoad(std::wstring problem);

    int32_t m_mode;
    bool m_ready = false;
    bool m_meshWriteFailed = false;
    std::map<std::string, std::vector<modelparts::CtmContextPtr>> m_geometry;
    std::vector<ModelPropertyData> m_stdProperties;
    std::vector<ModelPropertyData> m_elementProperties;
    std::vector<ViewPortData> m_viewPoints;
    std::map<std::string, MaterialData> m_materials;
    std::vector<std::pair<std::string, std::string>> m_cameraFiles;
    std::string m_baseInfoText;
    std::string m_treeText;
    std::string m_materialsText;
    std::string m_metadataText;
    std::wstring m_loadProblem;
    // What Load has read so far, for its bounds: the package's bytes, the
    // geometry files' bytes, the vertices and triangles of the meshes, and
    // those of each mesh by file name and position.
    uint64_t m_packageBytes = 0;
    uint64_t m_geometryBytes = 0;
    uint64_t m_meshItems = 0;
    std::map<std::pair<std::string, int32_t>, uint64_t> m_meshSizes;
    std::filesystem::path m_packagePath;
    std::filesystem::path m_workFolder;
};

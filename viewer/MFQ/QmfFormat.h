#pragma once

// The layout of a `.qmf` package (a `.qmfx` file has the same layout): a ZIP
// archive of a work folder that holds
//   BaseInfo.json                      the package description (compact JSON)
//   ModelSnap.jpg                      reserved; nothing writes or reads it
//   Data/ElementProperty.db            SQLite: element and standard properties, viewpoints
//   ElementsTree/ElementsTree.json     the classification tree (styled JSON)
//   Elements/Materials.json            materials by key (styled JSON)
//   Elements/GeometryMetadata.json     meshes, placements and materials per element
//   Geometry/0, 1, ...                 OpenCTM meshes stored back to back
//   Camera/<viewpoint name>.json       one viewpoint JSON per viewpoint
//   Images/                            texture images under their own names
// The JSON files hold GBK bytes and end their lines with CR LF; the database
// holds UTF-8.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace qmf {

inline constexpr std::string_view kBaseInfoFile = "BaseInfo.json";
inline constexpr std::string_view kModelSnapFile = "ModelSnap.jpg";
inline constexpr std::string_view kDataFolder = "Data";
inline constexpr std::string_view kElementsTreeFolder = "ElementsTree";
inline constexpr std::string_view kElementsFolder = "Elements";
inline constexpr std::string_view kGeometryFolder = "Geometry";
inline constexpr std::string_view kImagesFolder = "Images";
inline constexpr std::string_view kCameraFolder = "Camera";
inline constexpr std::string_view kPropertyDatabaseFile = "ElementProperty.db";
inline constexpr std::string_view kElementsTreeFile = "ElementsTree.json";
inline constexpr std::string_view kMaterialsFile = "Materials.json";
inline constexpr std::string_view kGeometryMetadataFile = "GeometryMetadata.json";
inline constexpr std::string_view kCameraFileExtension = ".json";

// The member names of BaseInfo.json that name the folders above.
inline constexpr std::string_view kBaseInfoFolderKeys[][2] = {
    {"Dbpath", kDataFolder},    {"Etpath", kElementsTreeFolder}, {"Gpath", kGeometryFolder},
    {"Ipath", kImagesFolder},   {"Epath", kElementsFolder},      {"Cpath", kCameraFolder},
};

// The statements that create the tables of ElementProperty.db.
inline constexpr const char* kCreateTableStatements[] = {
    "create table ElementProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, PropertyName VARCHAR, "
    "PropertyValue VARCHAR)",
    "create table stdProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, PropertyName VARCHAR, "
    "PropertyValue VARCHAR)",
    "create table ViewPoint(ID VARCHAR, Name VARCHAR, JsonfileName VARCHAR, ParentId VARCHAR, IsFolder BOOL, "
    "SnapImage VARCHAR,IsOriginExport BOOL ,IsDefault BOOL,Override VARCHAR, Creator VARCHAR, CreateTime datetime, "
    "MarkUp VARCHAR, MarkUpBy VARCHAR, MarkUpTime datetime)",
};
inline constexpr const char* kPropertyTables[] = {"ElementProperty", "stdProperty", "ViewPoint"};

// The exporter starts a new geometry file once the sizes it counts for the
// current one (32 bytes a vertex, 12 a triangle) pass this many bytes.
inline constexpr int64_t kGeometryFileBytes = 3276800;

// The name of the UV map of a textured mesh; its file-name field holds the
// texture image's name.
inline constexpr const char* kUvMapName = "UVMap1";

// True when `name` followed by `suffix` can name a file inside one of the
// package's folders and nothing else: not empty, without "/", "\\", ".." and
// control characters, and no longer than a file name can be (255 bytes of
// UTF-8, the suffix included). Names from packages and drawings (camera
// files, geometry files) that fail it are never used as paths.
bool IsPlainFileName(std::wstring_view name, std::string_view suffix = {});

// The key of a text: h = h * 131 + b over its bytes b taken as signed 8-bit
// values, in a wrapping 32-bit signed h from 0; the key is h with its top bit
// cleared in upper-case hexadecimal ("abc" gives "1998F2").
std::string MakeTextKey(std::string_view text);

// The text a material's key is made of: "%s%s%d%f%f%f%f%f%f" of its values,
// the floats widened to double and written with six decimals whatever the
// process locale is.
std::string MaterialKeyText(std::string_view col, std::string_view imp, int32_t shi, float tra, float uf, float us,
                            float vf, float vs, double ang);

// What a read of the package database may spend: SQLite's machine steps
// left, and what a statement of its own may take (`left` is set to `full`
// again before each of a run of statements that are bounded one by one).
struct DatabaseStepBudget {
    uint64_t left = 0;
    uint64_t full = 0;
};
// Bounds a connection to the package database at `path`: its queries stop
// after a number of machine steps in proportion to the file's size (counted
// in `budget`, which must outlive the connection), and no trigger or view of
// the file is ever run or read.
void BoundPackageDatabase(sqlite3* db, const std::filesystem::path& path, DatabaseStepBudget& budget);
// Why the package database at `path` is refused (it cannot be opened, holds
// a view or a trigger, or its schema cannot be read within the budget);
// empty when it is sound or there is none.
std::wstring CheckPackageDatabase(const std::filesystem::path& path);

}  // namespace qmf

/*
 * Turns what callers have gathered in memory into one package file, by way of a work folder on
 * disk. The Add calls only store rows and texts, while a mesh is compressed and appended to its
 * geometry file at once, so its failure is remembered in a flag that publishing checks later.
 * Publishing writes the JSON and camera files first, then the property database, and packs the
 * folder only when these steps and the earlier mesh writes succeeded. The constructor must have
 * made the folders before any of this, and a failed publish leaves the work folder to the
 * destructor.
 */
#include "viewer/MFQ/CrkPublishQMF.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/JsonText.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <openctm.h>
#include <sqlite3.h>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kWriterSource[] = "MFQ/CrkPublishQMF.cpp";

// Paths hold UTF-8 bytes on disk; log lines, message boxes and DeleteFolderTree take wide text.
std::wstring packagePathText(const fs::path& path) { return platform::utf8ToWide(path.string()); }

// `line` is the caller's __LINE__, so the log tells which step failed although the message is
// built here.
void logWriteFailure(int line, const std::wstring& what) {
    WritePropertyImportLog(kWriterSource, line, kLogError, L"写入文件" + what + L"出错");
}

// Writes `bytes` as the whole file; false when any step fails.
bool writePackageFile(const fs::path& path, std::string_view bytes) {
    // Binary mode writes the bytes unchanged; texts that need other line ends are converted before
    // they come here.
    StdioFile file = OpenStdioFile(path, "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // The close comes first in the condition so that it runs after a short write too. Its result
    // counts because buffered bytes may reach the disk only then.
    return CloseStdioFile(file) && written;
}

// A JSON text written as a text-mode file.
bool writeJsonTextFile(const fs::path& path, std::string_view text) {
    return writePackageFile(path, TextModeLineEnds(text));
}

// The write callback for ctmSaveCustom: `userData` is the std::string that collects the mesh.
// Returning the full count tells OpenCTM that nothing was cut short.
CTMuint CTMCALL appendCtmBytes(const void* buffer, CTMuint count, void* userData) {
    static_cast<std::string*>(userData)->append(static_cast<const char*>(buffer), count);
    return count;
}

// The compact text of the base info with the six folder keys set, or the
// text unchanged when it is no JSON object.
std::string baseInfoWithFolderKeys(const std::string& text) {
    Json::Value info;
    if (!ParseJsonText(text, info) || !info.isObject()) return text;
    // A value already stored under one of these keys is overwritten; the object's other members
    // stay.
    for (const auto& [key, folder] : qmf::kBaseInfoFolderKeys) info[std::string(key)] = std::string(folder);
    return CompactJsonText(info);
}

Json::Value materialsObject(const std::map<std::string, MaterialData>& materials) {
    Json::Value object(Json::objectValue);
    for (const auto& [key, material] : materials) {
        Json::Value entry(Json::objectValue);
        entry["Col"] = material.Col;
        entry["Imp"] = material.Imp;
        entry["Shi"] = material.Shi;
        // Widening a float to double is exact, so 0.1f is held as about 0.10000000149 and not as
        // 0.1. Ang is a double from the start and needs no cast.
        entry["Tra"] = double(material.Tra);
        entry["Uf"] = double(material.Uf);
        entry["Us"] = double(material.Us);
        entry["Vf"] = double(material.Vf);
        entry["Vs"] = double(material.Vs);
        entry["Ang"] = material.Ang;
        object[key] = entry;
    }
    return object;
}

// The property database of a package: its tables created once, rows added
// through statements prepared once, texts converted from GBK to UTF-8.
class PropertyDatabaseWriter {
public:
    // Any failure here leaves m_ready false instead of throwing, so the caller must ask ready()
    // before it inserts rows.
    explicit PropertyDatabaseWriter(const fs::path& path) {
        // SQLite can hand out a connection even when opening fails; m_db keeps it and the
        // destructor closes it.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        // The database lives in the work folder only until it is packed, so
        // it is written without a journal and without waiting for the disk.
        sqlite3_exec(m_db, "PRAGMA journal_mode=OFF;PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
        // Tables that exist already stay; each must be there afterwards.
        for (const char* statement : qmf::kCreateTableStatements) sqlite3_exec(m_db, statement, nullptr, nullptr, nullptr);
        // The tables are checked first because an insert cannot be prepared against a missing one.
        // The inserts name no columns, so the values must be bound in column order: the tag and
        // four texts for a property, fourteen texts for a viewpoint.
        m_ready = hasTables() && prepare(m_elementInsert, "insert into ElementProperty values(?,?,?,?,?)") &&
                  prepare(m_stdInsert, "insert into stdProperty values(?,?,?,?,?)") &&
                  prepare(m_viewPointInsert, "insert into ViewPoint values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    }
    // Also runs after close(); the pointers are null by then, and SQLite takes a null statement or
    // connection as nothing to do.
    ~PropertyDatabaseWriter() {
        finalizeStatements();
        sqlite3_close(m_db);
    }
    PropertyDatabaseWriter(const PropertyDatabaseWriter&) = delete;
    PropertyDatabaseWriter& operator=(const PropertyDatabaseWriter&) = delete;

    bool ready() const { return m_ready; }
    bool execute(const char* statement) { return sqlite3_exec(m_db, statement, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Both property tables have the same five columns, so `standard` only picks the statement. A
    // row counts as added only when the step answers SQLITE_DONE.
    bool insertProperty(bool standard, int32_t tag, const ModelPropertyData& row) {
        sqlite3_stmt* statement = standard ? m_stdInsert : m_elementInsert;
        // A statement that has been stepped must be reset before SQLite accepts new bindings for
        // it.
        sqlite3_reset(statement);
        return sqlite3_bind_int(statement, 1, tag) == SQLITE_OK && bindText(statement, 2, row.elementId) &&
               bindText(statement, 3, row.group) && bindText(statement, 4, row.name) &&
               bindText(statement, 5, row.value) && sqlite3_step(statement) == SQLITE_DONE;
    }

    bool insertViewPoint(const ViewPortData& row) {
        sqlite3_reset(m_viewPointInsert);
        for (std::size_t i = 0; i < row.size(); ++i) {
            // SQLite numbers parameters from 1: text 0 goes to parameter 1 and text 13 to
            // parameter 14.
            if (!bindText(m_viewPointInsert, static_cast<int>(i + 1), row[i])) return false;
        }
        return sqlite3_step(m_viewPointInsert) == SQLITE_DONE;
    }

    // Finishes the statements and closes the database; false when closing fails.
    bool close() {
        // sqlite3_close refuses with SQLITE_BUSY while a prepared statement is still open, so the
        // statements go first.
        finalizeStatements();
        const bool closed = sqlite3_close(m_db) == SQLITE_OK;
        // Keeps the destructor from closing the same connection twice.
        m_db = nullptr;
        return closed;
    }

private:
    bool prepare(sqlite3_stmt*& statement, const char* text) {
        return sqlite3_prepare_v2(m_db, text, -1, &statement, nullptr) == SQLITE_OK;
    }

    // Looks each table up in the schema, since the results of the create statements are ignored.
    // One missing table makes the answer false, and the query is finalized either way.
    bool hasTables() {
        sqlite3_stmt* query = nullptr;
        if (!prepare(query, "select count(*) from sqlite_master where type='table' and name=?")) return false;
        bool all = true;
        for (const char* table : qmf::kPropertyTables) {
            sqlite3_reset(query);
            sqlite3_bind_text(query, 1, table, -1, SQLITE_STATIC);
            all = all && sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) == 1;
        }
        sqlite3_finalize(query);
        return all;
    }

    static bool bindText(sqlite3_stmt* statement, int index, const std::string& gbk) {
        const std::string utf8 = platform::gbkToUtf8(gbk);
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `utf8` is gone
        // before the statement is stepped. The length is in bytes, and an empty text is stored as
        // an empty string, not as NULL.
        return sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }

    // Setting each pointer to null lets close() and the destructor both call this.
    void finalizeStatements() {
        for (sqlite3_stmt** statement : {&m_elementInsert, &m_stdInsert, &m_viewPointInsert}) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_elementInsert = nullptr;
    sqlite3_stmt* m_stdInsert = nullptr;
    sqlite3_stmt* m_viewPointInsert = nullptr;
    bool m_ready = false;
};

}  // namespace

CrkPublishQMF::CrkPublishQMF(const fs::path& packagePath, int32_t mode) : m_mode(mode), m_packagePath(packagePath) {
    // The new GUID keeps the work folders of several objects beside the same package apart.
    m_workFolder = packagePath.parent_path() / platform::wideToUtf8(L"$" + NewGuidText());
    DeleteFolderTree(packagePathText(m_workFolder));
    std::error_code ec;
    // create_directory answers true only when it made the folder, so a leftover that could not be
    // deleted makes the object not ready.
    m_ready = fs::create_directory(m_workFolder, ec);
    if (!m_ready || m_mode != kWriteMode) return;
    // Each folder may be listed only once, because a second create_directory would answer false.
    // The geometry metadata shares its folder with the materials and is therefore not listed.
    for (const fs::path& folder : {GetGeometryFolder(), GetDatabasePath().parent_path(),
                                   GetElementsTreePath().parent_path(), GetMaterialsPath().parent_path(),
                                   GetCameraFolder(), GetImagesFolder()})
        m_ready = m_ready && fs::create_directory(folder, ec);
}

CrkPublishQMF::~CrkPublishQMF() {
    m_geometry.clear();
    DeleteFolderTree(packagePathText(m_workFolder));
}

fs::path CrkPublishQMF::GetBaseInfoPath() const { return m_workFolder / qmf::kBaseInfoFile; }
fs::path CrkPublishQMF::GetDatabasePath() const {
    return m_workFolder / qmf::kDataFolder / qmf::kPropertyDatabaseFile;
}
fs::path CrkPublishQMF::GetElementsTreePath() const {
    return m_workFolder / qmf::kElementsTreeFolder / qmf::kElementsTreeFile;
}
fs::path CrkPublishQMF::GetMaterialsPath() const { return m_workFolder / qmf::kElementsFolder / qmf::kMaterialsFile; }
fs::path CrkPublishQMF::GetGeometryMetadataPath() const {
    return m_workFolder / qmf::kElementsFolder / qmf::kGeometryMetadataFile;
}
fs::path CrkPublishQMF::GetGeometryFolder() const { return m_workFolder / qmf::kGeometryFolder; }
fs::path CrkPublishQMF::GetCameraFolder() const { return m_workFolder / qmf::kCameraFolder; }
fs::path CrkPublishQMF::GetImagesFolder() const { return m_workFolder / qmf::kImagesFolder; }

void CrkPublishQMF::AddElementProperty(std::string elementId, std::string group, std::string name,
                                       std::string value) {
    m_elementProperties.push_back({std::move(elementId), std::move(group), std::move(name), std::move(value)});
}

void CrkPublishQMF::AddStdProperty(std::string elementId, std::string group, std::string name, std::string value) {
    m_stdProperties.push_back({std::move(elementId), std::move(group), std::move(name), std::move(value)});
}

void CrkPublishQMF::AddViewPoint(const std::wstring& id, const std::wstring& name, const std::wstring& jsonFileName,
                                 const std::wstring& parentId, bool isFolder, const std::wstring& snapImage,
                                 bool isDefault, const std::wstring& override, const std::wstring& creator,
                                 const std::wstring& createTime, const std::wstring& markUp,
                                 const std::wstring& markUpBy, const std::wstring& markUpTime) {
    // The order is the column order of ViewPoint, counted from 0: the folder flag is text 4, the
    // fixed "1" text 6 and the default flag text 7. The flags are stored as texts like the rest.
    m_viewPoints.push_back({WideToAnsiString(id), WideToAnsiString(name), WideToAnsiString(jsonFileName),
                            WideToAnsiString(parentId), isFolder ? "1" : "0", WideToAnsiString(snapImage), "1",
                            isDefault ? "1" : "0", WideToAnsiString(override), WideToAnsiString(creator),
                            WideToAnsiString(createTime), WideToAnsiString(markUp), WideToAnsiString(markUpBy),
                            WideToAnsiString(markUpTime)});
}

void CrkPublishQMF::AddViewPointJson(const std::wstring& name, const std::wstring& json) {
    // The name is not checked until the files are written. Two entries with one name end up in one
    // file, which holds the later text.
    m_cameraFiles.emplace_back(WideToAnsiString(name), WideToAnsiString(json));
}

bool CrkPublishQMF::AppendMesh(const std::string& fileName, uint32_t vertexCount, const float* vertices,
                               const uint32_t* indices, uint32_t triangleCount, const float* normals,
                               const float* uvCoords, const std::string& textureFileName) {
    const std::wstring name = AnsiToWideString(fileName);
    const fs::path path = GetGeometryFolder() / platform::wideToUtf8(name);
    const std::wstring shownPath = packagePathText(path);
    // The name is tested before anything is opened, so a name that is not a plain file name
    // creates no file. Append mode puts each mesh behind those already in the file.
    StdioFile file = qmf::IsPlainFileName(name) ? OpenStdioFile(path, "ab") : nullptr;
    if (!file) {
        m_meshWriteFailed = true;
        platform::messageBox(shownPath + L"打开失败", L"", platform::MB_OK);
        return false;
    }
    std::string mesh;
    // Starts as an error so that a context that could not be created counts as a failed mesh
    // without a branch of its own.
    CTMenum error = CTM_OUT_OF_MEMORY;
    if (CTMcontext context = ctmNewContext(CTM_EXPORT)) {
        // OpenCTM refers to these arrays without copying them, so they must stay valid until the
        // save below. The UV map has to come after this call, which clears whatever mesh the
        // context held.
        ctmDefineMesh(context, vertices, vertexCount, indices, triangleCount, normals);
        if (uvCoords) ctmAddUVMap(context, uvCoords, qmf::kUvMapName, textureFileName.c_str());
        ctmSaveCustom(context, appendCtmBytes, &mesh);
        // The context keeps an error until it is asked for, so one query covers the calls above.
        error = ctmGetError(context);
        ctmFreeContext(context);
    }
    // The mesh is compressed into memory first, so a failed compression adds no bytes to the
    // geometry file.
    const bool written = error == CTM_NONE && std::fwrite(mesh.data(), 1, mesh.size(), file.get()) == mesh.size();
    if (CloseStdioFile(file) && written) return true;
    m_meshWriteFailed = true;
    platform::messageBox(shownPath + L"写入出错", L"", platform::MB_OK);
    return false;
}

std::string CrkPublishQMF::AddMaterial(const std::string& col, const std::string& imp, int32_t shi, float tra,
                                       float uf, float us, float vf, float vs, double ang) {
    // Loading enters its materials through here too, so a key depends on the values alone and not
    // on the member names in the file.
    std::string key = qmf::MakeTextKey(qmf::MaterialKeyText(col, imp, shi, tra, uf, us, vf, vs, ang));
    m_materials.try_emplace(key, MaterialData{col, imp, shi, tra, uf, us, vf, vs, ang});
    return key;
}

bool CrkPublishQMF::writePackageFiles() {
    // The result is stored back, so GetBaseInfoText shows the folder keys from here on.
    m_baseInfoText = baseInfoWithFolderKeys(m_baseInfoText);
    m_materialsText = StyledJsonText(materialsObject(m_materials));
    const std::pair<fs::path, const std::string*> files[] = {
        {GetBaseInfoPath(), &m_baseInfoText},
        {GetElementsTreePath(), &m_treeText},
        {GetMaterialsPath(), &m_materialsText},
        {GetGeometryMetadataPath(), &m_metadataText},
    };
    for (const auto& [path, text] : files) {
        if (!writeJsonTextFile(path, *text)) {
            logWriteFailure(__LINE__, packagePathText(path));
            return false;
        }
    }
    for (const auto& [name, json] : m_cameraFiles) {
        const std::wstring wideName = AnsiToWideString(name);
        // A skipped camera file does not make publishing fail, and a ViewPoint row that refers to
        // it is still written.
        if (!qmf::IsPlainFileName(wideName, qmf::kCameraFileExtension)) {
            WritePropertyImportLog(kWriterSource, __LINE__, kLogWarning, L"视点名称不能用作文件名：" + wideName);
            continue;
        }
        const fs::path path = GetCameraFolder() / (platform::wideToUtf8(wideName) + std::string(qmf::kCameraFileExtension));
        if (!writeJsonTextFile(path, json)) {
            logWriteFailure(__LINE__, packagePathText(path));
            return false;
        }
    }
    return true;
}

bool CrkPublishQMF::writePropertyDatabase() const {
    PropertyDatabaseWriter database(GetDatabasePath());
    // One transaction around the rows spares SQLite a commit for each of them. Once `written` is
    // false the loops and the COMMIT are passed over.
    bool written = database.ready() && database.execute("BEGIN;");
    for (std::size_t i = 0; written && i < m_elementProperties.size(); ++i)
        written = database.insertProperty(false, static_cast<int32_t>(i), m_elementProperties[i]);
    for (std::size_t i = 0; written && i < m_stdProperties.size(); ++i)
        written = database.insertProperty(true, static_cast<int32_t>(i), m_stdProperties[i]);
    for (std::size_t i = 0; written && i < m_viewPoints.size(); ++i) written = database.insertViewPoint(m_viewPoints[i]);
    written = written && database.execute("COMMIT;");
    // close() stands first so that it runs even after a failed insert. The database must be closed
    // before the folder is packed.
    return database.close() && written;
}

bool CrkPublishQMF::Publish() {
    // An object opened for reading ends here as well, before anything is written.
    if (m_mode != kWriteMode || !m_ready) {
        logWriteFailure(__LINE__, packagePathText(m_workFolder));
        return false;
    }
    if (!writePackageFiles()) return false;
    if (!writePropertyDatabase()) {
        logWriteFailure(__LINE__, packagePathText(GetDatabasePath()));
        return false;
    }
    // A mesh failure was already shown to the user when it happened; here it keeps an incomplete
    // package from being packed.
    if (m_meshWriteFailed) {
        logWriteFailure(__LINE__, packagePathText(GetGeometryFolder()));
        return false;
    }
    std::error_code ec;
    // The archive and its temporary file lie beside the work folder, not in it, so the archive
    // does not pack itself.
    if (!fs::is_directory(m_workFolder, ec) || !CompressToArchive(m_packagePath, m_workFolder, L"ZIP")) {
        logWriteFailure(__LINE__, packagePathText(m_packagePath));
        return false;
    }
    // From here on the paths that the object gives lead to files that are gone; only the package
    // file remains.
    DeleteFolderTree(packagePathText(m_workFolder));
    return true;
}

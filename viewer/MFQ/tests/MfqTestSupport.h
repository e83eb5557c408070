#pragma once

// Helpers of the package tests: a recorder of the log lines, a ZIP listing
// and writer that work on minizip directly (so that the archive wrapper is
// checked against the library, not against itself), small meshes, and
// queries of a package database.

#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct MfqLogLine {
    std::string source;
    int line;
    int level;
    std::wstring message;
};

// Records the log lines written while it lives.
class MfqLogRecorder {
public:
    MfqLogRecorder();
    ~MfqLogRecorder();
    MfqLogRecorder(const MfqLogRecorder&) = delete;
    MfqLogRecorder& operator=(const MfqLogRecorder&) = delete;

    std::vector<MfqLogLine> lines;

private:
    PropertyImportLogFunction m_previous;
};

// One entry of a ZIP archive as stored.
struct ZipEntryInfo {
    std::string name;  // the stored bytes
    unsigned flag = 0;
    uint64_t size = 0;
    std::string data;
};
// The entries of the archive in stored order; a test fails when it cannot be read.
std::vector<ZipEntryInfo> ListZipEntries(const std::filesystem::path& archive);
// The stored names only.
std::vector<std::string> ZipEntryNames(const std::filesystem::path& archive);

// An entry to write with WriteRawZip: stored name bytes, data, flag bits and
// the "version made by" and external attributes of the central directory.
struct RawZipEntry {
    std::string name;
    std::string data;
    unsigned flag = 0;
    unsigned long versionMadeBy = 0;
    unsigned long externalAttributes = 0;
};
void WriteRawZip(const std::filesystem::path& archive, const std::vector<RawZipEntry>& entries);

// Writes `bytes` to `file`, creating its folders.
void WriteFileMakingFolders(const std::filesystem::path& file, std::string_view bytes);

// A small triangle mesh.
struct TestMesh {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    std::vector<float> normals;
    std::vector<float> uvs;
    uint32_t vertexCount() const { return static_cast<uint32_t>(vertices.size() / 3); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};
// A strip of `triangles` triangles, shifted by `offset`.
TestMesh MakeStripMesh(uint32_t triangles, float offset);
// The mesh as one OpenCTM file (MG1).
std::string CtmBytes(const TestMesh& mesh);

// What OpenCTM reads back from a mesh context.
struct CtmMeshSummary {
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    float firstX = 0.0f;
    std::vector<uint32_t> indices;
    std::string uvMapName;
    std::string uvFileName;
};
CtmMeshSummary SummariseCtm(void* context);
// The meshes of a file of meshes stored back to back, read with OpenCTM alone.
std::vector<CtmMeshSummary> ReadCtmFile(const std::filesystem::path& file);

// The rows of `query` on the SQLite database, each column as UTF-8 text
// ("<null>" for NULL).
std::vector<std::vector<std::string>> QueryRows(const std::filesystem::path& database, const char* query);

// The folder of the shared real-world fixtures.
std::filesystem::path SharedFixture(const std::string& relative);

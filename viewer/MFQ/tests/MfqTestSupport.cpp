/*
 * Builds test input and turns written files back into plain structs that tests can compare.
 * MakeStripMesh feeds CtmBytes, whose results can be joined end to end; ReadCtmFile walks such a
 * run with one read position kept across loads and passes each loaded mesh to SummariseCtm. ZIP
 * entries and query rows are copied whole, so results stay valid after the archive or database is
 * closed. The log recorder swaps the import log function and later puts the former one back, so
 * nested recorders must end in the reverse order of their making.
 */
#include "MfqTestSupport.h"

#include "platform/os/tests/TestFolder.h"
#include "platform/os/tests/SharedFixtures.h"

#include <gtest/gtest.h>
#include <openctm.h>
#include <sqlite3.h>
#include <unzip.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

// The installed function keeps a pointer to this object, which is why the class cannot be copied.
// `lines` is declared before m_previous and so already exists when the function is installed.
MfqLogRecorder::MfqLogRecorder()
    : m_previous(SetPropertyImportLog([this](std::string_view source, int line, int level, std::wstring_view message) {
          // Source and message arrive as views that do not own their text, so both are copied.
          lines.push_back({std::string(source), line, level, std::wstring(message)});
      })) {}

// The former function is back before `lines` is destroyed, so no later log line reaches a dead
// recorder.
MfqLogRecorder::~MfqLogRecorder() { SetPropertyImportLog(std::move(m_previous)); }

std::vector<ZipEntryInfo> ListZipEntries(const fs::path& archive) {
    std::vector<ZipEntryInfo> entries;
    unzFile reader = unzOpen64(archive.c_str());
    EXPECT_NE(reader, nullptr) << archive;
    // An archive that cannot be opened gives an empty list in addition to the test failure.
    if (!reader) return entries;
    // minizip reports the end of the list as a status other than UNZ_OK, and an error ends the
    // loop in the same way.
    for (int status = unzGoToFirstFile(reader); status == UNZ_OK; status = unzGoToNextFile(reader)) {
        unz_file_info64 info{};
        char name[4096] = {};
        EXPECT_EQ(unzGetCurrentFileInfo64(reader, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        // The name is taken by its stored length, not up to a zero byte, so the bytes come out as
        // the archive holds them.
        ZipEntryInfo entry{std::string(name, info.size_filename), static_cast<unsigned>(info.flag),
                           info.uncompressed_size, {}};
        EXPECT_EQ(unzOpenCurrentFile(reader), UNZ_OK);
        char buffer[65536];
        // A count of 0 is the end of the entry and a negative one an error; both stop the reading.
        for (int count; (count = unzReadCurrentFile(reader, buffer, sizeof buffer)) > 0;) entry.data.append(buffer, count);
        // minizip compares the checksum when an entry that was read to its end is closed, so
        // damaged data shows up here.
        EXPECT_EQ(unzCloseCurrentFile(reader), UNZ_OK);
        entries.push_back(std::move(entry));
    }
    unzClose(reader);
    return entries;
}

std::vector<std::string> ZipEntryNames(const fs::path& archive) {
    std::vector<std::string> names;
    for (const ZipEntryInfo& entry : ListZipEntries(archive)) names.push_back(entry.name);
    return names;
}

void WriteRawZip(const fs::path& archive, const std::vector<RawZipEntry>& entries) {
    zipFile writer = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(writer, nullptr);
    for (const RawZipEntry& entry : entries) {
        zip_fileinfo info{};
        info.external_fa = entry.externalAttributes;
        // Negative window bits give raw deflate without a zlib header, which is the form ZIP
        // stores. "Version made by" and the flag bits are passed through as given, so a test can
        // imitate entries of other systems or name encodings.
        ASSERT_EQ(zipOpenNewFileInZip4_64(writer, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, entry.versionMadeBy, entry.flag, 0),
                  ZIP_OK);
        // An entry without data is still opened and closed, and so appears in the archive with
        // size 0.
        if (!entry.data.empty())
            zipWriteInFileInZip(writer, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        zipCloseFileInZip(writer);
    }
    // Closing writes the central directory. Until then the file cannot be read as an archive.
    ASSERT_EQ(zipClose(writer, nullptr), ZIP_OK);
}

void WriteFileMakingFolders(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    writeTestFile(file, bytes);
}

// Each triangle shares two vertices with the one before, so n triangles need n + 2 vertices.
// MakeStripMesh(2, 10) has x = 10, 11, 12, 13 with y = 0, 1, 0, 1, and the triangles 0 1 2 and 1 2
// 3. The offset moves x alone.
TestMesh MakeStripMesh(uint32_t triangles, float offset) {
    TestMesh mesh;
    for (uint32_t i = 0; i < triangles + 2; ++i) {
        mesh.vertices.insert(mesh.vertices.end(), {offset + static_cast<float>(i), static_cast<float>(i % 2), 0.5f});
        mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, 1.0f});
        mesh.uvs.insert(mesh.uvs.end(), {static_cast<float>(i) / 4.0f, static_cast<float>(i % 2)});
    }
    for (uint32_t i = 0; i < triangles; ++i) mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + 2});
    return mesh;
}

namespace {

// `userData` is the string that collects the output. OpenCTM may call this many times for one
// mesh, so bytes are appended and never replaced.
CTMuint CTMCALL appendTestCtmBytes(const void* buffer, CTMuint count, void* userData) {
    static_cast<std::string*>(userData)->append(static_cast<const char*>(buffer), count);
    return count;
}

// The position outlives a single load, which lets the next mesh start where the last one ended.
struct TestCtmReader {
    std::string bytes;
    std::size_t position = 0;
};

// Near the end it hands out what is left: with 3 bytes remaining and 4 asked for, it copies 3 and
// returns 3. At the end it returns 0.
CTMuint CTMCALL readTestCtmBytes(void* buffer, CTMuint count, void* userData) {
    auto* reader = static_cast<TestCtmReader*>(userData);
    const std::size_t available = std::min<std::size_t>(count, reader->bytes.size() - reader->position);
    std::memcpy(buffer, reader->bytes.data() + reader->position, available);
    reader->position += available;
    return static_cast<CTMuint>(available);
}

}  // namespace

std::string CtmBytes(const TestMesh& mesh) {
    std::string bytes;
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    // The last argument is the normals. Null leaves them out, and the UVs of the test mesh are not
    // stored either.
    ctmDefineMesh(context, mesh.vertices.data(), mesh.vertexCount(), mesh.indices.data(), mesh.triangleCount(),
                  nullptr);
    ctmSaveCustom(context, appendTestCtmBytes, &bytes);
    // The context keeps an error until it is asked for, so one check covers both defining and
    // saving.
    EXPECT_EQ(ctmGetError(context), CTM_NONE);
    ctmFreeContext(context);
    return bytes;
}

// The context must hold a loaded mesh with at least one vertex, because the first coordinate is
// read without a check. Indices and names are copied, so the summary may outlive the context.
CtmMeshSummary SummariseCtm(void* context) {
    CtmMeshSummary summary;
    summary.vertices = ctmGetInteger(context, CTM_VERTEX_COUNT);
    summary.triangles = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    summary.firstX = ctmGetFloatArray(context, CTM_VERTICES)[0];
    const CTMuint* indices = ctmGetIntegerArray(context, CTM_INDICES);
    summary.indices.assign(indices, indices + summary.triangles * 3);
    // The first UV map is queried only if there is one; without it both names stay empty.
    if (ctmGetInteger(context, CTM_UV_MAP_COUNT) > 0) {
        const char* name = ctmGetUVMapString(context, CTM_UV_MAP_1, CTM_NAME);
        const char* file = ctmGetUVMapString(context, CTM_UV_MAP_1, CTM_FILE_NAME);
        summary.uvMapName = name ? name : "";
        summary.uvFileName = file ? file : "";
    }
    return summary;
}

std::vector<CtmMeshSummary> ReadCtmFile(const fs::path& file) {
    TestCtmReader reader{readTestFile(file)};
    std::vector<CtmMeshSummary> meshes;
    // Each mesh gets a fresh context while the reader keeps its position. Three meshes of which
    // the last is cut short give two summaries.
    while (reader.position < reader.bytes.size()) {
        CTMcontext context = ctmNewContext(CTM_IMPORT);
        ctmLoadCustom(context, readTestCtmBytes, &reader);
        const bool loaded = ctmGetError(context) == CTM_NONE;
        if (loaded) meshes.push_back(SummariseCtm(context));
        ctmFreeContext(context);
        // After a failed load the position lies somewhere inside the bad mesh, so the start of a
        // next one is unknown.
        if (!loaded) break;
    }
    return meshes;
}

std::vector<std::vector<std::string>> QueryRows(const fs::path& database, const char* query) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << database;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query, -1, &statement, nullptr), SQLITE_OK) << query;
    // The statement stays null when the query does not compile; the result is then empty.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // SQLite's text pointer is valid only until the next step or conversion, so the row
            // keeps a copy.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.push_back(text ? text : "<null>");
        }
    }
    // The statement must go first: sqlite3_close refuses to close a database that still has one
    // open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

fs::path SharedFixture(const std::string& relative) {
    return sharedFixture(relative);
}

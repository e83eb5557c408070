// Packages that no exporter writes, made to exhaust the importer: views that
// never end, a metadata bomb, meshes and placements far past what the
// package's bytes could honestly hold, triggers, deep metadata and a zip
// bomb. Each is refused whole with a message before anything of it is
// imported, within the reader's own bounds (the test's time-out catches a
// hang), and its work folder is removed.
#include "ExchangeTestSupport.h"
#include "MfqTestSupport.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfImport.h"
#include "viewer/common/FileUtilities.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

class HostilePackageTest : public ExchangeTest {
protected:
    // Imports the package: it must be refused with one message naming it and
    // `reason`, nothing imported and no work folder left.
    void expectRefused(const fs::path& package, const std::wstring& reason) {
        SCOPED_TRACE(package.string());
        mPrompts->clear();
        EXPECT_EQ(ImportQmfFile(TextOfPath(package), &mFrame), 0);
        EXPECT_TRUE(entityIds().empty());
        const std::vector<platform::MessageBoxRequest> boxes = mPrompts->messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(L"无法导入文件"), std::wstring::npos);
        EXPECT_NE(boxes[0].text.find(reason), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);
        for (const fs::directory_entry& entry : fs::directory_iterator(package.parent_path()))
            EXPECT_NE(entry.path().filename().string().front(), '$') << "work folder left: " << entry.path();
    }

    fs::path recorded(const char* name) const {
        const fs::path copy = *mFolder / name;
        fs::copy_file(fs::path(std::getenv("STRATA_TEST_DATA")) / name, copy);
        return copy;
    }

    // A sound package of one element with one square mesh, whose work folder
    // `change` may alter before it is packed again.
    fs::path packageWith(const std::function<void(const fs::path& workFolder)>& change) {
        const fs::path first = *mFolder / "sound.qmf";
        {
            CrkPublishQMF writer(first, CrkPublishQMF::kWriteMode);
            writer.SetBaseInfoText("{}");
            writer.SetTreeText("{\"Cid\":[]}\n");
            const TestMesh mesh = MakeStripMesh(2, 0);
            EXPECT_TRUE(writer.AppendMesh("0", mesh.vertexCount(), mesh.vertices.data(), mesh.indices.data(),
                                          mesh.triangleCount(), nullptr, nullptr, ""));
            writer.SetMetadataText(
                "[{\"Gfn\":\"0\",\"Group\":[{\"Eles\":[{\"Id\":\"A\",\"Subcid\":{\"0-0-0\":{\"Trs\":"
                "[\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"]}}}]}]}]");
            writer.AddStdProperty("A", "g", "EntType", "1");
            EXPECT_TRUE(writer.Publish());
        }
        const fs::path work = *mFolder / "work";
        EXPECT_TRUE(ExtractArchive(first, work, L"ZIP"));
        fs::remove(first);
        change(work);
        const fs::path package = *mFolder / "changed.qmf";
        auto zip = CRkZipArchive::Create(package);
        EXPECT_TRUE(zip && zip->AddFolder(work) && zip->Close());
        fs::remove_all(work);
        return package;
    }

    static void execute(const fs::path& database, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(HostilePackageTest, RecordedPackagesAreRefusedWithinTheirBounds) {
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"viewpoint_view_endless.qmf", L"视图或触发器"},
        {"stdproperty_view_endless.qmf", L"视图或触发器"},
        {"json_bomb_25MB.qmf", L"过大"},
        {"ctm_16M_x10.qmf", L"网格过大"},
        {"placements_2000_mesh100k.qmf", L"放置的网格过多"},
    };
    for (const auto& [name, reason] : cases) expectRefused(recorded(name), reason);
}

TEST_F(HostilePackageTest, TriggersAndViewsOfTheDatabaseAreRefused) {
    const fs::path database = fs::path(std::string(qmf::kDataFolder)) / std::string(qmf::kPropertyDatabaseFile);
    const char* statements[] = {
        "CREATE TRIGGER t AFTER UPDATE ON stdProperty BEGIN DELETE FROM stdProperty; END;",
        "CREATE VIEW v AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n;",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const fs::path package = packageWith([&](const fs::path& work) { execute(work / database, sql); });
        expectRefused(package, L"视图或触发器");
        fs::remove(package);
    }
}

TEST_F(HostilePackageTest, ADatabaseWithDamagedPagesIsRefused) {
    const fs::path database = fs::path(std::string(qmf::kDataFolder)) / std::string(qmf::kPropertyDatabaseFile);
    // The element properties fill several pages; then the page type of the
    // table's first page is made one SQLite does not know. The schema still
    // reads, so only a look at the pages shows the damage.
    const fs::path package = packageWith([&](const fs::path& work) {
        execute(work / database,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                "INSERT INTO ElementProperty(Tag, ElementID, PropertyGroup, PropertyName, PropertyValue) "
                "SELECT i, 'A', 'g', 'p' || i, hex(randomblob(20)) FROM n;");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((work / database).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                                     "WHERE name = 'ElementProperty';",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const int64_t root = sqlite3_column_int64(statement, 0);
        const int64_t pageSize = sqlite3_column_int64(statement, 1);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        ASSERT_GT(root, 1);
        std::string bytes = readTestFile(work / database);
        const std::size_t at = static_cast<std::size_t>((root - 1) * pageSize);
        ASSERT_LT(at, bytes.size());
        bytes[at] = 0x07;
        writeTestFile(work / database, bytes);
    });
    expectRefused(package, L"属性数据库已损坏");
}

TEST_F(HostilePackageTest, DeepAndWideMetadataAndAZipBombAreRefused) {
    const fs::path metadata = fs::path(std::string(qmf::kElementsFolder)) / std::string(qmf::kGeometryMetadataFile);
    // Nesting past the reader's depth.
    fs::path package = packageWith([&](const fs::path& work) {
        writeTestFile(work / metadata, std::string(5000, '[') + std::string(5000, ']'));
    });
    expectRefused(package, L"几何元数据");
    fs::remove(package);
    // Metadata far wider than the package: 8 MiB of spaces pack to a few kilobytes.
    package = packageWith([&](const fs::path& work) {
        writeTestFile(work / metadata, readTestFile(work / metadata) + std::string(8u << 20, ' '));
    });
    expectRefused(package, L"过大");
    fs::remove(package);
    // A file that unpacks to far more than a hundred times the package.
    package = packageWith([&](const fs::path& work) { writeTestFile(work / "filler", std::string(80u << 20, '\0')); });
    expectRefused(package, L"压缩包");
}

TEST_F(HostilePackageTest, ASoundPackageStillImports) {
    const fs::path package = packageWith([](const fs::path&) {});
    mPrompts->clear();
    EXPECT_EQ(ImportQmfFile(TextOfPath(package), &mFrame), 1);
    EXPECT_EQ(entityIds().size(), 1u);
    EXPECT_TRUE(mPrompts->messageBoxes().empty());
}

}  // namespace

// Damaged and crafted packages through the whole import: structured
// mutations of a package the exporter's writer made (placements repeated,
// mesh names and counts changed, numbers and types swapped in the metadata,
// views, triggers, wide rows and damage put into the property database, mesh
// headers given edge counts, the archive's bytes cut or flipped). Whatever
// the bytes, the import answers, adds nothing when it refuses, holds no more
// than the package's size allows and leaves no work folder; the sanitizers
// watch every read. The mutations are seeded, so a failure repeats.
#include "ExchangeTestSupport.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/QmfFormat.h"
#include "viewer/MFQ/QmfImport.h"
#include "viewer/common/FileUtilities.h"

#include "database/HvApInterface.h"
#include "platform/os/tests/FuzzRounds.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

namespace fs = std::filesystem;

namespace {

// Mesh names such as "0-2-1" start with the geometry file and the mesh's position in it, so they
// must agree with the order of the AppendMesh calls in SetUp. Each placement is a 4 by 4 matrix
// with the translation in its last four numbers: "...,5,0,0,1" moves by 5 in x. mutatedMetadata
// searches this text literally, for the identity placement, for {"Id":"B" and for ]}]}, so a
// change of spacing or key order here silently turns those mutations into no change.
constexpr char kMetadata[] =
    "[{\"Gfn\":\"0\",\"Cdn\":\"0\",\"Group\":[{\"Mid\":\"M\",\"Eles\":["
    "{\"Id\":\"A\",\"Subcid\":{\"0-0-0\":{\"Trs\":[\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\","
    "\"1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1\"]},\"0-1-0\":{\"Mid\":\"T\",\"Trs\":[\"1,0,0,0,0,1,0,0,0,0,1,0,0,5,0,1\"]}}},"
    "{\"Id\":\"B\",\"Subcid\":{\"0-2-1\":{\"Trs\":[\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,5,1\"]}}}]}]},"
    "{\"Gfn\":\"1\",\"Cdn\":\"1\",\"Group\":[{\"Eles\":[{\"Id\":\"C\",\"Subcid\":{\"1-0-0\":{\"Mid\":\"M\",\"Trs\":"
    "[\"2,0,0,0,0,2,0,0,0,0,2,0,1,1,1,1\"]}}}]}]}]";

// Holds one undamaged package, unpacked into mSeed. A round copies it with freshWork, damages
// files in the copy, zips it with pack and hands the result to importAndCheck. mSeed itself is not
// written to after SetUp, so damage does not add up from round to round.
class PackageFuzzTest : public ExchangeTest {
protected:
    // Publishes a small package and unpacks it again, so that the mutations can reach the files
    // inside it. If the extraction fails, the ASSERT ends SetUp and gtest skips the test body.
    void SetUp() override {
        ExchangeTest::SetUp();
        const fs::path package = *mFolder / "seed.qmf";
        {
            CrkPublishQMF writer(package, CrkPublishQMF::kWriteMode);
            writer.SetBaseInfoText("{\"Name\":\"seed\"}");
            writer.SetTreeText("{\"Cid\":[{\"Id\":\"A\"},{\"Id\":\"B\"},{\"Id\":\"C\"}]}\n");
            const TestMesh plain = MakeStripMesh(4, 0);
            const TestMesh textured = MakeStripMesh(6, 1);
            TestMesh outline = MakeStripMesh(3, 2);
            // Turns each triangle (a, b, c) into (a, b, b), a segment written as a triangle
            // without area. This is the mesh the metadata names "0-2-1".
            for (std::size_t t = 0; t + 2 < outline.indices.size(); t += 3) outline.indices[t + 2] = outline.indices[t + 1];
            using Part = std::tuple<const char*, const TestMesh*, bool>;
            // The order decides the positions: the plain, textured and outline meshes become 0, 1
            // and 2 of file "0", and the last one becomes position 0 of file "1".
            for (const auto& [file, mesh, uv] :
                 {Part{"0", &plain, false}, Part{"0", &textured, true}, Part{"0", &outline, false}, Part{"1", &plain, false}}) {
                EXPECT_TRUE(writer.AppendMesh(file, mesh->vertexCount(), mesh->vertices.data(), mesh->indices.data(),
                                              mesh->triangleCount(), nullptr, uv ? mesh->uvs.data() : nullptr,
                                              uv ? "t.png" : ""));
            }
            writer.SetMetadataText(kMetadata);
            for (const char* id : {"A", "B", "C"}) {
                writer.AddStdProperty(id, "g", "EntType", "7");
                writer.AddElementProperty(id, "自定义属性", "构件ID", id);
                writer.AddElementProperty(id, "尺寸", "长度", "12.5");
            }
            writer.AddViewPoint(L"V1", L"视点", L"V1.json", L"", false, L"", false, L"", L"", L"", L"", L"", L"");
            writer.AddViewPointJson(L"V1.json", L"{\"Eye\":[0,0,10],\"Target\":[0,0,0]}");
            EXPECT_TRUE(writer.Publish());
        }
        mSeed = *mFolder / "seed";
        ASSERT_TRUE(ExtractArchive(package, mSeed, L"ZIP"));
        fs::remove(package);
    }

    // Runs the import of `package`, checks what it leaves and answers the
    // number of entities it added (erased again, so the rounds stay small).
    std::size_t importAndCheck(const fs::path& package) {
        // The checks take the new entities to be those from index before.size() on, so they rely
        // on entityIds listing added entities after the ones already there. If entities went
        // missing instead, the unsigned difference further down would wrap to a huge number and
        // fail its limit.
        const std::vector<DbObjectId> before = entityIds();
        mPrompts->clear();
        const int result = ImportQmfFile(TextOfPath(package), &mFrame);
        const std::vector<DbObjectId> after = entityIds();
        EXPECT_TRUE(result == 0 || result == 1);
        if (result == 0) {
            EXPECT_EQ(after.size(), before.size());
        }
        // Three elements at most, whatever the metadata says (a mutation may
        // repeat one), and their parts within what the package holds.
        EXPECT_LE(after.size() - before.size(), 6u);
        // Sums the points of all new entities against a limit of 2^24, about 16.7 million.
        // Repeated placements may multiply the small seed meshes, but a count taken unchecked from
        // a damaged header would go past this.
        uint64_t points = 0;
        for (std::size_t i = before.size(); i < after.size(); ++i) points += pointsOf(after[i]);
        EXPECT_LE(points, uint64_t{1} << 24);
        // Work folders are made next to the package with names starting with "$". The test's own
        // "seed" and "p.qmf" lie in the same folder and do not match.
        for (const fs::directory_entry& entry : fs::directory_iterator(package.parent_path()))
            EXPECT_NE(entry.path().filename().string().front(), '$') << "work folder left: " << entry.path();
        // Erasing comes after the counting, because pointsOf has to open the same entities first.
        for (std::size_t i = before.size(); i < after.size(); ++i) eraseEntity(after[i]);
        return after.size() - before.size();
    }

    // Counts the points over all sub-meshes of a compound mesh. An entity of another class, or one
    // that cannot be opened, counts as 0. The object is closed before returning, so eraseEntity
    // can open the same id for writing later.
    static uint64_t pointsOf(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return 0;
        uint64_t points = 0;
        if (auto* multi = HvMulSpTriMesh::cast(object)) {
            for (int i = 0; i < multi->GetSubNum(); ++i) points += multi->GetSubMesh(i)->PointArray().length();
        }
        object->close();
        return points;
    }

    // An entity that cannot be opened for writing is skipped without a failure.
    static void eraseEntity(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false) != Vand::eOk) return;
        object->erase();
        object->close();
    }

    // A copy of the seed's work folder.
    fs::path freshWork() const {
        // The old copy has to go first: fs::copy without an overwrite option reports an error when
        // a target file already exists.
        const fs::path work = *mFolder / "work";
        fs::remove_all(work);
        fs::copy(mSeed, work, fs::copy_options::recursive);
        return work;
    }

    // Uses up the work folder: it is removed once zipped. The package has the same name in every
    // round, so the previous one is deleted before the new one is written, and a returned path is
    // good only until the next call.
    fs::path pack(const fs::path& work) const {
        const fs::path package = *mFolder / "p.qmf";
        fs::remove(package);
        EXPECT_TRUE(CompressToArchive(package, work, L"ZIP"));
        fs::remove_all(work);
        return package;
    }

    fs::path mSeed;
};

// Makes one to four random edits: flip a bit, overwrite a byte, cut the end off, or repeat up to
// 31 bytes in place. Repeating 3 bytes at position 2 of "abcdef" gives "abcdecdef"; substr stops
// at the end of the text, so a run near the end is shorter.
std::string flipped(std::string bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    // A cut at position 0 leaves nothing, and the size is the divisor in the next line, so the
    // loop has to stop on empty bytes.
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8))); break;
        case 1: bytes[at] = static_cast<char>(random()); break;
        case 2: bytes.resize(at); break;
        default: bytes.insert(at, bytes.substr(at, random() % 32)); break;
        }
    }
    return bytes;
}

// Collects every match first and then replaces one of them, so each occurrence is equally open to
// change, not just the first. Without a match the text stays as it is and no random number is
// drawn.
void replaceOne(std::string& text, std::string_view what, std::string_view with, std::mt19937& random) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) found.push_back(at);
    if (!found.empty()) text.replace(found[random() % found.size()], what.size(), with);
}

// One structured change of the metadata text.
std::string mutatedMetadata(std::string text, std::mt19937& random) {
    // Values at the edges of the number types: 1e308 fits a double but not a float, 4294967296 is
    // 2^32, and the run of nines exceeds 64 bits. In the seed text every digit stands inside a
    // quoted string, so a swap there leaves the JSON well formed and tests how the numbers are
    // read from text.
    static const char* const numbers[] = {"-1", "1e308", "NaN", "99999999999999999999", "0.5", "-0", "4294967296"};
    static const char* const values[] = {"null", "{}", "[]", "\"\"", "true", "[[[[[[[[]]]]]]]]", "\"0-0-0\""};
    // Names that are wrong in different ways. File "0" has meshes 0 to 2, so "0-3-0" is one past
    // the end; "2-0-0" names a file that is not there; "0-0" has too few parts and "0-0-0-0" too
    // many; 2147483647 is the largest 32-bit signed integer.
    static const char* const names[] = {"0-3-0",  "0-0-1",   "0-0-2",        "-1-0-0", "0-99999999999-0",
                                        "2-0-0",  "0--1-0",  "0-0",          "",       "..-0-0",
                                        "1-0-1",  "0-0-0-0", "0-2147483647-0"};
    switch (random() % 7) {
    case 0: {  // a placement repeated
        const std::string placement = "\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"";
        std::string many = placement;
        // Adds 0 to 199 copies, so the placement stands 1 to 200 times in the list.
        for (uint32_t i = random() % 200; i > 0; --i) many += "," + placement;
        replaceOne(text, placement, many, random);
        break;
    }
    // The digits 3 and 4 do not occur in the seed text, so drawing one of them changes nothing
    // unless an earlier change of the round brought it in.
    case 1: replaceOne(text, std::to_string(random() % 6), numbers[random() % std::size(numbers)], random); break;
    case 2: {  // a value of another type
        static const char* const keys[] = {"\"Trs\":", "\"Subcid\":", "\"Eles\":", "\"Group\":", "\"Gfn\":", "\"Mid\":"};
        const std::string key = keys[random() % std::size(keys)];
        const std::size_t at = text.find(key);
        // The old value is kept under a new key "x", so the JSON stays well formed: "Trs":[...]
        // becomes "Trs":null,"x":[...]. The reader then meets a wrong type, not a syntax error.
        if (at != std::string::npos) text.insert(at + key.size(), std::string(values[random() % std::size(values)]) + ",\"x\":");
        break;
    }
    case 3: {  // a mesh name changed
        static const char* const seedNames[] = {"0-0-0", "0-1-0", "0-2-1", "1-0-0"};
        replaceOne(text, seedNames[random() % 4], names[random() % std::size(names)], random);
        break;
    }
    case 4: {  // an element repeated
        const std::size_t at = text.find("{\"Id\":\"B\"");
        // The first ]}]} after the start of B closes the "Eles" list, so the text from at up to
        // end is exactly the object of B. The copy goes in front of it with a comma, and the list
        // stays valid with B in it twice.
        const std::size_t end = text.find("]}]}", at);
        if (at != std::string::npos && end != std::string::npos) {
            const std::string element = text.substr(at, end - at);
            text.insert(at, element + ",");
        }
        break;
    }
    // Nests the text up to 300 lists deep. The two counts are drawn separately, so the brackets
    // usually do not balance.
    case 5: text = std::string(1 + random() % 300, '[') + text + std::string(1 + random() % 300, ']'); break;
    default: text = flipped(text, random); break;
    }
    return text;
}

// One structured change of a geometry file: a mesh's header counts set to
// edge values, or its bytes damaged.
std::string mutatedGeometry(std::string bytes, std::mt19937& random) {
    static const uint32_t counts[] = {0, 1, 3, 0xFFFF, 0x1000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
    if (random() % 2 == 0 || bytes.size() < 20) return flipped(std::move(bytes), random);
    std::vector<std::size_t> meshes;
    // The meshes of a file lie back to back, each starting with the OpenCTM mark "OCTM", so
    // searching for the mark finds the start of each header.
    for (std::size_t at = bytes.find("OCTM"); at != std::string::npos; at = bytes.find("OCTM", at + 1)) meshes.push_back(at);
    if (meshes.empty()) return flipped(std::move(bytes), random);
    // In an OpenCTM header the vertex, triangle and UV map counts stand at bytes 12, 16 and 20,
    // each four bytes wide; one of the three is picked.
    const std::size_t at = meshes[random() % meshes.size()] + 12 + 4 * (random() % 3);
    const uint32_t value = counts[random() % std::size(counts)];
    // Writes the value with its lowest byte first, as OpenCTM stores it: 0x1000000 becomes 00 00
    // 00 01. The bound on at + i matters when an earlier cut left the file ending inside this
    // header.
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// One change of the property database: SQL a crafted package could hold, or
// damaged bytes.
void mutateDatabase(const fs::path& database, std::mt19937& random) {
    // The two recursive views have no last row, so reading them without a limit would not end. The
    // first has 14 columns, as many as the viewpoint table it replaces. Others remove or reshape a
    // table, store blobs, NULL or bytes that are not UTF-8 where text is expected, or make a
    // viewpoint its own parent. The doubled INSERT takes the seed's 3 standard rows to 12.
    static const char* const statements[] = {
        "DROP TABLE Viewpoint; CREATE VIEW Viewpoint AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n) SELECT i,i,i,i,i,i,i,0,i,i,i,i,i,i FROM n;",
        "DROP TABLE stdProperty; CREATE VIEW stdProperty AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
        "1 FROM n) SELECT 'A' AS ElementID, 'g' AS PropertyGroup, 'EntType' AS PropertyName, i AS PropertyValue "
        "FROM n;",
        "CREATE TRIGGER t AFTER UPDATE ON stdProperty BEGIN DELETE FROM ElementProperty; END;",
        "DROP TABLE stdProperty;",
        "DROP TABLE Viewpoint;",
        "DROP TABLE ElementProperty; CREATE TABLE ElementProperty(x);",
        "UPDATE stdProperty SET PropertyValue = zeroblob(1000000);",
        "UPDATE stdProperty SET ElementID = NULL;",
        "UPDATE ElementProperty SET PropertyValue = x'FFFE00C0';",
        "INSERT INTO stdProperty SELECT * FROM stdProperty; INSERT INTO stdProperty SELECT * FROM stdProperty;",
        "UPDATE Viewpoint SET ParentId = Id, IsFolder = 1;",
        "PRAGMA user_version = -1;",
    };
    if (random() % 3 == 0) {
        writeTestFile(database, flipped(readTestFile(database), random));
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // The change need not survive a crash: no syncs, and the rollback
        // journal in memory (neither setting is kept in the file).
        sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
        // The result is ignored on purpose: a second change in the same round may find the table
        // already dropped or the file damaged, and the statement then simply fails.
        sqlite3_exec(db, statements[random() % std::size(statements)], nullptr, nullptr, nullptr);
    }
    // Stands outside the if because SQLite can hand back a handle even when opening fails, and
    // that handle must be closed too. Closing a null handle does nothing.
    sqlite3_close(db);
}

// The undamaged seed must give its three elements A, B and C without a message. Otherwise the
// damaged rounds could pass merely because nothing was ever imported.
TEST_F(PackageFuzzTest, TheSeedImportsWhole) {
    EXPECT_EQ(importAndCheck(pack(freshWork())), 3u);
    EXPECT_TRUE(mPrompts->messageBoxes().empty());
}

TEST_F(PackageFuzzTest, MutatedPartsImportSafely) {
    std::mt19937 random(fuzzSeed(108));
    const fs::path metadata = fs::path(std::string(qmf::kElementsFolder)) / std::string(qmf::kGeometryMetadataFile);
    const fs::path materials = fs::path(std::string(qmf::kElementsFolder)) / std::string(qmf::kMaterialsFile);
    const fs::path database = fs::path(std::string(qmf::kDataFolder)) / std::string(qmf::kPropertyDatabaseFile);
    const fs::path geometry = fs::path(std::string(qmf::kGeometryFolder));
    const int rounds = fuzzRounds(900);
    int imported = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path work = freshWork();
        const int changes = 1 + static_cast<int>(random() % 2);
        for (int change = 0; change < changes; ++change) {
            switch (random() % 4) {
            case 0: writeTestFile(work / metadata, mutatedMetadata(readTestFile(work / metadata), random)); break;
            case 1: {
                // File "0" is picked two times out of three; it holds three of the four meshes.
                const fs::path file = work / geometry / (random() % 3 ? "0" : "1");
                writeTestFile(file, mutatedGeometry(readTestFile(file), random));
                break;
            }
            case 2: mutateDatabase(work / database, random); break;
            default: writeTestFile(work / materials, flipped(readTestFile(work / materials), random)); break;
            }
        }
        if (importAndCheck(pack(work)) > 0) ++imported;
        // The EXPECT checks do not stop the test, so this ends it at the first failing round, with
        // p.qmf still as that round left it.
        if (HasFailure()) break;
    }
    // The mutations reach the import of elements as well as the refusals.
    EXPECT_GT(imported, rounds / 10);
    // Together with the line above, this asks for more than a tenth of the rounds on either side:
    // with 900 rounds, between 91 and 809 imports that add something.
    EXPECT_LT(imported, rounds - rounds / 10);
}

TEST_F(PackageFuzzTest, DamagedArchivesImportSafely) {
    std::mt19937 random(fuzzSeed(1080));
    // The archive is built once and kept in memory. Each round damages this same copy and
    // overwrites p.qmf with it, so here the damage hits the zip structure and the packed data, not
    // chosen files inside. The number of entities added is not looked at, because a damaged
    // archive may still import.
    const std::string seed = readTestFile(pack(freshWork()));
    const int rounds = fuzzRounds(1200);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path package = *mFolder / "p.qmf";
        writeTestFile(package, flipped(seed, random));
        importAndCheck(package);
        if (HasFailure()) break;
    }
}

}  // namespace

// Reading a package: meshes by geometry file and position, materials by the
// key of their values, and the log entries of what is missing or damaged.
#include "viewer/MFQ/CrkPublishQMF.h"

#include "viewer/MFQ/CRkZipArchive.h"

#include "MfqTestSupport.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

using PackageFiles = std::map<std::string, std::string>;

// A package packed from a work folder holding `files` (relative paths).
fs::path packTestPackage(const TestFolder& folder, const PackageFiles& files) {
    // The files are first written loose because CompressToArchive packs a folder, not a list of
    // bytes. A key such as "Geometry/0" becomes a file in a subfolder of "work".
    const fs::path work = folder / "work";
    for (const auto& [relative, bytes] : files) WriteFileMakingFolders(work / relative, bytes);
    const fs::path package = folder / "p.qmf";
    // A fatal assertion needs a function returning void, so a failed packing is reported here and
    // the test goes on with the path.
    EXPECT_TRUE(CompressToArchive(package, work, L"ZIP"));
    // The loose files go, so a mesh or material that a test gets must have come out of the
    // archive.
    fs::remove_all(work);
    return package;
}

// The meshes have 1, 2 and 3 triangles, so the triangle count alone tells which position a mesh
// was read from. They are joined with nothing between them, as the loader expects them in a
// geometry file.
std::string threeMeshes() {
    return CtmBytes(MakeStripMesh(1, 0)) + CtmBytes(MakeStripMesh(2, 10)) + CtmBytes(MakeStripMesh(3, 20));
}

// Gives 0 for a mesh that is not there. None of the meshes of threeMeshes has 0 triangles, so that
// result cannot be mistaken for a found mesh.
uint32_t trianglesAt(const CrkPublishQMF& package, const std::string& file, int32_t position) {
    void* context = package.GetCtmContext(file, position);
    return context ? SummariseCtm(context).triangles : 0;
}

TEST(PackageLoader, MeshesAreFoundByFileAndPosition) {
    TestFolder folder;
    // Both metadata entries name file "0" and the second has no "Cdn". Neither the repeated name
    // nor the absent field may make the load fail.
    const fs::path package = packTestPackage(folder, {{"Geometry/0", threeMeshes()},
                                                      {"Elements/GeometryMetadata.json",
                                                       "[{\"Gfn\":\"0\",\"Cdn\":\"0\"},{\"Gfn\":\"0\"}]"},
                                                      {"Elements/Materials.json", "{}"}});
    CrkPublishQMF reader(package, CrkPublishQMF::kReadMode);
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(trianglesAt(reader, "0", 0), 1u);
    EXPECT_EQ(trianglesAt(reader, "0", 1), 2u);
    EXPECT_EQ(trianglesAt(reader, "0", 2), 3u);
    // Positions run from 0 to 2 here. One past the end, a negative position and a file the
    // metadata does not name each give null instead of a neighbouring mesh.
    EXPECT_EQ(reader.GetCtmContext("0", 3), nullptr);
    EXPECT_EQ(reader.GetCtmContext("0", -1), nullptr);
    EXPECT_EQ(reader.GetCtmContext("1", 0), nullptr);
    // The file named twice was read once.
    int32_t count = 0;
    Json::Value again(Json::arrayValue);
    // Json's append returns a reference to the element just added, so "Gfn" is set inside the new
    // entry of the array.
    again.append(Json::Value(Json::objectValue))["Gfn"] = "0";
    // Naming a file that Load has already read is a success that leaves the count at 0, not an
    // error.
    EXPECT_TRUE(reader.LoadGeometryFiles(again, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(reader.GetMaterials().empty());
    EXPECT_EQ(reader.FindMaterial("0"), nullptr);
}

TEST(PackageLoader, AGeometryFileThatIsMissingOrNotWholeMeshesRefusesThePackage) {
    // Five bytes off the end damage the third mesh and leave the first two whole, so the problem
    // text must name mesh 3. The texts count meshes from 1, while GetCtmContext counts positions
    // from 0.
    std::string truncated = threeMeshes();
    truncated.resize(truncated.size() - 5);
    // The problem is compared as a whole string, so rewording a message in the loader means
    // changing it here too.
    struct Case {
        const char* what;
        PackageFiles files;
        std::wstring problem;
    };
    // The cases cover two ways to fail: a file that cannot be had, and a file whose bytes do not
    // split into whole meshes. "OCTM" is just the magic that opens an OpenCTM file, with no header
    // behind it, so loading stops at mesh 1.
    const Case kCases[] = {
        {"a geometry file the metadata names is missing",
         {{"Geometry/0", threeMeshes()}, {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"},{\"Gfn\":\"7\"}]"},
          {"Elements/Materials.json", "{}"}},
         L"几何文件“7”缺失或无法读取"},
        {"a name that would leave the folder",
         {{"Geometry/0", threeMeshes()}, {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"../0\"}]"},
          {"Elements/Materials.json", "{}"}},
         L"几何文件“../0”缺失或无法读取"},
        {"the last mesh cut short",
         {{"Geometry/0", truncated}, {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
          {"Elements/Materials.json", "{}"}},
         L"几何文件“0”的第 3 个网格已损坏"},
        {"bytes that are no mesh",
         {{"Geometry/0", "OCTM"}, {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
          {"Elements/Materials.json", "{}"}},
         L"几何文件“0”的第 1 个网格已损坏"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        // The package is packed before the recorder starts, so the recorded lines come from the
        // loading and not from the packing.
        CrkPublishQMF reader(packTestPackage(folder, c.files), CrkPublishQMF::kReadMode);
        MfqLogRecorder log;
        EXPECT_FALSE(reader.Load());
        EXPECT_EQ(reader.LoadProblem(), c.problem);
        ASSERT_FALSE(log.lines.empty());
        // The expected level follows from the problem text: the texts for "7" and "../0" contain
        // 缺失 and are warnings, while the two with 已损坏 are errors.
        EXPECT_EQ(log.lines.back().level, c.problem.find(L"缺失") != std::wstring::npos ? kLogWarning : kLogError);
    }
    // The missing file keeps its log entry.
    TestFolder folder;
    // The first case again, now for its log: file "0" is present and "7" is not, so exactly one
    // line is expected.
    CrkPublishQMF reader(packTestPackage(folder, kCases[0].files), CrkPublishQMF::kReadMode);
    MfqLogRecorder log;
    EXPECT_FALSE(reader.Load());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].source, "..\\..\\MFQ\\CrkPublishQMF");
    // Source and line number are fixed values of the log entry, compared literally. A change to
    // either in the loader fails this test.
    EXPECT_EQ(log.lines[0].line, 610);
    // The reader picks the folder it unpacks to, so the expected path is built from what it
    // reports.
    EXPECT_EQ(log.lines[0].message, platform::utf8ToWide((reader.GetGeometryFolder() / "7").string()) + L"不存在");
}

TEST(PackageLoader, MaterialsAreEnteredUnderTheKeyOfTheirValues) {
    TestFolder folder;
    // The stored name "WRONG" does not match the values, which shows that the loader works out the
    // key itself. "odd" holds a number instead of an object and is passed over without failing the
    // load.
    const std::string materials = "{\"WRONG\":{\"Col\":\"FF8000\",\"Imp\":\"\",\"Shi\":30,\"Tra\":0.80000001192092896,"
                                  "\"Uf\":0.0,\"Us\":1.0,\"Vf\":0.0,\"Vs\":1.0,\"Ang\":0.0},\"odd\":5}";
    const fs::path package = packTestPackage(folder, {{"Geometry/0", threeMeshes()},
                                                      {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
                                                      {"Elements/Materials.json", materials}});
    CrkPublishQMF reader(package, CrkPublishQMF::kReadMode);
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(reader.FindMaterial("WRONG"), nullptr);
    // This key belongs to the exact values above. Changing one of the values that enter it means a
    // different key here.
    const MaterialData* material = reader.FindMaterial("6BB044BB");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->Col, "FF8000");
    EXPECT_EQ(material->Shi, 30);
    // The long decimal in the JSON is the float nearest to 0.8 written out, so narrowing it gives
    // exactly 0.8f and an exact comparison holds.
    EXPECT_EQ(material->Tra, 0.8f);
    // Two members went in and one material came out, because "odd" is not entered.
    EXPECT_EQ(reader.GetMaterials().size(), 1u);
}

TEST(PackageLoader, UnreadableMetadataOrMaterialsFailWithTheirLogEntries) {
    // A null `file` marks the case where nothing is damaged but no mesh is named. It switches both
    // the expected message and whether LoadProblem has a text.
    struct Case {
        const char* what;
        PackageFiles files;
        int line;
        int level;
        const char* file;
    };
    // Valid JSON is not enough. An empty object as metadata parses but names no mesh, which is a
    // warning, and an array as materials is reported with the same entry as materials that do not
    // parse.
    const Case kCases[] = {
        {"metadata that does not parse",
         {{"Geometry/0", threeMeshes()}, {"Elements/GeometryMetadata.json", "[{"}, {"Elements/Materials.json", "{}"}},
         675, kLogError, "Elements/GeometryMetadata.json"},
        {"metadata that names no mesh",
         {{"Geometry/0", threeMeshes()}, {"Elements/GeometryMetadata.json", "{}"}, {"Elements/Materials.json", "{}"}},
         686, kLogWarning, nullptr},
        {"materials that do not parse",
         {{"Geometry/0", threeMeshes()}, {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
          {"Elements/Materials.json", "{,}"}},
         699, kLogError, "Elements/Materials.json"},
        {"materials that are no object",
         {{"Geometry/0", threeMeshes()}, {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
          {"Elements/Materials.json", "[]"}},
         699, kLogError, "Elements/Materials.json"},
    };
    for (const Case& c : kCases) {
        // Each case gets its own folder, since packTestPackage uses the same names "work" and
        // "p.qmf" every time.
        TestFolder folder;
        const fs::path package = packTestPackage(folder, c.files);
        CrkPublishQMF reader(package, CrkPublishQMF::kReadMode);
        MfqLogRecorder log;
        EXPECT_FALSE(reader.Load()) << c.what;
        ASSERT_FALSE(log.lines.empty()) << c.what;
        // Just the last line is checked, so lines logged before the failure do not disturb the
        // test.
        const MfqLogLine& last = log.lines.back();
        EXPECT_EQ(last.source, "..\\..\\MFQ\\CrkPublishQMF") << c.what;
        EXPECT_EQ(last.line, c.line) << c.what;
        EXPECT_EQ(last.level, c.level) << c.what;
        const std::wstring expected =
            c.file ? L"读取文件" + platform::utf8ToWide((reader.GetWorkFolder() / c.file).string()) + L"出错"
                   : L"实体个数为0";
        EXPECT_EQ(last.message, expected) << c.what;
        // A package without a mesh is refused as holding nothing; a damaged one says what is damaged.
        EXPECT_EQ(reader.LoadProblem().empty(), c.file == nullptr) << c.what;
    }
}

TEST(PackageLoader, RealMeshesOfEveryMethodLoadAndABadOneRefusesThePackage) {
    // The fixtures are joined in the order of the list, so squares is position 0, the raw teapot 1
    // and the MG2 teapot 2. The counts checked below depend on that order.
    std::string geometry;
    for (const char* name : {"ctm/squares.ctm", "ctm/teapot_ref_raw.ctm", "ctm/teapot_ref_mg2.ctm"}) {
        const std::string bytes = readTestFile(SharedFixture(name));
        // An absent fixture reads as empty bytes. The test is then skipped, because leaving one
        // out would shift the positions.
        if (bytes.empty()) GTEST_SKIP() << "no CTM fixtures";
        geometry += bytes;
    }
    TestFolder folder;
    CrkPublishQMF reader(packTestPackage(folder, {{"Geometry/0", geometry},
                                                  {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
                                                  {"Elements/Materials.json", "{}"}}),
                         CrkPublishQMF::kReadMode);
    ASSERT_TRUE(reader.Load());
    // Fatal on purpose: without the third mesh the summaries below would be asked of a null
    // context.
    ASSERT_NE(reader.GetCtmContext("0", 2), nullptr);
    EXPECT_EQ(SummariseCtm(reader.GetCtmContext("0", 0)).vertices, 124u);
    EXPECT_EQ(SummariseCtm(reader.GetCtmContext("0", 1)).vertices, 783u);
    EXPECT_EQ(SummariseCtm(reader.GetCtmContext("0", 2)).triangles, 992u);
    EXPECT_EQ(reader.GetCtmContext("0", 3), nullptr);

    // A mesh whose indices run past its vertices does not load: the package is damaged.
    TestFolder second;
    // The bad mesh comes fourth, after three that load. The whole package must still be refused,
    // and the text must name mesh 4.
    CrkPublishQMF damaged(packTestPackage(second, {{"Geometry/0", geometry + readTestFile(SharedFixture("ctm/medium.ctm"))},
                                                   {"Elements/GeometryMetadata.json", "[{\"Gfn\":\"0\"}]"},
                                                   {"Elements/Materials.json", "{}"}}),
                          CrkPublishQMF::kReadMode);
    // While this recorder lives it takes the log lines in place of the previous log function, so
    // the expected failure stays out of the normal log.
    MfqLogRecorder quiet;
    EXPECT_FALSE(damaged.Load());
    EXPECT_EQ(damaged.LoadProblem(), L"几何文件“0”的第 4 个网格已损坏");
}

TEST(PackageLoader, WrittenPackagesReadBack) {
    TestFolder folder;
    // Six triangles make 8 vertices, and the offset puts the first x at 5, which is checked after
    // reading back.
    const TestMesh mesh = MakeStripMesh(6, 5);
    std::string key;
    {
        // The inner block destroys the writer before the reader opens the same package.
        CrkPublishQMF writer(folder / "w.qmf", CrkPublishQMF::kWriteMode);
        // Each mesh goes to its own geometry file, so all three are read back at position 0 of
        // "0", "1" and "2".
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.AppendMesh(std::to_string(i), mesh.vertexCount(), mesh.vertices.data(),
                                          mesh.indices.data(), mesh.triangleCount(), nullptr, mesh.uvs.data(), "t.png"));
        // The values 1 to 4 differ so that a swapped argument shows: Vs is the last of them and
        // must come back as 4. The 0.25 and 0.5 are exact in binary, so no rounding enters.
        key = writer.AddMaterial("102030", "t.png", 12, 0.25f, 1, 2, 3, 4, 0.5);
        // The loader learns of geometry files from this text, so it has to name all three.
        writer.SetMetadataText("[{\"Gfn\":\"0\"},{\"Gfn\":\"1\"},{\"Gfn\":\"2\"}]");
        ASSERT_TRUE(writer.Publish());
    }
    CrkPublishQMF reader(folder / "w.qmf", CrkPublishQMF::kReadMode);
    ASSERT_TRUE(reader.Load());
    for (const char* file : {"0", "1", "2"}) {
        ASSERT_NE(reader.GetCtmContext(file, 0), nullptr) << file;
        const CtmMeshSummary summary = SummariseCtm(reader.GetCtmContext(file, 0));
        EXPECT_EQ(summary.indices, mesh.indices);
        EXPECT_EQ(summary.firstX, 5.0f);
        EXPECT_EQ(summary.uvFileName, "t.png");
    }
    // The key returned while writing must find the material after reading. That holds only if both
    // sides derive it from the values in the same way.
    const MaterialData* material = reader.FindMaterial(key);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->Vs, 4.0f);
    EXPECT_EQ(material->Ang, 0.5);
}

TEST(PackageLoader, APackageThatDoesNotUnpackFailsAndLeavesNoWorkFolder) {
    TestFolder folder;
    // The bytes begin with the signature of a ZIP entry but hold no archive, so a look at the
    // start of the file would not reveal the damage.
    writeTestFile(folder / "bad.qmf", "PK\x03\x04 not really");
    {
        MfqLogRecorder log;
        CrkPublishQMF reader(folder / "bad.qmf", CrkPublishQMF::kReadMode);
        // Opening for reading succeeds even for this file. The damage comes to light in Load.
        EXPECT_TRUE(reader.IsReady());
        EXPECT_FALSE(reader.Load());
        EXPECT_FALSE(log.lines.empty());
    }
    // Counted after the reader is destroyed: bad.qmf must be the one entry left, and a forgotten
    // work folder beside it would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace

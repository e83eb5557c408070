// Writing a package: the work folder, the JSON files, the property database,
// the meshes, the materials and the packing, with its failures.
#include "viewer/MFQ/CrkPublishQMF.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/panes/CRkViewPointData.h"

#include "MfqTestSupport.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The tests pass narrow text to the writer in GBK. The JSON and mesh files keep those bytes, while
// the property database holds UTF-8, so the expected values use gbk for the former and utf8Of for
// the latter.
std::string gbk(const std::wstring& text) { return platform::wideToGbk(text); }
std::string utf8Of(const std::wstring& text) { return platform::wideToUtf8(text); }

// The names in `folder` that start with "$".
std::vector<std::string> workFoldersIn(const fs::path& folder) {
    // Answers the names and not just a count, so a test can ask for exactly one while a writer is
    // open and for none afterwards.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '$') names.push_back(name);
    }
    return names;
}

// The non-ASCII text is given as raw bytes, so the test does not depend on the encoding of the
// source file. The same bytes are expected back in BaseInfo.json.
const char* const kBaseInfoInput =
    "{\"id\":\"P1\",\"name\":\"\xCF\xEE\xC4\xBF\",\"CreatBySoftware\":\"Strataview\",\"SchemaVersion\":\"1.0\","
    "\"CreatTime\":\"2024/01/02/ 03:04:05\",\"Url\":\"http://example.invalid\",\"Desc\":\"\xC3\xE8\xCA\xF6.....\","
    "\"Basematrix\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}";

TEST(PackageWriter, EmptyWriterPublishesTheWholeLayout) {
    TestFolder folder;
    const fs::path package = folder / "model.qmf";
    {
        CrkPublishQMF writer(package, CrkPublishQMF::kWriteMode);
        ASSERT_TRUE(writer.IsReady());
        // The work folder exists as soon as the writer is made and is gone once Publish returns.
        // The check after the block makes sure the destructor does not bring it back.
        ASSERT_EQ(workFoldersIn(folder.path()).size(), 1u);
        writer.SetBaseInfoText(kBaseInfoInput);
        writer.SetTreeText("{\n   \"Id\" : \"T\"\n}\n");
        writer.SetMetadataText("[]\n");
        ASSERT_TRUE(writer.Publish());
        EXPECT_TRUE(workFoldersIn(folder.path()).empty());
    }
    EXPECT_TRUE(workFoldersIn(folder.path()).empty());
    const std::vector<std::string> names = ZipEntryNames(package);
    // Geometry, Camera and Images have no entries, although BaseInfo.json names them: nothing was
    // written there. The database and the materials file are present even though no row or
    // material was added.
    const std::vector<std::string> expected = {"BaseInfo.json",
                                               "Data/",
                                               "Data/ElementProperty.db",
                                               "Elements/",
                                               "Elements/GeometryMetadata.json",
                                               "Elements/Materials.json",
                                               "ElementsTree/",
                                               "ElementsTree/ElementsTree.json"};
    EXPECT_EQ(names, expected);

    ASSERT_TRUE(ExtractArchive(package, folder / "x", L"ZIP"));
    // The writer adds the folder names, such as "Dbpath":"Data", to the keys it was given and
    // writes everything on one line. The keys come out in byte order, capitals before small
    // letters, which is why "id" and "name" stand last.
    EXPECT_EQ(readTestFile(folder / "x" / "BaseInfo.json"),
              "{\"Basematrix\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],\"Cpath\":\"Camera\",\"CreatBySoftware\":\"Strataview\","
              "\"CreatTime\":\"2024/01/02/ 03:04:05\",\"Dbpath\":\"Data\",\"Desc\":\"\xC3\xE8\xCA\xF6.....\","
              "\"Epath\":\"Elements\",\"Etpath\":\"ElementsTree\",\"Gpath\":\"Geometry\",\"Ipath\":\"Images\","
              "\"SchemaVersion\":\"1.0\",\"Url\":\"http://example.invalid\",\"id\":\"P1\",\"name\":\"\xCF\xEE\xC4\xBF\"}\r\n");
    // The text was set with bare line feeds; each is stored as CR LF. The same holds for the
    // materials and metadata files below.
    EXPECT_EQ(readTestFile(folder / "x" / "ElementsTree" / "ElementsTree.json"), "{\r\n   \"Id\" : \"T\"\r\n}\r\n");
    EXPECT_EQ(readTestFile(folder / "x" / "Elements" / "Materials.json"), "{}\r\n");
    EXPECT_EQ(readTestFile(folder / "x" / "Elements" / "GeometryMetadata.json"), "[]\r\n");
    // Ordered by rowid, so the rows follow the order in which the tables were created.
    const auto tables = QueryRows(folder / "x" / "Data" / "ElementProperty.db",
                                  "select name, sql from sqlite_master where type='table' order by rowid");
    // SQLite keeps each statement as given, with its first two words in capitals.
    const std::vector<std::vector<std::string>> expectedTables = {
        {"ElementProperty", "CREATE TABLE ElementProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, "
                            "PropertyName VARCHAR, PropertyValue VARCHAR)"},
        {"stdProperty", "CREATE TABLE stdProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, PropertyName "
                        "VARCHAR, PropertyValue VARCHAR)"},
        {"ViewPoint", "CREATE TABLE ViewPoint(ID VARCHAR, Name VARCHAR, JsonfileName VARCHAR, ParentId VARCHAR, "
                      "IsFolder BOOL, SnapImage VARCHAR,IsOriginExport BOOL ,IsDefault BOOL,Override VARCHAR, Creator "
                      "VARCHAR, CreateTime datetime, MarkUp VARCHAR, MarkUpBy VARCHAR, MarkUpTime datetime)"},
    };
    EXPECT_EQ(tables, expectedTables);
    for (const char* table : {"ElementProperty", "stdProperty", "ViewPoint"})
        EXPECT_TRUE(QueryRows(folder / "x" / "Data" / "ElementProperty.db",
                              (std::string("select * from ") + table).c_str())
                        .empty());
}

TEST(PackageWriter, BaseInfoThatIsNoObjectIsWrittenAsItIs) {
    // One text that does not parse and one that parses but is a list. Neither can take the folder
    // names, so the file must equal the input exactly, without even a line end added.
    for (const char* text : {"not json", "[1,2]"}) {
        TestFolder folder;
        CrkPublishQMF writer(folder / "m.qmf", CrkPublishQMF::kWriteMode);
        writer.SetBaseInfoText(text);
        ASSERT_TRUE(writer.Publish());
        ASSERT_TRUE(ExtractArchive(folder / "m.qmf", folder / "x", L"ZIP"));
        EXPECT_EQ(readTestFile(folder / "x" / "BaseInfo.json"), text);
    }
}

TEST(PackageWriter, PropertyAndViewpointRowsGoToTheDatabaseInUtf8) {
    TestFolder folder;
    CrkPublishQMF writer(folder / "m.qmf", CrkPublishQMF::kWriteMode);
    // The value 12'5" holds both kinds of quote, so the row comes back whole only if the text does
    // not break the SQL.
    writer.AddElementProperty("E1", gbk(L"几何"), gbk(L"长度"), "12'5\"");
    writer.AddElementProperty("E1", gbk(L"几何"), "W", "3");
    writer.AddElementProperty("E2", "G", "N", "");
    writer.AddStdProperty("E1", "StdClass", "EntType", "A01");
    writer.AddStdProperty("E2", "StdClass", "EntType", "B02");
    // The last flag passed here ends up in IsDefault: false gives "0" for F and true gives "1" for
    // V. IsOriginExport has no argument of its own and is expected to be "1" in both rows.
    writer.AddViewPoint(L"F", L"文件夹", L"文件夹", L"", true, L"", false, L"{}", L"Strataview", L"2024-01-02 03:04:05",
                        L"", L"", L"2024-01-02 03:04:05");
    writer.AddViewPoint(L"V", L"视点", L"视点", L"F", false, L"snap.jpg", true, L"{ \"x\" : 1 }", L"Strataview",
                        L"t1", L"m", L"b", L"t2");
    ASSERT_TRUE(writer.Publish());
    ASSERT_TRUE(ExtractArchive(folder / "m.qmf", folder / "x", L"ZIP"));
    const fs::path db = folder / "x" / "Data" / "ElementProperty.db";
    // The first column is the Tag, a running number from 0 in the order of the calls.
    const std::vector<std::vector<std::string>> elements = {
        {"0", "E1", utf8Of(L"几何"), utf8Of(L"长度"), "12'5\""},
        {"1", "E1", utf8Of(L"几何"), "W", "3"},
        {"2", "E2", "G", "N", ""},
    };
    EXPECT_EQ(QueryRows(db, "select * from ElementProperty order by rowid"), elements);
    // QueryRows answers text, so the stored type has to be asked for separately to tell the number
    // 0 from the string "0".
    EXPECT_EQ(QueryRows(db, "select typeof(Tag) from ElementProperty limit 1"),
              (std::vector<std::vector<std::string>>{{"integer"}}));
    // Tags start at 0 again here although three element rows came before, so each table counts on
    // its own.
    const std::vector<std::vector<std::string>> standard = {{"0", "E1", "StdClass", "EntType", "A01"},
                                                            {"1", "E2", "StdClass", "EntType", "B02"}};
    EXPECT_EQ(QueryRows(db, "select * from stdProperty order by rowid"), standard);
    const std::vector<std::vector<std::string>> viewpoints = {
        {"F", utf8Of(L"文件夹"), utf8Of(L"文件夹"), "", "1", "", "1", "0", "{}", "Strataview", "2024-01-02 03:04:05", "",
         "", "2024-01-02 03:04:05"},
        {"V", utf8Of(L"视点"), utf8Of(L"视点"), "F", "0", "snap.jpg", "1", "1", "{ \"x\" : 1 }", "Strataview", "t1", "m",
         "b", "t2"},
    };
    EXPECT_EQ(QueryRows(db, "select * from ViewPoint order by rowid"), viewpoints);
}

TEST(PackageWriter, CameraFilesAreRawGbkWithCrLfAndUnsafeNamesAreSkipped) {
    TestFolder folder;
    CrkPublishQMF writer(folder / "m.qmf", CrkPublishQMF::kWriteMode);
    CRkViewPointData record;
    record.SetName(L"视点");
    writer.AddViewPointJson(record.GetName(), record.ToJson());
    // Both names contain a path separator and could leave the Camera folder. The recorder is
    // created after these calls and still sees two lines, so the names are refused during Publish,
    // one line each, and Publish itself still succeeds.
    writer.AddViewPointJson(L"../outside", L"{}");
    writer.AddViewPointJson(L"a/b", L"{}");
    MfqLogRecorder log;
    ASSERT_TRUE(writer.Publish());
    EXPECT_EQ(log.lines.size(), 2u);
    const std::vector<ZipEntryInfo> entries = ListZipEntries(folder / "m.qmf");
    // The eight entries of an empty package plus "Camera/" and the one camera file make ten. In
    // this order the camera file comes third, after BaseInfo.json and "Camera/", hence index 2.
    ASSERT_EQ(entries.size(), 10u) << "each folder entry once";
    EXPECT_EQ(entries[2].name, "Camera/" + gbk(L"视点.json"));
    std::string expected;
    // Going byte by byte is correct for GBK, as neither byte of a two-byte character can be a line
    // feed.
    for (char c : gbk(record.ToJson())) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(entries[2].data, expected);
    EXPECT_NE(expected.find("\"Name\" : \"" + gbk(L"视点") + "\",\r\n"), std::string::npos);
    EXPECT_EQ(expected.find("\\u"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "outside.json"));
}

TEST(PackageWriter, MaterialsShareAKeyWhenTheirValuesPrintAlike) {
    TestFolder folder;
    CrkPublishQMF writer(folder / "m.qmf", CrkPublishQMF::kWriteMode);
    const std::string first = writer.AddMaterial("FF8000", "", 30, 0.8f, 0, 1, 0, 1, 0);
    EXPECT_EQ(first, "6BB044BB");
    EXPECT_EQ(writer.AddMaterial("FF8000", "", 30, 0.8f, 0, 1, 0, 1, 0), first);
    // These values differ from the first call's only from the seventh decimal on. To six decimals
    // both sets read 0.800000, 1.000000 and 0.000000, so the key is the same and no new material
    // is made.
    EXPECT_EQ(writer.AddMaterial("FF8000", "", 30, 0.8000001f, 0, 1.0000001f, 0, 1, 1e-7), first);
    const std::string second = writer.AddMaterial("FF8000", gbk(L"石头.png"), 30, 0.8f, 0, 1, 0, 1, 0);
    EXPECT_EQ(second, "1D8BC0A9");
    EXPECT_EQ(writer.GetMaterials().size(), 2u);
    EXPECT_EQ(writer.FindMaterial(first)->Tra, 0.8f) << "the first material of a key stays";
    ASSERT_TRUE(writer.Publish());
    // The keys are sorted, so the material added second stands first. Tra is a float written with
    // the digits of a double, which turns 0.8f into 0.80000001192092896.
    EXPECT_EQ(writer.GetMaterialsText(),
              "{\n"
              "   \"1D8BC0A9\" : {\n      \"Ang\" : 0.0,\n      \"Col\" : \"FF8000\",\n      \"Imp\" : \"" +
                  gbk(L"石头.png") +
                  "\",\n      \"Shi\" : 30,\n      \"Tra\" : 0.80000001192092896,\n      \"Uf\" : 0.0,\n"
                  "      \"Us\" : 1.0,\n      \"Vf\" : 0.0,\n      \"Vs\" : 1.0\n   },\n"
                  "   \"6BB044BB\" : {\n      \"Ang\" : 0.0,\n      \"Col\" : \"FF8000\",\n      \"Imp\" : \"\",\n"
                  "      \"Shi\" : 30,\n      \"Tra\" : 0.80000001192092896,\n      \"Uf\" : 0.0,\n"
                  "      \"Us\" : 1.0,\n      \"Vf\" : 0.0,\n      \"Vs\" : 1.0\n   }\n"
                  "}\n");
    ASSERT_TRUE(ExtractArchive(folder / "m.qmf", folder / "x", L"ZIP"));
    const std::string file = readTestFile(folder / "x" / "Elements" / "Materials.json");
    // The text in memory has bare line feeds and the file has CR LF, one byte more per line. Each
    // material takes 11 lines, its key, nine fields and the closing brace; two of them and the
    // outer braces make 24.
    EXPECT_EQ(file.size(), writer.GetMaterialsText().size() + 24) << "24 lines, each ending in CR LF";
    EXPECT_TRUE(file.starts_with("{\r\n   \"1D8BC0A9\" : {\r\n"));
}

TEST(PackageWriter, MeshesOfOneFileAreStoredBackToBack) {
    TestFolder folder;
    CrkPublishQMF writer(folder / "m.qmf", CrkPublishQMF::kWriteMode);
    const TestMesh first = MakeStripMesh(4, 0);
    // The second argument shifts the strip in x, so firstX tells the two meshes apart when they
    // are read back: 0 for the first and 100 for the second.
    const TestMesh second = MakeStripMesh(2, 100);
    TestMesh outline;
    outline.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    outline.indices = {0, 1, 1, 1, 2, 2};  // two segments as (a, b, b)
    ASSERT_TRUE(writer.AppendMesh("0", first.vertexCount(), first.vertices.data(), first.indices.data(),
                                  first.triangleCount(), first.normals.data(), first.uvs.data(), gbk(L"石头.png")));
    ASSERT_TRUE(writer.AppendMesh("0", second.vertexCount(), second.vertices.data(), second.indices.data(),
                                  second.triangleCount(), nullptr, nullptr, ""));
    ASSERT_TRUE(writer.AppendMesh("1", outline.vertexCount(), outline.vertices.data(), outline.indices.data(),
                                  outline.triangleCount(), nullptr, nullptr, ""));
    ASSERT_TRUE(writer.Publish());
    ASSERT_TRUE(ExtractArchive(folder / "m.qmf", folder / "x", L"ZIP"));
    const std::vector<CtmMeshSummary> meshes = ReadCtmFile(folder / "x" / "Geometry" / "0");
    // Both calls named file "0", so the second must add to the file and not replace it, and the
    // meshes keep the order of the calls.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].triangles, 4u);
    EXPECT_EQ(meshes[0].firstX, 0.0f);
    EXPECT_EQ(meshes[0].uvMapName, "UVMap1");
    EXPECT_EQ(meshes[0].uvFileName, gbk(L"石头.png"));
    EXPECT_EQ(meshes[1].triangles, 2u);
    EXPECT_EQ(meshes[1].firstX, 100.0f);
    const std::vector<CtmMeshSummary> outlines = ReadCtmFile(folder / "x" / "Geometry" / "1");
    ASSERT_EQ(outlines.size(), 1u);
    // The indices must come back in the same order: a segment is known by its last two indices
    // being equal, so sorting or rotating them would lose it.
    EXPECT_EQ(outlines[0].indices, outline.indices);
}

TEST(PackageWriter, FailuresAnswerFalseAndLeaveNoPackage) {
    // The sink must be in place before the first writer, so that message boxes are recorded here
    // for the whole test.
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);
    TestFolder folder;
    {
        MfqLogRecorder log;
        // The package's own folder does not exist, so no work folder can be made beside it. The
        // writer reports this in the log and not in a message box; the count of two boxes further
        // down covers this block too.
        CrkPublishQMF writer(folder / "no-such-folder" / "m.qmf", CrkPublishQMF::kWriteMode);
        EXPECT_FALSE(writer.IsReady());
        EXPECT_FALSE(writer.Publish());
        EXPECT_FALSE(log.lines.empty());
    }
    // An earlier package at the target path. A failed Publish must leave its bytes alone, which
    // the last lines check after the writer is gone.
    writeTestFile(folder / "m.qmf", "old package");
    {
        CrkPublishQMF writer(folder / "m.qmf", CrkPublishQMF::kWriteMode);
        const TestMesh mesh = MakeStripMesh(1, 0);
        // A file name that leads out of the geometry folder fails on opening, while the bad index
        // below fails on writing. Each shows its own message, in this order.
        EXPECT_FALSE(writer.AppendMesh("../0", mesh.vertexCount(), mesh.vertices.data(), mesh.indices.data(),
                                       mesh.triangleCount(), nullptr, nullptr, ""));
        const uint32_t badIndices[] = {0, 1, 7};  // past the vertices
        EXPECT_FALSE(writer.AppendMesh("0", mesh.vertexCount(), mesh.vertices.data(), badIndices, 1, nullptr,
                                       nullptr, ""));
        ASSERT_EQ(responder->messageBoxes().size(), 2u);
        EXPECT_TRUE(responder->messageBoxes()[0].text.ends_with(L"打开失败"));
        EXPECT_TRUE(responder->messageBoxes()[1].text.ends_with(L"/Geometry/0写入出错"));
        MfqLogRecorder log;
        // The failed meshes are remembered: Publish refuses to pack instead of writing a package
        // that lacks them.
        EXPECT_FALSE(writer.Publish());
        EXPECT_FALSE(log.lines.empty());
    }
    EXPECT_EQ(readTestFile(folder / "m.qmf"), "old package");
    EXPECT_TRUE(workFoldersIn(folder.path()).empty());
}

}  // namespace

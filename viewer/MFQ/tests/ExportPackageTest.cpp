// The package export of the classification as the shell's export command
// runs it: refusals, the file question, the package's element tree,
// geometry groups, property and viewpoint rows, and failures.
#include "ExchangeTestSupport.h"

#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"
#include "viewer/MFQ/RkExportqmf_Xml.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CRkViewPointData.h"
#include "viewer/panes/JsonText.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A node Item of the export form of the project XML with its inner XML.
std::wstring nodeXml(const std::wstring& id, const std::wstring& name, const std::wstring& inner) {
    // The id, name and inner text are pasted in without escaping, so callers must pass text that
    // is already valid XML. Children are given by nesting their items in `inner`.
    return L"<Item TypeCode=\"\" Type=\"Node\" ID=\"" + id + L"\" Number=\"\" Name=\"" + name +
           L"\" IsHide=\"0\" ExAttribute=\"\">" + inner + L"</Item>";
}
std::wstring entityXml(const std::wstring& id, const std::wstring& parent) {
    // The parent is named by ID as well as by nesting, so callers pass the ID of the node whose
    // inner XML takes this item.
    return L"<Item ID=\"" + id + L"\" Type=\"Entity\" Name=\"\" ParentID=\"" + parent + L"\"/>";
}
std::wstring projectXml(const std::wstring& inner) { return L"<Project Name=\"\">" + inner + L"</Project>"; }

// The viewpoint exchange XML with a folder "F" holding "V1" and "V2".
std::wstring folderWithTwoViewpoints() {
    CRkViewPointData folder;
    folder.SetName(L"F");
    // Type 1 makes the entry a folder: the ViewPoint row of F is later expected with IsFolder 1,
    // those of V1 and V2, which keep the default type, with 0.
    folder.type = 1;
    platform::XmlDocument document;
    EXPECT_TRUE(document.loadXml(kViewpointExchangeXml));
    platform::XmlDocument folderDocument;
    EXPECT_TRUE(folderDocument.loadXml(folder.ToXml()));
    // appendCopy returns the element inside `document`. The views must be added to that copy;
    // added to folderDocument they would be missing from the returned text.
    platform::XmlElement folderElement =
        document.selectSingleNode(kViewpointExchangeListPath).appendCopy(folderDocument.documentElement());
    for (const wchar_t* name : {L"V1", L"V2"}) {
        CRkViewPointData view;
        view.SetName(name);
        // The views carry the folder's ID besides being nested in it, so both must come from the
        // same `folder` object.
        view.SetParentId(folder.GetId());
        platform::XmlDocument viewDocument;
        EXPECT_TRUE(viewDocument.loadXml(view.ToXml()));
        folderElement.appendCopy(viewDocument.documentElement());
    }
    return document.xml();
}

// The files of a written package.
class WrittenPackage {
public:
    // Reads the whole archive into memory once, keyed by the path inside it, such as "Geometry/0".
    // Should a name occur twice, the later entry replaces the earlier one.
    explicit WrittenPackage(const fs::path& package) {
        for (const ZipEntryInfo& entry : ListZipEntries(package)) mEntries[entry.name] = entry.data;
    }
    bool has(const std::string& name) const { return mEntries.count(name) != 0; }
    Json::Value json(const std::string& name) const {
        Json::Value value;
        EXPECT_TRUE(ParseJsonText(entry(name), value)) << name;
        return value;
    }
    // SQLite opens a database by path, so the packed database is first written out to the test
    // folder. Each call writes the same rows.db again before querying it.
    std::vector<std::vector<std::string>> rows(const TestFolder& folder, const char* query) const {
        const fs::path database = folder / "rows.db";
        writeTestFile(database, entry("Data/ElementProperty.db"));
        return QueryRows(database, query);
    }
    std::string entry(const std::string& name) const {
        // A missing entry gives an empty string, the same as an empty file would; a test that must
        // tell them apart asks has().
        const auto found = mEntries.find(name);
        return found == mEntries.end() ? std::string() : found->second;
    }

private:
    std::map<std::string, std::string> mEntries;
};

class ExportPackageTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // mFolder must be set before these paths are built. The package gets a folder of its own,
        // so that noWorkFolderLeft looks at what the export put there and not at Config.ini or
        // rows.db one level up.
        mConfig = *mFolder / "Config.ini";
        mPackage = *mFolder / "out" / "model.qmf";
        fs::create_directories(mPackage.parent_path());
    }
    // Exports with the file question answered by `answer`.
    bool exportAnswering(const std::wstring& project, std::optional<std::wstring> answer,
                         const std::wstring& viewpoints = {}) {
        // The answer has to be queued before ExportPackage runs, because the question is asked
        // during that call. An empty optional stands for a cancelled dialog.
        mPrompts->queueFileName(std::move(answer));
        RkExportqmf_Xml exporter(mConfig, &mFrame);
        return exporter.ExportPackage(project, viewpoints, L"<exchange><Roams/></exchange>");
    }
    bool exportTo(const std::wstring& project, const std::wstring& viewpoints = {}) {
        return exportAnswering(project, TextOfPath(mPackage), viewpoints);
    }
    // Work folders are recognised by a name starting with '$' next to the package, so one left
    // behind would show up here.
    bool noWorkFolderLeft() const {
        for (const fs::directory_entry& entry : fs::directory_iterator(mPackage.parent_path())) {
            if (entry.path().filename().string().front() == '$') return false;
        }
        return true;
    }

    fs::path mConfig;
    fs::path mPackage;
};

TEST_F(ExportPackageTest, NothingToExportIsRefusedBeforeTheFileQuestion) {
    struct Case {
        std::wstring project;
        std::wstring message;  // empty: none
        unsigned icon;
    };
    // In order: empty text, text that does not parse and is refused without a message, an entity
    // outside any node, a root that is not Project, and a node without a name.
    const Case cases[] = {
        {L"", L"没有分类信息。", platform::MB_ICONWARNING},
        {L"<Project", L"", 0},
        {projectXml(entityXml(L"E", L"")), L"没有可以发布的节点数据，可能没有设置节点类型。", platform::MB_ICONINFORMATION},
        {L"<Other>" + nodeXml(L"N", L"A", L"") + L"</Other>", L"没有可以发布的节点数据，可能没有设置节点类型。",
         platform::MB_ICONINFORMATION},
        {projectXml(nodeXml(L"N", L"", L"")), L"没有可以发布的节点数据，可能没有设置节点类型。",
         platform::MB_ICONINFORMATION},
    };
    for (const Case& c : cases) {
        // The recorded prompts are cleared for each case, so the count of one box below belongs to
        // this case alone.
        mPrompts->clear();
        RkExportqmf_Xml exporter(mConfig, &mFrame);
        EXPECT_FALSE(exporter.ExportPackage(c.project, L"", L""));
        const std::vector<platform::MessageBoxRequest> boxes = mPrompts->messageBoxes();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            // The mask leaves just the icon bits, so the buttons chosen for the box do not affect
            // the comparison.
            EXPECT_EQ(boxes[0].flags & platform::MB_ICONMASK, c.icon);
        }
        EXPECT_TRUE(mPrompts->fileDialogs().empty());
    }
    // The frame's calls are not cleared in the loop, so this one check after it covers the five
    // cases: a refusal comes before progress starts.
    EXPECT_TRUE(mFrame.calls.empty());
}

TEST_F(ExportPackageTest, CancellingTheQuestionWritesNothing) {
    // A folder remembered from an earlier export is stored first, to show that the dialog opens
    // there.
    platform::iniWriteString(L"AppFilePath", L"EXPORT", L"/last/folder/", mConfig);
    EXPECT_FALSE(exportAnswering(projectXml(nodeXml(L"N", L"A", L"")), std::nullopt));
    ASSERT_EQ(mPrompts->fileDialogs().size(), 1u);
    const platform::FileDialogRequest request = mPrompts->fileDialogs()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, L"DuVaravuza 图形(*.qmf)|*.qmf||");
    EXPECT_EQ(request.folder, L"/last/folder/");
    EXPECT_FALSE(fs::exists(mPackage));
    EXPECT_TRUE(mFrame.calls.empty());
}

TEST_F(ExportPackageTest, TheClassificationWithItsGeometryPropertiesAndViewpoints) {
    DrawnPart part;
    part.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    part.indices = {0, 1, 2};
    collectSceneGeometry(MakeDrawnGeometry({part}));
    const DbObjectId mesh = addEntity(newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}), L"E1", L"网格");
    SetEntityXDataText(mesh, L"类型代码", L"0101");
    // The expected rows show the mapping: CUN becomes the property group and each attribute of
    // Param one row. The apostrophe in "it's" would break an SQL statement that pasted the value
    // in unquoted.
    SetEntityXDataText(mesh, L"ExAttribute",
                       L"<NodeInfo Number=\"E1\"><Attribute CUN=\"尺寸\"><Param 长度=\"3\" 宽度=\"it's\"/></Attribute>"
                       L"</NodeInfo>");
    const DbObjectId hidden = addEntity(newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}), L"E2", L"藏");
    setTestEntityHidden(hidden, true);
    auto* multi = new HvMulSpTriMesh();
    multi->AddTriMesh(newMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    addEntity(multi, L"E3", L"多");
    addEntity(new HvSpBox(), L"E4", L"盒");
    // Thirty characters, so that the cut to 25 expected for the tree text can be seen.
    const std::wstring longName(30, L'隧');
    // E3 stands after node B on purpose: the tree is expected to list E1, E3, B, which differs
    // from the order here.
    const std::wstring project = projectXml(nodeXml(
        L"A", longName,
        entityXml(L"E1", L"A") + entityXml(L"E2", L"A") + nodeXml(L"B", L"B", entityXml(L"E4", L"B")) +
            entityXml(L"E3", L"A")));

    ASSERT_TRUE(exportTo(project, folderWithTwoViewpoints()));

    EXPECT_TRUE(noWorkFolderLeft());
    EXPECT_EQ(platform::iniGetString(L"AppFilePath", L"EXPORT", L"", mConfig), TextOfPath(mPackage.parent_path()) + L"/");
    const WrittenPackage written(mPackage);
    const Json::Value tree = written.json("ElementsTree/ElementsTree.json");
    EXPECT_EQ(tree.getMemberNames(), std::vector<std::string>{"Cid"}) << "the root class has no name";
    const Json::Value& node = tree["Cid"][0];
    EXPECT_EQ(node["Id"].asString(), "A");
    EXPECT_EQ(AnsiToWideString(node["Txt"].asString()), longName.substr(0, 25));
    EXPECT_EQ(node["IsE"].asInt(), 0);
    ASSERT_EQ(node["Cid"].size(), 3u) << "the hidden entity is left out";
    EXPECT_EQ(node["Cid"][0]["Id"].asString(), "E1");
    EXPECT_EQ(AnsiToWideString(node["Cid"][0]["Txt"].asString()), L"网格");
    EXPECT_EQ(node["Cid"][0]["IsE"].asInt(), 1);
    EXPECT_EQ(node["Cid"][1]["Id"].asString(), "E3") << "elements come before child nodes";
    EXPECT_EQ(node["Cid"][2]["Id"].asString(), "B");
    EXPECT_EQ(node["Cid"][2]["Cid"][0]["Id"].asString(), "E4");

    const Json::Value metadata = written.json("Elements/GeometryMetadata.json");
    ASSERT_EQ(metadata.size(), 1u);
    EXPECT_EQ(metadata[0]["Gfn"].asString(), "0");
    const Json::Value& elements = metadata[0]["Group"][0]["Eles"];
    // E2 is hidden and therefore absent here as well. The elements of A come first, then that of
    // its child B: E1, E3, E4.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]["Id"].asString(), "E1");
    EXPECT_EQ(elements[1]["Id"].asString(), "E3");
    // The key starts with the group number, then the element's place in that group: E4 is third in
    // group 0, giving 0-2-0.
    EXPECT_EQ(elements[2]["Subcid"].getMemberNames(), std::vector<std::string>{"0-2-0"});
    EXPECT_TRUE(written.has("Geometry/0"));

    EXPECT_EQ(written.rows(*mFolder, "select Tag,ElementID,PropertyGroup,PropertyName,PropertyValue from ElementProperty"),
              (std::vector<std::vector<std::string>>{{"0", "E1", "尺寸", "长度", "3"}, {"1", "E1", "尺寸", "宽度", "it's"}}));
    EXPECT_EQ(written.rows(*mFolder, "select ElementID,PropertyGroup,PropertyName,PropertyValue from stdProperty"),
              (std::vector<std::vector<std::string>>{{"E1", "StdClass", "EntType", "0101"}}));
    // The last row is not in the viewpoint XML passed in; the export adds a default viewpoint
    // after the given ones.
    const auto viewpoints = written.rows(*mFolder, "select Name,IsFolder,IsDefault,Creator from ViewPoint");
    EXPECT_EQ(viewpoints, (std::vector<std::vector<std::string>>{{"F", "1", "0", "Strataview"},
                                                                 {"V1", "0", "0", "Strataview"},
                                                                 {"V2", "0", "0", "Strataview"},
                                                                 {"默认视点", "0", "1", "Strataview"}}));
    EXPECT_TRUE(written.has("Camera/V1.json"));

    // Three calls are needed for the first and the last two to be distinct. The total of 6 equals
    // the project's items: nodes A and B and entities E1 to E4.
    ASSERT_GE(mFrame.calls.size(), 3u);
    EXPECT_EQ(mFrame.calls.front(), (FrameCall{kFrameMessageProgress, 0, 6, {}}));
    EXPECT_EQ(mFrame.calls[mFrame.calls.size() - 2], (FrameCall{kFrameMessageProgress, 6, 0, L"正在发布文件："}));
    EXPECT_EQ(mFrame.calls.back(), (FrameCall{kFrameMessageProgress, -1, 0, {}}));
}

TEST_F(ExportPackageTest, AGroupClosesOnceItsCountedBytesPassTheFileSize) {
    // 3 vertices and 273067 triangles count 3276900 bytes, just over the size.
    DrawnPart large;
    large.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The sum is 273067 triangles at 12 bytes, 3276804, plus 3 vertices at 32 bytes, 96. The same
    // triangle can repeat because just the count matters.
    for (int t = 0; t < 273067; ++t) large.indices.insert(large.indices.end(), {0, 1, 2});
    DrawnPart small;
    small.points = large.points;
    small.indices = {0, 1, 2};
    const RkEntityGraphInfo largeInfo = MakeDrawnGeometry({large});
    const RkEntityGraphInfo smallInfo = MakeDrawnGeometry({small});
    // Chooses the geometry by the entity's ID: L gets the large one, another ID the small one.
    // Both infos are captured by reference and must outlive the export.
    SetSceneGeometryCollector([&](RkDbEntity* entity, const std::wstring&, RkEntityGraphInfo& out) {
        std::wstring guid;
        ReadXDataText(entity, L"ID", guid);
        out = guid == L"L" ? largeInfo : smallInfo;
        return true;
    });
    addEntity(new HvSpBox(), L"L");
    addEntity(new HvSpBox(), L"S");

    // L has to come first: it goes whole into group 0 and pushes it past the size, so S opens
    // group 1. In the other order, the 108 bytes of S would leave group 0 open for L.
    ASSERT_TRUE(exportTo(projectXml(nodeXml(L"N", L"A", entityXml(L"L", L"N") + entityXml(L"S", L"N")))));

    const Json::Value metadata = WrittenPackage(mPackage).json("Elements/GeometryMetadata.json");
    ASSERT_EQ(metadata.size(), 2u);
    EXPECT_EQ(metadata[0]["Group"][0]["Eles"][0]["Subcid"].getMemberNames(), std::vector<std::string>{"0-0-0"});
    EXPECT_EQ(metadata[1]["Gfn"].asString(), "1");
    EXPECT_EQ(metadata[1]["Cdn"].asString(), "1");
    // The second number starts again at 0 in the new group, so S is 1-0-0 and not 1-1-0.
    EXPECT_EQ(metadata[1]["Group"][0]["Eles"][0]["Subcid"].getMemberNames(), std::vector<std::string>{"1-0-0"});
    const WrittenPackage written(mPackage);
    EXPECT_TRUE(written.has("Geometry/0"));
    EXPECT_TRUE(written.has("Geometry/1"));
}

TEST_F(ExportPackageTest, NodesWithoutExportedEntitiesGiveOneEmptyGroupAndProgressInTenths) {
    std::wstring items;
    // No entity with these IDs is added to the drawing. Nine of them and the node N make ten
    // items, so each is worth 10%.
    for (int i = 0; i < 9; ++i) items += entityXml(L"unknown-" + std::to_wstring(i), L"N");
    ASSERT_TRUE(exportTo(projectXml(nodeXml(L"N", L"A", items))));

    const WrittenPackage written(mPackage);
    Json::Value expected(Json::arrayValue);
    Json::Value& group = expected.append(Json::Value(Json::objectValue));
    group["Cdn"] = "0";
    group["Gfn"] = "0";
    // The single group entry is null rather than an empty object or array. Appending turns the
    // still unset "Group" into an array.
    group["Group"].append(Json::Value());
    EXPECT_EQ(written.json("Elements/GeometryMetadata.json"), expected);
    EXPECT_EQ(written.json("ElementsTree/ElementsTree.json")["Cid"][0]["Id"].asString(), "N");

    std::vector<std::wstring> texts;
    for (const FrameCall& call : mFrame.calls) {
        // Keeps the preparation texts: the opening call has value 0, the closing one -1, and the
        // publishing text is left out by name.
        if (call.value > 0 && call.total == 0 && call.text != L"正在发布文件：") texts.push_back(call.text);
    }
    // Nine texts in steps of ten run from 20% to 100%; there is none for 10%.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts.front(), L"正在准备数据（20%）");
    EXPECT_EQ(texts.back(), L"正在准备数据（100%）");
}

TEST_F(ExportPackageTest, AFailedWriteAnswersFalseAndLeavesNoPackage) {
    // The package's folder does not exist, which makes the write fail after the file question has
    // been answered. The export must not create that folder either.
    const fs::path missing = *mFolder / "no-such-folder" / "model.qmf";
    EXPECT_FALSE(exportAnswering(projectXml(nodeXml(L"N", L"A", L"")), TextOfPath(missing)));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    ASSERT_FALSE(mFrame.calls.empty());
    // The closing progress call with -1 is expected after a failure too, just as after a
    // successful export.
    EXPECT_EQ(mFrame.calls.back(), (FrameCall{kFrameMessageProgress, -1, 0, {}}));
}

}  // namespace

// The view's appearance commands: colour, transparency and reflection from
// the ribbon, texture from the material library and type code from the
// type-code library, with the relays to the panes.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/CrkMaterialManagerDlg.h"
#include "viewer/libraries/MaterialLists.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/RibbonBar.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <QImage>
#include <QTreeWidget>

namespace {

using Set = RecordingReceiver::Set;

// The library files hold GBK bytes while file names on disk are UTF-8, so text inside a library
// goes through here and paths go through wideToUtf8; mixing the two would leave a picture's name
// not matching its file.
std::string gbkText(const std::wstring& text) { return platform::wideToGbk(text); }

// Each test puts its state into a ribbon element or a library file, selects entities, runs the
// command by its number and reads the entities back through their ids. Dialog answers are queued
// before the run, because the dialogs are shown and answered inside it.
class AppearanceCommands : public ViewCommandTest {
protected:
    // The first element of the id in the active category.
    platform::ui::RibbonElement& activeElement(int id) {
        // The same id can stand in several categories, each with an element and a position or
        // colour of its own, so a value has to be set on the one in the active category.
        for (platform::ui::RibbonElement* element : ribbon().findElementsById(id))
            if (element->category == ribbon().activeCategory()) return *element;
        // A function returning a reference cannot use ASSERT, so the failure is noted and the test
        // goes on with the first element of that id. The id must therefore exist in some category.
        ADD_FAILURE() << "no element " << id << " in the active category";
        return *ribbon().findElementsById(id).front();
    }
    // Makes the category holding the element active.
    void activateCategoryOf(int id) {
        auto elements = ribbon().findElementsById(id);
        // A failing ASSERT leaves this helper only; the calling test continues and fails again at
        // its next lookup.
        ASSERT_FALSE(elements.empty()) << id;
        ASSERT_TRUE(ribbon().setActiveCategory(elements.front()->category));
    }
    // Writes a one-coloured 8 by 8 JPEG and creates its folders first, since saving does not. The
    // tests compare the paths of pictures, not their pixels, so the colour only keeps the files
    // distinct.
    static void writePicture(const std::filesystem::path& file, Qt::GlobalColor colour) {
        std::filesystem::create_directories(file.parent_path());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "JPG")) << file;
    }
    std::filesystem::path programFile(const std::wstring& name) {
        return folder / "program" / std::filesystem::path(platform::wideToUtf8(name));
    }
    // A material library of one material (identifier, picture name).
    void writeMaterialLibrary(const std::wstring& id, const std::wstring& picture) {
        // One object keyed by the identifier, which is repeated as "ID" within it; M-砖.jpg thus
        // appears twice. Being the only material, it is row 0 of the dialog's list.
        const std::string text = "{ \"" + gbkText(id) + "\" : { \"ID\" : \"" + gbkText(id) + "\", \"" + gbkText(L"名称") +
                                 "\" : \"" + gbkText(L"砖") + "\", \"" + gbkText(L"颜色") + "\" : \"1,2,3\", \"" +
                                 gbkText(L"贴图") + "\" : \"" + gbkText(picture) + "\" } }\n";
        std::filesystem::create_directories(programFile(L"RkStandardPropertyJson"));
        writeTestFile(programFile(L"RkStandardPropertyJson/RkmaterialJson.json"), text);
    }
    // A two-triangle mesh in the working database.
    static DbObjectId addMesh() {
        // Once added, the mesh is closed and not deleted; from then on the tests reach it through
        // the returned id alone.
        auto* mesh = new HvSpTriMesh();
        KtArray<RkGePoint> points;
        for (const RkGePoint& p : {RkGePoint(0, 0, 0), RkGePoint(1, 0, 0), RkGePoint(1, 1, 0), RkGePoint(0, 1, 0)})
            points.append(p);
        mesh->PointArray(points);
        KtArray<int> faces;
        // Three indices make a face: 0, 1, 2 and 0, 2, 3 split the unit square along the diagonal
        // from point 0 to point 2.
        for (int index : {0, 1, 2, 0, 2, 3}) faces.append(index);
        mesh->FaceIndexArray(faces);
        DbObjectId id;
        EXPECT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(id, mesh), Vand::eOk);
        mesh->close();
        return id;
    }
    // The path of the picture on texture unit 0 of a mesh; "" when none.
    static std::wstring meshPicture(const DbObjectId& id) { return partPicture(HvSpTriMesh::cast(id.object())); }
    // Follows the links from mesh to texture record, to unit 0, to the unit's texture, to its
    // image and path. A link that is missing makes the rest null and the result "", so an empty
    // result does not tell which link was absent. The material manager's test also uses it on the
    // parts of the preview's cube.
    static std::wstring partPicture(HvSpTriMesh* mesh) {
        auto* record = mesh ? HvDbMaterialTextureTableRecord::cast(mesh->MaterialTextureTableRecordId().object()) : nullptr;
        RkDbTextureUnit* unit = record ? record->getTextureUnit(0) : nullptr;
        auto* texture = unit ? HvDbTextureTableRecord::cast(unit->GetTextureTdId().object()) : nullptr;
        RkImage* image = texture ? texture->getImage() : nullptr;
        return image && image->GetImagePath() ? image->GetImagePath() : L"";
    }
    // The id must name an entity still in the database, because the result of the cast is
    // dereferenced at once.
    static RkDbEntity& entity(const DbObjectId& id) { return *RkDbEntity::cast(id.object()); }
};

// Positions up to 89 are stored as they are; higher ones are ignored, not cut down to 89, and
// leave the earlier value standing.
TEST_F(AppearanceCommands, SlidersActFrom0To89Only) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1);
    select({a, b});
    // Both sliders are looked up in the category made active here, so 32800 has to be in it along
    // with 32854.
    activateCategoryOf(32854);
    struct Case {
        int slider;
        int position;
        uint16_t expected;
    };
    // The order matters, since an ignored position is expected to show the value of the case
    // before. Slider 32854 at 90 expects 40 because the previous case stored 40; a clamp would
    // give 89 and fail.
    const Case cases[] = {
        {32800, 89, 89}, {32800, 90, 89}, {32800, 100, 89}, {32800, 0, 0},
        {32854, 40, 40}, {32854, 90, 40}, {32854, 89, 89},
    };
    for (const Case& c : cases) {
        activeElement(c.slider).position = c.position;
        // Drops the lines recorded so far, so that the count below belongs to this run alone.
        takeLines();
        run(c.slider);
        for (const DbObjectId& id : {a, b}) {
            const uint16_t value = c.slider == 32800 ? entity(id).transparency() : entity(id).ReFlex();
            EXPECT_EQ(value, c.expected) << c.slider << " at " << c.position;
        }
        // One line for an accepted position although two entities change: the command sends it
        // once, not once for each entity. An ignored position sends none.
        EXPECT_EQ(takeLines().size(), c.position <= 89 ? 1u : 0u) << c.slider << " at " << c.position;
    }
}

TEST_F(AppearanceCommands, TheColourButtonsColourIsGivenToTheSelectionButBlackDoesNothing) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    select({a});
    activeElement(32799).color = 0x00FF8040;  // red 0x40, green 0x80, blue 0xFF
    run(32799);
    EXPECT_EQ(entity(a).color().red(), 0x40);
    EXPECT_EQ(entity(a).color().green(), 0x80);
    EXPECT_EQ(entity(a).color().blue(), 0xFF);
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"redrawall"});
    // Zero is black and counts as no colour chosen: the blue of 0xFF from the first run stays and
    // no redraw is sent.
    activeElement(32799).color = 0;
    run(32799);
    EXPECT_EQ(entity(a).color().blue(), 0xFF);
    EXPECT_TRUE(takeLines().empty());
}

TEST_F(AppearanceCommands, ATextureFromTheMaterialLibraryIsLookedUpInTheSharedFolderFirst) {
    const std::filesystem::path shared = folder / "materials" / "Textures" / "1" / "Mats";
    writePicture(shared / platform::wideToUtf8(L"砖.jpg"), Qt::red);
    // The same name lies in both folders, so the first case can tell which one is searched first.
    // 岩石.jpg lies in the program's folder only and shows the fallback.
    writePicture(programFile(L"Mappicture/砖.jpg"), Qt::green);
    writePicture(programFile(L"Mappicture/岩石.jpg"), Qt::blue);
    struct Case {
        std::wstring picture;
        std::wstring expected;  // below the test folder; "" for a missing picture, which changes nothing
    };
    // Joined to Mappicture, the last name would lead to the existing 岩石.jpg. It is still expected
    // to count as missing, so a name that climbs out of its folder is not followed.
    const Case cases[] = {
        {L"砖.jpg", L"materials/Textures/1/Mats/砖.jpg"},
        {L"岩石.jpg", L"program/Mappicture/岩石.jpg"},
        {L"../Mappicture/岩石.jpg", L""},
    };
    for (const Case& c : cases) {
        // A drawing of its own for each picture: the drawing's texture table
        // takes one picture only.
        ASSERT_TRUE(app().document()->OnNewDocument());
        writeMaterialLibrary(L"M-" + c.picture, c.picture);
        const DbObjectId mesh = addMesh();
        const DbObjectId box = addBox(RkGePoint(3, 0, 0), 1);
        select({mesh, box});
        // The library tells once about a picture it cannot show.
        if (c.expected.empty()) dialogs->queueAnswer(platform::IDOK);
        // Queued after the answer to the library's message, because that message comes before the
        // dialog. In the other order this action would be handed the message box and cast it to
        // the wrong class.
        dialogs->queueAction([](QDialog& shown) {
            auto& dialog = static_cast<CrkBimAttributeDLG&>(shown);
            dialog.OnListClick(0);
            platform::ui::clickItem(dialog, platform::IDOK);
        });
        // Remembered so that a message left from an earlier case is not taken for one of this run.
        const size_t shownBefore = dialogs->shown().size();
        run(32853);
        const std::wstring expected =
            c.expected.empty() ? L"" : platform::utf8ToWide((folder / platform::wideToUtf8(c.expected)).string());
        EXPECT_EQ(meshPicture(mesh), expected) << c.picture;
        // The box has no texture to check but receives the material's name like the mesh; with an
        // unusable picture neither gets it.
        for (const DbObjectId& id : {mesh, box})
            EXPECT_EQ(xdataText(id, L"材质"), c.expected.empty() ? L"" : L"M-" + c.picture);
        // The command tells of the picture it could not use.
        const std::vector<platform::ui::ShownDialog>& shown = dialogs->shown();
        // Looks at the last dialog only. After a usable picture that is the library's dialog
        // itself; after an unusable one it is the command's message, which follows both the
        // library's own message and the dialog.
        const bool told = shown.size() > shownBefore && shown.back().kind == platform::ui::ModalKind::MessageBox &&
                          shown.back().caption == L"贴图";
        EXPECT_EQ(told, c.expected.empty()) << platform::wideToUtf8(c.picture);
    }
    // Three cases ran but two sets arrived: the refused picture tells the properties pane nothing.
    EXPECT_EQ(panes.properties.sets, std::vector<Set>(2, Set{2, ES_PROPERTIES, 1}));
    // Cancel changes nothing and tells nobody.
    select({addBox(RkGePoint(6, 0, 0), 1)});
    dialogs->queueAnswer(platform::IDCANCEL);
    run(32853);
    EXPECT_EQ(panes.properties.sets.size(), 2u);
    // Without a selection the library is not even shown.
    select({});
    const size_t shown = dialogs->shown().size();
    run(32853);
    EXPECT_EQ(dialogs->shown().size(), shown);
}

TEST_F(AppearanceCommands, TheTypeCodeIsStoredAsTheViewersTypeCodeAndCancelStillRefreshesThePanes) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1);
    const std::string name = "\"" + gbkText(L"名称") + "\"";
    // Three nested levels, 01 建筑, 0101 墙 and 010101 砖墙, of which only the innermost has an "ID".
    const std::string catalogue = "{ \"01\" : { " + name + " : \"" + gbkText(L"建筑") + "\", \"0101\" : { " + name +
                                  " : \"" + gbkText(L"墙") + "\", \"010101\" : { \"ID\" : \"010101\", " + name +
                                  " : \"" + gbkText(L"砖墙") + "\", \"" + gbkText(L"材质") + "\" : \"M1\" } } } }\n";
    std::filesystem::create_directories(programFile(L"RkStandardPropertyJson"));
    writeTestFile(programFile(L"RkStandardPropertyJson/RkStandardProperty.json"), catalogue);
    select({a, b});
    // The cancelled run comes first, while neither entity has a code, so an empty text proves that
    // nothing was stored.
    dialogs->queueAnswer(platform::IDCANCEL);
    run(32976);
    EXPECT_EQ(xdataText(a, L"类型代码"), L"");
    dialogs->queueAction([](QDialog& shown) {
        auto& dialog = static_cast<CrkBimTypeDLG&>(shown);
        // One step for each level of the catalogue: 01, then 0101, then 010101.
        QTreeWidgetItem* item = dialog.tree()->topLevelItem(0)->child(0)->child(0);
        dialog.OnTreeClick(item);
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    run(32976);
    for (const DbObjectId& id : {a, b}) EXPECT_EQ(xdataText(id, L"类型代码"), L"010101");
    // Two runs, two equal sets: the cancelled one refreshed the pane just as the confirmed one
    // did.
    EXPECT_EQ(panes.properties.sets, std::vector<Set>(2, Set{2, ES_PROPERTIES, 0}));
}

}  // namespace

namespace {

// Three entities separate the effects: the selected mesh gets picture and name, the selected box
// is checked for the name, and the unselected mesh must get neither.
TEST_F(AppearanceCommands, TheMaterialManagerPutsTheChosenPictureOnTheSelectedMeshesAndNamesItInEach) {
    const std::filesystem::path materials = folder / "materials";
    writePicture(materials / "Textures" / "1" / "Mats" / platform::wideToUtf8(L"砖.jpg"), Qt::red);
    std::filesystem::create_directories(materials / "2.0");
    writeTestFile(materials / "2.0" / "RkPhysicalMaterial.json",
                  "{ \"P1\" : { \"ID\" : \"P1\", \"" + gbkText(L"名称") + "\" : \"" + gbkText(L"砖") + "\", \"" +
                      gbkText(L"贴图") + "\" : \"" + gbkText(L"砖.jpg") + "\" } }\n");
    const DbObjectId mesh = addMesh();
    const DbObjectId box = addBox(RkGePoint(3, 0, 0), 1);
    const DbObjectId other = addMesh();
    select({mesh, box});
    // Kept to check after the run that the dialog has put back both the working database and the
    // current document, which the preview replaces while it shows.
    HvDbDatabase* userDatabase = dbHostApplicationServices()->workingDatabase();
    HvApDocument* userDocument = hvDocManagerPtr()->curDocument();
    // While the dialog shows, the preview's own database holds only its cube,
    // which takes the clicked material's picture.
    std::vector<std::wstring> previewPictures;
    // Runs inside the command, while the dialog is open. A failing ASSERT leaves only this lambda,
    // before OK is clicked.
    const auto chooseFirst = [&](QDialog& shown) {
        auto& dialog = static_cast<CrkMaterialManagerDlg&>(shown);
        HvDbDatabase* preview = dbHostApplicationServices()->workingDatabase();
        EXPECT_NE(preview, userDatabase);
        HvDbObjectIdArray all;
        // Lists the entities of whichever database is the working one: here the preview's single
        // cube, and after the command the user's three entities.
        hvedDbGet(all);
        ASSERT_EQ(all.length(), 1);
        auto* cube = HvMulSpTriMesh::cast(RkDbEntity::cast(all[0].object()));
        ASSERT_NE(cube, nullptr);
        ASSERT_GT(cube->GetSubNum(), 0);
        dialog.list()->setCurrentRow(0);
        dialog.OnListClick(0);
        // Gathered now, since the cube belongs to the preview. The check afterwards asks that at
        // least one part carries the picture, not that all do.
        for (int i = 0; i < cube->GetSubNum(); ++i) previewPictures.push_back(partPicture(cube->GetSubMesh(i)));
        platform::ui::clickItem(dialog, platform::IDOK);
    };
    dialogs->queueAction(chooseFirst);
    run(33030);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), userDatabase);
    EXPECT_EQ(hvDocManagerPtr()->curDocument(), userDocument);
    HvDbObjectIdArray userEntities;
    hvedDbGet(userEntities);
    EXPECT_EQ(userEntities.length(), 3) << "the preview's cube stays out of the user's model";
    const std::wstring chosenPicture =
        platform::utf8ToWide((materials / "Textures" / "1" / "Mats" / platform::wideToUtf8(L"砖.jpg")).string());
    EXPECT_NE(std::find(previewPictures.begin(), previewPictures.end(), chosenPicture), previewPictures.end());
    EXPECT_EQ(meshPicture(mesh), chosenPicture);
    for (const DbObjectId& id : {mesh, box}) EXPECT_EQ(xdataText(id, L"材质"), L"P1");
    EXPECT_EQ(meshPicture(other), L"");
    EXPECT_EQ(xdataText(other, L"材质"), L"");

    // Cancel changes nothing.
    select({other});
    dialogs->queueAnswer(platform::IDCANCEL);
    run(33030);
    EXPECT_EQ(meshPicture(other), L"");
    EXPECT_EQ(xdataText(other, L"材质"), L"");
}

}  // namespace

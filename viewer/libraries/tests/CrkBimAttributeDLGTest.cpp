/*
 * Drives the material library dialog through its handlers and its property grid, then compares the
 * library file, the recorded menus and the recorded message boxes with what is expected. Apart
 * from the colour parsing test, each test hands its steps to run, which queues them, shows the
 * dialog and returns once it has closed. Menu picks and prompt answers are queued too, and must be
 * in place before the action that uses them. The library is written and compared as GBK bytes, so
 * expected texts go through gbk before they are looked for in a file.
 */
#include "viewer/libraries/CrkBimAttributeDLG.h"

#include "viewer/libraries/CrkChartlet.h"
#include "viewer/libraries/LibraryJsonFile.h"
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/ui/PropertyGrid.h"

#include <QListWidget>
#include <json/reader.h>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

using namespace platform;
using namespace platform::ui;

namespace {

// Adds to the common library fixture what these tests repeat: running the dialog, reading the
// labels of its list, fetching a grid row by name and writing a library. The library text is put
// together by hand rather than by the dialog, so what a test reads does not depend on what the
// dialog writes.
class CrkBimAttributeDLGTest : public LibraryTest {
protected:
    // Runs a dialog in `mode`, doing `steps` while it shows; answers its result.
    int run(int mode, const std::function<void(CrkBimAttributeDLG&)>& steps,
            std::unique_ptr<CrkBimAttributeDLG>* keep = nullptr) {
        auto dialog = std::make_unique<CrkBimAttributeDLG>(mode);
        // The steps are held by reference, which works because doModal runs them before this
        // method returns. The cast relies on the dialog made above being the next one shown.
        dialogs->queueAction([&steps](QDialog& shown) { steps(static_cast<CrkBimAttributeDLG&>(shown)); });
        const int result = dialog->doModal();
        // A test that wants the chosen material after closing takes the dialog over; otherwise it
        // is destroyed on return.
        if (keep) *keep = std::move(dialog);
        return result;
    }

    static std::vector<std::wstring> labels(const CrkBimAttributeDLG& dialog) {
        std::vector<std::wstring> names;
        for (int i = 0; i < dialog.list()->count(); ++i) names.push_back(dialog.list()->item(i)->text().toStdWString());
        return names;
    }

    // A library of materials given as (identifier, name, picture), in GBK.
    void writeLibrary(const std::vector<std::array<std::wstring, 3>>& materials, const std::string& extra = "") {
        // The extra text goes in front of the materials and has to bring its own comma, as in "B"
        // : 5, followed by a line break.
        std::string text = "{\n" + extra;
        for (size_t i = 0; i < materials.size(); ++i) {
            const auto& [id, name, picture] = materials[i];
            // Each material gets the colour 1,2,3, which GridChangesAreStoredInTheSelectedMaterial
            // expects to read as 0x030201.
            text += "\"" + gbk(id) + "\" : { \"ID\" : \"" + gbk(id) + "\", \"" + gbk(L"名称") + "\" : \"" + gbk(name) +
                    "\", \"" + gbk(L"颜色") + "\" : \"1,2,3\", \"" + gbk(L"贴图") + "\" : \"" + gbk(picture) + "\" }";
            // JSON allows no comma after the last member: with three materials, i = 0 and i = 1
            // add one and i = 2 adds only the line break.
            text += i + 1 < materials.size() ? ",\n" : "\n";
        }
        writeTestFile(materialFile(), text + "}\n");
    }

    static PropertyGridProperty& row(CrkBimAttributeDLG& dialog, const wchar_t* name) {
        PropertyGridProperty* found = dialog.grid()->findItemByName(QString::fromWCharArray(name));
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

}  // namespace

// No library file is written beforehand, so the dialog starts with an empty list and the first OK
// has to create the file.
TEST_F(CrkBimAttributeDLGTest, AddingToAMissingLibraryWritesExactlyTheDefaultMaterialInGbk) {
    ASSERT_EQ(run(0, [this](CrkBimAttributeDLG& dialog) {
                  EXPECT_EQ(dialog.list()->count(), 0);
                  // The pick has to be queued first, because OnListRightClick shows the menu and
                  // carries out the answer within the same call.
                  menus->queuePick(CrkBimAttributeDLG::kAddCommand);
                  dialog.OnListRightClick(-1);
                  EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"默认贴图"});
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    const std::string bytes = readTestFile(materialFile());
    EXPECT_EQ(bytes.find("\\u"), std::string::npos);
    const std::wstring text = gbkToWide(bytes);
    std::wsmatch match;
    // The identifier is not known beforehand, so it is taken from the written text and put into
    // the expected one. The pattern accepts 36 characters, each an upper-case hexadecimal digit or
    // a hyphen.
    ASSERT_TRUE(std::regex_search(text, match, std::wregex(L"\"ID\" : \"([0-9A-F-]{36})\"")));
    const std::wstring id = match[1];
    const std::wstring expected = L"{\n   \"" + id + L"\" : \n   {\n      \"ID\" : \"" + id +
                                  L"\",\n      \"名称\" : \"默认贴图\",\n      \"贴图\" : \"默认贴图.jpg\",\n"
                                  L"      \"颜色\" : \"255,255,255\"\n   }\n}\n";
    // Comparing the whole file also fixes the indentation, the line ends and the member order. The
    // members stand in byte order of their GBK names: "ID" is ASCII, and the lead bytes of the
    // others are C3, CC and D1.
    EXPECT_EQ(bytes, gbk(expected));
}

// The library holds a leading comment, a member the grid does not edit and an array. The rename
// makes the dialog write the file, without which their survival would prove nothing.
TEST_F(CrkBimAttributeDLGTest, UnknownMembersAndCommentsSurviveARoundTrip) {
    const std::string original = "// " + gbk(L"材质库") + "\n{\n   \"A\" : {\n      \"ID\" : \"A\",\n      \"" +
                                 gbk(L"厂家") + "\" : \"" + gbk(L"某厂") + "\",\n      \"" + gbk(L"名称") +
                                 "\" : \"" + gbk(L"砖") + "\",\n      \"x\" : [ 1, 2 ]\n   }\n}\n";
    writeTestFile(materialFile(), original);
    ASSERT_EQ(run(1, [](CrkBimAttributeDLG& dialog) {
                  dialog.OnListClick(0);
                  dialog.grid()->commitEdit(row(dialog, L"名称"), QStringLiteral("石"));
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    const std::string written = readTestFile(materialFile());
    EXPECT_NE(written.find("// " + gbk(L"材质库")), std::string::npos) << written;
    EXPECT_NE(written.find("\"" + gbk(L"厂家") + "\" : \"" + gbk(L"某厂") + "\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"" + gbk(L"名称") + "\" : \"" + gbk(L"石") + "\""), std::string::npos) << written;
    // The array is compared as a parsed value, so the test does not depend on how the writer
    // breaks it over lines.
    const LibraryJsonFile reread(materialFile().wstring());
    Json::Value numbers(Json::arrayValue);
    numbers.append(1);
    numbers.append(2);
    EXPECT_EQ(reread.root()["A"]["x"], numbers) << written;
}

// A top-level member that is no object (a foreign or damaged library's) is
// no material: it is not listed, cannot be selected or edited (storing a
// name in it threw out of the dialog), and is written back as it was.
TEST_F(CrkBimAttributeDLGTest, MembersThatAreNoObjectsAreNotOfferedAndSurviveAWrite) {
    // One value for each kind of JSON value that is no object: string, integer, array, boolean,
    // null and a negative fraction.
    const char* values[] = {"\"text\"", "5", "[ 1, 2 ]", "true", "null", "-1.5"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        writeLibrary({{L"A", L"甲", L""}}, std::string("\"B\" : ") + value + ",\n");
        ASSERT_EQ(run(0, [](CrkBimAttributeDLG& dialog) {
                      EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"甲"});
                      // A click on each row and on one past the list, each then renamed.
                      for (int index = 0; index <= dialog.list()->count(); ++index) {
                          dialog.OnListClick(index);
                          // A click that selects nothing may leave the grid without a name row.
                          // The row is therefore looked up directly, since the helper row would
                          // count its absence as a failure.
                          if (PropertyGridProperty* name = dialog.grid()->findItemByName(QStringLiteral("名称")))
                              dialog.grid()->commitEdit(*name, QStringLiteral("石"));
                      }
                      clickItem(dialog, IDOK);
                  }),
                  IDOK);
        const LibraryJsonFile reread(materialFile().wstring());
        ASSERT_EQ(reread.state(), LibraryJsonFile::State::Loaded);
        Json::Value expected;
        std::istringstream valueText(value);
        // Parsing the same text gives the expected value its JSON type, so 5 read back as the
        // string "5" would fail.
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), valueText, &expected, nullptr));
        EXPECT_EQ(reread.root()["B"], expected);
        // The rename must have reached the real material, which also shows that the file was
        // written.
        EXPECT_EQ(LibraryText(reread.root()["A"], LibraryNameMember()), L"石");
    }
}

TEST_F(CrkBimAttributeDLGTest, TheContextMenuOffersAddOnSpaceAndDeleteOnAMaterial) {
    writeLibrary({{L"A", L"甲", L"默认贴图.jpg"}});
    // No pick is queued, so both menus are dismissed and the material is still there for the
    // second click. The steps press no button, so the result of run is left unchecked.
    run(0, [](CrkBimAttributeDLG& dialog) {
        dialog.OnListRightClick(0);
        EXPECT_EQ(dialog.SelectedKey(), "A");
        dialog.OnListRightClick(-1);
        EXPECT_EQ(dialog.SelectedKey(), "");
    });
    ASSERT_EQ(menus->shown().size(), 2u);
    // Item 0 of the menu adds and item 1 deletes, so a press on a material gives (false, true) and
    // one on empty space (true, false).
    const auto enabled = [](const ShownMenu& menu) {
        return std::pair(menu.items[0].enabled, menu.items[1].enabled);
    };
    EXPECT_EQ(menus->shown()[0].items[0].text, L"添加节点");
    EXPECT_EQ(menus->shown()[0].items[1].text, L"删除节点");
    EXPECT_EQ(enabled(menus->shown()[0]), std::pair(false, true));
    EXPECT_EQ(enabled(menus->shown()[1]), std::pair(true, false));
}

TEST_F(CrkBimAttributeDLGTest, ColourTextsAreReadPartByPart) {
    // Red is the low byte, so "255,0,0" is 0x0000FF. Empty parts are skipped ("1,,2,3" reads as 1,
    // 2, 3), missing parts count as 0 ("7"), and an empty text is white. Of a number out of range
    // the low eight bits stay: 256 gives 00, 257 gives 01 and -1 gives FF, together 0xFF0100.
    const std::vector<std::pair<std::wstring, uint32_t>> cases = {
        {L"255,0,0", 0x0000FFu},   {L"255, 0 ,0", 0x0000FFu}, {L" 1,2,3 ", 0x030201u}, {L"1,,2,3", 0x030201u},
        {L"256,257,-1", 0xFF0100u}, {L"7", 0x000007u},        {L"", 0xFFFFFFu},
    };
    // The cases are plain ASCII, so narrowing them character by character for the failure message
    // loses nothing.
    for (const auto& [text, color] : cases) EXPECT_EQ(ParseLibraryColor(text), color) << std::string(text.begin(), text.end());
}

TEST_F(CrkBimAttributeDLGTest, GridChangesAreStoredInTheSelectedMaterial) {
    writeLibrary({{L"A", L"甲", L"a.jpg"}});
    std::unique_ptr<CrkBimAttributeDLG> kept;
    ASSERT_EQ(run(0,
                  [](CrkBimAttributeDLG& dialog) {
                      dialog.OnListClick(0);
                      EXPECT_EQ(row(dialog, L"ID").value().toString(), QStringLiteral("A"));
                      EXPECT_FALSE(row(dialog, L"ID").isEnabled());
                      auto& color = static_cast<PropertyGridColorProperty&>(row(dialog, L"颜色"));
                      EXPECT_EQ(color.color(), 0x030201u);
                      // Only the low byte is set, which is red, so the stored text becomes
                      // "255,0,0".
                      color.setColor(0x0000FF);
                      color.notifyChanged();
                      auto& picture = static_cast<CrkChartlet&>(row(dialog, L"贴图"));
                      EXPECT_EQ(picture.pictureName(), L"a.jpg");
                      dialog.grid()->commitEdit(picture, QStringLiteral("b.jpg"));
                      // This is read before OK is pressed: a grid change goes into the library in
                      // memory at once, not when the dialog closes.
                      EXPECT_EQ(LibraryText(dialog.GetLibrary().root()["A"], LibraryPictureMember()), L"b.jpg");
                      EXPECT_EQ(picture.pictureName(), L"b.jpg");
                      // An empty name is stored as the default picture, which the check on the
                      // chosen material below confirms.
                      dialog.grid()->commitEdit(picture, QString());
                      clickItem(dialog, IDOK);
                  },
                  &kept),
              IDOK);
    const Json::Value& chosen = kept->GetChosenMaterial();
    EXPECT_EQ(LibraryString(chosen, LibraryColorMember()), "255,0,0");
    EXPECT_EQ(LibraryText(chosen, LibraryPictureMember()), L"默认贴图.jpg") << "a cleared picture";
    const LibraryJsonFile reread(materialFile().wstring());
    // The material handed to the caller and the one in the file must be the same, with both the
    // colour and the picture change in them.
    EXPECT_EQ(reread.root()["A"], chosen);
}

TEST_F(CrkBimAttributeDLGTest, TheListFollowsIdentifierByteOrderWithEachMaterialsOwnThumbnail) {
    writePicture(mapPictures() / "red.jpg", Qt::red);
    writePicture(mapPictures() / "blue.jpg", Qt::blue);
    // The file order is B, A, 材, but the list sorts by the bytes of the identifier: A (41), B
    // (42), then 材, whose GBK lead byte lies above all ASCII. The labels therefore come out as 乙,
    // 甲, 丙.
    writeLibrary({{L"B", L"甲", L"red.jpg"}, {L"A", L"乙", L"blue.jpg"}, {L"材", L"丙", L"red.jpg"}});
    run(0, [](CrkBimAttributeDLG& dialog) {
        EXPECT_EQ(labels(dialog), (std::vector<std::wstring>{L"乙", L"甲", L"丙"}));
        const QColor first = dialog.list()->item(0)->icon().pixmap(96, 96).toImage().pixelColor(48, 48);
        const QColor second = dialog.list()->item(1)->icon().pixmap(96, 96).toImage().pixelColor(48, 48);
        // JPEG is lossy, so the test asks for a strong channel at the centre pixel instead of an
        // exact 255.
        EXPECT_GT(first.blue(), 200);
        EXPECT_GT(second.red(), 200);
    });
    EXPECT_TRUE(prompts->messageBoxes().empty());
}

// Thumbnails show pictures as the view shows them (tests/data): a camera's
// JPEG and a TIFF stored sideways (orientation 6) the right way up, and the
// pictures the framework's reader does not decode (a bilevel G4 scan, a BMP
// of the 52-byte header, a TGA stored from its top right corner) decoded by
// the program's own readers. The pictures are stretched to the thumbnail's
// 96 x 96; each quarter is checked at its centre.
TEST_F(CrkBimAttributeDLGTest, ThumbnailsShowPicturesTheWayUpTheirMakersMeantAndInTheFormsOnlyTheViewReads) {
    // The variable STRATA_TEST_DATA must name the folder of the sample pictures; std::getenv
    // returns null when it is not set, and no path can be made from that.
    const std::filesystem::path data = std::getenv("STRATA_TEST_DATA");
    const struct {
        const char* file;
        std::array<QColor, 4> quarters;  // top left, top right, bottom left, bottom right
    } cases[] = {
        {"quadrants-exif6.jpg", {Qt::red, Qt::green, Qt::blue, Qt::white}},
        {"quadrants-tiff6.tif", {Qt::red, Qt::green, Qt::blue, Qt::white}},
        {"quadrants-v2header.bmp", {Qt::red, Qt::green, Qt::blue, Qt::white}},
        {"quadrants-top-right.tga", {Qt::red, Qt::green, Qt::blue, Qt::white}},
        {"bilevel-group4.tif", {Qt::black, Qt::black, Qt::black, Qt::white}},
    };
    std::vector<std::array<std::wstring, 3>> materials;
    for (const auto& c : cases) {
        std::filesystem::copy_file(data / c.file, mapPictures() / c.file);
        const std::wstring name = platform::utf8ToWide(c.file);
        // The file name serves as identifier, name and picture at once, so the label of an item
        // leads back to its case.
        materials.push_back({name, name, name});
    }
    writeLibrary(materials);
    run(0, [&](CrkBimAttributeDLG& dialog) {
        // A failed ASSERT inside the lambda leaves only the lambda, not the test around it.
        ASSERT_EQ(dialog.list()->count(), static_cast<int>(std::size(cases)));
        for (int row = 0; row < dialog.list()->count(); ++row) {
            const std::string file = dialog.list()->item(row)->text().toStdString();
            SCOPED_TRACE(file);
            // The list is sorted by identifier and not in the order of the table, so the case is
            // found by label and not by row number.
            const auto& c = *std::find_if(std::begin(cases), std::end(cases), [&](const auto& k) { return file == k.file; });
            const QImage shown = dialog.list()->item(row)->icon().pixmap(96, 96).toImage();
            // A quarter of the 96 pixel thumbnail is 48 pixels wide, which puts the centres at 24
            // and 72, far from the edges where scaling mixes colours.
            const QPoint centres[] = {{24, 24}, {72, 24}, {24, 72}, {72, 72}};
            for (int quarter = 0; quarter < 4; ++quarter) {
                const QColor colour = shown.pixelColor(centres[quarter]);
                // The differences of the three channels are added up. Compression and scaling may
                // cost up to 39 in total, while a swapped quarter such as green for red costs 255
                // + 255 = 510.
                EXPECT_LT(std::abs(colour.red() - c.quarters[quarter].red()) +
                              std::abs(colour.green() - c.quarters[quarter].green()) +
                              std::abs(colour.blue() - c.quarters[quarter].blue()),
                          40)
                    << "quarter " << quarter << ": " << colour.name().toStdString();
            }
        }
    });
    EXPECT_TRUE(prompts->messageBoxes().empty()) << "every picture is shown";
}

TEST_F(CrkBimAttributeDLGTest, ABadPictureGetsABlankThumbnailAndOneMessage) {
    writeTestFile(mapPictures() / "broken.jpg", "not a picture");
    writePicture(folder / "outside.jpg", Qt::red);
    // A names a file that is no picture, B a path that leaves the picture folder, and C no picture
    // at all. The picture written for B is red, so a white thumbnail shows that it was not loaded.
    writeLibrary({{L"A", L"甲", L"broken.jpg"}, {L"B", L"乙", L"../../outside.jpg"}, {L"C", L"丙", L""}});
    run(0, [](CrkBimAttributeDLG& dialog) {
        EXPECT_EQ(labels(dialog), (std::vector<std::wstring>{L"甲", L"乙", L"丙"}));
        const QColor outside = dialog.list()->item(1)->icon().pixmap(96, 96).toImage().pixelColor(48, 48);
        EXPECT_EQ(outside, QColor(Qt::white)) << "a name with a separator names no picture";
    });
    // Two of the materials have an unusable picture, yet the whole list gives a single message.
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"文件中贴图不符合要求");
    EXPECT_EQ(prompts->messageBoxes()[0].caption, L"错误");
}

TEST_F(CrkBimAttributeDLGTest, PicturesGoOnlyWhenTheLibraryIsWrittenAndNothingNamesThem) {
    for (const wchar_t* name : {L"shared.jpg", L"own.jpg", L"physical.jpg", L"默认贴图.jpg"}) {
        writePicture(below(mapPictures(), name), Qt::green);
    }
    writePicture(folder / "victim.jpg", Qt::green);
    // Each material stands for one reason to keep or remove a picture: shared with another
    // material, used by nothing else, the default picture, named by the physical library, or no
    // bare file name.
    writeLibrary({{L"A", L"甲", L"shared.jpg"},
                  {L"B", L"乙", L"shared.jpg"},
                  {L"C", L"丙", L"own.jpg"},
                  {L"D", L"丁", L"默认贴图.jpg"},
                  {L"E", L"戊", L"physical.jpg"},
                  {L"F", L"己", L"../../victim.jpg"}});
    std::filesystem::create_directories(materialsFolder() / "2.0");
    writeTestFile(materialsFolder() / "2.0" / "RkPhysicalMaterial.json",
                  "{ \"P\" : { \"ID\" : \"P\", \"" + gbk(L"贴图") + "\" : \"physical.jpg\" } }");
    const auto deleteAll = [this](CrkBimAttributeDLG& dialog) {
        for (int i = 0; i < 5; ++i) {  // A (shared with B), C, D, E, F
            menus->queuePick(CrkBimAttributeDLG::kDeleteCommand);
            // Deleting row 0 removes A and moves B up to row 0. From then on row 1 is the next
            // victim each time: C, D, E and F, until only B is left.
            dialog.OnListRightClick(i == 0 ? 0 : 1);
        }
    };
    // Cancel (confirmed) writes nothing and removes nothing.
    prompts->queueAnswer(IDYES);
    EXPECT_EQ(run(0, [&](CrkBimAttributeDLG& dialog) {
                  deleteAll(dialog);
                  EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"乙"});
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    // The materials were gone from the list at this point, but a picture may only go together with
    // a written library.
    for (const wchar_t* name : {L"shared.jpg", L"own.jpg", L"physical.jpg", L"默认贴图.jpg"}) {
        EXPECT_TRUE(std::filesystem::exists(below(mapPictures(), name)));
    }
    // The cancelled run left the library file as it was, so the same deletions find the same rows
    // again.
    EXPECT_EQ(run(0, [&](CrkBimAttributeDLG& dialog) {
                  deleteAll(dialog);
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(std::filesystem::exists(mapPictures() / "shared.jpg")) << "B still names it";
    EXPECT_FALSE(std::filesystem::exists(mapPictures() / "own.jpg"));
    EXPECT_TRUE(std::filesystem::exists(mapPictures() / "physical.jpg")) << "the physical library names it";
    EXPECT_TRUE(std::filesystem::exists(below(mapPictures(), L"默认贴图.jpg")));
    // The name of F contains separators, so its picture is left alone although no remaining
    // material names it.
    EXPECT_TRUE(std::filesystem::exists(folder / "victim.jpg"));
}

TEST_F(CrkBimAttributeDLGTest, ChooseModeNeedsASelectionAndEscDoesNothing) {
    writeLibrary({{L"A", L"甲", L"默认贴图.jpg"}});
    std::unique_ptr<CrkBimAttributeDLG> kept;
    EXPECT_EQ(run(1,
                  [](CrkBimAttributeDLG& dialog) {
                      // Escape must neither close the dialog nor ask anything; the steps that
                      // follow need it open.
                      QTest::keyClick(&dialog, Qt::Key_Escape);
                      clickItem(dialog, IDOK);
                      EXPECT_TRUE(dialog.isVisible());
                      dialog.OnListClick(0);
                      EXPECT_EQ(dialog.SelectedKey(), "A");
                      EXPECT_TRUE(clickItem(dialog, IDOK));
                  },
                  &kept),
              IDOK);
    // The single message belongs to the OK without a selection, so neither Escape nor the second
    // OK added one.
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"请选择一个有效的材质项");
    EXPECT_EQ(prompts->messageBoxes()[0].caption, L"BIM材质窗口");
    EXPECT_EQ(prompts->messageBoxes()[0].flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(kept->IsMaterialChosen());
    EXPECT_EQ(LibraryString(kept->GetChosenMaterial(), kLibraryIdMember), "A");
    EXPECT_EQ(readTestFile(materialFile()).find("255"), std::string::npos) << "nothing changed, nothing written";
}

TEST_F(CrkBimAttributeDLGTest, CancelAfterAChangeAsksAndNoKeepsTheDialogOpen) {
    // Both answers wait through the first run, which asks nothing, and are used in the second: No
    // keeps the dialog open, Yes lets the next Cancel close it.
    prompts->queueAnswer(IDNO);
    prompts->queueAnswer(IDYES);
    EXPECT_EQ(run(0, [](CrkBimAttributeDLG& dialog) {
                  dialog.OnListRightClick(-1);  // the menu is dismissed: no change yet
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_TRUE(prompts->messageBoxes().empty());
    EXPECT_EQ(run(0, [this](CrkBimAttributeDLG& dialog) {
                  menus->queuePick(CrkBimAttributeDLG::kAddCommand);
                  dialog.OnListRightClick(-1);
                  clickItem(dialog, IDCANCEL);
                  EXPECT_TRUE(dialog.isVisible());
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    ASSERT_EQ(prompts->messageBoxes().size(), 2u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"材质数据将不被保存,确定吗");
    EXPECT_EQ(prompts->messageBoxes()[0].flags, MB_YESNO | MB_ICONEXCLAMATION);
    // The added material lived only in memory, so no library file may have come into being.
    EXPECT_FALSE(std::filesystem::exists(materialFile()));
}

TEST_F(CrkBimAttributeDLGTest, AnInvalidLibraryIsNeverOverwritten) {
    // The text breaks off inside an object, so it cannot be parsed.
    const std::string broken = "{ \"A\" : { \"ID\" : \"A\", ";
    writeTestFile(materialFile(), broken);
    // The first answer is for the message that the file was not rewritten, the second for the
    // question that Cancel asks about the unsaved material.
    prompts->queueAnswer(IDOK);
    prompts->queueAnswer(IDYES);
    EXPECT_EQ(run(0, [this](CrkBimAttributeDLG& dialog) {
                  EXPECT_EQ(dialog.list()->count(), 0);
                  menus->queuePick(CrkBimAttributeDLG::kAddCommand);
                  dialog.OnListRightClick(-1);
                  clickItem(dialog, IDOK);
                  EXPECT_TRUE(dialog.isVisible()) << "not closed as if saved";
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(readTestFile(materialFile()), broken);
    ASSERT_GE(prompts->messageBoxes().size(), 1u);
    EXPECT_NE(prompts->messageBoxes()[0].text.find(L"未被改写"), std::wstring::npos);
}

// The ribbon's appearance controls on an entity of the sample project, used
// as a user does: the entity picked with the mouse, then "贴图" clicked and a
// thumbnail of the library's dialog and its "确定" clicked (the picture shows
// on the entity in the view, a later picture replaces it, and the project
// keeps it through a save and a reopen), or the transparency slider moved
// with its keys and the colour given (the properties pane shows the values
// the entity has then).
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/common/TextRecords.h"
#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/panes/tests/PropertyFieldInput.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/view/CStrataviewView.h"

#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PropertyGrid.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/tests/ColourDialogAnswer.h"
#include "shapes/HvSpTriMesh.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace ribbon_commands;

constexpr int kTexture = 32853;  // "贴图" of "常用"

// A point of the sample's ground surface seen from above, between the pit
// and the boreholes (the surface's height there).
const osg::Vec3d kGroundPoint(15, 0, 0.6 * std::sin(15 / 9.0) + 0.3);

class AppearanceInView : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        if (HasFatalFailure()) return;
        writePicture(L"红.png", QColor(240, 10, 10));
        writePicture(L"蓝.png", QColor(10, 10, 240));
        writeLibrary({{L"红", L"红.png"}, {L"蓝", L"蓝.png"}});
    }

    // The library of the program folder, in the GBK bytes it is stored in:
    // for each name and picture file name, the material "M-<name>" named so
    // with that picture.
    void writeLibrary(const std::vector<std::pair<std::wstring, std::wstring>>& materials) {
        std::string text = "{";
        for (const auto& [name, picture] : materials) {
            if (text.size() > 1) text += ",";
            const std::string id = gbk(L"M-" + name);
            text += "\"" + id + "\":{\"ID\":\"" + id + "\",\"" + gbk(L"名称") + "\":\"" + gbk(name) + "\",\"" +
                    gbk(L"颜色") + "\":\"255,255,255\",\"" + gbk(L"贴图") + "\":\"" + gbk(picture) + "\"}";
        }
        std::filesystem::create_directories(folder / "program" / "RkStandardPropertyJson");
        std::ofstream(folder / "program" / "RkStandardPropertyJson" / "RkmaterialJson.json", std::ios::binary)
            << text << "}\n";
    }
    std::filesystem::path picturePath(const std::wstring& name) {
        return folder / "program" / "Mappicture" / platform::wideToUtf8(name);
    }

    static std::string gbk(const std::wstring& text) { return platform::wideToGbk(text); }
    void writePicture(const std::wstring& name, const QColor& colour) {
        const std::filesystem::path file = picturePath(name);
        std::filesystem::create_directories(file.parent_path());
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG")) << file;
    }

    // Clicks the ribbon button of the active category as the pointer does.
    void clickRibbonButton(int id) {
        for (platform::ui::RibbonElement* element : frame().ribbonBar()->findElementsById(id)) {
            if (element->category != frame().ribbonBar()->activeCategory() || !element->widget) continue;
            QTest::mouseClick(element->widget, Qt::LeftButton);
            QCoreApplication::processEvents();
            return;
        }
        ADD_FAILURE() << "no button " << id << " in the active category";
    }

    // Picks the ground from above, alone.
    void pickTheGround() {
        lookFrom(kLookFromTop);
        run(kPickMode);
        click(pixelOf(kGroundPoint));
        ASSERT_EQ(selectedNames(), std::set<std::wstring>{L"地表面"});
    }

    // The text of the properties pane's row of that name; "-" without one.
    std::wstring paneValue(const wchar_t* name) {
        platform::ui::PropertyGrid& grid = frame().dockingPanes()->PropertiesPane()->Grid();
        const platform::ui::PropertyGridProperty* row = grid.findItemByName(QString::fromWCharArray(name));
        return row ? row->formatValue().toStdWString() : L"-";
    }

    // Picks the ground from above, clicks "贴图" and, in the library's
    // dialog, the thumbnail of `material` and "确定".
    // A library whose pictures cannot all be shown says so first.
    void textureTheGround(const std::wstring& material, bool libraryComplains = false) {
        pickTheGround();
        if (libraryComplains) dialogs->queueAnswer(platform::IDOK);
        bool chosen = false;
        dialogs->queueAction([&](QDialog& shown) {
            auto* dialog = dynamic_cast<CrkBimAttributeDLG*>(&shown);
            ASSERT_NE(dialog, nullptr);
            QListWidget* list = dialog->list();
            ASSERT_NE(list, nullptr);
            for (int row = 0; row < list->count(); ++row) {
                if (list->item(row)->text().toStdWString() != material) continue;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                chosen = true;
            }
            auto* ok = qobject_cast<QAbstractButton*>(platform::ui::findControl(dialog, platform::IDOK));
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        clickRibbonButton(kTexture);
        EXPECT_TRUE(chosen) << platform::wideToUtf8(material) << " is listed";
        // The ground shows on its own again.
        run(kCancelSelection);
    }

    // The file name of the picture on the ground's texture unit (a project
    // read back keeps the picture and its name, not its path); "" for none.
    static std::wstring groundPicture() {
        auto* mesh = HvSpTriMesh::cast(entityNamed(L"地表面").object());
        auto* record = mesh ? HvDbMaterialTextureTableRecord::cast(mesh->MaterialTextureTableRecordId().object()) : nullptr;
        RkDbTextureUnit* unit = record ? record->getTextureUnit(0) : nullptr;
        auto* texture = unit ? HvDbTextureTableRecord::cast(unit->GetTextureTdId().object()) : nullptr;
        RkImage* image = texture ? texture->getImage() : nullptr;
        return image && image->FileName() ? image->FileName() : L"";
    }

    // How much redder than blue the ground shows in the view from above
    // (negative: bluer).
    int groundRedOverBlue() {
        lookFrom(kLookFromTop);
        const QImage shown = steadyPicture();
        const QColor colour = shown.pixelColor(pixelOf(kGroundPoint));
        return colour.red() - colour.blue();
    }
};

TEST_F(AppearanceInView, APictureFromTheLibraryShowsOnTheGroundAndALaterOneReplacesItThroughASave) {
    // A copy of the sample, so that the save reaches no file of the program's.
    const std::filesystem::path project = folder / "project.hvp";
    std::filesystem::copy_file(platform::programFolder() / "samples" / "sample.hvp", project);
    const std::filesystem::path sample = platform::programFolder() / "samples" / "sample.hvp";
    const auto sampleTime = std::filesystem::last_write_time(sample);
    dialogs->queueAnswer(platform::IDNO);  // the save question about the sample the test began with
    ASSERT_TRUE(app().document()->OpenDocumentFile(platform::utf8ToWide(project.string())));
    const auto projectSize = std::filesystem::file_size(project);
    const int untextured = groundRedOverBlue();

    textureTheGround(L"红");
    EXPECT_EQ(groundPicture(), L"红.png");
    const int red = groundRedOverBlue();
    EXPECT_GT(red, untextured + 20) << "the red picture shows";

    // The second picture of the drawing replaces the first.
    textureTheGround(L"蓝");
    EXPECT_EQ(groundPicture(), L"蓝.png");
    EXPECT_LT(groundRedOverBlue(), red - 40) << "the blue picture shows";

    typeKey(Qt::Key_S, Qt::ControlModifier);
    // The save reached the copy, which now carries the picture, and nothing else.
    EXPECT_GT(std::filesystem::file_size(project), projectSize);
    EXPECT_EQ(std::filesystem::last_write_time(sample), sampleTime);
    ASSERT_TRUE(app().document()->OnOpenDocument(platform::utf8ToWide(project.string())));
    EXPECT_EQ(groundPicture(), L"蓝.png");
    EXPECT_LT(groundRedOverBlue(), red - 40) << "the blue picture comes back with the project";

    // And after the reopen the red picture can take its place again.
    textureTheGround(L"红");
    EXPECT_EQ(groundPicture(), L"红.png");
    EXPECT_GT(groundRedOverBlue(), untextured + 20);
}

// A scanned drawing, a bilevel TIFF coded CCITT G4 (tests/data), which the
// framework's reader does not decode, is listed with its thumbnail and shows
// on the ground in the view: the ground goes dark.
TEST_F(AppearanceInView, ABilevelScanFromTheLibraryShowsOnTheGround) {
    const std::filesystem::path scan = picturePath(L"扫描.tif");
    std::filesystem::copy_file(std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "black-group4.tif", scan);
    writeLibrary({{L"红", L"红.png"}, {L"扫描", L"扫描.tif"}});
    lookFrom(kLookFromTop);
    const QColor before = steadyPicture().pixelColor(pixelOf(kGroundPoint));
    ASSERT_GT(before.lightness(), 60) << "the untextured ground is not dark already";

    textureTheGround(L"扫描");
    EXPECT_TRUE(messageBoxes().empty()) << "the library shows every picture and takes the scan";
    EXPECT_EQ(groundPicture(), L"扫描.tif");
    lookFrom(kLookFromTop);
    const QColor shown = steadyPicture().pixelColor(pixelOf(kGroundPoint));
    EXPECT_LT(shown.lightness(), before.lightness() / 2)
        << "the black scan shows: " << shown.name().toStdString() << " after " << before.name().toStdString();
}

// A picture of the library that is missing, cut short (a PNG, and a JPEG
// cut inside its pixels), of random bytes or no picture at all is refused
// with a message: the entity keeps the picture and the material it has.
TEST_F(AppearanceInView, APictureThatCannotBeReadLeavesTheEntityAsItWas) {
    textureTheGround(L"红");
    ASSERT_EQ(groundPicture(), L"红.png");
    const int red = groundRedOverBlue();

    // Good pictures written out, for copies cut short.
    auto bytesOf = [&](const wchar_t* name, const char* format) {
        const std::filesystem::path file = picturePath(name);
        // Large enough that half of a JPEG holds whole rows of the picture.
        QImage picture(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) picture.setPixelColor(x, y, QColor(x, (x * y) % 256, 240 - y / 2));
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), format));
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string png = bytesOf(L"好.png", "PNG");
    const std::string jpeg = bytesOf(L"好.jpg", "JPG");
    ASSERT_GT(png.size(), 100u);
    ASSERT_GT(jpeg.size(), 100u);
    std::string noise(4000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const wchar_t* name;  // of the material and its picture
        const wchar_t* extension;
        std::string content;  // none: no file
    };
    const Case cases[] = {
        {L"残缺", L".png", png.substr(0, png.size() / 2)},
        {L"半截", L".jpg", jpeg.substr(0, jpeg.size() / 2)},
        {L"乱码", L".png", noise},
        {L"文本", L".png", "这不是图片\n"},
        {L"缺失", L".png", ""},
    };
    std::vector<std::pair<std::wstring, std::wstring>> materials;
    for (const Case& c : cases) {
        materials.emplace_back(c.name, std::wstring(c.name) + c.extension);
        if (!c.content.empty()) std::ofstream(picturePath(materials.back().second), std::ios::binary) << c.content;
    }
    writeLibrary(materials);
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(c.name));
        const std::wstring picture = std::wstring(c.name) + c.extension;
        // The library's dialog first tells that it cannot show all its pictures.
        textureTheGround(c.name, true);
        const std::vector<platform::ui::ShownDialog> boxes = messageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().caption, L"贴图");
        EXPECT_NE(boxes.back().text.find(picture), std::wstring::npos) << platform::wideToUtf8(boxes.back().text);
        EXPECT_EQ(groundPicture(), L"红.png");
        std::wstring material;
        GetEntityXDataText(entityNamed(L"地表面"), L"材质", material);
        EXPECT_EQ(material, L"M-红");
    }
    EXPECT_EQ(groundRedOverBlue(), red) << "the ground shows as before";
}

// The ribbon's transparency slider and colour button change the picked
// entity, and the properties pane shows what it has then, not what it had.
TEST_F(AppearanceInView, ThePropertiesPaneShowsTheTransparencyAndColourTheRibbonGave) {
    pickTheGround();
    ASSERT_TRUE(waitFor([&] { return paneValue(L"透明度") == L"30"; })) << platform::wideToUtf8(paneValue(L"透明度"));
    RkDbEntity* ground = RkDbEntity::cast(entityNamed(L"地表面").object());
    ASSERT_NE(ground, nullptr);

    platform::ui::RibbonBar& ribbon = *frame().ribbonBar();
    QSlider* slider = nullptr;
    for (platform::ui::RibbonElement* element : ribbon.findElementsById(32800))
        if (element->category == ribbon.activeCategory()) slider = qobject_cast<QSlider*>(element->widget);
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->value(), 0);
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    ASSERT_EQ(slider->value(), slider->pageStep());
    EXPECT_EQ(ground->transparency(), slider->pageStep());
    EXPECT_TRUE(waitFor([&] { return paneValue(L"透明度") == std::to_wstring(slider->pageStep()); }))
        << platform::wideToUtf8(paneValue(L"透明度"));

    // The colour button asks for the colour in the colour dialog, where the
    // user sets it and presses OK.
    platform::ui::test::ColourDialogAnswer answer(QColor(0x40, 0x80, 0xC0));
    clickRibbonButton(32799);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(ground->color().blue(), 0xC0);
    EXPECT_TRUE(waitFor([&] { return paneValue(L"颜色") == L"64,128,192"; })) << platform::wideToUtf8(paneValue(L"颜色"));
}


// A name typed into the properties pane for an entity picked in the view
// shows at once in the component list's row of the entity, which is not a
// selected row, and in the pane's own list above the grid.
TEST_F(AppearanceInView, ANameTypedForAnEntityPickedInTheViewShowsInItsComponentRowAndThePanesList) {
    pickTheGround();
    CComponentView* components = frame().dockingPanes()->ComponentPane();
    CPropertiesWnd* properties = frame().dockingPanes()->PropertiesPane();
    ASSERT_NE(components, nullptr);
    ASSERT_NE(properties, nullptr);
    const DbObjectId ground = entityNamed(L"地表面");
    CComponentViewList& list = components->List();
    // The row of the ground, as the pick filled the list.
    const auto groundRowName = [&]() -> QString {
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            if (list.RowEntity(row) == ground) return list.topLevelItem(row)->text(2);
        return QStringLiteral("-");
    };
    ASSERT_TRUE(waitFor([&] { return groundRowName() == QStringLiteral("地表面"); }))
        << groundRowName().toStdString();
    ASSERT_TRUE(list.selectedItems().isEmpty());
    ASSERT_EQ(properties->Combo().currentText(), QStringLiteral("地表面"));

    // The name's value cell, clicked and double-clicked, opens its field;
    // the new name is typed over the old one and Enter ends the edit.
    QLineEdit* field = panestest::openValueField(*properties, QStringLiteral("名称"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("north-ground"));
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();

    std::wstring stored;
    ASSERT_TRUE(GetEntityXDataText(ground, L"名称", stored));
    EXPECT_EQ(stored, L"north-ground");
    EXPECT_EQ(groundRowName().toStdString(), "north-ground");
    EXPECT_EQ(properties->Combo().currentText().toStdString(), "north-ground");
    EXPECT_TRUE(waitFor([&] { return paneValue(L"名称") == L"north-ground"; })) << platform::wideToUtf8(paneValue(L"名称"));
}

}  // namespace

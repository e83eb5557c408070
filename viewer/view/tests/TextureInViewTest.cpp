// Textures from the material library put on entities of the sample project
// through the ribbon's "贴图", as a user does it: the entity picked with the
// mouse, the button clicked, a thumbnail of the library's dialog clicked and
// its "确定"; the picture shows on the entity in the view, a later picture
// replaces it, and the project keeps it through a save and a reopen.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/libraries/CrkBimAttributeDLG.h"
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
#include "platform/ui/RibbonBar.h"
#include "shapes/HvSpTriMesh.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QTest>

#include <cmath>
#include <fstream>

namespace {

using namespace ribbon_commands;

constexpr int kTexture = 32853;  // "贴图" of "常用"

// A point of the sample's ground surface seen from above, between the pit
// and the boreholes (the surface's height there).
const osg::Vec3d kGroundPoint(15, 0, 0.6 * std::sin(15 / 9.0) + 0.3);

class TextureInView : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        if (HasFatalFailure()) return;
        writePicture(L"红.png", QColor(240, 10, 10));
        writePicture(L"蓝.png", QColor(10, 10, 240));
        // The library of the program folder, in the GBK bytes it is stored in.
        std::string text = "{";
        for (const auto& [id, name] : {std::pair{L"M-红", L"红"}, std::pair{L"M-蓝", L"蓝"}}) {
            if (text.size() > 1) text += ",";
            text += "\"" + gbk(id) + "\":{\"ID\":\"" + gbk(id) + "\",\"" + gbk(L"名称") + "\":\"" + gbk(name) +
                    "\",\"" + gbk(L"颜色") + "\":\"255,255,255\",\"" + gbk(L"贴图") + "\":\"" +
                    gbk(std::wstring(name) + L".png") + "\"}";
        }
        std::filesystem::create_directories(folder / "program" / "RkStandardPropertyJson");
        std::ofstream(folder / "program" / "RkStandardPropertyJson" / "RkmaterialJson.json", std::ios::binary)
            << text << "}\n";
    }

    static std::string gbk(const std::wstring& text) { return platform::wideToGbk(text); }
    void writePicture(const std::wstring& name, const QColor& colour) {
        const std::filesystem::path file = folder / "program" / "Mappicture" / platform::wideToUtf8(name);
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

    // Picks the ground from above, clicks "贴图" and, in the library's
    // dialog, the thumbnail of `material` and "确定".
    void textureTheGround(const std::wstring& material) {
        lookFrom(kLookFromTop);
        run(kPickMode);
        click(pixelOf(kGroundPoint));
        ASSERT_EQ(selectedNames(), std::set<std::wstring>{L"地表面"});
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

TEST_F(TextureInView, APictureFromTheLibraryShowsOnTheGroundAndALaterOneReplacesItThroughASave) {
    // A copy of the sample, so that the save reaches no file of the program's.
    const std::filesystem::path project = folder / "project.hvp";
    std::filesystem::copy_file(platform::programFolder() / "samples" / "sample.hvp", project);
    ASSERT_TRUE(app().document()->OnOpenDocument(platform::utf8ToWide(project.string())));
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
    ASSERT_TRUE(app().document()->OnOpenDocument(platform::utf8ToWide(project.string())));
    EXPECT_EQ(groundPicture(), L"蓝.png");
    EXPECT_LT(groundRedOverBlue(), red - 40) << "the blue picture comes back with the project";

    // And after the reopen the red picture can take its place again.
    textureTheGround(L"红");
    EXPECT_EQ(groundPicture(), L"红.png");
    EXPECT_GT(groundRedOverBlue(), untextured + 20);
}

}  // namespace

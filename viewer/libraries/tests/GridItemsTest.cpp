// The property-grid items of the libraries: the texture item, the type item
// and the picture item, in a grid whose owner records the change notices.

#include "viewer/common/FileUtilities.h"
#include "viewer/common/ShownPicture.h"
#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/CrkChartlet.h"
#include "viewer/libraries/CrkPropertyTextureGridProperty.h"
#include "viewer/libraries/CrkPropertyTypeGridProperty.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "platform/os/ImageBytesCheck.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/ui/PropertyGrid.h"

#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace platform;
using namespace platform::ui;

namespace {

class GridItemTest : public LibraryTest {
protected:
    GridItemTest() {
        grid.setChangeHandler([this](PropertyGridProperty& p) { notices.push_back(p.value().toString()); });
        auto group = std::make_unique<PropertyGridProperty>(QStringLiteral("类型属性"));
        holder = grid.addProperty(std::move(group));
    }

    template <class Item>
    Item* add(std::unique_ptr<Item> item) {
        return static_cast<Item*>(holder->addSubItem(std::move(item)));
    }

    // Answers the material library's next run by choosing the material at `row`.
    void chooseMaterialRow(int row) {
        dialogs->queueAction([row](QDialog& shown) {
            auto& library = static_cast<CrkBimAttributeDLG&>(shown);
            library.OnListClick(row);
            clickItem(library, IDOK);
        });
    }

    PropertyGrid grid;
    PropertyGridProperty* holder = nullptr;
    std::vector<QString> notices;
};

class CrkPropertyTextureGridPropertyTest : public GridItemTest {
protected:
    void SetUp() override {
        writeTestFile(materialFile(), "{ \"M1\" : { \"ID\" : \"M1\", \"" + gbk(L"贴图") + "\" : \"" + gbk(L"砖.jpg") +
                                          "\" }, \"M2\" : { \"ID\" : \"M2\", \"" + gbk(L"贴图") + "\" : \"b.jpg\" } }");
        writePicture(below(mapPictures(), L"砖.jpg"), Qt::red);
        texture = add(std::make_unique<CrkPropertyTextureGridProperty>(QStringLiteral("材质"), QString(),
                                                                       QStringLiteral("节点材质")));
    }
    CrkPropertyTextureGridProperty* texture = nullptr;
};

class CrkPropertyTypeGridPropertyTest : public GridItemTest {};
class CrkChartletTest : public GridItemTest {};

}  // namespace

TEST_F(CrkPropertyTextureGridPropertyTest, EachChoiceCountsAndNotifiesEvenForTheSameMaterial) {
    const int32_t before = CrkPropertyTextureGridProperty::ChoiceCounter();
    chooseMaterialRow(0);
    EXPECT_TRUE(grid.clickButton(*texture));
    chooseMaterialRow(0);
    grid.clickButton(*texture);
    EXPECT_EQ(notices, (std::vector<QString>{QString::number(before + 1), QString::number(before + 2)}));
    EXPECT_EQ(texture->value(), QString::number(before + 2)) << "the value is the counter, not the name";
    EXPECT_EQ(texture->GetStoredText(), L"M1");
    EXPECT_EQ(texture->pictureName(), L"砖.jpg");

    dialogs->queueAnswer(IDCANCEL);
    grid.clickButton(*texture);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(CrkPropertyTextureGridProperty::ChoiceCounter(), before + 2);
}

TEST_F(CrkPropertyTextureGridPropertyTest, ThePictureComesFromTheSharedFolderFirstAndIsDrawnInPlaceOfTheText) {
    texture->ChooseFromLibrary(L"M1");
    EXPECT_EQ(texture->pictureName(), L"砖.jpg");
    EXPECT_EQ(TexturePicturePath(L"砖.jpg"), PicturePathIn(ProgramPictureFolder(), L"砖.jpg"));
    std::filesystem::create_directories(matsPictures());
    writePicture(below(matsPictures(), L"砖.jpg"), Qt::blue);
    EXPECT_EQ(TexturePicturePath(L"砖.jpg"), PicturePathIn(SharedPictureFolder(), L"砖.jpg"));
    EXPECT_EQ(TexturePicturePath(L"../砖.jpg"), L"");

    grid.resize(300, 200);
    grid.show();
    const QRect value = grid.valueRect(*texture);
    ASSERT_FALSE(value.isEmpty());
    QImage image(grid.size(), QImage::Format_ARGB32);
    grid.render(&image);
    EXPECT_GT(image.pixelColor(value.center()).blue(), 200) << "the shared folder's blue picture";

    // An identifier the library does not hold empties the picture only.
    chooseMaterialRow(1);
    grid.clickButton(*texture);
    texture->ChooseFromLibrary(L"none");
    EXPECT_EQ(texture->pictureName(), L"");
    EXPECT_EQ(texture->GetStoredText(), L"M2");
}

TEST_F(CrkPropertyTextureGridPropertyTest, SetValueIgnoresAnotherTypeAndNotifiesOtherwise) {
    texture->setValue(42);
    EXPECT_EQ(texture->value(), QString());
    EXPECT_TRUE(notices.empty());
    texture->setValue(QStringLiteral("x"));
    EXPECT_EQ(notices, std::vector<QString>{"x"});
}

TEST_F(CrkPropertyTypeGridPropertyTest, AChosenTypeGivesCodeAndMaterialAndCancelChangesNothing) {
    const std::string name = "\"" + gbk(L"名称") + "\"";
    writeTestFile(typeFile(), "{ \"01\" : { \"0101\" : { \"010101\" : { \"ID\" : \"010101\", " + name + " : \"" +
                                  gbk(L"墙") + "\", \"" + gbk(L"材质") + "\" : \"M9\" } } } }");
    auto* type = add(std::make_unique<CrkPropertyTypeGridProperty>(QStringLiteral("类型"), QStringLiteral("墙")));
    dialogs->queueAnswer(IDCANCEL);
    grid.clickButton(*type);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(type->value(), QStringLiteral("墙"));
    EXPECT_EQ(type->m_strTypeCode, L"");

    const int32_t before = CrkPropertyTypeGridProperty::ChoiceCounter();
    for (int i = 0; i < 2; ++i) {
        dialogs->queueAction([](QDialog& shown) {
            auto& types = static_cast<CrkBimTypeDLG&>(shown);
            QTreeWidgetItem* item = types.tree()->topLevelItem(0)->child(0)->child(0);
            types.OnTreeClick(item);
            clickItem(types, IDOK);
        });
        grid.clickButton(*type);
    }
    EXPECT_EQ(notices, (std::vector<QString>{QString::number(before + 1), QString::number(before + 2)}));
    EXPECT_EQ(type->m_strTypeCode, L"010101");
    EXPECT_EQ(type->m_strMaterial, L"M9");
}

TEST_F(CrkChartletTest, ABrowsedPictureIsCopiedUnderItsOwnNameIntoThePictureFolder) {
    writePicture(below(folder.path(), L"远处.jpg"), Qt::green);
    for (const bool sharedFolder : {false, true}) {
        SCOPED_TRACE(sharedFolder ? "shared folder" : "program folder");
        if (sharedFolder) std::filesystem::create_directories(matsPictures());
        auto* picture = add(std::make_unique<CrkChartlet>(QStringLiteral("贴图"), QString()));
        const std::filesystem::path target = below(sharedFolder ? matsPictures() : mapPictures(), L"远处.jpg");
        EXPECT_EQ(picture->pictureFolder(), (sharedFolder ? SharedPictureFolder() : ProgramPictureFolder()));
        notices.clear();
        prompts->queueFileName(std::nullopt);
        grid.clickButton(*picture);
        EXPECT_TRUE(notices.empty());
        EXPECT_FALSE(std::filesystem::exists(target));

        prompts->queueFileName(TextOfPath(below(folder.path(), L"远处.jpg")));
        grid.clickButton(*picture);
        EXPECT_TRUE(std::filesystem::exists(target));
        EXPECT_EQ(picture->pictureName(), L"远处.jpg");
        EXPECT_EQ(notices, std::vector<QString>{"远处.jpg"});
        ASSERT_FALSE(prompts->fileDialogs().empty());
        EXPECT_EQ(prompts->fileDialogs().back().filter, L"图片 (*.jpg)|*.jpg|所有文件(*.*)|*.*||");
        EXPECT_FALSE(prompts->fileDialogs().back().save);
    }
}

// A browsed picture is copied byte for byte when its bytes are of the kind
// its name says (a camera's JPEG keeps its recorded orientation and its
// coding); one of another kind than its name says is written anew by the
// encoder of its name's kind (a PNG named ".jpg" becomes a JPEG), as it is
// shown. A file that is no picture writes nothing, and leaves a picture of
// that name as it was.
TEST_F(CrkChartletTest, ABrowsedPictureKeepsItsBytesWhenTheyAreOfTheKindItsNameSays) {
    const std::filesystem::path data = std::getenv("STRATA_TEST_DATA");
    auto* picture = add(std::make_unique<CrkChartlet>(QStringLiteral("贴图"), QString()));
    const auto browse = [&](const std::filesystem::path& file) {
        prompts->queueFileName(TextOfPath(file));
        grid.clickButton(*picture);
        return mapPictures() / file.filename();
    };
    for (const char* name : {"quadrants-exif6.jpg", "quadrants-tiff6.tif", "bilevel-group4.tif"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path copy = browse(data / name);
        EXPECT_EQ(readTestFile(copy), readTestFile(data / name));
    }

    QImage png(8, 4, QImage::Format_RGB32);
    png.fill(Qt::blue);
    ASSERT_TRUE(png.save(QString::fromStdString((folder / "named.jpg").string()), "PNG"));
    const std::filesystem::path reencoded = browse(folder / "named.jpg");
    const std::string bytes = readTestFile(reencoded);
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\xff\xd8\xff", 3)) << "written as a JPEG";
    const QImage shown(QString::fromStdString(reencoded.string()));
    ASSERT_EQ(shown.size(), QSize(8, 4));
    EXPECT_GT(shown.pixelColor(4, 2).blue(), 200);

    writeTestFile(folder / "quadrants-exif6.jpg", "not a picture");
    const std::filesystem::path kept = browse(folder / "quadrants-exif6.jpg");
    EXPECT_EQ(readTestFile(kept), readTestFile(data / "quadrants-exif6.jpg"));
    EXPECT_EQ(picture->pictureName(), L"quadrants-exif6.jpg") << "the item still takes the name";
}


// A damaged picture browsed through the grid's button is refused whole, as
// the view refuses it: cut short at a sample of lengths, or with its header
// and markers damaged by seeded bit flips, it writes nothing over the
// folder's picture of its name and shows no picture in the item; a copy
// whose bytes still pass as a picture of their kind is copied byte for
// byte. The framework's own JPEG reader decoded a JPEG cut short as a
// picture greyed below the cut, which was written anew over the folder's
// picture.
TEST_F(CrkChartletTest, ADamagedBrowsedPictureIsRefusedWholeAndKeepsTheFoldersPictureOfItsName) {
    const std::filesystem::path data = std::getenv("STRATA_TEST_DATA");
    auto* item = add(std::make_unique<CrkChartlet>(QStringLiteral("贴图"), QString()));
    const std::string kept = "the folder's own picture";
    std::mt19937 random(fuzzSeed(20261221u));
    int copied = 0, refused = 0;
    // A PNG as the framework writes it, beside the pictures of other writers.
    QImage gradient(48, 24, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x * 5, y * 10, 128));
    ASSERT_TRUE(gradient.save(QString::fromStdString((folder / "gradient.png").string()), "PNG"));
    for (const std::filesystem::path& file :
         {data / "quadrants-exif6.jpg", data / "quadrants-tiff6.tif", data / "bilevel-group4.tif",
          data / "quadrants-v2header.bmp", data / "quadrants-top-right.tga", folder / "gradient.png"}) {
        const std::string name = file.filename().string();
        const std::string sound = readTestFile(file);
        ASSERT_GT(sound.size(), 64u) << name;
        std::vector<std::string> copies;
        for (size_t keep : {sound.size() / 3, sound.size() / 2, sound.size() * 3 / 4, sound.size() - 2})
            copies.push_back(sound.substr(0, keep));
        for (int k = 0, rounds = fuzzRounds(12); k < rounds; ++k) {
            std::string damaged = sound;
            // One to three bits among the header and the first segments.
            for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips)
                damaged[random() % std::min<size_t>(damaged.size(), 256)] ^= static_cast<char>(1u << (random() % 8));
            copies.push_back(damaged);
        }
        for (size_t c = 0; c < copies.size(); ++c) {
            SCOPED_TRACE(name + " copy " + std::to_string(c) + " of " +
                         std::to_string(copies[c].size()) + " bytes");
            const std::filesystem::path source = folder / "in" / name;
            std::filesystem::create_directories(source.parent_path());
            writeTestFile(source, copies[c]);
            const std::filesystem::path target = mapPictures() / name;
            writeTestFile(target, kept);
            const std::string extension = scenefiles::extensionOf(name);
            const bool sound = platform::checkImageBytes(extension, copies[c]) &&
                               scenefiles::decodeImage(reinterpret_cast<const unsigned char*>(copies[c].data()),
                                                       copies[c].size(), name)
                                   .valid();
            prompts->queueFileName(TextOfPath(source));
            grid.clickButton(*item);
            EXPECT_EQ(item->pictureName(), platform::utf8ToWide(name)) << "the item still takes the name";
            if (sound) {
                EXPECT_EQ(readTestFile(target), copies[c]) << "copied byte for byte";
                ++copied;
                continue;
            }
            ++refused;
            EXPECT_EQ(readTestFile(target), kept);
            EXPECT_TRUE(ReadShownPicture(TextOfPath(source)).isNull());
            QImage image(64, 32, QImage::Format_RGB32);
            QPainter painter(&image);
            EXPECT_FALSE(DrawPictureValue(painter, QRect(0, 0, 64, 32), TextOfPath(source)));
        }
    }
    EXPECT_GT(refused, 20);
    EXPECT_GT(copied, 0);
}

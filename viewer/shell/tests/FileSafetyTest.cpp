// Files as a user meets them in the real program: damaged model files and
// packages refused whole while the open document stays, model files the
// import does not take, pictures a 3DS model names as Windows wrote them,
// and a package that carries a project with a drawing and a 3DS model.
#include "viewer/shell/tests/StrataviewAppFixture.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/samples/SampleProject.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatahttp.h"
#include "database/RkDbEntity.h"
#include "database/RkGsUnreadFiles.h"
#include "platform/os/TextCodec.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpTriMesh.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/SharedFixtures.h"
#include "platform/ui/RibbonBar.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"

#include <osg/Drawable>
#include <osg/NodeVisitor>
#include <osg/Transform>
#include "runtime/HvEdCommandLine.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace fs = std::filesystem;
using platform::ui::ShownDialog;

namespace {


// Little-endian 3DS chunks, made by hand.
std::string le16(unsigned value) { return {char(value & 0xFF), char((value >> 8) & 0xFF)}; }
std::string le32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(char((value >> (8 * i)) & 0xFF));
    return bytes;
}
std::string float32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return le32(bits);
}
std::string chunk3ds(unsigned id, const std::string& data) { return le16(id) + le32(uint32_t(data.size() + 6)) + data; }

// A 3DS model of squares (two triangles each, 10 units a side, in the x-y
// plane, side by side along x), each with a material of its own that maps
// the picture named in `textureNames` over it; the chunks of `keyFramer`
// follow its editor data, and the materials follow the squares there when
// `materialLast` is true (as the format allows).
std::string texturedSquares3ds(const std::vector<std::string>& textureNames, const std::string& keyFramer = "",
                               bool materialLast = false) {
    std::string materials;
    std::string objects;
    for (size_t i = 0; i < textureNames.size(); ++i) {
        const std::string materialName = "MAT" + std::to_string(i + 1);
        materials += chunk3ds(
            0xAFFF, chunk3ds(0xA000, materialName + '\0') + chunk3ds(0xA020, chunk3ds(0x0011, std::string("\xFF\xFF\xFF", 3))) +
                        chunk3ds(0xA200, chunk3ds(0x0030, le16(100)) + chunk3ds(0xA300, textureNames[i] + '\0')));
        std::string points = le16(4);
        std::string uvs = le16(4);
        const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (const auto& corner : corners) {
            points += float32(corner[0] + 12.0f * float(i)) + float32(corner[1]) + float32(0);
            uvs += float32(corner[0] / 10) + float32(corner[1] / 10);
        }
        const std::string faceMaterial = materialName + '\0' + le16(2) + le16(0) + le16(1);
        const std::string faces = le16(2) + le16(0) + le16(1) + le16(2) + le16(0) + le16(0) + le16(2) + le16(3) + le16(0) +
                                  chunk3ds(0x4130, faceMaterial);
        const std::string mesh = chunk3ds(0x4100, chunk3ds(0x4110, points) + chunk3ds(0x4140, uvs) + chunk3ds(0x4120, faces));
        objects += chunk3ds(0x4000, (i == 0 ? std::string("SQUARE") : "SQUARE" + std::to_string(i + 1)) + '\0' + mesh);
    }
    const std::string editor = materialLast ? objects + materials : materials + objects;
    return chunk3ds(0x4D4D, chunk3ds(0x0002, le32(3)) + chunk3ds(0x3D3D, editor) + keyFramer);
}

// The model of one such square.
std::string texturedSquare3ds(const std::string& textureName, const std::string& keyFramer = "",
                              bool materialLast = false) {
    return texturedSquares3ds({textureName}, keyFramer, materialLast);
}

// A key-framer object node as some writers give it: a header (name, two
// flag words, parent) and no id chunk.
std::string objectNodeWithoutId(const std::string& name, unsigned parent) {
    return chunk3ds(0xB002, chunk3ds(0xB010, name + '\0' + le16(0) + le16(0) + le16(parent)));
}

// A picture of 8 x 8 squares, red and blue in turn.
void writeCheckerPicture(const fs::path& file) {
    QImage picture(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixelColor(x, y, ((x / 8 + y / 8) % 2) ? QColor(230, 20, 20) : QColor(20, 20, 230));
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
}

// Pixels of the picture that are strongly red and strongly blue.
std::pair<int, int> redAndBluePixels(const QImage& image) {
    int red = 0;
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 120 && c.red() > 2 * c.blue() && c.red() > 2 * c.green();
            blue += c.blue() > 120 && c.blue() > 2 * c.red() && c.blue() > 2 * c.green();
        }
    }
    return {red, blue};
}

// The share of the drawn pixels (all but the background, the colour of the
// corner) of either picture that both pictures draw.
double drawnOverlap(const QImage& one, const QImage& other) {
    EXPECT_EQ(one.size(), other.size());
    int both = 0;
    int either = 0;
    for (int y = 0; y < std::min(one.height(), other.height()); ++y) {
        for (int x = 0; x < std::min(one.width(), other.width()); ++x) {
            const bool drawnOne = one.pixel(x, y) != one.pixel(0, 0);
            const bool drawnOther = other.pixel(x, y) != other.pixel(0, 0);
            both += drawnOne && drawnOther;
            either += drawnOne || drawnOther;
        }
    }
    EXPECT_GT(either, 500) << "something is drawn";
    return either == 0 ? 0.0 : double(both) / either;
}

class FileSafetyTest : public StrataviewAppTest {
protected:
    // A copy of the sample project in the test's folder, so that nothing a
    // test does can reach the program's own.
    fs::path sampleCopy() {
        const fs::path copy = mFolder / "sample.hvp";
        if (!fs::exists(copy)) fs::copy_file(sampleProjectFile(), copy);
        return copy;
    }
    // Of the boxes shown since the responder was last cleared, exactly one is
    // an error, and it names `file`.
    void expectOneErrorNaming(const fs::path& file) {
        std::vector<ShownDialog> errors;
        for (const ShownDialog& box : messageBoxes())
            if (box.icon == platform::MB_ICONERROR) errors.push_back(box);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find(TextOfPath(file)), std::wstring::npos) << platform::wideToUtf8(errors[0].text);
    }
    // Runs "加载模型" (33103) on `file` with the placement dialog answered OK.
    void importModel(const fs::path& file) {
        mResponder->queueFileName(TextOfPath(file));
        mResponder->queueAnswer(platform::IDOK);
        EXPECT_TRUE(frame().OnCommand(33103));
    }
    // Files every entity under one classification node with a type code,
    // as the package export wants, and publishes the package at `package`.
    bool publishAllEntities(const fs::path& package) {
        CClassView* classes = frame().panes() ? frame().panes()->classTree() : nullptr;
        if (!classes) return false;
        std::wstring xml = L"<Project><Item ID=\"node\" Name=\"模型\" Type=\"Node\" TypeCode=\"3\">";
        for (const DbObjectId& id : allEntityIds()) {
            std::wstring guid = EntityGuidText(id);
            if (guid.empty()) guid = NewGuidText();
            EntityGuidIndex::Instance().RegisterEntity(id, guid);
            SetEntityXDataText(id, L"ID", guid);
            xml += L"<Item ID=\"" + guid + L"\" Type=\"Entity\" ParentID=\"node\"/>";
        }
        classes->LoadProjectXmlText(xml + L"</Item></Project>");
        mResponder->queueFileName(TextOfPath(package));
        return document().OnPublishPackage() == 1 && fs::exists(package);
    }
    static std::wstring EntityGuidText(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        std::wstring guid;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return guid;
        ReadXDataText(RkDbEntity::cast(object), L"ID", guid);
        object->close();
        return guid;
    }
    // The snapshot of the entities as a picture.
    QImage snapshotOf(const std::vector<DbObjectId>& ids, const char* name) {
        HvDbObjectIdArray array;
        for (const DbObjectId& id : ids) array.append(id);
        const fs::path picture = mFolder / name;
        EXPECT_TRUE(SaveEntitiesSnapshot(TextOfPath(picture), array));
        return QImage(QString::fromStdString(picture.string()));
    }
    // Imports the textured square `model` into an empty drawing: it comes in
    // without a message as the one entity, drawn with its picture's red and
    // blue squares (snapshot `snapshot`).
    void expectSquareImportedWithItsPicture(const fs::path& model, const char* snapshot) {
        mResponder->clear();
        importModel(model);
        EXPECT_TRUE(messageBoxes().empty()) << "nothing is missing or taken for damaged";
        const std::vector<DbObjectId> ids = allEntityIds();
        ASSERT_EQ(ids.size(), 1u);
        const auto [red, blue] = redAndBluePixels(snapshotOf(ids, snapshot));
        EXPECT_GT(red, 2000) << "the picture's red squares show";
        EXPECT_GT(blue, 2000) << "the picture's blue squares show";
    }
};

TEST_F(FileSafetyTest, PicturesThatA3dsModelNamesAsWindowsWroteThemAreFoundBesideIt) {
    ASSERT_TRUE(start());
    struct Case {
        const char* name;
        std::string textureName;  // as the model names it
        const char* pictureFile;  // beside the model
    };
    const Case cases[] = {
        {"capitals", "CHECKER.PNG", "checker.png"},
        {"a Windows path to a JPEG picture", "C:\\3DSMAX\\MAPS\\JEEP1.JPG", "Jeep1.jpg"},
        // Chinese Windows names it in the ANSI code page.
        {"a name in GBK", platform::utf8ToGbk("D:\\贴图\\棋盘.PNG"), "棋盘.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(document().OnNewDocument());
        const fs::path folder = mFolder / c.name;
        fs::create_directories(folder);
        writeTestFile(folder / "square.3ds", texturedSquare3ds(c.textureName));
        writeCheckerPicture(folder / c.pictureFile);
        expectSquareImportedWithItsPicture(folder / "square.3ds", "textured.png");
    }

    // A picture that is nowhere: the model comes in white, and one message names the picture.
    ASSERT_TRUE(document().OnNewDocument());
    const fs::path lone = mFolder / "lone";
    fs::create_directories(lone);
    writeTestFile(lone / "square.3ds", texturedSquare3ds("JEEP1.JPG"));
    mResponder->clear();
    importModel(lone / "square.3ds");
    EXPECT_EQ(allEntityIds().size(), 1u);
    const std::vector<ShownDialog> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"JEEP1.JPG"), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(L"square.3ds"), std::wstring::npos);
}

// Pictures in forms that only the framework's picture reader decodes (a
// JPEG of CMYK colours as photo editors save it for print, a run-length BMP,
// BMPs of a colour table as ImageMagick saves them) show on the model that
// names them, half red and half blue.
TEST_F(FileSafetyTest, PicturesOfPrintAndRunLengthFormsShowOnA3dsModel) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(start());
    for (const char* picture :
         {"red-over-blue-cmyk.jpg", "red-over-blue-rle8.bmp", "red-over-blue-palette1.bmp", "red-over-blue-palette4.bmp"}) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(document().OnNewDocument());
        const fs::path folder = mFolder / picture;
        fs::create_directories(folder);
        fs::copy_file(fs::path(source) / "graphics/tests/data" / picture, folder / picture);
        writeTestFile(folder / "square.3ds", texturedSquare3ds(picture));
        expectSquareImportedWithItsPicture(folder / "square.3ds", "print.png");
    }
}

// Two models, each with a picture of its own (a red and blue checker, plain
// green), each show their own after both imports and after the drawing is
// saved and opened again: a drawing takes more than its first texture, and
// a picture that has the name of another model's keeps its pixels.
TEST_F(FileSafetyTest, ModelsImportedOneAfterTheOtherShowEachTheirOwnPicture) {
    ASSERT_TRUE(start({}, true));
    const auto greenPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.green() > 120 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
            }
        return count;
    };
    const auto expectOwnPictures = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<DbObjectId> ids = allEntityIds();
        ASSERT_EQ(ids.size(), 2u);
        const QImage checkered = snapshotOf({ids[0]}, "checkered.png");
        const QImage plain = snapshotOf({ids[1]}, "green.png");
        const auto [red, blue] = redAndBluePixels(checkered);
        EXPECT_GT(red, 2000);
        EXPECT_GT(blue, 2000);
        EXPECT_LT(greenPixels(checkered), 100);
        EXPECT_GT(greenPixels(plain), 4000) << "the second model shows its own picture";
        const auto [redOnGreen, blueOnGreen] = redAndBluePixels(plain);
        EXPECT_LT(redOnGreen + blueOnGreen, 100);
    };
    const struct {
        const char* form;
        const char* checkerName;
        const char* greenName;
    } cases[] = {
        {"pictures of their own names", "checker.png", "green.png"},
        {"pictures of one name in two folders", "skin.png", "skin.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(document().OnNewDocument());
        const fs::path folder = mFolder / c.form;
        fs::create_directories(folder / "checkered");
        fs::create_directories(folder / "green");
        writeTestFile(folder / "checkered" / "square.3ds", texturedSquare3ds(c.checkerName));
        writeCheckerPicture(folder / "checkered" / c.checkerName);
        writeTestFile(folder / "green" / "square.3ds", texturedSquare3ds(c.greenName));
        QImage green(64, 64, QImage::Format_RGB888);
        green.fill(QColor(20, 230, 20));
        ASSERT_TRUE(green.save(QString::fromStdString((folder / "green" / c.greenName).string())));
        for (const char* model : {"checkered", "green"}) {
            mResponder->clear();
            importModel(folder / model / "square.3ds");
            EXPECT_TRUE(messageBoxes().empty()) << model;
        }
        expectOwnPictures("imported");
        // Each model carried by a package of its own, both packages imported.
        const std::vector<DbObjectId> models = allEntityIds();
        std::vector<fs::path> packages;
        for (const char* model : {"checkered", "green"}) {
            ASSERT_TRUE(document().OnNewDocument());
            importModel(folder / model / "square.3ds");
            packages.push_back(folder / (std::string(model) + ".qmf"));
            ASSERT_TRUE(publishAllEntities(packages.back()));
        }
        ASSERT_TRUE(document().OnNewDocument());
        for (const fs::path& package : packages) {
            mResponder->clear();
            importModel(package);
            EXPECT_TRUE(messageBoxes().empty()) << package;
        }
        expectOwnPictures("imported from packages");
        const fs::path drawing = folder / "two-models.hvb";
        ASSERT_TRUE(document().OnSaveDocument(TextOfPath(drawing)));
        ASSERT_TRUE(document().OnNewDocument());
        ASSERT_TRUE(document().OnOpenDocument(TextOfPath(drawing)));
        expectOwnPictures("saved and opened again");
    }
}

// A picture put on an imported model (贴图's texture) replaces the model's
// own: the drawing takes it as its second texture.
TEST_F(FileSafetyTest, APicturePutOnAnImportedModelShowsInsteadOfItsOwn) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    writeTestFile(mFolder / "square.3ds", texturedSquare3ds("checker.png"));
    writeCheckerPicture(mFolder / "checker.png");
    mResponder->clear();
    importModel(mFolder / "square.3ds");
    const std::vector<DbObjectId> ids = allEntityIds();
    ASSERT_EQ(ids.size(), 1u);
    QImage green(64, 64, QImage::Format_RGB888);
    green.fill(QColor(20, 230, 20));
    ASSERT_TRUE(green.save(QString::fromStdString((mFolder / "grass.png").string())));
    ApplyTextureImage(ids[0], TextOfPath(mFolder / "grass.png"));
    const QImage picture = snapshotOf(ids, "grass-on-square.png");
    int greenPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            greenPixels += c.green() > 120 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
        }
    EXPECT_GT(greenPixels, 4000);
    const auto [red, blue] = redAndBluePixels(picture);
    EXPECT_LT(red + blue, 100) << "the model's own picture is gone";
}

// A 3DS model whose parts have pictures of their own shows each part with
// its picture (only the first picture of a drawing was taken, the others'
// parts came in white), and so after a save and a reopen.
TEST_F(FileSafetyTest, EachPartOfA3dsModelShowsItsOwnPictureAlsoAfterAReopen) {
    const fs::path project = sampleCopy();
    ASSERT_TRUE(start({TextOfPath(project)}));
    const std::vector<DbObjectId> before = allEntityIds();
    writeTestFile(mFolder / "squares.3ds", texturedSquares3ds({"red.png", "blue.png"}));
    for (const auto& [name, colour] : {std::pair{"red.png", QColor(230, 20, 20)}, std::pair{"blue.png", QColor(20, 20, 230)}}) {
        QImage picture(16, 16, QImage::Format_RGB888);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString((mFolder / name).string())));
    }
    mResponder->clear();
    clickImport(mFolder / "squares.3ds");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(messageBoxes().empty());
    std::vector<DbObjectId> model;
    for (const DbObjectId& id : allEntityIds())
        if (std::find(before.begin(), before.end(), id) == before.end()) model.push_back(id);
    ASSERT_EQ(model.size(), 1u);
    const auto [red, blue] = redAndBluePixels(snapshotOf(model, "imported.png"));
    EXPECT_GT(red, 2000) << "the first square shows its picture";
    EXPECT_GT(blue, 2000) << "the second square shows its own picture";

    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(project)));
    // The pictures are kept in the project: they need not stay beside the model.
    fs::remove(mFolder / "red.png");
    fs::remove(mFolder / "blue.png");
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
    std::vector<DbObjectId> reopened;
    for (const DbObjectId& id : allEntityIds())
        if (HvMulSpTriMesh::cast(id.object())) reopened.push_back(id);
    ASSERT_EQ(reopened.size(), 1u);
    const auto [redAgain, blueAgain] = redAndBluePixels(snapshotOf(reopened, "reopened.png"));
    EXPECT_GT(redAgain, 2000);
    EXPECT_GT(blueAgain, 2000);
}

// A model of one textured object comes in as a multi-mesh of that one part,
// which shows its picture's own colours (not tinted by the model's colour),
// also after a save and a reopen. A project saved when every part was
// followed by an empty one (as imports used to store models) opens with
// both parts and draws as it did.
TEST_F(FileSafetyTest, AOneObjectModelIsOnePartThatShowsItsPictureAndOldProjectsWithEmptyPartsDrawAsBefore) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    writeTestFile(mFolder / "square.3ds", texturedSquare3ds("checker.png"));
    writeCheckerPicture(mFolder / "checker.png");
    expectSquareImportedWithItsPicture(mFolder / "square.3ds", "one-part.png");
    ASSERT_EQ(allEntityIds().size(), 1u);
    DbObjectId model = allEntityIds()[0];
    const auto partsOf = [](const DbObjectId& id) {
        std::vector<int> points;  // the point count of each part
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return points;
        if (HvMulSpTriMesh* model = HvMulSpTriMesh::cast(object)) {
            for (int i = 0; i < model->GetSubNum(); ++i) points.push_back(int(model->GetSubMesh(i)->PointArray().length()));
        }
        object->close();
        return points;
    };
    EXPECT_EQ(partsOf(model), (std::vector<int>{4})) << "the square's four points, no empty part";

    struct Case {
        const char* name;
        bool emptyPartAfter;  // as imports stored a model before
        std::vector<int> parts;
    };
    for (const Case& c : {Case{"one-part.hvp", false, {4}}, Case{"with-empty-part.hvp", true, {4, 0}}}) {
        SCOPED_TRACE(c.name);
        if (c.emptyPartAfter) {
            RkDbObject* object = nullptr;
            ASSERT_EQ(hvdbOpenRkDbEntity(object, model, KtDb::kForWrite, false), Vand::eOk);
            HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(object);
            ASSERT_NE(multi, nullptr);
            multi->AddTriMesh(new HvSpTriMesh());
            object->close();
        }
        const fs::path project = mFolder / c.name;
        ASSERT_TRUE(document().OnSaveDocument(TextOfPath(project)));
        mResponder->clear();
        ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
        EXPECT_TRUE(messageBoxes().empty());
        const std::vector<DbObjectId> reopened = allEntityIds();
        ASSERT_EQ(reopened.size(), 1u);
        model = reopened[0];
        EXPECT_EQ(partsOf(model), c.parts);
        const auto [red, blue] = redAndBluePixels(snapshotOf(reopened, "reopened.png"));
        EXPECT_GT(red, 2000) << "the picture's red squares show";
        EXPECT_GT(blue, 2000) << "the picture's blue squares show";
    }
}

// A 3DS model whose key-framer nodes have no id chunks (a root node, and
// the square's node under it by its place) comes in whole, without a message.
TEST_F(FileSafetyTest, A3dsModelWhoseNodesHaveNoIdsIsImportedWhole) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    const std::string nodes = chunk3ds(0xB000, objectNodeWithoutId("<3DSRoot>", 0xFFFF) + objectNodeWithoutId("SQUARE", 0));
    writeTestFile(mFolder / "square.3ds", texturedSquare3ds("checker.png", nodes));
    writeCheckerPicture(mFolder / "checker.png");
    expectSquareImportedWithItsPicture(mFolder / "square.3ds", "nodes.png");
}

// TMPDIR names a place where no folder can be made (below a file here; a
// removed or unmounted folder for a user): a model still comes in whole, its
// reader's files going to the system's temporary folder, and the roam folder
// is had there too.
TEST_F(FileSafetyTest, AModelIsImportedWhenTmpdirNamesNoFolderThatCanBeMade) {
    writeTestFile(mFolder / "blocked", "a file, not a folder");
    mTemp.reset();
    mTemp.emplace("TMPDIR", (mFolder / "blocked" / "tmp").string());
    ASSERT_TRUE(start());
    EXPECT_FALSE(mApp->m_strRoamFolder.empty());
    EXPECT_TRUE(fs::is_directory(PathOfText(mApp->m_strRoamFolder)));
    ASSERT_TRUE(document().OnNewDocument());
    writeTestFile(mFolder / "square.3ds", texturedSquare3ds("checker.png"));
    writeCheckerPicture(mFolder / "checker.png");
    expectSquareImportedWithItsPicture(mFolder / "square.3ds", "tmpdir.png");
}

// A drawing that begins with a UTF-8 byte order mark, as some writers give
// it, comes in without a message and is drawn as the same drawing without.
TEST_F(FileSafetyTest, ADrawingWithAByteOrderMarkIsImportedAsWithout) {
    ASSERT_TRUE(start());
    // A square with its diagonals, in lines.
    const int lines[6][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 10}, {0, 10, 10, 0}};
    std::string drawing = "  0\nSECTION\n  2\nENTITIES\n";
    for (const auto& line : lines) {
        drawing += "  0\nLINE\n  8\n0\n 62\n1\n";
        for (int i = 0; i < 4; ++i) drawing += (i % 2 ? " 2" : " 1") + std::to_string(i / 2) + "\n" + std::to_string(line[i]) + "\n";
    }
    drawing += "  0\nENDSEC\n  0\nEOF\n";
    QImage pictures[2];
    const std::string forms[2] = {drawing, "\xEF\xBB\xBF" + drawing};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(document().OnNewDocument());
        const fs::path file = mFolder / ("square" + std::to_string(i) + ".dxf");
        writeTestFile(file, forms[i]);
        mResponder->clear();
        importModel(file);
        EXPECT_TRUE(messageBoxes().empty()) << "the drawing is not taken for a damaged one";
        const std::vector<DbObjectId> ids = allEntityIds();
        ASSERT_EQ(ids.size(), 1u);
        pictures[i] = snapshotOf(ids, ("square" + std::to_string(i) + ".png").c_str());
    }
    EXPECT_GT(drawnOverlap(pictures[0], pictures[1]), 0.95);
}

// A 3DS model that gives its material after the square that uses it is
// drawn with the material's picture.
TEST_F(FileSafetyTest, A3dsModelWhoseMaterialFollowsItsObjectIsDrawnWithItsPicture) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    writeTestFile(mFolder / "square.3ds", texturedSquare3ds("checker.png", "", true));
    writeCheckerPicture(mFolder / "checker.png");
    expectSquareImportedWithItsPicture(mFolder / "square.3ds", "material-last.png");
}

// A sound 3DS model without any triangle (a scene of a camera and a light, an
// empty object) adds nothing, and the message says why: it is not damaged.
TEST_F(FileSafetyTest, A3dsModelWithoutTrianglesIsRefusedAsEmptyNotAsDamaged) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(sampleCopy())));
    const std::vector<DbObjectId> before = allEntityIds();
    const std::string camera = chunk3ds(0x4000, std::string("Camera01") + '\0' +
                                                    chunk3ds(0x4700, std::string(8 * 4, '\0')));
    const std::string light = chunk3ds(0x4000, std::string("Light01") + '\0' + chunk3ds(0x4600, std::string(12, '\0')));
    const std::string empty = chunk3ds(0x4000, std::string("Box01") + '\0' + chunk3ds(0x4100, chunk3ds(0x4110, le16(0))));
    writeTestFile(mFolder / "scene.3ds", chunk3ds(0x4D4D, chunk3ds(0x0002, le32(3)) +
                                                              chunk3ds(0x3D3D, camera + light + empty)));
    mResponder->clear();
    importModel(mFolder / "scene.3ds");
    const std::vector<ShownDialog> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(TextOfPath(mFolder / "scene.3ds")), std::wstring::npos);
    EXPECT_NE(boxes[0].text.find(L"没有可导入的三角面"), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);
    EXPECT_EQ(boxes[0].text.find(L"损坏"), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);
    EXPECT_EQ(allEntityIds(), before);
}

// A file that "加载模型" does not take is named in a message, and nothing changes.
TEST_F(FileSafetyTest, FilesTheImportDoesNotTakeAreNamedAndChangeNothing) {
    const fs::path model = sharedFixture("3ds/test1.3ds");
    if (!fs::exists(model)) GTEST_SKIP() << "no 3DS fixtures";
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(sampleCopy())));
    const std::vector<DbObjectId> before = allEntityIds();
    writeTestFile(mFolder / "room.osgt", "#Ascii Scene\n#Version 92\n");
    writeTestFile(mFolder / "mesh.ctm", "OCTM");
    fs::copy_file(model, mFolder / "jeep");  // a 3DS model without its extension
    for (const char* name : {"room.osgt", "mesh.ctm", "jeep"}) {
        SCOPED_TRACE(name);
        mResponder->clear();
        importModel(mFolder / name);
        const std::vector<ShownDialog> boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(TextOfPath(mFolder / name)), std::wstring::npos) << "the file chosen as it is";
        EXPECT_EQ(allEntityIds(), before);
    }
}

// A project whose drawing file has gone opens, and says so once.
TEST_F(FileSafetyTest, AProjectNamingMissingModelFilesOpensAndNamesThemOnce) {
    const fs::path drawing = sharedFixture("dxf/POLI-ALL210_12.DXF");
    if (!fs::exists(drawing)) GTEST_SKIP() << "no DXF fixtures";
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    const fs::path copy = mFolder / "plan.dxf";
    fs::copy_file(drawing, copy);
    mResponder->clear();
    importModel(copy);
    ASSERT_EQ(allEntityIds().size(), 1u);
    EXPECT_TRUE(messageBoxes().empty());
    const fs::path project = mFolder / "plan.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(project)));
    fs::remove(copy);
    mResponder->clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
    EXPECT_EQ(allEntityIds().size(), 1u);
    const std::vector<ShownDialog> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find(TextOfPath(copy) + L"：找不到该文件"), std::wstring::npos)
        << platform::wideToUtf8(boxes[0].text);
}

// The path of the drawing entity in the open model; empty when there is none.
std::wstring drawingPathOf(const DbObjectId& id) {
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return {};
    const HvSpDxf* drawing = HvSpDxf::cast(object);
    std::wstring path = drawing ? drawing->ModelPath() : L"";
    object->close();
    return path;
}

// A project made on Windows names its drawing by a drive path in other
// letter case than the disk holds it ("D:\项目\模型\PLAN.DXF" for
// 项目/模型/plan.dxf): it is drawn from there. When the file has gone the
// project opens with one warning, and saving it keeps the drawing's entry,
// so that it is drawn again once the file is back; with the drive letter
// unmapped the warning says which letter to map.
TEST_F(FileSafetyTest, ADrawingNamedAsWindowsWroteItIsFoundAndAMissingOneSurvivesASave) {
    const fs::path fixture = sharedFixture("dxf/POLI-ALL210_12.DXF");
    if (!fs::exists(fixture)) GTEST_SKIP() << "no DXF fixtures";
    ASSERT_TRUE(start());
    const fs::path drive = mFolder / "d-drive";
    const fs::path folder = drive / platform::wideToUtf8(L"项目") / platform::wideToUtf8(L"模型");
    fs::create_directories(folder);
    const fs::path drawing = folder / "plan.dxf";
    fs::copy_file(fixture, drawing);
    ASSERT_TRUE(platform::SettingsStore::user().setString(platform::kDriveLettersKey, L"D", drive.wstring()));
    const std::wstring windowsPath = L"D:\\项目\\模型\\PLAN.DXF";

    // The project as Windows wrote it: the drawing entity holds the Windows path.
    ASSERT_TRUE(document().OnNewDocument());
    importModel(drawing);
    ASSERT_EQ(allEntityIds().size(), 1u);
    const DbObjectId imported = allEntityIds()[0];
    {
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, imported, KtDb::kForWrite, false), Vand::eOk);
        HvSpDxf* entity = HvSpDxf::cast(object);
        ASSERT_NE(entity, nullptr);
        entity->SetModelInfo(windowsPath.c_str());
        object->close();
    }
    const fs::path project = mFolder / "windows.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(project)));

    mResponder->clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
    ASSERT_EQ(allEntityIds().size(), 1u);
    EXPECT_EQ(drawingPathOf(allEntityIds()[0]), windowsPath);
    EXPECT_TRUE(messageBoxes().empty()) << "the drawing is found: "
                                        << (messageBoxes().empty() ? "" : platform::wideToUtf8(messageBoxes()[0].text));
    const QImage found = snapshotOf(allEntityIds(), "found.png");

    // The file gone: the project opens, says so once, and a save keeps the entry.
    const fs::path away = mFolder / "away.dxf";
    fs::rename(drawing, away);
    mResponder->clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
    ASSERT_EQ(allEntityIds().size(), 1u);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].icon, platform::MB_ICONWARNING);
    EXPECT_NE(messageBoxes()[0].text.find(L"找不到该文件"), std::wstring::npos)
        << platform::wideToUtf8(messageBoxes()[0].text);
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(project)));

    fs::rename(away, drawing);
    ASSERT_TRUE(document().OnNewDocument());
    mResponder->clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
    ASSERT_EQ(allEntityIds().size(), 1u);
    EXPECT_EQ(drawingPathOf(allEntityIds()[0]), windowsPath);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_GT(drawnOverlap(found, snapshotOf(allEntityIds(), "again.png")), 0.9);

    // The drive letter without its folder here: the warning names the path
    // as the project gives it and says which letter to map.
    ASSERT_TRUE(platform::SettingsStore::user().setString(platform::kDriveLettersKey, L"D", L""));
    mResponder->clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(project)));
    ASSERT_EQ(allEntityIds().size(), 1u);
    EXPECT_EQ(drawingPathOf(allEntityIds()[0]), windowsPath);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_NE(messageBoxes()[0].text.find(windowsPath + L"：盘符 D: 没有映射"), std::wstring::npos)
        << platform::wideToUtf8(messageBoxes()[0].text);
    EXPECT_NE(messageBoxes()[0].text.find(L"D=<文件夹>"), std::wstring::npos);
}

// Records of a class no module registers are passed over, as the format
// allows, and the open says which.
TEST_F(FileSafetyTest, RecordsOfUnknownClassesArePassedOverAndNamed) {
    ASSERT_TRUE(start());
    makeOneBoxModel();
    const fs::path file = mFolder / "box.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(file)));
    std::string bytes = readTestFile(file);
    const std::string box("H\0v\0S\0p\0B\0o\0x\0", 14);
    const size_t at = bytes.find(box);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 12] = 'y';  // "HvSpBoy"
    writeTestFile(file, bytes);
    ASSERT_TRUE(document().OnNewDocument());
    mResponder->clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(file)));
    EXPECT_TRUE(allEntityIds().empty());
    const std::vector<ShownDialog> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find(L"HvSpBoy（1 个）"), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);
}

// The view of the open project as drawn: its camera's view matrix once two
// more frames are drawn (the camera requests posted before are taken in the
// first) and no frame is being drawn.
osg::Matrixd drawnViewMatrix() {
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    EXPECT_TRUE(view && view->kernel() && device);
    if (!view || !view->kernel() || !device) return osg::Matrixd();
    RkVnOsgViewKernelGs* kernel = view->kernel();
    const unsigned start = kernel->getFrameStamp()->getFrameNumber();
    // A redraw is asked for only until the two frames are drawn: a wake-up
    // that comes while a frame is drawn gives one more frame, so asking on
    // every poll would keep the worker from ever being idle.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (kernel->getFrameStamp()->getFrameNumber() < start + 2) {
                hvedCommand(L"redrawall");
                return false;
            }
            return device->isIdle();
        },
        60000));
    // A wake-up may still be on its way to the worker.
    HvSceneChangeScope drawingHeld;
    return kernel->getCamera()->getViewMatrix();
}

// What of the view's scene lies at no finite point (a transform or a
// drawable's bound with a coordinate that is infinite or no number), as
// "transform" or "drawable"; empty when all of it is finite. Read between
// frames, once the device is idle.
std::string sceneAtNoFinitePoint() {
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!view || !view->kernel() || !view->kernel()->getSceneData()) return {};
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        std::string found;
        void apply(osg::Transform& transform) override {
            osg::Matrixd local;
            transform.computeLocalToWorldMatrix(local, this);
            if (!local.valid()) found = "transform";
            traverse(transform);
        }
        void apply(osg::Drawable& drawable) override {
            const osg::BoundingBox& box = drawable.getBoundingBox();
            for (int corner = 0; corner < 8; ++corner) {
                const osg::Vec3f point = box.corner(corner);
                if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z())) found = "drawable";
            }
        }
    } finder;
    view->kernel()->getSceneData()->accept(finder);
    return finder.found;
}

// Damaged copies of real files, opened or imported as a user would: each is
// read whole (the damage left a well-formed file; an open or import that
// passes records over says so) and shown from a camera at finite points, or refused
// with one message, and a refusal leaves the open document and the view's
// camera as they were.
TEST_F(FileSafetyTest, DamagedFilesAreRefusedWholeAndTheOpenDocumentStays) {
    const fs::path drawing = sharedFixture("dxf/hatches_1.dxf");
    const fs::path model = sharedFixture("3ds/test1.3ds");
    if (!fs::exists(drawing) || !fs::exists(model)) GTEST_SKIP() << "no DXF or 3DS fixtures";
    ASSERT_TRUE(start({}, true));
    const std::wstring sample = TextOfPath(sampleCopy());

    // The real files: the sample project, a model with a texture, a package of the sample.
    ASSERT_TRUE(document().OnNewDocument());
    writeTestFile(mFolder / "square.3ds", texturedSquare3ds("CHECKER.PNG"));
    writeCheckerPicture(mFolder / "checker.png");
    importModel(mFolder / "square.3ds");
    const fs::path textured = mFolder / "textured.hvb";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(textured)));
    ASSERT_TRUE(document().OnOpenDocument(sample));
    const fs::path package = mFolder / "sample-package.qmf";
    mResponder->queueFileName(TextOfPath(package));
    ASSERT_TRUE(publishAllEntities(package));
    const std::vector<fs::path> sources = {sampleCopy(), textured, package, drawing, model};

    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(sample));
    const std::vector<DbObjectId> entities = allEntityIds();
    const std::wstring title = document().GetTitle();
    auto documentAsBefore = [&] {
        return allEntityIds() == entities && document().GetPathName() == sample && document().GetTitle() == title;
    };
    // The camera the sample is shown from (each reopen computes it afresh).
    osg::Matrixd camera = drawnViewMatrix();
    ASSERT_TRUE(camera.valid());

    const uint32_t seed = fuzzSeed(107);
    const char* seedNumber = std::getenv("STRATA_FUZZ_SEED");
    const std::string replay = "seed " + std::to_string(seed) + " (STRATA_FUZZ_SEED=" + (seedNumber ? seedNumber : "") +
                               " STRATA_FUZZ_ROUNDS=" + std::to_string(fuzzRounds(10)) + ")";
    int refused = 0;
    for (size_t file = 0; file < sources.size(); ++file) {
        const fs::path& source = sources[file];
        const std::string bytes = readTestFile(source);
        ASSERT_GT(bytes.size(), 100u) << source;
        // Per file, `spread` copies cut at seeded lengths, `spread` copies
        // damaged at a seeded place (one bit flipped, a run of random bytes
        // or a run of zeros, in turn), an empty copy and one of random
        // bytes. Each copy has a random source of its own, from the seed,
        // the file and the copy, so another seed damages every kind elsewhere
        // and a copy's damage does not hang on the ones before it.
        const int spread = fuzzRounds(10);
        auto copy = [&](int index) -> std::pair<std::string, std::string> {
            std::seed_seq copySeed{seed, static_cast<uint32_t>(file), static_cast<uint32_t>(index)};
            std::mt19937 random(copySeed);
            auto below = [&](size_t end) { return std::uniform_int_distribution<size_t>(0, end - 1)(random); };
            if (index < spread) {
                const size_t at = 1 + below(bytes.size() - 1);
                return {"cut to " + std::to_string(at) + " bytes", bytes.substr(0, at)};
            }
            if (index < 2 * spread) {
                std::string damaged = bytes;
                const size_t at = below(bytes.size());
                switch (index % 3) {
                case 0: {
                    const int bit = static_cast<int>(below(8));
                    damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
                    return {"bit " + std::to_string(bit) + " flipped at " + std::to_string(at), damaged};
                }
                case 1: {
                    const size_t length = std::min<size_t>(1 + below(16), bytes.size() - at);
                    for (size_t i = at; i < at + length; ++i) damaged[i] = static_cast<char>(random() & 0xFF);
                    return {std::to_string(length) + " random bytes at " + std::to_string(at), damaged};
                }
                default: {
                    const size_t length = std::min<size_t>(1 + below(64), bytes.size() - at);
                    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), length, '\0');
                    return {std::to_string(length) + " zeros at " + std::to_string(at), damaged};
                }
                }
            }
            if (index == 2 * spread) return {"empty", ""};
            std::string noise(bytes.size(), '\0');
            for (char& c : noise) c = static_cast<char>(random() & 0xFF);
            return {"random bytes", noise};
        };

        const bool opened = source.extension() == ".hvp" || source.extension() == ".hvb";
        // The entities the sound file opens with, or that its import adds.
        size_t soundCount = 0;
        mResponder->clear();
        if (opened) {
            mResponder->queueAnswer(platform::IDNO);
            ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(source)));
            soundCount = allEntityIds().size();
        } else {
            importModel(source);
            soundCount = allEntityIds().size() - entities.size();
        }
        ASSERT_GT(soundCount, 0u) << source;
        mResponder->queueAnswer(platform::IDNO);
        ASSERT_TRUE(document().OpenDocumentFile(sample));
        ASSERT_EQ(allEntityIds().size(), entities.size());
        camera = drawnViewMatrix();
        for (int index = 0; index < 2 * spread + 2; ++index) {
            const auto [what, content] = copy(index);
            SCOPED_TRACE(source.filename().string() + " (" + std::to_string(bytes.size()) + " bytes), copy " +
                         std::to_string(index) + ": " + what + "; " + replay);
            const fs::path damaged = mFolder / ("damaged" + source.extension().string());
            writeTestFile(damaged, content);
            mResponder->clear();
            bool whole = false;
            if (opened) {
                mResponder->queueAnswer(platform::IDNO);  // the save prompt
                whole = document().OpenDocumentFile(TextOfPath(damaged));
            } else {
                importModel(damaged);
                whole = allEntityIds() != entities;
            }
            if (whole) {
                // Read whole: with the entities of the sound file or a
                // warning that names what was passed over, shown from a camera
                // at finite points; then the sample is opened again for the
                // next copy.
                const size_t read = allEntityIds().size() - (opened ? 0 : entities.size());
                if (read != soundCount) {
                    const std::vector<ShownDialog> boxes = messageBoxes();
                    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const ShownDialog& box) {
                        return box.icon == platform::MB_ICONWARNING;
                    })) << read << " of " << soundCount << " entities read without a word";
                }
                EXPECT_TRUE(drawnViewMatrix().valid());
                EXPECT_EQ(sceneAtNoFinitePoint(), "") << "what was read is drawn at finite points";
                mResponder->queueAnswer(platform::IDNO);
                ASSERT_TRUE(document().OpenDocumentFile(sample));
                ASSERT_EQ(allEntityIds().size(), entities.size());
                camera = drawnViewMatrix();
                ASSERT_TRUE(camera.valid());
                continue;
            }
            ++refused;
            EXPECT_TRUE(documentAsBefore());
            // (A matrix with an entry that is no number compares equal to any.)
            const osg::Matrixd drawn = drawnViewMatrix();
            EXPECT_TRUE(drawn.valid());
            EXPECT_EQ(drawn, camera) << "the view keeps its camera";
            ASSERT_NO_FATAL_FAILURE(expectOneErrorNaming(damaged));
        }
    }
    EXPECT_GE(refused, 5 * 12) << "every cut, empty and random copy at least";
}

// A project whose stored view has a coordinate at no finite point (a flipped
// exponent bit made the up vector's 1.0 infinite) is refused with one error,
// and the project shown keeps its camera; nor does the view take eye,
// target and up that give no camera from anyone else.
TEST_F(FileSafetyTest, AProjectWhoseStoredViewIsAtNoFinitePointIsRefusedAndTheViewKeepsItsCamera) {
    ASSERT_TRUE(start({}, true));
    const std::wstring sample = TextOfPath(sampleCopy());
    ASSERT_TRUE(document().OnOpenDocument(sample));
    // The sample saved from the window, so that its file carries the view's camera.
    const fs::path saved = mFolder / "with-view.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(saved)));
    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(sample));
    const std::vector<DbObjectId> entities = allEntityIds();
    const osg::Matrixd camera = drawnViewMatrix();
    ASSERT_TRUE(camera.valid());

    // From the end of the file: the id counter, three light ids, the centre,
    // the up vector, the target. Damaged: the up vector's one coordinate made
    // infinite (a flipped exponent bit), the target's first coordinate made
    // a number beyond the single-precision range in which the view holds
    // its camera (bytes written over, as a seeded damaged copy had it).
    const std::string bytes = readTestFile(saved);
    const size_t upAt = bytes.size() - 4 - 12 - 24 - 24;
    const size_t targetAt = upAt - 24;
    double up[3];
    std::memcpy(up, bytes.data() + upAt, sizeof up);
    const int axis = up[0] != 0.0 ? 0 : up[1] != 0.0 ? 1 : 2;
    ASSERT_NE(up[axis], 0.0) << "the file carries the view's up vector";
    const struct {
        const char* what;
        size_t at;
        double value;
    } damages[] = {
        {"an infinite up vector", upAt + 8 * axis, std::numeric_limits<double>::infinity()},
        {"a target beyond the single-precision range", targetAt, -6.23e39},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::string damagedBytes = bytes;
        std::memcpy(damagedBytes.data() + d.at, &d.value, sizeof d.value);
        const fs::path damaged = mFolder / "damaged-view.hvp";
        writeTestFile(damaged, damagedBytes);

        mResponder->clear();
        mResponder->queueAnswer(platform::IDNO);
        EXPECT_FALSE(document().OpenDocumentFile(TextOfPath(damaged)));
        EXPECT_EQ(allEntityIds(), entities);
        EXPECT_EQ(document().GetPathName(), sample);
        ASSERT_NO_FATAL_FAILURE(expectOneErrorNaming(damaged));
        const osg::Matrixd after = drawnViewMatrix();
        EXPECT_TRUE(after.valid());
        EXPECT_EQ(after, camera);
    }

    // Eye, target and up that give no camera, set on the view: it keeps the one it has.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        RkGePoint eye, target;
        RkGeVector up;
    } cases[] = {
        {"an infinite up vector", RkGePoint(0, -50, 0), RkGePoint(0, 0, 0), RkGeVector(0, 0, inf)},
        {"an eye at minus infinity", RkGePoint(-inf, -50, 0), RkGePoint(0, 0, 0), RkGeVector(0, 0, 1)},
        {"a target that is no number", RkGePoint(0, -50, 0), RkGePoint(0, nan, 0), RkGeVector(0, 0, 1)},
        {"the eye on the target", RkGePoint(5, 5, 5), RkGePoint(5, 5, 5), RkGeVector(0, 0, 1)},
        {"an up vector of no length", RkGePoint(0, -50, 0), RkGePoint(0, 0, 0), RkGeVector(0, 0, 0)},
        {"an up vector along the line of sight", RkGePoint(0, -50, 0), RkGePoint(0, 0, 0), RkGeVector(0, 1, 0)},
        {"an eye beyond the single-precision range", RkGePoint(-6.23e39, -50, 0), RkGePoint(0, 0, 0),
         RkGeVector(0, 0, 1)},
        {"a target one point with the eye in single precision", RkGePoint(1e8, 0, 0), RkGePoint(1e8 + 1, 0, 0),
         RkGeVector(0, 0, 1)},
    };
    RkGsView* view = hvgsGetGsView(0, 0);
    ASSERT_NE(view, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->setView(c.eye, c.target, c.up, 0.0, 0.0, 0);
        // (A matrix with an entry that is no number compares equal to any.)
        const osg::Matrixd drawn = drawnViewMatrix();
        EXPECT_TRUE(drawn.valid());
        EXPECT_EQ(drawn, camera);
    }
    EXPECT_EQ(view->setViewCentre(RkGePoint(nan, 0, 0)), -1);
    // A sound camera is taken.
    view->setView(RkGePoint(0, -50, 0), RkGePoint(0, 0, 0), RkGeVector(0, 0, 1), 0.0, 0.0, 0);
    const osg::Matrixd sound = drawnViewMatrix();
    EXPECT_TRUE(sound.valid());
    EXPECT_NE(sound, camera);
}

// A 3DS model one of whose points a flipped exponent bit put at infinity is
// refused on import with one error naming it: the open project stays as it
// was and keeps its camera.
TEST_F(FileSafetyTest, A3dsModelWithAPointAtInfinityIsRefusedOnImport) {
    const fs::path model = sharedFixture("3ds/test1.3ds");
    if (!fs::exists(model)) GTEST_SKIP() << "no 3DS fixtures";
    ASSERT_TRUE(start({}, true));
    const std::wstring sample = TextOfPath(sampleCopy());
    ASSERT_TRUE(document().OnOpenDocument(sample));
    const std::vector<DbObjectId> entities = allEntityIds();
    const osg::Matrixd camera = drawnViewMatrix();
    ASSERT_TRUE(camera.valid());

    // The first point list (chunk 0x4110) of the model: its first point's y.
    std::string bytes = readTestFile(model);
    const size_t points = bytes.find(std::string("\x10\x41", 2));
    ASSERT_NE(points, std::string::npos);
    const size_t y = points + 6 + 2 + 4;
    ASSERT_LT(y + 4, bytes.size());
    const float infinity = std::numeric_limits<float>::infinity();
    std::memcpy(bytes.data() + y, &infinity, 4);
    const fs::path damaged = mFolder / "point-at-infinity.3ds";
    writeTestFile(damaged, bytes);

    mResponder->clear();
    importModel(damaged);
    EXPECT_EQ(allEntityIds(), entities);
    ASSERT_NO_FATAL_FAILURE(expectOneErrorNaming(damaged));
    const osg::Matrixd after = drawnViewMatrix();
    EXPECT_TRUE(after.valid());
    EXPECT_EQ(after, camera);
    // The model as it was comes in.
    mResponder->clear();
    importModel(model);
    EXPECT_EQ(allEntityIds().size(), entities.size() + 1);
}

// A sliced model (index, slices and main file) opened as a user opens it:
// a missing slice is passed over and named in one warning, a damaged one
// refuses the whole model in one error naming it, and the open document stays.
TEST_F(FileSafetyTest, ASlicedModelTellsOfMissingSlicesAndIsRefusedWhenDamaged) {
    ASSERT_TRUE(start());
    const std::wstring sample = TextOfPath(sampleCopy());
    ASSERT_TRUE(document().OnOpenDocument(sample));
    const std::vector<DbObjectId> sampleIds = allEntityIds();
    ASSERT_GE(sampleIds.size(), 2u);
    // Two groups of slices and the main file, written as the publisher writes them.
    const fs::path folder = mFolder / "sliced";
    fs::create_directories(folder);
    {
        HvDbDatahttp slicer;
        slicer.SetOperDatabase(dbHostApplicationServices()->workingDatabase());
        slicer.SetSavePath((TextOfPath(folder) + L"/").c_str());
        slicer.initIndexFile(nullptr);
        slicer.SetCliceFileMax(7340032);
        HvDbDatahttp::IdArray first;
        HvDbDatahttp::IdArray second;
        for (size_t i = 0; i < sampleIds.size(); ++i) (i == 0 ? first : second).append(sampleIds[i]);
        ASSERT_EQ(slicer.SaveEntity(first), Vand::eOk);
        ASSERT_EQ(slicer.SaveEntity(second), Vand::eOk);
        slicer.SaveConFigFile(nullptr);
        slicer.releaseIndexFile();
    }
    const std::wstring index = TextOfPath(folder / "RkHc_Index_.hvb");
    const fs::path firstSlice = folder / "RkHc_hvb_0.hvbx";
    const fs::path secondSlice = folder / "RkHc_hvb_1.hvbx";
    const std::string firstBytes = readTestFile(firstSlice);

    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(sample));
    const std::wstring title = document().GetTitle();

    // A slice cut short: one error that names the model and the slice; the sample stays open.
    writeTestFile(firstSlice, firstBytes.substr(0, firstBytes.size() - 7));
    mResponder->clear();
    mResponder->queueAnswer(platform::IDNO);
    EXPECT_FALSE(document().OpenDocumentFile(index));
    EXPECT_EQ(allEntityIds(), sampleIds);
    EXPECT_EQ(document().GetPathName(), sample);
    EXPECT_EQ(document().GetTitle(), title);
    // The messages other than the question whether to save the sample.
    auto toldBoxes = [this] {
        std::vector<ShownDialog> told;
        for (const ShownDialog& box : messageBoxes())
            if (box.icon != platform::MB_ICONQUESTION) told.push_back(box);
        return told;
    };
    std::vector<ShownDialog> boxes = toldBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MB_ICONERROR);
    EXPECT_NE(boxes[0].text.find(L"无法读取文件：" + index), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(L"RkHc_hvb_0.hvbx"), std::wstring::npos) << platform::wideToUtf8(boxes[0].text);

    // The second group's slice missing: the rest opens, and one warning names the slice.
    writeTestFile(firstSlice, firstBytes);
    fs::remove(secondSlice);
    mResponder->clear();
    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(index));
    EXPECT_EQ(allEntityIds().size(), 1u);
    boxes = toldBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find(L"RkHc_hvb_1.hvbx：找不到该文件"), std::wstring::npos)
        << platform::wideToUtf8(boxes[0].text);
}

// The sample project with a drawing (lines and faces) and a 3DS model,
// published as a package and imported again: the same elements, and the
// same picture.
TEST_F(FileSafetyTest, APackageCarriesAProjectWithADrawingAndA3dsModel) {
    const fs::path drawing = sharedFixture("dxf/POLI-ALL210_12.DXF");
    const fs::path model = sharedFixture("3ds/test1.3ds");
    if (!fs::exists(drawing) || !fs::exists(model)) GTEST_SKIP() << "no DXF or 3DS fixtures";
    ASSERT_TRUE(start({}, true));
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(sampleCopy())));
    mResponder->clear();
    importModel(drawing);
    importModel(model);
    // The model's own pictures are not there: one warning names them.
    for (const ShownDialog& box : messageBoxes()) EXPECT_EQ(box.icon, platform::MB_ICONWARNING);
    const std::vector<DbObjectId> published = allEntityIds();
    ASSERT_EQ(published.size(), sampleProjectEntities().size() + 2);
    const QImage before = snapshotOf(published, "before.png");
    const fs::path package = mFolder / "project.qmf";
    ASSERT_TRUE(publishAllEntities(package));
    // The drawing is mostly lines: its own picture, to see them come back.
    const DbObjectId drawingEntity = published[published.size() - 2];
    const std::wstring drawingGuid = EntityGuidText(drawingEntity);
    const QImage drawingBefore = snapshotOf({drawingEntity}, "drawing-before.png");

    ASSERT_TRUE(document().OnNewDocument());
    mResponder->clear();
    importModel(package);
    EXPECT_TRUE(messageBoxes().empty());
    const std::vector<DbObjectId> imported = allEntityIds();
    ASSERT_EQ(imported.size(), published.size()) << "every element comes back";
    const QImage after = snapshotOf(imported, "after.png");
    // The drawn parts of the two pictures (all but the background) cover the same pixels.
    EXPECT_GT(drawnOverlap(before, after), 0.9);
    const DbObjectId drawingBack = EntityGuidIndex::Instance().FindEntity(drawingGuid);
    ASSERT_FALSE(drawingBack.isNull());
    EXPECT_GT(drawnOverlap(drawingBefore, snapshotOf({drawingBack}, "drawing-after.png")), 0.8) << "the lines come back";
}

}  // namespace

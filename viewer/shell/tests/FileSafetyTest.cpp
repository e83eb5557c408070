// Files as a user meets them in the real program: damaged model files and
// packages refused whole while the open document stays, model files the
// import does not take, pictures a 3DS model names as Windows wrote them,
// and a package that carries a project with a drawing and a 3DS model.
#include "viewer/shell/tests/StrataviewAppFixture.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"

#include "database/RkDbEntity.h"
#include "database/RkGsUnreadFiles.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

#include <QColor>
#include <QImage>

#include <cstring>
#include <random>

namespace fs = std::filesystem;
using platform::ui::ShownDialog;

namespace {

// The shared model files of other programs, when they are there.
fs::path sharedFixture(const char* relative) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    return fs::path(source ? source : ".") / ".." / "shared" / "fixtures" / relative;
}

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

// A 3DS model of one square (two triangles, 10 units a side, in the x-y
// plane) whose material maps the picture named `textureName` over it.
std::string texturedSquare3ds(const std::string& textureName) {
    const std::string material =
        chunk3ds(0xAFFF, chunk3ds(0xA000, std::string("MAT1") + '\0') +
                             chunk3ds(0xA020, chunk3ds(0x0011, std::string("\xFF\xFF\xFF", 3))) +
                             chunk3ds(0xA200, chunk3ds(0x0030, le16(100)) + chunk3ds(0xA300, textureName + '\0')));
    std::string points = le16(4);
    std::string uvs = le16(4);
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const auto& corner : corners) {
        points += float32(corner[0]) + float32(corner[1]) + float32(0);
        uvs += float32(corner[0] / 10) + float32(corner[1] / 10);
    }
    const std::string faceMaterial = std::string("MAT1") + '\0' + le16(2) + le16(0) + le16(1);
    const std::string faces = le16(2) + le16(0) + le16(1) + le16(2) + le16(0) + le16(0) + le16(2) + le16(3) + le16(0) +
                              chunk3ds(0x4130, faceMaterial);
    const std::string mesh = chunk3ds(0x4100, chunk3ds(0x4110, points) + chunk3ds(0x4140, uvs) + chunk3ds(0x4120, faces));
    const std::string object = chunk3ds(0x4000, std::string("SQUARE") + '\0' + mesh);
    return chunk3ds(0x4D4D, chunk3ds(0x0002, le32(3)) + chunk3ds(0x3D3D, material + object));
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

std::vector<DbObjectId> allEntityIds() {
    HvDbObjectIdArray all;
    hvedDbGet(all);
    std::vector<DbObjectId> ids;
    for (int32_t i = 0; i < all.length(); ++i) ids.push_back(all[i]);
    return ids;
}

class FileSafetyTest : public StrataviewAppTest {
protected:
    // Runs "加载模型" (33103) on `file` with the placement dialog answered OK.
    void importModel(const fs::path& file) {
        mResponder->queueFileName(TextOfPath(file));
        mResponder->queueAnswer(platform::IDOK);
        EXPECT_TRUE(frame().OnCommand(33103));
    }
    // The snapshot of the entities as a picture.
    QImage snapshotOf(const std::vector<DbObjectId>& ids, const char* name) {
        HvDbObjectIdArray array;
        for (const DbObjectId& id : ids) array.append(id);
        const fs::path picture = mFolder / name;
        EXPECT_TRUE(SaveEntitiesSnapshot(TextOfPath(picture), array));
        return QImage(QString::fromStdString(picture.string()));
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(document().OnNewDocument());
        const fs::path folder = mFolder / c.name;
        fs::create_directories(folder);
        writeTestFile(folder / "square.3ds", texturedSquare3ds(c.textureName));
        writeCheckerPicture(folder / c.pictureFile);
        mResponder->clear();
        importModel(folder / "square.3ds");
        EXPECT_TRUE(messageBoxes().empty()) << "nothing is missing";
        const std::vector<DbObjectId> ids = allEntityIds();
        ASSERT_EQ(ids.size(), 1u);
        const auto [red, blue] = redAndBluePixels(snapshotOf(ids, "textured.png"));
        EXPECT_GT(red, 2000) << "the picture's red squares show";
        EXPECT_GT(blue, 2000) << "the picture's blue squares show";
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

}  // namespace

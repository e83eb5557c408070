/*
 * Runs the commands of the Skinprobe module on a working database and checks the entities,
 * material records, texture units and prompts they leave behind. The fixture loads a test texture
 * library into the process-wide system library, installs image operations built on QImage and then
 * loads the module, so commands fetch real picture files. Tests write their input files, queue the
 * answers to file dialogs, run commands by local name and read the model's entities back in the
 * order they were made. TearDown restores the process-wide test data path and withdraws the image
 * operations before the base fixtures close down.
 */
#include "SkinpanelTestSupport.h"

#include "TextureLibraryFixture.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvGloPathManger.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkGiImageOperate.h"
#include "database/RkImage.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkMemFile.h"
#include "database/tests/RecordingWorldDraw.h"
#include "modules/plugins/SkinprobeEntities.h"
#include "modules/plugins/SkinprobeFiles.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommand.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpSphere.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Null is an ordinary answer here, for a shape that has no material record; unitsOfEntity and
// materialNumber both test for it.
HvDbMaterialTextureTableRecord* materialOfEntity(const RkDbEntity* entity) {
    return HvDbMaterialTextureTableRecord::cast(entity->MaterialTextureTableRecordId().object());
}

// An entity without a record and a record without units both give an empty list, so a test that
// must tell them apart looks at the record id as well. The pointers are borrowed from the record
// and are not to be deleted.
std::vector<RkDbTextureUnit*> unitsOfEntity(const RkDbEntity* entity) {
    std::vector<RkDbTextureUnit*> units;
    if (HvDbMaterialTextureTableRecord* record = materialOfEntity(entity))
        for (int32_t i = 0; i < record->GetTextureUnitNumber(); ++i) units.push_back(record->getTextureUnit(i));
    return units;
}

// The file name of the image of the unit's texture record ("" without one).
std::wstring unitImageName(const RkDbTextureUnit* unit) {
    // A unit whose texture record or image is absent ends up as the empty name, so a comparison
    // with an expected file name fails as a plain mismatch instead of crashing the test.
    auto* record = HvDbTextureTableRecord::cast(unit->GetTextureTdId().object());
    RkImage* image = record ? record->getImage() : nullptr;
    return image ? image->FileName() : L"";
}

// Counts by walking the working database's table. Tests compare two counts taken around an action,
// so records that were there beforehand do not matter.
int32_t materialRecordCount() {
    HvDbMaterialTextureTable* table = nullptr;
    dbHostApplicationServices()->workingDatabase()->getSymbolTable(table, KtDb::kForRead);
    HvDbSymbolTableIterator* iterator = nullptr;
    table->newIterator(iterator);
    int32_t count = 0;
    for (; !iterator->done(); iterator->step()) ++count;
    // The iterator made by newIterator belongs to the caller, so it is deleted here after the
    // walk.
    delete iterator;
    return count;
}

// The number before "_HvDbMaterialTextureTableRecord" in the entity's record name.
int materialNumber(const RkDbEntity* entity) {
    // An entity without a record gives -1, which lies below the numbers read from record names.
    HvDbMaterialTextureTableRecord* record = materialOfEntity(entity);
    if (!record) return -1;
    const std::wstring name = record->name();
    EXPECT_NE(name.find(L"_HvDbMaterialTextureTableRecord"), std::wstring::npos);
    // stoi reads the leading digits and stops at the underscore, so "12_HvDb..." gives 12.
    // Comparing numbers instead of names keeps 9 before 10, which text order would not. A name
    // that starts without a number makes stoi throw.
    return std::stoi(name);
}

// Image operations over QImage, standing in for the graphics system's: a
// picture is read from its file, knows its size and hands out the file's bytes.
class QtTestImageOperate : public RkGiImageOperate {
public:
    // What an image handle points to in these tests. The path is kept beside the decoded pixels so
    // that readImageFileData can go back to the file; it is empty for a picture decoded from
    // memory.
    struct Picture {
        QImage image;
        std::string path;
    };

    // A missing path and a file Qt cannot decode both give a null handle. Otherwise the new
    // Picture lives until releaseImage is called with its handle.
    RkGiImageHandle readImage(const char* path) override {
        if (!path || !*path) return nullptr;
        QImage image(QString::fromLocal8Bit(path));
        return image.isNull() ? nullptr : new Picture{image, path};
    }
    bool writeImageToFile(RkGiImageHandle, const char*) override { return false; }
    void scaleImage(RkGiImageHandle, int, int, int) override {}
    // On a null handle the three outputs keep the values the caller gave them. A QImage is flat,
    // so the third extent is reported as 1.
    bool imageDimensions(RkGiImageHandle image, int& s, int& t, int& r) override {
        if (!image) return false;
        s = static_cast<Picture*>(image)->image.width();
        t = static_cast<Picture*>(image)->image.height();
        r = 1;
        return true;
    }
    // The requested size is ignored: the copy has the extent of the source. It is a separate
    // Picture with its own release, though QImage shares the pixels between the two until one is
    // changed.
    RkGiImageHandle copyIntoNewImage(RkGiImageHandle image, int, int, int) override {
        return image ? new Picture(*static_cast<Picture*>(image)) : nullptr;
    }
    Vand::ErrorStatus readImageData(RkDbFiler*, unsigned char*&, uint32_t&) override { return Vand::eInvalidInput; }
    Vand::ErrorStatus writeImageData(RkDbFiler*, const unsigned char*, uint32_t) override { return Vand::eInvalidInput; }
    // An empty read counts as a failure and leaves data and length untouched, so malloc is not
    // asked for zero bytes. The buffer comes from malloc and therefore has to go back through
    // freeData.
    Vand::ErrorStatus readFileData(const char* path, unsigned char*& data, uint32_t& length) override {
        const std::string bytes = readTestFile(path);
        if (bytes.empty()) return Vand::eInvalidInput;
        data = static_cast<unsigned char*>(std::malloc(bytes.size()));
        std::memcpy(data, bytes.data(), bytes.size());
        length = static_cast<uint32_t>(bytes.size());
        return Vand::eOk;
    }
    // Reads the file again by its stored path, so the bytes are those on disk now, not those the
    // pixels were decoded from.
    Vand::ErrorStatus readImageFileData(RkGiImageHandle image, unsigned char*& data, uint32_t& length) override {
        if (!image) return Vand::eInvalidInput;
        return readFileData(static_cast<Picture*>(image)->path.c_str(), data, length);
    }
    Vand::ErrorStatus setImageFileName(RkGiImageHandle, const char*) override { return Vand::eInvalidInput; }
    bool decodeDataToFile(const unsigned char*, uint32_t, const char*) override { return false; }
    // Qt recognises the picture format from the bytes themselves. There is no file behind such a
    // picture, hence the empty path.
    RkGiImageHandle decodeData(const unsigned char* data, uint32_t length) override {
        QImage image = QImage::fromData(data, static_cast<int>(length));
        return image.isNull() ? nullptr : new Picture{image, std::string()};
    }
    bool writeImage(RkGiImageHandle, const std::string&) override { return false; }
    // The handle is cast back to Picture so that its destructor runs, and then cleared through the
    // reference. A second release of the same variable deletes null, which does nothing.
    void releaseImage(RkGiImageHandle& image) override {
        delete static_cast<Picture*>(image);
        image = nullptr;
    }
    // Counterpart of the malloc in readFileData; delete would not match it. The pointer is cleared
    // so that a repeated call is harmless.
    void freeData(unsigned char*& data) override {
        std::free(data);
        data = nullptr;
    }
    bool imageSize(RkGiImageHandle image, int& s, int& t) override {
        int r = 0;
        return imageDimensions(image, s, t, r);
    }
    int forwardToObject(void*, void*) override { return 0; }
    // The pointer leads into mName and stays good until the next setCurrentName.
    const char* currentName() override { return mName.c_str(); }
    // A std::string cannot be assigned from a null pointer, so null is turned into the empty name
    // first.
    void setCurrentName(const char* name) override { mName = name ? name : ""; }

private:
    std::string mName;
};

// The run-time class name has to match exactly, so an entity of a derived class gives null. The
// name check is all that justifies the static_cast: className must be the name of T itself.
template <class T>
T* ofClass(RkDbEntity* entity, const wchar_t* className) {
    if (!entity || std::wstring(entity->isA()->name()) != className) return nullptr;
    return static_cast<T*>(entity);
}

// Adds to the Skinpanel fixture a freshly loaded system library, a test data folder of its own,
// the QImage operations and the loaded Skinprobe module.
class SkinprobeTest : public SkinpanelTest {
protected:
    void SetUp() override {
        SkinpanelTest::SetUp();
        // The library is filled before the module is loaded, so the first command already finds
        // its images.
        pointLibraryAt(kTestTextureIds);
        // The old path is copied into a string because the pointer need not outlive the next set
        // call. A null path is kept as the empty string and is restored as that.
        mSavedTestData = hvGetDataForTestPath() ? hvGetDataForTestPath() : L"";
        mTestData = mUserFolders / "testdata";
        hvSetDataForTestPath(wideOf(mTestData).c_str());
        // Has to be in place before a command runs, since an image stays with the operations it
        // was made with.
        world().imageOperate = &mImages;
        ASSERT_TRUE(loadPluginModule("Skinprobe.so"));
    }
    // Process-wide settings are undone while the base fixture is still up. The operations object
    // itself stays alive, being static, for images that are released later.
    void TearDown() override {
        hvSetDataForTestPath(mSavedTestData.c_str());
        world().imageOperate = nullptr;
        SkinpanelTest::TearDown();
    }

    // Rewrites the test library with the ids and loads it into the system library.
    void pointLibraryAt(const std::vector<int32_t>& ids) {
        // The old folder goes first, so an id left out of the new list loses its picture as well
        // as its entry in the configuration. The files must be written before InitData, which
        // loads the library from the path and configuration name set just before it.
        fs::remove_all(textureFolder());
        writeTestTextureLibrary(textureFolder(), ids);
        library()->SetSystemPath(wideOf(textureFolder()).c_str());
        // wcsncpy fills the rest of the given length with zeros, so a longer name from before
        // leaves no tail behind.
        std::wcsncpy(library()->m_szConfigFile, L"TexLibConfig.ini", HvTextureLibrary::kTextLength - 1);
        library()->InitData();
    }

    // The assertion returns from this helper alone, not from the calling test: a command that
    // fails to run is recorded as a failure and the test carries on.
    void run(const std::wstring& command) { ASSERT_EQ(hvedCommand(command.c_str()), kHvedCommandRan); }

    // An image of width by height pixels with a world file of the six lines beside it.
    fs::path writeGeoImage(const fs::path& image, int width, int height, const std::string& worldLines,
                           const std::string& worldName = "") {
        // The picture's folder may exist already; that is no error, so a test can write several
        // pictures into one folder.
        fs::create_directories(image.parent_path());
        writeTestTextureImage(image, width, height);
        // Without worldName, a.jpg gets a.jgw. A given worldName is used as it stands in the
        // picture's folder, which lets a test choose its capitals.
        fs::path world = image;
        world.replace_extension(".jgw");
        writeTestFile(worldName.empty() ? world : image.parent_path() / worldName, worldLines);
        return image;
    }

    // Handed to the program as its test data folder; tests that need point files or pictures there
    // create the subfolders themselves.
    fs::path mTestData;
    // The process-wide path found by SetUp, which TearDown puts back.
    std::wstring mSavedTestData;
    // Images keep the operations they were made with, so these outlive every test.
    static inline QtTestImageOperate mImages;
};

// One rectangle command and what it should make: the command is "rect_" followed by variant, x0 is
// the left edge, and the three modes are those expected on its texture unit.
struct FittingCell {
    const wchar_t* variant;
    double x0;
    RkDbTextureUnit::TextureUseMode useMode;
    RkDbTextureUnit::TextureLocationXMode locationX;
    RkDbTextureUnit::TextureLocationYMode locationY;
};

// The rows are in the order the commands are run, which the test relies on to match entity i with
// row i. Rectangles are 200 wide with a gap of 50, so x0 grows by 250, and by 350 where a new
// group starts: 500 to 850 and 1600 to 1950. In the suffixes, LC stands with xLeft and yCentre, CT
// with xCentre and yTop.
const FittingCell kFittingCells[] = {
    {L"bespread", 0, RkDbTextureUnit::bespread, RkDbTextureUnit::xCentre, RkDbTextureUnit::yCentre},
    {L"primitiveSize", 250, RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xCentre, RkDbTextureUnit::yCentre},
    {L"holdScale", 500, RkDbTextureUnit::holdScale, RkDbTextureUnit::xCentre, RkDbTextureUnit::yCentre},
    {L"primitiveSize_LC", 850, RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xLeft, RkDbTextureUnit::yCentre},
    {L"primitiveSize_RC", 1100, RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xRight, RkDbTextureUnit::yCentre},
    {L"primitiveSize_CT", 1350, RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xCentre, RkDbTextureUnit::yTop},
    {L"primitiveSize_CB", 1600, RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xCentre, RkDbTextureUnit::yBottom},
    {L"holdScale_LC", 1950, RkDbTextureUnit::holdScale, RkDbTextureUnit::xLeft, RkDbTextureUnit::yCentre},
    {L"holdScale_RC", 2200, RkDbTextureUnit::holdScale, RkDbTextureUnit::xRight, RkDbTextureUnit::yCentre},
    {L"holdScale_CT", 2450, RkDbTextureUnit::holdScale, RkDbTextureUnit::xCentre, RkDbTextureUnit::yTop},
    {L"holdScale_CB", 2700, RkDbTextureUnit::holdScale, RkDbTextureUnit::xCentre, RkDbTextureUnit::yBottom},
};

TEST_F(SkinprobeTest, TheElevenRectangleCommandsLieSideBySideWithTheirModes) {
    for (const FittingCell& cell : kFittingCells) run(std::wstring(L"rect_") + cell.variant);
    std::vector<RkDbEntity*> entities = modelEntities();
    // Must hold before the loop, which uses the same index for the entities and the table.
    ASSERT_EQ(entities.size(), std::size(kFittingCells));
    for (size_t i = 0; i < entities.size(); ++i) {
        const FittingCell& cell = kFittingCells[i];
        SCOPED_TRACE(platform::wideToUtf8(cell.variant));
        auto* rect = ofClass<CRectTexture>(entities[i], L"CRectTexture");
        ASSERT_NE(rect, nullptr);
        // Corners run from the upper left down to the lower left, then across to the lower right
        // and up. For holdScale, with x0 at 500, the x values are 500, 500, 700 and 700.
        const RkGePoint expected[4] = {
            {cell.x0, 0, -50}, {cell.x0, 0, -250}, {cell.x0 + 200, 0, -250}, {cell.x0 + 200, 0, -50}};
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(rect->corner(c).x, expected[c].x);
            EXPECT_EQ(rect->corner(c).z, expected[c].z);
        }
        std::vector<RkDbTextureUnit*> units = unitsOfEntity(rect);
        // One unit covers the whole rectangle, so index 0 carries the modes of the command.
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0]->USE_MODE(), cell.useMode);
        EXPECT_EQ(units[0]->LOCATION_X(), cell.locationX);
        EXPECT_EQ(units[0]->LOCATION_Y(), cell.locationY);
        EXPECT_EQ(unitImageName(units[0]), L"tex24.png");
    }
    // A check independent of the loop: the last rectangle starts at 2700 and is 200 wide, so its
    // right edge is at 2900.
    EXPECT_EQ(ofClass<CRectTexture>(entities.back(), L"CRectTexture")->corner(2).x, 2900);

    // Drawn as one textured quadrilateral through its corners.
    RecordingWorldDraw draw;
    // Entity 3 is primitiveSize_LC with x0 at 850. Corners 0 and 2 are opposite ones, so their x
    // values, 850 and 1050, show the full width.
    EXPECT_EQ(entities[3]->subWorldDraw(&draw), 1);
    ASSERT_EQ(draw.mGeometry.mQuads.size(), 1u);
    EXPECT_EQ(draw.mGeometry.mQuads[0].corners[0].x, 850);
    EXPECT_EQ(draw.mGeometry.mQuads[0].corners[2].x, 1050);
}

TEST_F(SkinprobeTest, BoxesAndCylindersTakeTheirPlacesAndUnits) {
    // Four kinds of shape with four different variants, so that one test covers the place, the
    // modes and the image of each kind.
    run(L"box_holdScale_CT");
    run(L"cylinder_bespread");
    run(L"circle_primitiveSize_LC");
    run(L"triangle_holdScale_CB");
    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 4u);

    auto* box = ofClass<CBoxTexture>(entities[0], L"CBoxTexture");
    ASSERT_NE(box, nullptr);
    // The box shares the column of its variant with the rectangle: holdScale_CT starts at 2450,
    // and half the length of 200 puts the centre at 2550.
    EXPECT_EQ(box->Center().x, 2550);
    EXPECT_EQ(box->Center().y, 100);
    EXPECT_EQ(box->Center().z, -1150);
    EXPECT_EQ(box->LengthX(), 200);
    std::vector<RkDbTextureUnit*> boxUnits = unitsOfEntity(box);
    ASSERT_EQ(boxUnits.size(), 1u);
    // A box carries a single unit with serial number 0, unlike the cylinder below.
    EXPECT_EQ(boxUnits[0]->SerialNumber(), 0);
    EXPECT_EQ(boxUnits[0]->USE_MODE(), RkDbTextureUnit::holdScale);
    EXPECT_EQ(boxUnits[0]->LOCATION_X(), RkDbTextureUnit::xCentre);
    EXPECT_EQ(boxUnits[0]->LOCATION_Y(), RkDbTextureUnit::yTop);
    EXPECT_EQ(unitImageName(boxUnits[0]), L"tex26.png");

    auto* cylinder = ofClass<CCylinder>(entities[1], L"CCylinder");
    ASSERT_NE(cylinder, nullptr);
    // The bespread column starts at 0, so a centre at 100 leaves room for a radius of 100 on
    // either side.
    EXPECT_EQ(cylinder->Center().x, 100);
    EXPECT_EQ(cylinder->Center().z, -1450);
    EXPECT_EQ(cylinder->Height(), 200);
    std::vector<RkDbTextureUnit*> cylinderUnits = unitsOfEntity(cylinder);
    // A cylinder has three units, numbered 0 to 2 in the order they were added. The first two
    // share one image and the third has another, so a swapped order would show in the names.
    ASSERT_EQ(cylinderUnits.size(), 3u);
    const std::wstring images[3] = {L"tex16.png", L"tex16.png", L"tex27.png"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cylinderUnits[i]->SerialNumber(), i);
        EXPECT_EQ(cylinderUnits[i]->USE_MODE(), RkDbTextureUnit::bespread);
        EXPECT_EQ(unitImageName(cylinderUnits[i]), images[i]);
    }

    auto* circle = ofClass<CCircleTexture>(entities[2], L"CCircleTexture");
    ASSERT_NE(circle, nullptr);
    // Column primitiveSize_LC starts at 850; adding the radius of 100 gives 950.
    EXPECT_EQ(circle->Center().x, 950);
    EXPECT_EQ(circle->Center().z, -400);
    EXPECT_EQ(circle->Radius(), 100);
    ASSERT_EQ(unitsOfEntity(circle).size(), 1u);
    EXPECT_EQ(unitImageName(unitsOfEntity(circle)[0]), L"tex13.png");

    auto* triangle = ofClass<CTriangle>(entities[3], L"CTriangle");
    ASSERT_NE(triangle, nullptr);
    // Column holdScale_CB spans 2700 to 2900, and the third point lies halfway between the other
    // two at 2800.
    EXPECT_EQ(triangle->points(0).x, 2700);
    EXPECT_EQ(triangle->points(1).x, 2900);
    EXPECT_EQ(triangle->points(2).x, 2800);
    EXPECT_EQ(triangle->points(2).z, -650);
    ASSERT_EQ(unitsOfEntity(triangle).size(), 1u);
    EXPECT_EQ(unitImageName(unitsOfEntity(triangle)[0]), L"tex15.png");

    // Each shape has its own record, numbered in the order they were made.
    EXPECT_LT(materialNumber(entities[0]), materialNumber(entities[1]));
    EXPECT_LT(materialNumber(entities[2]), materialNumber(entities[3]));
}

TEST_F(SkinprobeTest, TheFirstRectangleCommandFetchesItsImageEachTimeTheOthersOnce) {
    // With the image file gone after the first run, only a fresh fetch fails.
    const fs::path image = textureFolder() / "tex24.png";
    // The first run of this command finds the file. The second, after the removal, still gets its
    // unit, so its image came from the earlier fetch.
    run(L"rect_primitiveSize");
    fs::remove(image);
    run(L"rect_primitiveSize");
    // The file is put back so that the first rect_bespread succeeds. Without it both bespread
    // rectangles would be bare, and the difference between a first and a second run would not be
    // seen.
    writeTestTextureImage(image, 25, 26);
    run(L"rect_bespread");
    fs::remove(image);
    run(L"rect_bespread");

    std::vector<RkDbEntity*> entities = modelEntities();
    // Four entities for four commands: a failed fetch costs the rectangle its texture, not its
    // place in the model.
    ASSERT_EQ(entities.size(), 4u);
    EXPECT_EQ(unitsOfEntity(entities[0]).size(), 1u);
    EXPECT_EQ(unitsOfEntity(entities[1]).size(), 1u);
    EXPECT_EQ(unitsOfEntity(entities[2]).size(), 1u);
    // The image was there for the run before and gone for this one, so an empty list proves that
    // rect_bespread went back to the file.
    EXPECT_TRUE(unitsOfEntity(entities[3]).empty());
}

TEST_F(SkinprobeTest, ALibraryWithoutTheBoxTextureGivesUntexturedBoxes) {
    // Works on a copy, since the id list is shared by the other tests.
    std::vector<int32_t> ids = kTestTextureIds;
    // Texture 26 is the one the box commands use, as tex26.png in the box test shows.
    std::erase(ids, 26);
    // Replaces the library the fixture loaded; the new one has neither an entry nor a picture for
    // 26.
    pointLibraryAt(ids);
    run(L"box_bespread");
    run(L"box_primitiveSize_RC");
    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 2u);
    for (RkDbEntity* entity : entities) {
        // The boxes must still be made, so the class is checked before the absence of units.
        ASSERT_NE(ofClass<CBoxTexture>(entity, L"CBoxTexture"), nullptr);
        EXPECT_TRUE(unitsOfEntity(entity).empty());
    }
}

TEST_F(SkinprobeTest, AShapeMakesItsMaterialRecordWithItsFirstUnitAndKeepsUnitsInOrder) {
    // Taken before the shape is built, so that the later counts show what the shape itself added.
    const int32_t before = materialRecordCount();
    CBoxTexture box;
    // A null image adds no unit and, as the next two checks show, does not create the record
    // either.
    box.AddTextureUnit(0, nullptr, RkDbTextureUnit::bespread, RkDbTextureUnit::xLeft, RkDbTextureUnit::yBottom);
    EXPECT_EQ(materialRecordCount(), before);
    EXPECT_TRUE(box.MaterialTextureTableRecordId().isNull());

    RkImage first;
    RkImage second;
    // Two different pictures, so the order of the units can be read from their file names.
    first.SetImagePath(wideOf(textureFolder() / "tex4.png").c_str());
    second.SetImagePath(wideOf(textureFolder() / "tex5.png").c_str());
    // Both calls pass serial number 0. The units stay in the order of the calls, so equal numbers
    // neither replace nor reorder one another.
    box.AddTextureUnit(0, &first, RkDbTextureUnit::holdScale, RkDbTextureUnit::xLeft, RkDbTextureUnit::yBottom);
    box.AddTextureUnit(0, &second, RkDbTextureUnit::bespread, RkDbTextureUnit::xRight, RkDbTextureUnit::yTop);
    // Two units but one more record: the first real unit creates it and the second joins it.
    EXPECT_EQ(materialRecordCount(), before + 1);
    std::vector<RkDbTextureUnit*> units = unitsOfEntity(&box);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(unitImageName(units[0]), L"tex4.png");
    EXPECT_EQ(unitImageName(units[1]), L"tex5.png");
    EXPECT_EQ(units[0]->SerialNumber(), 0);
    EXPECT_EQ(units[1]->SerialNumber(), 0);
    EXPECT_EQ(units[1]->LOCATION_Y(), RkDbTextureUnit::yTop);
    // The texture records hold copies: the caller's images stay the caller's.
    EXPECT_NE(HvDbTextureTableRecord::cast(units[0]->GetTextureTdId().object())->getImage(), &first);
}

TEST_F(SkinprobeTest, TheImageRectangleFilesItsCornersAndReadsOlderRecords) {
    CRectTexture rect;
    const RkGePoint corners[4] = {{1000, 2000, 0}, {1000, 1600, 0}, {1500, 1600, 0}, {1500, 2000, 0}};
    rect.SetCorners(corners);
    // Index 4 lies outside the four corners 0 to 3. The call must change none of them, which the
    // comparison after reading back confirms.
    rect.SetCorner(4, RkGePoint(9, 9, 9));
    // Without a drawing target the answer is 0, where a drawn rectangle answers 1.
    EXPECT_EQ(rect.subWorldDraw(nullptr), 0);

    RkDbFileMemFiler filer;
    ASSERT_EQ(rect.fileOut(&filer), Vand::eOk);
    const RkMemFile* file = filer.MemFile();
    // The bytes are copied out so that the same record can be read twice, once whole and once cut
    // short.
    const std::vector<uint8_t> record(file->data(), file->data() + file->length());

    RkDbFileMemFiler current;
    current.loadMemFile(record.data(), record.size());
    CRectTexture read;
    ASSERT_EQ(read.fileIn(&current), Vand::eOk);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.corner(i).x, corners[i].x);
        EXPECT_EQ(read.corner(i).y, corners[i].y);
    }
    // Reading adds no material record.
    EXPECT_TRUE(read.MaterialTextureTableRecordId().isNull());

    // A record of the entity fields alone leaves the corners at the origin.
    RkDbFileMemFiler older;
    // Cuts 98 bytes off the end: four corners of three 8-byte numbers make 96, and two more bytes
    // are filed with them. What remains is the part before the corners.
    older.loadMemFile(record.data(), record.size() - (2 + 4 * 24));
    CRectTexture old;
    // The shortened record must be read as a success, not as a filer that ended too early.
    ASSERT_EQ(old.fileIn(&older), Vand::eOk);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(old.corner(i).x, 0);
}

TEST_F(SkinprobeTest, SphereConeAndGreeting) {
    run(L"sphere");
    run(L"cone");
    run(L"HELLO_TextureTest");
    std::vector<RkDbEntity*> entities = modelEntities();
    // Three commands but two entities: the greeting shows a message box and adds nothing to the
    // model.
    ASSERT_EQ(entities.size(), 2u);
    auto* sphere = HvSpSphere::cast(entities[0]);
    auto* cone = HvSpCone::cast(entities[1]);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(sphere->Center().z, 400);
    EXPECT_EQ(sphere->Radius(), 100);
    EXPECT_EQ(cone->Center().z, 150);
    EXPECT_EQ(cone->Height(), 100);
    ASSERT_EQ(mPrompts->messageBoxes().size(), 1u);
    // The greeting says Skinprobe.dll although the module loaded here is Skinprobe.so. The text is
    // compared exactly, including its two blanks after the exclamation mark.
    EXPECT_EQ(mPrompts->messageBoxes()[0].text, L"hello world!  by Skinprobe.dll");
}

// The six lines of a world file and what should be read from them. x, y, width and height describe
// the lower left corner and the extent on the ground; projection selects the fixed projection size
// instead of 1000 by 800 pixels.
struct WorldFileCase {
    const char* name;
    const char* lines;
    bool projection;
    double x, y, width, height;
};

TEST_F(SkinprobeTest, WorldFilesPlaceImagesAndProjections) {
    // In the first case, 0.5 per pixel times 1000 and 800 pixels gives 500 by 400; the sixth line
    // is the upper edge, so y is 2000 - 400 = 1600. The projection case has the same lines with a
    // height of 2953, so y is 2000 - 2953 = -953. A negative first line still gives a positive
    // width. Text after a number is dropped, and a line without a finite number counts as 0:
    // "none" makes y 0 - 400 = -400.
    const WorldFileCase cases[] = {
        {"north-up", "0.5\n0\n0\n-0.5\n1000\n2000\n", false, 1000, 1600, 500, 400},
        {"negative first line", "-0.5\n0\n0\n-0.5\n1000\n2000\n", false, 1000, 1600, 500, 400},
        {"projection", "0.5\n0\n0\n-0.5\n1000\n2000\n", true, 1000, -953, 3293, 2953},
        {"text after numbers", "  0.5 m\nx\nx\n-0.5\n1000abc\nnone\n", false, 1000, -400, 500, 400},
        // As other programs write world files: line ends of Windows, the
        // exponent form of map tools, blanks and tabs around the numbers,
        // blank lines after the six, rotation terms (not applied), a
        // byte-order mark of a text editor's UTF-8.
        {"CR LF", "0.5\r\n0\r\n0\r\n-0.5\r\n1000\r\n2000\r\n", false, 1000, 1600, 500, 400},
        {"exponents", "5.0000000000E-001\n0.0000000000E+000\n0.0000000000E+000\n-5.0000000000e-001\n1.0E+003\n2.0e3\n",
         false, 1000, 1600, 500, 400},
        {"blanks, tabs and blank lines after", " \t0.5 \n 0\t\n0\n\t-0.5\n  +1000  \n2000\t\n\n\n", false, 1000, 1600, 500, 400},
        {"rotation terms", "0.5\n0.125\n-0.25\n-0.5\n1000\n2000\n", false, 1000, 1600, 500, 400},
        {"byte-order mark", "\xEF\xBB\xBF" "0.5\r\n0\r\n0\r\n-0.5\r\n1000\r\n2000\r\n", false, 1000, 1600, 500, 400},
        // No image is placed by an infinity or a value that is no number.
        {"no finite numbers", "inf\n0\n0\n-0.5\nnan\n-inf\n", false, 0, -400, 0, 400},
    };
    for (const WorldFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two files are rewritten for each case, so every reading has to come from disk.
        const fs::path image = writeGeoImage(mUserFolders / "geo" / "a.jpg", 10, 10, c.lines);
        // A z of 7 goes in so that the check below can show it comes out unchanged; readWorldFile
        // sets x and y.
        RkGePoint corner(0, 0, 7);
        double width = 0;
        double height = 0;
        // The picture on disk is 10 by 10 pixels, so the expected extents can come from the sizes
        // passed here and not from the picture. A file without finite numbers also counts as read.
        ASSERT_TRUE(skinprobe::readWorldFile(image, c.projection ? skinprobe::kProjectionPixelsWide : 1000,
                                             c.projection ? skinprobe::kProjectionPixelsHigh : 800, corner, width,
                                             height));
        EXPECT_DOUBLE_EQ(corner.x, c.x);
        EXPECT_DOUBLE_EQ(corner.y, c.y);
        EXPECT_EQ(corner.z, 7);
        EXPECT_DOUBLE_EQ(width, c.width);
        EXPECT_DOUBLE_EQ(height, c.height);
    }

    // Capitals in the name find the lower-cased world file, in a folder with
    // capitals too; a missing one changes nothing.
    const fs::path capitals = writeGeoImage(mUserFolders / "Caps" / "IMG.JPG", 10, 10, "1\n0\n0\n-1\n5\n50\n",
                                            "img.jgw");
    RkGePoint corner;
    double width = 0;
    double height = 0;
    // Line six is 50 and ten pixels of size 1 make the height 10, so y is 40.
    ASSERT_TRUE(skinprobe::readWorldFile(capitals, 10, 10, corner, width, height));
    EXPECT_EQ(corner.y, 40);
    // The outputs still hold the values of the previous reading, which makes any change by the
    // failed call visible.
    EXPECT_FALSE(skinprobe::readWorldFile(mUserFolders / "none.jpg", 10, 10, corner, width, height));
    EXPECT_EQ(corner.y, 40);
    // A world file named in capitals, or in another case than its image, as
    // Windows programs leave them, is found as Windows finds it.
    const fs::path shouted = writeGeoImage(mUserFolders / "Shout" / "IMG_01.JPG", 10, 10, "1\n0\n0\n-1\n5\n70\n",
                                           "IMG_01.JGW");
    // Each of these world files has its own sixth line, so the result tells which one was read: 70
    // - 10 = 60 here, 80 - 10 = 70 for the next.
    ASSERT_TRUE(skinprobe::readWorldFile(shouted, 10, 10, corner, width, height));
    EXPECT_EQ(corner.y, 60);
    const fs::path mixed = writeGeoImage(mUserFolders / "Mixed" / "scan.jpg", 10, 10, "1\n0\n0\n-1\n5\n80\n",
                                         "Scan.Jgw");
    ASSERT_TRUE(skinprobe::readWorldFile(mixed, 10, 10, corner, width, height));
    EXPECT_EQ(corner.y, 70);
    // A name without .jpg has no world file derived from it, and the path itself is the single
    // candidate.
    EXPECT_EQ(skinprobe::worldFileCandidates("/d/x.png"), std::vector<fs::path>{"/d/x.png"});
    // The first candidate keeps the name's capitals and changes the final .JPG to .jgw. The second
    // lower-cases the name, which also turns the inner .tif into .tfw. The folder part keeps its
    // spelling in both, including the .TIF in it.
    EXPECT_EQ(skinprobe::worldFileCandidates("/D/Maps.TIF/A.Tif.JPG"),
              (std::vector<fs::path>{"/D/Maps.TIF/A.Tif.jgw", "/D/Maps.TIF/a.tfw.jgw"}));
}

TEST_F(SkinprobeTest, AnAppendedImageLiesOnItsFootprintWithARedMarker) {
    const fs::path image =
        writeGeoImage(mUserFolders / "geo" / "map.jpg", 1000, 800, "0.5\n0\n0\n-0.5\n1000\n2000\n");
    // An empty answer stands for a cancelled dialog. The command still counts as run but must
    // leave the model empty.
    mPrompts->queueFileName(std::nullopt);
    run(L"YXTU_Append");
    EXPECT_TRUE(modelEntities().empty());
    mPrompts->queueFileName(wideOf(image));
    run(L"YXTU_Append");
    // One dialog for each of the two runs, the cancelled one included.
    ASSERT_EQ(mPrompts->fileDialogs().size(), 2u);
    EXPECT_EQ(mPrompts->fileDialogs()[0].filter, L"图片(*.jpg)|*.jpg|所有文件 (*.*)|*.*||");

    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 2u);
    auto* rect = ofClass<CRectTexture>(entities[0], L"CRectTexture");
    ASSERT_NE(rect, nullptr);
    // The footprint comes from the picture's own 1000 by 800 pixels at 0.5 each: 500 wide and 400
    // high, with the upper left corner at 1000, 2000. The corners go down the left side first, as
    // with the rectangle commands.
    const RkGePoint expected[4] = {{1000, 2000, 0}, {1000, 1600, 0}, {1500, 1600, 0}, {1500, 2000, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(rect->corner(i).x, expected[i].x);
        EXPECT_DOUBLE_EQ(rect->corner(i).y, expected[i].y);
    }
    std::vector<RkDbTextureUnit*> units = unitsOfEntity(rect);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]->USE_MODE(), RkDbTextureUnit::bespread);
    EXPECT_EQ(units[0]->LOCATION_X(), RkDbTextureUnit::xLeft);
    EXPECT_EQ(unitImageName(units[0]), L"map.jpg");

    auto* marker = HvSpPolyline::cast(entities[1]);
    ASSERT_NE(marker, nullptr);
    // The marker is a single upright line on the lower left corner of the footprint, from z 0 to z
    // 3000.
    ASSERT_EQ(marker->PointArray()->length(), 2);
    EXPECT_EQ(marker->PointArray()->at(0)->x, 1000);
    EXPECT_EQ(marker->PointArray()->at(0)->y, 1600);
    EXPECT_EQ(marker->PointArray()->at(0)->z, 0);
    EXPECT_EQ(marker->PointArray()->at(1)->z, 3000);
    EXPECT_EQ(marker->color().red(), 1);
    EXPECT_EQ(marker->color().green(), 0);
}

TEST_F(SkinprobeTest, SurveyPointFilesGiveEastingNorthingHeightUpToTheFirstBadRecord) {
    const fs::path folder = mUserFolders / "points";
    fs::create_directories(folder);
    // A record is a number, northing, easting and height: record 17 becomes x 500.25, y 305.5, z
    // 12. The word "five" makes record 19 bad, and reading of this file ends there, so the
    // well-formed record 20 is not taken.
    writeTestFile(folder / "b.dat", "17 305.5 500.25 12.0\n18 1 2 3\n19 4 five 6\n20 7 8 9\n");
    // Tabs and Windows line ends are accepted. The second record lacks its height and ends this
    // file, but not the reading of the folder.
    writeTestFile(folder / "a.dat", "1\t10\t20\t30\r\n2 11 21\n");
    // Does not match *.dat, so its point at the origin must not turn up.
    writeTestFile(folder / "c.txt", "3 0 0 0\n");
    // With read permission alone, the file can be read only by code that opens it without asking
    // to write.
    fs::permissions(folder / "a.dat", fs::perms::owner_read, fs::perm_options::replace);

    CDrawTriMesh mesh;
    mesh.ReadPointFolder(folder / "*.dat");
    // The point of a.dat comes first although b.dat was written earlier: files are taken in the
    // order of their names.
    const std::vector<std::array<double, 3>> expected = {{20, 10, 30}, {500.25, 305.5, 12.0}, {2, 1, 3}};
    ASSERT_EQ(mesh.points().length(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mesh.points().at(static_cast<int32_t>(i)).x, expected[i][0]);
        EXPECT_EQ(mesh.points().at(static_cast<int32_t>(i)).y, expected[i][1]);
        EXPECT_EQ(mesh.points().at(static_cast<int32_t>(i)).z, expected[i][2]);
    }

    // A second reading replaces the first; the points reach the mesh when drawn.
    fs::remove(folder / "b.dat");
    // With b.dat gone, one point is left from a.dat. Points added to the earlier three would make
    // four.
    mesh.ReadPointFolder(folder / "*.dat");
    EXPECT_EQ(mesh.points().length(), 1);
    RecordingWorldDraw draw;
    // Drawing is the step that carries the points over into the mesh's own PointArray.
    mesh.subWorldDraw(&draw);
    ASSERT_EQ(mesh.PointArray().length(), 1);
    EXPECT_EQ(mesh.PointArray().at(0)->x, 20);
}

// Point and index lists as other programs and editors write them: a UTF-8
// byte-order mark first, Windows line ends, tabs and runs of blanks, the
// exponent form of numbers and a sign, blank lines at the end.
TEST_F(SkinprobeTest, PointAndIndexListsOfOtherWritersAreReadWhole) {
    const fs::path folder = mUserFolders / "lists";
    fs::create_directories(folder);
    // The mark is a string literal of its own because a hex escape takes in every hex digit after
    // it: "\xBF1" would be read as one character too large to fit. Record 1 gives x 500.25, y
    // 305.55 and z 12; the blank lines at the end make no records, so two points are expected.
    writeTestFile(folder / "survey.dat", "\xEF\xBB\xBF" "1\t3.0555E+2\t5.0025e2\t+12\r\n2   1  2  -3.5\r\n\r\n\r\n");
    const std::vector<RkGePoint> survey = skinprobe::readSurveyPoints(folder / "survey.dat");
    ASSERT_EQ(survey.size(), 2u);
    EXPECT_EQ(survey[0].x, 500.25);
    EXPECT_EQ(survey[0].y, 305.55);
    EXPECT_EQ(survey[0].z, 12);
    EXPECT_EQ(survey[1].x, 2);
    EXPECT_EQ(survey[1].z, -3.5);
    // These lists have no leading record number: the three values are x, y and z as they stand,
    // and 1.5E1 is 15.
    writeTestFile(folder / "points.txt", "\xEF\xBB\xBF" "0\t0\t1.5E1\r\n10 0 0\r\n0 10 0\r\n");
    writeTestFile(folder / "faces.txt", "\xEF\xBB\xBF" "0\t1\t2\r\n\r\n");
    EXPECT_EQ(skinprobe::readPointTriples(folder / "points.txt"),
              (std::vector<std::array<double, 3>>{{0, 0, 15}, {10, 0, 0}, {0, 10, 0}}));
    // The blank line after the single triple must not yield a second one.
    EXPECT_EQ(skinprobe::readIndexTriples(folder / "faces.txt"), (std::vector<std::array<int32_t, 3>>{{0, 1, 2}}));
}

TEST_F(SkinprobeTest, TheTexturedPointMeshTakesOneProjectionUnitPerImage) {
    // The pictures and the point file go where YXTU_TextureTest looks for them below the test data
    // folder.
    const fs::path jpg = mTestData / "yxtu" / "yxtu" / "jpg";
    for (int i = 1; i <= 9; ++i)
        writeGeoImage(jpg / ("p" + std::to_string(i) + ".jpg"), 4, 4, "0.5\n0\n0\n-0.5\n1000\n2000\n");
    fs::create_directories(mTestData / "yxtu" / "lisandian");
    // Three points, the fewest that make a triangle, at x,y of 0,0 and 10,0 and 0,10.
    writeTestFile(mTestData / "yxtu" / "lisandian" / "s.dat", "1 0 0 0\n2 0 10 0\n3 10 0 1\n");

    run(L"YXTU_TextureTest");
    std::vector<RkDbEntity*> entities = modelEntities();
    // Nine rectangles with their markers, then the mesh.
    ASSERT_EQ(entities.size(), 19u);
    auto* mesh = HvSpTriMesh::cast(entities.back());
    ASSERT_NE(mesh, nullptr);
    std::vector<RkDbTextureUnit*> units = unitsOfEntity(mesh);
    ASSERT_EQ(units.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(units[i]->ProjectionTexture());
        // The first eight units are numbered 0 to 7. The ninth is expected to keep whatever number
        // a newly made unit has, so it is compared with one instead of with a literal.
        EXPECT_EQ(units[i]->State_nId(), i < 8 ? i : RkDbTextureUnit().State_nId());
        // The pictures are 4 by 4 pixels, yet the extent is 3293 by 2953: projections go by the
        // fixed projection size, as in the world file test, and the base point's y is again 2000 -
        // 2953.
        EXPECT_DOUBLE_EQ(units[i]->ProjectionBasePoint().x, 1000);
        EXPECT_DOUBLE_EQ(units[i]->ProjectionBasePoint().y, -953);
        EXPECT_DOUBLE_EQ(units[i]->ProjectionRealTexWith(), 3293);
        EXPECT_DOUBLE_EQ(units[i]->ProjectionRealTexHeight(), 2953);
    }
}

TEST_F(SkinprobeTest, TheMeshCommandAsksForTwoFilesAndDropsBadTriangles) {
    fs::create_directories(mUserFolders);
    const fs::path points = mUserFolders / "points.txt";
    const fs::path faces = mUserFolders / "faces.txt";
    // Seven good points come before "8 x 8". Reading stops there, so 9 9 9 is left out as well and
    // the valid indices are 0 to 6.
    writeTestFile(points, "0\t0\t0\n10\t0\t0\n0\t10\t0\n10\t10\t1\n5\t5\t2\n0\t20\t0\n7\t7\t7\n8 x 8\n9 9 9\n");
    // Triangle 4 4 7 repeats a corner and 7 is one past the last point; 99 and -1 are out of range
    // too. A bad triangle is skipped instead of ending the list, since 1 3 2 after it must be
    // kept.
    writeTestFile(faces, "0\t1\t2\n4\t4\t7\n1 3 2\n0 1 99\n-1 2 3\n");
    // The answers are used in the order they were queued: points first, then triangles.
    mPrompts->queueFileName(wideOf(points));
    mPrompts->queueFileName(wideOf(faces));
    run(L"TriMeshMapTest");
    // Both dialogs are cancelled in the second run.
    mPrompts->queueFileName(std::nullopt);
    mPrompts->queueFileName(std::nullopt);
    run(L"TriMeshMapTest");

    std::vector<std::wstring> texts;
    for (const platform::MessageBoxRequest& box : mPrompts->messageBoxes()) texts.push_back(box.text);
    // The messages do not depend on a file having been chosen, so the cancelled run shows the same
    // five in the same order.
    const std::vector<std::wstring> once = {L"Test Mesh", L"开始读取三角网离散点！\n", L"读取离散点数据结束！",
                                            L"读取三角网三角面索引", L"读取索引结束"};
    std::vector<std::wstring> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(texts, twice);
    ASSERT_EQ(mPrompts->fileDialogs().size(), 4u);
    EXPECT_EQ(mPrompts->fileDialogs()[0].title, L"打开离散点文件");
    EXPECT_EQ(mPrompts->fileDialogs()[1].title, L"打开三角面索引文件");

    std::vector<RkDbEntity*> entities = modelEntities();
    // The cancelled run adds a mesh too, one without points.
    ASSERT_EQ(entities.size(), 2u);
    auto* mesh = HvSpTriMesh::cast(entities[0]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->PointArray().length(), 7);
    ASSERT_EQ(mesh->FaceIndexArray().length(), 2);
    // The second triangle kept is 1 3 2, whose middle index is 3; had 4 4 7 been kept in its
    // place, this would be 4.
    EXPECT_EQ(mesh->FaceIndexArray().at(1)->v[1], 3);
    auto* empty = HvSpTriMesh::cast(entities[1]);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->PointArray().length(), 0);
}

TEST_F(SkinprobeTest, LoadingRegistersTheGroupOnceAndUnloadingRemovesIt) {
    auto* stack = HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    ASSERT_NE(stack, nullptr);
    HvRxDictionary* globals = nullptr;
    HvRxDictionary* locals = nullptr;
    // The result is false when the group was already there, which shows that loading the module
    // made it. The call also hands out the group's two dictionaries for the counts below.
    ASSERT_FALSE(stack->findOrAddGroup(L"HVSDK_TEXTURETEST", globals, locals));
    EXPECT_EQ(globals->count(), 62);
    EXPECT_EQ(locals->count(), 62);
    // Most global names are HVSDK_ before the local name, but not all: triangle_primitiveSize_LC
    // goes with HVSDK_tri_ and cylinder_primitiveSize_CB with HVSDK_cyl_. The pairs are therefore
    // written out instead of derived.
    const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"HVSDK_sphere", L"sphere"},
        {L"HVSDK_rect_bespread", L"rect_bespread"},
        {L"HVSDK_tri_primitiveSize_LC", L"triangle_primitiveSize_LC"},
        {L"HVSDK_triangle_holdScale_LC", L"triangle_holdScale_LC"},
        {L"HVSDK_cyl_primitiveSize_CB", L"cylinder_primitiveSize_CB"},
        {L"HVSDK_cylinder_holdScale_LC", L"cylinder_holdScale_LC"},
        {L"HVSDK_box_primitiveSize_CT", L"box_primitiveSize_CT"},
        {L"HVSDK_TriMeshMapTest", L"TriMeshMapTest"},
        {L"HVSDK_YXTU_Append", L"YXTU_Append"},
        {L"HVSDK_HELLO_TextureTest", L"HELLO_TextureTest"},
    };
    for (const auto& [global, local] : names) {
        SCOPED_TRACE(platform::wideToUtf8(global));
        HvEdCommand* byGlobal = stack->lookupGlobal(global);
        EXPECT_NE(byGlobal, nullptr);
        // Both names must lead to the same command object, not to two alike.
        EXPECT_EQ(byGlobal, stack->lookupLocal(local));
    }
    for (const wchar_t* className : {L"CRectTexture", L"CBoxTexture", L"CCircleTexture", L"CCylinder", L"CTriangle"}) {
        HvRxClass* record = nullptr;
        EXPECT_NE(hvrxLookupClassRecord(&record, className), nullptr) << platform::wideToUtf8(className);
    }

    // A second load message adds nothing.
    void* handle = dlopen((mBin / "Skinprobe.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only for a library that is already in the process, so null would
    // mean that the fixture's load had not taken place. The handle counts as one more reference,
    // and dlclose below returns it so that the module can really be unloaded.
    ASSERT_NE(handle, nullptr);
    auto entry = reinterpret_cast<int (*)(int, void*)>(dlsym(handle, "hvrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
    // The entry point is called directly, past the linker, which might not pass on a load message
    // for a module it already has.
    EXPECT_EQ(entry(1, nullptr), 0);
    dlclose(handle);
    EXPECT_EQ(globals->count(), 62);

    // The dictionary pointers are not used after this, as the group they belong to goes with the
    // module.
    unloadPluginModule("Skinprobe.so");
    EXPECT_EQ(hvedCommand(L"rect_bespread"), kHvedCommandUnknown);
    HvRxClass* record = nullptr;
    EXPECT_EQ(hvrxLookupClassRecord(&record, L"CRectTexture"), nullptr);
}

TEST_F(SkinprobeTest, EveryCommandRunsTwiceAndTheModuleUnloadsCleanly) {
    // One picture is enough here; the test is about each command running, not about what it makes.
    const fs::path jpg = mTestData / "yxtu" / "yxtu" / "jpg";
    writeGeoImage(jpg / "p1.jpg", 4, 4, "0.5\n0\n0\n-0.5\n1000\n2000\n");
    fs::create_directories(mTestData / "yxtu" / "lisandian");
    writeTestFile(mTestData / "yxtu" / "lisandian" / "s.dat", "1 0 0 0\n2 0 10 0\n3 10 0 1\n");
    auto* stack = HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    HvRxDictionary* globals = nullptr;
    HvRxDictionary* locals = nullptr;
    stack->findOrAddGroup(L"HVSDK_TEXTURETEST", globals, locals);
    // The names are copied out first, so the loop below does not walk the dictionary while
    // commands run.
    std::vector<std::wstring> commands;
    for (int32_t i = 0; i < globals->count(); ++i)
        if (auto* command = dynamic_cast<HvEdCommand*>(globals->valueAt(i))) commands.push_back(command->localName());
    ASSERT_FALSE(commands.empty());
    // The second round meets the entities, records and fetched images of the first.
    for (int round = 0; round < 2; ++round) {
        for (const std::wstring& command : commands) {
            // An answer is queued for every command, whether it asks for a file or not. The mesh
            // command is thus given a picture where it expects a list of numbers and still has to
            // run.
            mPrompts->queueFileName(wideOf(jpg / "p1.jpg"));
            run(command);
        }
    }
    RecordingWorldDraw draw;
    // Drawing comes before the unload, and the unload comes while the entities are still in the
    // model.
    for (RkDbEntity* entity : modelEntities()) entity->worldDraw(&draw);
    unloadPluginModule("Skinprobe.so");
}

}  // namespace

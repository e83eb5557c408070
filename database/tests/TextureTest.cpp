/*
 * Tests images, texture records and material records against a fake picture backend. The code
 * under test reaches the backend through the graphics utilities that SetUp gives the database; it
 * hands out counted handles, answers a fixed size and the same four bytes for any file, and logs
 * what it decodes or scales. No file named in the tests is opened by it. Both tables are set up in
 * the working database, where units find their textures by id. TearDown deletes the tables and
 * then expects the handle count to be back at zero.
 */
#include "MurovantexTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/RkDbImpObject.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "database/TextureRWTool.h"
#include "database/filer/RkDbFileMemFiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Image operations that "decode" to tagged handles and record what they are asked.
class FakeImageOperate : public RkGiImageOperate {
public:
    std::vector<std::string> mDecoded;
    std::vector<int> mScaled;
    int mLive = 0;

    // Each handle is its own heap integer, counted here and deleted again by releaseImage.
    RkGiImageHandle newHandle() {
        ++mLive;
        return new int(1);
    }
    RkGiImageHandle readImage(const char* path) override { return path && *path ? newHandle() : nullptr; }
    bool writeImageToFile(RkGiImageHandle, const char*) override { return true; }
    void scaleImage(RkGiImageHandle, int s, int t, int) override {
        mScaled.push_back(s);
        mScaled.push_back(t);
    }
    // Each picture measures 200 by 100, whatever its path; the sizes expected in the tests derive
    // from this.
    bool imageDimensions(RkGiImageHandle image, int& s, int& t, int& r) override {
        if (!image) return false;
        s = 200;
        t = 100;
        r = 1;
        return true;
    }
    RkGiImageHandle copyIntoNewImage(RkGiImageHandle image, int, int, int) override {
        return image ? newHandle() : nullptr;
    }
    Vand::ErrorStatus readImageData(RkDbFiler*, unsigned char*&, uint32_t&) override { return Vand::eOk; }
    Vand::ErrorStatus writeImageData(RkDbFiler*, const unsigned char*, uint32_t) override { return Vand::eOk; }
    Vand::ErrorStatus readFileData(const char*, unsigned char*& data, uint32_t& length) override {
        // The path is ignored. The made-up handle 1 merely passes the null check there and is not
        // dereferenced.
        return readImageFileData(reinterpret_cast<RkGiImageHandle>(1), data, length);
    }
    Vand::ErrorStatus readImageFileData(RkGiImageHandle image, unsigned char*& data, uint32_t& length) override {
        if (!image) return Vand::eInvalidInput;
        // Allocated with malloc because freeData gives it back with free; the caller owns it until
        // then.
        data = static_cast<unsigned char*>(std::malloc(4));
        std::memcpy(data, "JPEG", 4);
        length = 4;
        return Vand::eOk;
    }
    Vand::ErrorStatus setImageFileName(RkGiImageHandle, const char*) override { return Vand::eInvalidInput; }
    bool decodeDataToFile(const unsigned char*, uint32_t, const char*) override { return false; }
    RkGiImageHandle decodeData(const unsigned char* data, uint32_t length) override {
        if (!data || !length) return nullptr;
        // The log entry pairs the bytes with the name set last through setCurrentName, so a name
        // set too late would show up here.
        mDecoded.push_back(mName + ":" + std::string(reinterpret_cast<const char*>(data), length));
        return newHandle();
    }
    bool writeImage(RkGiImageHandle, const std::string&) override { return true; }
    void releaseImage(RkGiImageHandle& image) override {
        // Nulling the caller's handle makes a second release do nothing and keeps mLive from
        // dropping twice.
        if (image) {
            delete static_cast<int*>(image);
            --mLive;
        }
        image = nullptr;
    }
    void freeData(unsigned char*& data) override {
        std::free(data);
        data = nullptr;
    }
    bool imageSize(RkGiImageHandle image, int& s, int& t) override {
        s = image ? 200 : 0;
        t = image ? 100 : 0;
        return image != nullptr;
    }
    int forwardToObject(void* object, void* value) override { return object && value ? 0 : -2; }
    const char* currentName() override { return mName.c_str(); }
    void setCurrentName(const char* name) override { mName = name ? name : ""; }

private:
    std::string mName;
};

class FakeUtilsWithImages : public FakeGsUtils {
public:
    RkGiImageOperate* GetImageOperate() override { return &mOperate; }
    FakeImageOperate mOperate;
};

// A working database with graphics utilities, a texture table and a material table.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDb.setGsUtil(&mUtils);
        dbHostApplicationServices()->setWorkingDatabase(&mDb);
        mTextures = new HvDbTextureTable();
        place(mTextures);
        mDb.ImpDatabase()->mTextureTable = mTextures;
        mMaterials = new HvDbMaterialTextureTable();
        place(mMaterials);
        mDb.ImpDatabase()->mMaterialTextureTable = mMaterials;
    }
    void TearDown() override {
        // The tables go first, while the database and its utilities still exist, because the
        // records hold images whose handles the count below includes.
        delete mMaterials;
        delete mTextures;
        mDb.ImpDatabase()->mMaterialTextureTable = nullptr;
        mDb.ImpDatabase()->mTextureTable = nullptr;
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        EXPECT_EQ(mUtils.mOperate.mLive, 0) << "every picture is released";
    }

    void place(RkDbObject* table) {
        table->ImpObject()->mDatabase = &mDb;
        DbStub stub;
        stub.mId = mDb.incIdCount();
        stub.mObject = table;
        table->objectId(&stub);
    }

    static RkImage* imageAt(const wchar_t* path) {
        auto* image = new RkImage();
        image->SetImagePath(path);
        return image;
    }

    // Declared before the database that points to it, so it is destroyed later.
    FakeUtilsWithImages mUtils;
    BareDatabase mDb;
    HvDbTextureTable* mTextures = nullptr;
    HvDbMaterialTextureTable* mMaterials = nullptr;
};

}  // namespace

TEST_F(TextureTest, ImageRecordRoundTripsAndDecodesOnlyKnownTypes) {
    RkImage image;
    image.SetImagePath(L"/data/rock.jpg");
    image.PassWord(L"secret");
    image.InitData();
    EXPECT_EQ(std::wstring(image.FileName()), L"rock.jpg");
    EXPECT_EQ(image.S(), 200);
    ASSERT_EQ(image.DataLength(), 4u);

    RkDbFileMemFiler filer;
    image.fileOutFields(&filer);
    ByteBuilder expected;
    // The frame holds a version, a 32-bit value, the data length, the data and the name without
    // its folder. The password has no place in it and reads back empty.
    expected.i16(1).i32(100).u32(4).raw({'J', 'P', 'E', 'G'}).str(u"rock.jpg");
    EXPECT_EQ(contentOf(filer), expected.bytes()) << "the password is never filed";

    filer.seek(0, 0);
    RkImage read;
    EXPECT_EQ(read.fileInFields(&filer), Vand::eOk);
    EXPECT_NE(read.GetStreamImage(), nullptr);
    // The name stands behind the data in the frame, yet the decoder already knew it, so decoding
    // has to wait until both are read.
    EXPECT_EQ(mUtils.mOperate.mDecoded.back(), "rock.jpg:JPEG");
    EXPECT_EQ(std::wstring(read.PassWord()), L"");

    ByteBuilder foreign;
    // The status stays eOk: an unknown type costs the picture, not the read.
    foreign.i16(1).i32(100).u32(4).raw({'M', 'Z', 0, 0}).str(u"tool.exe");
    filer.loadMemFile(foreign.bytes().data(), foreign.bytes().size());
    RkImage other;
    EXPECT_EQ(other.fileInFields(&filer), Vand::eOk);
    EXPECT_EQ(other.GetStreamImage(), nullptr) << "an unknown picture type is no picture";

    ByteBuilder zero;
    zero.i16(0);
    filer.loadMemFile(zero.bytes().data(), zero.bytes().size());
    EXPECT_EQ(other.fileInFields(&filer), Vand::eVersionZero);

    ByteBuilder tooLong;
    tooLong.i16(1).i32(100).u32(1000).raw({1, 2});
    filer.loadMemFile(tooLong.bytes().data(), tooLong.bytes().size());
    RkImage truncated;
    EXPECT_EQ(truncated.fileInFields(&filer), Vand::eInvalidInput);
    EXPECT_EQ(truncated.Data(), nullptr);

    RkImage upper;
    upper.FileName(L"ROCK.jpg");
    EXPECT_FALSE(upper.IsCheckSame(image));
}

TEST_F(TextureTest, DefinitionIsClampedWhenApplied) {
    struct Case {
        int32_t definition;
        std::vector<int> scaled;
    };
    // The definition is a percentage held between 1 and 100. 150 counts as 100 and needs no
    // scaling; 0 counts as 1, so 200 by 100 becomes 2 by 1; 50 gives 100 by 50.
    for (const Case& c : {Case{150, {}}, Case{0, {2, 1}}, Case{50, {100, 50}}}) {
        mUtils.mOperate.mScaled.clear();
        RkImage image;
        image.SetImagePath(L"/a.png");
        Definition definition;
        definition.value = c.definition;
        image.SetDefinition(definition);
        image.InitData();
        EXPECT_EQ(mUtils.mOperate.mScaled, c.scaled) << c.definition;
    }
}

TEST_F(TextureTest, TextureTableKeepsOneRecordPerFileName) {
    RkImage* first = imageAt(L"/one/a.jpg");
    DbObjectId firstId;
    EXPECT_EQ(mTextures->add(first, firstId), Vand::eOk);
    HvDbTextureTableRecord* record = nullptr;
    // The record name is the file name without its folder plus a fixed suffix, so equal file names
    // in different folders meet.
    ASSERT_EQ(mTextures->getAt(L"a.jpg_TextureTableRecord", record, KtDb::kForRead), Vand::eOk);
    EXPECT_EQ(record->getImage(), first);

    RkImage* second = imageAt(L"/two/a.jpg");
    DbObjectId secondId;
    // add takes the pointer by reference and redirects it to the held image, so the caller must
    // not go on to use or delete the one it passed.
    EXPECT_EQ(mTextures->add(second, secondId), Vand::eDuplicateImage);
    EXPECT_EQ(second, first) << "the caller gets the image already held";
    EXPECT_EQ(secondId, firstId);

    RkImage* none = nullptr;
    EXPECT_EQ(mTextures->add(none, secondId), Vand::eNullImage);

    // A record name taken by a record holding another image.
    auto* squatter = new HvDbTextureTableRecord();
    squatter->setName(L"b.jpg_TextureTableRecord");
    squatter->setImage(imageAt(L"/c.jpg"));
    EXPECT_EQ(mTextures->add(squatter), Vand::eOk);
    RkImage* third = imageAt(L"/b.jpg");
    EXPECT_EQ(mTextures->add(third, secondId), Vand::eDuplicateRecordName);
    EXPECT_EQ(third, nullptr);
}

TEST_F(TextureTest, TextureRecordFilesItsImageOnlyWhenItHasOne) {
    HvDbTextureTableRecord empty;
    empty.setName(L"e");
    RkDbFileMemFiler filer;
    empty.fileOut(&filer);
    // The 2-byte version is followed by 36 bytes of common header and the 256-byte name, which
    // make the 292; the sum is 364.
    EXPECT_EQ(filer.tell(), 2 + 292 + 64 + 1 + 1 + 4);

    HvDbTextureTableRecord copied;
    copied.setName(L"c");
    // source is on the stack and goes before the record does, so the record must hold a copy of
    // its own.
    RkImage source;
    source.SetImagePath(L"/x/c.png");
    copied.CopyImage(&source);
    RkDbFileMemFiler withImage;
    copied.fileOut(&withImage);
    withImage.seek(0, 0);
    HvDbTextureTableRecord read;
    EXPECT_EQ(read.fileIn(&withImage), Vand::eOk);
    ASSERT_NE(read.getImage(), nullptr);
    EXPECT_EQ(std::wstring(read.getImage()->FileName()), L"c.png");
    EXPECT_EQ(read.TextureCoord()->corner[2].x, 1);

    filer.seek(0, 0);
    HvDbTextureTableRecord readEmpty;
    EXPECT_EQ(readEmpty.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(readEmpty.getImage(), nullptr);
}

TEST_F(TextureTest, MaterialRecordUnitsAndFiling) {
    auto* material = new HvDbMaterialTextureTableRecord();
    material->setName(L"1_HvDbMaterialTextureTableRecord");
    mMaterials->add(material);
    EXPECT_EQ(material->TextureFace(), HvDbMaterialTextureTableRecord::kFacePerTriangle);

    auto* unit = new RkDbTextureUnit();
    RkImage* image = imageAt(L"/t/stone.jpg");
    DbObjectId textureId;
    mTextures->add(image, textureId);
    unit->LoadTexture(textureId);
    RepeatStruct repeat;
    // Larger than 16 bits hold: filed and read back it becomes 70000 - 65536 = 4464.
    repeat.repeatS = 70000;
    unit->SetRepeatStruct(repeat);
    // Neither 8 nor -1 sticks and the unit answers 0, while 7 is accepted and survives the filing.
    unit->State_nId(8);
    unit->State_nId(-1);
    EXPECT_EQ(unit->State_nId(), 0);
    unit->State_nId(7);
    unit->IsSaveTextureCoordArray(false);
    unit->updateTexCoords(false);
    DbObjectId unitId;
    EXPECT_EQ(material->appendDbTextureUnit(unitId, unit), Vand::eOk);
    int32_t firstId = unitId.asIntId();
    // The same unit is now listed twice under its new id. removeTextureUnit takes out one listing,
    // so the count falls from 2 to 1 and the unit stays in the record.
    EXPECT_EQ(material->appendDbTextureUnit(unit), Vand::eOk);
    EXPECT_NE(unit->objectId().asIntId(), firstId) << "appending again gives a new id";
    EXPECT_EQ(material->GetTextureUnitNumber(), 2);
    EXPECT_EQ(material->getTextureUnit(-1), nullptr);
    EXPECT_EQ(material->getTextureUnit(2), nullptr);
    EXPECT_TRUE(material->removeTextureUnit(unit));
    EXPECT_EQ(material->GetTextureUnitNumber(), 1);
    material->TriMeshTyp(HvDbMaterialTextureTableRecord::kTriMeshExtents);

    RkDbFileMemFiler filer;
    material->fileOut(&filer);
    filer.seek(0, 0);
    HvDbMaterialTextureTableRecord read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    ASSERT_EQ(read.GetTextureUnitNumber(), 1);
    RkDbTextureUnit* back = read.getTextureUnit(0);
    EXPECT_EQ(back->GetRepeatStruct().repeatS, 4464) << "repeat counts are filed in 16 bits";
    EXPECT_EQ(back->State_nId(), 7);
    EXPECT_TRUE(back->updateTexCoords()) << "saved without coordinates: the flag is filed negated";
    EXPECT_EQ(back->GetTextureTdId().asIntId(), textureId.asIntId());
    EXPECT_EQ(read.TriMeshTyp(), HvDbMaterialTextureTableRecord::kTriMeshExtents);
    // The file carries just the number of the texture's id. relevance turns it into the object and
    // needs the database for that, so it is set first.
    read.ImpObject()->mDatabase = &mDb;
    read.relevance();
    EXPECT_EQ(back->GetTextureTdId().object(), textureId.object());

    // Version 1: no modes filed.
    ByteBuilder version1;
    // After the version come the 36-byte header, the 256-byte name and a unit count of 0, with no
    // modes, so the face mode set before reading stays.
    version1.i16(1).i16(1).i16(2).i32(9).i32(0).i32(0).i16(-1).i16(0);
    for (int i = 0; i < 8; ++i) version1.i16(0);
    version1.raw(std::vector<uint8_t>(256, 0)).i32(0);
    filer.loadMemFile(version1.bytes().data(), version1.bytes().size());
    HvDbMaterialTextureTableRecord old;
    old.TriMeshTyp(HvDbMaterialTextureTableRecord::kTriMeshUnit);
    old.TextureFace(HvDbMaterialTextureTableRecord::kFacePerTriangle);
    EXPECT_EQ(old.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(old.TextureFace(), HvDbMaterialTextureTableRecord::kFacePerTriangle);

    for (int16_t version : {0, 3}) {
        ByteBuilder bad;
        // The file is two bytes long, so the status has to come from the version before anything
        // else is read.
        bad.i16(version);
        filer.loadMemFile(bad.bytes().data(), bad.bytes().size());
        HvDbMaterialTextureTableRecord refused;
        EXPECT_EQ(refused.fileIn(&filer), version == 0 ? Vand::eUnitVersionZero : Vand::eNewerVersion);
    }
}

TEST_F(TextureTest, BoxOfSixUnitsAndUnitLoadingAnImage) {
    auto* material = new HvDbMaterialTextureTableRecord();
    material->setName(L"box");
    mMaterials->add(material);
    RkDbTextureUnit* units[6];
    for (auto*& unit : units) unit = new RkDbTextureUnit();
    EXPECT_TRUE(material->addTextureUnit_Box(units[0], units[1], units[2], units[3], units[4], units[5]));
    EXPECT_EQ(material->GetTextureUnitNumber(), 6);

    RkImage source;
    source.SetImagePath(L"/img/grass.png");
    source.InitData();
    // LoadTexture makes a texture record for the picture and keeps its id. The record is named
    // grass.png, without the suffix that adding an image directly to the table gives.
    EXPECT_TRUE(units[0]->LoadTexture(L"grass", &source));
    double s = 0;
    double t = 0;
    units[0]->GetOrginImageST(s, t);
    EXPECT_EQ(s, 200);
    EXPECT_TRUE(units[0]->updateTexCoords());
    RkDbObject* record = units[0]->GetTextureTdId().object();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::wstring(HvDbTextureTableRecord::cast(record)->name()), L"grass.png");

    RepeatStruct repeat;
    repeat.repeatS = 3;
    TextureRWTool tool;
    RkDbFileMemFiler filer;
    tool.writeRepeatStruct(repeat, &filer);
    // The sum is 37 bytes; repeatS gets 16 bits of them, as the material test shows with 70000.
    EXPECT_EQ(filer.tell(), 2 + 2 + 8 + 8 + 1 + 16);
}

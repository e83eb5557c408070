/*
 * Checks the Skinpanel module from the outside, by loading it, running its commands and looking at
 * what they leave in the drawing, the texture table, the library and the files on disk. The
 * fixture loads the module before each test, so the library is already filled from the test's
 * texture folder when a test starts. Drawing is checked by sending an entity to a recording target
 * and comparing the images or corners it received. The last test unloads the module and loads it
 * again to show what is written out and what is removed.
 */
#include "SkinpanelTestSupport.h"

#include "TextureLibraryFixture.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApDocument.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvGloPathManger.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "database/tests/RecordingWorldDraw.h"
#include "modules/plugins/SkinpanelEntities.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvRxClass.h"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace {

// The names of the working database's texture records, in table order.
std::vector<std::wstring> textureRecordNames() {
    std::vector<std::wstring> names;
    HvDbTextureTable* table = nullptr;
    // A table that cannot be opened gives an empty list, the same result as a table without
    // records.
    if (dbHostApplicationServices()->workingDatabase()->getSymbolTable(table, KtDb::kForRead) != Vand::eOk) return names;
    HvDbTextureTableIterator* iterator = nullptr;
    table->newIterator(iterator);
    // The iterator is handed over as a raw pointer, so it is owned here to be freed on leaving the
    // function.
    std::unique_ptr<HvDbTextureTableIterator> owned(iterator);
    for (; !iterator->done(); iterator->step()) {
        HvDbTextureTableRecord* record = nullptr;
        if (iterator->getRecord(record) != Vand::eOk) continue;
        const wchar_t* name = nullptr;
        record->getName(name);
        // The name is copied into a string before the record is closed, so nothing depends on the
        // pointer afterwards. A record without a name still takes its place in the list as an
        // empty string.
        names.push_back(name ? name : L"");
        record->close();
    }
    return names;
}

// The entity as the module's class of that name (the module's classes are
// known here by name only), or null.
template <class T>
T* entityOfClass(RkDbEntity* entity, const wchar_t* className) {
    // The exact class name is compared, so an object of a derived class gives null. This check is
    // all that backs the static_cast: T has to be the class named or one of its bases, as in the
    // calls that pass RkDbEntity.
    if (!entity || std::wstring(entity->isA()->name()) != className) return nullptr;
    return static_cast<T*>(entity);
}

// True while a class of that name is registered.
bool classRegistered(const wchar_t* className) {
    HvRxClass* fresh = nullptr;
    return hvrxLookupClassRecord(&fresh, className) != nullptr;
}

// The images of the six-image boxes (skyBox) of one draw of the entity.
std::vector<std::vector<std::string>> boxTexturesDrawn(RkDbEntity* entity) {
    RecordingWorldDraw draw;
    EXPECT_EQ(entity->subWorldDraw(&draw), 1);
    // One inner list for each box drawn, so an entity that draws no box gives an empty outer list.
    return draw.mGeometry.mSkyBoxes;
}

class SkinpanelModuleTest : public SkinpanelTest {
protected:
    void SetUp() override {
        SkinpanelTest::SetUp();
        ASSERT_TRUE(loadSkinpanel());
    }

    // Keeps the order of the ids, as the position in a box's list tells which side an image
    // belongs to: {4, 5} gives the paths of tex4.png and tex5.png.
    std::vector<std::string> libraryImages(std::initializer_list<int> ids) const {
        std::vector<std::string> paths;
        for (int id : ids) paths.push_back((textureFolder() / ("tex" + std::to_string(id) + ".png")).string());
        return paths;
    }
};

TEST_F(SkinpanelModuleTest, LoadingPointsTheSystemLibraryAtTheDataFolderAndLoadsIt) {
    // The path is compared as text, so the "/../" has to be spelled out just as the module builds
    // it and must not be normalised.
    const std::wstring folder = wideOf(mBin) + L"/../data/textureLibrary";
    EXPECT_EQ(std::wstring(library()->m_szSystemPath), folder);
    EXPECT_EQ(std::wstring(hvGetSysTexLibPath()), folder);
    EXPECT_EQ(std::wstring(library()->m_szConfigFile), L"TexLibConfig.ini");
    EXPECT_EQ(library()->count(), static_cast<int32_t>(kTestTextureIds.size()));
    for (const wchar_t* className : {L"CSkinpanel_Test", L"CModelTexCachePool_TEST", L"RkDbMarterTexture_TEST"})
        EXPECT_TRUE(classRegistered(className)) << platform::wideToUtf8(className);
    ASSERT_NE(library()->Find(27), nullptr);
    EXPECT_EQ(std::wstring(library()->Find(27)->GetName()), L"texture 27");

    EXPECT_EQ(hvedCommand(L"HELLO_Skinpanel"), kHvedCommandRan);
    ASSERT_EQ(mPrompts->messageBoxes().size(), 1u);
    EXPECT_EQ(mPrompts->messageBoxes()[0].text, L"Hello, Rk Murovantex 1.0 by Skinpanel.dll!");
}

TEST_F(SkinpanelModuleTest, TheTexturedTestBoxDrawsItsSixLibraryImagesAndFilesNoIds) {
    ASSERT_EQ(hvedCommand(L"test_texlib_box"), kHvedCommandRan);
    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 1u);
    auto* box = entityOfClass<CSkinpanel_Test>(entities[0], L"CSkinpanel_Test");
    ASSERT_NE(box, nullptr);
    // The six sides take ids 4 to 9 in order, side 0 having 4 and side 5 having 9.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box->m_TextureIds[i].asIntId(), 4 + i);
    EXPECT_EQ(boxTexturesDrawn(box), (std::vector<std::vector<std::string>>{libraryImages({4, 5, 6, 7, 8, 9})}));

    // A texture the library lacks gives an empty image.
    box->m_TextureIds[2] = DbObjectId(99);
    std::vector<std::vector<std::string>> drawn = boxTexturesDrawn(box);
    // The box is still drawn with all its places; only the one at index 2, whose id 99 is not in
    // the library, is empty.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0][2], "");

    // Saved and read back through the commands' file dialogs: the ids are not filed.
    const fs::path file = mRoot / "box.hvb";
    // The first save is cancelled and must leave no file. It still counts as a request, which is
    // why the real save is found at index 1 below.
    mPrompts->queueFileName(std::nullopt);
    ASSERT_EQ(hvedCommand(L"test_texcachepool_Save"), kHvedCommandRan);
    EXPECT_FALSE(fs::exists(file));
    mPrompts->queueFileName(wideOf(file));
    ASSERT_EQ(hvedCommand(L"test_texcachepool_Save"), kHvedCommandRan);
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(mPrompts->fileDialogs().size(), 2u);
    EXPECT_TRUE(mPrompts->fileDialogs()[1].save);
    EXPECT_EQ(mPrompts->fileDialogs()[1].filter, L"RkMurovantex 图形 (*.hvb)|*.hvb|所有文件 (*.*)|*.*||");
    CDocument* framework = manager()->curDocument()->cDoc();
    EXPECT_EQ(app().pathName(framework), wideOf(file));
    EXPECT_EQ(app().title(framework), L"box");

    // Reading into a new document keeps the box made above out of the model that is checked next.
    ASSERT_NE(newDocument(), nullptr);
    mPrompts->queueFileName(wideOf(file));
    ASSERT_EQ(hvedCommand(L"test_texcachepool_read"), kHvedCommandRan);
    entities = modelEntities();
    // Only one box was made before saving, yet the model now holds three entities. The box comes
    // first and a CModelTexCachePool_TEST second, and the texture table holds records 4 to 9.
    ASSERT_EQ(entities.size(), 3u);
    auto* reread = entityOfClass<CSkinpanel_Test>(entities[0], L"CSkinpanel_Test");
    ASSERT_NE(reread, nullptr);
    for (const DbObjectId& id : reread->m_TextureIds) EXPECT_TRUE(id.isNull());
    EXPECT_TRUE(entityOfClass<RkDbEntity>(entities[1], L"CModelTexCachePool_TEST"));
    EXPECT_EQ(textureRecordNames(), (std::vector<std::wstring>{L"4", L"5", L"6", L"7", L"8", L"9"}));
}

TEST_F(SkinpanelModuleTest, TheTexturePoolCopiesLibraryTexturesAndDrawsOnlyWithSixRecords) {
    // Without texture 9 the drawing gets five records and the pool draws nothing.
    fs::remove(textureFolder() / "tex9.png");
    // The library was filled when the module loaded, so it has to be read again before the removed
    // image makes a difference.
    ASSERT_TRUE(library()->InitData());
    ASSERT_EQ(hvedCommand(L"test_texcachepool_box"), kHvedCommandRan);
    EXPECT_EQ(textureRecordNames(), (std::vector<std::wstring>{L"4", L"5", L"6", L"7", L"8"}));
    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 1u);
    ASSERT_TRUE(entityOfClass<RkDbEntity>(entities[0], L"CModelTexCachePool_TEST"));
    EXPECT_TRUE(boxTexturesDrawn(entities[0]).empty());

    // With the image back a second pool adds record 9 (the others are
    // already held) and both pools draw the first six records' images.
    writeTestTextureImage(textureFolder() / "tex9.png", 10, 11);
    ASSERT_TRUE(library()->InitData());
    ASSERT_EQ(hvedCommand(L"test_texcachepool_box"), kHvedCommandRan);
    EXPECT_EQ(textureRecordNames(), (std::vector<std::wstring>{L"4", L"5", L"6", L"7", L"8", L"9"}));
    entities = modelEntities();
    // Each run of the command adds a pool of its own, while the texture table is shared, so
    // records 4 to 8 are not added twice.
    ASSERT_EQ(entities.size(), 2u);
    // The first pool drew nothing before and now draws as well, so what a pool shows follows from
    // the records present when it is drawn, not from those present when it was made.
    for (RkDbEntity* pool : entities) {
        std::vector<std::vector<std::string>> drawn = boxTexturesDrawn(pool);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], libraryImages({4, 5, 6, 7, 8, 9}));
    }
}

TEST_F(SkinpanelModuleTest, TheMaterialQuadCarriesARecordOverTheFirstTexture) {
    // Without a texture record the quad comes without a material.
    ASSERT_EQ(hvedCommand(L"test_MarterTexture"), kHvedCommandRan);
    // Run between the two quads to fill the texture table, so the first quad is made without a
    // texture record and the second with one. The pool it adds is entity 1, which puts the second
    // quad at index 2.
    ASSERT_EQ(hvedCommand(L"test_texcachepool_box"), kHvedCommandRan);
    ASSERT_EQ(hvedCommand(L"test_MarterTexture"), kHvedCommandRan);
    std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 3u);
    auto* bare = entityOfClass<RkDbMarterTexture_TEST>(entities[0], L"RkDbMarterTexture_TEST");
    auto* quad = entityOfClass<RkDbMarterTexture_TEST>(entities[2], L"RkDbMarterTexture_TEST");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(quad, nullptr);
    EXPECT_TRUE(bare->MaterialTextureTableRecordId().isNull());
    EXPECT_TRUE(quad->isKindOf(HvShapeSymbol::desc()));

    auto* material = HvDbMaterialTextureTableRecord::cast(quad->MaterialTextureTableRecordId().object());
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetTextureUnitNumber(), 1);
    ASSERT_NE(material->getTextureUnit(0), nullptr);

    RecordingWorldDraw draw;
    EXPECT_EQ(quad->worldDraw(&draw), 1);
    ASSERT_EQ(draw.mGeometry.mQuads.size(), 1u);
    // A 10 by 10 upright quad, x from 100 to 110 and z from 0 to 10, starting at the upper corner
    // with the smaller x and going down first. Only x and z are compared.
    const RkGePoint expected[4] = {{100, 0, 10}, {100, 0, 0}, {110, 0, 0}, {110, 0, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draw.mGeometry.mQuads[0].corners[i].x, expected[i].x);
        EXPECT_EQ(draw.mGeometry.mQuads[0].corners[i].z, expected[i].z);
    }
}

TEST_F(SkinpanelModuleTest, UnloadingSavesTheLibraryAndRemovesTheCommandsAndClasses) {
    const fs::path guide = textureFolder() / "TexLibConfig.ini";
    // The next free id is 28 here, which is where the section name Texture28 and the later
    // Find(28) come from.
    auto* added = new CPrimitiveTexture(library()->GetIdCount());
    added->SetImagePath(wideOf(textureFolder() / "tex4.png").c_str());
    ASSERT_TRUE(library()->Add(added));
    // Adding changes only the library in memory. The guide file must still lack the section here,
    // or the check after unloading would not show that unloading wrote it.
    EXPECT_EQ(readTestFile(guide).find("[Texture28]"), std::string::npos);

    // From here until the module is loaded again, the test looks only at the file and the
    // registries and leaves library() alone.
    unloadSkinpanel();
    EXPECT_NE(readTestFile(guide).find("[Texture28]"), std::string::npos);
    // With the module gone, each of its commands has to be reported as unknown rather than run.
    for (const wchar_t* command : {L"HELLO_Skinpanel", L"SetTexLibraryPath", L"test_texlib_box",
                                   L"test_texcachepool_box", L"test_texcachepool_Save", L"test_texcachepool_read",
                                   L"test_MarterTexture", L"HVSDK_TEST_TEXLIB_BOX"})
        EXPECT_EQ(hvedCommand(command), kHvedCommandUnknown) << platform::wideToUtf8(command);
    for (const wchar_t* className : {L"CSkinpanel_Test", L"CModelTexCachePool_TEST", L"RkDbMarterTexture_TEST"})
        EXPECT_FALSE(classRegistered(className)) << platform::wideToUtf8(className);

    // Loaded again, the library holds the texture saved at unloading.
    ASSERT_TRUE(loadSkinpanel());
    EXPECT_NE(library()->Find(28), nullptr);
}

}  // namespace

// The programming interface on plain databases (no documents): copying
// entities between databases, walking the working database, the helpers, and
// the answers of the document functions when there is no document.
#include "InterfaceTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbAppName.h"
#include "database/RkDbImpObject.h"
#include "database/resbuf.h"
#include "geometry/RkGePoint.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

namespace {

// A database with the default drawing, with the builders at hand.
class ModelBuilder {
public:
    // The leading :: is needed because the member hides the free function of the same name;
    // without it the call would find the one-argument member and not compile.
    DbObjectId addLayer(const wchar_t* name) { return ::addLayer(mDb, name); }
    HvDbBlockTableRecord* addBlock(const wchar_t* name) { return ::addBlock(mDb, name); }
    DbObjectId addTexture(const wchar_t* name) { return ::addTexture(mDb, name); }
    // The coordinates value is what texture unit 0 later reports as TextureCoordArrayNum. Passing
    // withUnit as false gives a material that has no unit to copy.
    DbObjectId addMaterial(const wchar_t* name, const DbObjectId& texture, int coordinates, bool withUnit = true) {
        return ::addMaterial(mDb, name, texture, coordinates, withUnit);
    }
    // A null material id is allowed and gives an entity without material. The returned pointer is
    // the one the block lists, so tests can compare against it.
    TestBoxEntity* addEntity(HvDbBlockTableRecord* block, const DbObjectId& layer, const DbObjectId& material) {
        return addBox(block, layer, material);
    }
    HvDbBlockTableRecord* model() { return blockNamed(mDb, L"*Model3D"); }

    // Held by value, so ids and record pointers obtained through the builder must not be used
    // after it is gone.
    HvDbDatabase mDb;
};

// Gives each test a fresh source and target database. SetUp fills just the source, with one layer,
// block, texture and material, so whatever of these turns up in the target was put there by the
// test or by the copy under test.
class InterfaceCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        mLayer = mSource.addLayer(L"rock");
        mBlock = mSource.addBlock(L"Tunnel");
        // The texture comes first because the material is created with its id.
        mTexture = mSource.addTexture(L"stone.jpg_TextureTableRecord");
        mMaterial = mSource.addMaterial(L"granite", mTexture, 4);
    }
    // The working database is kept outside the fixture and would go on pointing at mSource.mDb
    // after the fixture is destroyed, so it is cleared after each test.
    void TearDown() override { dbHostApplicationServices()->setWorkingDatabase(nullptr); }

    ModelBuilder mSource;
    ModelBuilder mTarget;
    DbObjectId mLayer;
    // Points into mSource and is not released here.
    HvDbBlockTableRecord* mBlock = nullptr;
    DbObjectId mTexture;
    DbObjectId mMaterial;
};

}  // namespace

TEST_F(InterfaceCopyTest, CloneGoesIntoTheTargetWithItsLayerBlockMaterialAndTexture) {
    TestBoxEntity* source = mSource.addEntity(mBlock, mLayer, mMaterial);
    HvDbEntityPtrArray entities;
    entities.append(source);

    ASSERT_TRUE(AppendEntPtrArrToDb(entities, &mTarget.mDb, true));
    EXPECT_EQ(entities[0], source) << "the array keeps the pointers it was given";
    EXPECT_EQ(mBlock->entities().length(), 1) << "the source keeps its entity";

    DbObjectId rock = layerNamed(mTarget.mDb, L"rock");
    ASSERT_FALSE(rock.isNull());
    auto* rockRecord = HvDbLayerTableRecord::cast(rock.object());
    // The description shows that the record itself was cloned; a layer made anew from the name
    // alone would lack this text.
    EXPECT_STREQ(rockRecord->description(), L"copied along") << "the layer is a clone of the source's";

    HvDbBlockTableRecord* tunnel = blockNamed(mTarget.mDb, L"Tunnel");
    ASSERT_NE(tunnel, nullptr);
    ASSERT_EQ(tunnel->entities().length(), 1);
    RkDbEntity* copy = tunnel->entities()[0];
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->database(), &mTarget.mDb);
    // The copy has to name the target's own layer, not the id it had in the source.
    EXPECT_EQ(copy->layerId(), rock);
    EXPECT_STREQ(copy->layer(), L"rock");
    EXPECT_EQ(copy->ownerId(), tunnel->objectId());

    HvDbMaterialTextureTableRecord* material = nullptr;
    ASSERT_EQ(materialsOf(mTarget.mDb)->getAt(L"granite", material, KtDb::kForRead), Vand::eOk);
    EXPECT_EQ(copy->MaterialTextureTableRecordId(), material->objectId());
    // Ids compare by integer alone, so equal ids do not prove that the right record is behind
    // them. The pointer check shows that the id leads to the target's record.
    EXPECT_EQ(copy->MaterialTextureTableRecordId().object(), material);
    ASSERT_NE(material->getTextureUnit(0), nullptr);
    EXPECT_EQ(material->getTextureUnit(0)->TextureCoordArrayNum(), 4);

    DbObjectId texture;
    ASSERT_EQ(texturesOf(mTarget.mDb)->getAt(L"stone.jpg_TextureTableRecord", texture), Vand::eOk);
    // Objects are compared rather than ids, because records in two databases could carry the same
    // number.
    EXPECT_NE(texture.object(), mTexture.object());
    EXPECT_EQ(material->getTextureUnit(0)->GetTextureTdId(), texture);
    EXPECT_EQ(material->getTextureUnit(0)->GetTextureTdId().object(), texture.object());
}

TEST_F(InterfaceCopyTest, ExistingRecordsAreReusedAndATakenMaterialNameIsNumbered) {
    // The target already has the layer, the block, the texture, a "granite"
    // with another coordinate count and a "basalt" with the same count.
    DbObjectId targetRock = mTarget.addLayer(L"ROCK");
    HvDbBlockTableRecord* targetTunnel = mTarget.addBlock(L"Tunnel");
    DbObjectId targetTexture = mTarget.addTexture(L"stone.jpg_TextureTableRecord");
    // The source's granite has 4 coordinates and this one has 2, so the name matches but the
    // record cannot be reused and the copy needs a new one.
    DbObjectId targetGranite = mTarget.addMaterial(L"granite", targetTexture, 2);
    // Name and count both agree with the source's basalt, so this record serves the copy as it is.
    DbObjectId targetBasalt = mTarget.addMaterial(L"basalt", targetTexture, 4);
    DbObjectId basalt = mSource.addMaterial(L"basalt", mTexture, 4);

    HvDbEntityPtrArray entities;
    entities.append(mSource.addEntity(mBlock, mLayer, mMaterial));
    entities.append(mSource.addEntity(mBlock, mLayer, basalt));
    ASSERT_TRUE(AppendEntPtrArrToDb(entities, &mTarget.mDb, true));

    ASSERT_EQ(targetTunnel->entities().length(), 2);
    // The copies stand in the block in the order of the array, granite first.
    RkDbEntity* graniteCopy = targetTunnel->entities()[0];
    RkDbEntity* basaltCopy = targetTunnel->entities()[1];
    EXPECT_EQ(graniteCopy->layerId(), targetRock) << "layer names compare without regard to case";
    EXPECT_EQ(basaltCopy->MaterialTextureTableRecordId(), targetBasalt) << "same name and count: reused";

    DbObjectId numbered = graniteCopy->MaterialTextureTableRecordId();
    ASSERT_FALSE(numbered.isNull());
    // The existing granite is not handed to the copy, whose coordinate count would then be wrong.
    EXPECT_NE(numbered, targetGranite);
    auto* record = HvDbMaterialTextureTableRecord::cast(numbered.object());
    ASSERT_NE(record, nullptr);
    // The name takes the id count handed out just before the record's own id.
    const std::wstring expected = std::to_wstring(numbered.asIntId() - 1) + L"_HvDbMaterialTextureTableRecord";
    // For example, a record with id 57 would be named 56_HvDbMaterialTextureTableRecord. The check
    // therefore depends on the order in which the copy hands out ids, and one more id taken
    // between name and record would break it.
    EXPECT_EQ(std::wstring(record->name()), expected);
    EXPECT_EQ(record->getTextureUnit(0)->GetTextureTdId(), targetTexture) << "the texture record is reused";

    const auto& textures = texturesOf(mTarget.mDb)->records();
    EXPECT_EQ(textures.length(), 1);
    // The three are the target's granite and basalt and the numbered record; the second copy added
    // none.
    EXPECT_EQ(materialsOf(mTarget.mDb)->records().length(), 3);
}

TEST_F(InterfaceCopyTest, FailedCopiesAnswerFalseAndLeaveTheEntityAndTargetAlone) {
    TestBoxEntity* onNoLayer = mSource.addEntity(mBlock, mLayer, mMaterial);
    // The layer is cleared directly in the implementation object, which gives an entity that sits
    // in a block but has no layer.
    onNoLayer->ImpObject()->mLayerId.setNull();
    // This entity has a layer but was not appended to a block, so the copy cannot tell which block
    // to look for in the target.
    TestBoxEntity onLayerNotInBlock(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1));
    onLayerNotInBlock.setLayer(mLayer);
    TestBoxEntity* onNonLayer = mSource.addEntity(mBlock, mLayer, mMaterial);
    // The id is not null and leads to a real record, but that record is a material, so a null
    // check alone would let it pass.
    onNonLayer->ImpObject()->mLayerId = mMaterial;

    HvDbBlockTable* blocks = nullptr;
    HvDbLayerTable* layers = nullptr;
    mTarget.mDb.getBlockTable(blocks, KtDb::kForWrite);
    mTarget.mDb.getLayerTable(layers, KtDb::kForWrite);
    struct Case {
        const char* what;
        RkDbEntity* entity;
    };
    const Case cases[] = {
        {"null entity", nullptr},
        {"no layer", onNoLayer},
        {"no owner block", &onLayerNotInBlock},
        {"layer id names no layer", onNonLayer},
    };
    for (const Case& c : cases) {
        // The call gets a local pointer, so a change made to the caller's pointer shows when it is
        // compared with the one in the table.
        RkDbEntity* entity = c.entity;
        EXPECT_FALSE(AppendEntSinglePtrToDb(entity, blocks, layers, materialsOf(mTarget.mDb), texturesOf(mTarget.mDb),
                                            true))
            << c.what;
        EXPECT_EQ(entity, c.entity) << c.what;
    }
    // The second and third entities do carry a usable owner or layer, so an early partial copy
    // would have left rock or Tunnel behind.
    EXPECT_TRUE(layerNamed(mTarget.mDb, L"rock").isNull()) << "nothing was added";
    EXPECT_EQ(blockNamed(mTarget.mDb, L"Tunnel"), nullptr);

    // A layer table outside any database cannot take the layer: the clone
    // made for the copy is released (the sanitizer sees a leak otherwise).
    HvDbLayerTable looseLayers;
    // This entity is complete, so the failure can come only from the table that belongs to no
    // database.
    RkDbEntity* entity = mSource.addEntity(mBlock, mLayer, mMaterial);
    RkDbEntity* given = entity;
    EXPECT_FALSE(AppendEntSinglePtrToDb(entity, blocks, &looseLayers, materialsOf(mTarget.mDb),
                                        texturesOf(mTarget.mDb), true));
    EXPECT_EQ(entity, given);
    // The block table passed in was usable, yet the failed layer step leaves no Tunnel in it.
    EXPECT_EQ(blockNamed(mTarget.mDb, L"Tunnel"), nullptr);
}

TEST_F(InterfaceCopyTest, ArrayCopyNeedsADatabaseEntitiesAndAllFourTables) {
    HvDbEntityPtrArray entities;
    // With nothing to copy the answer is false, so a caller cannot take false to mean that a copy
    // went wrong.
    EXPECT_FALSE(AppendEntPtrArrToDb(entities, &mTarget.mDb, true)) << "empty array";
    entities.append(mSource.addEntity(mBlock, mLayer, mMaterial));
    EXPECT_FALSE(AppendEntPtrArrToDb(entities, nullptr, true));
    BareDatabase bare;
    EXPECT_FALSE(AppendEntPtrArrToDb(entities, &bare, true)) << "no tables";
    EXPECT_FALSE(AppendEntIdArrToDb(HvDbObjectIdArray(), nullptr));

    // A failed element is skipped; the others are copied.
    HvDbEntityPtrArray mixed;
    // Has neither layer nor owner block, so this element fails by itself.
    TestBoxEntity loose;
    mixed.append(&loose);
    mixed.append(entities[0]);
    // True means that at least this one copy succeeded, not that the whole array was copied; a
    // caller who needs all of them has to count.
    EXPECT_TRUE(AppendEntPtrArrToDb(mixed, &mTarget.mDb, true));
    ASSERT_NE(blockNamed(mTarget.mDb, L"Tunnel"), nullptr);
    EXPECT_EQ(blockNamed(mTarget.mDb, L"Tunnel")->entities().length(), 1);
}

TEST_F(InterfaceCopyTest, MaterialCopyNeedsAMaterialWithATexturedUnit) {
    ModelBuilder other;
    // The target already exists in a third database and has no material, so each check below can
    // see whether the call gave it one.
    RkDbEntity* target = other.addEntity(other.model(), layerNamed(other.mDb, L"0"), DbObjectId());

    TestBoxEntity* plain = mSource.addEntity(mBlock, mLayer, DbObjectId());
    EXPECT_FALSE(appendEntptrArrToDbDealMaterialInAPI(plain, target, materialsOf(other.mDb), texturesOf(other.mDb)));
    EXPECT_TRUE(target->MaterialTextureTableRecordId().isNull());

    // A material with a texture but no texture unit, so there is nothing through which the texture
    // could be reached.
    DbObjectId bare = mSource.addMaterial(L"bare", mTexture, 0, false);
    TestBoxEntity* unitless = mSource.addEntity(mBlock, mLayer, bare);
    EXPECT_FALSE(appendEntptrArrToDbDealMaterialInAPI(unitless, target, materialsOf(other.mDb), texturesOf(other.mDb)));
    // A false answer does not mean an unchanged database: the bare record stays in the material
    // table after the call has failed.
    HvDbMaterialTextureTableRecord* added = nullptr;
    EXPECT_EQ(materialsOf(other.mDb)->getAt(L"bare", added, KtDb::kForRead), Vand::eOk)
        << "the record is added before its missing unit is found";

    // Here the unit exists with 3 coordinates, but its texture id is null.
    DbObjectId untextured = mSource.addMaterial(L"untextured", DbObjectId(), 3);
    TestBoxEntity* noTexture = mSource.addEntity(mBlock, mLayer, untextured);
    EXPECT_FALSE(appendEntptrArrToDbDealMaterialInAPI(noTexture, target, materialsOf(other.mDb), texturesOf(other.mDb)));
    // None of the three failed calls may leave a texture record behind.
    EXPECT_TRUE(texturesOf(other.mDb)->records().isEmpty());
}

TEST_F(InterfaceCopyTest, WorkingDatabaseWalks) {
    TestBoxEntity* first = mSource.addEntity(mSource.model(), mLayer, DbObjectId());
    TestBoxEntity* second = mSource.addEntity(mBlock, mLayer, DbObjectId());
    // The erased entity stays in the block beside the second one, so both walks have to skip it
    // themselves.
    TestBoxEntity* erased = mSource.addEntity(mBlock, mLayer, DbObjectId());
    erased->erase();
    first->highlight();
    // Highlighting the erased entity too shows that being erased keeps it out of the selection,
    // not a missing highlight. The second entity is left plain and must be missing for that other
    // reason.
    erased->highlight();

    HvDbObjectIdArray ids;
    // A leftover id makes it visible that hvedDbGet empties the array even when there is no
    // database to walk.
    ids.append(DbObjectId(999));
    EXPECT_EQ(hvedDbGet(ids), 0);
    EXPECT_TRUE(ids.isEmpty()) << "without a working database";
    EXPECT_EQ(hvedSSGet(ids), 0);
    EXPECT_TRUE(ids.isEmpty());

    dbHostApplicationServices()->setWorkingDatabase(&mSource.mDb);
    // The return value is 0 with and without a working database, so the length of the array is
    // what tells the two apart.
    EXPECT_EQ(hvedDbGet(ids), 0);
    ASSERT_EQ(ids.length(), 2);
    EXPECT_EQ(ids[0], first->objectId());
    EXPECT_EQ(ids[1], second->objectId());
    EXPECT_EQ(ids[0].object(), first);

    HvDbObjectIdArray selected;
    hvedSSGet(selected);
    // Unlike hvedDbGet, this call adds to what the array holds, so the one highlighted entity is
    // listed twice. A caller who reuses an array has to empty it first.
    hvedSSGet(selected);
    ASSERT_EQ(selected.length(), 2) << "appended twice, the erased one never";
    EXPECT_EQ(selected[0], first->objectId());
    EXPECT_EQ(selected[1], first->objectId());

    // An id rebuilt from its integer has the number but no object. cDbIDGet looks the number up in
    // the working database and fills in the object of the id passed to it.
    DbObjectId rebuilt(second->objectId().asIntId());
    EXPECT_EQ(rebuilt.object(), nullptr);
    EXPECT_EQ(cDbIDGet(rebuilt), 0);
    EXPECT_EQ(rebuilt.object(), second);
    DbObjectId unknown(12345);
    // The lookup also answers 0 for a number it does not find and leaves the id as it was, so
    // success has to be read from object().
    EXPECT_EQ(cDbIDGet(unknown), 0);
    EXPECT_EQ(unknown.asIntId(), 12345);
    EXPECT_EQ(unknown.object(), nullptr);
}

TEST(InterfaceWithoutDocumentTest, DocumentFunctionsAnswerTheirNoClientValues) {
    HvDbDatabase db;
    ModelBuilder model;
    TestBoxEntity* entity = model.addEntity(model.model(), layerNamed(model.mDb, L"0"), DbObjectId());
    // The out pointer starts at a real object, so overwriting it, even with null, would be
    // noticed.
    TestDbObject marker;
    RkDbObject* out = &marker;
    EXPECT_EQ(hvdbOpenRkDbEntity(out, entity->objectId(), KtDb::kForRead, false), 3);
    EXPECT_EQ(hvdbOpenRkDbObject(out, entity->objectId(), KtDb::kForRead, false), 3);
    EXPECT_EQ(out, &marker) << "out untouched";

    EXPECT_EQ(GetCurrentSelectionSet(), nullptr);
    EXPECT_EQ(GetCurrentUnSelectionSet(), nullptr);
    EXPECT_EQ(GetCurrentHideSet(), nullptr);
    EXPECT_EQ(GetCurrentUnHideSet(), nullptr);
    EXPECT_EQ(GetCurrentWinkSet(), nullptr);
    EXPECT_EQ(GetCurrentUnWinkSet(), nullptr);
    HvDbObjectIdArray ids;
    // The list compiles because all five functions have the same type, which lets one loop check
    // them.
    for (auto copier : {acedGetCurrentSelectionSet, acedGetCurrentUnSelectionSet, acedGetCurrentHideSet,
                        acedGetCurrentUnHideSet, acedGetCurrentWinkSet}) {
        EXPECT_EQ(copier(ids), 3);
    }

    double point[3] = {7, 8, 9};
    EXPECT_EQ(acedSetPoint(1, 2, 3), -1);
    EXPECT_EQ(acedGetPoint(nullptr, 0, point), -1);
    // The point buffer keeps its old contents on failure, so the caller must look at the return
    // value before using it.
    EXPECT_EQ(point[0], 7);
    EXPECT_EQ(acdbRegApp(L"RkStratahub"), 1);
    EXPECT_EQ(acedGetAppName(), nullptr);

    // Nothing opens without a client, so nothing changes.
    ids.append(entity->objectId());
    // The two calls report differently, 1 and 0, though neither touches the entity. The 0 from
    // cDeldDbGet is therefore no proof that something was erased.
    EXPECT_EQ(hvedSSel(ids), 1);
    EXPECT_EQ(cDeldDbGet(ids), 0);
    EXPECT_FALSE(entity->isHighlight());
    EXPECT_FALSE(entity->isErased());
    EXPECT_FALSE(AppendEntIdArrToDb(ids, &db)) << "no entity opens, so nothing is copied";
}

TEST(InterfaceHelperTest, SubFileNameIsBetweenTheLastUnderscoreAndTheLastDot) {
    struct Case {
        const wchar_t* name;
        int capacity;
        const wchar_t* expected;
        int count;
    };
    // A dot is required, an underscore is not: abc gives nothing, abc.d gives abc. In
    // x_y_granite.tar.gz the last underscore is at 3 and the last dot at 15, so positions 4 to 14
    // give the 11 characters of granite.tar. A dot before the underscore, as in rock.v2_final,
    // gives an empty name. The capacity includes the terminator, so 5 leaves room for lime.
    const Case cases[] = {
        {L"a_b.c", 64, L"b", 1},
        {L"abc", 64, L"", 0},
        {L"abc.d", 64, L"abc", 3},
        {L"x_y_granite.tar.gz", 64, L"granite.tar", 11},
        {L"rock.v2_final", 64, L"", 0},
        {L"a_.c", 64, L"", 0},
        {L"_texture.jpg", 64, L"texture", 7},
        {L"a_limestone.jpg", 5, L"lime", 4},
        {L"a_limestone.jpg", 1, L"", 0},
        {L"", 64, L"", 0},
    };
    for (const Case& c : cases) {
        wchar_t out[64];
        // The filler makes both a missing terminator and a write past the capacity visible.
        std::wmemset(out, L'#', 64);
        EXPECT_EQ(hvFindsubFileName(c.name, out, c.capacity), c.count) << c.name;
        EXPECT_STREQ(out, c.expected) << c.name;
        // With capacity 64 the index would lie past the end of the array, so just the shorter
        // cases are checked.
        if (c.capacity < 64) {
            EXPECT_EQ(out[c.capacity], L'#') << "nothing written past the capacity: " << c.name;
        }
    }
    wchar_t untouched[4] = {L'#', L'#', L'#', L'#'};
    // Capacity 0 has no room even for a terminator, so the buffer stays as it was. A null name
    // with room available gives an empty string instead.
    EXPECT_EQ(hvFindsubFileName(L"a_b.c", untouched, 0), 0);
    EXPECT_EQ(untouched[0], L'#');
    EXPECT_EQ(hvFindsubFileName(nullptr, untouched, 4), 0);
    EXPECT_EQ(untouched[0], L'\0');
    // The call below leaves the capacity out, so the buffer is sized with the constant to match
    // the default.
    wchar_t defaulted[kHvSubFileNameCapacity];
    EXPECT_EQ(hvFindsubFileName(L"tile_clay.png", defaulted), 4);
    EXPECT_STREQ(defaulted, L"clay");
}

TEST(InterfaceHelperTest, EyeTargetAndUpForEveryDirection) {
    // Edges 2, 4 and 1: size 4, d = 1.55f * 4 * 2 with the factor in single precision.
    const RkDbExtents extents(RkGePoint(0, 0, 0), RkGePoint(2, 4, 1));
    // The float factor is slightly below 1.55, which makes d about 12.3999996 instead of 12.4.
    // EXPECT_DOUBLE_EQ is strict enough to tell these apart, so the factor must stay in single
    // precision here too.
    const double d = static_cast<double>(1.55f) * 4 * 2;
    const RkGePoint c(1, 2, 0.5);
    struct Case {
        int direction;
        RkGePoint eye;
        RkGePoint up;
    };
    // Directions 0 to 3 look along x or y with z up; direction 0 puts the eye near (-11.4, 2,
    // 0.5). Directions 4 and 5 look along z, where z cannot serve as up, so y takes its place with
    // opposite signs. Directions 6 to 9 shift the eye by d on all three axes, so it stands farther
    // from the centre than in the others.
    const Case cases[] = {
        {0, {c.x - d, c.y, c.z}, {0, 0, 1}},      {1, {c.x, c.y - d, c.z}, {0, 0, 1}},
        {2, {c.x + d, c.y, c.z}, {0, 0, 1}},      {3, {c.x, c.y + d, c.z}, {0, 0, 1}},
        {4, {c.x, c.y, c.z + d}, {0, 1, 0}},      {5, {c.x, c.y, c.z - d}, {0, -1, 0}},
        {6, {c.x - d, c.y - d, c.z + d}, {0, 0, 1}}, {7, {c.x + d, c.y - d, c.z + d}, {0, 0, 1}},
        {8, {c.x - d, c.y + d, c.z + d}, {0, 0, 1}}, {9, {c.x + d, c.y + d, c.z + d}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        // No case expects -7, so an output the function fails to set is caught.
        RkGePoint eye(-7, -7, -7), target, up(-7, -7, -7);
        GetPointEyeTargeUpRkExtendsAPI(extents, k.direction, eye, target, up);
        EXPECT_DOUBLE_EQ(target.x, c.x) << k.direction;
        EXPECT_DOUBLE_EQ(target.y, c.y) << k.direction;
        EXPECT_DOUBLE_EQ(target.z, c.z) << k.direction;
        EXPECT_DOUBLE_EQ(eye.x, k.eye.x) << k.direction;
        EXPECT_DOUBLE_EQ(eye.y, k.eye.y) << k.direction;
        EXPECT_DOUBLE_EQ(eye.z, k.eye.z) << k.direction;
        EXPECT_EQ(up.x, k.up.x) << k.direction;
        EXPECT_EQ(up.y, k.up.y) << k.direction;
        EXPECT_EQ(up.z, k.up.z) << k.direction;
    }
    // One value lies above the known directions and one below. The target is still set to the
    // centre, so a caller cannot tell from it that the direction was unknown.
    for (int direction : {10, -1}) {
        RkGePoint eye(-7, -7, -7), target, up(-7, -7, -7);
        GetPointEyeTargeUpRkExtendsAPI(extents, direction, eye, target, up);
        EXPECT_DOUBLE_EQ(target.y, 2) << direction;
        EXPECT_EQ(eye.x, -7) << "only target is set for " << direction;
        EXPECT_EQ(up.z, -7) << direction;
    }
}

TEST(InterfaceHelperTest, ChainLengthAndInterfaceMemory) {
    EXPECT_EQ(acutRbLength(nullptr), 0);
    // The arguments are pairs of type and value closed by a 0. The 0 adds no node, so three pairs
    // give length 3. The text goes in as a duplicate, not as the literal itself.
    resbuf* chain = acutBuildList(kRbShort, 4, kRbLong, 5, kRbString, rkResbufDupText(L"rock"), 0);
    EXPECT_EQ(acutRbLength(chain), 3);
    acutRelRb(chain);
    resbuf* single = acutNewRb(kRbShort);
    EXPECT_EQ(acutRbLength(single), 1);
    acutRelRb(single);

    auto* memory = static_cast<unsigned char*>(acdbAlloc(16));
    ASSERT_NE(memory, nullptr);
    // Writing the last of the 16 bytes lets a memory checker notice a block that is too short.
    memory[15] = 1;
    acdbFree(memory);
    // Releasing null has to be accepted and do nothing, as with the standard free.
    acdbFree(nullptr);
}

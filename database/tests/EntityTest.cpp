/*
 * Checks entities from creation to drawing: their properties, bounds, filing, and their place in
 * block records and the database. Most tests use a fixture that builds a small database by hand
 * with one model block, append entities to it, and compare ids, lists and a shared text log that
 * the reactors write to. Filing tests build the expected bytes field by field and read them back,
 * including older versions and damaged data. Drawing tests compare the ordered list of calls that
 * a recording geometry received. Entities appended to a block belong to it and are made with new,
 * since the block deletes them.
 */
#include "MurovantexTestSupport.h"
#include "RecordingWorldDraw.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbAppName.h"
#include "database/HvDbBlockReference.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbImpDatabase.h"
#include "database/RkDbImpObject.h"
#include "database/RkDbObjectReactor.h"
#include "database/RkEntityGraphInfo.h"
#include "database/RkGsNode.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/resbuf.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Points to the running test's mLog. The reactors write through it without a null check, so they
// may fire only between the fixture's SetUp and the end of its TearDown.
std::vector<std::string>* gLog = nullptr;

// Puts the id in the line for an append, so a test sees which entity was announced; a modification
// is logged without one.
class LoggingDatabaseReactor : public HvDbDatabaseReactor {
public:
    void objectAppended(const HvDbDatabase*, const RkDbObject* object) override {
        gLog->push_back("appended " + std::to_string(object->objectId().asIntId()));
    }
    void objectModified(const HvDbDatabase*, const RkDbObject*) override { gLog->push_back("db modified"); }
};

// Its line differs from the database reactor's, so one log shows which of the two was told first.
class LoggingObjectReactor : public RkDbObjectReactor {
public:
    void openedForModify(const RkDbObject*) override { gLog->push_back("openedForModify"); }
};

// A database with a block table holding "*Model3D".
class EntityTest : public ::testing::Test {
protected:
    // The block table is wired in by hand: it needs its database, an id and its place in the
    // database before a record can be added. These steps use up the first ids, and tests rely on
    // the first entity appended getting id 3.
    void SetUp() override {
        gLog = &mLog;
        mDb = std::make_unique<BareDatabase>();
        auto* blocks = new HvDbBlockTable();
        blocks->ImpObject()->mDatabase = mDb.get();
        DbStub stub;
        stub.mId = mDb->incIdCount();
        stub.mObject = blocks;
        blocks->objectId(&stub);
        mDb->ImpDatabase()->mBlockTable = blocks;
        mModel = new HvDbBlockTableRecord();
        mModel->setName(L"*Model3D");
        EXPECT_EQ(blocks->add(mModel), Vand::eOk);
        // Adding the model queued it as a new record; emptying the queue lets a test start without
        // traces of the setup.
        mDb->ImpDatabase()->mAppendedRecords.removeAll();
    }
    // The working database is cleared first so that the host services don't keep a pointer to a
    // deleted database. The log pointer goes last, so it is still valid while the database is
    // destroyed.
    void TearDown() override {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        mDb.reset();
        gLog = nullptr;
    }

    std::vector<std::string> mLog;
    std::unique_ptr<HvDbDatabase> mDb;
    HvDbBlockTableRecord* mModel = nullptr;
};

}  // namespace

TEST_F(EntityTest, ColourAndPropertyRules) {
    TestBoxEntity entity;
    // The lowest byte is red: 0x11 is 17, 0x22 is 34 and 0x33 is 51. The top byte, 0x63, has no
    // part in the three values compared.
    uint32_t rgb = 0x63332211;
    entity.setColor(rgb);
    EXPECT_EQ(entity.color().red(), 17);
    EXPECT_EQ(entity.color().green(), 34);
    EXPECT_EQ(entity.color().blue(), 51);
    entity.setColorIndex(256);
    EXPECT_EQ(entity.colorIndex(), 256);
    entity.setVisibility(KtDb::kVisible);
    // Erasing wins over the visibility set just before it: the entity then answers invisible.
    entity.erase(1);
    EXPECT_EQ(entity.visibility(), KtDb::kInvisible);
    RkDbExtents out;
    EXPECT_FALSE(entity.bounds(out));

    TestBoxEntity plain;
    plain.highlight();
    plain.wink();
    plain.RenderPre();
    uint16_t transparency = 40;
    plain.setTransparency(transparency);
    EXPECT_EQ(plain.isHighlight(), 1);
    EXPECT_EQ(plain.isWink(), 1);
    EXPECT_EQ(plain.IsRenderPre(), 1);
    plain.unwink();
    EXPECT_EQ(plain.isWink(), 0);
    // The text is written into the caller's buffer, which is sized by the entity's own capacity
    // constant.
    wchar_t tip[RkDbEntity::kToolTipCapacity];
    EXPECT_TRUE(plain.getToolTip(tip));
    // The whole text is compared, so the full-width colon after the transparency label counts too,
    // where the other labels have a plain one. The colour was never set and shows as white.
    EXPECT_EQ(std::wstring(tip), L"实体类名称:TestBoxEntity\n颜色:R:255,G:255,B:255\n透明度：40\n隐藏:0\n高亮:1\n闪烁:0\n");
}

TEST_F(EntityTest, BoundsAndBoxTest) {
    TestBoxEntity unit(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1));
    // Shares just the corner (1, 1, 1) with the unit box, which already counts as meeting. Moving
    // that corner to x = 1.001 is enough to part the two.
    TestBoxEntity touching(RkGePoint(1, 1, 1), RkGePoint(2, 2, 2));
    TestBoxEntity apart(RkGePoint(1.001, 1, 1), RkGePoint(2, 2, 2));
    KtArray<RkGePoint> points;
    EXPECT_EQ(unit.boundingBoxIntersectWith(&touching, KtDb::kOnBothOperands, points), Vand::eBoxesMeet);
    EXPECT_EQ(unit.boundingBoxIntersectWith(&apart, KtDb::kOnBothOperands, points), Vand::eBoxesApart);
    TestBoxEntity none;
    // An entity without bounds can be neither met nor apart, so the answer is the neutral eOk.
    EXPECT_EQ(unit.boundingBoxIntersectWith(&none, KtDb::kOnBothOperands, points), Vand::eOk);

    // Without bounds of its own the entity asks its graphics node.
    class BoundsNode : public RkGsNode {
    public:
        bool computeBounds(RkDbExtents& extents) override {
            extents.set(RkGePoint(-1, -1, -1), RkGePoint(3, 3, 3));
            return true;
        }
        bool blink() override { return false; }
        // Answering itself lets the test recognise, through GetDrawGraphBase, that the entity
        // passed the question on to this node.
        void* drawGraphBase() override { return this; }
        int setAttributeChanged(int) override { return 0; }
    };
    none.ImpObject()->mDatabase = mDb.get();
    auto* node = new BoundsNode();
    none.setGsNode(node);
    RkDbExtents out;
    EXPECT_TRUE(none.bounds(out));
    EXPECT_EQ(out.maxPoint().x, 3);
    EXPECT_EQ(none.GetDrawGraphBase(), node);
}

TEST_F(EntityTest, AppendingGivesLayerOwnerAndIdOnce) {
    mDb->addReactor(new LoggingDatabaseReactor());
    // Using the model's id as the layer means owner and layer are expected to be the same id
    // below.
    mDb->setClayer(DbObjectId(mModel->objectId()));  // any live object serves as current layer here
    auto* entity = new TestBoxEntity();
    DbObjectId id;
    EXPECT_EQ(mModel->appendDbEntity(id, entity), Vand::eOk);
    EXPECT_EQ(id.asIntId(), 3);
    EXPECT_EQ(entity->ownerId(), mModel->objectId());
    EXPECT_EQ(entity->layerId(), mModel->objectId());
    EXPECT_EQ(entity->database(), mDb.get());
    EXPECT_EQ(mLog, (std::vector<std::string>{"appended 3"}));
    EXPECT_EQ(mDb->ImpDatabase()->mAppendedEntities.length(), 1);

    // The entity already has an id, so the second append neither assigns a new one nor notifies
    // the reactor; it only adds another place in the list.
    EXPECT_EQ(mModel->appendDbEntity(entity), Vand::eOk);
    EXPECT_EQ(mModel->entities().length(), 2) << "listed twice, announced once";
    EXPECT_EQ(mLog.size(), 1u);

    HvDbBlockTableRecord lonely;
    TestBoxEntity orphan;
    // Without a database no id can be given, so the append is refused before the list changes.
    // That matters here: orphan lives on the stack and must not be deleted by the block.
    EXPECT_EQ(lonely.appendDbEntity(&orphan), Vand::eNoDatabase);
    EXPECT_TRUE(lonely.entities().isEmpty());
}

// A block record deletes the entities it holds when it goes: each once,
// where its list first holds it, however often the list holds it.
TEST(BlockRecordEntitiesTest, EachEntityIsDeletedOnceWhereTheListFirstHoldsIt) {
    // Tells the order of the deletions by the entities' values.
    struct LoggedEntity : TestModelEntity {
        LoggedEntity(int32_t value, std::vector<int32_t>& log) : TestModelEntity(value, RkGePoint()), mLog(log) {}
        // Runs before the base class is destroyed, so mValue can still be read. The log is held by
        // reference and has to outlive the block.
        ~LoggedEntity() override { mLog.push_back(mValue); }
        std::vector<int32_t>& mLog;
    };
    struct Case {
        const char* name;
        std::vector<int32_t> listed;  // entity values by place
        std::vector<int32_t> deleted;
    };
    const Case cases[] = {
        {"each once", {3, 1, 2}, {3, 1, 2}},
        {"some listed again", {1, 2, 1, 3, 2, 1}, {1, 2, 3}},
        {"listed again after all the others", {5, 6, 7, 8, 7}, {5, 6, 7, 8}},
        {"one entity only, thrice", {4, 4, 4}, {4}},
        {"nothing", {}, {}},
    };
    // Taken before the first case. A leaked entity would leave the count above it, and a second
    // deletion would push it below.
    const int living = TestModelEntity::sLiving;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> log;
        auto* block = new HvDbBlockTableRecord();
        // One entity for each value, so a repeated value appends the same pointer again. For {1,
        // 2, 1, 3, 2, 1} three entities are made, six places are filled, and the deletions log 1,
        // 2, 3.
        std::map<int32_t, LoggedEntity*> made;
        for (int32_t value : c.listed) {
            // An entity with an id is only appended, as often as it is given.
            LoggedEntity*& entity = made[value];
            if (!entity) {
                entity = new LoggedEntity(value, log);
                DbStub stub;
                // Having an id beforehand is what lets a block without a database take the entity;
                // one without an id would be refused with eNoDatabase.
                stub.mId = 100 + value;
                stub.mObject = entity;
                entity->objectId(&stub);
            }
            ASSERT_EQ(block->appendDbEntity(entity), Vand::eOk);
        }
        // Repeats must really be in the list, or the deletion check below would prove nothing
        // about them.
        ASSERT_EQ(block->entities().length(), static_cast<int32_t>(c.listed.size()));
        delete block;
        EXPECT_EQ(log, c.deleted);
        EXPECT_EQ(TestModelEntity::sLiving, living);
    }
}

TEST_F(EntityTest, EntityCloseQueuesThenNotifies) {
    mDb->addReactor(new LoggingDatabaseReactor());
    auto* entity = new TestBoxEntity();
    mModel->appendDbEntity(entity);
    // Drops the line that the append logged, so that only the close is compared.
    mLog.clear();
    LoggingObjectReactor reactor;
    entity->addReactor(&reactor);
    entity->setOpenMode(KtDb::kForWrite);
    entity->close();
    // The order is part of the check: the database's reactor hears of the change before the
    // entity's own reactor.
    EXPECT_EQ(mLog, (std::vector<std::string>{"db modified", "openedForModify"}));
    EXPECT_EQ(mDb->ImpDatabase()->mModifiedEntities.length(), 1);
    EXPECT_TRUE(mDb->ImpDatabase()->mClosedObjects.isEmpty());
    // The call through the base type reaches RkDbObject's close, which queues in mClosedObjects;
    // the entity's close above left that list empty.
    static_cast<RkDbObject*>(entity)->close();
    EXPECT_EQ(mDb->ImpDatabase()->mClosedObjects.length(), 1) << "closed as an object it joins the object list";
    // The reactor is a local variable while the entity lives on in the model until TearDown, so it
    // has to be detached before the test returns.
    entity->removeReactor(&reactor);
}

TEST_F(EntityTest, IteratorsAndEntityRelevance) {
    auto* first = new TestBoxEntity();
    auto* second = new TestBoxEntity();
    auto* third = new TestBoxEntity();
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (RkDbEntity* e : {static_cast<RkDbEntity*>(first), static_cast<RkDbEntity*>(second),
                          static_cast<RkDbEntity*>(third)})
        mModel->appendDbEntity(e);
    // The three entities have ids 3, 4 and 5, so this erases 4. The iterator is expected to step
    // over it, while GetEntArr still lists it.
    second->erase(1);
    HvDbBlockTableRecordIterator* iterator = nullptr;
    mModel->newIterator(iterator);
    // The caller owns the iterator that newIterator hands out; the unique_ptr deletes it even when
    // an assertion ends the test early.
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    std::vector<int32_t> ids;
    for (iterator->start(); !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        ASSERT_EQ(iterator->getEntity(entity), Vand::eOk);
        ids.push_back(entity->objectId().asIntId());
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 5}));
    RkDbEntity* past = nullptr;
    EXPECT_EQ(iterator->getEntity(past), Vand::eOutOfRange);
    // An erased entity can't be sought either, and the failed search leaves the iterator without a
    // position, shown as -1.
    EXPECT_EQ(iterator->seek(DbObjectId(4)), Vand::eEntityNotFound);
    EXPECT_EQ(iterator->Index(), -1);
    KtArray<RkDbEntity*> all;
    mModel->GetEntArr(all);
    EXPECT_EQ(all.length(), 3);

    // Holds only the number 5, with no object behind it. relevanceEntity looks the number up among
    // the block's entities and fills in the object, answering true only when it did so.
    DbObjectId light(5);
    EXPECT_TRUE(mModel->relevanceEntity(light));
    EXPECT_EQ(light.object(), third);
    EXPECT_FALSE(mModel->relevanceEntity(light)) << "an id that names an object is left alone";
    DbObjectId missing(9);
    EXPECT_FALSE(mModel->relevanceEntity(missing));
}

TEST_F(EntityTest, EntityFieldsAreFiledByteExact) {
    TestBoxEntity entity;
    // Pure red is filed together with its colour index 1 and its name, which is why those appear
    // in the expected bytes although the test sets neither.
    entity.ImpObject()->mColor.SetRGB(255, 0, 0);
    entity.ImpObject()->setLayerName(L"L1");
    entity.highlight();
    uint16_t transparency = 30;
    entity.setTransparency(transparency);
    entity.MaterialTextureTableRecordId(DbObjectId(9));
    RkDbFileMemFiler filer;
    EXPECT_EQ(entity.fileOut(&filer), Vand::eOk);
    ByteBuilder expected;
    // The base object's part takes 34 bytes: three 32-bit values and eleven 16-bit ones, counting
    // the eight in the loop below.
    expected.i16(2).i32(0).i32(0).i32(0).i16(-1).i16(0);
    for (int i = 0; i < 8; ++i) expected.i16(0);
    expected.i16(4);
    expected.u8(1).u8(255).u8(0).u8(0).u16(1).u8(0);
    // The colour name fills a fixed field of twelve 16-bit units: one for the character here and
    // eleven zeros after it.
    for (char16_t unit : std::u16string(u"红")) expected.u16(unit);
    for (int i = 1; i < 12; ++i) expected.u16(0);
    // The layer name is filed with a count before its text. After it come visibility, highlight,
    // wink, transparency and the material's id, in that order.
    expected.str(u"L1").u8(0).i32(1).i32(0).u16(30).i32(9);
    for (int i = 0; i < 5; ++i) expected.i16(0);
    std::vector<uint8_t> actual = contentOf(filer);
    // Equal sizes must be certain first, since the loop indexes both arrays by the same position.
    // Comparing one byte at a time names the first place that differs.
    ASSERT_EQ(actual.size(), expected.bytes().size());
    for (size_t i = 0; i < actual.size(); ++i) ASSERT_EQ(actual[i], expected.bytes()[i]) << "byte " << i;

    // Writing left the filer at its end, so it has to go back to the start before reading.
    filer.seek(0, 0);
    TestBoxEntity read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(std::wstring(read.layer()), L"L1");
    EXPECT_EQ(read.transparency(), 30);
    EXPECT_EQ(read.isHighlight(), 1);
    EXPECT_EQ(read.MaterialTextureTableRecordId().asIntId(), 9);
    EXPECT_EQ(read.colorIndex(), 1);
}

TEST_F(EntityTest, LayerNamesReadAreCutToTheirField) {
    // The entity's fields up to its layer name, and after it.
    ByteBuilder before;
    before.i16(2).i32(0).i32(0).i32(0).i16(0).i16(0);
    for (int i = 0; i < 8; ++i) before.i16(0);
    before.i16(4).u8(1).u8(1).u8(2).u8(3).u16(256).u8(0);
    for (int i = 0; i < 12; ++i) before.u16(0);
    ByteBuilder after;
    // The transparency of 7 works as a marker: it reads back correctly only if the reader consumed
    // exactly the name's bytes, including those it cut off.
    after.u8(0).i32(0).i32(0).u16(7).i32(0);
    for (int i = 0; i < 5; ++i) after.i16(0);

    struct Case {
        const char* what;
        std::u16string filed;
        std::wstring read;
    };
    const Case cases[] = {
        {"empty", u"", L""},
        {"short", u"L1", L"L1"},
        {"other scripts", u"地层_黏土", L"地层_黏土"},
        {"as long as the field holds", std::u16string(127, u'a'), std::wstring(127, L'a')},
        {"longer than the field", std::u16string(90, u'b') + std::u16string(110, u'c'),
         std::wstring(90, L'b') + std::wstring(37, L'c')},
    };
    for (const Case& c : cases) {
        ByteBuilder bytes = before;
        bytes.str(c.filed).raw(after.bytes());
        RkDbFileMemFiler filer;
        filer.loadMemFile(bytes.bytes().data(), bytes.bytes().size());
        TestBoxEntity read;
        EXPECT_EQ(read.fileIn(&filer), Vand::eOk) << c.what;
        EXPECT_EQ(std::wstring(read.layer()), c.read) << c.what;
        EXPECT_EQ(read.transparency(), 7) << c.what << ": the fields after the name are read";
    }

    // A name whose count runs past the data fails the read and leaves no name.
    ByteBuilder bytes = before;
    // The count promises 500 units but only one follows.
    bytes.u64(500).u16('x');
    RkDbFileMemFiler filer;
    filer.loadMemFile(bytes.bytes().data(), bytes.bytes().size());
    TestBoxEntity read;
    // A name is set beforehand so that the empty name afterwards shows that the failed read
    // cleared it.
    read.ImpObject()->setLayerName(L"old");
    EXPECT_EQ(read.fileIn(&filer), Vand::eInvalidInput);
    EXPECT_EQ(std::wstring(read.layer()), L"");
}

// A layer name set over another is the new name cut to the field, whatever
// the two have in common; the same name again changes nothing.
TEST_F(EntityTest, LayerNameSetOverAnotherIsTheNewNameCut) {
    const std::wstring full(127, L'a');
    struct Case {
        const char* what;
        std::wstring held;
        // A plain pointer, because null is one of the cases. The strings behind c_str() are
        // therefore named variables declared before the table, so they stay alive while it is
        // used.
        const wchar_t* set;
        std::wstring expected;
    };
    // At 130 characters, this name is cut to 127 and then equals the held one, so the set must
    // leave the name as it is even though the two inputs differ.
    const std::wstring longer = full + L"bbb";
    const std::wstring shorter = std::wstring(126, L'a');
    const std::wstring otherEnd = std::wstring(126, L'a') + L"z";
    const Case cases[] = {
        {"the same", L"L1", L"L1", L"L1"},
        {"a prefix of the held name", L"L12", L"L1", L"L1"},
        {"longer than the held name", L"L1", L"L12", L"L12"},
        {"other characters", L"L1", L"K1", L"K1"},
        {"empty over a name", L"L1", L"", L""},
        {"a name over none", L"", L"L1", L"L1"},
        {"null", L"L1", nullptr, L""},
        {"cut to the held name", full, longer.c_str(), full},
        {"as long as the held name", full, full.c_str(), full},
        {"one shorter than the field", full, shorter.c_str(), shorter},
        {"the field's last character differs", full, otherEnd.c_str(), otherEnd},
        {"a long name over a short one", L"L1", longer.c_str(), full},
    };
    for (const Case& c : cases) {
        TestBoxEntity entity;
        entity.ImpObject()->setLayerName(c.held.c_str());
        // Confirms the starting name, so that a case can't pass because the first set had already
        // gone wrong.
        ASSERT_EQ(entity.ImpObject()->mLayerName, c.held) << c.what;
        entity.ImpObject()->setLayerName(c.set);
        EXPECT_EQ(entity.ImpObject()->mLayerName, c.expected) << c.what;
        EXPECT_EQ(std::wstring(entity.layer()), c.expected) << c.what;
    }
}

TEST_F(EntityTest, OlderEntityVersions) {
    auto objectPart = [](ByteBuilder& b) {
        b.i16(2).i32(4).i32(0).i32(0).i16(-1).i16(0);
        for (int i = 0; i < 8; ++i) b.i16(0);
    };
    auto entityPart = [](ByteBuilder& b, int16_t version) {
        b.i16(version).u8(1).u8(1).u8(2).u8(3).u16(260).u8(0);
        for (int i = 0; i < 12; ++i) b.u16(0);
        // Visibility is 1, highlight 0, wink 1 and transparency 5; the invisible and winking
        // entity expected below comes from here.
        b.str(u"0").u8(1).i32(0).i32(1).u16(5);
    };
    ByteBuilder version2;
    objectPart(version2);
    entityPart(version2, 2);
    // In version 2 the extended data follows the transparency directly, with no material id
    // between them: one application, APP, holding one item of type 5010 with the value 77.
    version2.i16(1).str(u"APP").i16(1).i16(5010).i32(77);
    RkDbFileMemFiler filer;
    filer.loadMemFile(version2.bytes().data(), version2.bytes().size());
    TestBoxEntity read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    // Nothing left over shows that the reader asked for neither too few nor too many fields for
    // this version.
    EXPECT_EQ(filer.remainingBytes(), 0);
    EXPECT_EQ(read.ImpObject()->mXData.count(L"APP"), 1u);
    EXPECT_EQ(read.visibility(), KtDb::kInvisible);
    EXPECT_EQ(read.isWink(), 1);

    ByteBuilder version5;
    objectPart(version5);
    // One above version 4, which entities are written with. The data may end here because the
    // reader refuses on the number alone.
    version5.i16(5);
    filer.loadMemFile(version5.bytes().data(), version5.bytes().size());
    TestBoxEntity newer;
    EXPECT_EQ(newer.fileIn(&filer), Vand::eNewerVersion);
}

TEST_F(EntityTest, PropertiesCopyAndLayerByName) {
    TestBoxEntity source;
    source.ImpObject()->mOwnerId.setFromIntId(6);
    uint32_t rgb = 0x0000FF00;
    source.setColor(rgb);
    source.highlight();
    source.erase(1);
    source.MaterialTextureTableRecordId(DbObjectId(12));
    // hvdbSetAppNameField keeps pointing at this buffer until it is given null below, so the
    // buffer must outlive the registration and the copying.
    wchar_t appName[kHvDbAppNameLength] = {};
    hvdbSetAppNameField(appName);
    acdbRegApp(L"A");
    // A list of two items, the application name and the integer 1, ended by the 0.
    resbuf* chain = acutBuildList(5005, rkResbufDupText(L"A"), 5003, 1, 0);
    source.setXData(chain);
    TestBoxEntity target;
    target.setXData(chain);  // the target already has A
    // Both entities took the same chain, and the target's data is still used after this release,
    // so each must hold its own copy.
    acutRelRb(chain);
    // The first item is the application name and the next one the integer. Setting it to 2 tells
    // the target's data from the source's 1, and the 2 expected later shows that copying
    // properties doesn't replace data under a name already present.
    target.ImpObject()->mXData[L"A"]->rbnext->resval.rint = 2;
    target.setPropertiesFrom(&source);
    hvdbSetAppNameField(nullptr);
    EXPECT_EQ(target.ownerId().asIntId(), 6);
    EXPECT_EQ(target.color().green(), 255);
    EXPECT_EQ(target.isHighlight(), 1);
    EXPECT_EQ(target.ImpObject()->mVisibility, KtDb::kInvisible) << "an erased source gives an invisible entity";
    EXPECT_EQ(target.MaterialTextureTableRecordId().asIntId(), 12);
    EXPECT_EQ(target.ImpObject()->mXData[L"A"]->rbnext->resval.rint, 2);

    // A name that no layer has: the name changes, the id stays.
    TestBoxEntity entity;
    entity.ImpObject()->mLayerId.setFromIntId(4);
    // The failure is reported, yet the name is stored all the same. Setting by id further down
    // behaves alike: it answers eInvalidInput and still keeps the id 8.
    EXPECT_EQ(entity.setLayer(L"nowhere"), Vand::eInvalidInput) << "no database, no layer table";
    EXPECT_EQ(std::wstring(entity.layer()), L"nowhere");
    EXPECT_EQ(entity.layerId().asIntId(), 4);
    EXPECT_EQ(entity.setLayer(DbObjectId(8)), Vand::eInvalidInput);
    EXPECT_EQ(entity.layerId().asIntId(), 8);
}

TEST_F(EntityTest, ReadEntityJoinsItsOwnerThroughRelevance) {
    auto* entity = new TestBoxEntity();
    // Only the owner's number is set, the state of an entity just read from a file. relevance has
    // to turn it into the object and enter the entity in that block's list.
    entity->ImpObject()->mOwnerId.setFromIntId(mModel->objectId().asIntId());
    DbStub stub;
    stub.mId = 40;
    stub.mObject = entity;
    entity->objectId(&stub);
    entity->ImpObject()->mDatabase = mDb.get();
    EXPECT_EQ(entity->relevance(mDb.get()), Vand::eRelevanceAnswer);
    EXPECT_EQ(entity->ownerId().object(), mModel);
    ASSERT_EQ(mModel->entities().length(), 1);
    EXPECT_EQ(mModel->entities()[0], entity);
    EXPECT_EQ(entity->objectId().asIntId(), 40) << "a read entity keeps its id";
}

// ---- Graphics entities and drawing -------------------------------------------

TEST_F(EntityTest, GraphicsEntityMatricesAndFiling) {
    FakeGsUtils utils;
    // Filing a graphics entity goes through this object's version: writing sets it to 1, and with
    // 0 the reader expects no graphics fields.
    mDb->setGsUtil(&utils);
    dbHostApplicationServices()->setWorkingDatabase(mDb.get());

    TestShape shape;
    EXPECT_TRUE(shape.GetHvDbShapeMartix() == RkGeMatrix());
    EXPECT_FALSE(shape.IsShowOutLine());
    RkGeMatrix move;
    move.setTranslation(RkGeVector(1, 2, 3));
    shape.transformBy(move);
    // If the matrices were multiplied, the same move twice would give (2, 4, 6) instead of (1, 2,
    // 3).
    shape.transformBy(move);
    EXPECT_TRUE(shape.GetHvDbShapeEntityMartix() == move) << "replaced, not multiplied";
    RkGeMatrix scale;
    // A scale can't be mistaken for the move, so the checks show that the two matrices are stored
    // and filed apart.
    scale(0, 0) = 2;
    shape.SetHvDbEntityMartix(scale);
    EXPECT_TRUE(shape.GetHvDbShapeMartix() == scale);
    EXPECT_TRUE(shape.GetHvDbShapeEntityMartix() == move);
    shape.mValue = 99;

    RkDbFileMemFiler filer;
    EXPECT_EQ(shape.fileOut(&filer), Vand::eOk);
    EXPECT_EQ(utils.mVersion, 1);
    // object 34 + entity 2 + 31 + 10 + 1 + 4 + 4 + 2 + 4 + 10, graphics 2 + 256, shape 2, own 4
    EXPECT_EQ(filer.tell(), 34 + 68 + 258 + 2 + 4);

    filer.seek(0, 0);
    TestShape read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_TRUE(read.GetHvDbShapeMartix() == scale);
    EXPECT_TRUE(read.GetHvDbShapeEntityMartix() == move);
    EXPECT_EQ(read.mValue, 99);

    // A file without graphics-entity fields: the reader stops after the entity fields.
    TestBoxEntity plain;
    RkDbFileMemFiler plainFiler;
    plain.fileOut(&plainFiler);
    // Follows the plain entity's fields directly, with neither matrices nor a shape version
    // between, so it lands in mValue only if the reader skips both.
    plainFiler.writeInt32(1234);
    plainFiler.seek(0, 0);
    utils.mVersion = 0;
    TestShape old;
    EXPECT_EQ(old.fileIn(&plainFiler), Vand::eOk);
    EXPECT_EQ(old.mValue, 1234);
    EXPECT_TRUE(old.GetHvDbShapeMartix() == RkGeMatrix());
    // utils is a local variable, and the database lives until TearDown, so the pointer must be
    // taken back here.
    mDb->setGsUtil(nullptr);
}

TEST_F(EntityTest, WorldDrawAppliesTraitsInOrder) {
    RecordingWorldDraw draw;
    TestShape shape;
    shape.MaterialTextureTableRecordId(DbObjectId(5));
    draw.mTraits.setGeomNumAndparentEntity(2, &shape, 2);
    // The 7 comes from the shape's own drawing; the calls for material, matrices and outline made
    // after it don't change the result.
    EXPECT_EQ(shape.worldDraw(&draw), 7);
    EXPECT_EQ(draw.mGeometry.mCalls, (std::vector<std::string>{"box", "applyEntityMaterial", "setShapeMatrix",
                                                                 "endEntity", "drawOutline", "setEntityMatrix"}));
    EXPECT_EQ(draw.mTraits.materialId().asIntId(), 5);

    draw.mGeometry.mCalls.clear();
    // Turns on two more calls, setColor and setTransparency, which must fall between the shape's
    // matrix and endEntity.
    draw.mTraits.ApplyColorAndTrans(true);
    shape.worldDraw(&draw);
    EXPECT_EQ(draw.mGeometry.mCalls,
              (std::vector<std::string>{"box", "applyEntityMaterial", "setShapeMatrix", "setColor", "setTransparency",
                                        "endEntity", "drawOutline", "setEntityMatrix"}));

    // Other traits: the drawing alone, with its result.
    RkGiSubEntityTraits plainTraits;
    // These base-class traits lack what the graphics entity needs for its extra calls, so only the
    // shape's own box is expected.
    draw.mTraitsOverride = &plainTraits;
    draw.mGeometry.mCalls.clear();
    EXPECT_EQ(shape.worldDraw(&draw), 7);
    EXPECT_EQ(draw.mGeometry.mCalls, (std::vector<std::string>{"box"}));
    plainTraits.setColor(5);
    // The base class ignores the colour it is given.
    EXPECT_EQ(plainTraits.color(), 0);

    // A drawable that is not a graphics entity answers 0.
    draw.mTraitsOverride = nullptr;
    draw.mGeometry.mCalls.clear();
    TestBoxEntity entity;
    EXPECT_EQ(entity.worldDraw(&draw), 0);
    EXPECT_EQ(draw.mGeometry.mCalls, (std::vector<std::string>{"signBase"}));
}

TEST_F(EntityTest, BlockReferenceDrawsOnlyThePlacement) {
    RecordingWorldDraw draw;
    draw.mGeometry.mBlockReferenceResult = 1;
    HvDbBlockReference reference(RkGePoint(4, 5, 6), mModel->objectId());
    EXPECT_EQ(reference.subWorldDraw(&draw), 1);
    // Called through the drawable base, worldDraw still places the block once but answers 0;
    // called on the reference itself, below, it answers the geometry's 1.
    EXPECT_EQ(static_cast<RkGiDrawable&>(reference).worldDraw(&draw), 0);
    EXPECT_EQ(draw.mGeometry.mCalls, (std::vector<std::string>{"blockReference", "blockReference"}));
    EXPECT_EQ(reference.worldDraw(&draw), 1);
    EXPECT_EQ(reference.rotation(), 1.0);

    RkGeMatrix moved;
    moved.setTranslation(RkGeVector(10, 0, 0));
    reference.setBlockTransform(moved);
    // Position and placement now disagree on purpose, 7 against 10 in x. Only the position
    // survives filing, so the entity read back has a placement at 7.
    reference.setPosition(RkGePoint(7, 8, 9));
    EXPECT_TRUE(reference.blockTransform() == moved) << "setPosition leaves the placement";

    RkDbFileMemFiler filer;
    reference.fileOut(&filer);
    filer.seek(0, 0);
    HvDbBlockReference read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.position().y, 8);
    EXPECT_EQ(read.blockTableRecord(), mModel->objectId());
    EXPECT_EQ(read.blockTransform().translation().x, 7) << "rebuilt from the filed position";
}

TEST(RkEntityGraphInfoTest, PartsAreCutByCounts) {
    RkEntityGraphInfo info;
    for (int i = 0; i < 7; ++i) info.mVertices.append(RkGePoint(i, 0, 0));
    // Part numbers start at 1. With counts 3 and 4, part 2 starts at vertex 3 and covers the x
    // values 3 to 6.
    info.mVertexCounts.append(3);
    info.mVertexCounts.append(4);
    info.ResetGeoNum(2);
    KtArray<RkGePoint> part;
    info.GetGeoPointsArrbyNum(2, part);
    ASSERT_EQ(part.length(), 4);
    EXPECT_EQ(part[0].x, 3);
    EXPECT_EQ(part[3].x, 6);
    info.GetGeoPointsArrbyNum(3, part);
    EXPECT_EQ(part.length(), 4) << "a missing part leaves the output";

    for (int index : {0, 1, 2}) info.mIndices.append(index);
    // Indices count from the first vertex of their own part, so index 3 in part 2 is vertex 3 + 3
    // = 6, which is what mesh[5] shows.
    for (int index : {0, 1, 3}) info.mIndices.append(index);
    info.mIndexCounts.append(3);
    info.mIndexCounts.append(3);
    info.CreateMesh();
    // A second call appends to the mesh instead of rebuilding it: six points each time give
    // twelve.
    info.CreateMesh();
    KtArray<RkGePoint> mesh;
    info.GetMesh(mesh);
    ASSERT_EQ(mesh.length(), 12);
    EXPECT_EQ(mesh[5].x, 6);

    wchar_t* name = nullptr;
    EXPECT_FALSE(info.GetGeoImageNamebyNum(1, name));
    EXPECT_EQ(name, nullptr);
    info.SetGeoImageNamebyNum(1, L"a.jpg");
    ASSERT_TRUE(info.GetGeoImageNamebyNum(1, name));
    EXPECT_EQ(std::wstring(name), L"a.jpg");
    // A successful lookup hands the caller a new array to release; the failed one above left the
    // pointer null.
    delete[] name;

    KtArray<RkGePoint> outline;
    outline.append(RkGePoint(1, 1, 1));
    info.AddGeoOutlineData(RkGeMatrix(), outline);
    info.AddGeoOutlineData(RkGeMatrix(), outline);
    info.mTransforms.append(RkGeMatrix());
    EXPECT_FALSE(info.CheckDataValid());
    RkGeMatrix m;
    KtArray<RkGePoint> back;
    // Outlines are numbered from 1 as well, so 2 asks for the second one added, with its single
    // point.
    info.GetGeoOutLineData(2, back, m);
    EXPECT_EQ(back.length(), 1);
}

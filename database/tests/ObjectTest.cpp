/*
 * Checks how database objects notify reactors, queue themselves on close, keep graphics nodes,
 * hold extended data, file their fields and clone, along with result buffers, database ids and the
 * class cast. Recording reactors append to one shared event list that the fixture owns, so a test
 * can compare the order of calls across objects and databases. The fixture also lends an
 * application name buffer, under whose name extended data are stored. Filing tests compare a
 * memory filer's content with bytes built by hand, then rewind the filer and read the same bytes
 * into a fresh object.
 */
#include "MurovantexTestSupport.h"

#include "database/DbClassCast.h"
#include "database/DbHostApplicationServices.h"
#include "database/HvDbAppName.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbImpObject.h"
#include "database/RkDbObjectReactor.h"
#include "database/RkGsNode.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/resbuf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the notifications of object and database reactors, in order.
std::vector<std::string>* gEvents = nullptr;

// Writes each notification as text behind its own name, so that several reactors sharing the list
// can be told apart: reactor "a" hearing modified gives "a: modified".
class RecordingObjectReactor : public RkDbObjectReactor {
public:
    explicit RecordingObjectReactor(std::string name) : mName(std::move(name)) {}
    void erased(const RkDbObject*, int erasing) override { log("erased " + std::to_string(erasing)); }
    void openedForModify(const RkDbObject*) override { log("openedForModify"); }
    void modified(const RkDbObject*) override { log("modified"); }
    void objectClosed(DbObjectId id) override { log("objectClosed " + std::to_string(id.asIntId())); }

private:
    // The list pointer is used unchecked, so a reactor may be notified only between the fixture's
    // SetUp and TearDown.
    void log(const std::string& text) { gEvents->push_back(mName + ": " + text); }
    std::string mName;
};

// Shares the event list with the object reactors, which lets a test see whether the database or
// the object's reactors heard first.
class RecordingDatabaseReactor : public HvDbDatabaseReactor {
public:
    void objectModified(const HvDbDatabase*, const RkDbObject*) override { gEvents->push_back("db: objectModified"); }
};

// A scene node that records the changed marks it is told and its deletion.
class FakeNode : public RkGsNode {
public:
    explicit FakeNode(std::vector<int>* marks, int* deletions) : mMarks(marks), mDeletions(deletions) {}
    // Counts through the test's pointer, so the counter must be declared before whatever ends up
    // deleting the node.
    ~FakeNode() override { ++*mDeletions; }
    bool computeBounds(RkDbExtents&) override { return false; }
    bool blink() override { return false; }
    void* drawGraphBase() override { return nullptr; }
    int setAttributeChanged(int flag) override {
        // Keeps the flags in the order they arrive; a missing or extra mark shows up as a
        // different vector.
        mMarks->push_back(flag);
        return 0;
    }

private:
    std::vector<int>* mMarks;
    int* mDeletions;
};

// Lends its event list and name buffer to globals for the length of one test. Both are members, so
// each test starts with an empty list and a zeroed name.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEvents = &mEvents;
        hvdbSetAppNameField(mAppName);
    }
    void TearDown() override {
        // The globals must let go of the fixture's members before the fixture is destroyed, or the
        // next user would reach freed memory.
        hvdbSetAppNameField(nullptr);
        // A test's working database is a local of its body, so the host services must not keep
        // pointing to it for the next test.
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        gEvents = nullptr;
    }

    // Gives the object an identifier and the database, as a container does.
    static void place(RkDbObject& object, HvDbDatabase* db, int32_t id) {
        DbStub stub;
        stub.mId = id;
        stub.mObject = &object;
        object.objectId(&stub);
        // Set directly on the implementation, with no container taking part, so the object still
        // belongs to the test and can live on the stack.
        object.ImpObject()->mDatabase = db;
    }

    // A C-heap copy of a text for a 5005 buffer.
    static wchar_t* text(const wchar_t* value) { return rkResbufDupText(value); }

    // Stores `chain` as the extended data of `application` (the new-data protocol).
    static void storeXData(RkDbObject& object, const wchar_t* application, resbuf* chain) {
        // Registering comes first because it makes this the current application, the name under
        // which setXData() stores the chain.
        acdbRegApp(application);
        object.setXData(chain);
        // The caller's chain is released at once, so whatever a test later reads from the object
        // has to be the object's own copy.
        acutRelRb(chain);
    }

    std::vector<std::string> mEvents;
    wchar_t mAppName[kHvDbAppNameLength] = {};
};

// The values of a chain as text, for comparisons.
std::string describe(const resbuf* chain) {
    // Each buffer gives one entry, a letter for its type and then its value, joined by commas: a
    // short 7 followed by a long 70000 reads "s7,l70000". A null chain gives an empty text.
    std::string out;
    for (; chain; chain = chain->rbnext) {
        if (!out.empty()) out += ",";
        switch (chain->restype) {
            case kRbShort: out += "s" + std::to_string(chain->resval.rint); break;
            case kRbLong: out += "l" + std::to_string(chain->resval.rlong); break;
            case kRbPoint:
                // Points show only x and z, cut to whole numbers: (1, 2, 3) reads "p1/3", so a
                // wrong y would not be noticed here.
                out += "p" + std::to_string(static_cast<int>(chain->resval.rpoint[0])) + "/" +
                       std::to_string(static_cast<int>(chain->resval.rpoint[2]));
                break;
            case kRbString: {
                std::string narrow;
                // Each unit is narrowed to a char, which suits ASCII text only. A null string
                // gives a bare "t".
                for (const wchar_t* p = chain->resval.rstring; p && *p; ++p) narrow += static_cast<char>(*p);
                out += "t" + narrow;
                break;
            }
            // Other types show their code without a value, so a test that cares about the value
            // must look at the buffer itself.
            default: out += "?" + std::to_string(chain->restype); break;
        }
    }
    return out;
}

}  // namespace

TEST_F(ObjectTest, NewObjectStartsEmpty) {
    TestDbObject object;
    EXPECT_EQ(object.isErased(), 0);
    EXPECT_EQ(object.xData(), -1);
    EXPECT_TRUE(object.ownerId().isNull());
    EXPECT_EQ(object.gsNode(), nullptr);
    EXPECT_EQ(object.ImpObject()->mColor.ColorIndex(), 256);
    EXPECT_EQ(object.isPersistent(), 1);
    EXPECT_TRUE(object.id().isNull());
    EXPECT_EQ(object.subWorldDraw(nullptr), 1);
    EXPECT_EQ(object.worldDraw(nullptr), 0) << "only graphics entities answer their drawing result";
    // The number is kept as a signed 16-bit value: 0x12345 loses its upper bits and answers
    // 0x2345, while -2 fits and comes back unchanged.
    object.setXData(0x12345);
    EXPECT_EQ(object.xData(), 0x2345);
    object.setXData(-2);
    EXPECT_EQ(object.xData(), -2);
}

TEST_F(ObjectTest, EraseTwiceNotifiesOnce) {
    TestDbObject object;
    RecordingObjectReactor reactor("r");
    object.addReactor(&reactor);
    EXPECT_EQ(object.erase(1), Vand::eOk);
    // The second call reports the state and stops there, which is why the list below holds one
    // event and not two.
    EXPECT_EQ(object.erase(1), Vand::eWasErased);
    EXPECT_EQ(object.isErased(), 1);
    EXPECT_EQ(mEvents, (std::vector<std::string>{"r: erased 1"}));
    // The reactor was declared after the object and is destroyed before it, so it has to leave the
    // list or the object would hold a dangling pointer.
    object.removeReactor(&reactor);
}

TEST_F(ObjectTest, ReactorsHearInOrderAndTwiceWhenAddedTwice) {
    TestDbObject object;
    RecordingObjectReactor first("a");
    RecordingObjectReactor second("b");
    object.addReactor(&first);
    object.addReactor(&second);
    object.addReactor(&first);
    // A null reactor is ignored; the three events below come from the three real entries.
    object.addReactor(nullptr);
    object.modified(&object);
    EXPECT_EQ(mEvents, (std::vector<std::string>{"a: modified", "b: modified", "a: modified"}));

    mEvents.clear();
    // Removes one entry per call, the earliest match: a, b, a becomes b, a. The second "a" needs a
    // removal of its own at the end of the test.
    object.removeReactor(&first);
    object.objectClosed(DbObjectId(4));
    EXPECT_EQ(mEvents, (std::vector<std::string>{"b: objectClosed 4", "a: objectClosed 4"}));
    object.removeReactor(&first);
    object.removeReactor(&second);
}

TEST_F(ObjectTest, CloseAfterWriteTellsDatabaseThenReactorsAndQueuesEachTime) {
    BareDatabase db;
    // The database takes ownership of its reactors and deletes them, so this one is allocated and
    // never removed here.
    db.addReactor(new RecordingDatabaseReactor());
    TestDbObject object;
    place(object, &db, db.incIdCount());
    RecordingObjectReactor reactor("r");
    object.addReactor(&reactor);

    object.setOpenMode(KtDb::kForRead);
    // Closing after a read is silent: no events, and nothing is queued in the database.
    EXPECT_EQ(object.close(), Vand::eOk);
    EXPECT_TRUE(mEvents.empty());
    EXPECT_TRUE(db.ImpDatabase()->mClosedObjects.isEmpty());

    object.setOpenMode(KtDb::kForWrite);
    object.close();
    // Closing does not reset the open mode, so a second close without reopening counts as another
    // write: it notifies again and queues the same object a second time.
    object.close();
    EXPECT_EQ(mEvents, (std::vector<std::string>{"db: objectModified", "r: openedForModify", "db: objectModified",
                                                 "r: openedForModify"}));
    ASSERT_EQ(db.ImpDatabase()->mClosedObjects.length(), 2);
    EXPECT_EQ(db.ImpDatabase()->mClosedObjects[1], &object);
    EXPECT_TRUE(db.ImpDatabase()->hasPending());

    mEvents.clear();
    object.modified(&object);
    // Here the order is the reverse of close(): a direct modified() reaches the object's reactors
    // first and the database after them.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"r: modified", "db: objectModified"}));
    object.removeReactor(&reactor);
}

TEST_F(ObjectTest, CloseWithoutDatabaseUsesTheWorkingDatabaseOrNothing) {
    TestDbObject object;
    RecordingObjectReactor reactor("r");
    object.addReactor(&reactor);
    object.setOpenMode(KtDb::kForWrite);
    // With neither a database of its own nor a working one, the close still succeeds, but it
    // notifies nobody.
    EXPECT_EQ(object.close(), Vand::eOk);
    EXPECT_TRUE(mEvents.empty());

    BareDatabase working;
    dbHostApplicationServices()->setWorkingDatabase(&working);
    object.close();
    // Only the object's reactor is heard because the working database has no reactors. Its queue
    // holds one entry although close() ran twice, since the first close had no database to queue
    // in.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"r: openedForModify"}));
    EXPECT_EQ(working.ImpDatabase()->mClosedObjects.length(), 1);
    object.removeReactor(&reactor);
}

TEST_F(ObjectTest, GraphicsNodesAreKeptPerViewTaughtChangesAndDeleted) {
    std::vector<int> marks;
    int deletions = 0;
    {
        BareDatabase db;
        TestDbObject object;
        FakeNode* lonely = new FakeNode(&marks, &deletions);
        object.setGsNode(lonely);  // no database: nothing is stored
        EXPECT_EQ(object.gsNode(), nullptr);
        // A node that was not stored still belongs to the caller, here as well as for the second
        // node below.
        delete lonely;

        place(object, &db, 1);
        db.setCurViewName(L"main");
        FakeNode* first = new FakeNode(&marks, &deletions);
        object.setGsNode(first);
        EXPECT_EQ(object.gsNode(), first);
        FakeNode* second = new FakeNode(&marks, &deletions);
        object.setGsNode(second);  // the first node of a view stays
        EXPECT_EQ(object.gsNode(), first);
        delete second;
        db.setCurViewName(L"side");
        // Nodes are looked up under the current view name, so the node stored for "main" is not
        // seen from "side".
        EXPECT_EQ(object.gsNode(), nullptr);
        object.setGsNode(new FakeNode(&marks, &deletions));
        db.setCurViewName(L"main");
        object.setGsNode(nullptr);  // the caller deleted it: forgotten, not deleted again
        EXPECT_EQ(object.gsNode(), nullptr);
        // This must be an explicit delete: passing null made the object forget the node, so the
        // object will no longer free it.
        delete first;
        db.setCurViewName(L"side");

        marks.clear();
        object.assertWriteEnabled();
        // Only the "side" node is still stored, so exactly one mark is due. A second one would
        // mean that a refused or forgotten node is still listed.
        EXPECT_EQ(marks, (std::vector<int>{1}));
        // The three deletes made by the test itself were counted too. Starting again from zero
        // leaves only the deletion done when the object goes out of scope.
        deletions = 0;
    }
    EXPECT_EQ(deletions, 1) << "the object deletes the nodes it stores";
}

// ---- Result buffers and extended data -------------------------------------

TEST(ResbufTest, BuildListTakesPairsAndSkipsUnknownCodes) {
    struct Case {
        const char* what;
        resbuf* chain;
        std::string expected;
    };
    // Arguments are pairs of type code and value, ended by 0. An unknown code is skipped alone,
    // without a value: after 42, the 5010 is read as the next code and 9 as its value. Shorts keep
    // their low 16 bits, so 65537 becomes 1.
    const Case cases[] = {
        {"short and long", acutBuildList(5003, 7, 5010, 70000, 0), "s7,l70000"},
        {"unknown code passed over", acutBuildList(5003, 7, 42, 5010, 9, 0), "s7,l9"},
        {"low 16 bits", acutBuildList(5003, 65537, 0), "s1"},
        {"text and point", acutBuildList(5005, rkResbufDupText(L"abc"), 5009, 1.0, 2.0, 3.0, 0), "tabc,p1/3"},
        {"empty list", acutBuildList(0), ""},
        {"unknown first code", acutBuildList(42, 0), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.chain), c.expected) << c.what;
        // The expected length comes from the expected text: "s7,l70000" has one comma and so two
        // buffers. This holds as long as no text in a case contains a comma.
        EXPECT_EQ(acutRbLength(c.chain), c.expected.empty() ? 0 : static_cast<int>(std::count(
                                                                       c.expected.begin(), c.expected.end(), ',') + 1))
            << c.what;
        // Releasing answers 1 for an empty list as well, so callers need no null check.
        EXPECT_EQ(acutRelRb(c.chain), 1);
    }
    EXPECT_EQ(acutRelRb(nullptr), 1);
    EXPECT_EQ(acutRbLength(nullptr), 0);
    resbuf* fresh = acutNewRb(5005);
    EXPECT_EQ(fresh->rbnext, nullptr);
    EXPECT_EQ(fresh->resval.rstring, nullptr);
    acutRelRb(fresh);
}

TEST(ResbufTest, BuffersFileTheirValues) {
    resbuf* chain = acutBuildList(5003, -2, 5005, rkResbufDupText(L"abc"), 5010, -70000, 5009, 1.0, 2.0, 3.0, 0);
    resbuf* odd = acutNewRb(1071);
    odd->resval.rlong = 99;
    // Hangs the odd buffer behind the fourth one, which also hands it over: releasing the chain at
    // the end frees all five.
    chain->rbnext->rbnext->rbnext->rbnext = odd;
    RkDbFileMemFiler filer;
    for (const resbuf* b = chain; b; b = b->rbnext) rkFileOutResbuf(&filer, b);
    ByteBuilder expected;
    // A short is filed as 32 bits after its 16-bit type. A text is filed with two counts, first 32
    // and then 64 bits wide, and both include the closing zero: 4 for "abc".
    expected.i16(5003).i32(-2).i16(5005).u32(4).str(u"abc").i16(5010).i32(-70000);
    // The 1071 buffer adds its type and nothing else, so its 99 is lost and reads back as 0.
    expected.i16(5009).f64(1).f64(2).f64(3).i16(1071);
    EXPECT_EQ(contentOf(filer), expected.bytes());

    filer.seek(0, 0);
    resbuf* back = rkFileInResbufChain(&filer, 5);
    EXPECT_EQ(describe(back), "s-2,tabc,l-70000,p1/3,?1071");
    EXPECT_EQ(back->rbnext->rbnext->rbnext->rbnext->resval.rlong, 0) << "other types carry no value";
    acutRelRb(back);

    filer.seek(0, 0);
    // Six buffers are asked for where five were written. The answer is null and not the five that
    // could be read, so a caller never gets a partial chain.
    EXPECT_EQ(rkFileInResbufChain(&filer, 6), nullptr) << "a chain that runs out of data is not answered";
    acutRelRb(chain);
}

TEST_F(ObjectTest, ExtendedDataProtocol) {
    TestDbObject object;
    // New data: name buffer first, then the data.
    storeXData(object, L"APP", acutBuildList(5005, text(L"APP"), 5003, 1, 0));
    // The answer starts behind the name buffer: the object stores "tAPP,s1" and answers "s1".
    resbuf* stored = object.xData(L"APP");
    EXPECT_EQ(describe(stored), "s1");
    EXPECT_EQ(std::wstring(acedGetAppName()), L"APP");

    // Adding: append to the answered chain and hand it back; release what was passed.
    resbuf* tail = stored;
    while (tail->rbnext) tail = tail->rbnext;
    tail->rbnext = acutBuildList(5010, 2, 0);
    EXPECT_EQ(object.setXData(stored), 1);
    // The passed chain stays the caller's even though it began as the object's own answer. After
    // this release the object must still answer both buffers, so it cannot be sharing them.
    acutRelRb(stored);
    EXPECT_EQ(describe(object.xData(L"APP")), "s1,l2");
    EXPECT_EQ(describe(object.ImpObject()->mXData[L"APP"]), "tAPP,s1,l2");

    // Unrelated data under the same application keeps the first chain.
    storeXData(object, L"APP", acutBuildList(5010, 99, 0));
    // Without a leading name buffer, and not being the answered chain, the 99 is dropped and not
    // appended.
    EXPECT_EQ(describe(object.xData(L"APP")), "s1,l2");

    // New data with the name buffer replaces the whole chain.
    storeXData(object, L"APP", acutBuildList(5005, text(L"APP"), 5009, 4.0, 5.0, 6.0, 0));
    EXPECT_EQ(describe(object.xData(L"APP")), "p4/6");

    // A chain of the name alone answers null.
    storeXData(object, L"ONLY", acutBuildList(5005, text(L"ONLY"), 0));
    // Null covers both cases, an application stored with its name alone and one never stored, so
    // callers cannot tell them apart by the answer.
    EXPECT_EQ(object.xData(L"ONLY"), nullptr);
    EXPECT_EQ(object.xData(L"MISSING"), nullptr);
    EXPECT_EQ(object.setXData(static_cast<const resbuf*>(nullptr)), 1);

    // Without a document client the data go under the empty name.
    hvdbSetAppNameField(nullptr);
    TestDbObject other;
    resbuf* chain = acutBuildList(5003, 3, 5003, 4, 0);
    other.setXData(chain);
    acutRelRb(chain);
    // The first buffer is passed over whatever its type, since it stands where the name buffer
    // would be: of 3 and 4, only 4 is answered.
    EXPECT_EQ(describe(other.xData(L"")), "s4");
}

TEST_F(ObjectTest, ObjectFieldsAreFiledByteExact) {
    BareDatabase db;
    TestDbObject object(5);
    place(object, &db, 12);
    object.ImpObject()->mOwnerId.setFromIntId(3);
    object.ImpObject()->mLayerId.setFromIntId(4);
    object.setXData(-7);
    storeXData(object, L"b", acutBuildList(5005, text(L"b"), 5010, 9, 0));
    // Stored after "b" but expected before it in the bytes: applications are filed in name order,
    // which keeps the output independent of the order of the calls.
    storeXData(object, L"a", acutBuildList(5005, text(L"a"), 0));

    RkDbFileMemFiler filer;
    EXPECT_EQ(object.fileOut(&filer), Vand::eOk);
    ByteBuilder expected;
    // The fixed part: version 2, own id 12, owner 3, layer 4, the number -7 and the count of
    // applications, 2.
    expected.i16(2).i32(12).i32(3).i32(4).i16(-7).i16(2);
    // Each application files its name, its number of buffers and the buffers. The name buffer is
    // counted, so "a" has one buffer and "b" has two.
    expected.str(u"a").i16(1).i16(5005).u32(2).str(u"a");
    expected.str(u"b").i16(2).i16(5005).u32(2).str(u"b").i16(5010).i32(9);
    // Eight zero words close the object fields; the version and value after them belong to
    // TestDbObject.
    for (int i = 0; i < 8; ++i) expected.i16(0);
    expected.i16(1).i32(5);
    EXPECT_EQ(contentOf(filer), expected.bytes());

    filer.seek(0, 0);
    TestDbObject read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.objectId().asIntId(), 12);
    EXPECT_EQ(read.objectId().object(), &read) << "a read object names itself";
    EXPECT_EQ(read.ownerId().asIntId(), 3);
    EXPECT_TRUE(read.ownerId().isPtNULL());
    EXPECT_EQ(read.ImpObject()->mLayerId.asIntId(), 4);
    EXPECT_EQ(read.xData(), -7);
    EXPECT_EQ(read.mValue, 5);
    EXPECT_EQ(describe(read.ImpObject()->mXData[L"a"]), "ta");
    EXPECT_EQ(describe(read.ImpObject()->mXData[L"b"]), "tb,l9");
}

TEST_F(ObjectTest, OlderAndNewerObjectRecords) {
    ByteBuilder version1;
    // The object fields end after the 6 here. The 1 and 44 that follow are already the version and
    // value of TestDbObject, so reading version-2 parts from this record would swallow them.
    version1.i16(1).i32(8).i32(2).i32(3).i16(6).i16(1).i32(44);
    RkDbFileMemFiler filer;
    filer.loadMemFile(version1.bytes().data(), version1.bytes().size());
    TestDbObject read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.objectId().asIntId(), 8);
    EXPECT_EQ(read.xData(), 6);
    EXPECT_EQ(read.mValue, 44) << "a version-1 record has no extended data and no reserved words";

    ByteBuilder version3;
    version3.i16(3).i32(8);
    filer.loadMemFile(version3.bytes().data(), version3.bytes().size());
    TestDbObject newer;
    // The version is judged before anything else is taken, so the id 8 in the record never reaches
    // the object.
    EXPECT_EQ(newer.fileIn(&filer), Vand::eNewerVersion);
    EXPECT_TRUE(newer.objectId().isNull());

    // An application with no buffers is skipped; a repeated name keeps its first chain.
    ByteBuilder empties;
    // Three applications are announced, but only one ends up stored: x has no buffers, and the
    // second y comes too late. Skipped entries must still be read to their end, or the fields
    // after them would be read from the wrong place.
    empties.i16(2).i32(1).i32(0).i32(0).i16(-1).i16(3);
    empties.str(u"x").i16(0);
    empties.str(u"y").i16(1).i16(5003).i32(1);
    empties.str(u"y").i16(1).i16(5003).i32(2);
    for (int i = 0; i < 8; ++i) empties.i16(0);
    empties.i16(1).i32(0);
    filer.loadMemFile(empties.bytes().data(), empties.bytes().size());
    TestDbObject skipping;
    EXPECT_EQ(skipping.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(skipping.ImpObject()->mXData.count(L"x"), 0u);
    EXPECT_EQ(describe(skipping.ImpObject()->mXData[L"y"]), "s1");

    // A record cut inside its extended data fails the filer.
    std::vector<uint8_t> cut(empties.bytes().begin(), empties.bytes().begin() + 40);
    // The fixed part takes 18 bytes and x takes 14, so y starts at 32. Byte 40 falls right behind
    // its 64-bit text count, which promises two units that are not there.
    filer.loadMemFile(cut.data(), cut.size());
    TestDbObject truncated;
    EXPECT_EQ(truncated.fileIn(&filer), Vand::eInvalidInput);
}

TEST_F(ObjectTest, CloneCarriesFieldsButNoIdentity) {
    BareDatabase db;
    TestDbObject source(17);
    place(source, &db, 9);
    source.ImpObject()->mOwnerId.setFromIntId(2);
    source.ImpObject()->mLayerId.setFromIntId(3);
    storeXData(source, L"APP", acutBuildList(5005, text(L"APP"), 5003, 5, 0));

    // The second round shows that cloning leaves the source as it was and that a deleted clone
    // takes nothing of the source with it.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<HvRxObject> copy(source.clone());
        TestDbObject* clone = TestDbObject::cast(copy.get());
        ASSERT_NE(clone, nullptr);
        // Id and database stay behind because they place one particular object. Owner and layer
        // are fields and come along as ids.
        EXPECT_TRUE(clone->objectId().isNull());
        EXPECT_EQ(clone->database(), nullptr);
        EXPECT_EQ(clone->ownerId().asIntId(), 2);
        EXPECT_EQ(clone->ImpObject()->mLayerId.asIntId(), 3);
        EXPECT_EQ(clone->mValue, 17);
        EXPECT_EQ(describe(clone->ImpObject()->mXData[L"APP"]), "tAPP,s5");
    }
    // Copying an object onto itself must succeed too.
    EXPECT_EQ(source.copyFrom(&source), Vand::eOk);
}

TEST_F(ObjectTest, PropertiesCopyKeepsTheTargetsOwnApplications) {
    TestDbObject source;
    TestDbObject target;
    storeXData(source, L"A", acutBuildList(5005, text(L"A"), 5003, 1, 0));
    storeXData(source, L"B", acutBuildList(5005, text(L"B"), 5003, 2, 0));
    storeXData(target, L"B", acutBuildList(5005, text(L"B"), 5003, 3, 0));
    // Only applications the target lacks are added: A arrives with 1, while B keeps the target's 3
    // and not the source's 2.
    target.ImpObject()->copyXDataFrom(*source.ImpObject());
    EXPECT_EQ(describe(target.xData(L"A")), "s1");
    EXPECT_EQ(describe(target.xData(L"B")), "s3");
}

TEST(DatabaseBasicsTest, IdsAndReactorsOfADatabase) {
    BareDatabase db;
    EXPECT_EQ(db.incIdCount(), 1);
    EXPECT_EQ(db.incIdCount(), 2);
    HvDbDatabaseReactor* kept = new HvDbDatabaseReactor();
    HvDbDatabaseReactor* owned = new HvDbDatabaseReactor();
    db.addReactor(kept);
    db.addReactor(owned);
    db.addReactor(owned);
    EXPECT_EQ(db.ImpDatabase()->firstReactor(), kept);
    db.removeReactor(kept);
    // The remaining list holds the same reactor twice, so the first entry is now that one.
    EXPECT_EQ(db.ImpDatabase()->firstReactor(), owned);
    delete kept;  // the database deletes `owned` once although it is listed twice
}

// The read's down-cast answers what the class's own cast answers: the object
// itself for its own class and for a class it derives from, null for any
// other class, for an object without a registered class and for null.
TEST(DbClassCastTest, AnswersAsTheClassCast) {
    HvDbLayerTableRecord layer;
    HvDbBlockTableRecord block;
    TestTableRecord record;
    TestNotAnObject other;
    // Its class record is the root's: none.
    struct Unregistered : HvRxObject {
    } unregistered;
    struct Case {
        const char* name;
        const HvRxObject* object;
        const void* asLayer;
        const void* asBlock;
        const void* asRecord;
    };
    // Each row gives the expected answer per target class. The block record passes as itself and
    // as a symbol table record, but not as a layer record, which is a sibling and not a parent.
    const Case cases[] = {
        {"layer record", &layer, &layer, nullptr, &layer},
        {"block record", &block, nullptr, &block, &block},
        {"another table record", &record, nullptr, nullptr, &record},
        {"no database object", &other, nullptr, nullptr, nullptr},
        {"no registered class", &unregistered, nullptr, nullptr, nullptr},
        {"null", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<const void*>(hvdbCast<HvDbLayerTableRecord>(c.object)), c.asLayer);
        EXPECT_EQ(static_cast<const void*>(hvdbCast<HvDbBlockTableRecord>(c.object)), c.asBlock);
        EXPECT_EQ(static_cast<const void*>(hvdbCast<HvDbSymbolTableRecord>(c.object)), c.asRecord);
        // The table above fixes the expected addresses; these checks also tie hvdbCast to each
        // class's own cast(), so neither can change without the other.
        EXPECT_EQ(hvdbCast<HvDbLayerTableRecord>(c.object), HvDbLayerTableRecord::cast(c.object));
        EXPECT_EQ(hvdbCast<HvDbBlockTableRecord>(c.object), HvDbBlockTableRecord::cast(c.object));
        EXPECT_EQ(hvdbCast<HvDbSymbolTableRecord>(c.object), HvDbSymbolTableRecord::cast(c.object));
    }
}

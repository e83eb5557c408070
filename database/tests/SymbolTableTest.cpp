/*
 * Tests symbol tables through the fixture's table, which holds id 1 in a bare database, so that
 * the first record added gets id 2. The cases add records, look them up by name or by id number,
 * and check the status together with the record or pointer handed back. Later cases write tables
 * to a filer, compare the result with bytes laid out by hand or with the original records, and
 * read it into a fresh table. Records that are added come from new and are left to the table.
 */
#include "MurovantexTestSupport.h"

#include "database/DbIdSearch.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/RkDbImpObject.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "runtime/HvRxClass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A table that belongs to a database, with id 1.
class SymbolTableTest : public ::testing::Test {
protected:
    // Ties the table to the database before a test body runs: add takes the next id from there and
    // fails with eNoDatabase on a table without one.
    void SetUp() override {
        mTable.ImpObject()->mDatabase = &mDb;
        DbStub stub;
        stub.mId = mDb.incIdCount();
        stub.mObject = &mTable;
        mTable.objectId(&stub);
    }

    // Declared before the table so that it is destroyed after it, as the table points to it.
    BareDatabase mDb;
    TestTable mTable;
};

std::vector<std::wstring> namesOf(const HvDbSymbolTable& table) {
    std::vector<std::wstring> names;
    for (int32_t i = 0; i < table.records().length(); ++i) names.emplace_back(table.records()[i]->name());
    return names;
}

}  // namespace

TEST_F(SymbolTableTest, EmptyTable) {
    EXPECT_FALSE(mTable.has(L"x"));
    HvDbSymbolTableRecord* record = nullptr;
    EXPECT_EQ(mTable.getAt(L"x", record, KtDb::kForRead), Vand::eKeyNotFound);
    DbObjectId id(3);
    // An empty table has nothing to resolve against and says so, unlike a filled one, which
    // answers eRelevanceNotFound for an id it lacks.
    EXPECT_EQ(mTable.relevance(id), Vand::eNothingToDo);
    HvDbSymbolTableIterator* iterator = nullptr;
    mTable.newIterator(iterator);
    std::unique_ptr<HvDbSymbolTableIterator> owned(iterator);
    iterator->start();
    EXPECT_TRUE(iterator->done());
}

TEST_F(SymbolTableTest, NamesCompareWithoutAsciiCase) {
    auto* first = new TestTableRecord(L"Abc");
    EXPECT_EQ(mTable.add(first), Vand::eOk);
    EXPECT_EQ(first->objectId().asIntId(), 2);
    EXPECT_EQ(first->ownerId().asIntId(), 1);
    EXPECT_EQ(mDb.ImpDatabase()->mAppendedRecords.length(), 1);

    // The clashing record can live on the stack because a refused add does not take it over. The
    // refusal also clears the id passed in, 77 here, and gives the record none.
    TestTableRecord clash(L"aBC");
    DbObjectId id(77);
    EXPECT_EQ(mTable.add(id, &clash), Vand::eDuplicateRecordName);
    EXPECT_TRUE(id.isNull());
    EXPECT_TRUE(clash.objectId().isNull());

    auto* accented = new TestTableRecord(L"Ä");
    auto* lower = new TestTableRecord(L"ä");
    EXPECT_EQ(mTable.add(accented), Vand::eOk);
    EXPECT_EQ(mTable.add(lower), Vand::eOk) << "letters outside ASCII must match exactly";

    HvDbSymbolTableRecord* found = nullptr;
    EXPECT_EQ(mTable.getAt(L"ABC", found, KtDb::kForWrite), Vand::eOk);
    EXPECT_EQ(found, first);
    EXPECT_EQ(found->openMode(), KtDb::kForWrite);

    TestTableRecord orphan(L"x");
    TestTable detached;
    EXPECT_EQ(detached.add(&orphan), Vand::eNoDatabase);
}

TEST_F(SymbolTableTest, ErasedRecordsAndReAdding) {
    auto* old = new TestTableRecord(L"L");
    mTable.add(old);
    old->erase(1);
    EXPECT_FALSE(mTable.has(L"L"));
    auto* replacement = new TestTableRecord(L"l");
    EXPECT_EQ(mTable.add(replacement), Vand::eOk);
    HvDbSymbolTableRecord* found = nullptr;
    // The erased record comes first in the list and matches the name, so it hides the live
    // replacement behind it. The last argument true accepts erased records, which returns the old
    // one.
    EXPECT_EQ(mTable.getAt(L"L", found, KtDb::kForRead), Vand::eRecordErased);
    EXPECT_EQ(mTable.getAt(L"L", found, KtDb::kForRead, true), Vand::eOk);
    EXPECT_EQ(found, old);

    // The same record added twice is listed twice and destroyed once.
    EXPECT_EQ(mTable.add(replacement), Vand::eOk);
    EXPECT_EQ(mTable.records().length(), 3);

    HvDbSymbolTableIterator* iterator = nullptr;
    mTable.newIterator(iterator, true, true);
    std::unique_ptr<HvDbSymbolTableIterator> owned(iterator);
    // The list holds old, replacement and replacement again; the iterator leaves out the erased
    // one and counts both listings of the other, which gives 2.
    EXPECT_EQ(iterator->length(), 2);
    EXPECT_EQ(iterator->seek(old), Vand::eRecordNotFound);
    HvDbSymbolTableRecord* none = nullptr;
    // After the failed seek no record is current. Positions count from 0, so 1 is the last of two
    // and 2 is past the end.
    EXPECT_EQ(iterator->getRecord(none), Vand::eOutOfRange);
    EXPECT_EQ(iterator->seekto(1), Vand::eOk);
    EXPECT_EQ(iterator->seekto(2), Vand::eOutOfRange);
}

// A table of hundreds of records, as a layer table of a geological model:
// every record's id resolves to that record, ids beside them to nothing, and
// a null record is never taken into the list.
TEST_F(SymbolTableTest, RelevanceFindsEveryRecordOfALargeTable) {
    EXPECT_EQ(mTable.add(static_cast<HvDbSymbolTableRecord*>(nullptr)), Vand::eInvalidInput);
    constexpr int kRecords = 300;
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(mTable.add(new TestTableRecord((L"r" + std::to_wstring(i)).c_str())), Vand::eOk);
    }
    ASSERT_EQ(mTable.records().length(), kRecords);
    for (int32_t i = 0; i < kRecords; ++i) {
        const HvDbSymbolTableRecord* record = mTable.records()[i];
        // Built from the number alone, the id has no object yet; relevance finds the record and
        // sets the pointer in it.
        DbObjectId id(record->objectId().asIntId());
        ASSERT_EQ(mTable.relevance(id), Vand::eRelevanceReplaced) << i;
        EXPECT_EQ(id.object(), record) << i;
    }
    const int32_t first = mTable.records()[0]->objectId().asIntId();
    const int32_t last = mTable.records()[kRecords - 1]->objectId().asIntId();
    for (int32_t missing : {first - 1, last + 1, last + 1000}) {
        DbObjectId id(missing);
        EXPECT_EQ(mTable.relevance(id), Vand::eRelevanceNotFound) << missing;
        EXPECT_TRUE(id.isPtNULL());
    }
}

// A large table looked up by id as it changes: records added after the
// first lookups, records that came with ids lower than the ones before them
// (the list's ids no longer rise: the search misses some ids), one with the
// id of another, the same record listed twice, and the list emptied. At
// every stage each id answers what the search over the list as it stands
// answers.
TEST_F(SymbolTableTest, RelevanceAnswersAsTheSearchWhileTheTableChanges) {
    std::vector<std::unique_ptr<TestTableRecord>> unlisted;
    auto addNamed = [this](int count) {
        for (int i = 0; i < count; ++i) {
            const std::wstring name = L"n" + std::to_wstring(mTable.records().length());
            ASSERT_EQ(mTable.add(new TestTableRecord(name.c_str())), Vand::eOk);
        }
    };
    // The record gets its id before the add, which keeps it instead of drawing a new one from the
    // database.
    auto addWithId = [this](int32_t id) {
        auto* record = new TestTableRecord((L"id" + std::to_wstring(id)).c_str());
        DbStub stub;
        stub.mId = id;
        stub.mObject = record;
        record->objectId(&stub);
        ASSERT_EQ(mTable.add(record), Vand::eOk);
    };
    struct Stage {
        const char* what;
        std::function<void()> change;
    };
    const Stage stages[] = {
        {"forty records with rising ids", [&] {
             // Ids below theirs stay unused, for records that come with one.
             for (int i = 0; i < 60; ++i) mDb.incIdCount();
             // The table took id 1 and the loop used up 2 to 61, so these records get 62 to 101.
             addNamed(40);
         }},
        {"ten more after the first lookups", [&] { addNamed(10); }},
        // The search over the list now starts among these and misses the records before them.
        {"more records with ids below the others", [&] {
             // Positions 0 to 49 hold ids 62 to 111, and 50 to 109 now get 2 to 61, so the order
             // breaks at position 50.
             for (int32_t id = 2; id < 62; ++id) addWithId(id);
         }},
        {"records with rising ids after them", [&] { addNamed(20); }},
        {"a record with the id of one before it", [&] { addWithId(mTable.records()[10]->objectId().asIntId()); }},
        {"a record listed twice", [&] { mTable.add(mTable.records()[3]); }},
        {"the list emptied", [&] {
             for (int32_t i = 0; i < mTable.records().length(); ++i) {
                 auto* record = static_cast<TestTableRecord*>(mTable.records()[i]);
                 bool known = false;
                 // The record listed twice must get a single owner, or it would be deleted twice
                 // when unlisted goes out of scope. Taking the records over is needed because the
                 // clearing below does not delete them.
                 for (const auto& kept : unlisted) known = known || kept.get() == record;
                 if (!known) unlisted.emplace_back(record);
             }
             mTable.ClearArrayNoFree();
         }},
        {"records again", [&] { addNamed(30); }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        stage.change();
        const KtArray<HvDbSymbolTableRecord*>& records = mTable.records();
        for (int32_t sought = 1; sought < 200; ++sought) {
            DbObjectId id(sought);
            const Vand::ErrorStatus status = mTable.relevance(id);
            if (records.isEmpty()) {
                EXPECT_EQ(status, Vand::eNothingToDo) << sought;
                continue;
            }
            // The reference is the search itself, not whether the id is listed: where the broken
            // order makes the search miss a listed record, relevance has to answer
            // eRelevanceNotFound as well. Where two records share an id, it must return the same
            // one as the search.
            const int32_t expected = hvdbFindIndexById(records, 0, records.length() - 1, sought);
            if (expected < 0) {
                EXPECT_EQ(status, Vand::eRelevanceNotFound) << sought;
                EXPECT_TRUE(id.isPtNULL()) << sought;
            } else {
                EXPECT_EQ(status, Vand::eRelevanceReplaced) << sought;
                EXPECT_EQ(id.object(), records[expected]) << sought;
            }
        }
    }
}

TEST_F(SymbolTableTest, RelevanceCases) {
    for (const wchar_t* name : {L"a", L"b", L"c"}) mTable.add(new TestTableRecord(name));  // ids 2, 3, 4
    struct Case {
        int32_t id;
        bool resolved;
        Vand::ErrorStatus expected;
    };
    // 3 is the second record added, b. 9 was not given out, 1 belongs to the table and not to a
    // record, and 0 is refused as input.
    for (const Case& c : {Case{3, false, Vand::eRelevanceReplaced}, Case{9, false, Vand::eRelevanceNotFound},
                          Case{0, false, Vand::eInvalidInput}, Case{1, false, Vand::eRelevanceNotFound}}) {
        DbObjectId id(c.id);
        EXPECT_EQ(mTable.relevance(id), c.expected) << c.id;
        if (c.expected == Vand::eRelevanceReplaced) {
            EXPECT_EQ(std::wstring(static_cast<HvDbSymbolTableRecord*>(id.object())->name()), L"b");
            EXPECT_EQ(mTable.relevance(id), Vand::eNothingToDo);
        } else {
            EXPECT_TRUE(id.isPtNULL());
        }
    }
}

TEST_F(SymbolTableTest, FramesAreFiledByteExactAndReadBack) {
    auto* record = new TestTableRecord(L"名称");
    mTable.add(record);
    // 127 characters of two bytes make 254, which leaves room for the closing zero in the 256-byte
    // name field: the longest name that fits.
    mTable.add(new TestTableRecord(std::wstring(127, L'n').c_str()));
    RkDbFileMemFiler filer;
    mTable.fileOut(&filer);
    ByteBuilder header;
    // The header takes 20 bytes here, 16 in the loop and 4 for the record count, 40 in all.
    header.i16(1).i16(2).i32(1).i32(0).i32(0).i16(-1).i16(0);
    for (int i = 0; i < 8; ++i) header.i16(0);
    header.u32(0);
    EXPECT_EQ(contentOf(filer), header.bytes()) << "nothing is written without save-all or saved flags";

    mTable.SavedAll(true);
    RkDbFileMemFiler all;
    mTable.fileOut(&all);
    std::vector<uint8_t> bytes = contentOf(all);
    // The class name has 15 letters but takes 16 two-byte units after 8 bytes, so 40. With the
    // version, the other 34 header bytes and the name this makes 332 per record.
    const size_t recordBytes = (8 + 16 * 2) + 2 + 34 + 256;
    ASSERT_EQ(bytes.size(), header.bytes().size() + 2 * recordBytes);
    // The first name starts at 40 + 40 + 2 + 34 = 116. Characters are stored low byte first, so
    // 0x540D appears as 0D 54, and offset 4 follows the two characters.
    const size_t nameAt = header.bytes().size() + 40 + 2 + 34;
    EXPECT_EQ(bytes[nameAt], 0x0D);  // 名 = U+540D
    EXPECT_EQ(bytes[nameAt + 1], 0x54);
    EXPECT_EQ(bytes[nameAt + 4], 0);

    all.seek(0, 0);
    BareDatabase other;
    TestTable read;
    read.ImpObject()->mDatabase = &other;
    EXPECT_EQ(read.fileIn(&all), Vand::eOk);
    EXPECT_EQ(namesOf(read), (std::vector<std::wstring>{L"名称", std::wstring(127, L'n')}));
    EXPECT_EQ(read.records()[1]->objectId().asIntId(), 3);
    EXPECT_EQ(other.ImpDatabase()->mAppendedRecords.length(), 2);
}

TEST_F(SymbolTableTest, UnknownOrForeignRecordClassesStopTheRead) {
    for (const char16_t* className : {u"NoSuchClass", u"TestDbObject"}) {
        mTable.SavedAll(true);
        RkDbFileMemFiler filer;
        ByteBuilder bytes;
        bytes.i16(1).i16(2).i32(1).i32(0).i32(0).i16(-1).i16(0);
        for (int i = 0; i < 8; ++i) bytes.i16(0);
        // The count promises three records: the first is well formed, the second names the class
        // under test.
        bytes.u32(3);
        bytes.str(u"TestTableRecord").i16(1).i16(2).i32(5).i32(1).i32(0).i16(-1).i16(0);
        for (int i = 0; i < 8; ++i) bytes.i16(0);
        std::vector<uint8_t> name(256, 0);
        name[0] = 'a';
        bytes.raw(name);
        bytes.str(className);
        // The padding leaves enough data behind the class name, so the class and not a short file
        // ends the read; the record before it stays in the table.
        bytes.raw(std::vector<uint8_t>(600, 0));
        filer.loadMemFile(bytes.bytes().data(), bytes.bytes().size());
        TestTable read;
        EXPECT_EQ(read.fileIn(&filer), Vand::eUnregisteredClass);
        EXPECT_EQ(namesOf(read), (std::vector<std::wstring>{L"a"}));
    }

    // A count the data cannot hold is refused before anything is made.
    ByteBuilder huge;
    huge.i16(1).i16(2).i32(1).i32(0).i32(0).i16(-1).i16(0);
    for (int i = 0; i < 8; ++i) huge.i16(0);
    huge.u32(0xFFFFFFFFu);
    RkDbFileMemFiler filer;
    filer.loadMemFile(huge.bytes().data(), huge.bytes().size());
    TestTable read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eInvalidInput);
    EXPECT_TRUE(read.records().isEmpty());
}

TEST_F(SymbolTableTest, BlockRecordsFileVersion3AndReadVersion2) {
    HvDbBlockTable blocks;
    blocks.ImpObject()->mDatabase = &mDb;
    auto* record = new HvDbBlockTableRecord();
    record->setName(L"B");
    record->setOrigin(RkGePoint(1, 2, 3));
    record->setIsUnloaded(true);
    record->setPathName(L"p");
    record->setBlockInsertUnits(KtDb::kUnitsFeet);
    blocks.add(record);
    auto* entity = new TestShape();
    entity->mValue = 5;
    record->appendDbEntity(entity);
    // Placed between two shapes so that the version 2 read below has to skip it and still reach
    // the last one.
    auto* stranger = new TestBoxEntity();
    record->appendDbEntity(stranger);
    auto* last = new TestShape();
    last->mValue = 6;
    record->appendDbEntity(last);

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    RkDbHvbFiler filer;
    filer.controller()->mFile = file;
    blocks.SavedAll(true);
    EXPECT_EQ(blocks.fileOut(&filer), Vand::eOk);
    // Writing and reading share one file position, and the C library requires a seek between the
    // two.
    std::fseek(file, 0, SEEK_SET);
    HvDbBlockTable read;
    read.ImpObject()->mDatabase = &mDb;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    HvDbBlockTableRecord* back = nullptr;
    ASSERT_EQ(read.getAt(L"b", back, KtDb::kForRead), Vand::eOk);
    EXPECT_EQ(back->origin().z, 3);
    EXPECT_TRUE(back->isUnloaded());
    EXPECT_EQ(back->blockInsertUnits(), KtDb::kUnitsMiles) << "insert units are not filed";
    EXPECT_TRUE(back->entities().isEmpty()) << "version 3 files no entities";

    // Version 2 with its entities inline; an entity of a class that is not
    // registered is skipped by its data.
    std::fclose(file);
    file = std::tmpfile();
    filer.controller()->mFile = file;
    filer.writeInt16(2);
    record->fileOutFields02(&filer);
    std::fseek(file, 0, SEEK_SET);
    // The class goes after the writing and before the reading, so the file names a class that
    // cannot be found; rxInit below brings it back for later tests.
    deleteHvRxClass(TestBoxEntity::gpDesc);
    TestBoxEntity::gpDesc = nullptr;
    HvDbBlockTableRecord version2;
    version2.ImpObject()->mDatabase = &mDb;
    EXPECT_EQ(version2.fileIn(&filer), Vand::eOk);
    TestBoxEntity::rxInit();
    // Value 6 in second place shows that the read resumed at the right byte after the skipped
    // entity, and no bytes remain.
    ASSERT_EQ(version2.entities().length(), 2);
    EXPECT_EQ(static_cast<TestShape*>(version2.entities()[1])->mValue, 6);
    EXPECT_EQ(filer.remainingBytes(), 0);
    std::fclose(file);

    RkDbFileMemFiler memory;
    EXPECT_EQ(record->fileOutFields02(&memory), Vand::eInvalidInput);
}

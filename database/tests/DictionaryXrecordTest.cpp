/*
 * Checks named dictionaries and the records stored in them: ordering, lookup, ownership, iteration
 * and the bytes they file. Objects take their identifiers from the dictionary's database in the
 * order they are added, and belong to the dictionary until they are removed. The filing tests
 * write to a memory filer or load bytes put together by hand, then read into a fresh object and
 * look at what arrived. The record tests build chains with acutBuildList; a record copies the
 * chain it is given, so the test releases its own.
 */
#include "MurovantexTestSupport.h"

#include "database/HvDbDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbDictionaryIterator.h"
#include "database/HvDbXrecord.h"
#include "database/RkDbImpObject.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/resbuf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A dictionary that belongs to a database, with ids handed out from it.
class DictionaryTest : public ::testing::Test {
protected:
    // Without a database behind it the dictionary would have nowhere to take identifiers from, and
    // the tests below count on them starting at 1.
    void SetUp() override { mDictionary.ImpObject()->mDatabase = &mDb; }

    // The pointer answered is only for looking at: the dictionary owns the object, and a test may
    // delete it only after removing it.
    TestDbObject* add(const wchar_t* name, int32_t value) {
        auto* object = new TestDbObject(value);
        DbObjectId id;
        EXPECT_EQ(mDictionary.setAt(name, object, id), Vand::eOk);
        EXPECT_EQ(id.object(), object);
        return object;
    }

    // Declared before the dictionary so that it is destroyed after it, since the dictionary points
    // to it.
    BareDatabase mDb;
    HvDbDictionary mDictionary;
};

std::vector<std::wstring> namesOf(const HvDbDictionary& dictionary) {
    std::vector<std::wstring> names;
    for (const auto& entry : dictionary.entries()) names.push_back(entry.first);
    return names;
}

}  // namespace

TEST_F(DictionaryTest, NamesAreCaseSensitiveAndOrderedByCodeUnits) {
    add(L"b", 1);
    add(L"a", 2);
    add(L"A", 3);
    // Upper case comes first because the order is by code unit: A is 65, a is 97 and b is 98.
    EXPECT_EQ(namesOf(mDictionary), (std::vector<std::wstring>{L"A", L"a", L"b"}));
    EXPECT_TRUE(mDictionary.has(L"A"));
    EXPECT_FALSE(mDictionary.has(L"B"));
    RkDbObject* found = nullptr;
    EXPECT_EQ(mDictionary.getAt(L"b", found, KtDb::kForWrite), Vand::eOk);
    EXPECT_EQ(static_cast<TestDbObject*>(found)->mValue, 1);
    EXPECT_EQ(found->openMode(), KtDb::kForWrite);
    // Identifiers follow the order of adding, not of names: "b" was added first and has 1, though
    // it sorts last.
    EXPECT_EQ(found->objectId().asIntId(), 1);
    EXPECT_EQ(found->database(), &mDb);
}

TEST_F(DictionaryTest, ATakenNameKeepsTheFirstObject) {
    add(L"x", 1);
    // The dictionary does not take an object whose name is in use, even though setAt answers eOk,
    // so the test has to keep ownership.
    auto second = std::make_unique<TestDbObject>(2);
    DbObjectId id;
    EXPECT_EQ(mDictionary.setAt(L"x", second.get(), id), Vand::eOk);
    EXPECT_EQ(id.asIntId(), 2) << "the refused object still got an identifier";
    RkDbObject* found = nullptr;
    mDictionary.getAt(L"x", found, KtDb::kForRead);
    EXPECT_EQ(static_cast<TestDbObject*>(found)->mValue, 1);
    EXPECT_EQ(mDictionary.setAt(L"y", nullptr, id), Vand::eInvalidInput);
}

TEST_F(DictionaryTest, LookupsAndRemovals) {
    TestDbObject* object = add(L"k", 5);
    RkDbObject* untouched = object;
    DbObjectId id(99);
    EXPECT_EQ(mDictionary.getAt(L"missing", untouched, KtDb::kForRead), Vand::eKeyNotFound);
    // A failed lookup leaves its output as it was, both the object pointer here and the identifier
    // 99 below.
    EXPECT_EQ(untouched, object);
    EXPECT_EQ(mDictionary.getAt(L"missing", id), Vand::eKeyNotFound);
    EXPECT_EQ(id.asIntId(), 99);
    EXPECT_EQ(mDictionary.getAt(L"k", id), Vand::eOk);
    EXPECT_EQ(id.asIntId(), 1);

    EXPECT_EQ(mDictionary.remove(L"k", id), Vand::eOk);
    std::unique_ptr<TestDbObject> owned(object);  // the caller owns a removed object
    EXPECT_EQ(owned->mValue, 5);
    EXPECT_EQ(mDictionary.remove(L"k"), Vand::eKeyNotFound);
}

TEST_F(DictionaryTest, IteratorWrapsToTheStartAfterTheLast) {
    add(L"c", 3);
    add(L"a", 1);
    add(L"b", 2);
    std::unique_ptr<HvDbDictionaryIterator> iterator(mDictionary.newIterator());
    RkDbObject* object = nullptr;
    std::vector<int32_t> seen;
    do {
        ASSERT_EQ(iterator->getObject(object, KtDb::kForRead), Vand::eOk);
        // next() answers false on the step that wraps round, so this loop visits each entry once
        // and leaves the iterator on "a" again. That is why done() is still false afterwards; it
        // is true only for the empty dictionary below.
        seen.push_back(static_cast<TestDbObject*>(object)->mValue);
    } while (iterator->next());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(iterator->done());
    iterator->getObject(object, KtDb::kForRead);
    EXPECT_EQ(static_cast<TestDbObject*>(object)->mValue, 1);

    HvDbDictionary empty;
    std::unique_ptr<HvDbDictionaryIterator> none(empty.newIterator());
    EXPECT_TRUE(none->done());
    EXPECT_EQ(none->getObject(object, KtDb::kForRead), Vand::eOutOfRange);
    EXPECT_FALSE(none->next());
}

TEST_F(DictionaryTest, FilesEntriesInNameOrderAndReadsThemBack) {
    add(L"b", 20);
    add(L"a", 10);
    DbStub self;
    // Gives the dictionary itself the identifier 7, which has to appear in its own object fields
    // in the file.
    self.mId = 7;
    self.mObject = &mDictionary;
    mDictionary.objectId(&self);

    RkDbFileMemFiler filer;
    EXPECT_EQ(mDictionary.fileOut(&filer), Vand::eOk);
    // The fields each object files ahead of its own data: 2 + 3 * 4 + 2 * 2 + 8 * 2 = 34 bytes.
    auto objectFields = [](ByteBuilder& b, int32_t id) {
        b.i16(2).i32(id).i32(0).i32(0).i16(-1).i16(0);
        for (int i = 0; i < 8; ++i) b.i16(0);
    };
    ByteBuilder expected;
    expected.i16(1);
    objectFields(expected, 7);
    // The number of entries, followed for each by its name, its class name, its object fields and
    // its own data. Name order puts "a" first with identifier 2, because it was added second.
    expected.u16(2);
    expected.str(u"a").str(u"TestDbObject");
    objectFields(expected, 2);
    expected.i16(1).i32(10);
    expected.str(u"b").str(u"TestDbObject");
    objectFields(expected, 1);
    expected.i16(1).i32(20);
    EXPECT_EQ(contentOf(filer), expected.bytes());

    filer.seek(0, 0);
    BareDatabase other;
    HvDbDictionary read;
    read.ImpObject()->mDatabase = &other;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(namesOf(read), (std::vector<std::wstring>{L"a", L"b"}));
    RkDbObject* a = nullptr;
    read.getAt(L"a", a, KtDb::kForRead);
    // The identifier comes from the file: numbered afresh, the first entry read would have got 1
    // instead of 2.
    EXPECT_EQ(a->objectId().asIntId(), 2);
    EXPECT_EQ(a->objectId().object(), a);
    EXPECT_EQ(a->database(), &other);
    EXPECT_EQ(static_cast<TestDbObject*>(a)->mValue, 10);
}

TEST_F(DictionaryTest, ClassesThatAreUnknownOrNoDatabaseObjectStopTheRead) {
    for (const char16_t* className : {u"NoSuchClass", u"TestNotAnObject", u"HvRxImpDictionary"}) {
        ByteBuilder bytes;
        bytes.i16(1).i16(2).i32(1).i32(0).i32(0).i16(-1).i16(0);
        for (int i = 0; i < 8; ++i) bytes.i16(0);
        // The first entry is complete and readable, so that the failure falls on the class name of
        // the second.
        bytes.u16(2).str(u"first").str(u"TestDbObject").i16(2).i32(2).i32(0).i32(0).i16(-1).i16(0);
        for (int i = 0; i < 8; ++i) bytes.i16(0);
        bytes.i16(1).i32(3);
        bytes.str(u"second").str(className);
        RkDbFileMemFiler filer;
        filer.loadMemFile(bytes.bytes().data(), bytes.bytes().size());
        HvDbDictionary read;
        // All three names give the same error, whether the class is not known at all or is known
        // but no database object.
        EXPECT_EQ(read.fileIn(&filer), Vand::eUnregisteredClass);
        EXPECT_EQ(namesOf(read), (std::vector<std::wstring>{L"first"})) << "entries read so far stay";
    }
}

TEST_F(DictionaryTest, TruncatedEntriesAreNotKept) {
    add(L"a", 1);
    add(L"b", 2);
    RkDbFileMemFiler filer;
    mDictionary.fileOut(&filer);
    const std::vector<uint8_t> whole = contentOf(filer);
    // The file ends with the four-byte value of "b", so cutting three bytes leaves one of them:
    // "a" is whole and "b" breaks off inside its last field.
    const std::vector<uint8_t> bytes(whole.begin(), whole.end() - 3);
    filer.loadMemFile(bytes.data(), bytes.size());
    HvDbDictionary read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eInvalidInput);
    EXPECT_EQ(namesOf(read), (std::vector<std::wstring>{L"a"}));
}

TEST(XrecordTest, ChainRoundTripsAndIsReplaced) {
    HvDbXrecord record;
    // The text must be a C-heap copy, because acutRelRb frees it with the chain; a literal passed
    // directly would be freed too.
    resbuf* chain = acutBuildList(5005, rkResbufDupText(L"<xml/>"), 5003, 4, 5010, 5, 0);
    // The chain is passed by reference, so it must not be null, which acutBuildList answers when
    // the first type code is 0 or unknown.
    EXPECT_EQ(record.setFromRbChain(*chain), Vand::eOk);
    acutRelRb(chain);
    chain = acutBuildList(5003, 1, 0);
    record.setFromRbChain(*chain);  // the chain it replaces is released
    acutRelRb(chain);
    chain = acutBuildList(5005, rkResbufDupText(L"<xml/>"), 5003, 4, 5010, 5, 0);
    record.setFromRbChain(*chain);
    acutRelRb(chain);

    RkDbFileMemFiler filer;
    EXPECT_EQ(record.fileOut(&filer), Vand::eOk);
    std::vector<uint8_t> bytes = contentOf(filer);
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(bytes[0], 1);
    // A leading 2 bytes and 34 bytes of object fields put the count at offset 36.
    EXPECT_EQ(bytes[36], 3) << "the buffer count follows the object fields";

    filer.seek(0, 0);
    HvDbXrecord read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    resbuf* readChain = nullptr;
    EXPECT_EQ(read.rbChain(readChain), Vand::eOk);
    ASSERT_EQ(acutRbLength(readChain), 3);
    EXPECT_EQ(std::wstring(readChain->resval.rstring), L"<xml/>");
    EXPECT_EQ(readChain->rbnext->resval.rint, 4);
    EXPECT_EQ(readChain->rbnext->rbnext->resval.rlong, 5);

    // Reading a record of no buffers keeps the chain.
    HvDbXrecord emptyRecord;
    RkDbFileMemFiler emptyFiler;
    emptyRecord.fileOut(&emptyFiler);
    emptyFiler.seek(0, 0);
    EXPECT_EQ(read.fileIn(&emptyFiler), Vand::eOk);
    read.rbChain(readChain);
    // The three buffers read earlier are still there, so a count of 0 in the file does not clear a
    // record that is being reused.
    EXPECT_EQ(acutRbLength(readChain), 3);

    HvDbXrecordIterator iterator(&read);
    EXPECT_TRUE(iterator.done());
    EXPECT_EQ(iterator.curRestype(), 1);
}

TEST(XrecordTest, ProjectDataProtocol) {
    BareDatabase db;
    HvDbDictionary named;
    named.ImpObject()->mDatabase = &db;
    DbObjectId id;
    RkDbObject* found = nullptr;
    ASSERT_EQ(named.getAt(L"RkStratahub", found, KtDb::kForWrite), Vand::eKeyNotFound);
    auto* hub = new HvDbDictionary();
    // The hub goes into the outer dictionary before anything is put into the hub, because this
    // step connects it to the database its own entries are numbered from.
    named.setAt(L"RkStratahub", hub, id);
    auto* record = new HvDbXrecord();
    hub->setAt(L"ViewPoint", record, id);
    resbuf* chain = acutBuildList(5005, rkResbufDupText(L"<view/>"), 0);
    record->setFromRbChain(*chain);
    acutRelRb(chain);

    // From here on everything is fetched again by name, as a reader of the project would do,
    // instead of through the pointers kept from writing.
    ASSERT_EQ(named.getAt(L"RkStratahub", found, KtDb::kForWrite), Vand::eOk);
    RkDbObject* xrecord = nullptr;
    ASSERT_EQ(static_cast<HvDbDictionary*>(found)->getAt(L"ViewPoint", xrecord, KtDb::kForRead), Vand::eOk);
    resbuf* data = nullptr;
    HvDbXrecord::cast(xrecord)->rbChain(data);
    EXPECT_EQ(std::wstring(data->resval.rstring), L"<view/>");
    // The hub took 1 and the record 2, so the nested dictionary numbers from the same database as
    // the outer one.
    EXPECT_EQ(xrecord->objectId().asIntId(), 2);
}

// Xrecord texts of the drawing and extended-data texts of its objects.
#include "ViewerDocumentTest.h"

#include "database/HvDbAppName.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbXrecord.h"
#include "database/RkDbEntity.h"
#include "database/resbuf.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The helpers look into the database directly instead of going through the functions under test,
// so a writer and a reader that share the same mistake cannot hide it from each other.
class TextRecordsTest : public ViewerDocumentTest {
protected:
    // The texts of the object's extended data of `application`, after the name.
    static std::vector<std::wstring> storedValues(const DbObjectId& id, const wchar_t* application) {
        // An object that does not open and an object without data for the application both give an
        // empty list.
        std::vector<std::wstring> values;
        RkDbObject* object = id.object();
        for (const resbuf* value = object ? object->xData(application) : nullptr; value; value = value->rbnext) {
            // The string member is read only from values of type kRbString. Others leave a
            // placeholder, so their place and count still show in a comparison.
            values.push_back(value->restype == kRbString ? value->resval.rstring : L"<not text>");
        }
        return values;
    }
    // The dictionary entry of the viewer's dictionary, or null.
    static RkDbObject* viewerRecord(HvDbDatabase* db, const wchar_t* name) {
        // Each failed step ends in null and nothing is created on the way. That lets a test look
        // at the state before and after ReadXrecordText, which does create a missing record.
        HvDbDictionary* named = nullptr;
        RkDbObject* dictionary = nullptr;
        RkDbObject* record = nullptr;
        if (db->getNamedObjectsDictionary(named, KtDb::kForRead) != Vand::eOk) return nullptr;
        if (named->getAt(kViewerDictionary, dictionary, KtDb::kForRead) != Vand::eOk) return nullptr;
        // The cast gives null when the entry under the viewer's name is not a dictionary.
        auto* records = HvDbDictionary::cast(dictionary);
        if (!records || records->getAt(name, record, KtDb::kForRead) != Vand::eOk) return nullptr;
        return record;
    }
};

// The two texts differ only in a Chinese character, so the test also notices a loss of characters
// outside ASCII, both in memory and in the saved file. The second record checks that entries of
// one dictionary do not overwrite each other.
TEST_F(TextRecordsTest, XrecordWrittenTwiceKeepsTheSecondTextThroughSaveAndReload) {
    EXPECT_EQ(WriteXrecordText(L"<Project Name=\"一\"/>", kViewerDictionary, L"Construct"), 1);
    EXPECT_EQ(WriteXrecordText(L"<Project Name=\"二\"/>", kViewerDictionary, L"Construct"), 1);
    EXPECT_EQ(WriteXrecordText(L"<ViewPoints/>", kViewerDictionary, L"ViewPoint"), 1);
    EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"Construct"), L"<Project Name=\"二\"/>");

    const std::wstring path = TextOfPath(mRoot / "records.hvb");
    ASSERT_EQ(testWorkingDatabase()->saveAs(path.c_str()), Vand::eOk);
    HvDbDatabase reloaded(false, false);
    ASSERT_EQ(reloaded.readFile(path.c_str()), Vand::eOk);
    // The database is passed explicitly here; without that argument the functions use the working
    // database, which still holds the same texts and would hide a failed reload.
    EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"Construct", &reloaded), L"<Project Name=\"二\"/>");
    EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"ViewPoint", &reloaded), L"<ViewPoints/>");
}

TEST_F(TextRecordsTest, MissingRecordReadsEmptyAndIsLeftBehindEmpty) {
    EXPECT_EQ(viewerRecord(testWorkingDatabase(), L"RoamXml"), nullptr);
    // Reading has a side effect: the missing record is created with a null chain, and the caller
    // gets an empty text.
    EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"RoamXml"), L"");
    auto* record = HvDbXrecord::cast(viewerRecord(testWorkingDatabase(), L"RoamXml"));
    ASSERT_NE(record, nullptr);
    resbuf* chain = nullptr;
    record->rbChain(chain);
    EXPECT_EQ(chain, nullptr);
    // A later write finds it.
    WriteXrecordText(L"roam", kViewerDictionary, L"RoamXml");
    EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"RoamXml"), L"roam");
}

// A name already taken by an object that is no dictionary makes the write return 0 and the read
// return an empty text. Neither replaces the object found there.
TEST_F(TextRecordsTest, EntriesOfAnotherClassAreLeftAlone) {
    HvDbDictionary* named = nullptr;
    ASSERT_EQ(testWorkingDatabase()->getNamedObjectsDictionary(named, KtDb::kForWrite), Vand::eOk);
    DbObjectId id;
    named->setAt(L"NotADictionary", new HvDbXrecord(), id);
    EXPECT_EQ(WriteXrecordText(L"lost", L"NotADictionary", L"Construct"), 0);
    EXPECT_EQ(ReadXrecordText(L"NotADictionary", L"Construct"), L"");
}

TEST_F(TextRecordsTest, AppendedTextsFormAChainAndTheLastOneIsRead) {
    DbObjectId box = addTestBox();
    std::wstring text = L"unchanged";
    // GetEntityXDataText clears the caller's text when it finds nothing, whereas ReadXDataText,
    // tested below, leaves it as it was.
    EXPECT_FALSE(GetEntityXDataText(box, L"ID", text));
    EXPECT_EQ(text, L"");

    EXPECT_TRUE(SetEntityXDataText(box, L"ID", L"first"));
    EXPECT_EQ(storedValues(box, L"ID"), (std::vector<std::wstring>{L"first"}));
    // A second write appends instead of replacing, so the chain grows from {first} to {first,
    // second}, and reading takes the last text.
    EXPECT_TRUE(SetEntityXDataText(box, L"ID", L"second"));
    EXPECT_EQ(storedValues(box, L"ID"), (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_TRUE(GetEntityXDataText(box, L"ID", text));
    EXPECT_EQ(text, L"second");

    // Other applications are kept apart.
    EXPECT_TRUE(SetEntityXDataText(box, L"名称", L"墙"));
    EXPECT_TRUE(GetEntityXDataText(box, L"名称", text));
    EXPECT_EQ(text, L"墙");
    EXPECT_TRUE(GetEntityXDataText(box, L"ID", text));
    EXPECT_EQ(text, L"second");
}

TEST_F(TextRecordsTest, ReadXDataTextLeavesTheTextWithoutDataAndReadsOnlyTexts) {
    DbObjectId box = addTestBox();
    RkDbObject* object = box.object();
    ASSERT_NE(object, nullptr);
    std::wstring text = L"unchanged";
    EXPECT_FALSE(ReadXDataText(object, L"ID", text));
    EXPECT_EQ(text, L"unchanged");

    // A chain from a file may hold values that are no text.
    acdbRegApp(L"ID");
    // The list is made of pairs of type and value and ends with 0. Its first string names the
    // application, which has to be registered before setXData accepts the data.
    resbuf* chain = acutBuildList(kRbString, rkResbufDupText(L"ID"), kRbString, rkResbufDupText(L"guid"), kRbLong, 7,
                                  kRbShort, 3, 0);
    object->setXData(chain);
    // The chain still belongs to the test after setXData, so it is released here, and the read
    // below works on what the object stored.
    acutRelRb(chain);
    // The values after the name are "guid", 7 and 3. The result is the last text, not the last
    // value, so the two numbers are passed over.
    EXPECT_TRUE(ReadXDataText(object, L"ID", text));
    EXPECT_EQ(text, L"guid");
}

TEST_F(TextRecordsTest, NullAndErasedObjectsDoNotOpen) {
    std::wstring text = L"old";
    EXPECT_FALSE(GetEntityXDataText(DbObjectId(), L"ID", text));
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(SetEntityXDataText(DbObjectId(), L"ID", L"x"));

    DbObjectId box = addTestBox();
    // The id itself stays non-null after the erase, so this takes another path than the null id
    // above: the object exists but cannot be opened for the write.
    cDeldDbGet(testIdArray({box}));
    EXPECT_FALSE(SetEntityXDataText(box, L"ID", L"x"));
    EXPECT_EQ(AppendXDataText(nullptr, L"ID", L"x"), 0);
}

}  // namespace

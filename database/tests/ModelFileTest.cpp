#include "DatabaseFakes.h"
#include "MurovantexTestSupport.h"
#include "ThreadCount.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbAppName.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseServices.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbIterator.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbXrecord.h"
#include "database/KtLogger.h"
#include "database/RkDbImpObject.h"
#include "database/filer/HvDbModelFile.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "database/resbuf.h"
#include "platform/os/tests/FileSizeLimit.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <limits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The views below record into this world; the tests read the views themselves.
FakeGraphicsWorld gViewWorld;

// A view of the recording graphics objects with a known camera: eye (1,2,3),
// target (4,5,6), up (0,0,1) and centre (7,8,9).
class CameraView : public FakeView {
public:
    CameraView() : FakeView(&gViewWorld) {
        eyePoint = RkGePoint(1, 2, 3);
        targetPoint = RkGePoint(4, 5, 6);
        up = RkGeVector(0, 0, 1);
        centre = RkGePoint(7, 8, 9);
    }
};

// A view that starts with an all-zero camera, to see what a read sets.
class ReaderView : public FakeView {
public:
    ReaderView() : FakeView(&gViewWorld) {}
};

RkGsView* gView = nullptr;
RkGsView* currentTestView() { return gView; }
std::vector<HvDbDatabase*> gUpdated;
void recordUpdate(HvDbDatabase* db) { gUpdated.push_back(db); }

std::vector<uint8_t> fieldsOf(const RkDbObject& object) {
    RkDbFileMemFiler filer;
    object.fileOutFields(&filer);
    return contentOf(filer);
}

// `data` as a zlib stream at `level` (9 as the model file writes it).
std::vector<uint8_t> deflated(const std::vector<uint8_t>& data, int level = 9) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

// How one record of a hand-made file is laid out.
enum class Form { Raw, Version2, Version1, Version3 };

// Stores `chain` as the xrecord "Construct" of the dictionary "RkStratahub"
// in the named-objects dictionary, where the program keeps a project's
// classification.
void addConstructRecord(HvDbDatabase& db, resbuf* chain) {
    HvDbDictionary* named = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(named, KtDb::kForWrite), Vand::eOk);
    auto* hub = new HvDbDictionary();
    DbObjectId id;
    named->setAt(L"RkStratahub", hub, id);
    auto* construct = new HvDbXrecord();
    hub->setAt(L"Construct", construct, id);
    construct->setFromRbChain(*chain);
    acutRelRb(chain);
}

// The chain of that xrecord as read back, or null when it is not there.
resbuf* constructRecord(HvDbDatabase& db) {
    HvDbDictionary* named = nullptr;
    db.getNamedObjectsDictionary(named, KtDb::kForRead);
    RkDbObject* hub = nullptr;
    if (!named || named->getAt(L"RkStratahub", hub, KtDb::kForRead) != Vand::eOk) return nullptr;
    RkDbObject* construct = nullptr;
    if (HvDbDictionary::cast(hub)->getAt(L"Construct", construct, KtDb::kForRead) != Vand::eOk) return nullptr;
    resbuf* data = nullptr;
    HvDbXrecord::cast(construct)->rbChain(data);
    return data;
}

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("murovantex-model-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        hvdbDatabaseServices().currentView = &currentTestView;
        gView = nullptr;
    }
    void TearDown() override {
        hvdbDatabaseServices().currentView = nullptr;
        gView = nullptr;
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        fs::remove_all(mFolder);
    }

    std::wstring path(const char* name) const { return (mFolder / name).wstring(); }

    // The start of a current file up to the tables section.
    static ByteBuilder header(bool compressed) {
        ByteBuilder b;
        b.str(u"RKMUROVANTEX VER02").i16(1).i16(1);
        b.str(compressed ? u"CompressFlags:YES" : u"CompressFlags:NO");
        b.i16(0).i16(1).i16(1).i16(0);
        return b;
    }

    // The tables section of a new database (block, layer, texture and
    // material tables, the dictionary and the reserved words).
    std::vector<uint8_t> tablesSection() {
        HvDbImpDatabase* imp = mSource.ImpDatabase();
        RkDbFileMemFiler filer;
        filer.writeInt16(0);
        imp->mBlockTable->SavedAll(true);
        imp->mLayerTable->SavedAll(true);
        imp->mTextureTable->SavedAll(true);
        imp->mMaterialTextureTable->SavedAll(true);
        imp->mBlockTable->fileOutFields(&filer);
        imp->mLayerTable->fileOutFields(&filer);
        imp->mTextureTable->fileOutFields(&filer);
        imp->mMaterialTextureTable->fileOutFields(&filer);
        filer.writeInt16(1);
        imp->mDictionary->fileOutFields(&filer);
        for (int i = 0; i < 6; ++i) filer.writeInt16(0);
        return contentOf(filer);
    }

    // An entity of the source database (owner "*Model3D", layer "0").
    TestModelEntity* sourceEntity(int32_t value) {
        auto* entity = new TestModelEntity(value, RkGePoint(value, 0, 0));
        mSource.addKtDbEntity(entity);
        return entity;
    }

    static void record(ByteBuilder& b, const std::u16string& className, const std::vector<uint8_t>& data, Form form) {
        b.str(className).i32(static_cast<int32_t>(data.size()));
        if (form == Form::Raw) {
            b.raw(data);
            return;
        }
        std::vector<uint8_t> packed = deflated(data);
        if (form == Form::Version1) {
            b.i16(1).i16(0).i16(0).i32(static_cast<int32_t>(packed.size())).raw(packed).i16(0).i16(0);
            return;
        }
        b.i16(form == Form::Version3 ? 3 : 2).i32(static_cast<int32_t>(packed.size())).raw(packed);
    }

    // A view section of kind 3 without view points.
    static void viewSection(ByteBuilder& b, int32_t counter) {
        for (int i = 0; i < 6; ++i) b.f64(i);
        b.i16(3).i32(0).i32(0).i32(0).i32(counter);
    }

    fs::path mFolder;
    HvDbDatabase mSource;
};

TEST_F(ModelFileTest, WriterBytesFollowTheLayout) {
    HvDbDatabase db;
    const std::wstring file = path("empty.hvb");
    ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);
    EXPECT_TRUE(db.getFileFlags());
    std::vector<uint8_t> bytes = readFileBytes(file);

    std::vector<uint8_t> expected = header(true).bytes();
    ASSERT_EQ(expected.size(), 102u);
    expected.push_back(0);
    expected.push_back(0);
    ASSERT_GE(bytes.size(), 104u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 104), expected);

    // Tables, then the object section with no records, then the view
    // section without view points: 48 + 2 + 12 + 4 bytes.
    std::vector<uint8_t> tables = tablesSection();
    ASSERT_EQ(bytes.size(), 102 + tables.size() + 4 + 66);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 102, bytes.begin() + 102 + tables.size()), tables);
    ByteBuilder objects;
    objects.i16(0).u16(0);
    const auto objectsAt = bytes.begin() + 102 + static_cast<std::ptrdiff_t>(tables.size());
    EXPECT_EQ(std::vector<uint8_t>(objectsAt, objectsAt + 4), objects.bytes());
    ByteBuilder tail;
    tail.i16(3).i32(0).i32(0).i32(0).i32(7);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 18, bytes.end()), tail.bytes());

    // With a current view its four points come before the lights: 96 bytes more.
    CameraView view;
    gView = &view;
    ASSERT_EQ(db.save(), Vand::eOk);
    std::vector<uint8_t> withView = readFileBytes(file);
    ASSERT_EQ(withView.size(), bytes.size() + 96);
    ByteBuilder points;
    points.i16(3);
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.0, 0.0, 1.0, 7.0, 8.0, 9.0}) points.f64(v);
    const size_t kindAt = withView.size() - 16 - 96 - 2;
    EXPECT_EQ(std::vector<uint8_t>(withView.begin() + kindAt, withView.begin() + kindAt + 98), points.bytes());
}

TEST_F(ModelFileTest, ModelsRoundTripWithExtendedDataDictionaryAndLights) {
    HvDbDatabase db;
    auto* first = new TestModelEntity(11, RkGePoint(1, 2, 3));
    auto* erased = new TestModelEntity(12, RkGePoint(0, 0, 0));
    auto* light = new TestModelEntity(13, RkGePoint(-4, 5, 6));
    db.addKtDbEntity(first);
    db.addKtDbEntity(erased);
    db.addKtDbEntity(light);
    erased->erase();
    wchar_t appName[kHvDbAppNameLength] = {};
    hvdbSetAppNameField(appName);
    acdbRegApp(L"RkStratahub");
    resbuf* xdata = acutBuildList(5005, rkResbufDupText(L"RkStratahub"), 5003, 42, 5005, rkResbufDupText(L"井"), 0);
    first->setXData(xdata);
    acutRelRb(xdata);
    hvdbSetAppNameField(nullptr);

    addConstructRecord(db, acutBuildList(5005, rkResbufDupText(L"<construct/>"), 5010, 7, 0));
    DbObjectId lightId = light->objectId();
    db.SetMainLight(lightId);
    db.SetBackLight(first->objectId());
    const int32_t counter = db.incIdCount();

    struct Case {
        const char* name;
        bool withView;
    };
    for (const Case& c : {Case{"plain.hvb", false}, Case{"viewed.hvp", true}}) {
        SCOPED_TRACE(c.name);
        CameraView view;
        gView = c.withView ? &view : nullptr;
        const std::wstring file = path(c.name);
        ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);

        ReaderView readerView;
        gView = c.withView ? &readerView : nullptr;
        HvDbDatabase back(false, false);
        ASSERT_EQ(back.readFile(file.c_str()), Vand::eOk);
        EXPECT_EQ(std::wstring(back.originalFileName()), file);
        EXPECT_TRUE(back.getFileFlags());
        EXPECT_EQ(back.approxNumObjects(), 2) << "the erased entity is neither counted nor written";
        EXPECT_EQ(modelValues(back), (std::vector<int32_t>{11, 13}));
        EXPECT_EQ(back.incIdCount(), counter + 1);
        EXPECT_EQ(back.getMainLight(), lightId);
        ASSERT_NE(back.getMainLight().object(), nullptr) << "the light id names the entity read";
        EXPECT_EQ(back.getMainLight().object()->objectId(), lightId);
        EXPECT_EQ(back.getBackLight(), first->objectId());
        EXPECT_TRUE(back.getSuppLight().isNull());
        EXPECT_EQ(back.extmin().x, -4.0);
        EXPECT_EQ(back.extmax().z, 7.0);
        if (c.withView) {
            EXPECT_EQ(readerView.setViews, 1);
            EXPECT_EQ(readerView.centre.x, 7.0);
            EXPECT_EQ(readerView.targetPoint.y, 5.0);
            EXPECT_EQ(readerView.eyePoint.z, 3.0);
            EXPECT_EQ(readerView.up.z, 1.0);
        }

        auto* firstBack = TestModelEntity::cast(modelSpace(back)->entities()[0]);
        EXPECT_EQ(firstBack->mAt.y, 2.0);
        EXPECT_EQ(firstBack->database(), &back);
        EXPECT_EQ(firstBack->ownerId().object(), modelSpace(back));
        const resbuf* written = first->ImpObject()->mXData[L"RkStratahub"];
        const resbuf* read = firstBack->ImpObject()->mXData[L"RkStratahub"];
        ASSERT_NE(written, nullptr);
        int buffers = 0;
        for (; written && read; written = written->rbnext, read = read->rbnext, ++buffers) {
            EXPECT_TRUE(rkResbufEqual(written, read)) << "buffer " << buffers;
        }
        EXPECT_EQ(written, nullptr);
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(buffers, 3);

        const resbuf* data = constructRecord(back);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::wstring(data->resval.rstring), L"<construct/>");
    }

    gView = nullptr;

    // An empty database round-trips its tables, counter and lights too.
    HvDbDatabase empty;
    const std::wstring emptyFile = path("empty.hvb");
    ASSERT_EQ(empty.saveAs(emptyFile.c_str()), Vand::eOk);
    HvDbDatabase emptyBack;
    ASSERT_EQ(emptyBack.readFile(emptyFile.c_str()), Vand::eOk);
    EXPECT_EQ(emptyBack.approxNumObjects(), 0);
    EXPECT_NE(modelSpace(emptyBack), nullptr);
    EXPECT_EQ(emptyBack.clayer().asIntId(), 7);
    EXPECT_EQ(emptyBack.incIdCount(), 8);
}

// A project's classification record of 60 000 components holds a text of
// some 19 Mi UTF-16 units: the file the program saves with it opens whole
// and gives the text back unchanged (a fixed bound of 16 Mi units refused
// it). A text announced longer than the bytes that follow is still refused.
TEST_F(ModelFileTest, AnXrecordTextLongerThanSixteenMebiUnitsReadsBackWhole) {
    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(1, RkGePoint(0, 0, 0)));
    std::wstring text(16u * 1024u * 1024u, L'x');
    text += L"<工程/>";
    addConstructRecord(db, acutBuildList(5005, rkResbufDupText(text.c_str()), 0));
    const std::wstring file = path("long-text.hvp");
    ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);

    HvDbDatabase back(false, false);
    ASSERT_EQ(back.readFile(file.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(back), std::vector<int32_t>{1});
    const resbuf* data = constructRecord(back);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->resval.rstring, nullptr);
    EXPECT_TRUE(data->resval.rstring == text) << "the text read back differs";

    // The same file cut inside the text is refused, and the model read stays.
    std::string bytes;
    {
        std::ifstream in(std::filesystem::path(file), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = bytes.find(std::string("<\0\xE5\x5D", 4));  // "<工" in UTF-16LE
    ASSERT_NE(at, std::string::npos);
    const std::wstring cut = path("long-text-cut.hvp");
    std::ofstream(std::filesystem::path(cut), std::ios::binary).write(bytes.data(), std::streamsize(at));
    EXPECT_NE(back.readFile(cut.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(back), std::vector<int32_t>{1});
}

TEST_F(ModelFileTest, RecordFormsAndUnknownClasses) {
    std::vector<uint8_t> tables = tablesSection();
    TestModelEntity* one = sourceEntity(1);
    TestModelEntity* two = sourceEntity(2);
    TestDbObject notAnEntity(5);
    std::vector<uint8_t> unknownData(37, 0xAB);

    struct Case {
        const char* name;
        bool compressed;
        Form second;
    };
    const Case cases[] = {
        {"uncompressed", false, Form::Raw},
        {"compressed, version 2", true, Form::Version2},
        {"compressed, version 1", true, Form::Version1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Form form = c.compressed ? Form::Version2 : Form::Raw;
        ByteBuilder b = header(c.compressed);
        b.raw(tables).i16(0).u16(4);
        record(b, u"NoSuchClass", unknownData, form);
        record(b, u"TestModelEntity", fieldsOf(*one), form);
        record(b, u"TestDbObject", fieldsOf(notAnEntity), c.second);
        record(b, u"TestModelEntity", fieldsOf(*two), c.second);
        viewSection(b, 40);
        const std::wstring file = path("forms.hvb");
        writeFileBytes(file, b.bytes());

        HvDbDatabase db;
        ASSERT_EQ(db.readFile(file.c_str()), Vand::eOk);
        EXPECT_EQ(db.getFileFlags(), c.compressed);
        EXPECT_EQ(db.approxNumObjects(), 4);
        EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(db.incIdCount(), 41);
    }
}

TEST_F(ModelFileTest, RecordClassNamesAreReadAsTheirTextHoweverTheyAreFiled) {
    std::vector<uint8_t> tables = tablesSection();
    // A name filed with a larger count than its text needs: the text ends at its NUL.
    auto paddedName = [](ByteBuilder& b, const std::u16string& text, const std::u16string& afterNul) {
        b.u64(text.size() + 1 + afterNul.size());
        for (char16_t unit : text) b.u16(unit);
        b.u16(0);
        for (char16_t unit : afterNul) b.u16(unit);
    };
    auto entityData = [&](int32_t value) { return fieldsOf(*sourceEntity(value)); };
    TestDbObject notAnEntity(5);

    ByteBuilder b = header(true);
    b.raw(tables).i16(0).u16(8);
    record(b, u"TestModelEntity", entityData(1), Form::Version2);
    paddedName(b, u"TestModelEntity", u"XYZ");
    {
        ByteBuilder rest;
        record(rest, u"", entityData(2), Form::Version2);
        // The record without its (empty) name: the padded name above stands for it.
        b.raw(std::vector<uint8_t>(rest.bytes().begin() + 10, rest.bytes().end()));
    }
    record(b, u"TestModelEntitz", std::vector<uint8_t>(12, 0xCD), Form::Version2);
    record(b, u"TestDbObject", fieldsOf(notAnEntity), Form::Version2);
    record(b, u"TestModelEntity", entityData(5), Form::Version2);
    record(b, u"NoSuchClass", std::vector<uint8_t>(7, 0xAB), Form::Version2);
    record(b, u"TestDbObject", fieldsOf(notAnEntity), Form::Version2);
    record(b, u"TestModelEntity", entityData(8), Form::Version2);
    viewSection(b, 60);
    const std::wstring file = path("names.hvb");
    writeFileBytes(file, b.bytes());

    HvDbDatabase db;
    ASSERT_EQ(db.readFile(file.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 2, 5, 8}));
}

TEST_F(ModelFileTest, NewerObjectsAreDroppedAndARecordVersionThreeRefusesTheFile) {
    std::vector<uint8_t> tables = tablesSection();
    TestModelEntity* one = sourceEntity(1);
    TestModelEntity* newer = sourceEntity(2);
    newer->mVersion = 2;
    TestModelEntity* three = sourceEntity(3);

    ByteBuilder b = header(true);
    b.raw(tables).i16(0).u16(3);
    record(b, u"TestModelEntity", fieldsOf(*one), Form::Version2);
    record(b, u"TestModelEntity", fieldsOf(*newer), Form::Version2);
    record(b, u"TestModelEntity", fieldsOf(*three), Form::Version2);
    viewSection(b, 40);
    const std::wstring newerFile = path("newer.hvb");
    writeFileBytes(newerFile, b.bytes());
    HvDbDatabase db;
    ASSERT_EQ(db.readFile(newerFile.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 3})) << "a newer object is dropped, the next one read";
    EXPECT_TRUE(db.lastReadReport().problem.empty());
    EXPECT_EQ(db.lastReadReport().droppedEntities, (std::map<std::wstring, int32_t>{{L"TestModelEntity", 1}}));

    // A record version that cannot be followed: the rest of the file cannot
    // be read, so none of it is taken; the model read before stays.
    ByteBuilder v3 = header(true);
    v3.raw(tables).i16(0).u16(3);
    record(v3, u"TestModelEntity", fieldsOf(*one), Form::Version2);
    record(v3, u"NoSuchClass", std::vector<uint8_t>(10, 1), Form::Version3);
    record(v3, u"TestModelEntity", fieldsOf(*three), Form::Version2);
    viewSection(v3, 40);
    const std::wstring v3File = path("v3.hvb");
    writeFileBytes(v3File, v3.bytes());
    ASSERT_EQ(db.readFile(v3File.c_str()), Vand::eNewerVersion);
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(std::wstring(db.originalFileName()), newerFile);
    EXPECT_NE(db.lastReadReport().problem.find(L"第 2 个对象记录"), std::wstring::npos) << "the record is named";
    EXPECT_EQ(db.incIdCount(), 41) << "the counter of the model kept";
}

TEST_F(ModelFileTest, EntitiesThatNoBlockRecordTakesAreDroppedAndFreed) {
    std::vector<uint8_t> tables = tablesSection();
    TestModelEntity* one = sourceEntity(1);
    TestModelEntity* orphan = sourceEntity(2);
    TestModelEntity* three = sourceEntity(3);
    HvDbLayerTable* layers = nullptr;
    ASSERT_EQ(mSource.getLayerTable(layers, KtDb::kForRead), Vand::eOk);
    DbObjectId layerZero;
    ASSERT_EQ(layers->getAt(L"0", layerZero), Vand::eOk);
    layers->close();
    const DbObjectId ownModel = orphan->ownerId();
    DbObjectId missing;
    missing.setFromIntId(9999);

    struct Case {
        const char* name;
        DbObjectId owner;
    };
    const Case cases[] = {{"no owner", DbObjectId()}, {"an owner that is not there", missing},
                          {"a layer as owner", layerZero}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orphan->ImpObject()->mOwnerId = c.owner;
        ByteBuilder b = header(false);
        b.raw(tables).i16(0).u16(3);
        record(b, u"TestModelEntity", fieldsOf(*one), Form::Raw);
        record(b, u"TestModelEntity", fieldsOf(*orphan), Form::Raw);
        record(b, u"TestModelEntity", fieldsOf(*three), Form::Raw);
        ByteBuilder refused = b;
        viewSection(b, 40);
        const std::wstring file = path("orphan.hvb");
        writeFileBytes(file, b.bytes());

        const int living = TestModelEntity::sLiving;
        {
            // The entity is not part of the model: it is counted as dropped, and
            // given back with the read.
            HvDbDatabase db;
            ASSERT_EQ(db.readFile(file.c_str()), Vand::eOk);
            EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 3}));
            EXPECT_TRUE(db.lastReadReport().problem.empty());
            EXPECT_EQ(db.lastReadReport().droppedEntities, (std::map<std::wstring, int32_t>{{L"TestModelEntity", 1}}));

            // The same records in a file refused for its missing view section:
            // the model read before stays, and what the refused read made is freed.
            const std::wstring refusedFile = path("orphan-refused.hvb");
            writeFileBytes(refusedFile, refused.bytes());
            EXPECT_EQ(db.readFile(refusedFile.c_str()), Vand::eInvalidInput);
            EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 3}));
            EXPECT_EQ(db.readFile(refusedFile.c_str(), true), Vand::eInvalidInput) << "inserted";
            EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 3}));
        }
        EXPECT_EQ(TestModelEntity::sLiving, living) << "every entity the reads made is freed";
    }
    orphan->ImpObject()->mOwnerId = ownModel;
}

TEST_F(ModelFileTest, LegacyFilesJoinModelSpaceAndAreKeptBySaving) {
    TestModelEntity* one = sourceEntity(1);
    TestModelEntity* two = sourceEntity(2);
    ByteBuilder b;
    b.str(u"RKMUROVANTEX VER01").i32(50).u16(2);
    b.str(u"TestModelEntity").raw(fieldsOf(*one));
    b.str(u"TestModelEntity").raw(fieldsOf(*two));
    const std::wstring file = path("legacy.hvb");
    writeFileBytes(file, b.bytes());

    HvDbDatabase db;
    ASSERT_EQ(db.readFile(file.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(db.ImpDatabase()->mAppendedEntities.length(), 2);
    EXPECT_EQ(db.incIdCount(), 53) << "the file's counter, then \"*Model3D\" and \"0\"";

    const std::wstring saved = path("legacy-saved.hvb");
    ASSERT_EQ(db.saveAs(saved.c_str()), Vand::eOk);
    HvDbDatabase back;
    ASSERT_EQ(back.readFile(saved.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(back), (std::vector<int32_t>{1, 2}));

    // A class that cannot be read stops the read: its record has no length
    // to pass it over, so the file is refused and the model stays.
    ByteBuilder unknown;
    unknown.str(u"RKMUROVANTEX VER01").i32(50).u16(3);
    unknown.str(u"TestModelEntity").raw(fieldsOf(*one));
    unknown.str(u"TestDbObject").raw(fieldsOf(TestDbObject(3)));
    unknown.str(u"TestModelEntity").raw(fieldsOf(*two));
    writeFileBytes(file, unknown.bytes());
    EXPECT_EQ(db.readFile(file.c_str()), Vand::eUnregisteredClass);
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 2}));
    EXPECT_NE(db.lastReadReport().problem.find(L"TestDbObject"), std::wstring::npos);

    // Bytes after the last entity are no part of the file.
    ByteBuilder longer = b;
    longer.i16(0);
    writeFileBytes(file, longer.bytes());
    EXPECT_EQ(db.readFile(file.c_str()), Vand::eInvalidInput);
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 2}));
}

TEST_F(ModelFileTest, UnreadableFilesLeaveTheModelAsItWas) {
    const std::wstring other = path("other.hvb");
    ByteBuilder b;
    b.str(u"SOMETHING ELSE").i32(1);
    writeFileBytes(other, b.bytes());
    // The sliced-model reader reads an index; one that lists only a missing
    // slice brings no main file, so there is no model to open.
    const std::wstring index = path("index.hvb");
    ByteBuilder indexBytes;
    indexBytes.str(u"RKMUROVANTEX_INDEX VER01").str(u"RkHc_hvb_1.hvbx");
    writeFileBytes(index, indexBytes.bytes());
    fs::create_directories(mFolder / "folder.hvb");
    struct Case {
        std::wstring file;
        Vand::ErrorStatus expected;
        int32_t entitiesAfter;
    };
    for (const Case& c : {Case{other, Vand::eBadFileHeader, 1}, Case{path("missing.hvb"), Vand::eCannotOpenFile, 1},
                          Case{path("folder.hvb"), Vand::eCannotOpenFile, 1}, Case{index, Vand::eInvalidInput, 1}}) {
        SCOPED_TRACE(std::string(c.file.begin(), c.file.end()));
        HvDbDatabase db;
        db.addKtDbEntity(new TestModelEntity(1, RkGePoint()));
        const std::wstring before = db.originalFileName();
        gUpdated.clear();
        hvdbDatabaseServices().updateElementEffect = &recordUpdate;
        EXPECT_EQ(db.readFile(c.file.c_str()), c.expected);
        hvdbDatabaseServices().updateElementEffect = nullptr;
        ASSERT_NE(modelSpace(db), nullptr);
        EXPECT_EQ(modelSpace(db)->entities().length(), c.entitiesAfter);
        EXPECT_FALSE(db.clayer().isNull());
        EXPECT_EQ(db.addKtDbEntity(new TestModelEntity(2, RkGePoint())), Vand::eOk);
        if (c.expected == Vand::eOk) continue;
        EXPECT_EQ(std::wstring(db.originalFileName()), before) << "the path stays";
        EXPECT_TRUE(gUpdated.empty()) << "nothing changed, nothing to hand over";
        EXPECT_FALSE(db.lastReadReport().problem.empty());
    }
}

TEST_F(ModelFileTest, FailedSavesKeepTheOldFile) {
    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(1, RkGePoint()));
    const std::wstring file = path("kept.hvb");
    ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);
    const std::vector<uint8_t> before = readFileBytes(file);

    // The file beside the target cannot be written whole (the disk fills).
    db.addKtDbEntity(new TestModelEntity(2, RkGePoint()));
    {
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.set());
        EXPECT_NE(db.save(), Vand::eOk);
    }
    EXPECT_EQ(readFileBytes(file), before);
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
        EXPECT_NE(entry.path().filename().string().rfind("kept.hvb.tmp", 0), 0u) << entry.path();
    }

    EXPECT_EQ(db.saveAs(path("no/such/folder/x.hvb").c_str()), Vand::eInvalidInput);
}

// A project kept in a shared folder and opened through a link in the user's
// folder is saved through the link: the shared file gets the save and keeps
// its mode, the link stays a link, and both folders hold nothing else. A
// link that loops fails the save with nothing made.
TEST_F(ModelFileTest, AProjectSavedThroughALinkWritesTheLinkedFile) {
    fs::create_directories(mFolder / "shared");
    fs::create_directories(mFolder / "home");
    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(1, RkGePoint()));
    const fs::path shared = mFolder / "shared" / "project.hvb";
    ASSERT_EQ(db.saveAs(shared.wstring().c_str()), Vand::eOk);
    ASSERT_EQ(::chmod(shared.c_str(), 0600), 0);
    const std::vector<uint8_t> before = readFileBytes(shared);
    const fs::path link = mFolder / "home" / "project.hvb";
    fs::create_symlink("../shared/project.hvb", link);

    db.addKtDbEntity(new TestModelEntity(2, RkGePoint()));
    ASSERT_EQ(db.saveAs(link.wstring().c_str()), Vand::eOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../shared/project.hvb"));
    EXPECT_NE(readFileBytes(shared), before);
    EXPECT_EQ(readFileBytes(link), readFileBytes(shared));
    struct stat status {};
    ASSERT_EQ(::stat(shared.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    for (const char* folder : {"home", "shared"}) {
        EXPECT_EQ(std::distance(fs::directory_iterator(mFolder / folder), fs::directory_iterator()), 1) << folder;
    }

    const fs::path loop = mFolder / "home" / "loop.hvb";
    fs::create_symlink("loop.hvb", loop);
    EXPECT_NE(db.saveAs(loop.wstring().c_str()), Vand::eOk);
    EXPECT_TRUE(fs::is_symlink(loop));
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder / "home"), fs::directory_iterator()), 2);
}

TEST_F(ModelFileTest, MoreEntitiesThanTheCountHoldsAreRefused) {
    HvDbDatabase db;
    const std::wstring file = path("big.hvb");
    ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);
    const std::vector<uint8_t> before = readFileBytes(file);
    HvDbBlockTableRecord* model = modelSpace(db);
    for (int i = 0; i < 65536; ++i) model->appendDbEntity(new TestModelEntity(i, RkGePoint()));
    EXPECT_NE(db.save(), Vand::eOk);
    EXPECT_EQ(readFileBytes(file), before);
    model->entities()[0]->erase();
    EXPECT_EQ(db.save(), Vand::eOk) << "erased entities are not counted";
}

TEST_F(ModelFileTest, IdCounterIsAboveEveryIdRead) {
    std::vector<uint8_t> tables = tablesSection();
    TestModelEntity* one = sourceEntity(1);
    ByteBuilder b = header(true);
    b.raw(tables).i16(0).u16(1);
    record(b, u"TestModelEntity", fieldsOf(*one), Form::Version2);
    viewSection(b, 1);
    const std::wstring file = path("counter.hvb");
    writeFileBytes(file, b.bytes());
    HvDbDatabase db;
    ASSERT_EQ(db.readFile(file.c_str()), Vand::eOk);
    EXPECT_EQ(db.incIdCount(), one->objectId().asIntId() + 1);
}

TEST_F(ModelFileTest, ViewPointsAreFoundByTheBytesThatRemain) {
    HvDbDatabase db;
    auto* light = new TestModelEntity(1, RkGePoint());
    db.addKtDbEntity(light);
    DbObjectId lightId = light->objectId();
    db.SetSuppLight(lightId);
    const int32_t counter = db.incIdCount();

    CameraView writerView;
    gView = &writerView;
    const std::wstring withView = path("with-view.hvb");
    ASSERT_EQ(db.saveAs(withView.c_str()), Vand::eOk);
    gView = nullptr;
    const std::wstring withoutView = path("without-view.hvb");
    ASSERT_EQ(db.saveAs(withoutView.c_str()), Vand::eOk);

    HvDbDatabase readNoView;
    ASSERT_EQ(readNoView.readFile(withView.c_str()), Vand::eOk);
    EXPECT_EQ(readNoView.getSuppLight(), lightId);
    EXPECT_EQ(readNoView.incIdCount(), counter + 1);

    ReaderView readerView;
    gView = &readerView;
    HvDbDatabase readWithView;
    ASSERT_EQ(readWithView.readFile(withoutView.c_str()), Vand::eOk);
    EXPECT_EQ(readerView.setViews, 0);
    EXPECT_EQ(readWithView.getSuppLight(), lightId);
    EXPECT_EQ(readWithView.incIdCount(), counter + 1);
}

// The holds the drawing services give out (a frame of the document's worker
// neither in progress nor starting while one is held).
int gDrawingHolds = 0;
HvSceneChangeScope* holdTestDrawing() {
    ++gDrawingHolds;
    return reinterpret_cast<HvSceneChangeScope*>(&gDrawingHolds);
}
void releaseTestDrawing(HvSceneChangeScope*) { --gDrawingHolds; }

// A view whose camera a frame moves, by one unit along x, whenever its eye is
// read while no drawing hold is given out, as the redraw worker may.
class MovingCameraView : public CameraView {
public:
    RkGePoint* eye(RkGePoint& out) override {
        CameraView::eye(out);
        if (gDrawingHolds == 0) {
            eyePoint.x += 1;
            targetPoint.x += 1;
            centre.x += 1;
        }
        return &out;
    }
};

// The view section is one camera of the view: its eye, target, up and centre
// are read under a drawing hold, so that no frame moves the camera between
// the reads.
TEST_F(ModelFileTest, TheViewSectionIsOneCameraOfTheView) {
    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(2, RkGePoint(1, 1, 1)));
    hvdbDatabaseServices().holdSceneDrawing = &holdTestDrawing;
    hvdbDatabaseServices().releaseSceneDrawing = &releaseTestDrawing;
    MovingCameraView writerView;
    gView = &writerView;
    const std::wstring file = path("moving.hvb");
    const Vand::ErrorStatus saved = db.saveAs(file.c_str());
    hvdbDatabaseServices().holdSceneDrawing = nullptr;
    hvdbDatabaseServices().releaseSceneDrawing = nullptr;
    ASSERT_EQ(saved, Vand::eOk);
    EXPECT_EQ(gDrawingHolds, 0);

    ReaderView readerView;
    gView = &readerView;
    HvDbDatabase read;
    ASSERT_EQ(read.readFile(file.c_str()), Vand::eOk);
    ASSERT_EQ(readerView.setViews, 1);
    EXPECT_EQ(readerView.eyePoint.x, 1.0);
    EXPECT_EQ(readerView.targetPoint.x, 4.0);
    EXPECT_EQ(readerView.centre.x, 7.0);
}

// A view point whose coordinate is infinite or no number (a flipped exponent
// bit: an up vector of (0, 1, 0) read as (0, inf, 0)) refuses the file: the
// view is not set and the model stays as it was.
TEST_F(ModelFileTest, ViewPointsThatAreNoFiniteNumbersRefuseTheFile) {
    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(5, RkGePoint(1, 1, 1)));
    CameraView writerView;
    gView = &writerView;
    const std::wstring sound = path("view.hvb");
    ASSERT_EQ(db.saveAs(sound.c_str()), Vand::eOk);
    gView = nullptr;
    const std::vector<uint8_t> bytes = readFileBytes(sound);
    // From the end: the id counter, three light ids, then centre, up, target and eye.
    const size_t eyeAt = bytes.size() - 4 - 12 - 4 * 24;

    HvDbDatabase target;
    target.addKtDbEntity(new TestModelEntity(77, RkGePoint()));
    const std::wstring kept = path("kept-view.hvb");
    ASSERT_EQ(target.saveAs(kept.c_str()), Vand::eOk);
    ReaderView readerView;
    gView = &readerView;
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    const char* points[] = {"eye", "target", "up", "centre"};
    for (int point = 0; point < 4; ++point) {
        for (int axis = 0; axis < 3; ++axis) {
            for (double value : values) {
                SCOPED_TRACE(std::string(points[point]) + " " + std::to_string(axis) + " " + std::to_string(value));
                std::vector<uint8_t> damaged = bytes;
                std::memcpy(damaged.data() + eyeAt + 24 * point + 8 * axis, &value, 8);
                const std::wstring file = path("damaged-view.hvb");
                writeFileBytes(file, damaged);
                EXPECT_EQ(target.readFile(file.c_str()), Vand::eInvalidInput);
                EXPECT_EQ(modelValues(target), (std::vector<int32_t>{77}));
                EXPECT_EQ(std::wstring(target.originalFileName()), kept);
                EXPECT_NE(target.lastReadReport().problem.find(L"视图段的视点坐标不是有限的数"), std::wstring::npos);
                EXPECT_EQ(readerView.setViews, 0);
            }
        }
    }
    // The sound file sets the view it carries.
    ASSERT_EQ(target.readFile(sound.c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(target), (std::vector<int32_t>{5}));
    EXPECT_EQ(readerView.setViews, 1);
    EXPECT_EQ(readerView.up.z, 1.0);
    gView = nullptr;
}

TEST_F(ModelFileTest, DamagedFilesAreRefusedWholeAndTheModelStays) {
    HvDbDatabase db;
    for (int i = 0; i < 3; ++i) db.addKtDbEntity(new TestModelEntity(i, RkGePoint(i, i, i)));
    HvDbDictionary* named = nullptr;
    db.getNamedObjectsDictionary(named, KtDb::kForWrite);
    DbObjectId id;
    auto* hub = new HvDbDictionary();
    named->setAt(L"RkStratahub", hub, id);
    auto* xrecord = new HvDbXrecord();
    hub->setAt(L"RoamXml", xrecord, id);
    resbuf* chain = acutBuildList(5005, rkResbufDupText(L"<roam/>"), 0);
    xrecord->setFromRbChain(*chain);
    acutRelRb(chain);
    const std::wstring golden = path("golden.hvb");
    ASSERT_EQ(db.saveAs(golden.c_str()), Vand::eOk);
    const std::vector<uint8_t> bytes = readFileBytes(golden);
    const std::wstring damaged = path("damaged.hvb");

    // The model that every read starts from and must keep when it refuses.
    HvDbDatabase target;
    target.addKtDbEntity(new TestModelEntity(77, RkGePoint()));
    const std::wstring kept = path("kept.hvb");
    ASSERT_EQ(target.saveAs(kept.c_str()), Vand::eOk);
    // Reads the content into the target: true when it was read whole (the
    // target then holds the three entities, or the report counts those it
    // passed over: a changed class name names no class), false when it was
    // refused (the target holds its own entity, path and a reason).
    auto readDamaged = [&](const std::vector<uint8_t>& content) {
        writeFileBytes(damaged, content);
        const Vand::ErrorStatus status = target.readFile(damaged.c_str());
        EXPECT_GT(target.incIdCount(), target.ImpDatabase()->largestIdInUse());
        if (status == Vand::eOk) {
            const HvDbReadReport& report = target.lastReadReport();
            int32_t accounted = 0;
            for (const auto& counts : {report.unknownClasses, report.droppedEntities})
                for (const auto& [name, count] : counts) accounted += count;
            HvDbBlockTableRecordIterator* entities = nullptr;
            target.newEntityIterator(entities);
            for (; !entities->done(); entities->step()) ++accounted;
            delete entities;
            EXPECT_EQ(accounted, 3) << "every record read or passed over";
            EXPECT_TRUE(report.problem.empty());
            EXPECT_EQ(target.readFile(kept.c_str()), Vand::eOk);
            return true;
        }
        EXPECT_EQ(modelValues(target), (std::vector<int32_t>{77}));
        EXPECT_EQ(std::wstring(target.originalFileName()), kept);
        EXPECT_FALSE(target.lastReadReport().problem.empty());
        return false;
    };
    // Every file cut short is refused, and so is one that goes on past its end.
    for (size_t length = 0; length < bytes.size(); length += 3) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(readDamaged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))));
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(readDamaged(longer));
    // Changed bytes: read whole (a value changed) or refused, never half.
    std::mt19937 random(fuzzSeed(8));
    int refused = 0;
    for (int round = 0, rounds = fuzzRounds(300); round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> garbled = bytes;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            garbled[random() % garbled.size()] = static_cast<uint8_t>(random() & 0xFF);
        }
        refused += readDamaged(garbled) ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(readDamaged(bytes));
}

// The header's count says how many units it has; a count larger than a
// header holds is damage, even when its text is followed by NULs up to that
// count: the file is refused before anything is set aside for the text.
TEST_F(ModelFileTest, AHeaderCountLargerThanAHeaderHoldsRefusesTheFile) {
    HvDbDatabase db;
    for (int i = 0; i < 3; ++i) db.addKtDbEntity(new TestModelEntity(i, RkGePoint(i, i, i)));
    const std::wstring golden = path("golden.hvb");
    ASSERT_EQ(db.saveAs(golden.c_str()), Vand::eOk);
    const std::vector<uint8_t> bytes = readFileBytes(golden);
    constexpr uint64_t kWrittenUnits = 19;
    uint64_t written = 0;
    std::memcpy(&written, bytes.data(), 8);
    ASSERT_EQ(written, kWrittenUnits);
    const uint64_t mostUnits = HvDbModelFile::kMaxHeaderLength + 1;
    // The file with its header's count set to `units` and NUL units added
    // after the header's own (`padding` of them).
    auto withCount = [&](uint64_t units, uint64_t padding) {
        std::vector<uint8_t> changed = bytes;
        std::memcpy(changed.data(), &units, 8);
        changed.insert(changed.begin() + 8 + 2 * kWrittenUnits, 2 * padding, uint8_t{0});
        return changed;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        bool read;
    };
    const Case cases[] = {
        {"the longest header's count, padded", withCount(mostUnits, mostUnits - kWrittenUnits), true},
        {"one unit more, padded", withCount(mostUnits + 1, mostUnits + 1 - kWrittenUnits), false},
        {"half the bytes left", withCount((bytes.size() - 8) / 2, 0), false},
        {"the largest count", withCount(std::numeric_limits<uint64_t>::max(), 0), false},
    };
    HvDbDatabase target;
    target.addKtDbEntity(new TestModelEntity(77, RkGePoint()));
    const std::wstring kept = path("kept.hvb");
    ASSERT_EQ(target.saveAs(kept.c_str()), Vand::eOk);
    const std::wstring changed = path("changed.hvb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(changed, c.content);
        std::wstring header;
        EXPECT_EQ(HvDbModelFile::readHeader(changed, header), c.read ? Vand::eOk : Vand::eInvalidInput);
        EXPECT_EQ(header, c.read ? std::wstring(HvDbModelFile::kHeader) : std::wstring());
        const Vand::ErrorStatus status = target.readFile(changed.c_str());
        if (c.read) {
            EXPECT_EQ(status, Vand::eOk);
            EXPECT_EQ(modelValues(target), (std::vector<int32_t>{0, 1, 2}));
            ASSERT_EQ(target.readFile(kept.c_str()), Vand::eOk);
            continue;
        }
        EXPECT_EQ(status, Vand::eInvalidInput);
        EXPECT_EQ(target.lastReadReport().problem, L"文件头已损坏");
        EXPECT_EQ(modelValues(target), (std::vector<int32_t>{77}));
        EXPECT_EQ(std::wstring(target.originalFileName()), kept);
    }
}

TEST_F(ModelFileTest, InsertingKeepsTheModelAndTakesTheFilesDictionary) {
    HvDbLayerTable* sourceLayers = nullptr;
    mSource.getLayerTable(sourceLayers, KtDb::kForWrite);
    auto* walls = new HvDbLayerTableRecord();
    walls->setName(L"walls");
    DbObjectId wallsId;
    sourceLayers->add(wallsId, walls);
    for (int value : {2, 3}) {
        auto* entity = new TestModelEntity(value, RkGePoint());
        mSource.addKtDbEntity(entity);
        entity->setLayer(wallsId);
    }
    HvDbDictionary* sourceNamed = nullptr;
    mSource.getNamedObjectsDictionary(sourceNamed, KtDb::kForWrite);
    DbObjectId id;
    sourceNamed->setAt(L"RkStratahub", new HvDbDictionary(), id);
    const std::wstring file = path("insert.hvb");
    ASSERT_EQ(mSource.saveAs(file.c_str()), Vand::eOk);

    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(1, RkGePoint()));
    HvDbDictionary* named = nullptr;
    db.getNamedObjectsDictionary(named, KtDb::kForWrite);
    named->setAt(L"Old", new HvDbDictionary(), id);
    HvDbLayerTable* layers = nullptr;
    db.getLayerTable(layers, KtDb::kForWrite);
    auto* ownWalls = new HvDbLayerTableRecord();
    ownWalls->setName(L"walls");
    DbObjectId ownWallsId;
    layers->add(ownWallsId, ownWalls);

    gUpdated.clear();
    hvdbDatabaseServices().updateElementEffect = &recordUpdate;
    EXPECT_EQ(db.readFile(file.c_str(), true), Vand::eOk);
    hvdbDatabaseServices().updateElementEffect = nullptr;
    // The file is read into a database of its own first, which has its update too.
    ASSERT_EQ(gUpdated.size(), 2u);
    EXPECT_EQ(gUpdated.back(), &db) << "the scene update follows the read";
    EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1, 2, 3}));
    HvDbBlockTableRecord* model = modelSpace(db);
    EXPECT_EQ(model->entities()[1]->database(), &db);
    EXPECT_EQ(model->entities()[1]->layerId(), ownWallsId) << "the layer of the same name";
    db.getNamedObjectsDictionary(named, KtDb::kForRead);
    EXPECT_TRUE(named->has(L"RkStratahub"));
    EXPECT_FALSE(named->has(L"Old"));
}

// The entries of an inserted file's dictionary keep the ids the file gave
// them, which may lie above every id this database has handed out: the ids
// it hands out afterwards still meet none of them.
TEST_F(ModelFileTest, IdsHandedOutAfterAnInsertAreAboveTheInsertedDictionarysIds) {
    // Entities made and erased raise the source's ids without being filed.
    HvDbBlockTableRecord* sourceModel = modelSpace(mSource);
    for (int value = 0; value < 40; ++value) sourceEntity(value);
    for (int i = 0; i < 38; ++i) sourceModel->entities()[i]->erase();
    HvDbDictionary* sourceNamed = nullptr;
    mSource.getNamedObjectsDictionary(sourceNamed, KtDb::kForWrite);
    DbObjectId hubId;
    auto* hub = new HvDbDictionary();
    sourceNamed->setAt(L"RkStratahub", hub, hubId);
    DbObjectId recordId;
    hub->setAt(L"RoamXml", new HvDbXrecord(), recordId);
    const std::wstring file = path("high-ids.hvb");
    ASSERT_EQ(mSource.saveAs(file.c_str()), Vand::eOk);

    for (const bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "inserted" : "opened");
        HvDbDatabase db;
        db.addKtDbEntity(new TestModelEntity(1, RkGePoint()));
        ASSERT_EQ(db.readFile(file.c_str(), insert), Vand::eOk);
        HvDbDictionary* named = nullptr;
        db.getNamedObjectsDictionary(named, KtDb::kForRead);
        RkDbObject* readHub = nullptr;
        ASSERT_EQ(named->getAt(L"RkStratahub", readHub, KtDb::kForRead), Vand::eOk);
        const int32_t hubIntId = readHub->objectId().asIntId();
        readHub->close();
        named->close();
        EXPECT_GT(hubIntId, 40) << "the entry keeps the id the file gave it";
        const int32_t largest = db.ImpDatabase()->largestIdInUse();
        EXPECT_GE(largest, hubIntId);
        auto* added = new TestModelEntity(2, RkGePoint());
        ASSERT_EQ(db.addKtDbEntity(added), Vand::eOk);
        EXPECT_GT(added->objectId().asIntId(), largest);
    }
}

TEST_F(ModelFileTest, ReadingStraightIntoTheGraphicsModel) {
    TestModelEntity* shown = sourceEntity(1);
    TestModelEntity* hidden = sourceEntity(2);
    hidden->setVisibility(KtDb::kInvisible);
    const std::wstring file = path("direct.hvb");
    ASSERT_EQ(mSource.saveAs(file.c_str()), Vand::eOk);

    HvDbDatabase db;
    RecordingGsModel model;
    db.setGsModel(&model);
    ASSERT_EQ(db.readFile(file.c_str(), KtDb::kForRead, false, nullptr), Vand::eOk);
    EXPECT_EQ(model.takeCalls(), (std::vector<std::string>{"add " + std::to_string(shown->objectId().asIntId())}));
    EXPECT_EQ(db.ImpDatabase()->mEntities.length(), 2);
    EXPECT_TRUE(db.ImpDatabase()->mAppendedEntities.isEmpty());
}

TEST_F(ModelFileTest, HeaderWordsThatLeaveFieldsOut) {
    std::vector<uint8_t> tables = tablesSection();
    TestModelEntity* one = sourceEntity(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> words;  // everything between the header text and the tables
        int fileVersion;
    };
    ByteBuilder noGraphicsVersion;
    noGraphicsVersion.i16(1).i16(1).str(u"CompressFlags:NO").i16(0).i16(0).i16(0);
    ByteBuilder noText;
    noText.i16(1).i16(0).i16(0).i16(1).i16(1).i16(0);
    ByteBuilder otherFormat;
    otherFormat.i16(2);
    const Case cases[] = {
        {"graphics version absent", noGraphicsVersion.bytes(), 0},
        {"compression text absent", noText.bytes(), 1},
        {"another format version", otherFormat.bytes(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuilder b;
        b.str(u"RKMUROVANTEX VER02").raw(c.words).raw(tables).i16(0).u16(1);
        record(b, u"TestModelEntity", fieldsOf(*one), Form::Raw);
        viewSection(b, 40);
        const std::wstring file = path("words.hvb");
        writeFileBytes(file, b.bytes());

        HvDbDatabase db;
        FakeGsUtils utils;
        utils.mVersion = -1;
        db.setGsUtil(&utils);
        ASSERT_EQ(db.readFile(file.c_str()), Vand::eOk);
        EXPECT_FALSE(db.getFileFlags()) << "without the text the flag keeps its value";
        EXPECT_EQ(utils.mVersion, c.fileVersion);
        EXPECT_EQ(modelValues(db), (std::vector<int32_t>{1}));
        EXPECT_EQ(db.incIdCount(), 41);
    }
}

// More processors than one to run on: reads then inflate records ahead on a second thread.
bool readsInflateAhead() {
    if (std::thread::hardware_concurrency() <= 1) return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
}

// A damaged record amid thousands: whether the record was inflated ahead or
// not, the read meets it where it lies and refuses the file there.
TEST_F(ModelFileTest, ADamagedRecordAmidManyIsMetWhereItLies) {
    constexpr int32_t kCount = 3000;
    constexpr int32_t kDamaged = 1700;
    std::vector<uint8_t> tables = tablesSection();
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::vector<uint8_t>> packed;
    for (int32_t value = 0; value < kCount; ++value) {
        data.push_back(fieldsOf(*sourceEntity(value)));
        packed.push_back(deflated(data.back()));
    }
    auto values = [](int32_t from, int32_t to, int32_t without) {
        std::vector<int32_t> list;
        for (int32_t value = from; value < to; ++value) {
            if (value != without) list.push_back(value);
        }
        return list;
    };

    enum class Damage { None, NotZlib, InflatesShorter, InflatesLonger, CountPastTheEnd, Version3 };
    struct Case {
        const char* name;
        Damage damage;
        Vand::ErrorStatus status;
        std::vector<int32_t> read;
        int32_t counter;  // the next id after the read: the view section's counter, or 0 when the section is not read
    };
    const Case cases[] = {
        {"intact", Damage::None, Vand::eOk, values(0, kCount, -1), 5001},
        {"bytes that are no zlib stream", Damage::NotZlib, Vand::eInvalidInput, {}, 0},
        {"a stream shorter than announced", Damage::InflatesShorter, Vand::eInvalidInput, {}, 0},
        {"a stream longer than announced", Damage::InflatesLonger, Vand::eInvalidInput, {}, 0},
        {"a compressed length past the end", Damage::CountPastTheEnd, Vand::eInvalidInput, {}, 0},
        {"record version 3", Damage::Version3, Vand::eNewerVersion, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuilder b = header(true);
        b.raw(tables).i16(0).u16(kCount);
        for (int32_t i = 0; i < kCount; ++i) {
            const auto length = static_cast<int32_t>(data[static_cast<size_t>(i)].size());
            const std::vector<uint8_t>& stream = packed[static_cast<size_t>(i)];
            b.str(u"TestModelEntity");
            if (i != kDamaged || c.damage == Damage::None) {
                b.i32(length).i16(2).i32(static_cast<int32_t>(stream.size())).raw(stream);
                continue;
            }
            switch (c.damage) {
            case Damage::NotZlib:
                b.i32(length).i16(2).i32(static_cast<int32_t>(stream.size()));
                b.raw(std::vector<uint8_t>(stream.size(), 0xA5));
                break;
            case Damage::InflatesShorter:
                b.i32(length + 1).i16(2).i32(static_cast<int32_t>(stream.size())).raw(stream);
                break;
            case Damage::InflatesLonger:
                b.i32(length - 1).i16(2).i32(static_cast<int32_t>(stream.size())).raw(stream);
                break;
            case Damage::CountPastTheEnd:
                b.i32(length).i16(2).i32(0x7FFFFFF0).raw(stream);
                break;
            case Damage::Version3:
                b.i32(length).i16(3).i32(static_cast<int32_t>(stream.size())).raw(stream);
                break;
            case Damage::None:
                break;
            }
        }
        viewSection(b, 5000);
        const std::wstring file = path("many.hvb");
        writeFileBytes(file, b.bytes());

        // The second thread may lose the race for every record of one read (on
        // a busy machine it may not get a processor before the reader is done);
        // over more reads it wins some, and every read reads alike. Reads go on
        // past the first five, for up to ten seconds, until one record was
        // inflated ahead.
        const bool ahead = readsInflateAhead();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int64_t inflatedAhead = 0;
        for (int round = 0;
             round < 5 || (ahead && inflatedAhead == 0 && std::chrono::steady_clock::now() < deadline); ++round) {
            HvDbDatabase db;
            ASSERT_EQ(db.readFile(file.c_str()), c.status);
            inflatedAhead += db.ImpDatabase()->mFiler->recordsInflatedAhead();
            EXPECT_EQ(modelValues(db), c.read);
            const int32_t next = db.incIdCount();
            if (c.counter > 0) {
                EXPECT_EQ(next, c.counter);
            }
            EXPECT_GT(next, db.ImpDatabase()->largestIdInUse());
            if (c.damage == Damage::None) {
                // The file's count gave the appended-entity list its room at once.
                EXPECT_EQ(db.ImpDatabase()->mAppendedEntities.physicalLength(), kCount);
            }
            EXPECT_EQ(db.addKtDbEntity(new TestModelEntity(-1, RkGePoint())), Vand::eOk);
            if (c.damage != Damage::None) {
                EXPECT_NE(db.lastReadReport().problem.find(L"第 " + std::to_wstring(kDamaged + 1) + L" 个对象记录"),
                          std::wstring::npos)
                    << "the damaged record is named";
            }
            // The read's last record-length line is that of the last record it
            // tried to inflate: the last one, or the damaged one, which gave nothing.
            const bool inflateDamage = c.damage == Damage::NotZlib || c.damage == Damage::InflatesShorter ||
                                       c.damage == Damage::InflatesLonger;
            if (c.damage == Damage::None || inflateDamage) {
                const size_t last = inflateDamage ? static_cast<size_t>(kDamaged) : static_cast<size_t>(kCount - 1);
                EXPECT_EQ(KtLogger::getSysLogger()->wideText(),
                          L"uncompress解压之前的长度 = " + std::to_wstring(packed[last].size()) +
                              L"，解压之后的长度是 = " + std::to_wstring(inflateDamage ? 0 : data[last].size()));
            }
        }
        if (ahead) {
            EXPECT_GT(inflatedAhead, 0);
        }
    }
}

// A reader that may run on one processor only inflates every record itself:
// a second thread would only take turns with it. The thread's processors are
// put back afterwards.
TEST_F(ModelFileTest, AReaderOnOneProcessorInflatesEveryRecordItself) {
    constexpr int32_t kCount = 4000;
    ByteBuilder b = header(true);
    b.raw(tablesSection()).i16(0).u16(kCount);
    std::vector<int32_t> expected;
    for (int32_t value = 0; value < kCount; ++value) {
        const std::vector<uint8_t> data = fieldsOf(*sourceEntity(value));
        const std::vector<uint8_t> stream = deflated(data);
        b.str(u"TestModelEntity").i32(static_cast<int32_t>(data.size())).i16(2);
        b.i32(static_cast<int32_t>(stream.size())).raw(stream);
        expected.push_back(value);
    }
    viewSection(b, 5000);
    const std::wstring file = path("one-processor.hvb");
    writeFileBytes(file, b.bytes());

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    int64_t inflatedAhead = -1;
    {
        HvDbDatabase db;
        EXPECT_EQ(db.readFile(file.c_str()), Vand::eOk);
        inflatedAhead = db.ImpDatabase()->mFiler->recordsInflatedAhead();
        EXPECT_EQ(modelValues(db), expected);
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(inflatedAhead, 0);
}

// Stored (level 0) zlib streams: their size follows from the data's length
// alone, so that files of other values lay their records out alike.
std::vector<uint8_t> storedStream(const std::vector<uint8_t>& data) { return deflated(data, 0); }

// Reads in a row take nothing of what an earlier read inflated ahead, though
// the ring of records inflated ahead passes from one read to the next: files
// whose records lie at the same places with the same lengths but hold other
// values, one whose record has a wrong checksum there, and one with large
// records of an unknown class among its own, read in turn, each read as itself.
TEST_F(ModelFileTest, ReadsInARowTakeNothingOfAnEarlierRead) {
    constexpr int32_t kCount = 3000;
    constexpr int32_t kDamaged = 1700;
    constexpr int32_t kOtherValues = 50000;
    std::vector<uint8_t> tables = tablesSection();
    std::vector<std::vector<uint8_t>> first;
    std::vector<std::vector<uint8_t>> second;
    for (int32_t value = 0; value < kCount; ++value) {
        first.push_back(storedStream(fieldsOf(*sourceEntity(value))));
        second.push_back(storedStream(fieldsOf(*sourceEntity(value + kOtherValues))));
        ASSERT_EQ(first.back().size(), second.back().size());
    }
    const int32_t length = static_cast<int32_t>(fieldsOf(*sourceEntity(0)).size());
    // A record of a class no one registered, larger than a slot of the ring keeps.
    const std::vector<uint8_t> unknownData(3000, 0x3C);
    const std::vector<uint8_t> unknownStream = storedStream(unknownData);

    auto file = [&](const char* name, const std::vector<std::vector<uint8_t>>& streams, bool damaged, bool unknown) {
        ByteBuilder b = header(true);
        b.raw(tables).i16(0).u16(static_cast<uint16_t>(unknown ? kCount + kCount / 10 : kCount));
        for (int32_t i = 0; i < kCount; ++i) {
            if (unknown && i % 10 == 0) {
                b.str(u"NoSuchEntity").i32(static_cast<int32_t>(unknownData.size())).i16(2);
                b.i32(static_cast<int32_t>(unknownStream.size())).raw(unknownStream);
            }
            std::vector<uint8_t> stream = streams[static_cast<size_t>(i)];
            if (damaged && i == kDamaged) stream.back() ^= 0x01;
            b.str(u"TestModelEntity").i32(length).i16(2).i32(static_cast<int32_t>(stream.size())).raw(stream);
        }
        viewSection(b, 60000);
        const std::wstring path = this->path(name);
        writeFileBytes(path, b.bytes());
        return path;
    };
    auto values = [](int32_t from) {
        std::vector<int32_t> list;
        for (int32_t value = from; value < from + kCount; ++value) list.push_back(value);
        return list;
    };
    struct Read {
        std::wstring file;
        Vand::ErrorStatus status;
        std::vector<int32_t> values;
    };
    const Read reads[] = {
        {file("first.hvb", first, false, false), Vand::eOk, values(0)},
        {file("second.hvb", second, false, false), Vand::eOk, values(kOtherValues)},
        {file("damaged.hvb", second, true, false), Vand::eInvalidInput, {}},
        {file("unknown.hvb", first, false, true), Vand::eOk, values(0)},
    };

    const bool ahead = readsInflateAhead();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int64_t inflatedAhead = 0;
    for (int round = 0; round < 3 || (ahead && inflatedAhead == 0 && std::chrono::steady_clock::now() < deadline);
         ++round) {
        for (const Read& read : reads) {
            SCOPED_TRACE(fs::path(read.file).filename().string());
            HvDbDatabase db;
            ASSERT_EQ(db.readFile(read.file.c_str()), read.status);
            inflatedAhead += db.ImpDatabase()->mFiler->recordsInflatedAhead();
            EXPECT_EQ(modelValues(db), read.values);
            if (read.status != Vand::eOk) {
                EXPECT_NE(db.lastReadReport().problem.find(L"第 " + std::to_wstring(kDamaged + 1) + L" 个对象记录"),
                          std::wstring::npos)
                    << "the record with the wrong checksum is named";
            }
        }
    }
    if (ahead) {
        EXPECT_GT(inflatedAhead, 0);
    }
}

// Reading many files in a row, whole, cut short or with a damaged record,
// leaves no thread behind: each read's second thread ends with the read.
TEST_F(ModelFileTest, ManyReadsInARowLeaveNoThreadBehind) {
    for (int32_t value = 0; value < 400; ++value) sourceEntity(value);
    const std::wstring golden = path("golden.hvb");
    ASSERT_EQ(mSource.saveAs(golden.c_str()), Vand::eOk);
    const std::vector<uint8_t> bytes = readFileBytes(golden);
    const std::wstring file = path("copy.hvb");

    const size_t threadsBefore = threadCount();
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> content = bytes;
        if (round % 3 == 1) content.resize(content.size() / 2 + random() % (content.size() / 2));
        if (round % 3 == 2) content[content.size() / 2 + random() % (content.size() / 4)] ^= 0x5A;
        writeFileBytes(file, content);
        HvDbDatabase db;
        db.readFile(file.c_str());
        if (round % 3 == 0) {
            EXPECT_EQ(modelValues(db).size(), 400u);
        }
        ASSERT_LE(threadCountDownTo(threadsBefore), threadsBefore);
    }
}

}  // namespace

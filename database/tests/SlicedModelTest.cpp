#include "MurovantexTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/filer/HvDbModelFile.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbDatahttp.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/RkDbObjectReactor.h"
#include "database/filer/HvDbReadReport.h"
#include "database/filer/RkDbHvbFiler.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> indexBytes(const std::vector<std::u16string>& entries) {
    ByteBuilder b;
    b.str(u"RKMUROVANTEX_INDEX VER01");
    for (const auto& entry : entries) b.str(entry);
    return b.bytes();
}

class SlicedModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: the save folder must fit the model's fixed path field, also
        // below a long temporary folder. One test runs at a time in a process.
        mFolder = fs::temp_directory_path() / ("murovantex-sliced-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "model");
        mModel = mFolder / "model";
    }
    void TearDown() override {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        fs::remove_all(mFolder);
    }

    std::wstring saveFolder() const { return mModel.wstring() + L"/"; }

    // Adds entities with these values to the source; answers their ids.
    HvDbDatahttp::IdArray addEntities(std::initializer_list<int32_t> values, const DbObjectId* layer = nullptr) {
        HvDbDatahttp::IdArray ids;
        for (int32_t value : values) {
            auto* entity = new TestModelEntity(value, RkGePoint(value, 0, 0));
            mSource.addKtDbEntity(entity);
            if (layer) entity->setLayer(*layer);
            ids.append(entity->objectId());
        }
        return ids;
    }

    // Adds a block record named "side" to the source; answers its id (null when it could not be added).
    DbObjectId addSideBlock() {
        HvDbBlockTable* blocks = nullptr;
        DbObjectId sideId;
        if (mSource.getBlockTable(blocks, KtDb::kForWrite) != Vand::eOk) return sideId;
        auto* side = new HvDbBlockTableRecord();
        side->setName(L"side");
        if (blocks->add(sideId, side) != Vand::eOk) return DbObjectId();
        return sideId;
    }

    // Writes the source as the publisher does: groups of slices, then the main file.
    void publish(const std::vector<HvDbDatahttp::IdArray>& groups, long maximum) {
        HvDbDatahttp model;
        model.SetOperDatabase(&mSource);
        ASSERT_TRUE(model.SetSavePath(saveFolder().c_str())) << "the save folder is longer than the model's field";
        model.initIndexFile(nullptr);
        model.SetCliceFileMax(maximum);
        for (const auto& group : groups) ASSERT_EQ(model.SaveEntity(group), Vand::eOk);
        model.SaveConFigFile(nullptr);
        model.releaseIndexFile();
    }

    fs::path indexPath() const { return mModel / "RkHc_Index_.hvb"; }

    // An entity as a slice leaves it: its own id and its owner's (none when
    // `owner` is 0), not yet bound.
    static TestModelEntity* unboundEntity(int32_t value, int32_t id, int32_t owner) {
        auto* entity = new TestModelEntity(value, RkGePoint());
        DbStub stub;
        stub.mId = id;
        stub.mObject = entity;
        entity->objectId(&stub);
        if (owner > 0) entity->ImpObject()->mOwnerId.setFromIntId(owner);
        return entity;
    }

    // The values of the test entities a list holds from place `from` on.
    template <typename List>
    static std::vector<int32_t> values(const List& list, int32_t from = 0) {
        std::vector<int32_t> found;
        for (int32_t i = from; i < list.length(); ++i) found.push_back(static_cast<TestModelEntity*>(list[i])->mValue);
        return found;
    }

    fs::path mFolder;
    fs::path mModel;
    HvDbDatabase mSource;
};

TEST_F(SlicedModelTest, NewObjectHasItsDefaults) {
    HvDbDatahttp model;
    EXPECT_EQ(model.length(), 0);
    EXPECT_EQ(model.sliceMaximum(), 5120);
    EXPECT_EQ(model.groupNumber(), 0);
    EXPECT_EQ(model.relevance(), Vand::eInvalidInput);
    EXPECT_EQ(model.ReadConFigFile(L"x"), Vand::eInvalidInput);
    EXPECT_EQ(model.ReadIndexFile((mModel / "missing.hvb").wstring().c_str()), Vand::eInvalidInput);
}

// Binding the entities of a model read in slices: those whose owner is a
// block record of the database join it and stay in the list, in their order;
// the others (no owner, an owner that is not there, a layer) are counted as
// dropped and freed, and empty places leave the list.
TEST_F(SlicedModelTest, BindingKeepsTheBoundEntitiesInTheirOrder) {
    const int living = TestModelEntity::sLiving;
    {
        HvDbDatabase db;
        HvDbBlockTable* blocks = nullptr;
        HvDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(db.getBlockTable(blocks, KtDb::kForRead), Vand::eOk);
        ASSERT_EQ(blocks->getAt(L"*Model3D", space, KtDb::kForRead), Vand::eOk);
        const int32_t spaceId = space->objectId().asIntId();
        const int32_t layerId = db.clayer().asIntId();
        struct Entry {
            int32_t value;
            int32_t owner;  // 0: none; -1: an empty place
        };
        const Entry entries[] = {{1, 0},        {2, spaceId}, {0, -1},      {3, spaceId}, {4, 9999},
                                 {5, layerId},  {6, spaceId}, {7, spaceId}, {8, 0},       {0, -1}};
        HvDbDatahttp model;
        model.SetOperDatabase(&db);
        int32_t nextId = 500;
        for (const Entry& entry : entries) {
            if (entry.owner < 0) {
                model.append(nullptr);
                continue;
            }
            model.append(unboundEntity(entry.value, nextId++, entry.owner));
        }
        ASSERT_EQ(model.relevance(), Vand::eOk);
        EXPECT_EQ(values(model), (std::vector<int32_t>{2, 3, 6, 7}));
        EXPECT_EQ(values(space->entities()), values(model));
        EXPECT_EQ(db.lastReadReport().droppedEntities, (std::map<std::wstring, int32_t>{{L"TestModelEntity", 4}}));
        EXPECT_EQ(TestModelEntity::sLiving, living + 4) << "the dropped entities are freed";
        space->close();
        blocks->close();
    }
    EXPECT_EQ(TestModelEntity::sLiving, living);
}

// Binding many entities: the appended-entity and closed-object lists, and
// the entity list of the block record that takes the first of them, are
// given room for every entity of the list at once and grow no further; a
// second block record's list grows as it takes its entities; what each list
// holds, and in which order, is what binding one by one gives.
TEST_F(SlicedModelTest, BindingManyEntitiesGivesTheListsTheirRoomOnce) {
    const int living = TestModelEntity::sLiving;
    // Far more entities than a list holds before it doubles: most owned by
    // the model space, every tenth by "side", some by nothing, and empty
    // places among them. With the most, the lists' room is made resident on
    // another thread while the entities are bound.
    for (const int32_t kCount : {10000, 40000}) {
        SCOPED_TRACE(kCount);
        HvDbDatabase db;
        HvDbBlockTable* blocks = nullptr;
        HvDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(db.getBlockTable(blocks, KtDb::kForWrite), Vand::eOk);
        ASSERT_EQ(blocks->getAt(L"*Model3D", space, KtDb::kForRead), Vand::eOk);
        auto* side = new HvDbBlockTableRecord();
        side->setName(L"side");
        DbObjectId sideId;
        ASSERT_EQ(blocks->add(sideId, side), Vand::eOk);
        const int32_t spaceId = space->objectId().asIntId();
        const KtArray<RkDbEntity*>& appended = db.ImpDatabase()->mAppendedEntities;
        const KtArray<RkDbObject*>& closed = db.ImpDatabase()->mClosedObjects;
        const int32_t appendedBefore = appended.length();
        const int32_t closedBefore = closed.length();

        HvDbDatahttp model;
        model.SetOperDatabase(&db);
        std::vector<int32_t> inSpace;
        std::vector<int32_t> inSide;
        std::vector<int32_t> bound;
        for (int32_t i = 0; i < kCount; ++i) {
            if (i % 50 == 0) {
                model.append(nullptr);
                continue;
            }
            int32_t owner = 0;  // none: dropped
            if (i % 10 == 3) {
                owner = sideId.asIntId();
                inSide.push_back(i);
            } else if (i % 10 != 7) {
                owner = spaceId;
                inSpace.push_back(i);
            }
            if (owner != 0) bound.push_back(i);
            model.append(unboundEntity(i, 1000 + i, owner));
        }
        ASSERT_EQ(model.relevance(), Vand::eOk);

        EXPECT_EQ(values(model), bound);
        EXPECT_EQ(values(appended, appendedBefore), bound);
        EXPECT_EQ(values(space->entities()), inSpace);
        EXPECT_EQ(values(side->entities()), inSide);
        // Every entity bound closed its block record once.
        ASSERT_EQ(closed.length() - closedBefore, static_cast<int32_t>(bound.size()));
        for (int32_t i = 0; i < static_cast<int32_t>(bound.size()); ++i) {
            const int32_t value = bound[static_cast<size_t>(i)];
            EXPECT_EQ(closed[closedBefore + i], value % 10 == 3 ? static_cast<RkDbObject*>(side) : space) << value;
        }
        // Room for the whole list, made once: doubling would have left more places.
        EXPECT_EQ(appended.physicalLength(), appendedBefore + kCount);
        EXPECT_EQ(closed.physicalLength(), closedBefore + kCount);
        EXPECT_EQ(space->entities().physicalLength(), kCount);
        EXPECT_LT(side->entities().physicalLength(), kCount);
        EXPECT_EQ(db.lastReadReport().droppedEntities,
                  (std::map<std::wstring, int32_t>{{L"TestModelEntity", kCount / 10}}));
        space->close();
        blocks->close();
    }
    EXPECT_EQ(TestModelEntity::sLiving, living);
}

TEST_F(SlicedModelTest, SlicesSplitAtTheLimitAndTheIndexListsThemBeforeTheMainFile) {
    struct Case {
        long maximum;
        std::vector<std::u16string> expected;
    };
    for (const Case& c : {Case{7340032, {u"RkHc_hvb_0.hvbx", u"RkHc_hvb_1.hvbx", u"RkHc_MAIN_.hvbx"}},
                          // Every record reaches a limit of one byte: one file per record.
                          Case{1,
                               {u"RkHc_hvb_0.hvbx", u"RkHc_hvb_0-0.hvbx", u"RkHc_hvb_0-1.hvbx", u"RkHc_hvb_1.hvbx",
                                u"RkHc_MAIN_.hvbx"}}}) {
        SCOPED_TRACE(c.maximum);
        fs::remove_all(mModel);
        fs::create_directories(mModel);
        HvDbDatahttp::IdArray first;
        HvDbDatahttp::IdArray second;
        for (int value : {1, 2, 3}) {
            auto* entity = new TestModelEntity(value, RkGePoint());
            mSource.addKtDbEntity(entity);
            first.append(entity->objectId());
        }
        first.append(DbObjectId());  // trailing null ids are skipped and do not lose the last file
        auto* last = new TestModelEntity(4, RkGePoint());
        mSource.addKtDbEntity(last);
        second.append(DbObjectId());
        second.append(last->objectId());
        publish({first, second}, c.maximum);
        EXPECT_EQ(readFileBytes(indexPath()), indexBytes(c.expected));
        for (const auto& name : c.expected) EXPECT_TRUE(fs::exists(mModel / fs::path(name))) << fs::path(name);
        // Nothing unfinished stays behind.
        for (const auto& entry : fs::directory_iterator(mModel)) EXPECT_NE(entry.path().extension(), ".part");
    }
}

// Before each record the file's current size plus the record's uncompressed
// length is held against the limit (records of these entities differ by a
// few bytes, hence the margin).
TEST_F(SlicedModelTest, LimitIsTestedBeforeEachRecord) {
    HvDbDatahttp::IdArray one = addEntities({1});
    RkDbHvbFiler filer;
    const long length = filer.GetObjectDataLength(one[0].object());
    publish({one}, 7340032);
    const long recordSize = static_cast<long>(fs::file_size(mModel / "RkHc_hvb_0.hvbx"));
    ASSERT_GT(length, 0);
    struct Case {
        long maximum;
        std::vector<std::u16string> slices;
    };
    for (const Case& c : {Case{recordSize + length - 8, {u"RkHc_hvb_0.hvbx", u"RkHc_hvb_0-0.hvbx"}},
                          Case{recordSize + length + 8, {u"RkHc_hvb_0.hvbx"}}}) {
        SCOPED_TRACE(c.maximum);
        fs::remove_all(mModel);
        fs::create_directories(mModel);
        publish({addEntities({2, 3})}, c.maximum);
        std::vector<std::u16string> expected = c.slices;
        expected.push_back(u"RkHc_MAIN_.hvbx");
        EXPECT_EQ(readFileBytes(indexPath()), indexBytes(expected));
    }
}

// A model published over one the user keeps gives the new index and slices
// the mode and group of the files they replace.
TEST_F(SlicedModelTest, APublishedModelKeepsTheModeAndGroupOfTheFilesItReplaces) {
    publish({addEntities({1})}, 5120);
    const fs::path slice = mModel / "RkHc_hvb_0.hvbx";
    ASSERT_TRUE(fs::is_regular_file(slice));
    const std::optional<gid_t> group = otherGivableGroup();
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        for (const fs::path& file : {indexPath(), slice}) ASSERT_TRUE(setFileModeAndGroup(file, mode, group));
        publish({addEntities({2})}, 5120);
        for (const fs::path& file : {indexPath(), slice}) {
            SCOPED_TRACE(file.filename().string());
            EXPECT_EQ(fileModeOf(file), mode);
            if (group) {
                EXPECT_EQ(fileGroupOf(file), *group);
            }
        }
    }
}

// A model whose files are links into a shared folder is published through
// the links: the shared index, slice and main file get the new bytes with
// their modes, the links stay links, and nothing unfinished stays in either
// folder. A link that loops fails the publish and stays as it was.
TEST_F(SlicedModelTest, AModelPublishedThroughLinksWritesTheLinkedFiles) {
    const fs::path shared = mFolder / "shared";
    fs::create_directories(shared);
    const std::vector<std::string> names{"RkHc_Index_.hvb", "RkHc_hvb_0.hvbx", "RkHc_MAIN_.hvbx"};
    for (const std::string& name : names) {
        std::ofstream(shared / name) << "an older model";
        ASSERT_EQ(::chmod((shared / name).c_str(), 0640), 0);
        fs::create_symlink("../shared/" + name, mModel / name);
    }
    publish({addEntities({1})}, 5120);
    EXPECT_EQ(readFileBytes(shared / "RkHc_Index_.hvb"),
              indexBytes({u"RkHc_hvb_0.hvbx", u"RkHc_MAIN_.hvbx"}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_symlink(mModel / name));
        EXPECT_EQ(fs::read_symlink(mModel / name), fs::path("../shared/" + name));
        const std::vector<uint8_t> bytes = readFileBytes(shared / name);
        EXPECT_NE(std::string(bytes.begin(), bytes.end()), "an older model");
        EXPECT_EQ(fileModeOf(shared / name), 0640u);
    }
    for (const fs::path& folder : {mModel, shared}) {
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    }

    // An index link that loops: the publish cannot start, the link is kept.
    fs::remove(indexPath());
    fs::create_symlink("RkHc_Index_.hvb", indexPath());
    HvDbDatahttp model;
    model.SetOperDatabase(&mSource);
    ASSERT_TRUE(model.SetSavePath(saveFolder().c_str()));
    EXPECT_FALSE(model.initIndexFile(nullptr));
    EXPECT_TRUE(fs::is_symlink(indexPath()));
    EXPECT_EQ(fs::read_symlink(indexPath()), fs::path("RkHc_Index_.hvb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(mModel), fs::directory_iterator()), 3);
}

TEST_F(SlicedModelTest, MainFileStartsWithItsHeaderWords) {
    publish({addEntities({1})}, 5120);
    ByteBuilder expected;
    expected.str(u"RKMUROVANTEX_MAIN VER01").i16(1).i16(1).str(u"CompressFlags:YES").i16(0).i16(0).i16(0);
    const std::vector<uint8_t> bytes = readFileBytes(mModel / "RkHc_MAIN_.hvbx");
    ASSERT_GT(bytes.size(), expected.bytes().size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.bytes().size()), expected.bytes());
}

TEST_F(SlicedModelTest, ModelReadsBackThroughTheDatabaseReader) {
    HvDbLayerTable* layers = nullptr;
    mSource.getLayerTable(layers, KtDb::kForWrite);
    auto* walls = new HvDbLayerTableRecord();
    walls->setName(L"walls");
    DbObjectId wallsId;
    layers->add(wallsId, walls);
    publish({addEntities({5, 6}, &wallsId), addEntities({7})}, 5120);

    HvDbDatabase target;
    // A new database's compression flag is off; slices are read compressed all the same.
    ASSERT_FALSE(target.getFileFlags());
    EXPECT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(target), (std::vector<int32_t>{5, 6, 7}));
    HvDbLayerTable* targetLayers = nullptr;
    target.getLayerTable(targetLayers, KtDb::kForRead);
    ASSERT_NE(targetLayers, nullptr);
    EXPECT_TRUE(targetLayers->has(L"walls"));
    EXPECT_EQ(target.addKtDbEntity(new TestModelEntity(9, RkGePoint())), Vand::eOk);
}

// A model read while another database is the working one (an open document
// while a file is inserted or opened beside it) takes its entities'
// materials from the tables the file brought, as their layers and owners,
// never the working database's material of the same id. Both as a model
// file and as a sliced model.
TEST_F(SlicedModelTest, EntitiesTakeTheirMaterialsFromTheFileWhileAnotherDatabaseIsTheWorkingOne) {
    HvDbMaterialTextureTable* materials = nullptr;
    ASSERT_EQ(mSource.getSymbolTable(materials, KtDb::kForWrite), Vand::eOk);
    auto* stone = new HvDbMaterialTextureTableRecord();
    stone->setName(L"stone");
    DbObjectId stoneId;
    ASSERT_EQ(materials->add(stoneId, stone), Vand::eOk);
    const HvDbDatahttp::IdArray ids = addEntities({5, 6});
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbEntity* entity = RkDbEntity::cast(ids[i].object());
        ASSERT_NE(entity, nullptr);
        entity->MaterialTextureTableRecordId(stoneId);
    }
    publish({ids}, 5120);
    const std::wstring modelFile = (mFolder / "model.hvb").wstring();
    ASSERT_EQ(mSource.saveAs(modelFile.c_str()), Vand::eOk);

    // The working database holds materials under every id the file's material may have.
    HvDbDatabase working;
    HvDbMaterialTextureTable* workingMaterials = nullptr;
    ASSERT_EQ(working.getSymbolTable(workingMaterials, KtDb::kForWrite), Vand::eOk);
    bool sameIdTaken = false;
    for (int i = 0; i < 2 * stoneId.asIntId() + 8; ++i) {
        auto* other = new HvDbMaterialTextureTableRecord();
        other->setName((L"working-" + std::to_wstring(i)).c_str());
        DbObjectId id;
        ASSERT_EQ(workingMaterials->add(id, other), Vand::eOk);
        sameIdTaken = sameIdTaken || id.asIntId() == stoneId.asIntId();
    }
    ASSERT_TRUE(sameIdTaken);
    dbHostApplicationServices()->setWorkingDatabase(&working);

    for (const std::wstring& path : {indexPath().wstring(), modelFile}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        HvDbDatabase read(false, false);
        ASSERT_EQ(read.readFile(path.c_str()), Vand::eOk);
        HvDbBlockTable* blocks = nullptr;
        HvDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(read.getBlockTable(blocks, KtDb::kForRead), Vand::eOk);
        ASSERT_EQ(blocks->getAt(L"*Model3D", space, KtDb::kForRead), Vand::eOk);
        ASSERT_EQ(space->entities().length(), 2);
        for (int32_t i = 0; i < space->entities().length(); ++i) {
            RkDbObject* material = space->entities()[i]->MaterialTextureTableRecordId().object();
            auto* record = HvDbMaterialTextureTableRecord::cast(material);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->database(), &read);
            EXPECT_STREQ(record->name(), L"stone");
        }
    }
}

TEST_F(SlicedModelTest, IndexEntriesOutsideTheIndexFolderAreSkipped) {
    publish({addEntities({1})}, 5120);
    // A valid slice outside the model folder and one in a sub-folder.
    fs::copy_file(mModel / "RkHc_hvb_0.hvbx", mFolder / "outside.hvbx");
    fs::create_directories(mModel / "sub");
    fs::copy_file(mModel / "RkHc_hvb_0.hvbx", mModel / "sub" / "inner.hvbx");
    writeFileBytes(indexPath(), indexBytes({u"../outside.hvbx", u"sub/inner.hvbx", u"sub\\inner.hvbx", u"..", u"",
                                      u"missing.hvbx", u"RkHc_hvb_0.hvbx", u"RkHc_MAIN_.hvbx", u"RkHc_hvb_0.hvbx",
                                      u"RkHc_MAIN_.hvbx", u"missing.hvbx"}));
    HvDbDatabase target;
    EXPECT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eOk);
    // A file listed again is read once: one entity, one id.
    EXPECT_EQ(modelValues(target), (std::vector<int32_t>{1}));
    // Each entry passed over is named, in index order.
    std::vector<std::wstring> skipped;
    for (const HvDbReadReport::SkippedFile& file : target.lastReadReport().skippedFiles) skipped.push_back(file.name);
    EXPECT_EQ(skipped, (std::vector<std::wstring>{L"../outside.hvbx", L"sub/inner.hvbx", L"sub\\inner.hvbx", L"..", L"",
                                                  L"missing.hvbx", L"RkHc_hvb_0.hvbx", L"RkHc_MAIN_.hvbx",
                                                  L"missing.hvbx"}));
}

TEST_F(SlicedModelTest, FailuresAreReported) {
    HvDbDatahttp model;
    model.SetOperDatabase(&mSource);
    // A folder longer than the field is refused, not cut.
    model.SetSavePath(std::wstring(200, L'a').c_str());
    model.SetSavePath((mModel / "absent" / "").wstring().c_str());
    EXPECT_EQ(model.SaveEntity(addEntities({1})), Vand::eCannotOpenFile);
    EXPECT_EQ(model.groupNumber(), 0);
    HvDbDatahttp::IdArray none;
    EXPECT_EQ(model.SaveEntity(none), Vand::eOk);
    EXPECT_EQ(model.ReadEntity((mModel / "missing.hvbx").wstring().c_str()), Vand::eCannotOpenFile);
    writeFileBytes(mModel / "empty.hvbx", {});
    EXPECT_EQ(model.ReadEntity((mModel / "empty.hvbx").wstring().c_str()), Vand::eOk);
    EXPECT_EQ(model.length(), 0);
    EXPECT_EQ(model.ReadConFigFile((mModel / "empty.hvbx").wstring().c_str()), Vand::eInvalidInput);
}

// The byte offset of the first record's version word in a slice of
// TestModelEntity records: class name (count and units with the NUL), then L.
constexpr size_t kFirstRecordVersion = 8 + 2 * (std::char_traits<char>::length("TestModelEntity") + 1) + 4;

// Writes `value` little-endian over four bytes at `at`.
void putInt32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

// A damaged listed file, or a damaged index, refuses the whole model: the
// read answers why, in which file and where, and the model that was open
// stays as it was.
TEST_F(SlicedModelTest, DamagedFilesRefuseTheWholeModel) {
    publish({addEntities({1, 2, 3}), addEntities({4})}, 7340032);
    const std::string slice = "RkHc_hvb_0.hvbx";
    const std::string main = "RkHc_MAIN_.hvbx";
    const std::string index = "RkHc_Index_.hvb";
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    auto cut = [](size_t fromEnd) { return Damage([fromEnd](std::vector<uint8_t>& b) { b.resize(b.size() - fromEnd); }); };
    auto cutTo = [](size_t length) { return Damage([length](std::vector<uint8_t>& b) { b.resize(length); }); };
    std::mt19937 random(29);
    auto noise = [&random](std::vector<uint8_t>& b) {
        for (uint8_t& byte : b) byte = static_cast<uint8_t>(random() & 0xFF);
    };
    struct Case {
        const char* what;
        std::string file;
        Damage damage;
        Vand::ErrorStatus expected;  // eOk: any refusal
        bool named;                  // the report names the listed file
        bool placed;                 // the report gives an offset
    };
    const Case cases[] = {
        {"slice cut inside its last record", slice, cut(5), Vand::eInvalidInput, true, true},
        {"slice cut inside the first class name", slice, cutTo(12), Vand::eInvalidInput, true, true},
        {"slice with a record's checksum flipped", slice, [](std::vector<uint8_t>& b) { b.back() ^= 0x10; },
         Vand::eInvalidInput, true, true},
        {"slice with a record that inflates to another length", slice,
         [](std::vector<uint8_t>& b) { ++b.at(kFirstRecordVersion - 4); }, Vand::eInvalidInput, true, true},
        {"slice with a compressed length beyond the file", slice,
         [](std::vector<uint8_t>& b) { putInt32(b, kFirstRecordVersion + 2, 0x7FFF0000u); }, Vand::eInvalidInput, true,
         true},
        {"slice with record version 3", slice, [](std::vector<uint8_t>& b) { b.at(kFirstRecordVersion) = 3; },
         Vand::eNewerVersion, true, true},
        {"slice of random bytes", slice, noise, Vand::eOk, true, true},
        // The first slice's entities are in the model read by then.
        {"second slice cut inside its last record", "RkHc_hvb_1.hvbx", cut(5), Vand::eInvalidInput, true, true},
        {"main file cut inside its view section", main, cut(2), Vand::eInvalidInput, true, true},
        {"main file cut inside its tables", main, cutTo(160), Vand::eInvalidInput, true, true},
        {"main file of random bytes", main, noise, Vand::eOk, true, false},
        {"main file whose header's count is more than a header holds", main,
         [](std::vector<uint8_t>& b) {
             // The count one above the longest header's, the text padded with
             // NULs to it: read whole but for the count.
             const uint64_t written = 24, units = HvDbModelFile::kMaxHeaderLength + 2;
             ASSERT_EQ(b.at(0), written);
             b.at(0) = static_cast<uint8_t>(units);
             b.insert(b.begin() + 8 + 2 * written, 2 * (units - written), uint8_t{0});
         },
         Vand::eInvalidInput, true, true},
        {"index cut inside its last entry", index, cut(3), Vand::eInvalidInput, false, true},
        {"index cut after its first entry", index, cutTo(indexBytes({u"RkHc_hvb_0.hvbx"}).size()),
         Vand::eInvalidInput, false, false},
        {"index cut inside its header", index, cutTo(20), Vand::eOk, false, false},
        {"index of random bytes", index, noise, Vand::eOk, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = mModel / c.file;
        const std::vector<uint8_t> golden = readFileBytes(file);
        std::vector<uint8_t> damaged = golden;
        c.damage(damaged);
        writeFileBytes(file, damaged);

        HvDbDatabase target;
        target.addKtDbEntity(new TestModelEntity(42, RkGePoint()));
        const Vand::ErrorStatus status = target.readFile(indexPath().wstring().c_str());
        if (c.expected == Vand::eOk) {
            EXPECT_NE(status, Vand::eOk);
        } else {
            EXPECT_EQ(status, c.expected);
        }
        const HvDbReadReport& report = target.lastReadReport();
        EXPECT_FALSE(report.problem.empty());
        if (c.named) {
            EXPECT_EQ(report.file, fs::path(c.file).wstring());
        }
        if (c.placed) {
            EXPECT_GE(report.offset, 0);
        }
        EXPECT_EQ(modelValues(target), std::vector<int32_t>{42}) << "the open model stays";
        EXPECT_EQ(target.addKtDbEntity(new TestModelEntity(9, RkGePoint())), Vand::eOk);
        writeFileBytes(file, golden);
    }
    HvDbDatabase whole;
    ASSERT_EQ(whole.readFile(indexPath().wstring().c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(whole), (std::vector<int32_t>{1, 2, 3, 4}));
}

// With several listed files damaged, the report names the first of them in
// index order, whichever file the reader takes up first.
TEST_F(SlicedModelTest, OfSeveralDamagedFilesTheFirstListedIsReported) {
    publish({addEntities({1, 2, 3}), addEntities({4})}, 7340032);
    struct Case {
        const char* what;
        std::vector<std::string> damaged;
        std::string reported;
    };
    const Case cases[] = {
        {"first slice and main file", {"RkHc_hvb_0.hvbx", "RkHc_MAIN_.hvbx"}, "RkHc_hvb_0.hvbx"},
        {"second slice and main file", {"RkHc_hvb_1.hvbx", "RkHc_MAIN_.hvbx"}, "RkHc_hvb_1.hvbx"},
        {"both slices", {"RkHc_hvb_0.hvbx", "RkHc_hvb_1.hvbx"}, "RkHc_hvb_0.hvbx"},
        {"main file only", {"RkHc_MAIN_.hvbx"}, "RkHc_MAIN_.hvbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> golden;
        for (const std::string& name : c.damaged) {
            golden.push_back(readFileBytes(mModel / name));
            std::vector<uint8_t> cut = golden.back();
            cut.resize(cut.size() - 3);
            writeFileBytes(mModel / name, cut);
        }
        HvDbDatabase target;
        target.addKtDbEntity(new TestModelEntity(42, RkGePoint()));
        EXPECT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eInvalidInput);
        EXPECT_EQ(target.lastReadReport().file, fs::path(c.reported).wstring());
        EXPECT_FALSE(target.lastReadReport().problem.empty());
        EXPECT_GE(target.lastReadReport().offset, 0);
        EXPECT_EQ(modelValues(target), std::vector<int32_t>{42}) << "the open model stays";
        for (size_t i = 0; i < c.damaged.size(); ++i) writeFileBytes(mModel / c.damaged[i], golden[i]);
    }
}

// A listed file that is not there is passed over (the model may be fetched
// piece by piece) and named once; records of classes that no module
// registers are passed over and counted, as in a model file. Without its
// main file there is no model to open.
TEST_F(SlicedModelTest, MissingFilesAndUnknownClassesAreToldNotHidden) {
    publish({addEntities({1, 2}), addEntities({3})}, 7340032);
    const fs::path second = mModel / "RkHc_hvb_1.hvbx";
    const std::vector<uint8_t> secondBytes = readFileBytes(second);

    fs::remove(second);
    HvDbDatabase target;
    ASSERT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(target), (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(target.lastReadReport().skippedFiles.size(), 1u);
    EXPECT_EQ(target.lastReadReport().skippedFiles[0].name, L"RkHc_hvb_1.hvbx");
    EXPECT_EQ(target.lastReadReport().skippedFiles[0].reason, L"找不到该文件");
    EXPECT_TRUE(target.lastReadReport().problem.empty());

    // The first record's class name, "TestModelEntity", made "TestModelEntitz".
    writeFileBytes(second, secondBytes);
    const fs::path first = mModel / "RkHc_hvb_0.hvbx";
    std::vector<uint8_t> renamed = readFileBytes(first);
    renamed.at(8 + 2 * 14) = 'z';
    writeFileBytes(first, renamed);
    HvDbDatabase passedOver;
    ASSERT_EQ(passedOver.readFile(indexPath().wstring().c_str()), Vand::eOk);
    EXPECT_EQ(modelValues(passedOver), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(passedOver.lastReadReport().unknownClasses, (std::map<std::wstring, int32_t>{{L"TestModelEntitz", 1}}));
    EXPECT_TRUE(passedOver.lastReadReport().skippedFiles.empty());

    fs::remove(mModel / "RkHc_MAIN_.hvbx");
    HvDbDatabase withoutMain;
    withoutMain.addKtDbEntity(new TestModelEntity(42, RkGePoint()));
    EXPECT_EQ(withoutMain.readFile(indexPath().wstring().c_str()), Vand::eInvalidInput);
    EXPECT_EQ(modelValues(withoutMain), std::vector<int32_t>{42});
    EXPECT_NE(withoutMain.lastReadReport().problem.find(L"RkHc_MAIN_.hvbx"), std::wstring::npos)
        << "the missing file is named";
}

// The values of the entities of every block record, block by block (a
// damaged block name leaves them in a block other than "*Model3D").
std::vector<int32_t> valuesInAllBlocks(HvDbDatabase& db) {
    std::vector<int32_t> values;
    HvDbBlockTable* blocks = nullptr;
    if (db.getBlockTable(blocks, KtDb::kForRead) != Vand::eOk || !blocks) return values;
    for (int32_t i = 0; i < blocks->records().length(); ++i) {
        const HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(blocks->records()[i]);
        if (!block) continue;
        for (int32_t j = 0; j < block->entities().length(); ++j) {
            if (const auto* entity = dynamic_cast<const TestModelEntity*>(block->entities()[j]))
                values.push_back(entity->mValue);
        }
    }
    return values;
}

uint64_t readLe(const std::vector<uint8_t>& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint64_t{bytes[at + static_cast<size_t>(i)]} << (8 * i);
    return value;
}

// Which bytes of a sound index or slice are the counts of its texts and the
// lengths of its records; none of a main file's.
std::vector<bool> framingBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::vector<bool> framing(bytes.size(), false);
    auto mark = [&](size_t at, size_t width) {
        for (size_t i = at; i < at + width && i < bytes.size(); ++i) framing[i] = true;
    };
    const bool slice = name.starts_with("RkHc_hvb_");
    if (!slice && !name.starts_with("RkHc_Index_")) return framing;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        // A text: its count, then its units; a slice's record goes on with
        // its data length, its version and its compressed length.
        mark(at, 8);
        at += 8 + 2 * static_cast<size_t>(readLe(bytes, at, 8));
        if (!slice || at + 10 > bytes.size()) continue;
        mark(at, 4);
        mark(at + 6, 4);
        at += 10 + static_cast<size_t>(readLe(bytes, at + 6, 4));
    }
    return framing;
}

// Truncated, flipped and random copies of each file: the model is read
// whole (the damage left the files well-formed, or what was passed over is
// told) or refused whole with the open model kept; never a crash or an
// over-read.
TEST_F(SlicedModelTest, DamagedCopiesAreReadWholeOrRefusedWhole) {
    publish({addEntities({1, 2, 3})}, 5120);
    const std::wstring index = indexPath().wstring();
    const std::vector<int32_t> all{1, 2, 3};
    for (const char* name : {"RkHc_Index_.hvb", "RkHc_MAIN_.hvbx", "RkHc_hvb_0.hvbx"}) {
        SCOPED_TRACE(name);
        const fs::path file = mModel / name;
        const std::vector<uint8_t> golden = readFileBytes(file);
        const bool isSlice = file.filename() == "RkHc_hvb_0.hvbx";
        // The bytes of the counts and lengths that frame the index's names
        // and the slice's records (the main file holds no entity).
        const std::vector<bool> framing = framingBytes(golden, name);
        auto readWith = [&](const std::vector<uint8_t>& content, bool truncated, bool framingChanged = false) {
            writeFileBytes(file, content);
            HvDbDatabase target;
            target.addKtDbEntity(new TestModelEntity(42, RkGePoint()));
            const Vand::ErrorStatus status = target.readFile(index.c_str());
            const HvDbReadReport& report = target.lastReadReport();
            const std::vector<int32_t> values = valuesInAllBlocks(target);
            if (status != Vand::eOk) {
                EXPECT_FALSE(report.problem.empty());
                EXPECT_EQ(values, std::vector<int32_t>{42});
            } else if (truncated) {
                // Only a slice cut between its records is well-formed: it
                // reads as the records before the cut.
                EXPECT_TRUE(isSlice) << content.size();
                EXPECT_EQ(values, std::vector<int32_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(values.size())));
            } else if (values != all) {
                // Neither the index nor a slice counts what it holds, a text
                // may be filed with a larger count than it needs, and the
                // bytes after a record's compressed stream within its length
                // are not read: a changed count or length can take the names
                // or records after it for padding, which leaves a well-formed
                // file of the others.
                const bool takenAsPadding = framingChanged && std::is_sorted(values.begin(), values.end()) &&
                                            std::includes(all.begin(), all.end(), values.begin(), values.end());
                EXPECT_TRUE(report.passedOverRecords() || !report.skippedFiles.empty() || takenAsPadding)
                    << "what is missing is told";
            }
            EXPECT_EQ(target.addKtDbEntity(new TestModelEntity(9, RkGePoint())), Vand::eOk);
        };
        const size_t step = std::max<size_t>(1, golden.size() / 60);
        for (size_t length = 0; length < golden.size(); length += step) {
            readWith(std::vector<uint8_t>(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(length)), true);
        }
        std::mt19937 random(fuzzSeed(11));
        for (int round = 0, rounds = fuzzRounds(60); round < rounds; ++round) {
            SCOPED_TRACE(round);
            std::vector<uint8_t> garbled = golden;
            bool framingChanged = false;
            for (int f = 0; f < 1 + static_cast<int>(random() % 3); ++f) {
                // The value is drawn before the place, as the assignment did.
                const auto value = static_cast<uint8_t>(random() & 0xFF);
                const size_t at = random() % garbled.size();
                garbled[at] = value;
                framingChanged |= framing[at];
            }
            readWith(garbled, false, framingChanged);
        }
        writeFileBytes(file, golden);
    }
}

// What a progress display sees while a model is read: each entity announced
// once, in the order of the files, on the thread that reads.
class ProgressReactor : public HvDbDatabaseReactor {
public:
    void objectAppended(const HvDbDatabase*, const RkDbObject* object) override {
        if (const auto* entity = dynamic_cast<const TestModelEntity*>(object)) mValues.push_back(entity->mValue);
        if (std::this_thread::get_id() != mReader) ++mOtherThreadCalls;
    }
    std::vector<int32_t> mValues;
    int mOtherThreadCalls = 0;
    const std::thread::id mReader = std::this_thread::get_id();
};

// What observers of the database and of its block records hear while the
// entities read are bound: each entity appended, then its owner record
// closed after a write (the database's reactors hear that it was modified,
// then the record's own reactors that it was opened for modify). The owner
// record gets its reactor when it is read, before any entity is bound.
// Owned by the database, which deletes its reactors after its records.
class BindingWitness : public HvDbDatabaseReactor, public RkDbObjectReactor {
public:
    void objectAppended(const HvDbDatabase*, const RkDbObject* object) override {
        if (const auto* entity = dynamic_cast<const TestModelEntity*>(object)) {
            mHeard.push_back("appended " + std::to_string(entity->mValue));
            return;
        }
        auto* block = HvDbBlockTableRecord::cast(object);
        if (block && std::wstring(block->name()) == L"*Model3D")
            block->addReactor(static_cast<RkDbObjectReactor*>(this));
    }
    void objectModified(const HvDbDatabase*, const RkDbObject* object) override {
        mHeard.push_back("modified " + nameOf(object));
    }
    void openedForModify(const RkDbObject* object) override { mHeard.push_back("opened " + nameOf(object)); }

    static std::string nameOf(const RkDbObject* object) {
        if (const auto* entity = dynamic_cast<const TestModelEntity*>(object)) return std::to_string(entity->mValue);
        if (const auto* block = HvDbBlockTableRecord::cast(object))
            return std::wstring(block->name()) == L"*Model3D" ? "model space" : "other block";
        return "other object";
    }
    std::vector<std::string> mHeard;
};

TEST_F(SlicedModelTest, ReadingAnnouncesEveryEntityAndEachCloseOfItsOwnerInFileOrder) {
    constexpr int kCount = 1500;
    std::vector<int32_t> expected;
    std::vector<std::string> expectedHeard;
    HvDbDatahttp::IdArray ids;
    for (int32_t value = 0; value < kCount; ++value) {
        auto* entity = new TestModelEntity(value * 3, RkGePoint(value, 0, 0));
        mSource.addKtDbEntity(entity);
        ids.append(entity->objectId());
        expected.push_back(value * 3);
        expectedHeard.insert(expectedHeard.end(),
                             {"appended " + std::to_string(value * 3), "modified model space", "opened model space"});
    }
    const fs::path plain = mFolder / "plain.hvb";
    ASSERT_EQ(mSource.saveAs(plain.wstring().c_str()), Vand::eOk);
    publish({ids}, 20000);
    ASSERT_GT(std::distance(fs::directory_iterator(mModel), fs::directory_iterator()), 4);

    for (const fs::path& file : {plain, indexPath()}) {
        SCOPED_TRACE(file.string());
        HvDbDatabase target;
        auto* reactor = new ProgressReactor();
        target.addReactor(reactor);
        auto* witness = new BindingWitness();
        target.addReactor(witness);
        ASSERT_EQ(target.readFile(file.wstring().c_str()), Vand::eOk);
        EXPECT_EQ(reactor->mValues, expected);
        EXPECT_EQ(reactor->mOtherThreadCalls, 0);
        EXPECT_EQ(modelValues(target), expected);

        // From the first entity bound to the last nothing else is heard, and
        // every close of the owner is announced, none folded into another.
        const std::vector<std::string>& heard = witness->mHeard;
        const auto first = std::find(heard.begin(), heard.end(), "appended 0");
        ASSERT_GE(std::distance(first, heard.end()), static_cast<std::ptrdiff_t>(expectedHeard.size()));
        const auto last = first + static_cast<std::ptrdiff_t>(expectedHeard.size());
        EXPECT_EQ(std::vector<std::string>(first, last), expectedHeard);
        const auto aboutTheBinding = [](const std::string& h) {
            return h.rfind("appended", 0) == 0 || h.find("model space") != std::string::npos;
        };
        EXPECT_EQ(std::count_if(last, heard.end(), aboutTheBinding), 0);
        // And every close queued the owner for the next scene update.
        HvDbBlockTable* blocks = nullptr;
        HvDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(target.getBlockTable(blocks, KtDb::kForRead), Vand::eOk);
        ASSERT_EQ(blocks->getAt(L"*Model3D", space, KtDb::kForRead), Vand::eOk);
        const KtArray<RkDbObject*>& closed = target.ImpDatabase()->mClosedObjects;
        EXPECT_EQ(std::count(&closed[0], &closed[0] + closed.length(), space), kCount);
        space->close();
        blocks->close();
    }
}

}  // namespace

// Ids handed out after reading a sliced model stay above every id the model
// holds, whichever order the slices give the entities of two block records.
TEST_F(SlicedModelTest, IdsHandedOutAfterAReadAreAboveEveryEntityRead) {
    DbObjectId sideId = addSideBlock();
    ASSERT_FALSE(sideId.isNull());
    const DbObjectId first = addEntities({1})[0];
    auto* sideEntity = new TestModelEntity(2, RkGePoint());
    ASSERT_EQ(mSource.addKtDbEntity(sideEntity, sideId), Vand::eOk);
    const DbObjectId onSide = sideEntity->objectId();
    // The last entity made has the largest id.
    const DbObjectId last = addEntities({3})[0];

    struct Case {
        const char* name;
        std::vector<DbObjectId> order;
    };
    const std::vector<Case> cases = {
        {"block by block", {first, last, onSide}},
        {"the other block's entity between", {first, onSide, last}},
        {"the other block's entity first", {onSide, first, last}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mModel);
        fs::create_directories(mModel);
        HvDbDatahttp::IdArray ids;
        for (const DbObjectId& id : c.order) ids.append(id);
        // A counter filed too low (as a damaged main file may hold it) leaves
        // the ids read to decide.
        mSource.ImpDatabase()->mIdCounter = 1;
        publish({ids}, 5120);

        HvDbDatabase target;
        ASSERT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eOk);
        HvDbBlockTable* targetBlocks = nullptr;
        ASSERT_EQ(target.getBlockTable(targetBlocks, KtDb::kForRead), Vand::eOk);
        int32_t largest = 0;
        int32_t entities = 0;
        for (int32_t i = 0; i < targetBlocks->records().length(); ++i) {
            const HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(targetBlocks->records()[i]);
            if (!block) continue;
            for (int32_t j = 0; j < block->entities().length(); ++j) {
                ++entities;
                largest = std::max(largest, block->entities()[j]->objectId().asIntId());
            }
        }
        EXPECT_EQ(entities, 3);
        EXPECT_EQ(largest, last.asIntId());
        const int32_t next = target.incIdCount();
        EXPECT_GT(next, largest);
        EXPECT_GT(next, target.ImpDatabase()->largestIdInUse());
    }
}

TEST_F(SlicedModelTest, ReadRunsEveryEntitysRelevanceOnce) {
    HvDbLayerTable* layers = nullptr;
    ASSERT_EQ(mSource.getLayerTable(layers, KtDb::kForWrite), Vand::eOk);
    auto* walls = new HvDbLayerTableRecord();
    walls->setName(L"walls");
    DbObjectId wallsId;
    ASSERT_EQ(layers->add(wallsId, walls), Vand::eOk);
    DbObjectId sideId = addSideBlock();
    ASSERT_FALSE(sideId.isNull());
    const HvDbDatahttp::IdArray model = addEntities({1, 2, 3, 4}, &wallsId);
    HvDbDatahttp::IdArray side;
    for (int32_t value : {10, 11}) {
        auto* entity = new TestModelEntity(value, RkGePoint());
        ASSERT_EQ(mSource.addKtDbEntity(entity, sideId), Vand::eOk);
        side.append(entity->objectId());
    }

    struct Case {
        const char* name;
        // Places in the model space (0-3) and the side block (10, 11); one list for each group of slices.
        std::vector<std::vector<int>> groups;
    };
    const std::vector<Case> cases = {
        {"model space only", {{0, 1, 2, 3}}},
        {"another block's entities between", {{0, 10, 1}, {11, 2, 3}}},
        {"another block's entity first", {{10, 0, 1, 2, 3, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mModel);
        fs::create_directories(mModel);
        std::vector<HvDbDatahttp::IdArray> groups;
        int32_t published = 0;
        for (const auto& places : c.groups) {
            published += static_cast<int32_t>(places.size());
            HvDbDatahttp::IdArray ids;
            for (int place : places) ids.append(place >= 10 ? side[place - 10] : model[place]);
            groups.push_back(ids);
        }
        publish(groups, 5120);

        HvDbDatabase target;
        ASSERT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eOk);
        HvDbBlockTable* blocks = nullptr;
        ASSERT_EQ(target.getBlockTable(blocks, KtDb::kForRead), Vand::eOk);
        int32_t read = 0;
        int32_t largest = 0;
        for (int32_t i = 0; i < blocks->records().length(); ++i) {
            const HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(blocks->records()[i]);
            if (!block) continue;
            for (int32_t j = 0; j < block->entities().length(); ++j) {
                auto* entity = TestModelEntity::cast(block->entities()[j]);
                ASSERT_NE(entity, nullptr);
                ++read;
                largest = std::max(largest, entity->objectId().asIntId());
                EXPECT_EQ(entity->mRelevanceCalls, 1) << entity->mValue;
                EXPECT_EQ(entity->ownerId(), block->objectId()) << entity->mValue;
                if (entity->mValue < 10) {
                    EXPECT_STREQ(entity->layer(), L"walls") << entity->mValue;
                }
            }
        }
        EXPECT_EQ(read, published);
        EXPECT_EQ(modelValues(target), (std::vector<int32_t>{1, 2, 3, 4}));
        EXPECT_GT(target.incIdCount(), largest);
        EXPECT_EQ(target.ImpDatabase()->mAppendedEntities.length(), published);
    }
}

// Entities read from slices take their layers from the main file's layer
// table, whichever of many layers they are on.
TEST_F(SlicedModelTest, EntitiesReadTakeTheirLayers) {
    HvDbLayerTable* layers = nullptr;
    ASSERT_EQ(mSource.getLayerTable(layers, KtDb::kForWrite), Vand::eOk);
    constexpr int kLayers = 40;
    std::vector<DbObjectId> layerIds(kLayers);
    for (int i = 0; i < kLayers; ++i) {
        auto* layer = new HvDbLayerTableRecord();
        layer->setName((L"stratum-" + std::to_wstring(i)).c_str());
        ASSERT_EQ(layers->add(layerIds[static_cast<size_t>(i)], layer), Vand::eOk);
    }
    HvDbDatahttp::IdArray ids;
    for (int32_t value = 0; value < 3 * kLayers; ++value) {
        const DbObjectId layer = layerIds[static_cast<size_t>((value * 7) % kLayers)];
        ids.append(addEntities({value}, &layer)[0]);
    }
    publish({ids}, 5120);

    HvDbDatabase target;
    ASSERT_EQ(target.readFile(indexPath().wstring().c_str()), Vand::eOk);
    HvDbBlockTable* blocks = nullptr;
    HvDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(target.getBlockTable(blocks, KtDb::kForRead), Vand::eOk);
    ASSERT_EQ(blocks->getAt(L"*Model3D", model, KtDb::kForRead), Vand::eOk);
    ASSERT_EQ(model->entities().length(), 3 * kLayers);
    for (int32_t i = 0; i < model->entities().length(); ++i) {
        const auto* entity = dynamic_cast<const TestModelEntity*>(model->entities()[i]);
        ASSERT_NE(entity, nullptr);
        const std::wstring expected = L"stratum-" + std::to_wstring((entity->mValue * 7) % kLayers);
        EXPECT_EQ(std::wstring(model->entities()[i]->layer()), expected) << entity->mValue;
        const auto* layer = HvDbLayerTableRecord::cast(model->entities()[i]->layerId().object());
        ASSERT_NE(layer, nullptr) << entity->mValue;
        EXPECT_EQ(std::wstring(layer->name()), expected);
    }
}

namespace {

// What a read model holds, as callers see it: per block record (by name) its
// entities' values, ids, layers and owners in order, the order in which the
// entities were announced, and the next id handed out.
struct ModelSnapshot {
    std::map<std::wstring, std::vector<std::tuple<int32_t, int32_t, std::wstring, int32_t, int32_t>>> blocks;
    std::vector<int32_t> announced;
    int32_t nextId = 0;
    bool operator==(const ModelSnapshot&) const = default;
};

ModelSnapshot snapshotOf(HvDbDatabase& db) {
    ModelSnapshot snapshot;
    HvDbBlockTable* blocks = nullptr;
    if (db.getBlockTable(blocks, KtDb::kForRead) != Vand::eOk || !blocks) return snapshot;
    for (int32_t i = 0; i < blocks->records().length(); ++i) {
        const HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(blocks->records()[i]);
        if (!block) continue;
        auto& entities = snapshot.blocks[block->name()];
        for (int32_t j = 0; j < block->entities().length(); ++j) {
            const auto* entity = dynamic_cast<const TestModelEntity*>(block->entities()[j]);
            if (!entity) continue;
            entities.emplace_back(entity->mValue, entity->objectId().asIntId(), std::wstring(entity->layer()),
                                  entity->layerId().asIntId(), entity->ownerId().asIntId());
        }
    }
    const KtArray<RkDbEntity*>& appended = db.ImpDatabase()->mAppendedEntities;
    for (int32_t i = 0; i < appended.length(); ++i) {
        if (const auto* entity = dynamic_cast<const TestModelEntity*>(appended[i])) snapshot.announced.push_back(entity->mValue);
    }
    snapshot.nextId = db.incIdCount();
    return snapshot;
}

}  // namespace

// A model read from slices is the model read from one model file of the
// same entities: the same entities with the same ids, layers and owners in
// the same order in each block record, announced in the same order.
TEST_F(SlicedModelTest, SlicedAndSingleFileReadsGiveTheSameModel) {
    HvDbLayerTable* layers = nullptr;
    ASSERT_EQ(mSource.getLayerTable(layers, KtDb::kForWrite), Vand::eOk);
    std::vector<DbObjectId> layerIds(5);
    for (size_t i = 0; i < layerIds.size(); ++i) {
        auto* layer = new HvDbLayerTableRecord();
        layer->setName((L"stratum-" + std::to_wstring(i)).c_str());
        ASSERT_EQ(layers->add(layerIds[i], layer), Vand::eOk);
    }
    DbObjectId sideId = addSideBlock();
    ASSERT_FALSE(sideId.isNull());
    // The model file lists the entities block by block; the slices are written in that order too.
    HvDbDatahttp::IdArray inModel;
    HvDbDatahttp::IdArray onSide;
    for (int32_t value = 0; value < 400; ++value) {
        auto* entity = new TestModelEntity(value, RkGePoint(value, 1, 2));
        const bool sideEntity = value % 3 == 0;
        ASSERT_EQ(sideEntity ? mSource.addKtDbEntity(entity, sideId) : mSource.addKtDbEntity(entity), Vand::eOk);
        entity->setLayer(layerIds[static_cast<size_t>(value) % layerIds.size()]);
        (sideEntity ? onSide : inModel).append(entity->objectId());
    }
    const fs::path single = mFolder / "single.hvb";
    ASSERT_EQ(mSource.saveAs(single.wstring().c_str()), Vand::eOk);
    publish({inModel, onSide}, 5120);
    ASSERT_GT(std::distance(fs::directory_iterator(mModel), fs::directory_iterator()), 4) << "several slices";

    HvDbDatabase fromFile;
    ASSERT_EQ(fromFile.readFile(single.wstring().c_str()), Vand::eOk);
    HvDbDatabase fromSlices;
    ASSERT_EQ(fromSlices.readFile(indexPath().wstring().c_str()), Vand::eOk);
    const ModelSnapshot expected = snapshotOf(fromFile);
    ASSERT_EQ(expected.blocks.at(L"side").size(), 134u);
    ASSERT_EQ(expected.blocks.at(L"*Model3D").size(), 266u);
    EXPECT_TRUE(snapshotOf(fromSlices) == expected);
}

namespace {

// The records of a slice again, each with its stream stored (deflate level
// 0), so that records of one length lie at the same places in every slice.
std::vector<uint8_t> withStoredStreams(const std::vector<uint8_t>& slice) {
    auto number = [&slice](size_t at, size_t size) {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(slice.at(at + i)) << (8 * i);
        return value;
    };
    ByteBuilder out;
    size_t at = 0;
    while (at < slice.size()) {
        const size_t nameBytes = 8 + 2 * static_cast<size_t>(number(at, 8));
        const uint32_t length = static_cast<uint32_t>(number(at + nameBytes, 4));
        EXPECT_EQ(number(at + nameBytes + 4, 2), 2u);
        const size_t count = static_cast<size_t>(number(at + nameBytes + 6, 4));
        const size_t streamAt = at + nameBytes + 10;
        std::vector<uint8_t> data(length);
        uLongf inflated = length;
        EXPECT_EQ(::uncompress(data.data(), &inflated, slice.data() + streamAt, static_cast<uLong>(count)), Z_OK);
        std::vector<uint8_t> stream(compressBound(length));
        uLongf stored = static_cast<uLongf>(stream.size());
        EXPECT_EQ(::compress2(stream.data(), &stored, data.data(), length, 0), Z_OK);
        stream.resize(stored);
        out.raw(std::vector<uint8_t>(slice.begin() + static_cast<std::ptrdiff_t>(at),
                                     slice.begin() + static_cast<std::ptrdiff_t>(at + nameBytes)));
        out.i32(static_cast<int32_t>(length)).i16(2).i32(static_cast<int32_t>(stream.size())).raw(stream);
        at = streamAt + count;
    }
    return out.bytes();
}

// The slices of one model are read one after the other, one thread
// inflating ahead of each in turn: every slice is read as itself, though
// its records lie at the same places with the same lengths as those of the
// slice before, and a damaged or cut slice after sound ones refuses the
// model with its own cause, the reads after it as sound as before.
TEST_F(SlicedModelTest, SlicesReadInARowAreEachReadAsThemselves) {
    constexpr int32_t kCount = 3000;
    HvDbDatahttp::IdArray ids;
    std::vector<int32_t> all;
    for (int32_t value = 0; value < kCount; ++value) {
        auto* entity = new TestModelEntity(1000000 + value, RkGePoint(value, 0, 0));
        mSource.addKtDbEntity(entity);
        ids.append(entity->objectId());
        all.push_back(1000000 + value);
    }
    publish({ids}, 60000);
    const std::vector<std::string> slices = {"RkHc_hvb_0.hvbx", "RkHc_hvb_0-0.hvbx", "RkHc_hvb_0-1.hvbx"};
    std::vector<std::vector<uint8_t>> golden;
    for (const std::string& slice : slices) {
        ASSERT_TRUE(fs::exists(mModel / slice)) << slice;
        golden.push_back(withStoredStreams(readFileBytes(mModel / slice)));
        writeFileBytes(mModel / slice, golden.back());
    }
    ASSERT_GE(golden[1].size(), 4000u);
    // Every record has the same class name, lengths and framing (only the
    // values in its stored stream differ), in every slice.
    const size_t nameBytes = 8 + 2 * (std::char_traits<char>::length("TestModelEntity") + 1);
    size_t streamBytes = 0;
    for (size_t i = 0; i < 4; ++i) streamBytes |= static_cast<size_t>(golden[0].at(nameBytes + 6 + i)) << (8 * i);
    const size_t recordBytes = nameBytes + 10 + streamBytes;
    ASSERT_EQ(golden[0].size() % recordBytes, 0u);
    ASSERT_EQ(golden[1].size() % recordBytes, 0u);
    const auto framing = static_cast<std::ptrdiff_t>(nameBytes + 10);
    ASSERT_EQ(std::vector<uint8_t>(golden[0].begin(), golden[0].begin() + framing),
              std::vector<uint8_t>(golden[1].begin(), golden[1].begin() + framing));
    // A byte of the 21st record's data, just before its checksum.
    const size_t dataByte = 21 * recordBytes - 6;

    using Damage = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        size_t slice;
        Damage damage;
        Vand::ErrorStatus expected;
    };
    const Case cases[] = {
        {"sound", 0, [](std::vector<uint8_t>&) {}, Vand::eOk},
        {"a record's data changed in the second slice", 1,
         [dataByte](std::vector<uint8_t>& b) { b.at(dataByte) ^= 0x01; }, Vand::eInvalidInput},
        {"the third slice cut inside a record", 2, [](std::vector<uint8_t>& b) { b.resize(b.size() - 7); },
         Vand::eInvalidInput},
        {"sound again", 0, [](std::vector<uint8_t>&) {}, Vand::eOk},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint8_t> damaged = golden[c.slice];
            c.damage(damaged);
            writeFileBytes(mModel / slices[c.slice], damaged);
            HvDbDatabase target;
            target.addKtDbEntity(new TestModelEntity(42, RkGePoint()));
            const Vand::ErrorStatus status = target.readFile(indexPath().wstring().c_str());
            ASSERT_EQ(status, c.expected);
            if (c.expected == Vand::eOk) {
                EXPECT_EQ(modelValues(target), all);
            } else {
                EXPECT_EQ(target.lastReadReport().file, fs::path(slices[c.slice]).wstring());
                EXPECT_EQ(modelValues(target), std::vector<int32_t>{42}) << "the open model stays";
            }
            writeFileBytes(mModel / slices[c.slice], golden[c.slice]);
        }
    }
}

}  // namespace

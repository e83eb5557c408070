/*
 * Loads, saves, fills and queries a drawing model, passing nearly every call on to the
 * implementation record in mImp, which holds the tables, entity lists, id counter and path. A
 * replacing read sets the model aside, fills an empty one through readInto and swaps the old one
 * back on failure; an inserting read loads a second database and clones its dictionary and
 * entities into this one. New entities go through addKtDbEntity to a block record, and db2model
 * later moves the pending lists into the graphics model. After a read the id counter has to be
 * raised past the file's ids before another id is handed out.
 */
#include "database/HvDbDatabase.h"

#include "database/DbClassCast.h"
#include "database/DbPrefetch.h"
#include "database/DbSceneDrawingHold.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabaseServices.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/RkDbEntity.h"
#include "database/RkDbImpObject.h"
#include "database/RkGsModel.h"
#include "database/filer/HvDbModelFile.h"

#include <algorithm>
#include <cwchar>
#include <exception>

HVRX_DEFINE_CONCRETE_CLASS(HvDbDatabase, HvRxObject, 1)

HvDbDatabase::HvDbDatabase(bool buildDefaultDrawing, bool) : mImp(new HvDbImpDatabase(this)) {
    // The tables come first because the default records are stored in them. insertFrom passes
    // false for its source database, since readInto creates the default records itself.
    mImp->createTables();
    if (buildDefaultDrawing) mImp->createDefaultRecords();
}

HvDbDatabase::~HvDbDatabase() { delete mImp; }

namespace {

// Null becomes an empty string. Both callers refuse an overlong path with pathTooLong first, so
// the cut here never changes a path they pass on.
std::wstring boundedPath(const wchar_t* path) {
    std::wstring text(path ? path : L"");
    if (text.size() > HvDbImpDatabase::kMaxPathLength) text.resize(HvDbImpDatabase::kMaxPathLength);
    return text;
}

// The public header states the limit as a number of its own; the build stops if the two drift
// apart.
static_assert(HvDbImpDatabase::kMaxPathLength == HvDbDatabase::kMaxFilePathLength);

// A path longer than the database keeps: cut, it would name another file,
// which would be read in its place or written instead of the one chosen.
bool pathTooLong(const wchar_t* path) {
    // Null counts as short enough. A path of 511 units passes, one of 512 is refused.
    return path && std::wcslen(path) > HvDbImpDatabase::kMaxPathLength;
}

}  // namespace

Vand::ErrorStatus HvDbDatabase::readFile(const wchar_t* path, bool insert, int, bool, const wchar_t*) {
    const Vand::ErrorStatus status = insert ? insertFrom(path) : readReplacing(path);
    // A file that was not read changed nothing.
    if (status != Vand::eOk) return status;
    // The service hooks are optional, so each is tested before the call. On an insert both run
    // twice: first for the temporary source database, through the readFile call in insertFrom,
    // then for this one.
    if (auto setPath = hvdbDatabaseServices().setSysHvbPath) setPath(path ? path : L"");
    if (auto update = hvdbDatabaseServices().updateElementEffect) update(this);
    return status;
}

// This form feeds the graphics model directly instead of calling the service hooks. The status is
// that of the read alone: without a graphics model db2model returns at once and the result is
// still eOk.
Vand::ErrorStatus HvDbDatabase::readFile(const wchar_t* path, KtDb::OpenMode, bool, const wchar_t*) {
    const Vand::ErrorStatus status = readReplacing(path);
    if (status == Vand::eOk) db2model();
    return status;
}

const HvDbReadReport& HvDbDatabase::lastReadReport() const { return mImp->mReadReport; }

Vand::ErrorStatus HvDbDatabase::readReplacing(const wchar_t* path) {
    HvDbImpDatabase& imp = *mImp;
    // Cleared before the first check, so that even a refused path leaves a report about this call
    // and not about an earlier one.
    imp.mReadReport.clear();
    if (pathTooLong(path)) {
        imp.mReadReport.problem = L"文件路径过长（不能超过" + std::to_wstring(HvDbImpDatabase::kMaxPathLength) + L"个字符）";
        return Vand::eInvalidInput;
    }
    // The model waits aside, whole, while the file is read into an empty one;
    // what the records aside hold when they go is deleted with them.
    HvDbImpDatabase previous(this);
    // From here the live record is the empty one and `previous` holds the old model. The length
    // check has to stay above this line, because its early return does not swap back.
    imp.swapModel(previous);
    // A null or empty path means reading the current file again. Its name is taken from
    // `previous`, where the swap has put it.
    imp.mPath = path && *path ? boundedPath(path) : previous.mPath;
    // Starts as a failure, so that an exception out of readInto, which assigns no status, still
    // leads to the branch that restores the old model.
    Vand::ErrorStatus status = Vand::eInvalidInput;
    try {
        status = readInto();
    } catch (const std::exception&) {
        // No memory for what the file holds: the model aside comes back.
        imp.mReadReport.problem = L"内存不足，无法读入文件";
    }
    if (status != Vand::eOk) {
        imp.swapModel(previous);
        return status;
    }
    // Three swaps bring the old model back under resetmodel, which works on the live record. After
    // the first, `read` holds the new content; after the second, the live record holds the old
    // model and `previous` the empty one. Once resetmodel has run, the last swap puts the new
    // content in place. Calling resetmodel with the new content live would wipe what was just
    // read.
    HvDbImpDatabase read(this);
    imp.swapModel(read);
    imp.swapModel(previous);
    // The old model ends as a reset ends it; the file's content takes the place of the empty model it leaves.
    resetmodel();
    imp.swapModel(read);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatabase::readInto() {
    HvDbImpDatabase& imp = *mImp;
    // The readers below fill these tables, so they must exist before the first of them runs.
    imp.createTables();
    // Entities bound from here on are marked for the pass over the block
    // records below; the marking ends with that pass, or with the read.
    struct BindingRead {
        explicit BindingRead(HvDbImpDatabase& db) : mDb(db) { mDb.mBindingRead = true; }
        // Covers the early returns and exceptions. After the explicit end() below it runs a second
        // time, which only clears the flag again.
        ~BindingRead() { end(); }
        void end() { mDb.mBindingRead = false; }
        HvDbImpDatabase& mDb;
    } bindingRead(imp);

    std::wstring header;
    // The header decides which reader gets the file, so it is read on its own first.
    Vand::ErrorStatus status = HvDbModelFile::readHeader(imp.mPath, header);
    if (status != Vand::eOk) {
        imp.mReadReport.problem = status == Vand::eCannotOpenFile ? L"无法打开文件" : L"文件头已损坏";
        // -1 stands for no position, as the file was never opened; 0 points at the start, where
        // the header is.
        imp.mReadReport.offset = status == Vand::eCannotOpenFile ? -1 : 0;
        return status;
    }
    if (header == HvDbModelFile::kHeader) {
        status = HvDbModelFile::readCurrent(imp, imp.mPath);
    } else if (header == HvDbModelFile::kIndexHeader) {
        // The reader for sliced models is a service hook; when none is installed, such a file is
        // refused with eBadFileHeader.
        auto readIndex = hvdbDatabaseServices().readIndexFile;
        // A sliced model is refused whole, as a model file is, when one of its files is damaged.
        status = readIndex ? readIndex(this, imp.mPath.c_str()) : Vand::eBadFileHeader;
    } else {
        // Every header that is neither of the two known ones ends up here, so refusing an unknown
        // format is left to the legacy reader's status.
        status = HvDbModelFile::readLegacy(imp, imp.mPath, false);
    }
    // Whatever was read so far stays in the live record; readReplacing swaps it out and drops it.
    if (status != Vand::eOk) return status;

    // The block table's relevance(), with the entities' ids taken on the way.
    int32_t appendedCounted = 0;
    // The largest entity id and the appended count are kept for the id counter below, where
    // largestIdInUse takes both.
    const int32_t entityLargest = imp.resolveBlockEntities(appendedCounted);
    bindingRead.end();
    imp.mLayerTable->relevance();
    imp.mMaterialTextureTable->relevance();
    imp.mTextureTable->relevance();
    imp.mBlockTable->relevanceEntity(imp.mBackLight);
    imp.mBlockTable->relevanceEntity(imp.mFillLight);
    imp.mBlockTable->relevanceEntity(imp.mMainLight);

    // Ids handed out later must not meet an id that the file gave an object.
    imp.mIdCounter = std::max(imp.mIdCounter, imp.largestIdInUse(entityLargest, appendedCounted));
    // A file that held no tables still leaves a model to draw into.
    imp.createDefaultRecords();
    return status;
}

Vand::ErrorStatus HvDbDatabase::insertFrom(const wchar_t* path) {
    // The source lives only for this call and takes its content with it, so everything that is to
    // stay must be cloned.
    HvDbDatabase source(false, false);
    Vand::ErrorStatus status = source.readFile(path, false);
    // Copied before the status is tested, so that lastReadReport also explains a failed insert.
    mImp->mReadReport = source.mImp->mReadReport;
    // Nothing of a file that was not read whole is merged.
    if (status != Vand::eOk) return status;

    HvDbImpDatabase& imp = *mImp;
    HvDbDictionary* sourceDictionary = source.mImp->mDictionary;
    if (sourceDictionary) {
        sourceDictionary->setOpenMode(KtDb::kForRead);
        // The old dictionary is deleted only once a usable copy exists; if cloning fails, this
        // database keeps the one it had.
        if (HvDbDictionary* copy = HvDbDictionary::cast(sourceDictionary->clone())) {
            delete imp.mDictionary;
            imp.mDictionary = copy;
            copy->ImpObject()->mDatabase = this;
            DbStub stub;
            // The copy gets an id from this database's counter, as its id in the source means
            // nothing here.
            stub.mId = incIdCount();
            stub.mObject = copy;
            copy->objectId(&stub);
        }
        sourceDictionary->close();
        // The copy's entries keep the ids the file gave them: ids handed out
        // later must not meet them.
        imp.mIdCounter = std::max(imp.mIdCounter, imp.largestIdInUse());
    }

    // The file's entities join "*Model3D" as copies, on the layer of their
    // name when this database has one.
    HvDbBlockTableRecordIterator* iterator = nullptr;
    // Called with its defaults, which ask for erased entities to be skipped. The iterator is
    // allocated for the caller and deleted after the loop.
    source.newEntityIterator(iterator);
    for (; iterator && !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity) != Vand::eOk || !entity) continue;
        RkDbEntity* copy = RkDbEntity::cast(entity->clone());
        if (!copy) continue;
        // The layer's name is saved as text before the layer id is cleared, because the name is
        // what links the copy to a layer here.
        std::wstring layerName = copy->layer() ? copy->layer() : L"";
        // Both ids point into the source database, which is gone after this call, so they are
        // cleared before the copy is appended.
        copy->ImpObject()->mLayerId.setNull();
        copy->ImpObject()->mOwnerId.setNull();
        // A failed append leaves the copy with this function, which deletes it. The loop goes on
        // and the insert still returns eOk.
        if (addKtDbEntity(copy) != Vand::eOk) {
            delete copy;
            continue;
        }
        DbObjectId layerId;
        // An entity from layer "Walls" in the file lands on this database's own "Walls". When no
        // layer has that name, none is set here.
        if (imp.mLayerTable && imp.mLayerTable->getAt(layerName.c_str(), layerId) == Vand::eOk) copy->setLayer(layerId);
    }
    delete iterator;
    return status;
}

Vand::ErrorStatus HvDbDatabase::save() { return HvDbModelFile::write(*mImp, mImp->mPath); }

// A path that is too long is refused before the current path changes. A null or empty one makes
// this a plain save(). The new path is set before writing and stays current whatever the write
// returns.
Vand::ErrorStatus HvDbDatabase::saveAs(const wchar_t* path, bool, KtDb::KtDbFileVersion, const KtSecurityParams*) {
    if (pathTooLong(path)) return Vand::eInvalidInput;
    if (path && *path) mImp->mPath = boundedPath(path);
    return save();
}

Vand::ErrorStatus HvDbDatabase::saveAs(const wchar_t* path, const KtSecurityParams* security) {
    return saveAs(path, true, KtDb::kDHL_CURRENT, security);
}

// The pointer leads into mPath, so it holds only until a read, saveAs or resetmodel changes the
// path.
const wchar_t* HvDbDatabase::originalFileName() const { return mImp->mPath.c_str(); }

bool HvDbDatabase::getFileFlags() const { return mImp->mCompressed; }

void HvDbDatabase::resetmodel() {
    // The entities' scene nodes and the scene's groups go here.
    SceneDrawingHold drawingHeld;
    HvDbImpDatabase& imp = *mImp;
    imp.deleteTables();
    imp.clearLists();
    // With the lists emptied above, a capacity of 0 gives back their storage too.
    imp.mEntities.setCapacity(0);
    imp.mAppendedEntities.setCapacity(0);
    imp.mModifiedEntities.setCapacity(0);
    imp.mAppendedRecords.setCapacity(0);
    imp.mClosedObjects.setCapacity(0);
    // Set back before createTables below, so that numbering starts over as in a new database.
    imp.mIdCounter = 0;
    // The id belonged to a layer table that has just been deleted.
    imp.mCurrentLayer.setNull();
    imp.mPath.clear();
    RkGsModel* model = imp.mCurrentGsModel;
    // The graphics model is ended before new tables exist and started only after the default
    // records are in them. The local pointer makes sure both calls reach the same model.
    if (model) model->EndingMySelf();
    // Without a graphics model the tables are made again as well, so that the
    // database stays usable.
    imp.createTables();
    imp.createDefaultRecords();
    if (model) model->StartingMySelf();
    if (auto reset = hvdbDatabaseServices().resetDocumentClient) reset();
}

void HvDbDatabase::db2model() {
    HvDbImpDatabase& imp = *mImp;
    RkGsModel* model = imp.findGsModel();
    // Returning before the lists are touched keeps the pending entities waiting for a later call.
    if (!model) return;
    SceneDrawingHold drawingHeld;
    // Modified entities are handled before appended ones. The list may contain null entries and
    // erased entities, and the latter have to leave the scene instead of being redrawn.
    for (int32_t i = 0; i < imp.mModifiedEntities.length(); ++i) {
        RkDbEntity* entity = imp.mModifiedEntities[i];
        if (!entity) continue;
        if (entity->isErased()) {
            model->erase(entity);
        } else {
            model->modi(entity);
        }
    }
    imp.mModifiedEntities.removeAll();
    for (int32_t i = 0; i < imp.mAppendedEntities.length(); ++i) {
        RkDbEntity* entity = imp.mAppendedEntities[i];
        if (entity && entity->visibility() != KtDb::kInvisible) model->add(entity);
    }
    // The whole list moves over, including what was not drawn: of three appended entities with one
    // invisible, two are added to the model and all three join mEntities.
    imp.mEntities.append(imp.mAppendedEntities);
    imp.mAppendedEntities.removeAll();
}

void HvDbDatabase::db2model(RkDbEntity* entity) {
    if (RkGsModel* model = mImp->findGsModel()) model->addSceneGraphRoot(entity);
    mImp->mEntities.append(entity);
}

namespace {

// Assigns the caller's pointer even on failure, so it becomes null and does not keep an old value.
// The table still belongs to the database.
template <typename Table>
Vand::ErrorStatus handOut(Table* stored, Table*& table, KtDb::OpenMode mode) {
    table = stored;
    if (!table) return Vand::eInvalidInput;
    table->setOpenMode(mode);
    return Vand::eOk;
}

}  // namespace

Vand::ErrorStatus HvDbDatabase::getBlockTable(HvDbBlockTable*& table, KtDb::OpenMode mode) {
    return handOut(mImp->mBlockTable, table, mode);
}

Vand::ErrorStatus HvDbDatabase::getBlockTable(HvDbSymbolTable*& table, KtDb::OpenMode mode) {
    // A reference to a base-class pointer cannot bind to a derived-class pointer, hence the local.
    // It is null on failure, and so is the result.
    HvDbBlockTable* blocks = nullptr;
    Vand::ErrorStatus status = getBlockTable(blocks, mode);
    table = blocks;
    return status;
}

Vand::ErrorStatus HvDbDatabase::getSymbolTable(HvDbBlockTable*& table, KtDb::OpenMode) {
    table = mImp->mBlockTable;
    return table ? Vand::eOk : Vand::eInvalidInput;
}

Vand::ErrorStatus HvDbDatabase::getLayerTable(HvDbLayerTable*& table, KtDb::OpenMode mode) {
    return handOut(mImp->mLayerTable, table, mode);
}

Vand::ErrorStatus HvDbDatabase::getLayerTable(HvDbSymbolTable*& table, KtDb::OpenMode mode) {
    HvDbLayerTable* layers = nullptr;
    Vand::ErrorStatus status = getLayerTable(layers, mode);
    table = layers;
    return status;
}

Vand::ErrorStatus HvDbDatabase::getSymbolTable(HvDbLayerTable*& table, KtDb::OpenMode mode) {
    return getLayerTable(table, mode);
}

Vand::ErrorStatus HvDbDatabase::getSymbolTable(HvDbTextureTable*& table, KtDb::OpenMode mode) {
    return handOut(mImp->mTextureTable, table, mode);
}

Vand::ErrorStatus HvDbDatabase::getSymbolTable(HvDbMaterialTextureTable*& table, KtDb::OpenMode mode) {
    return handOut(mImp->mMaterialTextureTable, table, mode);
}

Vand::ErrorStatus HvDbDatabase::getNamedObjectsDictionary(HvDbDictionary*& dictionary, KtDb::OpenMode mode) {
    return handOut(mImp->mDictionary, dictionary, mode);
}

Vand::ErrorStatus HvDbDatabase::addKtDbEntity(RkDbEntity* entity) {
    DbObjectId ignored;
    return addKtDbEntity(ignored, entity);
}

Vand::ErrorStatus HvDbDatabase::addKtDbEntity(DbObjectId& id, RkDbEntity* entity) {
    HvDbBlockTable* blocks = nullptr;
    if (getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) return Vand::eInvalidInput;
    HvDbBlockTableRecord* model = nullptr;
    Vand::ErrorStatus status = blocks->getAt(L"*Model3D", model, KtDb::kForWrite);
    if (status == Vand::eOk && model) {
        status = model->appendDbEntity(id, entity);
        // The entity is closed only once the record has taken it. On any failure it stays open and
        // with the caller; insertFrom relies on this when it deletes a refused copy.
        if (status == Vand::eOk) entity->close();
        // Closed whether or not the append worked, as is the block table below, so neither stays
        // open.
        model->close();
    } else {
        // Nothing to append to: the caller keeps the entity.
        status = Vand::eInvalidInput;
    }
    blocks->close();
    return status;
}

Vand::ErrorStatus HvDbDatabase::addKtDbEntity(RkDbEntity* entity, DbObjectId& record) {
    DbObjectId ignored;
    return addKtDbEntity(ignored, entity, record);
}

Vand::ErrorStatus HvDbDatabase::addKtDbEntity(DbObjectId& id, RkDbEntity* entity, DbObjectId& record) {
    // Opening by id: a null id or one that names no block record cannot be
    // opened; an erased record is refused.
    HvDbBlockTableRecord* block = hvdbCast<HvDbBlockTableRecord>(record.object());
    // The cast gives null for an object of another class, so an id that names, say, a layer is
    // refused here just like a null id.
    if (record.isNull() || !block) return Vand::eInvalidInput;
    if (block->isErased()) return Vand::eWasErased;
    block->setOpenMode(KtDb::kForWrite);
    Vand::ErrorStatus status = block->appendDbEntity(id, entity);
    if (status == Vand::eOk) entity->close();
    block->close();
    return status;
}

Vand::ErrorStatus HvDbDatabase::addKtDbObject(RkDbObject*) { return Vand::eOk; }

// The id is left as it was and the object is not taken over, so the caller keeps it despite the
// eOk.
Vand::ErrorStatus HvDbDatabase::addKtDbObject(DbObjectId&, RkDbObject*) { return Vand::eOk; }

Vand::ErrorStatus HvDbDatabase::newEntityIterator(HvDbBlockTableRecordIterator*& iterator, bool first,
                                                  bool skipErased) {
    iterator = new HvDbBlockTableRecordIterator();
    mImp->startEntityIterator(*iterator, first, skipErased);
    return Vand::eOk;
}

// The counter holds the last id handed out: at 0 the next is 1, and after a file whose largest id
// is 40 it is 41.
int32_t HvDbDatabase::incIdCount() { return ++mImp->mIdCounter; }

int HvDbDatabase::approxNumObjects() const { return static_cast<int>(mImp->mApproxNumObjects); }

void HvDbDatabase::addReactor(HvDbDatabaseReactor* reactor) { mImp->mReactors.append(reactor); }

void HvDbDatabase::removeReactor(HvDbDatabaseReactor* reactor) {
    int32_t index = mImp->mReactors.find(reactor);
    // A reactor that was never added gives a negative index and is ignored. One added twice is
    // still registered once after this.
    if (index >= 0) mImp->mReactors.removeAt(index);
}

DbObjectId HvDbDatabase::clayer() const {
    if (!mImp->mCurrentLayer.isNull()) return mImp->mCurrentLayer;
    DbObjectId layer;
    // The fallback is looked up on each call and not stored, so mCurrentLayer stays null. getAt
    // has nothing to fill in when there is no "0", and the id returned is then null.
    if (mImp->mLayerTable) mImp->mLayerTable->getAt(L"0", layer);
    return layer;
}

Vand::ErrorStatus HvDbDatabase::setClayer(const DbObjectId& layer) {
    // Stored without checking that it names a layer. A null id brings back the fallback to "0" in
    // clayer.
    mImp->mCurrentLayer = layer;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatabase::setExtmin(const RkGePoint& point) {
    // The point widens the box and does not replace its corner: with a minimum of 0 and a maximum
    // of 10 on each axis, (2,2,2) changes nothing, while (-5,0,0) moves the minimum. Only
    // updateExt can shrink the box.
    mImp->mExtents.addPoint(point);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatabase::setExtmax(const RkGePoint& point) {
    mImp->mExtents.addPoint(point);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatabase::updateExt(bool) {
    bool first = true;
    // Entities still waiting in mAppendedEntities are not counted until db2model has moved them
    // into this list.
    for (int32_t i = 0; i < mImp->mEntities.length(); ++i) {
        RkDbEntity* entity = mImp->mEntities[i];
        if (!entity || entity->isErased() || entity->visibility() == KtDb::kInvisible) continue;
        RkDbExtents bounds;
        if (!entity->bounds(bounds)) continue;
        if (first) {
            // The first usable bounds replace the old box and later ones widen it. With an old
            // range of 0 to 100 in x and entities at 0 to 4 and 3 to 9, the result is 0 to 9.
            mImp->mExtents = bounds;
            first = false;
        } else {
            mImp->mExtents.addExt(bounds);
        }
    }
    return Vand::eOk;
}

RkGePoint HvDbDatabase::extmin() const { return mImp->mExtents.minPoint(); }

RkGePoint HvDbDatabase::extmax() const { return mImp->mExtents.maxPoint(); }

RkGsModel* HvDbDatabase::gsModel() const { return mImp->findGsModel(); }

void HvDbDatabase::setGsModel(RkGsModel* model) { mImp->mGsModels.emplace(mImp->mCurViewName, model); }

RkGsUtils* HvDbDatabase::gsUtil() const { return mImp->mGsUtils; }

void HvDbDatabase::setGsUtil(RkGsUtils* utils) { mImp->mGsUtils = utils; }

// The reference is writable, so assigning through it switches the view just as setCurViewName
// does.
std::wstring& HvDbDatabase::getCurViewName() { return mImp->mCurViewName; }

void HvDbDatabase::setCurViewName(const std::wstring& name) { mImp->mCurViewName = name; }

bool HvDbDatabase::SetMainLight(const DbObjectId& id) {
    mImp->mMainLight = id;
    return true;
}

bool HvDbDatabase::SetSuppLight(const DbObjectId& id) {
    mImp->mFillLight = id;
    return true;
}

bool HvDbDatabase::SetBackLight(const DbObjectId& id) {
    mImp->mBackLight = id;
    return true;
}

DbObjectId HvDbDatabase::getMainLight() const { return mImp->mMainLight; }

DbObjectId HvDbDatabase::getSuppLight() const { return mImp->mFillLight; }

DbObjectId HvDbDatabase::getBackLight() const { return mImp->mBackLight; }

Vand::ErrorStatus HvDbDatabase::relevance(KtArray<RkDbEntity*>& entities) {
    if (entities.isEmpty()) return Vand::eInvalidInput;
    for (int32_t i = 0; i < entities.length(); ++i) {
        hvdbPrefetchObjectsAhead(i, entities.length(), [&entities](int32_t k) { return entities[k]; });
        RkDbEntity* entity = entities[i];
        // Null entries are passed over without an error; an array of nothing but nulls still gives
        // eOk.
        if (!entity) continue;
        mImp->bindReadEntity(entity);
    }
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatabase::SaveConFigFile(const wchar_t* path) {
    return HvDbModelFile::writeMain(*mImp, path ? std::wstring(path) : std::wstring());
}

Vand::ErrorStatus HvDbDatabase::ReadConFigFile(const wchar_t* path) {
    // Reads straight into the live record: unlike in readReplacing, no model is set aside first,
    // and mPath is not assigned here.
    return HvDbModelFile::readMain(*mImp, path ? std::wstring(path) : std::wstring());
}

Vand::ErrorStatus HvDbDatabase::getOctfinder(HvOctfinder*& finder, KtDb::OpenMode) const {
    // eOk does not mean there is an index: the pointer is null until setOctfinder has been given
    // one.
    finder = mOctfinder;
    return Vand::eOk;
}

// Kept outside mImp, so the pointer outlasts resetmodel and reads; whoever owns the index must set
// null here before deleting it.
void HvDbDatabase::setOctfinder(HvOctfinder* finder) { mOctfinder = finder; }

Vand::ErrorStatus HvDbDatabase::ClearArray() { return Vand::eOk; }
